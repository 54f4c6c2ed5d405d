// CPictureButton: an owner-drawn push button painted from bitmaps of the resource source, with the colour
// of a bitmap's top-left pixel shown transparent. The bitmap follows the mouse: normal, hover, pressed,
// and "clicked" until the button loses the focus.
#pragma once
#include "QoAfx.h"

class CPictureButton : public CButton {
public:
    CPictureButton() = default;
    ~CPictureButton() override;

    // The bitmaps (resource ids of the resource source) for normal, pressed and hover; the button takes the
    // normal bitmap's size where it stands.
    BOOL SetBitmaps(UINT normal, UINT pressed, UINT hover);
    // The bitmap the button drew last (0 when it drew nothing).
    UINT GetDrawnBitmap() const { return m_drawnBitmap; }

    // Draws bitmap at (x, y) in cx x cy; pixels of the key colour (the top-left pixel's colour when key
    // is 0) show what was there before. Without a key a plain copy.
    static void DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, int cx, int cy, BOOL transparent, COLORREF key);

protected:
    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT dis) override;
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnMouseHover(WPARAM, LPARAM);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnLButtonUp(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    enum { kNormal, kPressed, kHover, kClicked, kDisabled };

    BOOL m_hover = FALSE;
    BOOL m_tracking = FALSE;
    BOOL m_pressed = FALSE;
    BOOL m_clicked = FALSE;
    BOOL m_disabled = FALSE;
    BOOL m_strip = TRUE;
    BOOL m_transparent = TRUE;
    COLORREF m_keyColor = 0;
    HBITMAP m_bitmap = nullptr;
    UINT m_bitmapIds[5] = {};
    int m_source = 0;  // 0: nothing is drawn; 2: bitmaps from the resource source
    UINT m_drawnBitmap = 0;
};
