// The module-wide state of the library (each module that links it has its own).
#pragma once
#include "QoAfx.h"

#pragma GCC visibility push(hidden)

namespace qo::afx {
struct ModuleState {
    CWinApp* app = nullptr;
    HINSTANCE instance = nullptr;
    HINSTANCE resources = nullptr;
};
ModuleState& State();
// Finds a resource in the resource source, then in the module's own resources; the module that has it.
HINSTANCE FindResourceModule(LPCWSTR name, LPCWSTR type);
}  // namespace qo::afx

#pragma GCC visibility pop

#pragma GCC visibility push(hidden)
namespace qo::afx {
// While it lives, the first window created on this thread is subclassed by wnd (from its first message).
class CreationHook {
public:
    explicit CreationHook(CWnd* wnd);
    ~CreationHook();
    CreationHook(const CreationHook&) = delete;
    CreationHook& operator=(const CreationHook&) = delete;

private:
    CWnd* m_previous;
    HHOOK m_hook;
};
}  // namespace qo::afx
#pragma GCC visibility pop
