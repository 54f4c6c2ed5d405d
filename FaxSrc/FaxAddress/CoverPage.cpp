/*
 * Draws fax cover pages with GDI and Uniscribe. GetCoverGeometry chooses the page size and the
 * distances for each resolution. CCoverPainter owns the fonts and pens for one drawing, and Draw
 * picks a layout by style. Each layout calls Start for the title and its rule, then calls
 * DrawTextBlock for each caption line; DrawTextBlock wraps the text through FitCount and draws
 * each line through DrawLine. Simple left-to-right text goes out through TextOutW. Other text goes
 * through LineRuns, then ShapeLine, then ShapeItem (which tries fallback fonts), then DrawRun.
 * RenderCoverToFile paints into an 8-bit DIB, mirrored for Hebrew and Arabic, and writes its bits.
 */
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
    // A language below 1 becomes 5 (English) and one above 13 becomes 13, so the row index is
    // always 0 to 12.
    return language < 1 ? 5 : language > 13 ? 13 : language;
}

HFONT CoverFont(int height, int weight, const WCHAR* face = L"宋体")
{
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, face);
}

// The face for the letters the cover face lacks (Arabic, Hebrew): the one Uniscribe falls back to for them.
const WCHAR kFallbackFace[] = L"Microsoft Sans Serif";

std::vector<HFONT> FallbackFonts(int height, int weight)
{
    // The fallback face is created at the requested weight first. Only weights lighter than
    // FW_NORMAL add a regular cut, so the thin text font gets two fallbacks and the bold title
    // font gets one.
    std::vector<HFONT> fonts{CoverFont(height, weight, kFallbackFace)};
    if (weight < FW_NORMAL)
        fonts.push_back(CoverFont(height, FW_NORMAL, kFallbackFace));
    return fonts;
}

}  // namespace

CoverGeometry GetCoverGeometry(int paperIndex, int resolutionIndex)
{
    CoverGeometry g;
    GetCoverPageSize(paperIndex, resolutionIndex, &g.pageWidth, &g.pageHeight);
    // Resolution indices are clamped to 0 to 3; indices 1 and 2 share the middle set of distances.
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
    // The painter creates these six objects and its destructor deletes them all; copying is
    // deleted so that no handle is freed twice.
    titleFont_ = CoverFont(g_.titleFont, FW_BOLD);
    textFont_ = CoverFont(g_.textFont, FW_THIN);
    titleFallbacks_ = FallbackFonts(g_.titleFont, FW_BOLD);
    textFallbacks_ = FallbackFonts(g_.textFont, FW_THIN);
    thickPen_ = CreatePen(PS_SOLID, 3, RGB(0, 0, 0));
    thinPen_ = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
}

CCoverPainter::~CCoverPainter()
{
    DeleteObject(titleFont_);
    DeleteObject(textFont_);
    for (HFONT font : titleFallbacks_) DeleteObject(font);
    for (HFONT font : textFallbacks_) DeleteObject(font);
    DeleteObject(thickPen_);
    DeleteObject(thinPen_);
}

