/*
 * Builds a process-wide list of font family names once and fills face combos from it.
 * BuildFontFamilyCache enumerates the families twice. CountFamily sizes the arrays, then
 * CollectFontFamily packs each new name, zero-terminated, after the last one at names + nameCursor
 * and fills marks and charsets at the same index. Every access goes through FontFamilyCacheLock,
 * whose critical section InitOnceExecuteOnce creates once. FreeFontFamilyCache drops the list, and
 * the next build enumerates again.
 */
#include "FontFamilyCache.h"

#include <algorithm>
#include <cstdlib>

namespace {

CRITICAL_SECTION g_lock;
INIT_ONCE g_lockOnce = INIT_ONCE_STATIC_INIT;
FontFamilyCache* g_cache;

BOOL CALLBACK InitLock(INIT_ONCE*, void*, void**)
{
    InitializeCriticalSection(&g_lock);
    return TRUE;
}

bool IsListedType(DWORD fontType) { return (fontType & (DEVICE_FONTTYPE | TRUETYPE_FONTTYPE)) != 0; }

int CALLBACK CountFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD fontType, LPARAM lParam)
{
    // Duplicates are counted too, so capacity can exceed the number of distinct names kept.
    if (IsListedType(fontType))
        ++*reinterpret_cast<int*>(lParam);
    return 1;
}

bool HasName(const FontFamilyCache& cache, const WCHAR* name)
{
    for (const WCHAR* p = cache.names; p < cache.names + cache.nameCursor; p += lstrlenW(p) + 1)
        if (!lstrcmpW(p, name))
            return true;
    return false;
}

int CALLBACK CollectFontFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD fontType, LPARAM lParam)
{
    auto& cache = *reinterpret_cast<FontFamilyCache*>(lParam);
    // Only the first entry of a family name is kept, with that entry's mark and charset.
    if (!IsListedType(fontType) || HasName(cache, font->lfFaceName))
        return 1;
    // Families installed since the first pass counted them find no room: stop there.
    const int room = cache.capacity * kFontFamilyNameChars - cache.nameCursor;
    // Returning 0 stops the enumeration; room below 2 leaves no space for one character and its
    // terminator.
    if (cache.count >= cache.capacity || room < 2)
        return 0;
    // A name longer than kFontFamilyNameChars - 1 characters, or longer than the room left, is cut
    // by lstrcpynW.
    lstrcpynW(cache.names + cache.nameCursor, font->lfFaceName, std::min(room, kFontFamilyNameChars));
    cache.nameCursor += lstrlenW(cache.names + cache.nameCursor) + 1;
    cache.marks[cache.count] = (fontType & TRUETYPE_FONTTYPE) ? kTrueTypeFamilyMark : kDeviceFamilyMark;
    cache.charsets[cache.count] = font->lfCharSet;
    ++cache.count;
    return 1;
}

void Release(FontFamilyCache* cache)
{
    if (!cache)
        return;
    free(cache->names);
    free(cache->marks);
    free(cache->charsets);
    delete cache;
}

bool IsChineseSystem()
{
    switch (GetSystemDefaultLangID()) {
    case 0x0404: case 0x0804: case 0x0C04: case 0x1004: case 0x1404:
        return true;
    default:
        return false;
    }
}

const WCHAR kChineseDefaultFace[] = L"\x5FAE\x8F6F\x96C5\x9ED1";

}  // namespace

FontFamilyCacheLock::FontFamilyCacheLock()
{
    InitOnceExecuteOnce(&g_lockOnce, InitLock, nullptr, nullptr);
    // The section is left in the destructor, so the lock lasts as long as the object's scope.
    EnterCriticalSection(&g_lock);
}

FontFamilyCacheLock::~FontFamilyCacheLock() { LeaveCriticalSection(&g_lock); }

const FontFamilyCache* BuildFontFamilyCache(HDC dc)
{
    FontFamilyCacheLock lock;
    // A list already built is returned as is, and the dc passed now is not enumerated.
    if (g_cache)
        return g_cache;
    int capacity = 0;
    EnumFontFamiliesW(dc, nullptr, CountFamily, reinterpret_cast<LPARAM>(&capacity));
    // Capped at the largest int16_t, the type capacity is stored in.
    capacity = std::min(capacity, 0x7FFF);
    auto* cache = new (std::nothrow) FontFamilyCache;
    if (!cache)
        return nullptr;
    cache->capacity = int16_t(capacity);
    // At least one slot, so no allocation is of size zero when no family is listed.
    const size_t slots = std::max(capacity, 1);
    cache->names = static_cast<WCHAR*>(calloc(slots * kFontFamilyNameChars, sizeof(WCHAR)));
    cache->marks = static_cast<int32_t*>(calloc(slots, sizeof(int32_t)));
    cache->charsets = static_cast<BYTE*>(calloc(slots, 1));
    if (!cache->names || !cache->marks || !cache->charsets) {
        Release(cache);
        return nullptr;
    }
    EnumFontFamiliesW(dc, nullptr, CollectFontFamily, reinterpret_cast<LPARAM>(cache));
    g_cache = cache;
    return g_cache;
}

void FreeFontFamilyCache()
{
    FontFamilyCacheLock lock;
    Release(g_cache);
    g_cache = nullptr;
}

std::vector<std::u16string> TrueTypeFamilyNames()
{
    std::vector<std::u16string> names;
    // BuildFontFamilyCache takes the lock again while it is held here; a critical section may be
    // entered again by the thread that holds it.
    FontFamilyCacheLock lock;
    const FontFamilyCache* cache = g_cache;
    if (!cache) {
        HDC dc = GetWindowDC(nullptr);
        cache = BuildFontFamilyCache(dc);
        ReleaseDC(nullptr, dc);
    }
    if (!cache)
        return names;
    const WCHAR* p = cache->names;
    // p walks the packed names in step with i, so marks[i] belongs to the name at p; each name is
    // cut to 255 characters.
    for (int i = 0; i < cache->count; ++i, p += lstrlenW(p) + 1)
        if (cache->marks[i] == kTrueTypeFamilyMark)
            names.emplace_back(reinterpret_cast<const char16_t*>(p), std::min(lstrlenW(p), 255));
    // std::u16string compares by code unit, a prefix first.
    std::sort(names.begin(), names.end());
    return names;
}

void FillFaceCombo(HWND dialog, WCHAR* face, bool newRecord, int comboId)
{
    const std::vector<std::u16string> names = TrueTypeFamilyNames();
    HWND combo = GetDlgItem(dialog, comboId);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (const auto& name : names)
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // For a new record, when the system default language is one that IsChineseSystem lists and
    // kChineseDefaultFace is among the TrueType names, face is overwritten with it, at most 15
    // characters.
    if (newRecord && IsChineseSystem() &&
        std::find(names.begin(), names.end(), reinterpret_cast<const char16_t*>(kChineseDefaultFace)) != names.end())
        lstrcpynW(face, kChineseDefaultFace, 16);
    // An empty face selects the first row.
    if (!face[0]) {
        SendMessageW(combo, CB_SETCURSEL, 0, 0);
        return;
    }
    const auto it = std::find(names.begin(), names.end(), reinterpret_cast<const char16_t*>(face));
    // The index in names is passed as the row; a face not in the list passes -1, which leaves no
    // row selected.
    SendMessageW(combo, CB_SETCURSEL, it == names.end() ? WPARAM(-1) : WPARAM(it - names.begin()), 0);
}
