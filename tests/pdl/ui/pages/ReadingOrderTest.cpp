// The Arabic library's pages, dialogs, tooltips and message boxes as an Arabic reader reads them. Every text
// that Wine's controls draw is recorded where it reaches GDI (the ExtTextOutW that user32 and comctl32 import)
// together with the glyphs GDI then puts on the screen (the NtGdiExtTextOutW that gdi32 imports): a text with
// Arabic letters must be drawn as a right-to-left paragraph, its glyphs in the visual order that GNU FriBidi
// gives for it (`fribidi --rtl`), and the edits, which hold paths, PINs, numbers and names, read from left
// to right.
#include "PageMessages.h"
#include "qotest.h"

#include "DialogDriver.h"
#include "PageTestSupport.h"
#include "TestPrinters.h"
#include "qocommand.h"

#include "BasicPage.h"
#include "CfgFile.h"
#include "CustomPaperDialog.h"
#include "DeviceSettingsPage.h"
#include "FontSubstitutionDialog.h"
#include "FontSubstitutionFile.h"
#include "ImageWatermarkDialog.h"
#include "LayoutPage.h"
#include "PaperPage.h"
#include "Pcl6Support.h"
#include "Pcl6UiRes.h"
#include "SecurePrintPage.h"
#include "TextWatermarkDialog.h"
#include "UserSettingsFile.h"
#include "WatermarkPage.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <prsht.h>
#include <cstdlib>
#include <map>
#include <set>
#include <unistd.h>

using namespace pcl6test;

namespace {

// A text as a control drew it: the paragraph direction GDI was given and what it drew, left to right, as
// tokens: a character for each glyph of a character without Arabic letters, kArabic for each run of Arabic
// glyphs (their shaping is GDI's and not compared).
constexpr char16_t kArabic = 0xFFFF;
struct DrawnText {
    std::u16string text;
    bool rightToLeft = false;
    HWND window = nullptr;   // the window whose DC it was drawn on; none for a memory DC of its own
    std::map<WORD, std::u16string> charactersOf;
    std::u16string drawn;
};
std::vector<DrawnText>* g_drawn;
DrawnText* g_current;

bool IsArabic(char16_t c)
{
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

void AddToken(std::u16string* tokens, char16_t token)
{
    if (token == kArabic && !tokens->empty() && tokens->back() == kArabic)
        return;
    tokens->push_back(token);
}

using ExtTextOutFn = BOOL(WINAPI*)(HDC, INT, INT, UINT, const RECT*, LPCWSTR, UINT, const INT*);
using NtExtTextOutFn = BOOL(WINAPI*)(HDC, INT, INT, UINT, const RECT*, const WCHAR*, UINT, const INT*, DWORD);
ExtTextOutFn g_extTextOut;
NtExtTextOutFn g_ntExtTextOut;

BOOL WINAPI RecordedExtTextOutW(HDC dc, INT x, INT y, UINT flags, const RECT* rect, LPCWSTR text, UINT count,
                                const INT* dx)
{
    if (!g_drawn || g_current || !text || !count || (flags & ETO_GLYPH_INDEX))
        return g_extTextOut(dc, x, y, flags, rect, text, count, dx);
    DrawnText drawn;
    drawn.text.assign(reinterpret_cast<const char16_t*>(text), count);
    drawn.rightToLeft = (flags & ETO_RTLREADING) || (GetTextAlign(dc) & TA_RTLREADING);
    drawn.window = WindowFromDC(dc);
    auto learn = [&](char16_t c, std::u16string characters) {
        WORD glyph;
        if (GetGlyphIndicesW(dc, reinterpret_cast<const WCHAR*>(&c), 1, &glyph, GGI_MARK_NONEXISTING_GLYPHS) == 1 &&
            glyph != 0xFFFF && !drawn.charactersOf.count(glyph))
            drawn.charactersOf[glyph] = characters;
    };
    for (char16_t c : drawn.text)
        if (!IsArabic(c))
            learn(c, std::u16string(1, c));
    // The blank, which Wine draws for an explicit mark too.
    learn(u' ', u" ");
    // Latin letters GDI draws as one glyph ("fi" in "Oficio").
    learn(u'\uFB01', u"fi");
    learn(u'\uFB02', u"fl");
    g_drawn->push_back(drawn);
    g_current = &g_drawn->back();
    const BOOL result = g_extTextOut(dc, x, y, flags, rect, text, count, dx);
    g_current = nullptr;
    return result;
}

BOOL WINAPI RecordedNtGdiExtTextOutW(HDC dc, INT x, INT y, UINT flags, const RECT* rect, const WCHAR* text,
                                     UINT count, const INT* dx, DWORD codePage)
{
    if (g_current)
        for (UINT i = 0; i < count; ++i) {
            const char16_t c = text[i];
            if (!(flags & ETO_GLYPH_INDEX)) {
                AddToken(&g_current->drawn, IsArabic(c) ? kArabic : c);
                continue;
            }
            auto known = g_current->charactersOf.find(c);
            if (known == g_current->charactersOf.end())
                AddToken(&g_current->drawn, kArabic);
            else
                for (char16_t character : known->second)
                    AddToken(&g_current->drawn, character);
        }
    return g_ntExtTextOut(dc, x, y, flags, rect, text, count, dx, codePage);
}

// Points module's import of dll!name at replacement; returns the function it called before.
void* ReplaceImport(HMODULE module, const char* dll, const char* name, void* replacement)
{
    auto* base = reinterpret_cast<BYTE*>(module);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress)
        return nullptr;
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name; ++entry) {
        if (lstrcmpiA(reinterpret_cast<char*>(base + entry->Name), dll) != 0)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
            base + (entry->OriginalFirstThunk ? entry->OriginalFirstThunk : entry->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (lstrcmpA(reinterpret_cast<char*>(byName->Name), name) != 0)
                continue;
            DWORD access;
            VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &access);
            void* before = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(void*), access, &access);
            return before;
        }
    }
    return nullptr;
}

