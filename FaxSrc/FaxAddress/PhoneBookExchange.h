// The Import (IDC_IMPORT) and Export (IDC_EXPORT) buttons of the main dialog: file dialogs, messages and the
// model.
#pragma once
#include <windows.h>
#include <string>

class CFaxAddressDlg;

void ImportPhoneBook(CFaxAddressDlg& dlg);
void ExportPhoneBook(CFaxAddressDlg& dlg);
// The steps after the file dialog: the chosen file and, for export, the chosen filter (1 vCard, 2 CSV).
void ImportPhoneBookFrom(CFaxAddressDlg& dlg, const std::u16string& file);
void ExportPhoneBookTo(CFaxAddressDlg& dlg, const std::u16string& file, DWORD filterIndex);
