// Entry of the PCL6 user-interface library: keeps the module handle its file names are built from, and at
// unload releases the sheets' resource library and activation context.
#include "Pcl6Support.h"
#include "PropertySheets.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        SetPcl6Module(instance);
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && !reserved) {
        // At process exit (reserved set) the process takes everything with it.
        ReleaseSheetResources();
    }
    return TRUE;
}