// Wine's controls (user32, comctl32) draw their texts with gdi32's ExtTextOutW, which draws the glyphs it
// shaped and ordered with win32u's NtGdiExtTextOutW.
bool RecordTextDrawing()
{
    for (const char* module : {"user32.dll", "comctl32.dll"})
        if (void* before = ReplaceImport(LoadLibraryA(module), "gdi32.dll", "ExtTextOutW",
                                         reinterpret_cast<void*>(RecordedExtTextOutW)))
            g_extTextOut = reinterpret_cast<ExtTextOutFn>(before);
    if (void* before = ReplaceImport(GetModuleHandleA("gdi32.dll"), "win32u.dll", "NtGdiExtTextOutW",
                                     reinterpret_cast<void*>(RecordedNtGdiExtTextOutW)))
        g_ntExtTextOut = reinterpret_cast<NtExtTextOutFn>(before);
    return g_extTextOut && g_ntExtTextOut;
}

// GNU FriBidi's visual order of each text in a right-to-left paragraph, as tokens.
std::vector<std::u16string> FriBidiVisual(const std::vector<std::u16string>& texts)
{
    char path[] = "/tmp/qo-readingorder-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    std::string input;
    for (const std::u16string& text : texts)
        input += qo::Narrow(text) + "\n";
    const bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(fd);
    std::string output;
    const int status = written ? qotest::RunUnixCommand(std::string("fribidi --rtl --nopad --nobreak ") + path, &output) : -1;
    unlink(path);
    std::vector<std::u16string> visual;
    if (status != 0)
        return visual;
    for (size_t start = 0; start < output.size();) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        std::u16string tokens;
        for (char16_t c : qo::Widen(output.substr(start, end - start)))
            AddToken(&tokens, IsArabic(c) ? kArabic : c);
        visual.push_back(tokens);
        start = end + 1;
    }
    return visual;
}

// The text without explicit directional marks and embeddings (U+200E, U+200F, U+202A to U+202E).
std::u16string WithoutMarks(std::u16string text)
{
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char16_t c) { return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E); }),
               text.end());
    return text;
}

std::u16string Trimmed(const std::u16string& tokens)
{
    const size_t first = tokens.find_first_not_of(u' '), last = tokens.find_last_not_of(u' ');
    return first == std::u16string::npos ? std::u16string() : tokens.substr(first, last - first + 1);
}

std::string Readable(const std::u16string& tokens)
{
    std::u16string shown;
    for (char16_t c : tokens)
        shown += c == kArabic ? std::u16string(u"\u00ABar\u00BB") : std::u16string(1, c);
    return qo::Narrow(shown);
}

