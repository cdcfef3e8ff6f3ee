// The Wine harness: loads the unmodified Cinderhoof.asi with LoadLibrary next to the stand-in
// ScriptHookRDR2.dll and checks what the real Windows platform and the shipped binary do.
// Usage: wine_harness CASE PATH-OF-Cinderhoof.asi PATH-OF-settings-cases.tsv
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "input/settings.h"
#include "sim/host/simHost.h"
#include "sim/platform/iniFile.h"
#include "sim/shipped/virtualClock.h"
#include "sim/standin/windowThread.h"
#include "tests/support/settingsCases.h"
#include "tests/support/simSteps.h"
#include "tests/support/traceQueries.h"
#include "tests/wine/windowsPath.h"

namespace {

int passed = 0;
int failed = 0;

void check(bool ok, const std::string& what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

const char* const settingsFile = "./Cinderhoof.ini";
std::string asiPath;
std::string casesPath;
HMODULE plugin = nullptr;

void removeSettings() {
    DeleteFileA(settingsFile);
    RemoveDirectoryA(settingsFile);
}

// The stand-in host on the real clock: Windows' tick count, frames paced with Sleep.
std::uint32_t realTick() { return GetTickCount(); }
void realSleep(std::uint32_t ms) { Sleep(ms); }

void loadPlugin() {
    sim::HostConfig config;
    config.frameMs = 16;
    config.realTickSource = realTick;
    config.realSleep = realSleep;
    config.unwindOnUnregister = false;
    sim::resetHost(config);
    plugin = LoadLibraryA(asiPath.c_str());
    check(plugin != nullptr, "LoadLibrary of " + asiPath + " failed with error " + std::to_string(GetLastError()));
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : ", ") + item;
    }
    return text;
}

std::string readFile(const char* path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Holds Ctrl, taps G and lets go, as a player does.
void pressToggle() {
    sim::pressKey(0x11);
    sim::runFrames(2);
    sim::pressKey(0x47);
    sim::runFrames(2);
    sim::releaseKey(0x47);
    sim::runFrames(2);
    sim::releaseKey(0x11);
}

void checkNoViolations() { check(sim::violations().empty(), "simulator violations: " + joined(sim::violations())); }

void registration() {
    loadPlugin();
    check(joined(sim::registrationLog()) == "scriptRegister, keyboardHandlerRegister",
          "loading registered: " + joined(sim::registrationLog()));
    sim::runFrames(3);
    check(sim::scriptRunning(), "the host started the script");
    check(sim::countOf(sim::trace(), sim::Native::playerIsInvincible) >= 2, "the loop runs a clean-up every frame");
    FreeLibrary(plugin);
    check(joined(sim::registrationLog()) ==
              "scriptRegister, keyboardHandlerRegister, scriptUnregister, keyboardHandlerUnregister",
          "unloading unregistered: " + joined(sim::registrationLog()));
    checkNoViolations();
}

void writeCaseFile(const SettingsCase& c) {
    removeSettings();
    if (c.directory) {
        CreateDirectoryA(settingsFile, nullptr);
    } else if (!c.noFile) {
        std::ofstream file(settingsFile, std::ios::binary);
        file << c.fileText;
    }
}

// The real profile reader against the same table the native suite runs against the simulator's.
void settingsCases() {
    const auto cases = readSettingsCases(casesPath);
    check(cases.size() >= 12, "read the cases from " + casesPath);
    for (const SettingsCase& c : cases) {
        writeCaseFile(c);
        const UINT got = GetPrivateProfileIntA(c.section.c_str(), c.key.c_str(), c.fallback, settingsFile);
        check(got == c.expected, "case " + c.name + ": Windows read " + std::to_string(got) + ", the table says " +
                                     std::to_string(c.expected));
    }
    removeSettings();
}

std::size_t fadeIns() { return sim::countOf(sim::trace(), sim::Native::fadeInScreen); }

void writeSettings(const std::string& text) {
    removeSettings();
    std::ofstream file(settingsFile, std::ios::binary);
    file << text;
}

// Ctrl is no longer the hold key once the file makes it Shift: whether Ctrl+G toggles shows which
// settings the plug-in reads.
bool ctrlGToggles() {
    const std::size_t before = sim::countOf(sim::trace(), sim::Native::playTransformAnim);
    pressToggle();
    sim::runFrames(10);
    return sim::countOf(sim::trace(), sim::Native::playTransformAnim) > before;
}

const char* const shiftHoldsText = "[Controls]\r\nHold Key=0x10\r\n";

std::string settingsTextDefaults() { return sim::defaultSettingsFile(); }

// A read-only settings file is read as it is and never written.
void settingsReadOnly() {
    writeSettings(shiftHoldsText);
    SetFileAttributesA(settingsFile, FILE_ATTRIBUTE_READONLY);
    loadPlugin();
    sim::runFrames(3);
    check(!ctrlGToggles(), "the read-only file's hold key (Shift) applies, so Ctrl does nothing");
    check(readFile(settingsFile) == shiftHoldsText, "the read-only file is unchanged");
    check(sim::scriptRunning(), "the plug-in keeps running");
    SetFileAttributesA(settingsFile, FILE_ATTRIBUTE_NORMAL);
    checkNoViolations();
}

// The working folder refuses new files (the test makes it immutable before starting): the writes
// fail unnoticed and the plug-in runs on its defaults.
void folderWithoutWriteAccess() {
    const HANDLE probe = CreateFileA("probe.tmp", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        DeleteFileA("probe.tmp");
        check(false, "the scratch folder accepts new files: run this case through tests/wine/lockedFolder.cmake");
        return;
    }
    loadPlugin();
    sim::runFrames(3);
    check(sim::scriptRunning(), "the plug-in keeps running");
    check(GetFileAttributesA(settingsFile) == INVALID_FILE_ATTRIBUTES, "no settings file could be written");
    check(ctrlGToggles(), "the defaults apply: Ctrl and G toggle");
    checkNoViolations();
}

// ---- the stand-in's fiber and window thread, the virtual clock, and bad input from outside

DWORD gameThread = 0;

// The fiber the calling thread runs. GetCurrentFiber reads the thread block, which GCC takes for
// an array read out of bounds.
void* currentFiber() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    return GetCurrentFiber();
#pragma GCC diagnostic pop
}

