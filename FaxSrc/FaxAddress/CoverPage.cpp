#include "CoverPage.h"
#include <cstring>
#include <vector>
#include "FaxJobFiles.h"
#include "QoWide.h"

namespace {

// Captions by cover language (index = number - 1): title, recipient, sender, date, subject, remarks.
const char16_t* const kCaptions[13][6] = {
    {u"传真", u"收件人:", u"发件人:", u"日期:", u"主题:", u"备注:"},
    {u"傳真", u"收件者:", u"寄件者:", u"日期:", u"主題:", u"備註:"},
    {u"Faxen", u"Empfänger:", u"Sender:", u"Datum:", u"Betreff:", u"Hinweis:"},
    {u"Faksla", u"Alıcı:", u"Gönderen:", u"Tarih:", u"Konu:", u"Not:"},
    {u"Fax", u"To:", u"From:", u"Date:", u"Subject:", u"Note:"},
    {u"Факс", u"Получатель:", u"Отправитель:", u"Дата:", u"Тема:", u"Примечание:"},
    {u"Fax", u"Destinataire:", u"Expéditeur:", u"Date:", u"Objet:", u"Note:"},
    {u"Fax", u"Destinatario:", u"Mittente:", u"Data:", u"Oggetto:", u"Nota:"},
    {u"Fax", u"Destinatario:", u"Remitente:", u"Fecha:", u"Asunto:", u"Nota:"},
    {u"ファックス", u"受信者:", u"送信者:", u"日付:", u"件名:", u"注記:"},
    {u"Faks", u"Addressee:", u"Nadawcy:", u"Data:", u"Motyw:", u"Uwaga:"},
    {u"פקס", u"נמען:", u"סנדר:", u"תאריך:", u"נושא:", u"הערה:"},
    {u"الفاكس", u"المرسل اليه:", u"المرسل:", u"تاريخ:", u"الموضوع:", u"الملاحظة:"},
};

int ClampLanguage(int language)
{
    return language < 1 ? 5 : language > 13 ? 13 : language;
}

HFONT CoverFont(int height, int weight)
{
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, L"宋体");
}

}  // namespace

CoverGeometry GetCoverGeometry(int paperIndex, int resolutionIndex)
{
    CoverGeometry g;
    GetCoverPageSize(paperIndex, resolutionIndex, &g.pageWidth, &g.pageHeight);
    int res = resolutionIndex < 0 ? 0 : resolutionIndex > 3 ? 3 : resolutionIndex;
    if (res == 0) {
        g.titleX = g.titleY = 60;
        g.ruleGap = 5;
        g.sideMargin = g.bottomMargin = 60;
        g.indent = 20;
        g.titleFont = 72;
        g.textFont = 48;
    } else if (res == 3) {
        g.titleX = g.titleY = 150;
        g.ruleGap = 15;
        g.sideMargin = 80;
        g.bottomMargin = 150;
        g.indent = 25;
        g.titleFont = 110;
        g.textFont = 65;
    } else {
        g.titleX = g.titleY = 100;
        g.ruleGap = 10;
        g.sideMargin = 60;
        g.bottomMargin = 100;
        g.indent = 20;
        g.titleFont = 72;
        g.textFont = 48;
    }
    return g;
}

bool IsMirroredCoverLanguage(int language)
{
    return language == COVER_LANGUAGE_HEBREW || language == COVER_LANGUAGE_ARABIC;
}

CCoverPainter::CCoverPainter(const CoverGeometry& geometry) : g_(geometry)
{
    titleFont_ = CoverFont(g_.titleFont, FW_BOLD);
    textFont_ = CoverFont(g_.textFont, FW_THIN);
    thickPen_ = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    thinPen_ = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
}

CCoverPainter::~CCoverPainter()
{
    DeleteObject(titleFont_);
    DeleteObject(textFont_);
    DeleteObject(thickPen_);
    DeleteObject(thinPen_);
}

std::u16string CCoverPainter::CaptionLine(int kind, const CoverContent& c)
{
    const char16_t* const* row = kCaptions[ClampLanguage(c.language) - 1];
    switch (kind) {
    case 1: return row[0];
    case 2: return std::u16string(row[1]) + u"  " + c.recipient;
    case 3: return std::u16string(row[2]) + u"  " + c.sender;
    case 4: return std::u16string(row[4]) + u"  " + c.subject;
    case 5: return std::u16string(row[3]) + u"  " + c.date;
    case 6: return std::u16string(row[5]) + u"  " + c.remarks;
    }
    return {};
}

int CCoverPainter::LetterHeight(HDC dc) const
{
    SIZE size{};
    GetTextExtentPoint32W(dc, L"A", 1, &size);
    return size.cy;
}

void CCoverPainter::DrawBullet(HDC dc, int x, int y)
{
    int side = LetterHeight(dc) / 4;
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, thinPen_);
    Rectangle(dc, x, y + 16, x + side, y + side + 16);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