void Pump(DWORD milliseconds)
{
    const DWORD end = GetTickCount() + milliseconds;
    MSG msg;
    while (static_cast<LONG>(end - GetTickCount()) > 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

BOOL CALLBACK CollectEdit(HWND child, LPARAM edits)
{
    WCHAR name[16];
    if (GetClassNameW(child, name, 16) && lstrcmpiW(name, L"Edit") == 0)
        reinterpret_cast<std::vector<HWND>*>(edits)->push_back(child);
    return TRUE;
}

struct TooltipSearch {
    HWND owner;
    std::vector<HWND> tooltips;
};

BOOL CALLBACK CollectTooltip(HWND window, LPARAM search)
{
    auto* s = reinterpret_cast<TooltipSearch*>(search);
    WCHAR name[32];
    if (GetWindow(window, GW_OWNER) == s->owner && GetClassNameW(window, name, 32) &&
        lstrcmpiW(name, TOOLTIPS_CLASSW) == 0)
        s->tooltips.push_back(window);
    return TRUE;
}

// The activation context of a resource library's manifest 2, in which the sheet makes its pages (common
// controls 6); INVALID_HANDLE_VALUE when there is none.
HANDLE LibraryActivationContext(HMODULE library)
{
    WCHAR path[MAX_PATH];
    if (!GetModuleFileNameW(library, path, MAX_PATH))
        return INVALID_HANDLE_VALUE;
    ACTCTXW description = {sizeof description};
    description.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    description.lpSource = path;
    description.lpResourceName = MAKEINTRESOURCEW(2);
    return CreateActCtxW(&description);
}

bool IsButton(HWND window)
{
    WCHAR name[16];
    return GetClassNameW(window, name, 16) && lstrcmpiW(name, L"Button") == 0;
}

// The screen's pixels in that rectangle, row by row.
std::vector<DWORD> ScreenPixels(const RECT& rect)
{
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    BITMAPINFO header = {{sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB}};
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!copy)
        return {};
    HDC screen = GetDC(nullptr), memory = CreateCompatibleDC(screen);
    HGDIOBJ before = SelectObject(memory, copy);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    GdiFlush();
    std::vector<DWORD> pixels(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + width * height);
    SelectObject(memory, before);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    DeleteObject(copy);
    return pixels;
}

// A pixel of black text.
bool IsInk(DWORD pixel)
{
    return (pixel & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && ((pixel >> 16) & 0xFF) < 0x60;
}

class ReadingOrder : public PageTest {
protected:
    static void SetUpTestSuite()
    {
        // The library reads from right to left once it is loaded for a driver whose language is Arabic; the
        // flag stays for the process.
        HKEY key;
        if (!RegCreateKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Quorel Reading Order Test", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr)) {
            RegSetValueExW(key, L"Suffix", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"ar"), 6);
            RegCloseKey(key);
        }
        WCHAR name[MAX_PATH];
        GetResourceDllName(L"Quorel Reading Order Test", name);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software\\Quorel Reading Order Test");
        recording = RecordTextDrawing();
    }
    void SetUp() override
    {
        ASSERT_TRUE(IsRightToLeft());
        ASSERT_TRUE(recording) << "the text drawing calls of user32, comctl32 and gdi32 were not found";
        InitCommonControls();
        ctx = NewContext();
        ctx->resourceLibrary = LoadLibraryW(qo::W(StageFile("qorowanPCL6UIar.dll")));
        ctx->imageLibrary = ctx->resourceLibrary;
        ASSERT_NE(ctx->resourceLibrary, nullptr);
        ctx->publicPart->dmPaperSize = 9;
        // A printer of this computer: the watermark page offers bitmap marks only to a printer known to be local.
        ASSERT_TRUE(pcl6test::WritePrinterKey(kLocalPrinter, u"FILE:", u"Quorel CedarFX Series PCL6"));
        ASSERT_TRUE(OpenPrinterW(const_cast<WCHAR*>(kLocalPrinter), &ctx->hPrinter, nullptr));
        g_drawn = &drawn;
    }
    void TearDown() override
    {
        g_drawn = nullptr;
        if (ctx && ctx->hPrinter)
            ClosePrinter(ctx->hPrinter);
        ctx->hPrinter = nullptr;
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"System\\CurrentControlSet\\Control\\Print\\Printers\\QoRo Local");
        PageTest::TearDown();
    }
    static constexpr WCHAR kLocalPrinter[] = L"QoRo Local";

    // A modeless right-to-left sheet of that one page, made in the library's activation context as the driver's
    // sheet asks, shown at (100, 100); null when it could not be made.
    HWND ShowInSheet(HANDLE context, int templateId, DLGPROC proc)
    {
        PROPSHEETPAGEW sheetPage = {sizeof sheetPage};
        sheetPage.dwFlags = PSP_USEFUSIONCONTEXT;
        sheetPage.hActCtx = context;
        sheetPage.hInstance = ctx->resourceLibrary;
        sheetPage.pszTemplate = MAKEINTRESOURCEW(templateId);
        sheetPage.pfnDlgProc = proc;
        sheetPage.lParam = reinterpret_cast<LPARAM>(ctx.get());
        HPROPSHEETPAGE handle = CreatePropertySheetPageW(&sheetPage);
        if (!handle)
            return nullptr;
        PROPSHEETHEADERW header = {sizeof header};
        header.dwFlags = PSH_MODELESS | PSH_RTLREADING;
        header.pszCaption = L"Reading order";
        header.nPages = 1;
        header.phpage = &handle;
        HWND propertySheet = reinterpret_cast<HWND>(PropertySheetW(&header));
        if (propertySheet) {
            SetWindowPos(propertySheet, HWND_TOP, 100, 100, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
            Pump(200);
        }
        return propertySheet;
    }

    // Draws the window and its children again, as a user sees them.
    void Redraw(HWND window)
    {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump(200);
    }

    // Shows each tooltip of the window (a pop-up: owned by the window's top-level window) for every tool it
    // has, at a fixed place.
    void ShowTooltips(HWND window)
    {
        TooltipSearch search = {GetAncestor(window, GA_ROOT), {}};
        EnumThreadWindows(GetCurrentThreadId(), CollectTooltip, reinterpret_cast<LPARAM>(&search));
        for (HWND tooltip : search.tooltips) {
            TOOLINFOW tool = {sizeof tool};
            for (int i = 0; SendMessageW(tooltip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&tool)); ++i) {
                tool.uFlags |= TTF_TRACK | TTF_ABSOLUTE;
                tool.lpszText = LPSTR_TEXTCALLBACKW;
                SendMessageW(tooltip, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool));
                SendMessageW(tooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(400, 300));
                SendMessageW(tooltip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
                Pump(300);
                SendMessageW(tooltip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
            }
        }
    }

    // Every edit of the window reads from left to right.
    void ExpectEditsLeftToRight(HWND window, const char* what)
    {
        std::vector<HWND> edits;
        EnumChildWindows(window, CollectEdit, reinterpret_cast<LPARAM>(&edits));
        for (HWND edit : edits)
            EXPECT_FALSE(GetWindowLongPtrW(edit, GWL_EXSTYLE) & WS_EX_LAYOUTRTL)
                << what << ": the edit " << GetDlgCtrlID(edit) << " (" << qo::Narrow(WindowText(edit))
                << ") is laid out right to left";
    }

    // Each field (id, true where it starts at its right edge) with a short Arabic text in it starts its text
    // at that edge.
    void ExpectFieldsStart(HWND window, const char* what, std::initializer_list<std::pair<int, bool>> fields)
    {
        for (const auto& [id, right] : fields) {
            HWND edit = GetDlgItem(window, id);
            SetWindowTextW(edit, L"\u0646\u0635");   // two Arabic letters
            RECT client;
            GetClientRect(edit, &client);
            const int x = static_cast<short>(LOWORD(SendMessageW(edit, EM_POSFROMCHAR, 0, 0)));
            EXPECT_EQ(x > client.right / 2, right) << what << ": the field " << id << " starts at x " << x << " of "
                                                   << client.right;
        }
    }

    // Every text with Arabic letters that a control drew comes out in FriBidi's order, and one that mixes
    // them with Latin letters, digits or punctuation was drawn as a right-to-left paragraph or carries the
    // explicit marks that order it so in any paragraph (a button's label: Wine draws a disabled one as a
    // left-to-right paragraph); the texts named were among them. The marks, which Wine draws as blanks, and
    // the blanks at either end are not compared.
    void ExpectReadFromRight(const std::vector<std::u16string>& expected)
    {
        // Each text is asked of FriBidi once; each way it was drawn is checked once.
        std::vector<std::u16string> texts;
        std::map<std::u16string, size_t> textIndex;
        for (const DrawnText& d : drawn)
            if (std::any_of(d.text.begin(), d.text.end(), IsArabic) && textIndex.emplace(d.text, texts.size()).second)
                texts.push_back(WithoutMarks(d.text));
        const std::vector<std::u16string> visual = FriBidiVisual(texts);
        ASSERT_EQ(visual.size(), texts.size()) << "fribidi --rtl did not answer";
        std::set<std::u16string> checked;
        for (const DrawnText& d : drawn) {
            auto index = textIndex.find(d.text);
            if (index == textIndex.end() || !checked.insert(d.text + u'\n' + d.drawn + (d.rightToLeft ? u"1" : u"0")).second)
                continue;
            const std::u16string& text = d.text;
            const bool mixed = std::any_of(text.begin(), text.end(), [](char16_t c) { return !IsArabic(c) && c != u' '; });
            const bool marked = WithoutMarks(text).size() != text.size();
            if (mixed) {
                EXPECT_TRUE(d.rightToLeft || marked) << qo::Narrow(text) << ": drawn as a left-to-right paragraph";
            }
            EXPECT_EQ(Readable(Trimmed(WithoutMarks(d.drawn))), Readable(Trimmed(visual[index->second])))
                << qo::Narrow(text) << ": glyphs not in FriBidi's order";
        }
        for (const std::u16string& text : expected)
            EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const DrawnText& d) { return d.text.find(text) != std::u16string::npos; }))
                << qo::Narrow(text) << " was not drawn";
    }

    std::vector<DrawnText> drawn;
    static inline bool recording = false;
};

