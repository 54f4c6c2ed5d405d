// Answers the modal windows that the code under test opens on this thread while a test runs: each window that
// becomes the enabled top-level one (new, or enabled again after a nested box closed) goes to the next
// scripted step; message boxes without a step of their own are answered by default. A message box is a
// dialog with the text control tipTextId: Windows' own (0xFFFF, answered IDOK) or a program's own box.
#pragma once
#include <windows.h>
#include <deque>
#include <functional>
#include <string>
#include <vector>

struct SeenTip {
    std::u16string title;
    std::u16string text;
    bool operator==(const SeenTip& o) const { return title == o.title && text == o.text; }
};

class DialogDriver {
public:
    explicit DialogDriver(int tipTextId = 0xFFFF, int answer = IDOK);
    ~DialogDriver();
    // The next dialog that is not a message box goes to this step.
    void Then(std::function<void(HWND)> step) { m_steps.push_back(std::move(step)); }
    // The next message box goes to this step instead of the default answer.
    void ThenTip(std::function<void(HWND)> step) { m_tipSteps.push_back(std::move(step)); }
    // Message boxes seen so far.
    std::vector<SeenTip> tips;
    // Answer of message boxes without a step: the id of the button to click.
    int defaultAnswer;
    // A window the driver leaves alone (the test's own main dialog).
    HWND ignore = nullptr;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    void Poll();
    int m_tipTextId;
    UINT_PTR m_timer = 0;
    std::deque<std::function<void(HWND)>> m_steps, m_tipSteps;
    std::vector<HWND> m_handled;
    // Message boxes given the default answer, and when: a click posted while a loaded machine was still
    // building the box can be lost, so a box still up a while later is answered again.
    struct Answered {
        HWND box;
        DWORD at;
    };
    std::vector<Answered> m_answered;
    static DialogDriver* s_active;
};

std::u16string WindowText(HWND h);
// Clicks a button of a dialog by posting its command (the click then runs in the dialog's own loop).
void PostClick(HWND dialog, int id);