// The .asi with its clock on the host's virtual clock: frames run back to back.
void loadOnVirtualTime(std::uint32_t frameMs, std::uint32_t startTick = 100000,
                       void (*keyboardUnregisterWaits)() = nullptr) {
    sim::HostConfig config;
    config.frameMs = frameMs;
    config.startTick = startTick;
    config.unwindOnUnregister = false;
    config.keyboardUnregisterWaits = keyboardUnregisterWaits;
    sim::resetHost(config);
    gameThread = GetCurrentThreadId();
    std::string problem;
    plugin = loadOnVirtualClock(asiPath, problem);
    check(plugin != nullptr, problem);
    if (plugin == nullptr) {
        std::printf("%s\n", problem.c_str());
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 1);
    }
}

// Calls fn after every native call the script makes, on the script's side, before the call returns
// to the plug-in.
class AfterEachNative : public sim::TraceSink {
public:
    explicit AfterEachNative(std::function<void(const sim::TraceRecord&)> fn) : fn_(std::move(fn)) {
        sim::trace().sinks.push_back(this);
    }
    ~AfterEachNative() override { std::erase(sim::trace().sinks, this); }
    AfterEachNative(const AfterEachNative&) = delete;
    AfterEachNative& operator=(const AfterEachNative&) = delete;
    void record(const sim::TraceRecord& record) override {
        if (record.kind == sim::RecordKind::native) {
            fn_(record);
        }
    }

private:
    std::function<void(const sim::TraceRecord&)> fn_;
};

// Threads that read the plug-in's clock other than the game thread: its keyboard handler's.
std::atomic<int> ticksReadOffGameThread = 0;
std::atomic<bool> insideNative = false;
std::atomic<int> ticksReadDuringNative = 0;
void countTickReaders() {
    if (GetCurrentThreadId() != gameThread) {
        ++ticksReadOffGameThread;
        if (insideNative) {
            ++ticksReadDuringNative;
        }
    }
}

