// The shipped Cinderhoof.asi as a scenario's plug-in: checked before the run, loaded with
// LoadLibrary on each run, its clock on the host's virtual clock and its settings file a real one in
// a scratch game folder that mirrors the simulator's, so the real profile functions read what the
// scenario put there and the call log records the same reads, writes and status queries as natively.
#include "sim/shipped/shippedPlugin.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/platform.h"
#include "sim/host/simHost.h"
#include "sim/platform/simFiles.h"
#include "sim/record/runRecord.h"
#include "sim/shipped/dllCheck.h"
#include "sim/shipped/importPatch.h"
#include "sim/shipped/readerDisagreement.h"
#include "sim/shipped/stateFromCalls.h"
#include "sim/shipped/virtualClock.h"
#include "sim/standin/windowThread.h"

namespace sim::shipped {
namespace {

constexpr int exitUsage = 2;
constexpr int exitFailed = 1;

struct Loaded {
    std::string asiPath;
    std::string shownAsiPath;  // as the command line gave it
    std::string gameFolder;    // the scratch folder the plug-in runs in
    std::string previousFolder;
    HMODULE module = nullptr;
    std::uintptr_t base = 0;
    std::uintptr_t end = 0;
    bool folderTold = false;  // a message already named the kept game folder
};

Loaded& loaded() {
    static Loaded instance;
    return instance;
}

// A path as the user knows it: under Wine, where the DLL and its kept game folder are on the Unix
// side, the Unix path; on Windows, the path as it is.
std::string shownPath(const std::string& path) {
    using UnixName = char*(__cdecl*)(const WCHAR*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr) return path;
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(length, 1)), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
    char* name = unixName(wide.c_str());
    if (name == nullptr) return path;
    std::string shown = name;
    HeapFree(GetProcessHeap(), 0, name);
    return shown;
}

// The host functions the DLL imports that the stand-in does not export, read without running it.
std::string missingHostImports(const std::string& path) {
    const HMODULE image = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (image == nullptr) return {};  // the real load says why
    const HMODULE host = GetModuleHandleA("ScriptHookRDR2.dll");
    std::string missing;
    for (const std::string& import : importedFunctions(image)) {
        const std::size_t bang = import.find('!');
        if (_stricmp(import.substr(0, bang).c_str(), "ScriptHookRDR2.dll") != 0) continue;
        const std::string name = import.substr(bang + 1);
        if (host == nullptr || GetProcAddress(host, name.c_str()) == nullptr) {
            missing += (missing.empty() ? "" : ", ") + name;
        }
    }
    FreeLibrary(image);
    return missing;
}

[[noreturn]] void giveUp(const std::string& problem) {
    std::cerr << "cinderhoof-sim run --asi: " << problem
              << "\n  the game folder of the run is kept: " << shownPath(loaded().gameFolder) << '\n';
    loaded().folderTold = true;
    endProcess(exitUsage);
}

// The real settings file follows the simulator's: written when a scenario statement changed it,
// read back after the plug-in wrote it. What was last put on disk is remembered, so a frame that
// only reads costs no write.
struct DiskState {
    bool directory = false;
    std::optional<std::string> text;
    bool operator==(const DiskState&) const = default;
};

std::map<std::string, DiskState>& onDisk() {
    static std::map<std::string, DiskState> states;
    return states;
}

DiskState modelState(const std::string& path) { return DiskState{isDirectory(path), fileText(path)}; }

void mirrorToDisk(const char* path) {
    const DiskState wanted = modelState(path);
    const auto known = onDisk().find(path);
    if (known != onDisk().end() && known->second == wanted) return;
    DeleteFileA(path);
    RemoveDirectoryA(path);
    if (wanted.directory) {
        CreateDirectoryA(path, nullptr);
    } else if (wanted.text) {
        std::ofstream file(path, std::ios::binary);
        file << *wanted.text;
    }
    onDisk()[path] = wanted;
}

void readBack(const char* path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return;
    std::ostringstream text;
    text << file.rdbuf();
    putFile(path, text.str());
    onDisk()[path] = modelState(path);
}

// The simulator's platform functions keep its record of each read and write (and its model of the
// file); the plug-in gets what Windows answered. Each read checks the simulated INI rules against
// Windows' reader: the native runs trust those rules, so a difference is a fault in the simulator.
UINT WINAPI readProfileInt(LPCSTR section, LPCSTR key, INT fallback, LPCSTR path) {
    mirrorToDisk(path);
    const UINT windows = GetPrivateProfileIntA(section, key, fallback, path);
    const HostCodeScope hostSide;
    const std::uint32_t simulated = simulatedProfileInt(section, key, fallback, path);
    if (simulated != windows) {
        // The file's text is fetched only here, not at every read of every frame.
        static std::set<std::string> told;
        const std::string difference = readerDisagreement(told, section, key, fallback, fileText(path), windows,
                                                          simulated);
        if (!difference.empty()) addViolation(difference);
    }
    recordProfileRead(section, key, fallback, windows);
    return windows;
}

BOOL WINAPI writeProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR path) {
    mirrorToDisk(path);
    platformWriteProfileString(section, key, value, path);
    const BOOL written = WritePrivateProfileStringA(section, key, value, path);
    const DWORD error = GetLastError();
    readBack(path);
    SetLastError(error);
    return written;
}

