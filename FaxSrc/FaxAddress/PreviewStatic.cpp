/*
 * Draws the cover page preview and lets the user zoom and pan it. Create stores the paper and
 * resolution, and WM_CREATE turns them into the page geometry and painter. FitPreview sizes the
 * window to the paper's proportions and resets the zoom and pan. PaintView renders the whole page
 * into an offscreen bitmap at page size, scales it to the zoomed size, and copies the view-sized
 * part at the pan offset. The wheel handler and the drag handlers change the zoomed size and the
 * pan, clamp them, and invalidate.
 */
#include "PreviewStatic.h"
#include <windowsx.h>

namespace {

const int kZoomStep = 100;

// Width / height and height / width of the papers A4, Letter and Legal.
struct PaperShape {
    double widthFactor, heightFactor;
};
// The index is the paper index that Create clamps to 0..2.
const PaperShape kPaperShapes[3] = {{0.7070707, 1.4142857}, {0.7741935, 1.2916666}, {0.6067415, 1.6481482}};

// An 8-bit top-down gray page: palette index = gray level, so ink is 0x00 and paper 0xFF as in the cover
// file.
HBITMAP CreateGrayPage(HDC dc, int width, int height)
{
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    // A negative height makes the bitmap top-down, so row 0 is the top of the page.
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = 256;
    for (int i = 0; i < 256; ++i)
        info.colors[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    void* bits = nullptr;
    return CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
}

}  // namespace

BEGIN_MESSAGE_MAP(CPreviewStatic, CStatic)
    ON_MESSAGE(WM_CREATE, &CPreviewStatic::OnCreate)
    ON_MESSAGE(WM_PAINT, &CPreviewStatic::OnPaint)
    ON_MESSAGE(WM_PRINTCLIENT, &CPreviewStatic::OnPrintClient)
    ON_MESSAGE(WM_ERASEBKGND, &CPreviewStatic::OnEraseBkgnd)
    ON_MESSAGE(WM_MOUSEWHEEL, &CPreviewStatic::OnMouseWheel)
    ON_MESSAGE(WM_LBUTTONDOWN, &CPreviewStatic::OnLButtonDown)
    ON_MESSAGE(WM_LBUTTONUP, &CPreviewStatic::OnLButtonUp)
    ON_MESSAGE(WM_MOUSEMOVE, &CPreviewStatic::OnMouseMove)
    ON_MESSAGE(WM_SETCURSOR, &CPreviewStatic::OnSetCursor)
END_MESSAGE_MAP()

CPreviewStatic::CPreviewStatic() = default;
CPreviewStatic::~CPreviewStatic() = default;

BOOL CPreviewStatic::Create(CWnd* parent, UINT id, int paperIndex, int resolutionIndex)
{
    // The paper index selects an entry of kPaperShapes, so an index out of range falls back to 0.
    // The resolution is passed on as given.
    m_paperIndex = paperIndex < 0 || paperIndex > 2 ? 0 : paperIndex;
    m_resolutionIndex = resolutionIndex;
    // SS_NOTIFY makes the static take mouse input instead of passing it to its parent, which the
    // wheel, drag and cursor handlers need.
    return CreateEx(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 0, 0, 0, parent->m_hWnd,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
}

LRESULT CPreviewStatic::OnCreate(WPARAM, LPARAM)
{
    // This runs inside CreateEx, so it uses the indices Create stored just before.
    m_geometry = GetCoverGeometry(m_paperIndex, m_resolutionIndex);
    m_painter = std::make_unique<CCoverPainter>(m_geometry);
    return Default();
}

void CPreviewStatic::FitPreview(const RECT& frame)
{
    const PaperShape& shape = kPaperShapes[m_paperIndex];
    int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
    // Example (A4, 600 x 500 frame): h = 460 and w = 325. 600 is not below 335, so the page is
    // centred across at x = left + 137, with y = top + 20.
    int h = fh - 40;
    int w = static_cast<int>(h * shape.widthFactor);
    int x, y;
    // Too narrow: the width decides instead. Example (A4, 220 x 500): w = 200, h = 282, x = left +
    // 10, y = top + 109.
    if (fw < w + 10) {
        w = fw - 20;
        h = static_cast<int>(w * shape.heightFactor);
        x = frame.left + 10;
        y = frame.top + (fh - h) / 2;
    } else {
        x = frame.left + (fw - w) / 2;
        y = frame.top + 20;
    }
    w = w < 1 ? 1 : w;
    h = h < 1 ? 1 : h;
    // The move does not repaint; the preview is invalidated below, and the parent's four strips
    // around the new rectangle are redrawn at once.
    MoveWindow(x, y, w, h, FALSE);
    m_viewWidth = m_zoomedWidth = w;
    m_viewHeight = m_zoomedHeight = h;
    m_panX = m_panY = 0;
    Invalidate(FALSE);

    // The parent's strips around the preview (the frame and whatever the old place of the preview covered).
    CWnd* parent = GetParent();
    if (!parent)
        return;
    RECT client;
    parent->GetClientRect(&client);
    const RECT strips[4] = {
        {client.left, client.top, client.right, y},
        {client.left, y + h, client.right, client.bottom},
        {client.left, y, x, y + h},
        {x + w, y, client.right, y + h},
    };
    for (const RECT& strip : strips)
        parent->RedrawWindow(&strip, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void CPreviewStatic::PaintView(HDC target)
{
    RECT view = {0, 0, m_viewWidth, m_viewHeight};
    // The target's layout is cleared so a right-to-left parent does not mirror the copy. It is
    // restored at the end.
    DWORD oldLayout = SetLayout(target, 0);
    HDC pageDC = CreateCompatibleDC(target);
    HDC zoomDC = CreateCompatibleDC(target);
    // Both bitmaps are created and freed on every paint, at the page size and at the current
    // zoomed size.
    HBITMAP page = pageDC ? CreateGrayPage(pageDC, m_geometry.pageWidth, m_geometry.pageHeight) : nullptr;
    HBITMAP zoomed = zoomDC ? CreateGrayPage(zoomDC, m_zoomedWidth, m_zoomedHeight) : nullptr;
    if (page && zoomed && m_painter) {
        HGDIOBJ oldPage = SelectObject(pageDC, page);
        HGDIOBJ oldZoomed = SelectObject(zoomDC, zoomed);
        RECT whole = {0, 0, m_geometry.pageWidth, m_geometry.pageHeight};
        FillRect(pageDC, &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        RECT zoomRect = {0, 0, m_zoomedWidth, m_zoomedHeight};
        FillRect(zoomDC, &zoomRect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        // Hebrew and Arabic pages are drawn mirrored across the page, as in the cover file; the copies
        // below then take the page as it stands, so the view and the pan are the same for every language.
        if (IsMirroredCoverLanguage(m_content.language))
            SetLayout(pageDC, LAYOUT_RTL);
        m_painter->Draw(pageDC, m_content);
        SetLayout(pageDC, 0);
        // Black on white: the thin rules and strokes stay when the page is shrunk.
        SetStretchBltMode(zoomDC, BLACKONWHITE);
        StretchBlt(zoomDC, 0, 0, m_zoomedWidth, m_zoomedHeight, pageDC, 0, 0, m_geometry.pageWidth,
                   m_geometry.pageHeight, SRCCOPY);
        // The pan offset picks which view-sized part of the zoomed page is shown; ClampPan keeps
        // it inside.
        BitBlt(target, 0, 0, m_viewWidth, m_viewHeight, zoomDC, m_panX, m_panY, SRCCOPY);
        SelectObject(zoomDC, oldZoomed);
        SelectObject(pageDC, oldPage);
    } else {
        // If a DC, a bitmap or the painter is missing, the view is filled white so every pixel is
        // still painted.
        FillRect(target, &view, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    if (page)
        DeleteObject(page);
    if (zoomed)
        DeleteObject(zoomed);
    if (pageDC)
        DeleteDC(pageDC);
    if (zoomDC)
        DeleteDC(zoomDC);
    SetLayout(target, oldLayout == GDI_ERROR ? 0 : oldLayout);
}

void CPreviewStatic::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (dc)
        PaintView(dc);
    EndPaint(m_hWnd, &ps);
}

LRESULT CPreviewStatic::OnPrintClient(WPARAM wParam, LPARAM)
{
    // wParam is the DC to print into; without one nothing is drawn.
    if (wParam)
        PaintView(reinterpret_cast<HDC>(wParam));
    return 0;
}

BOOL CPreviewStatic::OnEraseBkgnd()
{
    return TRUE;  // the paint covers every pixel
}

void CPreviewStatic::ClampPan()
{
    // The upper bounds are applied before the lower ones. So when the zoomed page is no larger
    // than the view (max below 0), the pan ends at 0. Example: zoomed 425, view 325 gives a pan of
    // 0..100.
    int maxX = m_zoomedWidth - m_viewWidth, maxY = m_zoomedHeight - m_viewHeight;
    m_panX = m_panX > maxX ? maxX : m_panX;
    m_panY = m_panY > maxY ? maxY : m_panY;
    m_panX = m_panX < 0 ? 0 : m_panX;
    m_panY = m_panY < 0 ? 0 : m_panY;
}

void CPreviewStatic::UpdateCursor()
{
    // The arrow shows at the fitted size; the hand shows while zoomed, when dragging pans.
    SetCursor(LoadCursorW(nullptr, m_zoomedWidth == m_viewWidth ? IDC_ARROW : IDC_HAND));
}

LRESULT CPreviewStatic::OnMouseWheel(WPARAM wParam, LPARAM)
{
    short delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // FitPreview makes the zoomed width equal the view width, and steps add or remove 100 at a
    // time. So zooming out stops exactly at the fitted size (325 -> 425 -> 325). Zooming in stops
    // once the width reaches the page width.
    if (delta < 0 && m_zoomedWidth > m_viewWidth) {
        m_zoomedWidth -= kZoomStep;
        m_zoomedHeight -= kZoomStep;
    } else if (delta > 0 && m_zoomedWidth < m_geometry.pageWidth) {
        m_zoomedWidth += kZoomStep;
        m_zoomedHeight += kZoomStep;
    }
    // A zoom out keeps the visible part inside the smaller page.
    ClampPan();
    UpdateCursor();
    Invalidate(FALSE);
    return 0;
}

LRESULT CPreviewStatic::OnLButtonDown(WPARAM, LPARAM lParam)
{
    m_dragging = true;
    m_last = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // WM_MOUSEWHEEL goes to the focused window, so taking focus lets the wheel zoom this control.
    // The capture keeps moves and the button release coming while the mouse leaves the window.
    SetFocus();
    SetCapture(m_hWnd);
    return 0;
}

LRESULT CPreviewStatic::OnLButtonUp(WPARAM, LPARAM)
{
    if (m_dragging)
        Invalidate(FALSE);
    m_dragging = false;
    if (GetCapture() == m_hWnd)
        ReleaseCapture();
    return 0;
}

LRESULT CPreviewStatic::OnMouseMove(WPARAM, LPARAM lParam)
{
    if (!m_dragging)
        return 0;
    POINT p = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // The pan moves opposite to the mouse, so the page follows the drag. Example: moving right by
    // 10 lowers m_panX by 10.
    m_panX += m_last.x - p.x;
    m_panY += m_last.y - p.y;
    ClampPan();
    m_last = p;
    Invalidate(FALSE);
    return 0;
}

LRESULT CPreviewStatic::OnSetCursor(WPARAM, LPARAM lParam)
{
    // Only the client area gets the arrow or hand; returning TRUE stops the default cursor from
    // replacing it.
    if (LOWORD(lParam) != HTCLIENT)
        return Default();
    UpdateCursor();
    return TRUE;
}
