#include "PhoneBookExchange.h"
#include "FaxAddressDlg.h"
#include "FaxAddressGlobals.h"
#include "FaxAddressRes.h"
#include "MsgTipDlg.h"
#include "PhoneBookFile.h"
#include "QoWide.h"
#include <commdlg.h>

namespace {

// "vCard File(*.vcf)|*.vcf|CSV File(*.csv)|*.csv|" as the common dialog wants it.
const WCHAR kFilter[] = L"vCard File(*.vcf)\0*.vcf\0CSV File(*.csv)\0*.csv\0";

// "Import finished." and, on the next line, the counts: each "%d" of the counts string takes the next number
// (the text comes from a language library and is never used as a format).
// When every record was refused for the file's shape, a last line says so.
std::u16string ImportSummary(int added, int refused, bool otherShape)
{
    std::u16string counts = LoadResString(IDS_IMPORT_COUNTS);
    int numbers[] = {added, refused};
    size_t used = 0, at = 0;
    while (used < 2 && (at = counts.find(u"%d", at)) != std::u16string::npos) {
        std::u16string n = qo::Format(L"%d", numbers[used++]);
        counts.replace(at, 2, n);
        at += n.size();
    }
    std::u16string summary = LoadResString(IDS_IMPORT_DONE) + u"\n" + counts;
    if (otherShape)
        summary += u"\n" + LoadResString(IDS_IMPORT_OTHER_SHAPE);
    return summary;
}

}  // namespace

void ExportPhoneBook(CFaxAddressDlg& dlg)
{
    WCHAR path[MAX_PATH] = L"FaxPhoneBook";
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = dlg.m_hWnd;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = L"";
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
    if (!GetSaveFileNameW(&ofn))
        return;
    ExportPhoneBookTo(dlg, qo::U16(path), ofn.nFilterIndex);
}

void ExportPhoneBookTo(CFaxAddressDlg& dlg, const std::u16string& file, DWORD filterIndex)
{
    // The extension decides; a name with another extension takes the format of the chosen filter.
    PhoneBookFormat format = FormatFromPath(file);
    if (format == PhoneBookFormat::Unknown)
        format = filterIndex == 2 ? PhoneBookFormat::Csv : filterIndex == 1 ? PhoneBookFormat::VCard
                                                                           : PhoneBookFormat::Unknown;
    if (format == PhoneBookFormat::Unknown) {
        ShowTip(IDS_EXPORT_UNKNOWN_TYPE, IDS_EXPORT, FALSE, &dlg);
        return;
    }
    std::string bytes = format == PhoneBookFormat::VCard
                            ? BuildVCardExport(g_phoneBook.entries)
                            : BuildCsvExport(g_phoneBook.entries, LoadResString(IDS_CSV_HEADER));
    DWORD error = ReplaceWholeFile(file, bytes);
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_ACCESS_DENIED || error == ERROR_FILE_NOT_FOUND ||
        error == ERROR_INVALID_NAME) {
        ShowTip(IDS_OPEN_FILE_FAILED, IDS_EXPORT, FALSE, &dlg);
        return;
    }
    if (error != ERROR_SUCCESS) {
        ShowTip(IDS_WRITE_FILE_FAILED, IDS_EXPORT, FALSE, &dlg);
        return;
    }
    ShowTip(IDS_EXPORT_DONE, IDS_EXPORT, FALSE, &dlg);
}

void ImportPhoneBook(CFaxAddressDlg& dlg)
{
    WCHAR path[MAX_PATH] = L"";
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = nullptr;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = path;
    ofn.nMaxFile = MAX_PATH;
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    if (!GetOpenFileNameW(&ofn))
        return;
    ImportPhoneBookFrom(dlg, qo::U16(path));
}

void ImportPhoneBookFrom(CFaxAddressDlg& dlg, const std::u16string& file)
{
    std::string bytes;
    DWORD error = ReadWholeFile(file, kMaxImportFileBytes, bytes);
    if (error == ERROR_FILE_TOO_LARGE) {
        ShowTip(IDS_IMPORT_TOO_LARGE, IDS_IMPORT, FALSE, &dlg);
        return;
    }
    if (error != ERROR_SUCCESS) {
        ShowTip(IDS_OPEN_FILE_FAILED, IDS_IMPORT, FALSE, &dlg);
        return;
    }
    std::u16string text = DecodeImportBytes(bytes);
    std::vector<ImportedRecord> records;
    switch (FormatFromPath(file)) {
    case PhoneBookFormat::VCard:
        records = ReadVCardRecords(text);
        break;
    case PhoneBookFormat::Csv:
        records = ReadCsvRecords(text, LoadResString(IDS_COL_NAME));
        break;
    default:
        break;
    }
    if (records.empty()) {
        // Nothing in the file looks like a record (other line ends, another text encoding, other vCard
        // names): said, so that the user does not take the silence for an empty file read well.
        std::u16string text = LoadResString(IDS_IMPORT_NOTHING);
        size_t at = text.find(u"%s");
        if (at != std::u16string::npos)
            text.replace(at, 2, file);
        ShowTipText(text, IDS_IMPORT, FALSE, &dlg);
    }
    ImportOutcome outcome = ImportRecords(g_phoneBook, records);
    if (outcome.limitReached)
        ShowTip(IDS_IMPORT_LIMIT, IDS_IMPORT, FALSE, &dlg);
    dlg.RefreshPhoneBookList();
    dlg.ModelChanged();
    // Every record the file held is accounted for: taken, or refused (no name or number, a broken line, another
    // shape than name and fax number, or no room).
    if (!records.empty())
        ShowTipText(ImportSummary(outcome.added, outcome.refused,
                                  outcome.otherShape == static_cast<int>(records.size())),
                    IDS_IMPORT, FALSE, &dlg);
}