std::u16string CCoverPainter::CaptionLine(int kind, const CoverContent& c)
{
    // The caption columns are title, recipient, sender, date, subject, remarks, while the kinds
    // run 2 recipient, 3 sender, 4 subject, 5 date, 6 remarks. That is why kind 4 takes row[4] and
    // kind 5 takes row[3].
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

size_t CCoverPainter::UserFrom(int kind, const CoverContent& c)
{
    // The caption, then its two blanks: what follows is the member text.
    const std::u16string* member[] = {&c.recipient, &c.sender, &c.subject, &c.date, &c.remarks};
    if (kind < 2 || kind > 6)
        return std::u16string::npos;
    // Example: in English, kind 2 with recipient "ABC" gives "To:  ABC", which is 8 characters; 8
    // - 3 = 5, the index of "A". The member array follows the kind order 2 to 6.
    return CaptionLine(kind, c).size() - member[kind - 2]->size();
}

int CCoverPainter::LetterHeight(HDC dc) const
{
    SIZE size{};
    // The height of "A" in the selected font is the unit for line pitch and for the gaps between
    // blocks.
    GetTextExtentPoint32W(dc, L"A", 1, &size);
    return size.cy;
}

void CCoverPainter::DrawBullet(HDC dc, int x, int y)
{
    // Clear of the text, so that it never covers the first letter, and in the middle of the indent, so that
    // it stays off the box of a block indented within it; on a right-to-left page the mirrored DC puts it to
    // the right of the text, where its reading starts.
    int side = LetterHeight(dc) / 4;
    // Example: with indent 20 and a letter height of 48, side is 12 and the gap is (20 - 12) / 2 =
    // 4, so the square spans x - 16 to x - 4. The gap is never below 2.
    int gap = (g_.indent - side) / 2 > 2 ? (g_.indent - side) / 2 : 2;
    int left = x - side - gap;
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, thinPen_);
    Rectangle(dc, left, y + 16, left + side, y + side + 16);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

int CCoverPainter::DrawTextBlock(HDC dc, int x, int y, const std::u16string& text, bool underline, bool bullet,
                                 size_t userFrom)
{
    int entryY = y;
    int hA = LetterHeight(dc);
    // The line width leaves the side margin plus the indent free on both sides of the page.
    int limit = g_.pageWidth - 2 * (g_.sideMargin + g_.indent);
    size_t pos = 0;
    // The next line is drawn only while its letters stay above the bottom margin; any text left
    // after that is not drawn.
    while (y + hA < g_.pageHeight - g_.bottomMargin) {
        size_t remaining = text.size() - pos;
        const WCHAR* rest = qo::W(text) + pos;
        // The characters that fit; the first one past them overflows the line.
        int fit = FitCount(dc, rest, static_cast<int>(remaining), limit);
        size_t lineLen = remaining, next = text.size();
        bool last = true;
        // The scan goes one character past the fit, so a CR that falls exactly where the line
        // overflows ends the line there, instead of starting the next line with CR and LF.
        size_t scan = static_cast<size_t>(fit) < remaining ? fit + 1 : remaining;
        for (size_t i = 0; i < scan; ++i) {
            if (rest[i] == L'\r') {
                lineLen = i;
                // The character after a CR is skipped as its LF, clamped to the text's end.
                next = pos + i + 2 > text.size() ? text.size() : pos + i + 2;  // CR and LF dropped
                last = false;
                break;
            }
        }
        if (last && static_cast<size_t>(fit) < remaining) {
            // When fit is 0, taking one character anyway avoids an endless loop on the same
            // position.
            lineLen = fit > 0 ? fit : 1;  // a character wider than the line still moves on
            next = pos + lineLen;
            last = false;
        }
        // The user's text starts after the caption on the first line and fills every line after it.
        int userStart = pos >= userFrom ? 0 : static_cast<int>(userFrom - pos);
        DrawLine(dc, x, y, rest, static_cast<int>(lineLen), userStart < static_cast<int>(lineLen) ? userStart : -1);
        if (underline) {
            MoveToEx(dc, x, y + hA + 5, nullptr);
            LineTo(dc, g_.pageWidth - g_.sideMargin, y + hA + 5);
        }
        if (last) break;
        pos = next;
        y += hA + 20;
    }
    // The bullet is drawn once, beside the block's first line, whatever number of lines the block
    // took.
    if (bullet) DrawBullet(dc, x, entryY);
    return y;
}

bool CCoverPainter::ShapeItem(HDC dc, const WCHAR* text, const SCRIPT_ITEM& item, int length, ShapedRun* run)
{
    run->rightToLeft = item.a.fRTL;
    run->charCount = length;
    HFONT primary = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
    std::vector<HFONT> fonts{primary};
    // The fallbacks are chosen by whichever font is selected, so an item inherits the title or
    // text fallbacks of its line.
    const std::vector<HFONT>& fallbacks = primary == titleFont_ ? titleFallbacks_ : textFallbacks_;
    fonts.insert(fonts.end(), fallbacks.begin(), fallbacks.end());
    bool shaped = false;
    for (size_t f = 0; f < fonts.size() && !shaped; ++f) {
        bool last = f + 1 == fonts.size();
        SelectObject(dc, fonts[f]);
        SCRIPT_CACHE cache = nullptr;
        SCRIPT_ANALYSIS analysis = item.a;
        // Example: with length 10, the buffer starts at 31 glyphs. On E_OUTOFMEMORY it doubles to
        // 62, 124 and 248, and stops there because 248 exceeds 8 * 10 + 64 = 144.
        int maxGlyphs = length * 3 / 2 + 16, count = 0;
        std::vector<SCRIPT_VISATTR> attrs;
        HRESULT hr;
        for (;;) {
            // The buffers are refilled on each attempt because ScriptShape writes into them at the
            // current size.
            run->glyphs.assign(maxGlyphs, 0);
            run->clusters.assign(length, 0);
            attrs.assign(maxGlyphs, SCRIPT_VISATTR{});
            hr = ScriptShape(dc, &cache, text, length, maxGlyphs, &analysis, run->glyphs.data(), run->clusters.data(),
                             attrs.data(), &count);
            if (hr != E_OUTOFMEMORY || maxGlyphs > 8 * length + 64)
                break;
            maxGlyphs *= 2;
        }
        // Any font but the last moves on when it lacks the script; the last one falls through to
        // the unshaped retry below.
        if (hr == USP_E_SCRIPT_NOT_IN_FONT && !last) {
            ScriptFreeCache(&cache);
            continue;
        }
        if (FAILED(hr)) {  // drawn without shaping, each character on its own glyph
            // Shaping as SCRIPT_UNDEFINED maps each character straight to a glyph, so the last
            // font still draws something.
            analysis.eScript = SCRIPT_UNDEFINED;
            hr = ScriptShape(dc, &cache, text, length, maxGlyphs, &analysis, run->glyphs.data(), run->clusters.data(),
                             attrs.data(), &count);
        }
        if (SUCCEEDED(hr)) {
            run->glyphs.resize(count);
            SCRIPT_FONTPROPERTIES props = {sizeof(props)};
            bool missing = false;
            // Any glyph equal to the font's default glyph counts as missing. hr stays successful,
            // so the loop tries the next font; the last font is accepted even with missing glyphs.
            if (!last && SUCCEEDED(ScriptGetFontProperties(dc, &cache, &props)))
                for (WORD glyph : run->glyphs) missing = missing || glyph == props.wgDefault;
            if (!missing) {
                run->advances.assign(count, 0);
                run->offsets.assign(count, GOFFSET{});
                ABC abc{};
                hr = ScriptPlace(dc, &cache, run->glyphs.data(), count, attrs.data(), &analysis, run->advances.data(),
                                 run->offsets.data(), &abc);
                if (SUCCEEDED(hr)) {
                    run->font = fonts[f];
                    run->width = abc.abcA + static_cast<int>(abc.abcB) + abc.abcC;
                    shaped = true;
                }
            }
        }
        ScriptFreeCache(&cache);
        // A failed placement or a failed undefined retry ends the search, and the item reports
        // failure.
        if (FAILED(hr)) break;
    }
    // The loop selected each candidate font in turn, so the line's own font is put back.
    SelectObject(dc, primary);
    return shaped;
}

std::vector<ShapedRun> CCoverPainter::ShapeLine(HDC dc, const WCHAR* text, int length, bool rightToLeft)
{
    std::vector<ShapedRun> runs;
    if (length <= 0)
        return runs;
    SCRIPT_CONTROL control{};
    SCRIPT_STATE state{};
    state.uBidiLevel = rightToLeft ? 1 : 0;
    // ScriptItemize writes one extra item after the last, and its iCharPos is the text's end; the
    // item end at the run loop relies on it.
    std::vector<SCRIPT_ITEM> items(length + 1);
    int count = 0;
    if (FAILED(ScriptItemize(text, length, length + 1, &control, &state, items.data(), &count)) || count <= 0)
        return runs;
    std::vector<BYTE> levels(count);
    for (int i = 0; i < count; ++i) levels[i] = static_cast<BYTE>(items[i].a.s.uBidiLevel);
    std::vector<int> visualToLogical(count);
    // Levels in logical order give the visual order, so the runs come out left to right as shown.
    if (FAILED(ScriptLayout(count, levels.data(), visualToLogical.data(), nullptr)))
        return runs;
    for (int v = 0; v < count; ++v) {
        const SCRIPT_ITEM& item = items[visualToLogical[v]];
        int start = item.iCharPos, end = items[visualToLogical[v] + 1].iCharPos;
        ShapedRun run;
        run.firstChar = start;
        // One item that cannot be shaped drops the whole line; callers then draw it unshaped with
        // TextOutW.
        if (!ShapeItem(dc, text + start, item, end - start, &run))
            return {};
        runs.push_back(std::move(run));
    }
    return runs;
}

void CCoverPainter::DrawRun(HDC dc, int x, int y, const ShapedRun& run) const
{
    int count = static_cast<int>(run.glyphs.size());
    bool offsets = false;
    for (const GOFFSET& o : run.offsets) offsets = offsets || o.du || o.dv;
    // Without any offsets, the advances alone position the glyphs.
    if (!offsets) {
        ExtTextOutW(dc, x, y, ETO_GLYPH_INDEX, nullptr, reinterpret_cast<const WCHAR*>(run.glyphs.data()), count,
                    run.advances.data());
        return;
    }
    // Marks placed off their base: each step carries the change of offset from one glyph to the next.
    std::vector<INT> steps(2 * count);
    // ETO_PDY takes an x, y pair per glyph: the move from one glyph's drawn origin to the next.
    // Each pair is that glyph's advance minus its own offset, plus the next glyph's offset; the
    // first offset moves the start. Example: advances 10 and 0 with offsets (0, 0) and (-8, -5)
    // give a first step of (10 - 0 - 8, 0 - 5) = (2, -5).
    for (int i = 0; i < count; ++i) {
        const GOFFSET& o = run.offsets[i];
        steps[2 * i] = run.advances[i] - o.du;
        steps[2 * i + 1] = -o.dv;
        if (i == 0) {
            x += o.du;
            y += o.dv;
        } else {
            steps[2 * (i - 1)] += o.du;
            steps[2 * (i - 1) + 1] += o.dv;
        }
    }
    ExtTextOutW(dc, x, y, ETO_GLYPH_INDEX | ETO_PDY, nullptr, reinterpret_cast<const WCHAR*>(run.glyphs.data()), count,
                steps.data());
}

namespace {

bool IsMirrored(HDC dc)
{
    DWORD layout = GetLayout(dc);
    return layout != GDI_ERROR && (layout & LAYOUT_RTL);
}

// Text of simple scripts on a left-to-right page goes out through GDI's own output, with its font links;
// everything else is shaped.
bool NeedsShaping(HDC dc, const WCHAR* text, int length)
{
    // A mirrored DC always shapes, because the line is then drawn with the layout switched off.
    return IsMirrored(dc) || ScriptIsComplex(text, length, SIC_COMPLEX) == S_OK;
}

}  // namespace

int CCoverPainter::FitCount(HDC dc, const WCHAR* text, int length, int limit)
{
    INT fit = length;
    SIZE size{};
    // GDI's own count comes first; simple text on an unmirrored page keeps it as the answer.
    GetTextExtentExPointW(dc, text, length, limit, &fit, nullptr, &size);
    if (length <= 0 || !NeedsShaping(dc, text, length))
        return fit;
    // Shaped text is measured as it is drawn (joined letters are narrower or wider than alone, and marks
    // take no room): the longest start that fits, searched for from the unshaped count, which is close.
    bool mirrored = IsMirrored(dc);
    auto fits = [&](int count) {
        std::vector<ShapedRun> runs = ShapeLine(dc, text, count, mirrored);
        int width = 0;
        // When shaping fails, the width is the unshaped extent, which matches DrawLine's TextOutW
        // fallback.
        if (runs.empty()) {
            SIZE unshaped{};
            GetTextExtentPoint32W(dc, text, count, &unshaped);
            width = unshaped.cx;
        }
        for (const ShapedRun& run : runs) width += run.width;
        return width <= limit;
    };
    // Example: if the GDI count 10 fits, the search tries 11, 13 and 17. If 17 fails, low is 13
    // and high is 16, and the binary search then tries 15 next. Zero characters always fit, so
    // high never drops below 0.
    int low = 0, high = length;  // the start of low characters fits; none longer than high does
    if (fits(fit)) {
        low = fit;
        for (int step = 1; low < high; step *= 2) {
            int next = low + step < high ? low + step : high;
            if (!fits(next)) {
                high = next - 1;
                break;
            }
            low = next;
        }
    } else {
        high = fit - 1;
    }
    while (low < high) {
        int middle = (low + high + 1) / 2;
        if (fits(middle)) low = middle;
        else high = middle - 1;
    }
    // The result can be 0; DrawTextBlock then still takes one character.
    return low;
}

namespace {

// The direction of a text by its first strong character (a letter of a script written one way); the page's
// direction when it has none.
bool ReadsRightToLeft(const WCHAR* text, int length, bool page)
{
    if (length <= 0)
        return page;
    std::vector<WORD> types(length);
    // When the character types cannot be read, the page's direction is used.
    if (!GetStringTypeW(CT_CTYPE2, text, length, types.data()))
        return page;
    for (WORD type : types) {
        if (type == C2_LEFTTORIGHT) return false;
        if (type == C2_RIGHTTOLEFT) return true;
    }
    return page;
}

}  // namespace

std::vector<ShapedRun> CCoverPainter::LineRuns(HDC dc, const WCHAR* text, int length, int userFrom)
{
    bool mirrored = IsMirrored(dc);
    // With no user part inside the line, the whole line is shaped in the page's direction.
    if (userFrom < 0 || userFrom >= length)
        return ShapeLine(dc, text, length, mirrored);
    // The caption reads in the page's direction; the user's text after it in its own, as a piece of its own
    // that follows the caption in the page's reading order.
    std::vector<ShapedRun> caption = ShapeLine(dc, text, userFrom, mirrored);
    std::vector<ShapedRun> user =
        ShapeLine(dc, text + userFrom, length - userFrom, ReadsRightToLeft(text + userFrom, length - userFrom, mirrored));
    // A missing caption with a nonzero userFrom, or an unshaped user part, empties the result, and
    // the caller draws unshaped.
    if ((userFrom > 0 && caption.empty()) || user.empty())
        return {};
    for (ShapedRun& run : user) run.firstChar += userFrom;
    // DrawLine switches the layout off and places the runs from the left. On a mirrored page the
    // caption reads first from the right, so the user runs must come first, on its left.
    std::vector<ShapedRun>& first = mirrored ? user : caption;
    std::vector<ShapedRun>& second = mirrored ? caption : user;
    for (ShapedRun& run : second) first.push_back(std::move(run));
    // first is a reference to a local vector, so it is moved out explicitly.
    return std::move(first);
}

void CCoverPainter::DrawLine(HDC dc, int x, int y, const WCHAR* text, int length, int userFrom)
{
    DWORD layout = GetLayout(dc);
    bool mirrored = IsMirrored(dc);
    // A user text whose direction differs from the page's, such as Latin text on a Hebrew page,
    // needs separate runs even when nothing in it is complex.
    bool userReversed = userFrom >= 0 && userFrom < length &&
                        ReadsRightToLeft(text + userFrom, length - userFrom, mirrored) != mirrored;
    if (!userReversed && !NeedsShaping(dc, text, length)) {
        TextOutW(dc, x, y, text, length);
        return;
    }
    std::vector<ShapedRun> runs = LineRuns(dc, text, length, userFrom);
    if (runs.empty()) {
        TextOutW(dc, x, y, text, length);
        return;
    }
    int width = 0;
    for (const ShapedRun& run : runs) width += run.width;
    // The runs go down left to right on the unmirrored page; on a mirrored page the line ends x from the
    // right edge.
    int left = x;
    if (mirrored) {
        SetLayout(dc, 0);
        // Example: with page width 1000, x 60 and a line width 400, left is 540, so the line ends
        // at 940, which is 60 from the right edge.
        left = g_.pageWidth - x - width;
    }
    HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
    // Each run's glyphs are placed from its own left edge; the old alignment is restored after the
    // loop.
    UINT align = SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    for (const ShapedRun& run : runs) {
        SelectObject(dc, run.font);
        DrawRun(dc, left, y, run);
        left += run.width;
    }
    SetTextAlign(dc, align);
    SelectObject(dc, font);
    if (mirrored)
        SetLayout(dc, layout);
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
    // NULL_BRUSH leaves whatever was drawn inside the box visible. The box always reaches down to
    // the bottom margin.
    Rectangle(dc, g_.sideMargin, top, g_.pageWidth - g_.sideMargin, g_.pageHeight - g_.bottomMargin);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

int CCoverPainter::Start(HDC dc, const CoverContent& c, int* titleHeight)
{
    // Start leaves the text font and the thin pen selected, which the layout that follows relies
    // on. It returns the y of the thick rule, which is 5 pixels below the title's letter height.
    SelectObject(dc, titleFont_);
    std::u16string title = CaptionLine(1, c);
    DrawLine(dc, g_.titleX, g_.titleY, qo::W(title), static_cast<int>(title.size()));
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
    // The standard layout puts a second rule one ruleGap below the first. Recipient starts two
    // title heights below it; sender, subject and date each follow 2h below the previous block.
    // The remarks go in a box 3h below, with four leading blanks and userFrom 0, so the whole
    // remarks text is the user's.
    int last = DrawTextBlock(dc, g_.sideMargin, y + 2 * hT, CaptionLine(2, c), true, true, UserFrom(2, c));
    for (int kind : {3, 4, 5})
        last = DrawTextBlock(dc, g_.sideMargin, last + 2 * h, CaptionLine(kind, c), true, true, UserFrom(kind, c));
    Box(dc, last + 3 * h);
    DrawTextBlock(dc, g_.sideMargin + g_.indent, last + 4 * h, u"    " + c.remarks, false, false, 0);
}

void CCoverPainter::DrawSimpleCover(HDC dc, const CoverContent& c)
{
    int hT = 0;
    int y = Start(dc, c, &hT);
    int h = LetterHeight(dc);
    // The simple layout puts the date at mid-page and indents the other three blocks with no
    // underline; remarks are not drawn.
    int last = DrawTextBlock(dc, g_.pageWidth / 2, y + 2 * hT, CaptionLine(5, c), false, true, UserFrom(5, c));
    for (int kind : {2, 3, 4})
        last = DrawTextBlock(dc, g_.sideMargin + g_.indent, last + 3 * h, CaptionLine(kind, c), false, true,
                             UserFrom(kind, c));
}

void CCoverPainter::DrawBusinessCover(HDC dc, const CoverContent& c)
{
    int hT = 0;
    int y = Start(dc, c, &hT) + g_.ruleGap;
    HLine(dc, y);
    int h = LetterHeight(dc);
    // The business layout puts the date at mid-page. The box starts two title heights below it,
    // and recipient, sender, subject and remarks are drawn inside it, 2h apart.
    int date = DrawTextBlock(dc, g_.pageWidth / 2, y + 2 * hT, CaptionLine(5, c), false, true, UserFrom(5, c));
    int top = date + 2 * hT;
    Box(dc, top);
    int last = top;
    int gap = 2 * h;
    for (int kind : {2, 3, 4, 6}) {
        last = DrawTextBlock(dc, g_.sideMargin + g_.indent, last + gap, CaptionLine(kind, c), true, true,
                             UserFrom(kind, c));
    }
}

void CCoverPainter::Draw(HDC dc, const CoverContent& c)
{
    // The mode, text color, font and pen are saved and restored around the drawing; a style other
    // than 14 to 16 leaves the page untouched.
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
    // The memory DC only needs the screen DC to be created, so the screen DC is released right
    // away.
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!dc) return false;

    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colors[1];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = g.pageWidth;
    // A negative height makes the DIB top down, so the first row of bits is the top of the page.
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
            // The painter is scoped so its fonts and pens are deleted while the page is still
            // selected.
            CCoverPainter painter(g);
            painter.Draw(dc, content);
        }
        // The flush makes sure GDI has finished drawing before the bits are read.
        GdiFlush();
        ok = WriteWholeFile(path, bits, static_cast<size_t>(g.pageWidth) * g.pageHeight);
        // The old bitmap is selected back before DeleteObject, so the DIB is no longer selected
        // when it is deleted.
        SelectObject(dc, old);
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(dc);
    return ok;
}
