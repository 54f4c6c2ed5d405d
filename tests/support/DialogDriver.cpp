/*
 * Answers modal windows from a thread timer. Each 30 ms tick lists this thread's windows and hands
 * the first new enabled, visible dialog to the next queued step, or clicks the default answer of a
 * message box. Only the most recently constructed driver is polled, and only while this thread
 * dispatches messages, as a modal loop does.
 */
#include "DialogDriver.h"
#include "QoWide.h"
#include <algorithm>

DialogDriver* DialogDriver::s_active = nullptr;

DialogDriver::DialogDriver(int tipTextId, int answer) : defaultAnswer(answer), m_tipTextId(tipTextId)
{
    s_active = this;
    m_timer = SetTimer(nullptr, 0, 30, &DialogDriver::Tick);
}

DialogDriver::~DialogDriver()
{
    KillTimer(nullptr, m_timer);
    s_active = nullptr;
}

void CALLBACK DialogDriver::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    if (s_active)
        s_active->Poll();
}

namespace {

BOOL CALLBACK CollectWindow(HWND h, LPARAM l)
{
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
}

}  // namespace

void DialogDriver::Poll()
{
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&windows));
    // A window that is disabled (a nested box is up) counts as new again once it is enabled.
    m_handled.erase(std::remove_if(m_handled.begin(), m_handled.end(),
                                   [](HWND h) { return !IsWindow(h) || !IsWindowEnabled(h); }),
                    m_handled.end());
    // Closed boxes drop out. A box still shown and enabled 2 s after its last click is clicked
    // again; the unsigned tick subtraction stays right across the tick counter's wraparound.
    m_answered.erase(std::remove_if(m_answered.begin(), m_answered.end(),
                                    [](const Answered& a) { return !IsWindow(a.box); }),
                     m_answered.end());
    for (Answered& a : m_answered) {
        if (IsWindowVisible(a.box) && IsWindowEnabled(a.box) && GetTickCount() - a.at > 2000) {
            PostClick(a.box, defaultAnswer);
            a.at = GetTickCount();
        }
    }
    for (HWND h : windows) {
        // The modal window is the enabled one; its owner is disabled while it runs.
        WCHAR cls[16] = {};
        GetClassNameW(h, cls, 16);
        // #32770 is the dialog class. Class names longer than the 16-character buffer are cut off
        // and never match.
        if (h == ignore || !IsWindowVisible(h) || !IsWindowEnabled(h) || lstrcmpW(cls, L"#32770") != 0)
            continue;
        if (std::find(m_handled.begin(), m_handled.end(), h) != m_handled.end())
            continue;
        m_handled.push_back(h);
        HWND text = GetDlgItem(h, m_tipTextId);
        if (text)
            tips.push_back({WindowText(h), WindowText(text)});
        auto& queue = text ? m_tipSteps : m_steps;
        if (!queue.empty()) {
            auto step = std::move(queue.front());
            queue.pop_front();
            step(h);
        } else if (text) {
            PostClick(h, defaultAnswer);
            m_answered.push_back({h, GetTickCount()});
        }
        // At most one new dialog is handled per tick; any others are taken on later ticks.
        return;
    }
}

std::u16string WindowText(HWND h)
{
    WCHAR buf[512] = {};
    GetWindowTextW(h, buf, 512);
    return qo::U16(buf);
}

void PostClick(HWND dialog, int id)
{
    // lParam is the button's window, or null when the dialog has no control with that id.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
