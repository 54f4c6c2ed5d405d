// The resources the pages name, as installed: every string, dialog control, icon and picture is there and
// none falls back to the "missing" text.
#include "Pcl6TestSupport.h"

#include <commctrl.h>
#include <initializer_list>
#include <vector>

using pcl6test::StageFile;

namespace {

class PageResources : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitCommonControls();
        strings = LoadLibraryW(qo::W(StageFile("qorowanPCL6UIenus.dll")));
        pictures = LoadLibraryW(qo::W(StageFile("qorowanPCL6UIResBmp.dll")));
        arabic = LoadLibraryW(qo::W(StageFile("qorowanPCL6UIar.dll")));
    }
    static inline HMODULE strings, pictures, arabic;
};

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
    std::vector<UINT> ids = {
        // Basic page and quick settings
        106, 129, 202, 408, 1006, 1010, 1011, 1201, 1202, 2000, 2001, 4011, 5005, 5031, 5034, 5039, 5040, 5049,
        5080, 6012, 3112, 3113,
        // Paper page and paper types
        191, 192, 216, 406, 1001, 1003, 1008, 2069, 5030, 5033, 5050, 127, 388, 139, 4075, 334, 4076, 5099,
        // Custom paper dialog
        175, 176, 294, 1041, 1194, 5008, 5010, 5023, 5024,
        // Layout page
        126, 143, 144, 147, 165, 166, 167, 168, 195, 410, 412, 415, 1015, 1057, 1204, 4028, 4029, 4057, 4059, 4061,
        // Message boxes of the helpers
        108, 2067, 2068, 2070, 5025, 5032, 5041,
    };
    for (const auto& range : {Range(2060, 2065), Range(4002, 4009), Range(4012, 4024), Range(4036, 4039),
                              Range(1189, 1192), Range(150, 155), Range(5001, 5005), Range(5043, 5045),
                              Range(6006, 6013)})
        ids.insert(ids.end(), range.begin(), range.end());
    for (UINT id : ids) {
        WCHAR text[512] = {};
        EXPECT_GT(LoadStringW(strings, id, text, 512), 0) << "string " << id;
    }
}

INT_PTR CALLBACK IdleDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

BOOL CALLBACK CollectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    reinterpret_cast<std::vector<UINT>*>(found)->push_back(static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name)));
    return TRUE;
}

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
    const Template templates[] = {
        {111, {1009, 1181, 1182, 1018, 1019, 1020, 1008, 1176, 1242, 1243, 1422, 1240, 1125, 1241, 1394, 1447, 1448,
               1453, 1064}},
        {693, {1401, 1404, 1407, 1403, 1009, 1446, 1402, 1393, 1450, 1240, 1125, 1449, 1387, 1064}},
        {657, {IDOK, IDCANCEL, 1112, 1267, 1009, 1421, 1417, 1268, 1358, 1270, 1274, 1271, 1442, 1273, 1275, 1110,
               1111, 1064}},
        {626, {1125, 1240, 1043, 1044, 1409, 1046, 1047, 1393, 1410, 1025, 1443, 1452, 1473, 1472, 1453, 1067, 1415,
               1414, 1437, 1394, 1064}},
    };
    HWND parent = Parent();
    for (const Template& t : templates) {
        HWND dialog = CreateDialogParamW(strings, MAKEINTRESOURCEW(t.id), parent,
                                         IdleDialog, 0);
        ASSERT_NE(dialog, nullptr) << "template " << t.id;
        for (int control : t.controls)
            EXPECT_NE(GetDlgItem(dialog, control), nullptr) << "template " << t.id << " control " << control;
        DestroyWindow(dialog);
    }
    DestroyWindow(parent);
}