int CCoverPainter::DrawTextBlock(HDC dc, int x, int y, const std::u16string& text, bool underline, bool bullet)
{
    int entryY = y;
    int hA = LetterHeight(dc);
    int limit = g_.pageWidth - 2 * (g_.sideMargin + g_.indent);
    size_t pos = 0;
    while (y + hA < g_.pageHeight - g_.bottomMargin) {
        size_t remaining = text.size() - pos;
        const WCHAR* rest = qo::W(text) + pos;
        // The characters that fit; the first one past them overflows the line.
        INT fit = static_cast<INT>(remaining);
        SIZE size{};
        GetTextExtentExPointW(dc, rest, static_cast<int>(remaining), limit, &fit, nullptr, &size);
        size_t lineLen = remaining, next = text.size();
        bool last = true;
        size_t scan = static_cast<size_t>(fit) < remaining ? fit + 1 : remaining;
        for (size_t i = 0; i < scan; ++i) {
            if (rest[i] == L'\r') {
                lineLen = i;
                next = pos + i + 2 > text.size() ? text.size() : pos + i + 2;  // CR and LF dropped
                last = false;
                break;
            }
        }
        if (last && static_cast<size_t>(fit) < remaining) {
            lineLen = fit > 0 ? fit : 1;  // a character wider than the line still moves on
            next = pos + lineLen;
            last = false;
        }
        TextOutW(dc, x, y, rest, static_cast<int>(lineLen));
        if (underline) {
            MoveToEx(dc, x, y + hA + 5, nullptr);
            LineTo(dc, g_.pageWidth - g_.sideMargin, y + hA + 5);
        }
        if (last) break;
        pos = next;
        y += hA + 20;
    }
    if (bullet) DrawBullet(dc, x, entryY);
    return y;
}

void CCoverPainter::HLine(HDC dc, int y) const
{
    MoveToEx(dc, g_.sideMargin, y, nullptr);
    LineTo(dc, g_.pageWidth - g_.sideMargin, y);
}

void CCoverPainter::Box(HDC dc, int top) const
{
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, thinPen_);
    Rectangle(dc, g_.sideMargin, top, g_.pageWidth - g_.sideMargin, g_.pageHeight - g_.bottomMargin);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

int CCoverPainter::Start(HDC dc, const CoverContent& c, int* titleHeight)
{
    SelectObject(dc, titleFont_);
    std::u16string title = CaptionLine(1, c);
    TextOutW(dc, g_.titleX, g_.titleY, qo::W(title), static_cast<int>(title.size()));
    *titleHeight = LetterHeight(dc);
    int y = g_.titleY + 5 + *titleHeight;
    SelectObject(dc, thickPen_);
    HLine(dc, y);
    SelectObject(dc, textFont_);
    SelectObject(dc, thinPen_);
    return y;
}

void CCoverPainter::DrawStandardCover(HDC dc, const CoverContent& c)
{
    int hT = 0;
    int y = Start(dc, c, &hT) + g_.ruleGap;
    HLine(dc, y);
    int h = LetterHeight(dc);
    int last = DrawTextBlock(dc, g_.sideMargin, y + 2 * hT, CaptionLine(2, c), true, true);
    for (int kind : {3, 4, 5}) last = DrawTextBlock(dc, g_.sideMargin, last + 2 * h, CaptionLine(kind, c), true, true);
    Box(dc, last + 3 * h);
    DrawTextBlock(dc, g_.sideMargin + g_.indent, last + 4 * h, u"    " + c.remarks, false, false);
}

void CCoverPainter::DrawSimpleCover(HDC dc, const CoverContent& c)
{
    int hT = 0;
    int y = Start(dc, c, &hT);
    int h = LetterHeight(dc);
    int last = DrawTextBlock(dc, g_.pageWidth / 2, y + 2 * hT, CaptionLine(5, c), false, true);
    for (int kind : {2, 3, 4})
        last = DrawTextBlock(dc, g_.sideMargin + g_.indent, last + 3 * h, CaptionLine(kind, c), false, true);
}

void CCoverPainter::DrawBusinessCover(HDC dc, const CoverContent& c)
{
    int hT = 0;
    int y = Start(dc, c, &hT) + g_.ruleGap;
    HLine(dc, y);
    int h = LetterHeight(dc);
    int date = DrawTextBlock(dc, g_.pageWidth / 2, y + 2 * hT, CaptionLine(5, c), false, true);
    int top = date + 2 * hT;
    Box(dc, top);
    int last = top;
    int gap = 2 * h;
    for (int kind : {2, 3, 4, 6}) {
        last = DrawTextBlock(dc, g_.sideMargin + g_.indent, last + gap, CaptionLine(kind, c), true, true);
    }
}

void CCoverPainter::Draw(HDC dc, const CoverContent& c)
{
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(dc, RGB(0, 0, 0));
    HGDIOBJ oldFont = SelectObject(dc, textFont_);
    HGDIOBJ oldPen = SelectObject(dc, thinPen_);
    switch (c.style) {
    case COVER_STYLE_STANDARD: DrawStandardCover(dc, c); break;
    case COVER_STYLE_SIMPLE: DrawSimpleCover(dc, c); break;
    case COVER_STYLE_BUSINESS: DrawBusinessCover(dc, c); break;
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}

bool RenderCoverToFile(const std::u16string& path, int paperIndex, int resolutionIndex, const CoverContent& content,
                       bool rightToLeftUi)
{
    CoverGeometry g = GetCoverGeometry(paperIndex, resolutionIndex);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!dc) return false;

    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[1];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = g.pageWidth;
    info.header.biHeight = -g.pageHeight;
    info.header.biPlanes = 1;
    info.header.biBitCount = 8;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = 1;
    info.header.biClrImportant = 1;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        // Every byte paper white (a WHITENESS blit is not mirrored reliably on a right-to-left DC).
        memset(bits, 0xFF, static_cast<size_t>(g.pageWidth) * g.pageHeight);
        // Hebrew and Arabic pages count x from the right edge: the whole layout is mirrored. The layout is
        // set once the page is selected, so that it mirrors across the page's width.
        if (IsMirroredCoverLanguage(content.language)) SetLayout(dc, LAYOUT_RTL);
        else if (rightToLeftUi) SetLayout(dc, 0);
        {
            CCoverPainter painter(g);
            painter.Draw(dc, content);
        }
        GdiFlush();
        ok = WriteWholeFile(path, bits, static_cast<size_t>(g.pageWidth) * g.pageHeight);
        SelectObject(dc, old);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(dc);
    return ok;
}
