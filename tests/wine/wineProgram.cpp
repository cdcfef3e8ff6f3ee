// The Wine chaos program: the unmodified Cinderhoof.asi under Wine on the stand-in host (script
// fiber, window thread, virtual clock), a real Cinderhoof.ini on disk read and written by the real
// Windows profile functions. The main, the event stream and the invariants are the native run's.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "sim/shipped/virtualClock.h"
#include "sim/standin/windowThread.h"
#include "tests/chaos/chaosProgram.h"
#include "tests/wine/windowsPath.h"

namespace chaos {
namespace {

const char* const settingsFile = ".\\Cinderhoof.ini";
const char* const renamedFile = ".\\Cinderhoof.ini.new";

bool isDirectory(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Writes the whole text through one handle opened as an editor would; false when Windows refuses
// (the file is held open without sharing, say).
bool writeWhole(const char* path, const std::string& text) {
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const BOOL ok = text.empty() || WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok != FALSE;
}

class WineTarget : public Target {
public:
    void setAsiPath(std::string asiPath) { asiPath_ = std::move(asiPath); }

    void reset(const sim::HostConfig& config) override {
        unlock();
        removeSettings();
        DeleteFileA(renamedFile);
        sim::HostConfig standIn = config;
        standIn.unwindOnUnregister = false;  // the stand-in drops the script's fiber where it waits
        sim::resetHost(standIn);
    }

    void load() override {
        plugin_ = loadOnVirtualClock(asiPath_, problem_);
        if (plugin_ == nullptr) {
            std::printf("wine_chaos: %s\n", problem_.c_str());
            std::fflush(stdout);
            TerminateProcess(GetCurrentProcess(), 2);
        }
    }

    void unload() override {
        sim::drainWindowThread();
        FreeLibrary(plugin_);
        plugin_ = nullptr;
        unlock();
        sim::HostConfig standIn;
        standIn.unwindOnUnregister = false;
        sim::resetHost(standIn);
    }

    void writeSettings(const std::string& text) override {
        if (isDirectory(settingsFile)) {
            RemoveDirectoryA(settingsFile);
        }
        writeWhole(settingsFile, text);
    }

    void truncateSettings() override {
        const HANDLE file = CreateFileA(settingsFile, GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }

    // Written beside it, then moved over it in one step, as careful editors save.
    void replaceSettingsByRename(const std::string& text) override {
        if (!writeWhole(renamedFile, text)) {
            return;
        }
        if (isDirectory(settingsFile)) {
            RemoveDirectoryA(settingsFile);
        }
        if (!MoveFileExA(renamedFile, settingsFile, MOVEFILE_REPLACE_EXISTING)) {
            DeleteFileA(renamedFile);
        }
    }

    void removeSettings() override {
        DeleteFileA(settingsFile);
        RemoveDirectoryA(settingsFile);
    }

    void settingsDirectory() override { CreateDirectoryA(settingsFile, nullptr); }

    bool failSettingsStatus(std::uint32_t) override { return false; }

    // Held open for reading with no sharing at all, so every other open fails with a sharing
    // violation until it is let go. Windows checks sharing per open, whichever process holds it.
    bool lockSettings(bool locked) override {
        if (!locked) {
            unlock();
            return true;
        }
        if (lock_ != INVALID_HANDLE_VALUE) {
            return false;
        }
        lock_ = CreateFileA(settingsFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return lock_ != INVALID_HANDLE_VALUE;
    }

    std::uint32_t setting(const char* section, const char* key, std::int32_t fallback) override {
        return GetPrivateProfileIntA(section, key, fallback, settingsFile);
    }

    void postKeyMessage(const sim::KeyMessage& message) override {
        sim::postFromWindowThread([message] { sim::sendKeyMessage(message); });
    }
    void settleKeys() override { sim::drainWindowThread(); }

    std::optional<PluginRecord> pluginRecord() const override { return std::nullopt; }
    bool countsAllocations() const override { return false; }
    std::uint64_t pluginAllocations() const override { return 0; }
    std::size_t firstPluginAllocationSize() const override { return 0; }
    std::int64_t liveAllocations() const override { return 0; }
    std::int64_t liveBytes() const override { return 0; }

private:
    void unlock() {
        if (lock_ != INVALID_HANDLE_VALUE) {
            CloseHandle(lock_);
            lock_ = INVALID_HANDLE_VALUE;
        }
    }

    std::string asiPath_;
    std::string problem_;
    HMODULE plugin_ = nullptr;
    HANDLE lock_ = INVALID_HANDLE_VALUE;
};

// The program's own path as a Unix shell would name it, for the replay command.
std::string unixPath(std::string path) {
    if (path.size() > 2 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':') {
        path = path.substr(2);
    }
    for (char& c : path) {
        c = c == '\\' ? '/' : c;
    }
    return path;
}

WineTarget& wineTarget() {
    static WineTarget target;
    return target;
}

}  // namespace

const char* const buildArgument = "PATH-OF-Cinderhoof.asi";

std::string prepareTarget(const std::string& asiPath, std::uint64_t firstSeed, std::uint64_t lastSeed) {
    // The settings file is relative to the working folder: each range of seeds gets one of its own.
    const std::string scratch = "scratch-chaos-" + std::to_string(firstSeed) + "-" + std::to_string(lastSeed);
    CreateDirectoryA(scratch.c_str(), nullptr);
    if (!SetCurrentDirectoryA(scratch.c_str())) {
        return "cannot work in the folder " + scratch + " (error " + std::to_string(GetLastError()) +
               "): run it where new folders can be made";
    }
    wineTarget().setAsiPath(windowsPath(asiPath));
    return {};
}

Target& target() { return wineTarget(); }

std::string replayCommand(const std::string& program, const std::string& asiPath) {
    return "wine " + unixPath(program) + " " + asiPath;
}

// The stand-in never tears down its window thread; the process ends without global destructors.
void endProgram(int code) {
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    std::abort();
}

}  // namespace chaos