TEST_F(ReadingOrder, SecurePrintPageAndItsMessage)
{
    lstrcpyW(Priv().SecurePrintPassword, L"1234");
    lstrcpyW(Priv().SecureUserName, L"Kim Lee");
    lstrcpyW(Priv().SecureJobName, L"Quarterly report.");
    Priv().SecurePrintOn = 1;
    Priv().SecureJobInfoOn = 1;
    OpenPage(IDD_SECURE_PRINT, SecurePrintPageProc);
    Redraw(page);
    ExpectEditsLeftToRight(page, "Secure print");
    {
        DialogDriver driver;
        WarnById(page, ctx.get(), IDS_DUPLEX_NEEDS_SIZE);   // the two-sided papers, with Latin names and a size
        EXPECT_EQ(driver.tips.size(), 1u);
    }
    ExpectReadFromRight({u"رمز PIN:", u"أدخل رمز PIN من 4 أرقام", u"Oficio"});
    // The user and job names are the user's own text: they start at the right edge; the PIN at the left.
    ExpectFieldsStart(page, "Secure print",
                      {{IDC_SECURE_USER_EDIT, true}, {IDC_SECURE_JOB_EDIT, true}, {IDC_SECURE_PIN_EDIT, false}});
}

TEST_F(ReadingOrder, BasicPageAndItsTooltip)
{
    Pub().dmPaperSize = DMPAPER_A5;
    Priv().Opposite = 1;
    OpenPage(IDD_BASIC, BasicPageProc);
    Redraw(page);
    ShowTooltips(page);
    ExpectEditsLeftToRight(page, "Basic");
    ExpectReadFromRight({u"النسخ:", u"Oficio"});
}