// The script runs as a fiber on the game thread, keys reach the handler on another thread, and the
// unregistered script is never resumed.
void fiberAndWindowThread() {
    removeSettings();
    loadOnVirtualTime(16);
    setTickObserver(countTickReaders);
    void* gameFiber = nullptr;
    int nativesOffTheScriptFiber = 0;
    std::size_t natives = 0;
    {
        const AfterEachNative watch([&](const sim::TraceRecord&) {
            ++natives;
            if (GetCurrentThreadId() != gameThread || !IsThreadAFiber() || currentFiber() == gameFiber) {
                ++nativesOffTheScriptFiber;
            }
        });
        sim::runFrames(1);
        check(IsThreadAFiber() != FALSE, "the game thread was made a fiber");
        gameFiber = currentFiber();
        sim::runFrames(3);
        pressToggle();
        sim::runFrames(10);
    }
    check(natives > 0 && nativesOffTheScriptFiber == 0,
          std::to_string(nativesOffTheScriptFiber) + " of " + std::to_string(natives) +
              " natives were called other than from the script's fiber on the game thread");
    check(ticksReadOffGameThread > 0, "the keyboard handler ran on a thread other than the game thread");
    check(sim::countOf(sim::trace(), sim::Native::playTransformAnim) == 1, "keys from the window thread toggle");
    FreeLibrary(plugin);
    const std::size_t before = sim::nativesOf(sim::trace()).size();
    sim::runFrames(200);
    check(sim::nativesOf(sim::trace()).size() == before, "the unregistered script was never resumed");
    check(!sim::scriptRunning(), "the host holds no script");
    setTickObserver(nullptr);
    checkNoViolations();
}

// The patched clock is the one the plug-in reads: a release 200 virtual ms old when the script
// looks is no longer fresh, however little real time passed, and the toggle works across the wrap.
void virtualClock() {
    removeSettings();
    loadOnVirtualTime(200);
    sim::runFrames(3);
    sim::pressKey(0x11);
    sim::runFrames(1);
    sim::pressKey(0x47);
    sim::runFrames(1);
    sim::releaseKey(0x47);
    sim::runFrames(10);
    sim::releaseKey(0x11);
    check(sim::countOf(sim::trace(), sim::Native::playTransformAnim) == 0,
          "with 200 ms frames a release is stale by the script's turn");
    FreeLibrary(plugin);

    loadOnVirtualTime(20, 0xFFFFFFFFu - 50);
    sim::runFrames(1);
    pressToggle();  // the tick count wraps past 2^32 in the middle
    sim::runFrames(5);
    check(sim::hostTick() < 1000, "the tick count wrapped");
    check(sim::countOf(sim::trace(), sim::Native::playTransformAnim) == 1,
          "with 20 ms frames the toggle works across the wrap");
    checkNoViolations();
}

// Key codes 0 and 255 and above, pressed, released and sent raw from the window thread: the
// plug-in's table has no slot for them and nothing may break.
void keyCodesOutOfRange() {
    removeSettings();
    loadOnVirtualTime(16);
    sim::runFrames(3);
    for (const unsigned long key : {0ul, 255ul, 256ul, 0x1FFul, 0xFFFFul, 0x7FFFFFFFul, 0xFFFFFFFFul}) {
        sim::pressKey(key);
        sim::runFrames(2);
        sim::releaseKey(key);
        sim::KeyMessage odd{key, 0xFFFF, 0xFF, -1, INT_MIN, 7, -3};
        sim::postFromWindowThread([odd] { sim::sendKeyMessage(odd); });
        sim::runFrames(2);
    }
    sim::drainWindowThread();
    check(sim::scriptRunning(), "the plug-in keeps running");
    check(ctrlGToggles(), "Ctrl and G still toggle");
    checkNoViolations();
}

// Keys that arrive while the script's fiber is inside a native call: handled on the window thread
// there and then, and seen by the script's next reads.
void keyDuringNative() {
    removeSettings();
    loadOnVirtualTime(16);
    sim::runFrames(3);
    setTickObserver(countTickReaders);
    const std::uint64_t start = sim::hostFrame();
    {
        const AfterEachNative watch([start](const sim::TraceRecord& record) {
            static std::uint64_t lastFrame = 0;
            if (record.frame == lastFrame || !record.is(sim::Native::playerIsInvincible)) {
                return;
            }
            lastFrame = record.frame;
            insideNative = true;
            switch (record.frame - start) {
                case 1: sim::pressKey(0x11); break;
                case 2: sim::pressKey(0x47); break;
                case 3: sim::releaseKey(0x47); break;
                default: break;
            }
            insideNative = false;
        });
        sim::runFrames(12);
    }
    sim::releaseKey(0x11);
    setTickObserver(nullptr);
    check(ticksReadDuringNative == 3, "the handler ran on the window thread while the script was inside a native (" +
                                          std::to_string(ticksReadDuringNative.load()) + " clock reads)");
    check(sim::countOf(sim::trace(), sim::Native::playTransformAnim) == 1, "keys given during native calls toggle");
    checkNoViolations();
}

