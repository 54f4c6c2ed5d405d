// The tray icon in-process, with the English language library as the resource source: the double click
// runs the menu's first command at the target window, the tooltip is cut to 127 characters, and the icon the
// tray shows stays a live icon after it was changed (it is what a re-add after "TaskbarCreated" shows).
#include "qotest.h"
#include "QoWide.h"

#include <cstdlib>

#include "SystemTray.h"

namespace {

std::u16string StageLibrary()
{
    const char* stage = getenv("QO_STAGE_DIR");
    std::u16string path = u"Z:" + qo::Widen(stage ? stage : "") + u"/qocedarsmenus.dll";
    for (char16_t& c : path) {
        if (c == u'/')
            c = u'\\';
    }
    return path;
}

class Library {
public:
    Library() : m_module(LoadLibraryW(qo::W(StageLibrary()))) { AfxSetResourceHandle(m_module); }
    ~Library()
    {
        AfxSetResourceHandle(nullptr);
        if (m_module)
            FreeLibrary(m_module);
    }
    bool Loaded() const { return m_module != nullptr; }

private:
    HMODULE m_module;
};

}  // namespace

TEST(SystemTray, DoubleClickRunsTheFirstMenuCommandAndTheShownIconStaysLive)
{
    Library library;
    ASSERT_TRUE(library.Loaded());
    CWnd target;
    ASSERT_TRUE(target.CreateEx(0, L"STATIC", L"target", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));

    CSystemTray tray;
    tray.SetTargetWnd(&target);
    std::u16string tip(200, u'x');
    ASSERT_TRUE(tray.Create(qo::W(tip), 130, 32778, 129));
    EXPECT_EQ(qo::U16(tray.NotifyData().szTip), std::u16string(127, u'x'));

    EXPECT_EQ(SendMessageW(tray.m_hWnd, 32778, 129, WM_LBUTTONDBLCLK), 1);
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, target.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(msg.wParam), 32771);  // the menu's first item: show the monitor
    // A notification for another icon id does nothing.
    EXPECT_EQ(SendMessageW(tray.m_hWnd, 32778, 128, WM_LBUTTONDBLCLK), 0);
    EXPECT_FALSE(PeekMessageW(&msg, target.m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));

    tray.SetIcon(155);
    HICON error = tray.NotifyData().hIcon;
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(error, &info));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    tray.SetIcon(130);
    HICON normal = tray.NotifyData().hIcon;
    EXPECT_NE(normal, error);
    ASSERT_TRUE(GetIconInfo(normal, &info));
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // An id the library lacks leaves the icon as it is.
    EXPECT_FALSE(tray.SetIcon(4242));
    EXPECT_EQ(tray.NotifyData().hIcon, normal);

    // The taskbar came back: the icon is added again (with the live icon) when it was shown.
    ASSERT_FALSE(tray.IsHidden()) << "the notification area took the icon";
    EXPECT_EQ(SendMessageW(tray.m_hWnd, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0), 0);
    EXPECT_EQ(tray.NotifyData().uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
}
