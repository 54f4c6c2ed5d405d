// CHyperlinkStatic: a static text drawn underlined that opens its target with the shell when its caption
// is clicked.
#pragma once
#include "QoAfx.h"

#include <string>

class CHyperlinkStatic : public CStatic {
public:
    CHyperlinkStatic();
    ~CHyperlinkStatic() override;

    void SetLinkTarget(LPCWSTR target) { m_target = reinterpret_cast<const char16_t*>(target); }
    const std::u16string& GetCaption() const { return m_caption; }
    // What opens the target (the shell's "open" verb unless a test gives its own).
    using Opener = void (*)(LPCWSTR target);
    void SetOpener(Opener opener) { m_opener = opener; }

protected:
    void PreSubclassWindow() override;
    void OnPaint();
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnSetCursor(WPARAM, LPARAM);
    LRESULT OnDestroy(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    bool InCaption(LPARAM lParam) const;
    void MeasureCaption(HDC dc);
    static void OpenWithShell(LPCWSTR target);

    std::u16string m_caption;
    std::u16string m_target;
    HFONT m_font = nullptr;
    SIZE m_captionSize = {};
    BOOL m_fontReady = FALSE;
    BOOL m_tracking = FALSE;
    BOOL m_sizeKnown = FALSE;
    HCURSOR m_hand = nullptr;
    HCURSOR m_arrow = nullptr;
    HCURSOR m_cursor = nullptr;
    Opener m_opener = &CHyperlinkStatic::OpenWithShell;
};
