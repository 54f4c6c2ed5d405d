/*
 * Keeps the paper list: sizes arrive in 1/600 inch and each entry stores them raw, in inches and
 * in millimetres. The list can be copied, and widths and lengths are read in tenths of a
 * millimetre. Localised strings replace the names of A4, Letter and Legal.
 */
#include "PaperValue.h"
#include "FaxUIRes.h"
#include "TraceLog.h"
#include "UIModule.h"
#include "QoStrSafe.h"

// The value is rounded half up through truncation. For example, 209.97 mm gives 2099.7 + 0.5 =
// 2100.2, which becomes 2100.
int MmToTenthMm(float mm) { return (int)(mm * 10.0f + 0.5f); }

void CPaperValue::AddPaper(const WCHAR* name, SIZE size, int unit, int paperNum) {
    CPaperInfo info{};
    // A null name is stored as empty; longer names are cut to 255 characters.
    StringCchCopyW(info.name, 256, name ? name : L"");
    info.paperNum = paperNum;
    info.unit = unit;
    info.factor = 25.4f;
    info.widthRaw = size.cx;
    info.heightRaw = size.cy;
    info.widthInch = size.cx / 600.0f;
    info.heightInch = size.cy / 600.0f;
    // Millimetres = raw × 25.4 / 600, so a width of 4960 becomes 8.267 in, which is 209.97 mm.
    info.width = size.cx * info.factor / 600.0f;
    info.height = size.cy * info.factor / 600.0f;
    m_papers.push_back(info);
}

void CPaperValue::CopyFrom(const CPaperValue& other) {
    m_papers.clear();
    for (const CPaperInfo& p : other.m_papers) {
        CPaperInfo copy = p;
        // The name is copied again with a 255-character limit, so every copy stays terminated.
        StringCchCopyNW(copy.name, 256, p.name, 255);
        m_papers.push_back(copy);
    }
}

int CPaperValue::WidthTenthMm(int index) const { return MmToTenthMm(m_papers[index].width); }
int CPaperValue::LengthTenthMm(int index) const { return MmToTenthMm(m_papers[index].height); }

BOOL CPaperValue::LoadPaperNames(HMODULE module) {
    for (CPaperInfo& p : m_papers) {
        // Only these three paper numbers get new names; every other entry keeps its configured
        // name.
        UINT id = p.paperNum == DMPAPER_A4 ? IDS_PAPER_A4
                  : p.paperNum == DMPAPER_LETTER ? IDS_PAPER_LETTER
                  : p.paperNum == DMPAPER_LEGAL ? IDS_PAPER_LEGAL : 0;
        if (!id)
            continue;
        WCHAR text[256] = {};
        if (module && LoadStringW(module, id, text, 256) > 0) {
            StringCchCopyW(p.name, 256, text);
            continue;
        }
        // When the given module has no string, this library's own module is tried.
        QO_TRACE_WARNING(L"LoadString for %s failed! will use default", p.name);
        if (LoadStringW(FaxUiModule(), id, text, 256) > 0)
            StringCchCopyW(p.name, 256, text);
    }
    // The result is TRUE even when no name could be loaded.
    return TRUE;
}
