// The fax printer's XML configuration, read as the library reads it when it builds its default DEVMODE and
// its paper and resolution lists.
#include "FuzzEngine.h"
#include "CfgFile.h"
#include "FaxDevmode.h"
#include "PaperValue.h"

namespace {

void Run(const BYTE* data, size_t size)
{
    std::u16string path = qofuzz::InputAsFile(data, size, u"qocedarfaxuicfg.xml");
    CDevmodeCfg devmodeCfg(u"Quorel CedarFX Fax", path);
    FaxDevmode dm = {};
    devmodeCfg.GetDefDevmode(&dm);
    CPrinterFeaturesCfg features(u"Quorel CedarFX Fax", path);
    CPaperValue papers;
    CResolutionValue resolutions;
    features.LoadPaperList(&papers);
    features.LoadResolutionList(&resolutions);
    for (int i = 0; i < resolutions.Count(); ++i) resolutions.At(i);
    CUserInterfaceCfg ui(u"Quorel CedarFX Fax", path);
    std::vector<UIHelpId> map;
    ui.GetCtrlIdsMap(&map);
}

}  // namespace

QOFUZZ_MAIN("faxxml", Run,
            {"<?xml version=\"1.0\"?>", "<", ">", "</", "=\"", "\"", "0x", "-1", "99999999999", "&#0;", "<![CDATA["},
            32768)
