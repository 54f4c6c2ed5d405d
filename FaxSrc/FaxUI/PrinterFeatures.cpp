/*
 * Builds the paper, orientation and resolution lists once from the configuration and moves the
 * selection between them and the context's current DEVMODE. DevmodeToFeatures selects the entries
 * that match the record. FeaturesToDevmode writes the selected entries into a copy of the record
 * and hands that copy to ModifyDevmode. InitFeatures must run first, because both conversions
 * return FALSE until all three lists exist.
 */
#include "PrinterFeatures.h"
#include "CfgFile.h"
#include "Devmode.h"
#include "TraceLog.h"
#include <cstdlib>
#include <cstring>

int CPaper::FindIndexByPaperNum(int paperNum) const {
    for (int i = 0; i < m_value.Count(); ++i)
        if ((short)m_value.PaperNum(i) == (short)paperNum)
            return i;
    return -1;
}

CPrinterFeatures::~CPrinterFeatures() { Release(); }

void CPrinterFeatures::Release() {
    m_orientation.reset();
    m_resolution.reset();
    m_paper.reset();
    m_cfg.reset();
}

void CPrinterFeatures::InitFeatures(const std::u16string& driverName, const std::u16string& cfgPath) {
    if (driverName.empty())
        QO_TRACE_WARNING(L"CPrinterFeatures::InitFeatures GetPrinterDriver failed");
    if (m_cfg) {
        QO_TRACE(L"Features already created!");
        return;
    }
    // Only the first call makes a configuration; later calls stop at the check above, even when
    // the lists were never built.
    m_cfg.reset(cfgPath.empty() ? new CPrinterFeaturesCfg(driverName) : new CPrinterFeaturesCfg(driverName, cfgPath));
    // Without a CDevmode the configuration is kept but no lists are made, so both conversions
    // return FALSE.
    if (!m_devmode) {
        QO_TRACE_ERROR(L"Init printer features, CfgFile or pDevmode is NULL");
        return;
    }
    m_paper = std::make_unique<CPaper>();
    m_cfg->LoadPaperList(&m_paper->m_value);
    m_orientation = std::make_unique<COrientation>();
    m_resolution = std::make_unique<CResolution>();
    m_cfg->LoadResolutionList(&m_resolution->m_value);
    DevmodeToFeatures();
}

BOOL CPrinterFeatures::DevmodeToFeatures() {
    if (!m_devmode || !m_paper || !m_orientation || !m_resolution)
        return FALSE;
    const DEVMODEW& dm = m_devmode->Current().dm;
    int paper = m_paper->FindIndexByPaperNum(dm.dmPaperSize);
    // A paper number missing from the list leaves the previous selection in place.
    if (m_paper->IsValidIndex(paper))
        m_paper->m_selected = paper;
    // Any orientation other than landscape selects index 0, which is portrait.
    m_orientation->m_selected = dm.dmOrientation == DMORIENT_LANDSCAPE ? 1 : 0;
    for (int i = 0; i < m_resolution->m_value.Count(); ++i) {
        SIZE r = m_resolution->m_value.At(i);
        // The resolution's x is matched against dmPrintQuality and its y against dmYResolution;
        // with no match, the previous selection stays.
        if ((short)r.cx == dm.dmPrintQuality && (short)r.cy == dm.dmYResolution) {
            m_resolution->m_selected = i;
            break;
        }
    }
    return TRUE;
}

BOOL CPrinterFeatures::FeaturesToDevmode() {
    if (!m_devmode || !m_paper || !m_orientation || !m_resolution)
        return FALSE;
    if (!m_paper->IsValidIndex(m_paper->m_selected) || !m_resolution->IsValidIndex(m_resolution->m_selected) ||
        !m_orientation->IsValidIndex(m_orientation->m_selected))
        return FALSE;
    // The changes go into a copy, and the current record changes only through ModifyDevmode.
    FaxDevmode* copy = static_cast<FaxDevmode*>(malloc(sizeof(FaxDevmode)));
    if (!copy) {
        QO_TRACE_WARNING(L"copy cur devmode out falied!");
        return FALSE;
    }
    memcpy(copy, &m_devmode->Current(), sizeof(FaxDevmode));
    DEVMODEW& dm = copy->dm;
    int p = m_paper->m_selected;
    dm.dmPaperSize = (short)m_paper->m_value.PaperNum(p);
    // Sizes are written in tenths of a millimetre; for example, a 209.97 mm width is written as
    // 2100.
    dm.dmPaperWidth = (short)m_paper->m_value.WidthTenthMm(p);
    dm.dmPaperLength = (short)m_paper->m_value.LengthTenthMm(p);
    dm.dmOrientation = m_orientation->m_selected == 1 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    SIZE r = m_resolution->m_value.At(m_resolution->m_selected);
    dm.dmPrintQuality = (short)r.cx;
    dm.dmYResolution = (short)r.cy;
    BOOL ok = m_devmode->ModifyDevmode(&copy->dm);
    free(copy);
    return ok;
}
