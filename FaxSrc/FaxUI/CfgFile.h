// The fax printer's XML configuration "qocedarfaxuicfg.xml" in the driver folder: paper and resolution lists,
// defaults and the context-help map. Every CCfgFile reads the file anew.
#pragma once
#include <windows.h>
#include <pugixml.hpp>
#include <string>
#include <vector>

class CPaperValue;
class CResolutionValue;
struct FaxDevmode;

// One pair of the context-help map.
struct UIHelpId {
    int ctrlId;
    int helpId;
};

class CCfgFile {
public:
    // Loads the configuration of the driver folder.
    explicit CCfgFile(const std::u16string& driverName);
    // Loads the given file instead (a configuration outside the driver folder).
    CCfgFile(const std::u16string& driverName, const std::u16string& path);
    virtual ~CCfgFile() = default;

    BOOL LoadCfgFile(const std::u16string& path);
    pugi::xml_node FindUINode();
    pugi::xml_node FindPaperNode();
    pugi::xml_node FindResolutionNode();
    pugi::xml_node FindOrientationNode();
    pugi::xml_node FindHelpIdMapNode();

    // The configuration file's path: driver folder + "\qocedarfaxuicfg.xml" (empty when the folder is unknown).
    static std::u16string ConfigPath();
    // Reads an integer attribute the way the configuration is written (decimal, or hexadecimal with 0x).
    static int IntAttr(const pugi::xml_node& node, const char* name);

protected:
    pugi::xml_document m_doc;
    std::u16string m_driverNameCopy;
    pugi::xml_node m_uiNode;
    std::u16string m_driverName;

private:
    pugi::xml_node FeatureListChild(const char* name);
};

class CDevmodeCfg : public CCfgFile {
public:
    using CCfgFile::CCfgFile;
    // Fills orientation and resolution of a default record from the configuration.
    void GetDefDevmode(FaxDevmode* dm);
};

class CPrinterFeaturesCfg : public CCfgFile {
public:
    using CCfgFile::CCfgFile;
    BOOL LoadPaperList(CPaperValue* papers);
    BOOL LoadResolutionList(CResolutionValue* resolutions);
};

class CUserInterfaceCfg : public CCfgFile {
public:
    using CCfgFile::CCfgFile;
    // Appends one pair per child of HELP_ID_MAP; TRUE when at least one was added.
    BOOL GetCtrlIdsMap(std::vector<UIHelpId>* map);
};
