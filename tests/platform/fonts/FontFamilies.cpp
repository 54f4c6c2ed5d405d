// qofontfamilies: prints every font family the prefix's programs can choose (EnumFontFamiliesExW over all
// character sets), one a line in UTF-8, for scripts/screenshots' check of the fonts its pictures may use.
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

int CALLBACK Collect(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM context)
{
    auto* families = reinterpret_cast<std::set<std::u16string>*>(context);
    families->insert(reinterpret_cast<const char16_t*>(font->lfFaceName));
    return 1;
}

}  // namespace

int main()
{
    std::set<std::u16string> families;
    HDC dc = GetDC(nullptr);
    LOGFONTW all = {};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExW(dc, &all, Collect, reinterpret_cast<LPARAM>(&families), 0);
    ReleaseDC(nullptr, dc);
    for (const std::u16string& family : families) {
        char text[LF_FACESIZE * 4];
        int n = WideCharToMultiByte(CP_UTF8, 0, reinterpret_cast<const WCHAR*>(family.c_str()), -1, text, sizeof text,
                                    nullptr, nullptr);
        if (n > 0)
            std::printf("%s\n", text);
    }
    return families.empty() ? 1 : 0;
}