TEST_F(PageResources, IconAndPicturesAreThere)
{
    ASSERT_NE(strings, nullptr);
    ASSERT_NE(pictures, nullptr);
    HICON icon = static_cast<HICON>(LoadImageW(strings, MAKEINTRESOURCEW(1077), IMAGE_ICON, 18, 18, LR_DEFAULTCOLOR));
    EXPECT_NE(icon, nullptr);
    DestroyIcon(icon);
    HBITMAP own = LoadBitmapW(strings, MAKEINTRESOURCEW(115));
    EXPECT_NE(own, nullptr);
    DeleteObject(own);

    std::vector<UINT> ids = {119, 120, 425, 426, 631, 901, 902, 903, 904, 905, 1065, 1066, 1068, 5008, 5021, 886, 888,
                             1058, 1060};
    for (UINT layout : {847u, 839u, 835u, 857u, 851u, 876u, 831u, 800u, 813u, 812u, 860u, 874u, 846u, 879u,
                        809u, 875u, 830u, 807u, 850u, 877u, 798u, 842u, 815u, 790u, 777u, 773u, 775u, 771u,
                        871u, 862u, 829u, 801u, 853u, 864u, 794u, 786u, 795u, 803u, 826u, 849u, 866u, 878u,
                        883u, 868u, 832u, 820u, 814u, 843u, 869u, 838u, 791u, 818u, 778u, 774u, 776u, 772u})
        ids.push_back(layout);
    for (UINT id : ids) {
        HBITMAP bitmap = LoadBitmapW(pictures, MAKEINTRESOURCEW(id));
        BITMAP info = {};
        ASSERT_NE(bitmap, nullptr) << "picture " << id;
        GetObjectW(bitmap, sizeof info, &info);
        EXPECT_GT(info.bmWidth, 20) << "picture " << id;
        if (id == 886 || id == 888 || (id >= 771 && id <= 883) || id == 1058 || id == 1060) {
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
    EnumResourceNamesW(strings, reinterpret_cast<LPCWSTR>(RT_STRING), CollectName, reinterpret_cast<LONG_PTR>(&blocks));
    ASSERT_FALSE(blocks.empty());
    int compared = 0;
    for (UINT block : blocks)
        for (UINT id = (block - 1) * 16; id < block * 16; ++id) {
            WCHAR english[512] = {}, translated[512] = {};
            if (LoadStringW(strings, id, english, 512) <= 0)
                continue;
            EXPECT_GT(LoadStringW(arabic, id, translated, 512), 0) << "string " << id;
            ++compared;
        }
    EXPECT_GT(compared, 150);
    WCHAR title[64] = {};
    LoadStringW(arabic, 106, title, 64);
    EXPECT_EQ(qo::U16(title), u"\u0623\u0633\u0627\u0633\u064A");
    LoadStringW(arabic, 116, title, 64);
    EXPECT_EQ(qo::U16(title), u"A4");

    HWND parent = Parent();
    for (int id : {111, 693, 657, 626}) {
        HWND dialog = CreateDialogParamW(arabic, MAKEINTRESOURCEW(id), parent,
                                         IdleDialog, 0);
        ASSERT_NE(dialog, nullptr) << "template " << id;
        EXPECT_TRUE(GetWindowLongW(dialog, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) << "template " << id;
        DestroyWindow(dialog);
    }
    DestroyWindow(parent);
    for (UINT id : {888u, 886u, 835u, 902u, 1077u}) {
        HANDLE image = id == 1077 ? LoadImageW(arabic, MAKEINTRESOURCEW(id), IMAGE_ICON, 18, 18, 0)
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
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info))
        return pixels;
    BITMAPINFO format = {};
    format.bmiHeader = {sizeof format.bmiHeader, info.bmWidth, -info.bmHeight, 1, 32, BI_RGB};
    pixels.resize(static_cast<size_t>(info.bmWidth) * info.bmHeight);
    HDC dc = GetDC(nullptr);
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
    for (UINT id : {835u, 902u, 425u, 4053u}) {
        LONG width = 0, turnedWidth = 0;
        const std::vector<DWORD> english = PicturePixels(pictures, id, &width);
        const std::vector<DWORD> turned = PicturePixels(arabic, id, &turnedWidth);
        ASSERT_FALSE(english.empty()) << "picture " << id;
        ASSERT_EQ(turned.size(), english.size()) << "picture " << id;
        ASSERT_EQ(turnedWidth, width) << "picture " << id;
        bool symmetric = true, mirrored = true;
        for (size_t row = 0; row < english.size() / width; ++row)
            for (LONG x = 0; x < width; ++x) {
                const DWORD left = english[row * width + x], right = english[row * width + width - 1 - x];
                symmetric = symmetric && left == right;
                mirrored = mirrored && turned[row * width + x] == right;
            }
        EXPECT_FALSE(symmetric) << "picture " << id << " reads the same both ways";
        EXPECT_TRUE(mirrored) << "picture " << id;
    }
}

}  // namespace