// The handshake of unloadDuringKey, by events, never by time: the handler, inside the plug-in,
// holds until unregistering says it waits for it, or until FreeLibrary has returned without waiting.
HANDLE handlerHeld = nullptr;          // set by the handler once it is inside the plug-in
HANDLE unregisterWaits = nullptr;      // set by the host: unregistering found the handler and waits
HANDLE freeLibraryReturned = nullptr;  // set by the unloading thread
std::atomic<bool> holdHandler = false;
std::atomic<bool> unloadReturnedUnderHandler = false;
std::atomic<bool> unregisterWaitedForHandler = false;
// The window thread's first read of the plug-in's clock, inside its keyboard handler, holds there.
void holdHandlerInside() {
    if (GetCurrentThreadId() == gameThread || !holdHandler.exchange(false)) return;
    SetEvent(handlerHeld);
    const HANDLE either[] = {unregisterWaits, freeLibraryReturned};
    // The bound only turns a deadlock into a failure; a passing run never comes near it.
    const DWORD woken = WaitForMultipleObjects(2, either, FALSE, 60000);
    unregisterWaitedForHandler = woken == WAIT_OBJECT_0 && WaitForSingleObject(freeLibraryReturned, 0) == WAIT_TIMEOUT;
    unloadReturnedUnderHandler = woken == WAIT_OBJECT_0 + 1;
    if (unloadReturnedUnderHandler) {
        // The plug-in's code below this frame may be gone: say so before returning into it.
        std::printf("FAILED: FreeLibrary returned while the keyboard handler was inside the plug-in\n");
        std::fflush(stdout);
    }
}
void tellUnregisterWaits() { SetEvent(unregisterWaits); }

// Unloading while the window thread is inside the plug-in's keyboard handler: unregistering waits
// for the handler to return, so the library is never unmapped under it.
void unloadDuringKey() {
    removeSettings();
    handlerHeld = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    unregisterWaits = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    freeLibraryReturned = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    loadOnVirtualTime(16, 100000, tellUnregisterWaits);
    sim::runFrames(3);
    setTickObserver(holdHandlerInside);
    holdHandler = true;
    sim::postFromWindowThread([] { sim::sendKeyMessage(sim::KeyMessage{0x54, 1, 0, 0, 0, 0, 0}); });
    const bool held = WaitForSingleObject(handlerHeld, 60000) == WAIT_OBJECT_0;
    check(held, "the keyboard handler read the plug-in's clock within a minute of its key message");
    if (!held) return;
    FreeLibrary(plugin);
    SetEvent(freeLibraryReturned);
    sim::drainWindowThread();
    check(unregisterWaitedForHandler && !unloadReturnedUnderHandler,
          "unregistering waited for the handler inside the plug-in, and FreeLibrary returned only after it");
    sim::postFromWindowThread([] { sim::sendKeyMessage(sim::KeyMessage{0x54, 1, 0, 0, 0, 1, 1}); });
    sim::drainWindowThread();
    sim::runFrames(5);
    check(!sim::scriptRunning(), "the script is gone");
    check(joined(sim::registrationLog()) ==
              "scriptRegister, keyboardHandlerRegister, scriptUnregister, keyboardHandlerUnregister",
          "registration: " + joined(sim::registrationLog()));
    setTickObserver(nullptr);
    checkNoViolations();
}

const char* const lockHeldEvent = "CinderhoofHarnessLockHeld";
const char* const lockReleaseEvent = "CinderhoofHarnessLockRelease";

// Run as a process of its own by settingsLockedByAnotherProcess: opens the file sharing nothing and
// holds it until told to let go.
int holdLock(const char* path) {
    const HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::printf("hold-lock: could not open %s: error %lu\n", path, GetLastError());
        return 1;
    }
    const HANDLE held = OpenEventA(EVENT_MODIFY_STATE, FALSE, lockHeldEvent);
    const HANDLE release = OpenEventA(SYNCHRONIZE, FALSE, lockReleaseEvent);
    SetEvent(held);
    WaitForSingleObject(release, 120000);
    CloseHandle(file);
    return 0;
}