TEST_F(ReadingOrder, LayoutPage)
{
    Priv().MultipleUp = 4;
    OpenPage(IDD_LAYOUT, LayoutPageProc);
    Redraw(page);
    ExpectEditsLeftToRight(page, "Layout");
    ExpectReadFromRight({u"الصفحات في كل ورقة:", u"4 صفحات"});
}

// The watermark dialogs read from the right; the fields where a user types his own text (the watermark's text
// and name) start at the right edge, the path at the left.
TEST_F(ReadingOrder, WatermarkDialogs)
{
    DialogDriver driver;
    WatermarkDialogParam param = {1, ctx.get()};
    auto show = [&](int templateId, DLGPROC proc, const WatermarkRecord& watermark, const char* what,
                    std::initializer_list<std::pair<int, bool>> fields) {
        Priv().WatermarkData = watermark;
        HWND dialog = CreateDialogParamW(ctx->resourceLibrary, MAKEINTRESOURCEW(templateId), nullptr, proc,
                                         reinterpret_cast<LPARAM>(&param));
        ASSERT_NE(dialog, nullptr) << what;
        ShowWindow(dialog, SW_SHOW);
        Redraw(dialog);
        ExpectEditsLeftToRight(dialog, what);
        ExpectFieldsStart(dialog, what, fields);
        DestroyWindow(dialog);
    };
    show(IDD_TEXT_WATERMARK, TextWatermarkDialogProc, BuiltinWatermark(1), "Text watermark",
         {{IDC_TEXTWM_TEXT, true}, {IDC_TEXTWM_NAME, true}, {IDC_TEXTWM_ANGLE, false}});
    WatermarkRecord logo = BuiltinWatermark(4);
    lstrcpyW(logo.bitmapPath, L"C:\\users\\root\\Temp\\logo.bmp");
    show(IDD_BITMAP_WATERMARK, ImageWatermarkDialogProc, logo, "Bitmap watermark",
         {{IDC_BMPWM_NAME, true}, {IDC_BMPWM_PATH, false}});
    ExpectReadFromRight({u"الحجم:", u"اللون..."});
}

// The damaged settings file's message names where the damaged copy is: a long path reads from left to right,
// whole, on lines of its own (Wine orders each wrapped line by itself: a line that starts with a backslash
// had it at its right end).
TEST_F(ReadingOrder, DamagedSettingsMessagePath)
{
    const std::u16string path = u"C:\\users\\Kim Lee (Accounts)\\AppData\\Roaming\\Quorel\\qoalder\\"
                                u"sprucesettings.dat.damaged-20261215105258";
    SettingsDamageNotice waiting;
    TakeSettingsDamageNotice(&waiting);
    CfgRecovered recovered;
    recovered.profiles = 3;
    NoteSettingsDamage(qo::W(path), recovered);
    DialogDriver driver;
    OpenPage(IDD_BASIC, BasicPageProc);
    driver.ignore = sheet;
    Pump(1500);
    ASSERT_EQ(driver.tips.size(), 1u) << "no message";
    // The path's lines without the left-to-right marks around them (which Wine draws as blanks).
    auto withoutMarks = [](std::u16string text) {
        text.erase(std::remove_if(text.begin(), text.end(), [](char16_t c) { return c == 0x200E || c == kArabic; }),
                   text.end());
        const size_t first = text.find_first_not_of(u' '), last = text.find_last_not_of(u' ');
        return first == std::u16string::npos ? std::u16string() : text.substr(first, last - first + 1);
    };
    std::vector<std::u16string> lines;
    for (const DrawnText& d : drawn) {
        const std::u16string line = withoutMarks(d.text);
        if (line.size() < 3 || path.find(line) == std::u16string::npos ||
            std::find(lines.begin(), lines.end(), line) != lines.end())
            continue;
        lines.push_back(line);
        EXPECT_EQ(Readable(withoutMarks(d.drawn)), Readable(line)) << qo::Narrow(line) << ": not drawn left to right";
    }
    std::u16string whole;
    for (const std::u16string& line : lines)
        whole += line;
    EXPECT_GT(lines.size(), 1u) << "the path was not wrapped: make it longer";
    EXPECT_EQ(qo::Narrow(whole), qo::Narrow(path)) << "the path's lines do not make the path";
}

