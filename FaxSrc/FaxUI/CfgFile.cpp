/*
 * Loads the fax configuration XML into a pugixml document and finds nodes by fixed paths below
 * TAVRO_QUOREL/PRINTER_DRIVER/UI. LoadCfgFile reads the whole file into memory and parses it. On
 * any failure the document is left empty, so every Find method then returns a null node, which
 * pugixml's child lookups carry through. FindUINode caches the UI node, and LoadCfgFile clears
 * that cache.
 */
#include "CfgFile.h"
#include "TraceLog.h"
#include "OSInterface.h"
#include "QoWide.h"
#include <memory>

std::u16string CCfgFile::ConfigPath() {
    WCHAR folder[MAX_PATH] = {};
    if (!GetDriverFilesFolder(folder, MAX_PATH))
        return {};
    return qo::U16(folder) + u"\\qocedarfaxuicfg.xml";
}

CCfgFile::CCfgFile(const std::u16string& driverName) : m_driverNameCopy(driverName), m_driverName(driverName) {
    LoadCfgFile(ConfigPath());
}

CCfgFile::CCfgFile(const std::u16string& driverName, const std::u16string& path)
    : m_driverNameCopy(driverName), m_driverName(driverName) {
    LoadCfgFile(path);
}

BOOL CCfgFile::LoadCfgFile(const std::u16string& path) {
    m_doc.reset();
    m_uiNode = pugi::xml_node();
    bool ok = false;
    // An empty path, as ConfigPath gives when the driver folder is unknown, goes straight to the
    // failure trace.
    HANDLE file = path.empty() ? INVALID_HANDLE_VALUE
                               : CreateFileW(qo::W(path), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size{};
        // The configuration is a few kilobytes; anything beyond 16 MB is not ours.
        if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (16 << 20)) {
            std::unique_ptr<char[]> bytes(new (std::nothrow) char[size.QuadPart]);
            DWORD got = 0;
            // A failed allocation (nothrow new gives null) or a short read leaves ok false, so
            // only a complete file is parsed.
            if (bytes && ReadFile(file, bytes.get(), (DWORD)size.QuadPart, &got, nullptr) && got == size.QuadPart)
                ok = m_doc.load_buffer(bytes.get(), got).status == pugi::status_ok;
        }
        CloseHandle(file);
    }
    if (!ok) {
        m_doc.reset();
        QO_TRACE_ERROR(L"CCfgFile::LoadCfgFile failed! path:%s", qo::W(path));
    }
    return ok;
}

int CCfgFile::IntAttr(const pugi::xml_node& node, const char* name) { return node.attribute(name).as_int(0); }

pugi::xml_node CCfgFile::FindUINode() {
    if (!m_uiNode) {
        pugi::xml_node ui = m_doc.child("TAVRO_QUOREL").child("PRINTER_DRIVER").child("UI");
        // The path does not depend on the driver name, which appears only in this trace; a missing
        // node is looked up again on the next call, since nothing was cached.
        if (!ui) {
            QO_TRACE_ERROR(L"Can't find driver node --- %s", qo::W(m_driverNameCopy));
            return {};
        }
        m_uiNode = ui;
    }
    return m_uiNode;
}

// Only the first PrinterFeatures and its first FeatureList are looked at.
pugi::xml_node CCfgFile::FeatureListChild(const char* name) {
    return FindUINode().child("PrinterFeatures").child("FeatureList").child(name);
}

pugi::xml_node CCfgFile::FindPaperNode() { return FeatureListChild("Paper"); }
pugi::xml_node CCfgFile::FindResolutionNode() { return FeatureListChild("Resolution"); }
pugi::xml_node CCfgFile::FindOrientationNode() { return FeatureListChild("Orientation"); }
pugi::xml_node CCfgFile::FindHelpIdMapNode() { return FindUINode().child("RC").child("HELP_ID_MAP"); }
