// The shipped Cinderhoof.asi as a scenario's plug-in: checked before the run, loaded with
// LoadLibrary on each run, its clock on the host's virtual clock and its settings file a real one in
// a scratch game folder that mirrors the simulator's, so the real profile functions read what the
// scenario put there and the call log records the same reads, writes and status queries as natively.
#include "sim/shipped/shippedPlugin.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/platform.h"
#include "sim/host/scriptDriver.h"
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
    bool folderTold = false;     // a message already named the kept game folder
    bool folderUseless = false;  // removed whatever the verdict: the DLL is no plug-in to look into
    std::string fault;           // the fault that stopped the plug-in's script, in words
    void (*beforeEnd)() = nullptr;
};

Loaded& loaded() {
    static Loaded instance;
    return instance;
}

// A path as the user knows it: under Wine, where the DLL and its kept game folder are on the Unix
// side, the Unix path a user opens (drive C: through the prefix's drive_c, not its dosdevices/c:
// link); on Windows, the path as it is.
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
    // Wine's prefix links dosdevices/c: to ../drive_c.
    for (const char* drive : {"/dosdevices/c:/", "/dosdevices/C:/"}) {
        if (const std::size_t at = shown.find(drive); at != std::string::npos) {
            shown.replace(at, std::strlen(drive), "/drive_c/");
        }
    }
    return shown;
}

// The functions the DLL imports from the script host, read without running it; nothing when it
// cannot be read so (the real load then says why).
std::optional<std::vector<std::string>> hostImports(const std::string& path) {
    const HMODULE image = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    if (image == nullptr) return std::nullopt;
    std::vector<std::string> names;
    for (const std::string& import : importedFunctions(image)) {
        const std::size_t bang = import.find('!');
        if (_stricmp(import.substr(0, bang).c_str(), "ScriptHookRDR2.dll") == 0) {
            names.push_back(import.substr(bang + 1));
        }
    }
    FreeLibrary(image);
    return names;
}

// How many kept game folders stay: CINDERHOOF_KEPT_FOLDERS, else 20. Nothing when the variable
// holds anything but a whole number from 1 up (prepare refuses the run).
constexpr std::size_t defaultKeptFolders = 20;

std::optional<std::size_t> keptFoldersGiven() {
    const char* given = std::getenv("CINDERHOOF_KEPT_FOLDERS");
    if (given == nullptr || *given == '\0') return defaultKeptFolders;
    const char* const end = given + std::strlen(given);
    std::size_t count = 0;
    const auto [stop, result] = std::from_chars(given, end, count);
    if (result != std::errc{} || stop != end || count == 0 || count > 100000) return std::nullopt;
    return count;
}

std::size_t keptFolders() { return keptFoldersGiven().value_or(defaultKeptFolders); }

std::string keptLine(const std::string& folder, const std::string& holding = {}) {
    return "  the game folder of the run is kept: " + shownPath(folder) + (holding.empty() ? "" : "; " + holding) +
           " (the " + std::to_string(keptFolders()) + " latest stay; older ones go as new runs start)";
}