// A status failure the scenario injects cannot be made on a real disk: it is answered here.
BOOL WINAPI fileAttributes(LPCSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data) {
    mirrorToDisk(path);
    const std::uint32_t injected = injectedStatusFailure(path);
    const BOOL found = injected == 0 && GetFileAttributesExA(path, level, data);
    const DWORD status = found ? 0 : (injected != 0 ? injected : GetLastError());
    traceEvent(Event::fileStatus, std::string("status of ") + path + ": " + std::to_string(status), {status}, {path});
    SetLastError(status);
    return found;
}

// A fault in the plug-in's code ends the run: a verdict cannot be given on the frames after it.
LONG CALLBACK faultInPlugin(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& fault = *pointers->ExceptionRecord;
    const auto address = reinterpret_cast<std::uintptr_t>(fault.ExceptionAddress);
    const Loaded& plugin = loaded();
    const bool severe = fault.ExceptionCode == EXCEPTION_ACCESS_VIOLATION ||
                        fault.ExceptionCode == EXCEPTION_ILLEGAL_INSTRUCTION ||
                        fault.ExceptionCode == EXCEPTION_INT_DIVIDE_BY_ZERO ||
                        fault.ExceptionCode == EXCEPTION_PRIV_INSTRUCTION ||
                        fault.ExceptionCode == EXCEPTION_STACK_OVERFLOW;
    if (!severe || address < plugin.base || address >= plugin.end) return EXCEPTION_CONTINUE_SEARCH;
    std::fflush(stdout);
    std::fprintf(stdout,
                 "FAILED: the plug-in faulted (exception 0x%08lx) at address 0x%llx, %s+0x%llx, in frame %llu\n"
                 "  the game folder of the run is kept: %s\n",
                 static_cast<unsigned long>(fault.ExceptionCode), static_cast<unsigned long long>(address),
                 plugin.shownAsiPath.c_str(), static_cast<unsigned long long>(address - plugin.base),
                 static_cast<unsigned long long>(hostFrame()), shownPath(plugin.gameFolder).c_str());
    loaded().folderTold = true;
    endProcess(exitFailed);
}

