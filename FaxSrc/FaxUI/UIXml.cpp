// Lookups of the paper and resolution lists and of the help-id map in the fax configuration.
#include "CfgFile.h"
#include "PaperValue.h"
#include "QoWide.h"

namespace {
// Visits only the element children of parent, in document order, skipping text and comment nodes;
// a null parent has no first child, so nothing is visited.
template <typename F>
void ForEachElement(const pugi::xml_node& parent, F f) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element)
            f(child);
}
}  // namespace

// Appends one paper per element, with a missing name becoming empty text; returns TRUE even when
// no paper element exists.
BOOL CPrinterFeaturesCfg::LoadPaperList(CPaperValue* papers) {
    ForEachElement(FindPaperNode(), [&](const pugi::xml_node& p) {
        std::u16string name = qo::Widen(p.attribute("name").as_string(""));
        SIZE size{IntAttr(p, "width"), IntAttr(p, "height")};
        papers->AddPaper(qo::W(name), size, IntAttr(p, "unit"), IntAttr(p, "paperNum"));
    });
    return TRUE;
}

BOOL CPrinterFeaturesCfg::LoadResolutionList(CResolutionValue* resolutions) {
    ForEachElement(FindResolutionNode(), [&](const pugi::xml_node& r) {
        resolutions->Add(SIZE{IntAttr(r, "width"), IntAttr(r, "height")});
    });
    return TRUE;
}

// Appends after any entries already in map rather than replacing them, and returns TRUE only when
// at least one pair was added, so an empty or absent map reads as failure.
BOOL CUserInterfaceCfg::GetCtrlIdsMap(std::vector<UIHelpId>* map) {
    size_t before = map->size();
    ForEachElement(FindHelpIdMapNode(), [&](const pugi::xml_node& pair) {
        map->push_back(UIHelpId{IntAttr(pair, "ctrlID"), IntAttr(pair, "helpID")});
    });
    return map->size() > before;
}
