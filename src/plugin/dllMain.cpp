// The Windows entry point: registers on process attach, unregisters on detach, and nothing more
// (no file is touched and no native is called under the loader lock).
#include <windows.h>

#include "plugin/registration.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        attachPlugin(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        detachPlugin(module);
    }
    return TRUE;
}
