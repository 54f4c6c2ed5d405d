// Message maps as plain C++ tables. A class that handles messages declares DECLARE_MESSAGE_MAP() and
// lists its handlers between BEGIN_MESSAGE_MAP(Class, Base) and END_MESSAGE_MAP() in its .cpp file. Each
// entry names the handler explicitly (&Class::OnX); the handler's signature decides what it receives:
//   void f()                         nothing; the message answers 0
//   R f()                            nothing; the message answers (LRESULT)result (BOOL, HICON, HBRUSH ...)
//   void f(UINT id)                  the command id (LOWORD(wParam))
//   void f(UINT_PTR wParam)          wParam, e.g. the timer id of ON_WM_TIMER
//   LRESULT f(WPARAM, LPARAM)        the raw message
//   void f(NMHDR*, LRESULT* result)  a WM_NOTIFY header; *result (0 at first) is the answer
//   R f(T* p)                        lParam as a pointer (WM_HELP: HELPINFO*, WM_GETMINMAXINFO ...);
//                                    the result (if any) is the answer
#pragma once
#include <windows.h>
#include <type_traits>

#pragma GCC visibility push(hidden)

class CCmdTarget;

namespace qo::afx {

enum class MsgKind : UINT {
    End,             // end of a table
    Message,         // a window message
    Command,         // WM_COMMAND with a notification code and a control or command id range
    Notify,          // WM_NOTIFY with a notification code and a control id range
    ReflectCommand,  // WM_COMMAND sent to the parent, handled by the control that sent it
    ReflectNotify,   // WM_NOTIFY sent to the parent, handled by the control that sent it
    ReflectMessage,  // WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR*, WM_HSCROLL ... handled by the control
};

using Handler = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct MsgEntry {
    MsgKind kind;
    UINT message;
    UINT code;
    UINT idFirst;
    UINT idLast;
    Handler handler;
};

struct MessageMap {
    const MessageMap* (*base)();
    const MsgEntry* entries;
};

// The first entry of the map chain (derived class first) that matches.
const MsgEntry* FindEntry(const MessageMap* map, MsgKind kind, UINT message, UINT code, UINT id);

template <class F> struct MemberTraits;
template <class T, class R, class... A> struct MemberTraits<R (T::*)(A...)> {
    using Class = T;
    using Result = R;
    static constexpr size_t Arity = sizeof...(A);
};
template <class F> struct FirstArg { using Type = void; };
template <class T, class R, class A0, class... A> struct FirstArg<R (T::*)(A0, A...)> { using Type = A0; };

template <class R> LRESULT ToResult(R r)
{
    if constexpr (std::is_pointer_v<R>)
        return reinterpret_cast<LRESULT>(r);
    else
        return static_cast<LRESULT>(r);
}

// Calls the member function F of the object with what its signature asks for.
template <auto F> LRESULT Invoke(CCmdTarget* target, WPARAM wParam, LPARAM lParam)
{
    using Fn = decltype(F);
    using T = typename MemberTraits<Fn>::Class;
    T* self = static_cast<T*>(target);
    if constexpr (std::is_invocable_v<Fn, T*, NMHDR*, LRESULT*>) {
        LRESULT result = 0;
        (self->*F)(reinterpret_cast<NMHDR*>(lParam), &result);
        return result;
    } else if constexpr (std::is_same_v<Fn, LRESULT (T::*)(WPARAM, LPARAM)>) {
        return (self->*F)(wParam, lParam);
    } else if constexpr (std::is_same_v<Fn, void (T::*)(UINT)>) {
        (self->*F)(LOWORD(wParam));
        return 0;
    } else if constexpr (std::is_same_v<Fn, void (T::*)(UINT_PTR)>) {
        (self->*F)(wParam);
        return 0;
    } else if constexpr (MemberTraits<Fn>::Arity == 1 && std::is_pointer_v<typename FirstArg<Fn>::Type>) {
        auto arg = reinterpret_cast<typename FirstArg<Fn>::Type>(lParam);
        if constexpr (std::is_void_v<typename MemberTraits<Fn>::Result>) {
            (self->*F)(arg);
            return 0;
        } else {
            return ToResult((self->*F)(arg));
        }
    } else if constexpr (std::is_invocable_v<Fn, T*>) {
        using R = std::invoke_result_t<Fn, T*>;
        if constexpr (std::is_void_v<R>) {
            (self->*F)();
            return 0;
        } else {
            return ToResult((self->*F)());
        }
    } else {
        static_assert(sizeof(Fn) == 0, "unsupported message handler signature (see QoAfxMsg.h)");
    }
}

}  // namespace qo::afx

#pragma GCC visibility pop

#define DECLARE_MESSAGE_MAP()                                              \
protected:                                                                 \
    static const ::qo::afx::MessageMap* GetThisMessageMap();               \
    const ::qo::afx::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                           \
    const ::qo::afx::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const ::qo::afx::MessageMap* theClass::GetThisMessageMap()                           \
    {                                                                                    \
        using ThisClass [[maybe_unused]] = theClass;                                     \
        using TheBaseClass = baseClass;                                                  \
        static const ::qo::afx::MsgEntry entries[] = {

#define END_MESSAGE_MAP()                                                                \
        { ::qo::afx::MsgKind::End, 0, 0, 0, 0, nullptr } };                              \
        static const ::qo::afx::MessageMap map = { &TheBaseClass::GetThisMessageMap, entries }; \
        return &map;                                                                     \
    }

#define QO_AFX_ENTRY(kind, msg, code, first, last, fn) \
    { ::qo::afx::MsgKind::kind, (UINT)(msg), (UINT)(code), (UINT)(first), (UINT)(last), &::qo::afx::Invoke<fn> },

// Window messages.
#define ON_MESSAGE(msg, fn) QO_AFX_ENTRY(Message, msg, 0, 0, 0, fn)
#define ON_WM_TIMER(fn) ON_MESSAGE(WM_TIMER, fn)
// Commands: menu items, accelerators and BN_CLICKED all carry code 0.
#define ON_COMMAND(id, fn) QO_AFX_ENTRY(Command, WM_COMMAND, 0, id, id, fn)
#define ON_CONTROL(code, id, fn) QO_AFX_ENTRY(Command, WM_COMMAND, code, id, id, fn)
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
// WM_NOTIFY from control id with the given code (LVN_ITEMCHANGED, NM_CLICK, DTN_DATETIMECHANGE ...).
#define ON_NOTIFY(code, id, fn) QO_AFX_ENTRY(Notify, WM_NOTIFY, code, id, id, fn)
// Reflected to the control that sent them; listed in the control class's own map. A reflected
// notification is not seen by the parent's map.
#define ON_CONTROL_REFLECT(code, fn) QO_AFX_ENTRY(ReflectCommand, WM_COMMAND, code, 0, 0, fn)
#define ON_NOTIFY_REFLECT(code, fn) QO_AFX_ENTRY(ReflectNotify, WM_NOTIFY, code, 0, 0, fn)
#define ON_MESSAGE_REFLECT(msg, fn) QO_AFX_ENTRY(ReflectMessage, msg, 0, 0, 0, fn)
