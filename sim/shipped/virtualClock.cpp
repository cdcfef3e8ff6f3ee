// Redirecting the .asi's clock imports to the host's virtual clock.
#include "sim/shipped/virtualClock.h"

#include <atomic>

#include "sim/host/simHost.h"
#include "sim/scenario/scenarioCursor.h"
#include "sim/shipped/importPatch.h"

namespace {

// Atomic because the observer is set from one thread while the plug-in may ask for the tick on
// another; null means nobody is watching.
std::atomic<TickObserver> tickObserver = nullptr;

DWORD WINAPI virtualTickCount() {
    // Read once into a local, so a reset to null between the test and the call cannot make it call
    // null.
    if (const TickObserver observer = tickObserver.load()) {
        // Runs before the host's tick is read, so if the tick moves on while the observer pauses,
        // the plug-in gets the later value.
        observer();
    }
    return sim::hostTick();
}

// msvcrt's 64-bit time: whole seconds since 1970 UTC, also stored through out when given.
long long __cdecl virtualTime(long long* out) {
    const long long now = sim::calendarSeconds();
    if (out != nullptr) {
        *out = now;
    }
    return now;
}

bool looksLikeAClock(const std::string& import) {
    // Only the part after '!' counts, so a DLL's own name cannot match. Without a '!', npos + 1
    // wraps to 0 and the whole string is searched.
    const std::string name = sim::lower(import.substr(import.find('!') + 1));
    for (const char* word : {"time", "tick", "clock", "performancecounter"}) {
        if (name.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

void setTickObserver(TickObserver observer) { tickObserver = observer; }

HMODULE loadOnVirtualClock(const std::string& asiPath, std::string& problem) {
    const HMODULE module = LoadLibraryA(asiPath.c_str());
    if (module == nullptr) {
        problem = "LoadLibrary of " + asiPath + " failed with error " + std::to_string(GetLastError());
        return nullptr;
    }
    // DllMain only registers; nothing has read the clock before the first frame, which is after this.
    const int ticks = patchImport(module, "KERNEL32.dll", "GetTickCount",
                                  reinterpret_cast<const void*>(&virtualTickCount));
    // The C run time's clock may be imported under either name, so the counts are added: 1 + 0 or
    // 0 + 1 passes below, 0 + 0 or 1 + 1 is refused.
    const int times = patchImport(module, "msvcrt.dll", "_time64", reinterpret_cast<const void*>(&virtualTime)) +
                      patchImport(module, "msvcrt.dll", "time", reinterpret_cast<const void*>(&virtualTime));
    if (ticks != 1 || times != 1) {
        problem = "the .asi's clock imports were not found (GetTickCount " + std::to_string(ticks) + ", time " +
                  std::to_string(times) + "): the virtual clock cannot drive it; check its import table";
        return nullptr;
    }
    for (const std::string& import : importedFunctions(module)) {
        const std::string name = import.substr(import.find('!') + 1);
        if (looksLikeAClock(import) && name != "GetTickCount" && name != "_time64" && name != "time") {
            problem = "the .asi imports " + import + ", a clock the virtual clock does not cover: patch it too";
            return nullptr;
        }
    }
    return module;
}
