/*
 * Answers two questions the pages put to the system: whether the current process token holds the
 * built-in Administrators group, and which file the user picks in the common open dialog. The
 * admin check reads the token's groups with the usual two-call size query and compares each
 * group's SID with the well-known Administrators SID. The file dialog runs under an optional
 * activation context and copies the choice back only when it fits the caller's buffer.
 */
#include "SystemQueries.h"

#include "Pcl6Support.h"

#include <commdlg.h>
#include <memory>

bool IsUserAdminUi()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    bool admin = false;
    DWORD size = 0;
    // The first call only learns the size of the group list. If the token cannot be read, size
    // stays 0 and admin stays false.
    GetTokenInformation(token, TokenGroups, nullptr, 0, &size);
    BYTE sidBuffer[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sidBuffer;
    if (size > 0 && CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sidBuffer, &sidSize)) {
        std::unique_ptr<BYTE[]> buffer(new BYTE[size]);
        auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.get());
        if (GetTokenInformation(token, TokenGroups, groups, size, &size)) {
            // When GetOsVersionClass returns nonzero, the Administrators group counts only if it
            // is enabled in the token. Otherwise, membership alone counts.
            const bool needEnabled = GetOsVersionClass() != 0;
            for (DWORD i = 0; i < groups->GroupCount && !admin; ++i)
                if (EqualSid(groups->Groups[i].Sid, sidBuffer))
                    admin = !needEnabled || (groups->Groups[i].Attributes & SE_GROUP_ENABLED);
        }
    }
    CloseHandle(token);
    return admin;
}

int ShowOpenFileDialog(HWND owner, WCHAR* path, const WCHAR* filter, HANDLE activationContext)
{
    WCHAR file[520] = {};
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file;
    dialog.nMaxFile = 520;
    dialog.lpstrInitialDir = path;
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOLONGNAMES;
    ULONG_PTR cookie = 0;
    // The context is activated only when the caller passed a real handle, and it is deactivated
    // only when activation succeeded.
    const bool activated = activationContext != INVALID_HANDLE_VALUE && activationContext &&
                           ActivateActCtx(activationContext, &cookie);
    BOOL chosen = GetOpenFileNameW(&dialog);
    if (activated)
        DeactivateActCtx(0, cookie);
    if (!chosen || lstrlenW(file) > kOpenFilePathChars)
        return 0;
    lstrcpynW(path, file, kOpenFilePathChars + 1);
    return 1;
}
