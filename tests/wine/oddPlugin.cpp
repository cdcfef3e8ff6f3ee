// Script plug-ins that are wrong in one way each, for what `cinderhoof-sim run --asi` says about
// them: ODD_FAULT registers a script that writes through a null pointer in its first frame,
// ODD_TRAP's script runs an illegal instruction in its 50th frame, ODD_SILENT imports scriptRegister
// but registers nothing, ODD_MISSING_IMPORT calls a host function no script host has, and
// ODD_OTHER_CLOCK's script reads QueryPerformanceCounter, a clock the virtual clock does not drive.
#include <windows.h>

#include <ctime>

#include "host/scriptHost.h"

#ifdef ODD_MISSING_IMPORT
extern "C" void scriptTeleport();
#endif

namespace {

void faultingScript() {
    scriptWait(0);
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

#ifdef ODD_TRAP
void trappingScript() {
    for (int frame = 0; frame < 50; ++frame) scriptWait(0);
    __builtin_trap();
}
#endif

#ifdef ODD_OTHER_CLOCK
void clockScript() {
    for (;;) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        scriptWait(0);
    }
}
#endif

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    // Never true: the clock imports of a real plug-in, so that only the one wrong thing stands out.
    if (reason == 0x7fffffff) return GetTickCount() != 0 && std::time(nullptr) != 0;
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
#if defined(ODD_FAULT)
    scriptRegister(module, faultingScript);
#elif defined(ODD_TRAP)
    (void)faultingScript;
    scriptRegister(module, trappingScript);
#elif defined(ODD_OTHER_CLOCK)
    (void)faultingScript;
    scriptRegister(module, clockScript);
#elif defined(ODD_MISSING_IMPORT)
    (void)faultingScript;
    scriptRegister(module, scriptTeleport);
#else
    // Never true: scriptRegister is imported, as by a plug-in that forgets to call it.
    static volatile bool never = false;
    if (never) scriptRegister(module, faultingScript);
#endif
    return TRUE;
}