// A disabled button's label with Arabic and Latin letters, digits or punctuation reads from the right too, also
// in a dialog that a page of the sheet opens (the page made in the library's activation context, as the sheet
// makes it).
TEST_F(ReadingOrder, DisabledButtonsInADialogOfAPage)
{
    HANDLE context = LibraryActivationContext(ctx->resourceLibrary);
    ASSERT_NE(context, INVALID_HANDLE_VALUE);
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(context, &cookie));
    OpenPage(IDD_WATERMARK, WatermarkPageProc);
    DeactivateActCtx(0, cookie);

    std::vector<std::u16string> disabled;
    DialogDriver driver;
    driver.ignore = sheet;
    driver.Then([&](HWND dialog) {
        for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            const std::u16string label = WindowText(child);
            if (IsButton(child) &&
                std::any_of(label.begin(), label.end(), IsArabic) &&
                std::any_of(label.begin(), label.end(), [](char16_t c) { return !IsArabic(c) && c != u' ' && c != u'&'; })) {
                EnableWindow(child, FALSE);
                disabled.push_back(label);
            }
        }
        Redraw(dialog);
        PostClick(dialog, IDCANCEL);
    });
    Click(IDC_WM_NEW_TEXT);
    ASSERT_FALSE(disabled.empty()) << "no button of the text watermark dialog has a mixed label";
    ExpectReadFromRight(disabled);
    Close();
    ReleaseActCtx(context);
}

