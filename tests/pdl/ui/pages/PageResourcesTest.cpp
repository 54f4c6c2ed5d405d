// The resources the pages name, as installed: every string, dialog control, icon and picture is there and
// none falls back to the "missing" text.
#include "Pcl6TestSupport.h"

#include "Pcl6PictureRes.h"
#include "Pcl6UiRes.h"

#include <commctrl.h>

#include <initializer_list>
#include <vector>

using pcl6test::StageFile;

namespace {

class PageResources : public ::testing::Test {
protected:
    // The three libraries are loaded once for the whole suite from staged files. Each test asserts
    // the handle it needs, so a library that fails to load makes that test fail.
    static void SetUpTestSuite()
    {
        InitCommonControls();
        strings = LoadLibraryW(qo::W(StageFile("qorowanPCL6UIenus.dll")));
        pictures = LoadLibraryW(qo::W(StageFile("qorowanPCL6UIResBmp.dll")));
        arabic = LoadLibraryW(qo::W(StageFile("qorowanPCL6UIar.dll")));
    }
    // Handles shared by every test of the suite; a failed load leaves a null handle.
    static inline HMODULE strings, pictures, arabic;
};

// Builds an inclusive id range, which is empty when last is below first.
std::vector<UINT> Range(UINT first, UINT last)
{
    std::vector<UINT> ids;
    for (UINT id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

TEST_F(PageResources, EveryStringThePagesNameIsThere)
{
    ASSERT_NE(strings, nullptr);
    // Single ids the pages load, grouped by the page that names them.
    std::vector<UINT> ids = {
        // Basic page and quick settings
        IDS_BASIC_TITLE, IDS_DUPLEX_TITLE, IDS_DEFAULT_SETTINGS, IDS_LINE_BREAK, IDS_COPIES_LABEL, IDS_COLLATE,
        IDS_RESTORE_DEFAULTS, IDS_PROFILE_SAVE, IDS_PROFILE_DELETE, IDS_WARNING, IDS_COPIES_RANGE,
        IDS_PRINTER_DEFAULTS, IDS_UNTITLED, IDS_DUPLEX_NEEDS_PLAIN, IDS_DUPLEX_NEEDS_SIZE, IDS_OPPOSITE_NOT_DUPLEX,
        IDS_DUPLEX_NOT_OPPOSITE, IDS_DUPLEX_NOT_22UP_NOTE, IDS_QUALITY_CHECK, IDS_NOTE_DUPLEX_BY_BOOKLET,
        IDS_RES600, IDS_RES1200,
        // Paper page and paper types
        IDS_UNIT_MM, IDS_UNIT_IN, IDS_PAPER_TITLE, IDS_CUSTOM_PAPER_BUTTON, IDS_PAPER_GROUP, IDS_FEED_ORIENTATION,
        IDS_PAPER_TYPE_TITLE, IDS_FEED_A5_ONLY, IDS_TYPE_ONE_SIDED_ONLY, IDS_TYPE_FED_BY_HAND,
        IDS_PAPER_FED_BY_HAND, IDS_TYPE_PLAIN, IDS_TYPE_THICK, IDS_TYPE_THIN, IDS_TYPE_ENVELOPE, IDS_TYPE_LABELS,
        IDS_TYPE_TRANSPARENCY, IDS_TYPE_RECYCLED,
        // Custom paper dialog
        IDS_OK, IDS_CANCEL, IDS_CUSTOM_PAPER_TITLE, IDS_HELP, IDS_CUSTOM_PAPERS, IDS_CUSTOM_PAPERS_FULL,
        IDS_NAME_REPLACE, IDS_CUSTOM_SAVE, IDS_CUSTOM_DELETE,
        // Layout page
        IDS_LAYOUT_TITLE, IDS_PAGES_2, IDS_PAGES_4, IDS_PAGES_22, IDS_DENSITY_LIGHT, IDS_DENSITY_DARK, IDS_PAGES_8,
        IDS_PAGES_16, IDS_PAGES_1, IDS_ORDER_LEFT_RIGHT, IDS_ORDER_RIGHT_LEFT, IDS_DENSITY_NORMAL,
        IDS_PAGE_FRAME_LABEL, IDS_PERCENT_SIGN, IDS_PAGES_PER_SHEET_LABEL, IDS_FRAME_NONE, IDS_FRAME_THIN_LINE,
        IDS_TONER_SAVING, IDS_ROTATE_180_DEGREES, IDS_PRINT_DENSITY_LABEL,
        // Message boxes of the helpers
        IDS_LETTER, IDS_WATERMARK_NOT_22UP, IDS_22UP_NOT_WATERMARK, IDS_ERROR, IDS_NEW_ENTRY, IDS_DUPLEX_NOT_22UP,
        IDS_PAPER_ONE_SIDED_KEPT, IDS_TYPE_NOT_TWO_SIDED,
    };
    // Inclusive ranges in which every id must have a string, so a gap inside a range also fails.
    for (const auto& range :
         {Range(IDS_PROFILES_CAPTION, IDS_PROFILE_NAME_NEEDED), Range(IDS_PROFILE_GROUP, IDS_DUPLEX_GROUP),
          Range(IDS_PAPER_TYPE_LABEL, IDS_LANDSCAPE), Range(IDS_CUSTOM_NAME_LABEL, IDS_MILLIMETRES),
          Range(IDS_WIDTH_MM, IDS_LENGTH_IN), Range(IDS_ORDER_RIGHT_DOWN, IDS_ORDER_BOTTOM_TOP),
          Range(IDS_NOTICE, IDS_UNTITLED), Range(IDS_SCALING_1UP_ONLY, IDS_SCALE_100_FOR_22UP),
          Range(IDS_BOOKLET, IDS_NOTE_NO_SCALING_BOOKLET)})
        ids.insert(ids.end(), range.begin(), range.end());
    for (UINT id : ids) {
        WCHAR text[512] = {};
        // LoadStringW returns the number of characters copied, or 0 when the id has no string, so
        // each missing id fails and is reported by its number.
        EXPECT_GT(LoadStringW(strings, id, text, 512), 0) << "string " << id;
    }
}

// A dialog procedure that handles nothing, so each template runs with default behaviour only.
INT_PTR CALLBACK IdleDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// For string tables the enumerated names are integer block ids. Each is taken from the pointer
// value and appended to the vector passed as found; returning TRUE keeps the enumeration going.
BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    reinterpret_cast<std::vector<UINT>*>(found)->push_back(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

// Creates a hidden popup of 300 × 250 dialog units from an empty in-memory template, to own the
// page templates while they are created.
HWND Parent()
{
    struct {
        DLGTEMPLATE header;
        WORD menu, windowClass, title;
    } empty = {{WS_POPUP, 0, 0, 0, 0, 300, 250}, 0, 0, 0};
    return CreateDialogIndirectParamW(nullptr, &empty.header, nullptr, IdleDialog, 0);
}

TEST_F(PageResources, TemplatesHoldTheControlsThePagesUse)
{
    ASSERT_NE(strings, nullptr);
    struct Template {
        int id;
        std::vector<int> controls;
    };
    // Each page template is listed with the controls its page looks up by id.
    const Template templates[] = {
        {IDD_BASIC, {IDC_BASIC_PROFILE_COMBO, IDC_BASIC_SAVE, IDC_BASIC_DELETE, IDC_BASIC_COPIES_LABEL,
                     IDC_BASIC_COPIES_EDIT, IDC_BASIC_COPIES_SPIN, IDC_BASIC_COLLATE, IDC_BASIC_COLLATE_PICTURE,
                     IDC_BASIC_RES600, IDC_BASIC_RES1200, IDC_BASIC_QUALITY_CHECK, IDC_BASIC_ONE_SIDED,
                     IDC_BASIC_LONG_EDGE, IDC_BASIC_SHORT_EDGE, IDC_BASIC_OPPOSITE, IDC_BASIC_DUPLEX_ICON,
                     IDC_BASIC_OPPOSITE_ICON, IDC_BASIC_PICTURE, IDC_RESTORE_DEFAULTS}},
        {IDD_PAPER, {IDC_PAPER_SIZE_LABEL, IDC_PAPER_SIZE_COMBO, IDC_PAPER_CUSTOM_BUTTON, IDC_PAPER_TYPE_LABEL,
                     IDC_PAPER_TYPE_COMBO, IDC_PAPER_TYPE_ICON, IDC_PAPER_SOURCE_LABEL, IDC_PAPER_SOURCE_COMBO,
                     IDC_PAPER_SOURCE_ICON, IDC_PAPER_FEED_FIRST, IDC_PAPER_FEED_SECOND, IDC_PAPER_FEED_ICON,
                     IDC_PAPER_FEED_PICTURE, IDC_RESTORE_DEFAULTS}},
        {IDD_CUSTOM_PAPER, {IDOK, IDCANCEL, IDC_DIALOG_HELP, IDC_CUSTOM_NAME_LABEL, IDC_CUSTOM_NAME_COMBO,
                            IDC_CUSTOM_SAVE, IDC_CUSTOM_DELETE, IDC_CUSTOM_WIDTH_LABEL, IDC_CUSTOM_WIDTH_EDIT,
                            IDC_CUSTOM_WIDTH_SPIN, IDC_CUSTOM_WIDTH_UNIT, IDC_CUSTOM_LENGTH_LABEL,
                            IDC_CUSTOM_LENGTH_EDIT, IDC_CUSTOM_LENGTH_SPIN, IDC_CUSTOM_LENGTH_UNIT,
                            IDC_CUSTOM_MILLIMETRES, IDC_CUSTOM_INCHES, IDC_RESTORE_DEFAULTS}},
        {IDD_LAYOUT, {IDC_LAYOUT_PORTRAIT, IDC_LAYOUT_LANDSCAPE, IDC_LAYOUT_PAGES_LABEL, IDC_LAYOUT_PAGES_COMBO,
                      IDC_LAYOUT_ORDER_LABEL, IDC_LAYOUT_ORDER_COMBO, IDC_LAYOUT_FRAME_LABEL,
                      IDC_LAYOUT_FRAME_COMBO, IDC_LAYOUT_SCALE_LABEL, IDC_LAYOUT_SCALE_EDIT,
                      IDC_LAYOUT_SCALE_RANGE, IDC_LAYOUT_SCALE_ICON, IDC_LAYOUT_BOOKLET_CHECK,
                      IDC_LAYOUT_BOOKLET_LABEL, IDC_LAYOUT_BOOKLET_ICON, IDC_LAYOUT_PREVIEW,
                      IDC_LAYOUT_ROTATE_CHECK, IDC_LAYOUT_TONER_CHECK, IDC_LAYOUT_DENSITY_LABEL,
                      IDC_LAYOUT_DENSITY_COMBO, IDC_RESTORE_DEFAULTS}},
    };
    HWND parent = Parent();
    for (const Template& t : templates) {
        // Creating the dialog from the library builds every control its template declares, so
        // GetDlgItem can find each one.
        HWND dialog = CreateDialogParamW(strings, MAKEINTRESOURCEW(t.id), parent,
                                         IdleDialog, 0);
        ASSERT_NE(dialog, nullptr) << "template " << t.id;
        for (int control : t.controls)
            EXPECT_NE(GetDlgItem(dialog, control), nullptr) << "template " << t.id << " control " << control;
        // Each template dialog is destroyed before the next is created, and the parent is
        // destroyed last.
        DestroyWindow(dialog);
    }
    DestroyWindow(parent);
}

TEST_F(PageResources, IconAndPicturesAreThere)
{
    ASSERT_NE(strings, nullptr);
    ASSERT_NE(pictures, nullptr);
    // The information icon at 18 × 18 and the paper-sheet bitmap come from the strings library,
    // not from the pictures library.
    HICON icon = static_cast<HICON>(LoadImageW(strings, MAKEINTRESOURCEW(IDI_PAGE_INFO), IMAGE_ICON, 18, 18, LR_DEFAULTCOLOR));
    EXPECT_NE(icon, nullptr);
    DestroyIcon(icon);
    HBITMAP own = LoadBitmapW(strings, MAKEINTRESOURCEW(IDB_PAPER_SHEET));
    EXPECT_NE(own, nullptr);
    DeleteObject(own);

    // The layout previews (one page per sheet, then by pages per sheet, order and frame) and the other pictures.
    const std::vector<UINT> previews = {
        IDB_LAYOUT_1UP_LANDSCAPE, IDB_LAYOUT_1UP_PORTRAIT, IDB_LAYOUT_22UP_LANDSCAPE, IDB_LAYOUT_22UP_PORTRAIT,
        IDB_LAYOUT_2UP_PORTRAIT_FORWARD, IDB_LAYOUT_2UP_PORTRAIT_BACKWARD, IDB_LAYOUT_4UP_PORTRAIT_ACROSS,
        IDB_LAYOUT_4UP_PORTRAIT_DOWN, IDB_LAYOUT_4UP_PORTRAIT_ACROSS_LEFT, IDB_LAYOUT_4UP_PORTRAIT_DOWN_LEFT,
        IDB_LAYOUT_8UP_PORTRAIT_ACROSS, IDB_LAYOUT_8UP_PORTRAIT_DOWN, IDB_LAYOUT_8UP_PORTRAIT_ACROSS_LEFT,
        IDB_LAYOUT_8UP_PORTRAIT_DOWN_LEFT, IDB_LAYOUT_16UP_PORTRAIT_ACROSS, IDB_LAYOUT_16UP_PORTRAIT_DOWN,
        IDB_LAYOUT_16UP_PORTRAIT_ACROSS_LEFT, IDB_LAYOUT_16UP_PORTRAIT_DOWN_LEFT, IDB_LAYOUT_2UP_LANDSCAPE_FORWARD,
        IDB_LAYOUT_2UP_LANDSCAPE_BACKWARD, IDB_LAYOUT_4UP_LANDSCAPE_ACROSS, IDB_LAYOUT_4UP_LANDSCAPE_DOWN,
        IDB_LAYOUT_4UP_LANDSCAPE_ACROSS_LEFT, IDB_LAYOUT_4UP_LANDSCAPE_DOWN_LEFT, IDB_LAYOUT_8UP_LANDSCAPE_ACROSS,
        IDB_LAYOUT_8UP_LANDSCAPE_DOWN, IDB_LAYOUT_8UP_LANDSCAPE_ACROSS_LEFT, IDB_LAYOUT_8UP_LANDSCAPE_DOWN_LEFT,
        IDB_LAYOUT_16UP_LANDSCAPE_ACROSS, IDB_LAYOUT_16UP_LANDSCAPE_DOWN, IDB_LAYOUT_16UP_LANDSCAPE_ACROSS_LEFT,
        IDB_LAYOUT_16UP_LANDSCAPE_DOWN_LEFT, IDB_LAYOUT_2UP_PORTRAIT_FRAMED_FORWARD,
        IDB_LAYOUT_2UP_PORTRAIT_FRAMED_BACKWARD, IDB_LAYOUT_4UP_PORTRAIT_FRAMED_ACROSS,
        IDB_LAYOUT_4UP_PORTRAIT_FRAMED_DOWN, IDB_LAYOUT_4UP_PORTRAIT_FRAMED_ACROSS_LEFT,
        IDB_LAYOUT_4UP_PORTRAIT_FRAMED_DOWN_LEFT, IDB_LAYOUT_8UP_PORTRAIT_FRAMED_ACROSS,
        IDB_LAYOUT_8UP_PORTRAIT_FRAMED_DOWN, IDB_LAYOUT_8UP_PORTRAIT_FRAMED_ACROSS_LEFT,
        IDB_LAYOUT_8UP_PORTRAIT_FRAMED_DOWN_LEFT, IDB_LAYOUT_16UP_PORTRAIT_FRAMED_ACROSS,
        IDB_LAYOUT_16UP_PORTRAIT_FRAMED_DOWN, IDB_LAYOUT_16UP_PORTRAIT_FRAMED_ACROSS_LEFT,
        IDB_LAYOUT_16UP_PORTRAIT_FRAMED_DOWN_LEFT, IDB_LAYOUT_2UP_LANDSCAPE_FRAMED_FORWARD,
        IDB_LAYOUT_2UP_LANDSCAPE_FRAMED_BACKWARD, IDB_LAYOUT_4UP_LANDSCAPE_FRAMED_ACROSS,
        IDB_LAYOUT_4UP_LANDSCAPE_FRAMED_DOWN, IDB_LAYOUT_4UP_LANDSCAPE_FRAMED_ACROSS_LEFT,
        IDB_LAYOUT_4UP_LANDSCAPE_FRAMED_DOWN_LEFT, IDB_LAYOUT_8UP_LANDSCAPE_FRAMED_ACROSS,
        IDB_LAYOUT_8UP_LANDSCAPE_FRAMED_DOWN, IDB_LAYOUT_8UP_LANDSCAPE_FRAMED_ACROSS_LEFT,
        IDB_LAYOUT_8UP_LANDSCAPE_FRAMED_DOWN_LEFT, IDB_LAYOUT_16UP_LANDSCAPE_FRAMED_ACROSS,
        IDB_LAYOUT_16UP_LANDSCAPE_FRAMED_DOWN, IDB_LAYOUT_16UP_LANDSCAPE_FRAMED_ACROSS_LEFT,
        IDB_LAYOUT_16UP_LANDSCAPE_FRAMED_DOWN_LEFT
    };
    // The other pictures are added to the previews to form one list; every entry must load and be
    // wider than 20 pixels.
    std::vector<UINT> ids = {
        IDB_PAPER, IDB_PAPER_ADJUSTED, IDB_UNCOLLATED, IDB_COLLATED, IDB_DUPLEX_PORTRAIT_ONE_SIDED, IDB_FEED,
        IDB_DUPLEX_PORTRAIT_LONG_EDGE, IDB_DUPLEX_LANDSCAPE_LONG_EDGE_SPARE, IDB_DUPLEX_PORTRAIT_SHORT_EDGE_SPARE,
        IDB_DUPLEX_PORTRAIT_SHORT_EDGE, IDB_DUPLEX_LANDSCAPE_LONG_EDGE, IDB_DUPLEX_LANDSCAPE_SHORT_EDGE,
        IDB_DUPLEX_LANDSCAPE_ONE_SIDED, IDB_COLLATED_OPPOSITE, IDB_UNCOLLATED_OPPOSITE
    };
    ids.insert(ids.end(), previews.begin(), previews.end());
    for (UINT id : ids) {
        HBITMAP bitmap = LoadBitmapW(pictures, MAKEINTRESOURCEW(id));
        BITMAP info = {};
        ASSERT_NE(bitmap, nullptr) << "picture " << id;
        // GetObjectW fills the BITMAP with the picture's width and height.
        GetObjectW(bitmap, sizeof info, &info);
        EXPECT_GT(info.bmWidth, 20) << "picture " << id;
        // A picture counts as a preview when its id appears in previews; only previews must be
        // exactly 150 × 180.
        bool preview = false;
        for (UINT layout : previews)
            preview = preview || layout == id;
        if (preview) {
            EXPECT_EQ(info.bmWidth, 150) << "preview " << id;
            EXPECT_EQ(info.bmHeight, 180) << "preview " << id;
        }
        DeleteObject(bitmap);
    }
}

// The Arabic library is the only one loaded for "Suffix" "ar": it has every string, dialog and picture.
TEST_F(PageResources, ArabicLibraryHasEverythingRightToLeft)
{
    ASSERT_NE(strings, nullptr);
    ASSERT_NE(arabic, nullptr);
    std::vector<UINT> blocks;
    // The blocks found in the English library decide which ids are checked. Block n holds ids (n -
    // 1) × 16 to n × 16 - 1.
    EnumResourceNamesW(strings, reinterpret_cast<LPCWSTR>(RT_STRING), CollectName, reinterpret_cast<LONG_PTR>(&blocks));
    ASSERT_FALSE(blocks.empty());
    int compared = 0;
    for (UINT block : blocks)
        for (UINT id = (block - 1) * 16; id < block * 16; ++id) {
            WCHAR english[512] = {}, translated[512] = {};
            if (LoadStringW(strings, id, english, 512) <= 0)
                continue;
            // Any id with English text must have Arabic text as well; the two texts are not
            // compared.
            EXPECT_GT(LoadStringW(arabic, id, translated, 512), 0) << "string " << id;
            ++compared;
        }
    // More than 150 checked ids guards against the enumeration finding too few blocks.
    EXPECT_GT(compared, 150);
    WCHAR title[64] = {};
    // The Arabic title is compared with its fixed text, while the paper name IDS_A4 stays "A4".
    LoadStringW(arabic, IDS_BASIC_TITLE, title, 64);
    EXPECT_EQ(qo::U16(title), u"\u0623\u0633\u0627\u0633\u064A");
    LoadStringW(arabic, IDS_A4, title, 64);
    EXPECT_EQ(qo::U16(title), u"A4");

    HWND parent = Parent();
    for (int id : {IDD_BASIC, IDD_PAPER, IDD_CUSTOM_PAPER, IDD_LAYOUT}) {
        HWND dialog = CreateDialogParamW(arabic, MAKEINTRESOURCEW(id), parent,
                                         IdleDialog, 0);
        ASSERT_NE(dialog, nullptr) << "template " << id;
        // Each page template in the Arabic library must set WS_EX_LAYOUTRTL in its extended style.
        EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) << "template " << id;
        DestroyWindow(dialog);
    }
    DestroyWindow(parent);
    for (int id : {IDB_LAYOUT_1UP_PORTRAIT, IDB_LAYOUT_1UP_LANDSCAPE, IDB_LAYOUT_4UP_PORTRAIT_ACROSS,
                   IDB_DUPLEX_PORTRAIT_LONG_EDGE, IDI_PAGE_INFO}) {
        // The information icon is loaded as an 18 × 18 icon, and the others as bitmaps at their
        // own size.
        HANDLE image = id == IDI_PAGE_INFO ? LoadImageW(arabic, MAKEINTRESOURCEW(id), IMAGE_ICON, 18, 18, 0)
                                  : LoadImageW(arabic, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0);
        EXPECT_NE(image, nullptr) << "picture " << id;
    }
}

// The rows of a picture, top first, as 32-bit pixels.
std::vector<DWORD> PicturePixels(HMODULE library, UINT id, LONG* width)
{
    std::vector<DWORD> pixels;
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(library, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
    BITMAP info = {};
    // When the bitmap cannot be loaded, the empty vector is returned before width is written.
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info))
        return pixels;
    BITMAPINFO format = {};
    // A negative height asks GetDIBits for the top row first. At 32 bits with BI_RGB each pixel is
    // one DWORD, so rows have no padding.
    format.bmiHeader = {sizeof format.bmiHeader, info.bmWidth, -info.bmHeight, 1, 32, BI_RGB};
    pixels.resize(static_cast<size_t>(info.bmWidth) * info.bmHeight);
    HDC dc = GetDC(nullptr);
    // GetDIBits must return every row; otherwise the vector is cleared and the caller sees an
    // empty picture.
    if (GetDIBits(dc, bitmap, 0, info.bmHeight, pixels.data(), &format, DIB_RGB_COLORS) != info.bmHeight)
        pixels.clear();
    ReleaseDC(nullptr, dc);
    DeleteObject(bitmap);
    *width = info.bmWidth;
    return pixels;
}

// A right-to-left page mirrors what it draws: the Arabic library keeps each picture turned left to right, so
// that page numbers and slants show as they print.
TEST_F(PageResources, ArabicPicturesAreStoredTurned)
{
    ASSERT_NE(pictures, nullptr);
    ASSERT_NE(arabic, nullptr);
    // Each picture is compared row by row: the Arabic pixel at x must equal the English pixel at
    // width - 1 - x.
    for (UINT id : {835u, 902u, 425u, 4053u}) {
        LONG width = 0, turnedWidth = 0;
        const std::vector<DWORD> english = PicturePixels(pictures, id, &width);
        const std::vector<DWORD> turned = PicturePixels(arabic, id, &turnedWidth);
        ASSERT_FALSE(english.empty()) << "picture " << id;
        ASSERT_EQ(turned.size(), english.size()) << "picture " << id;
        ASSERT_EQ(turnedWidth, width) << "picture " << id;
        bool symmetric = true, mirrored = true;
        // The row count is the pixel count divided by width, and the size checks above hold both
        // equal for the two libraries.
        for (size_t row = 0; row < english.size() / width; ++row)
            for (LONG x = 0; x < width; ++x) {
                // left is the English pixel at x, and right is its mirror partner at width - 1 -
                // x.
                const DWORD left = english[row * width + x], right = english[row * width + width - 1 - x];
                symmetric = symmetric && left == right;
                mirrored = mirrored && turned[row * width + x] == right;
            }
        // A picture that reads the same both ways would pass the mirror check without being
        // turned, so each one must be asymmetric.
        EXPECT_FALSE(symmetric) << "picture " << id << " reads the same both ways";
        EXPECT_TRUE(mirrored) << "picture " << id;
    }
}

}  // namespace
