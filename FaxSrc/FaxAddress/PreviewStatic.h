// The live preview of the cover page settings dialog: the whole cover page drawn at the fax page's pixel
// size with the cover renderer, scaled into the window. The mouse wheel zooms in and out in steps of 100
// pixels, dragging with the left button pans the zoomed page.
#pragma once
#include "QoAfx.h"
#include "CoverPage.h"
#include <memory>

class CPreviewStatic : public CStatic {
public:
    CPreviewStatic();
    ~CPreviewStatic() override;

    // Creates the control as a child static of parent (an empty rectangle; FitPreview places it). The page
    // size and the layout distances come from the job's paper and resolution.
    BOOL Create(CWnd* parent, UINT id, int paperIndex, int resolutionIndex);
    // Places the control inside the frame rectangle (parent client coordinates) at the paper's proportions,
    // back at the fitted size, and repaints it with the parent's strips around it.
    void FitPreview(const RECT& frame);

    // What the page shows; the settings dialog writes it, then calls Invalidate.
    CoverContent m_content;

    int PageWidth() const { return m_geometry.pageWidth; }
    int PageHeight() const { return m_geometry.pageHeight; }
    SIZE ViewSize() const { return {m_viewWidth, m_viewHeight}; }
    SIZE ZoomedSize() const { return {m_zoomedWidth, m_zoomedHeight}; }
    POINT Pan() const { return {m_panX, m_panY}; }
    // Draws what the window shows (view size, from (0, 0)) into dc: the page, scaled to the zoomed size, the
    // part at the pan offset.
    void PaintView(HDC dc);

protected:
    LRESULT OnCreate(WPARAM, LPARAM);
    void OnPaint();
    LRESULT OnPrintClient(WPARAM, LPARAM);
    BOOL OnEraseBkgnd();
    LRESULT OnMouseWheel(WPARAM, LPARAM);
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnLButtonUp(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnSetCursor(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void UpdateCursor();
    void ClampPan();

    int m_paperIndex = 0, m_resolutionIndex = 1;
    int m_viewWidth = 0, m_viewHeight = 0;
    int m_panX = 0, m_panY = 0;
    int m_zoomedWidth = 0, m_zoomedHeight = 0;
    CoverGeometry m_geometry;
    std::unique_ptr<CCoverPainter> m_painter;  // fonts and pens of the page
    bool m_dragging = false;
    POINT m_last = {};
};