// Every button of every page and dialog of the Arabic library (push buttons, check boxes, radio buttons, group
// boxes) reads from the right, enabled and disabled: the pages in a property sheet that makes them in the
// library's activation context, as the driver's sheet asks, and each dialog opened by its page's button.
TEST_F(ReadingOrder, EveryButtonEnabledAndDisabled)
{
    HANDLE context = LibraryActivationContext(ctx->resourceLibrary);
    ASSERT_NE(context, INVALID_HANDLE_VALUE);
    const struct {
        int templateId;
        DLGPROC proc;
        std::vector<int> dialogButtons;   // the buttons that open the page's dialogs
    } pages[] = {
        {IDD_BASIC, BasicPageProc, {}},
        {IDD_PAPER, PaperPageProc, {IDC_PAPER_CUSTOM_BUTTON}},
        {IDD_LAYOUT, LayoutPageProc, {}},
        {IDD_WATERMARK, WatermarkPageProc, {IDC_WM_NEW_TEXT, IDC_WM_NEW_BITMAP}},
        {IDD_SECURE_PRINT, SecurePrintPageProc, {}},
        {IDD_DEVICE_SETTINGS, DeviceSettingsPageProc, {IDC_DEVICE_FONT_BUTTON}},
    };
    std::vector<HPROPSHEETPAGE> handles;
    for (const auto& p : pages) {
        PROPSHEETPAGEW sheetPage = {sizeof sheetPage};
        sheetPage.dwFlags = PSP_USEFUSIONCONTEXT;
        sheetPage.hActCtx = context;
        sheetPage.hInstance = ctx->resourceLibrary;
        sheetPage.pszTemplate = MAKEINTRESOURCEW(p.templateId);
        sheetPage.pfnDlgProc = p.proc;
        sheetPage.lParam = reinterpret_cast<LPARAM>(ctx.get());
        handles.push_back(CreatePropertySheetPageW(&sheetPage));
        ASSERT_NE(handles.back(), nullptr);
    }
    PROPSHEETHEADERW header = {sizeof header};
    header.dwFlags = PSH_MODELESS;
    header.pszCaption = L"Reading order";
    header.nPages = static_cast<UINT>(handles.size());
    header.phpage = handles.data();
    HWND propertySheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    ASSERT_NE(propertySheet, nullptr);

    // Draws the window's buttons with Arabic labels enabled and disabled, and leaves them as they were.
    std::vector<std::u16string> labels;
    auto drawButtons = [&](HWND window, const std::string& what) {
        std::vector<std::pair<HWND, bool>> buttons;
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            const std::u16string label = WindowText(child);
            if (IsButton(child) && IsWindowVisible(child) && std::any_of(label.begin(), label.end(), IsArabic)) {
                buttons.emplace_back(child, IsWindowEnabled(child) != FALSE);
                labels.push_back(label);
            }
        }
        EXPECT_FALSE(buttons.empty()) << what << ": no button with an Arabic label";
        for (bool enabled : {true, false}) {
            for (const auto& button : buttons)
                EnableWindow(button.first, enabled);
            Redraw(window);
        }
        for (const auto& button : buttons)
            EnableWindow(button.first, button.second);
    };
    for (size_t i = 0; i < std::size(pages); ++i) {
        SendMessageW(propertySheet, PSM_SETCURSEL, i, 0);
        Pump(100);
        HWND shown = reinterpret_cast<HWND>(SendMessageW(propertySheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        ASSERT_NE(shown, nullptr) << "page " << pages[i].templateId;
        drawButtons(shown, "page " + std::to_string(pages[i].templateId));
        for (int button : pages[i].dialogButtons) {
            DialogDriver driver;
            driver.ignore = propertySheet;
            bool opened = false;
            driver.Then([&](HWND dialog) {
                opened = true;
                drawButtons(dialog, "the dialog of button " + std::to_string(button));
                PostClick(dialog, IDCANCEL);
            });
            EnableWindow(GetDlgItem(shown, button), TRUE);
            SendDlgItemMessageW(shown, button, BM_CLICK, 0, 0);
            EXPECT_TRUE(opened) << "button " << button << " opened no dialog";
        }
    }
    DestroyWindow(propertySheet);
    Pump(100);
    ReleaseActCtx(context);
    ExpectReadFromRight(labels);
}

// The Paper page's paper size list, dropped down in a right-to-left sheet, scrolls when its scroll bar's down
// arrow is clicked with the mouse: the scroll bar lies within the list, and the list's top row moves.
TEST_F(ReadingOrder, PaperSizeListScrollsWithTheMouse)
{
    HANDLE context = LibraryActivationContext(ctx->resourceLibrary);
    ASSERT_NE(context, INVALID_HANDLE_VALUE);
    HWND propertySheet = ShowInSheet(context, IDD_PAPER, PaperPageProc);
    ASSERT_NE(propertySheet, nullptr);
    HWND shown = reinterpret_cast<HWND>(SendMessageW(propertySheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    HWND combo = GetDlgItem(shown, IDC_PAPER_SIZE_COMBO);
    ASSERT_NE(combo, nullptr);
    SetForegroundWindow(propertySheet);
    SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    Pump(300);
    COMBOBOXINFO info = {sizeof info};
    ASSERT_TRUE(GetComboBoxInfo(combo, &info));
    ASSERT_TRUE(IsWindowVisible(info.hwndList)) << "the list did not open";
    SendMessageW(info.hwndList, LB_SETTOPINDEX, 0, 0);
    Pump(100);
    // The rows start at the list's right edge, as the closed box's text does: the first row's letters end
    // near the right edge and leave most of the row empty at its left.
    {
        RECT row;
        ASSERT_NE(SendMessageW(info.hwndList, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)), LB_ERR);
        MapWindowPoints(info.hwndList, nullptr, reinterpret_cast<POINT*>(&row), 2);
        const std::vector<DWORD> pixels = ScreenPixels(row);
        const int width = row.right - row.left;
        int first = width, last = -1;
        for (size_t i = 0; i < pixels.size(); ++i)
            if (IsInk(pixels[i])) {
                first = std::min(first, static_cast<int>(i % width));
                last = std::max(last, static_cast<int>(i % width));
            }
        ASSERT_GE(last, 0) << "the first row shows no letters";
        EXPECT_GT(first, width / 2) << "the first row starts at x " << first << " of " << width;
        EXPECT_GT(last, width - 8) << "the first row ends at x " << last << " of " << width;
    }
    RECT list;
    GetWindowRect(info.hwndList, &list);
    SCROLLBARINFO bar = {sizeof bar};
    ASSERT_TRUE(GetScrollBarInfo(info.hwndList, OBJID_VSCROLL, &bar));
    EXPECT_TRUE(bar.rcScrollBar.left >= list.left && bar.rcScrollBar.right <= list.right)
        << "the scroll bar lies outside the list: " << bar.rcScrollBar.left << " to " << bar.rcScrollBar.right
        << ", the list " << list.left << " to " << list.right;
    // A drawn scroll bar, not a black band: most of the screen's pixels down its middle are not black.
    const int height = bar.rcScrollBar.bottom - bar.rcScrollBar.top;
    BITMAPINFO column = {{sizeof(BITMAPINFOHEADER), 1, -height, 1, 32, BI_RGB}};
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(nullptr, &column, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(copy, nullptr);
    HDC screen = GetDC(nullptr), memory = CreateCompatibleDC(screen);
    HGDIOBJ before = SelectObject(memory, copy);
    BitBlt(memory, 0, 0, 1, height, screen, (bar.rcScrollBar.left + bar.rcScrollBar.right) / 2, bar.rcScrollBar.top,
           SRCCOPY);
    SelectObject(memory, before);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    const int pixels = height;
    const int black = static_cast<int>(std::count_if(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + height,
                                                     [](DWORD pixel) { return (pixel & 0xFFFFFF) == 0; }));
    DeleteObject(copy);
    EXPECT_LT(black * 2, pixels) << black << " of " << pixels << " pixels of the scroll bar are black";
    // The down arrow, where the user sees it: the scroll bar's bottom square.
    const POINT arrow = {(bar.rcScrollBar.left + bar.rcScrollBar.right) / 2,
                         bar.rcScrollBar.bottom - GetSystemMetrics(SM_CYVSCROLL) / 2 - 1};
    SetCursorPos(arrow.x, arrow.y);
    Pump(100);
    for (int click = 0; click < 3; ++click) {
        // Down and up at once: the scroll bar follows the button in a loop of its own until it is released.
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_MOUSE;
        input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, input, sizeof(INPUT));
        Pump(200);
    }
    EXPECT_TRUE(IsWindowVisible(info.hwndList)) << "the click closed the list";
    EXPECT_GT(SendMessageW(info.hwndList, LB_GETTOPINDEX, 0, 0), 0) << "the list's top row did not move";
    SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
    DestroyWindow(propertySheet);
    Pump(100);
    ReleaseActCtx(context);
    // The list's rows, drawn unmirrored, still read from the right.
    ExpectReadFromRight({u"\u0638\u0631\u0641 DL"});
}

// The watermark page's group titles stand clear of their frames: in the row of the frame's top line, the line
// stops short of the title's letters on both sides ("خطوط TrueType" ran into it, its direction marks drawn as
// blanks that the group box does not measure).
TEST_F(ReadingOrder, GroupTitlesClearOfTheirFrames)
{
    HANDLE context = LibraryActivationContext(ctx->resourceLibrary);
    ASSERT_NE(context, INVALID_HANDLE_VALUE);
    HWND propertySheet = ShowInSheet(context, IDD_WATERMARK, WatermarkPageProc);
    ASSERT_NE(propertySheet, nullptr);
    Pump(100);
    HWND shown = reinterpret_cast<HWND>(SendMessageW(propertySheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    for (int id : {IDC_WM_GROUP, IDC_WM_SOFT_FONT_GROUP}) {
        HWND group = GetDlgItem(shown, id);
        ASSERT_NE(group, nullptr);
        SCOPED_TRACE(qo::Narrow(WindowText(group)));
        Redraw(group);
        RECT box;
        GetWindowRect(group, &box);
        box.bottom = box.top + 16;   // the title's band
        const std::vector<DWORD> pixels = ScreenPixels(box);
        const int width = box.right - box.left, height = box.bottom - box.top;
        ASSERT_EQ(pixels.size(), static_cast<size_t>(width * height));
        // The line's colour: the commonest in the band after the background's (the top row's middle, above
        // the title and the line).
        const DWORD background = pixels[width / 2] & 0xFFFFFF;
        std::map<DWORD, int> colours;
        for (DWORD pixel : pixels)
            if ((pixel & 0xFFFFFF) != background && !IsInk(pixel))
                ++colours[pixel & 0xFFFFFF];
        ASSERT_FALSE(colours.empty()) << "no frame line";
        const DWORD lineColour = std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) {
                                     return a.second < b.second;
                                 })->first;
        auto isLine = [&](DWORD pixel) { return (pixel & 0xFFFFFF) == lineColour; };
        // The frame's top line: the row with the most line pixels; the title: the ink of the band.
        int lineRow = -1, most = 0, first = width, last = -1;
        for (int y = 0; y < height; ++y) {
            int count = 0;
            for (int x = 0; x < width; ++x) {
                count += isLine(pixels[y * width + x]);
                if (IsInk(pixels[y * width + x])) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
            if (count > most) {
                most = count;
                lineRow = y;
            }
        }
        ASSERT_GE(lineRow, 0) << "no frame line";
        ASSERT_GE(last, 0) << "no title";
        const DWORD* line = &pixels[lineRow * width];
        int lineBefore = -1, lineAfter = width;   // the line's nearest pixels left and right of the title
        for (int x = first - 1; x >= 0 && lineBefore < 0; --x)
            if (isLine(line[x]))
                lineBefore = x;
        for (int x = last + 1; x < width && lineAfter == width; ++x)
            if (isLine(line[x]))
                lineAfter = x;
        EXPECT_LT(lineBefore, first - 1) << "the line reaches the title's left end at x " << first;
        EXPECT_GT(lineAfter, last + 1) << "the line reaches the title's right end at x " << last;
    }
    DestroyWindow(propertySheet);
    Pump(100);
    ReleaseActCtx(context);
}

// The font substitution list draws its items itself: the fonts' Latin names read from left to right, the
// Arabic choice beside them from right to left.
TEST_F(ReadingOrder, FontSubstitutionList)
{
    // The dialog lists the user's own file when there is one: give it a known one (a row kept as a soft font,
    // a row with a printer font), whatever another test left there, and give the user's back afterwards.
    WCHAR path[MAX_PATH];
    ASSERT_TRUE(GetFontSubstitutionFilePath(path));
    const bool hadFile = GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
    const std::string saved = pcl6test::ReadBytes(path);
    FontSubstitutionEntry rows[2] = {};
    lstrcpyW(rows[0].faceName, L"Arial");
    lstrcpyW(rows[1].faceName, L"Courier New");
    rows[1].substitute = 20;
    FontSubstitutionList known = {rows, 2};
    ASSERT_EQ(WriteFontSubstitutionFile(&known), 1);

    HWND dialog = CreateDialogParamW(ctx->resourceLibrary, MAKEINTRESOURCEW(IDD_FONT_SUBSTITUTION), nullptr,
                                     FontSubstitutionDlgProc, reinterpret_cast<LPARAM>(ctx.get()));
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    Redraw(dialog);
    HWND list = GetDlgItem(dialog, IDC_FONTSUB_FONT_LIST);
    int names = 0;
    for (const DrawnText& d : drawn)
        if (d.window == list && !d.text.empty() && !IsArabic(d.text[0])) {
            ++names;
            EXPECT_FALSE(d.rightToLeft) << qo::Narrow(d.text) << ": a font's name drawn as a right-to-left paragraph";
        }
    EXPECT_GT(names, 0) << "no font names drawn";
    DestroyWindow(dialog);
    SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path);
    if (hadFile)
        pcl6test::WriteBytes(path, saved);
    ExpectReadFromRight({u"تنزيل كخط برمجي"});
}

}  // namespace