[[noreturn]] void giveUp(const std::string& problem) {
    std::cerr << "cinderhoof-sim run --asi: " << problem << '\n' << keptLine(loaded().gameFolder) << '\n';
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

// A write of the game folder that failed ends the run: Windows' reader would read another file
// than the simulator's, and the difference would be blamed on the simulated INI rules.
[[noreturn]] void folderNotWritten(const char* path, const char* doing, int code) {
    giveUp(std::string("cannot ") + doing + " " + shownPath(path) + " in the run's game folder (" +
           (code != 0 ? std::strerror(code) : "the system gave no reason") + "): " +
           (code == ENOSPC ? "the disk that holds the game folder is full; free some space there and run again"
                           : "check that the system's temporary folder is writable, and run again"));
}

void mirrorToDisk(const char* path) {
    const DiskState wanted = modelState(path);
    const auto known = onDisk().find(path);
    if (known != onDisk().end() && known->second == wanted) return;
    DeleteFileA(path);
    RemoveDirectoryA(path);
    if (wanted.directory) {
        if (CreateDirectoryA(path, nullptr) == 0) {
            folderNotWritten(path, "make the folder",
                             GetLastError() == ERROR_DISK_FULL || GetLastError() == ERROR_HANDLE_DISK_FULL ? ENOSPC
                                                                                                           : 0);
        }
    } else if (wanted.text) {
        errno = 0;
        std::FILE* file = std::fopen(path, "wb");
        if (file == nullptr) folderNotWritten(path, "write the settings file", errno);
        const bool written = std::fwrite(wanted.text->data(), 1, wanted.text->size(), file) == wanted.text->size() &&
                             std::fflush(file) == 0;
        const int code = errno;
        if (std::fclose(file) != 0 || !written)
            folderNotWritten(path, "write the settings file", written ? errno : code);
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

// What the exception was, in words: "access violation writing address 0x0"; nothing for an exception
// that is no fault of the code.
std::string faultInWords(const EXCEPTION_RECORD& fault) {
    char text[96];
    switch (fault.ExceptionCode) {
        case EXCEPTION_ACCESS_VIOLATION: {
            const ULONG_PTR kind = fault.NumberParameters >= 2 ? fault.ExceptionInformation[0] : 0;
            std::snprintf(text, sizeof text, "access violation %s address 0x%llx",
                          kind == 1   ? "writing"
                          : kind == 8 ? "executing"
                                      : "reading",
                          static_cast<unsigned long long>(fault.NumberParameters >= 2 ? fault.ExceptionInformation[1]
                                                                                      : 0));
            return text;
        }
        case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
        case EXCEPTION_INT_DIVIDE_BY_ZERO: return "integer division by zero";
        case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
        case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
        default: return {};  // not a fault of the code: a C++ exception, a debugger's, ...
    }
}

// A fault in the plug-in's code ends the run: a verdict cannot be given on the frames after it. In
// the script, the script is parked where it stood and the run stops at the end of that frame, so
// the story, the summary and every output are told as far as it went; elsewhere (its keyboard
// handler, a stack overflow) the process ends at once.
LONG CALLBACK faultInPlugin(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& fault = *pointers->ExceptionRecord;
    const auto address = reinterpret_cast<std::uintptr_t>(fault.ExceptionAddress);
    Loaded& plugin = loaded();
    const std::string words = faultInWords(fault);
    if (words.empty() || address < plugin.base || address >= plugin.end) return EXCEPTION_CONTINUE_SEARCH;
    char where[64];
    std::snprintf(where, sizeof where, " (exception 0x%08lx) at address 0x%llx, ",
                  static_cast<unsigned long>(fault.ExceptionCode), static_cast<unsigned long long>(address));
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%llx", static_cast<unsigned long long>(address - plugin.base));
    const std::string told = "the plug-in faulted in frame " + std::to_string(hostFrame()) + ": " + words + where +
                             plugin.shownAsiPath + offset +
                             "; the run stops at this frame (look the offset up with addr2line on a build with "
                             "symbols, see docs/checking-a-dll.md)";
    if (driver::onScript() && fault.ExceptionCode != EXCEPTION_STACK_OVERFLOW) {
        plugin.fault = told;
        // Resumed in the parking function, on the fiber's own stack below where it stood.
        CONTEXT& context = *pointers->ContextRecord;
        context.Rsp = ((context.Rsp - 512) & ~static_cast<DWORD64>(15)) - 8;
        context.Rip = reinterpret_cast<DWORD64>(&driver::parkScript);
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    std::fflush(stdout);
    std::fprintf(stdout, "FAILED: %s\n%s\n", told.c_str(), keptLine(plugin.gameFolder).c_str());
    plugin.folderTold = true;
    endProcess(exitFailed);
}

// Ctrl-C (Wine turns a SIGINT into it) ends the run at once, without its verdict. Windows' own
// answer, ExitProcess, first ends the other threads wherever they are and then runs every DLL's
// detach code, which can wait for ever on a lock one of them held.
BOOL WINAPI interrupted(DWORD) {
    if (loaded().beforeEnd != nullptr) loaded().beforeEnd();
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
        std::cerr << "cinderhoof-sim run --asi: " << plugin.shownAsiPath
                  << " registered no script with the host when it was loaded: it is not a script plug-in, or its "
                     "DllMain does not call scriptRegister\n";
        plugin.folderUseless = true;
        endProcess(exitUsage);
    }
    patchImport(plugin.module, "KERNEL32.dll", "GetPrivateProfileIntA", reinterpret_cast<const void*>(&readProfileInt));
    patchImport(plugin.module, "KERNEL32.dll", "WritePrivateProfileStringA",
                reinterpret_cast<const void*>(&writeProfileString));
    patchImport(plugin.module, "KERNEL32.dll", "GetFileAttributesExA", reinterpret_cast<const void*>(&fileAttributes));
}

void unload() {
    Loaded& plugin = loaded();
    drainWindowThread();
    // After a fault none of its code runs again, its DllMain neither.
    if (plugin.fault.empty()) FreeLibrary(plugin.module);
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
    // Every folder is numbered after all those there (NAME-NUMBER), so the numbers tell their age:
    // a kept folder is never reused by a later run (Wine hands out the same few process ids again
    // and again), and kept folders do not pile up: the latest stay, the oldest go as each run
    // starts (one of another run still playing is among the latest unless more than that many run
    // at once).
    std::error_code error;
    std::vector<std::pair<unsigned long, std::filesystem::path>> kept;
    for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
        const std::string name = entry.path().filename().string();
        const std::size_t dash = name.rfind('-');
        if (!entry.is_directory(error) || dash == std::string::npos) continue;
        kept.emplace_back(std::strtoul(name.c_str() + dash + 1, nullptr, 10), entry.path());
    }
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = keptFolders() - 1; i < kept.size(); ++i) std::filesystem::remove_all(kept[i].second, error);
    const auto last = static_cast<unsigned>(kept.empty() ? 0 : kept.front().first);
    for (unsigned number = last + 1;; ++number) {
        std::string folder = named + std::to_string(number);
        if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return folder;  // the load then says what is wrong
    }
}

}  // namespace