// Another process holds the settings file open with a share mode that denies reading: every read
// gives its default, nothing hangs, and the file's own settings apply again once it is let go.
void settingsLockedByAnotherProcess() {
    writeSettings(shiftHoldsText);
    loadOnVirtualTime(16);
    sim::runFrames(3);
    check(!ctrlGToggles(), "before the lock, Shift is the hold key");
    const HANDLE held = CreateEventA(nullptr, TRUE, FALSE, lockHeldEvent);
    const HANDLE release = CreateEventA(nullptr, TRUE, FALSE, lockReleaseEvent);
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    char fullPath[MAX_PATH];
    GetFullPathNameA(settingsFile, MAX_PATH, fullPath, nullptr);
    std::string commandLine = std::string("\"") + self + "\" hold-lock \"" + fullPath + "\" -";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    const bool started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                        &startup, &child) != FALSE;
    check(started, "started the process that holds the lock");
    check(started && WaitForSingleObject(held, 60000) == WAIT_OBJECT_0, "the other process holds the file");
    const HANDLE probe = CreateFileA(settingsFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
    check(probe == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION,
          "opening the file for reading meets a sharing violation");
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
    }
    check(GetPrivateProfileIntA("Controls", "Hold Key", 99, settingsFile) == 99, "a profile read gives its default");
    check(ctrlGToggles(), "while locked, the defaults apply: Ctrl and G toggle");
    sim::runFrames(50);
    check(sim::scriptRunning(), "the plug-in keeps running");
    SetEvent(release);
    if (started) {
        WaitForSingleObject(child.hProcess, 60000);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
    }
    check(readFile(settingsFile) == shiftHoldsText, "the locked file was not written");
    sim::runUntil([] { return fadeIns() >= 1; }, 2000);
    sim::runFrames(5);
    check(!ctrlGToggles(), "once let go, Shift is the hold key again");
    checkNoViolations();
}

// Transformed, so each frame reads the file five times, while the file changes between those
// reads: other sizes, emptied, half written, gone, a directory. The loop carries on every frame.
void settingsEditedMidFrame() {
    writeSettings(settingsTextDefaults());
    loadOnVirtualTime(16);
    sim::runFrames(3);
    pressToggle();
    check(sim::runUntil([] { return fadeIns() == 1; }, 2000), "the way in ended");
    sim::runFrames(2);
    const std::string longText = std::string("; a long comment to change the size\r\n") + settingsTextDefaults() +
                                 std::string(3000, ';') + "\r\n";
    int edits = 0;
    {
        const AfterEachNative watch([&edits, &longText](const sim::TraceRecord& record) {
            if (!record.is(sim::Native::setPedFlag) && !record.is(sim::Native::entityExists) &&
                !record.is(sim::Native::pedHasWeaponOut)) {
                return;
            }
            switch (edits++ % 6) {
                case 0: writeSettings(longText); break;
                case 1: writeSettings(settingsTextDefaults().substr(0, 23)); break;  // half written
                case 2: {
                    const HANDLE file = CreateFileA(settingsFile, GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                                    TRUNCATE_EXISTING, 0, nullptr);
                    if (file != INVALID_HANDLE_VALUE) {
                        CloseHandle(file);
                    }
                    break;
                }
                case 3: removeSettings(); break;
                case 4: CreateDirectoryA(settingsFile, nullptr); break;
                default: writeSettings(settingsTextDefaults()); break;
            }
        });
        for (int frame = 0; frame < 300; ++frame) {
            const std::size_t drawn = sim::countOf(sim::trace(), sim::Native::drawText);
            sim::runFrames(1);
            if (sim::countOf(sim::trace(), sim::Native::drawText) != drawn + 1) {
                check(false, "frame " + std::to_string(frame) + " of the edits did not draw the counter once");
                break;
            }
        }
    }
    check(edits >= 300, "the file changed between reads in every frame (" + std::to_string(edits) + " edits)");
    check(sim::scriptRunning(), "the plug-in keeps running");
    writeSettings(shiftHoldsText);
    sim::runFrames(2);
    check(!ctrlGToggles(), "once the file settles, its hold key (Shift) applies");
    checkNoViolations();
}

struct ProfileRead {
    const char* section;
    const char* key;
    int fallback;
};

