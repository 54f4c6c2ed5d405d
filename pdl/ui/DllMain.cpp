// Entry of the PCL6 user-interface library: keeps the module handle its file names are built from.
#include "Pcl6Support.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        SetPcl6Module(instance);
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}