bool prepare(const std::string& asiPath, const std::string& scenarioPath, RunOptions& options, void (*beforeEnd)(),
             std::ostream& err) {
    if (!keptFoldersGiven()) {
        err << "cinderhoof-sim run --asi: CINDERHOOF_KEPT_FOLDERS=" << std::getenv("CINDERHOOF_KEPT_FOLDERS")
            << " is not a number of game folders to keep: give a whole number from 1 (1 keeps only the latest "
               "run's), or unset it to keep "
            << defaultKeptFolders << '\n';
        return false;
    }
    if (const std::string problem = dllProblem(asiPath); !problem.empty()) {
        err << "cinderhoof-sim run --asi: " << problem << '\n';
        return false;
    }
    const std::optional<std::vector<std::string>> imports = hostImports(asiPath);
    // By its decorated name, as the game's host exports it, or plain.
    if (imports && std::none_of(imports->begin(), imports->end(), [](const std::string& name) {
            return name == "scriptRegister" || name.starts_with("?scriptRegister@@");
        })) {
        err << "cinderhoof-sim run --asi: " << asiPath
            << " is not a script plug-in: it does not import scriptRegister from ScriptHookRDR2.dll, so it can "
               "register no script; name the Cinderhoof.asi you built (build/windows/Cinderhoof.asi)\n";
        return false;
    }
    const HMODULE host = GetModuleHandleA("ScriptHookRDR2.dll");
    std::string missing;
    for (const std::string& name : imports.value_or(std::vector<std::string>{})) {
        if (host == nullptr || GetProcAddress(host, name.c_str()) == nullptr) {
            missing += (missing.empty() ? "" : ", ") + name;
        }
    }
    if (!missing.empty()) {
        err << "cinderhoof-sim run --asi: " << asiPath << " imports host functions the stand-in ScriptHookRDR2.dll "
            << "does not have: " << missing << "; a plug-in may use only the host functions the game's script "
            << "host exports\n";
        return false;
    }
    Loaded& plugin = loaded();
    plugin.beforeEnd = beforeEnd;
    char full[MAX_PATH];
    plugin.asiPath = GetFullPathNameA(asiPath.c_str(), MAX_PATH, full, nullptr) != 0 ? full : asiPath;
    plugin.shownAsiPath = asiPath;
    plugin.gameFolder = gameFolderFor(scenarioPath);
    AddVectoredExceptionHandler(1, faultInPlugin);
    SetConsoleCtrlHandler(interrupted, TRUE);
    static StateFromCalls state;
    options.sinks.insert(options.sinks.begin(), &state);
    options.build = RunOptions::PluginBuild{load, unload, false};
    options.stopReason = [] { return loaded().fault; };
    return true;
}

void endProcess(int code) {
    // A passed run's folder holds nothing worth a look, but for what the DLL wrote there itself (the
    // diagnostic DLL's trace); any other is kept for inspection.
    if (const std::string& folder = loaded().gameFolder; (code == 0 || loaded().folderUseless) && !folder.empty()) {
        const std::string settings = folder + "\\" + settingsFile;
        DeleteFileA(settings.c_str());
        RemoveDirectoryA(settings.c_str());
        if (RemoveDirectoryA(folder.c_str()) == 0 && !loaded().folderUseless) {
            std::string holding;
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
                holding += (holding.empty() ? "" : ", ") + entry.path().filename().string();
            }
            std::cout << keptLine(folder, "it holds " + (holding.empty() ? std::string("files") : holding) +
                                              ", which the DLL wrote there")
                      << '\n';
        }
    } else if (!folder.empty() && !loaded().folderTold) {
        std::cout << keptLine(folder) << '\n';
    }
    if (loaded().beforeEnd != nullptr) loaded().beforeEnd();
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