// The read of a setting as the plug-in makes it, falling back on its default.
ProfileRead readOf(Setting name) {
    const SettingRow& row = settingRow(name);
    return {row.section, row.key, row.defaultValue};
}

// The script's own time per frame against the bare profile reads that frame must make. The two
// alternate frame by frame, so both meet the same caches after the switch between threads; the
// median ratio over rounds.
double settingsReadRatio(const std::vector<ProfileRead>& reads) {
    constexpr int framesPerRound = 40;
    std::vector<double> ratios;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    UINT sink = 0;
    for (int round = 0; round < 15; ++round) {
        double frameNanos = 0;
        double readNanos = 0;
        for (int frame = 0; frame < framesPerRound; ++frame) {
            const std::uint64_t busyBefore = sim::scriptBusyNanos();
            sim::runFrames(1);
            frameNanos += static_cast<double>(sim::scriptBusyNanos() - busyBefore);
            LARGE_INTEGER start;
            LARGE_INTEGER end;
            QueryPerformanceCounter(&start);
            for (const ProfileRead& read : reads) {
                sink += GetPrivateProfileIntA(read.section, read.key, read.fallback, settingsFile);
            }
            QueryPerformanceCounter(&end);
            readNanos += static_cast<double>(end.QuadPart - start.QuadPart) * 1e9 /
                         static_cast<double>(frequency.QuadPart);
        }
        ratios.push_back(frameNanos / readNanos);
        if (std::getenv("CINDERHOOF_BENCH_VERBOSE") != nullptr) {
            std::printf("frame %.0f ns, bare reads %.0f ns\n", frameNanos / framesPerRound, readNanos / framesPerRound);
        }
    }
    check(sink != 0, "the reads returned the settings");
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

// Not a test: tools/bench runs it for docs/performance.md. The host runs frames back to back on a
// virtual clock and records nothing.
void benchSettings() {
    removeSettings();
    sim::HostConfig config;
    config.unwindOnUnregister = false;
    sim::resetHost(config);
    plugin = LoadLibraryA(asiPath.c_str());
    sim::runFrames(3);
    sim::trace().enabled = false;
    const double untransformed = settingsReadRatio({readOf(Setting::holdKey)});
    sim::trace().enabled = true;
    pressToggle();
    sim::runUntil([] { return fadeIns() == 1; }, 2000);
    sim::runFrames(2);
    sim::trace().enabled = false;
    const double transformed = settingsReadRatio({readOf(Setting::holdKey), readOf(Setting::hoovesFire),
                                                  readOf(Setting::muzzleFire), readOf(Setting::fireAmmo),
                                                  readOf(Setting::spitBullets)});
    std::printf(
        "| settings reads: untransformed frame of the .asi (1 read) against its bare reads | %.3f | at most 1.10%s |\n",
        untransformed, untransformed <= 1.10 ? "" : " (missed)");
    std::printf(
        "| settings reads: transformed frame of the .asi (5 reads) against its bare reads | %.3f | at most 1.10%s |\n",
        transformed, transformed <= 1.10 ? "" : " (missed)");
    check(sim::violations().empty(), "no simulator violation while measuring");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::printf("usage: wine_harness CASE PATH-OF-Cinderhoof.asi PATH-OF-settings-cases.tsv\n");
        return 2;
    }
    const std::string name = argv[1];
    if (name == "hold-lock") {
        return holdLock(argv[2]);
    }
    asiPath = windowsPath(argv[2]);
    casesPath = windowsPath(argv[3]);
    const std::map<std::string, std::function<void()>> cases = {
#define HARNESS_CASE(name, function, how) {(name), (function)},
#include "tests/wine/harnessCases.h"
#undef HARNESS_CASE
    };
    const auto found = cases.find(name);
    if (found == cases.end()) {
        std::printf("unknown case %s: tests/wine/harnessCases.h lists the cases\n", name.c_str());
        return 2;
    }
    // Each case works in a scratch folder of its own: the settings file is relative to it.
    const std::string scratch = "scratch-" + name;
    CreateDirectoryA(scratch.c_str(), nullptr);
    SetCurrentDirectoryA(scratch.c_str());
    found->second();
    std::printf("%s: %d passed, %d failed\n", name.c_str(), passed, failed);
    std::fflush(stdout);
    // The stand-in parks the unloaded script's thread for good; end without tearing anything down.
    TerminateProcess(GetCurrentProcess(), failed == 0 ? 0 : 1);
    return 0;
}
