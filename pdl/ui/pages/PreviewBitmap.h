// Preview pictures of the Layout page: the bitmap of a page layout, and its drawing lightened or darkened by
// the print density, turned by 180 degrees and scaled inside a page outline.
#pragma once
#include <windows.h>

// density 0 lightens, 1 leaves, 2 darkens; rotate nonzero turns by 180 degrees; scale in percent (100: 1:1,
// otherwise the picture is scaled into the top-left corner of a page outline). The rectangle has the
// bitmap's own size. Nothing is drawn when the bitmap cannot be read.
void DrawPreviewBitmap(HDC dc, HBITMAP bitmap, const RECT& rect, int density, int rotate, int scale);

// The picture of a layout: pages per sheet (MultipleUp), their order (PageOrder), frame (PageBorder) and
// orientation (1 portrait, 2 landscape). One page per sheet, and every layout the table has no picture for,
// show the single page: 888 portrait, 886 landscape.
UINT LayoutPreviewBitmapId(int multipleUp, int pageOrder, int pageBorder, int orientation);