// Ctrl-C (Wine turns a SIGINT into it) ends the run at once, without its verdict. Windows' own
// answer, ExitProcess, first ends the other threads wherever they are and then runs every DLL's
// detach code, which can wait for ever on a lock one of them held.
BOOL WINAPI interrupted(DWORD) {
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

void load() {
    Loaded& plugin = loaded();
    char previous[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, previous);
    plugin.previousFolder = previous;
    SetCurrentDirectoryA(plugin.gameFolder.c_str());
    onDisk().clear();
    std::string problem;
    plugin.module = loadOnVirtualClock(plugin.asiPath, problem);
    if (plugin.module == nullptr) giveUp(problem);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(plugin.module);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(reinterpret_cast<const char*>(plugin.module) +
                                                               dos->e_lfanew);
    plugin.base = reinterpret_cast<std::uintptr_t>(plugin.module);
    plugin.end = plugin.base + nt->OptionalHeader.SizeOfImage;
    const bool registered = std::find(registrationLog().begin(), registrationLog().end(), "scriptRegister") !=
                            registrationLog().end();
    if (!registered) {
        giveUp(plugin.shownAsiPath + " registered no script with the host when it was loaded: it is not a script "
                                     "plug-in, or its DllMain does not call scriptRegister");
    }
    patchImport(plugin.module, "KERNEL32.dll", "GetPrivateProfileIntA", reinterpret_cast<const void*>(&readProfileInt));
    patchImport(plugin.module, "KERNEL32.dll", "WritePrivateProfileStringA",
                reinterpret_cast<const void*>(&writeProfileString));
    patchImport(plugin.module, "KERNEL32.dll", "GetFileAttributesExA", reinterpret_cast<const void*>(&fileAttributes));
}

void unload() {
    Loaded& plugin = loaded();
    drainWindowThread();
    FreeLibrary(plugin.module);
    plugin.module = nullptr;
    SetCurrentDirectoryA(plugin.previousFolder.c_str());
}

std::string gameFolderFor(const std::string& scenarioPath) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string stem = scenarioPath.substr(scenarioPath.find_last_of("/\\") + 1);
    stem = stem.substr(0, stem.rfind('.'));
    const std::string parent = std::string(temp) + "cinderhoof-asi";
    CreateDirectoryA(parent.c_str(), nullptr);
    const std::string named = parent + "\\" + stem + "-";
    // A new folder for every run, made by this run: two runs side by side (ctest -j) never share a
    // file, and a kept folder is never reused or removed by a later run (Wine hands out the same
    // few process ids again and again).
    for (unsigned number = 1;; ++number) {
        std::string folder = named + std::to_string(number);
        if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return folder;  // the load then says what is wrong
    }
}

}  // namespace

bool prepare(const std::string& asiPath, const std::string& scenarioPath, RunOptions& options, std::ostream& err) {
    if (const std::string problem = dllProblem(asiPath); !problem.empty()) {
        err << "cinderhoof-sim run --asi: " << problem << '\n';
        return false;
    }
    if (const std::string missing = missingHostImports(asiPath); !missing.empty()) {
        err << "cinderhoof-sim run --asi: " << asiPath << " imports host functions the stand-in ScriptHookRDR2.dll "
            << "does not have: " << missing << "; a plug-in may use only the host functions the game's script "
            << "host exports\n";
        return false;
    }
    Loaded& plugin = loaded();
    char full[MAX_PATH];
    plugin.asiPath = GetFullPathNameA(asiPath.c_str(), MAX_PATH, full, nullptr) != 0 ? full : asiPath;
    plugin.shownAsiPath = asiPath;
    plugin.gameFolder = gameFolderFor(scenarioPath);
    AddVectoredExceptionHandler(1, faultInPlugin);
    SetConsoleCtrlHandler(interrupted, TRUE);
    static StateFromCalls state;
    options.sinks.insert(options.sinks.begin(), &state);
    options.build = RunOptions::PluginBuild{load, unload, false};
    return true;
}

void endProcess(int code) {
    // A passed run's folder holds nothing worth a look; any other is kept for inspection.
    if (const std::string& folder = loaded().gameFolder; code == 0 && !folder.empty()) {
        const std::string settings = folder + "\\" + settingsFile;
        DeleteFileA(settings.c_str());
        RemoveDirectoryA(settings.c_str());
        RemoveDirectoryA(folder.c_str());
    } else if (!folder.empty() && !loaded().folderTold) {
        std::cout << "  the game folder of the run is kept: " << shownPath(folder) << '\n';
    }
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    // Run from Linux, the launcher learns here that the run ended with its verdict told.
    if (const char* verdict = std::getenv("CINDERHOOF_VERDICT_FILE"); verdict != nullptr && *verdict != 0) {
        if (std::FILE* file = std::fopen(verdict, "w")) {
            std::fprintf(file, "%d\n", code);
            std::fclose(file);
        }
    }
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    for (;;) {
    }
}

}  // namespace sim::shipped
