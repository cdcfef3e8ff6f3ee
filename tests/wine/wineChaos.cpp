// The chaos run on the shipped binary: the unmodified Cinderhoof.asi under Wine on the stand-in
// host (script fiber, window thread, virtual clock), a real Cinderhoof.ini on disk read and written
// by the real Windows profile functions, and the event stream and invariants of the native run.
//
//   wine_chaos PATH-OF-Cinderhoof.asi [--seeds FIRST-LAST | --seed N] [--frames PER_SEED] [--verbose]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "input/settings.h"
#include "sim/shipped/virtualClock.h"
#include "sim/standin/windowThread.h"
#include "tests/chaos/chaosRun.h"
#include "tests/wine/windowsPath.h"

namespace {

// The leading ".\" ties both names to the working folder, which main moves to the scratch folder.
// The profile functions look for a bare file name in the Windows folder instead.
const char* const settingsFile = ".\\Cinderhoof.ini";
const char* const renamedFile = ".\\Cinderhoof.ini.new";

// A missing path answers INVALID_FILE_ATTRIBUTES, which has every bit set, so it must be ruled out
// before the directory bit is tested.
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
    // CREATE_ALWAYS has already emptied the file, so empty text needs no write and counts as
    // success.
    const BOOL ok = text.empty() || WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return ok != FALSE;
}

// Carries out the chaos run's steps on a real file and a real DLL. The settings path may at any
// moment be missing, a file, a directory or a file held open by lock_, so the methods that change
// it must cope with each of these.
class WineTarget : public chaos::Target {
public:
    explicit WineTarget(std::string asiPath) : asiPath_(std::move(asiPath)) {}

    bool failed() const { return !problem_.empty(); }
    const std::string& problem() const { return problem_; }

    void reset(const sim::HostConfig& config) override {
        // The lock goes first: while lock_ holds the file without sharing, even this process could
        // not delete it.
        unlock();
        removeSettings();
        DeleteFileA(renamedFile);
        sim::HostConfig standIn = config;
        standIn.unwindOnUnregister = false;  // the stand-in drops the script's fiber where it waits
        sim::resetHost(standIn);
    }

    // Without the plug-in no seed can run, so a failed load ends the whole process with code 2.
    // TerminateProcess does not flush stdio, hence the explicit fflush before it.
    void load() override {
        plugin_ = loadOnVirtualClock(asiPath_, problem_);
        if (plugin_ == nullptr) {
            std::printf("wine_chaos: %s\n", problem_.c_str());
            std::fflush(stdout);
            TerminateProcess(GetCurrentProcess(), 2);
        }
    }

    void unload() override {
        // Key messages posted earlier are drained while the plug-in is still mapped; after
        // FreeLibrary, one that led into its code would jump to unmapped memory.
        sim::drainWindowThread();
        FreeLibrary(plugin_);
        plugin_ = nullptr;
        unlock();
        sim::HostConfig standIn;
        standIn.unwindOnUnregister = false;
        sim::resetHost(standIn);
    }

    void writeSettings(const std::string& text) override {
        // CreateFileA cannot open a directory for writing this way, so one left by
        // settingsDirectory() has to go first. While lock_ holds the file, the write is refused
        // and the old text stays.
        if (isDirectory(settingsFile)) {
            RemoveDirectoryA(settingsFile);
        }
        writeWhole(settingsFile, text);
    }

    void truncateSettings() override {
        // The open itself does the truncating, so the handle is closed at once. TRUNCATE_EXISTING
        // never creates a file: a missing, locked or directory path is left as it was.
        const HANDLE file = CreateFileA(settingsFile, GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                        TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }

    // Written beside it, then moved over it in one step, as careful editors save.
    void replaceSettingsByRename(const std::string& text) override {
        // If the new text cannot be written beside the settings, they stay untouched.
        if (!writeWhole(renamedFile, text)) {
            return;
        }
        // MOVEFILE_REPLACE_EXISTING replaces a file but not a directory.
        if (isDirectory(settingsFile)) {
            RemoveDirectoryA(settingsFile);
        }
        // The move fails while lock_ holds the settings file; the old text then stays, and the
        // file beside it is deleted so that it does not linger.
        if (!MoveFileExA(renamedFile, settingsFile, MOVEFILE_REPLACE_EXISTING)) {
            DeleteFileA(renamedFile);
        }
    }

    void removeSettings() override {
        // Both calls are made without asking which applies: DeleteFileA refuses a directory and
        // RemoveDirectoryA refuses a file, so the wrong one changes nothing, and a missing path
        // makes both fail.
        DeleteFileA(settingsFile);
        RemoveDirectoryA(settingsFile);
    }

    // Takes effect only when the path is free; an existing settings file makes the call fail and
    // is kept.
    void settingsDirectory() override { CreateDirectoryA(settingsFile, nullptr); }

    // Ignores the status and answers false: this target works on the real file system and has no
    // way to force a chosen error code.
    bool failSettingsStatus(std::uint32_t) override { return false; }

    // Held open for reading with no sharing at all, so every other open fails with a sharing
    // violation until it is let go. Windows checks sharing per open, whichever process holds it.
    bool lockSettings(bool locked) override {
        if (!locked) {
            unlock();
            return true;
        }
        // A second lock is refused and the first handle kept, since overwriting lock_ would leak
        // it and leave the file held until the process ends.
        if (lock_ != INVALID_HANDLE_VALUE) {
            return false;
        }
        // OPEN_EXISTING fails on a missing file, and a directory cannot be opened without backup
        // semantics. In both cases lock_ ends up as INVALID_HANDLE_VALUE, which is the unlocked
        // state.
        lock_ = CreateFileA(settingsFile, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return lock_ != INVALID_HANDLE_VALUE;
    }

    // The profile function returns an unsigned value, so a negative one wraps: -1 comes back as
    // 4294967295. The fallback is returned when the key is not found.
    std::uint32_t setting(const char* section, const char* key, std::int32_t fallback) override {
        return GetPrivateProfileIntA(section, key, fallback, settingsFile);
    }

    void postKeyMessage(const sim::KeyMessage& message) override {
        // The message is captured by value because the lambda may run after this call has
        // returned, when the caller's reference could be gone.
        sim::postFromWindowThread([message] { sim::sendKeyMessage(message); });
    }
    void settleKeys() override { sim::drainWindowThread(); }

    // The plug-in is a separate binary whose records and heap are not visible from here.
    // countsAllocations() answers false to say that the zeros below are not measurements.
    std::optional<chaos::PluginRecord> pluginRecord() const override { return std::nullopt; }
    bool countsAllocations() const override { return false; }
    std::uint64_t pluginAllocations() const override { return 0; }
    std::size_t firstPluginAllocationSize() const override { return 0; }
    std::int64_t liveAllocations() const override { return 0; }
    std::int64_t liveBytes() const override { return 0; }

private:
    void unlock() {
        // Resetting lock_ after closing makes repeated calls harmless, which reset(), unload() and
        // lockSettings(false) rely on.
        if (lock_ != INVALID_HANDLE_VALUE) {
            CloseHandle(lock_);
            lock_ = INVALID_HANDLE_VALUE;
        }
    }

    std::string asiPath_;
    std::string problem_;
    HMODULE plugin_ = nullptr;
    // INVALID_HANDLE_VALUE, not null, means no lock, because that is what CreateFileA returns on
    // failure.
    HANDLE lock_ = INVALID_HANDLE_VALUE;
};

bool parseNumber(const std::string& text, std::uint64_t& value) {
    // Checked before std::stoull, which would accept leading spaces and signs and stop quietly at
    // trailing text: "-5" or "12x" is refused here, and value is left alone.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::stoull(text);
    return true;
}

// The program's own path as a Unix shell would name it, for the replay command.
std::string unixPath(std::string path) {
    // "Z:\home\a.exe" becomes "/home/a.exe". A path on another drive keeps its letter and only has
    // its slashes turned.
    if (path.size() > 2 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':') {
        path = path.substr(2);
    }
    for (char& c : path) {
        c = c == '\\' ? '/' : c;
    }
    return path;
}

// Returns 2 so that callers can write return usage(...); 1 is kept for runs in which a seed
// failed.
int usage(const std::string& problem) {
    std::printf("wine_chaos: %s\nusage: wine_chaos PATH-OF-Cinderhoof.asi [--seeds FIRST-LAST | --seed N] "
                "[--frames PER_SEED] [--verbose]\n",
                problem.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return usage("the path of Cinderhoof.asi is missing");
    }
    const std::string asiArgument = argv[1];
    std::uint64_t firstSeed = 1;
    std::uint64_t lastSeed = 1;
    std::uint64_t frames = 10000;
    bool verbose = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        // An option that needs a value but comes last matches none of the value branches and ends
        // up as an unknown argument.
        const bool hasValue = i + 1 < argc;
        if ((option == "--seeds" || option == "--seed") && hasValue) {
            const std::string range = argv[++i];
            const std::size_t dash = range.find('-');
            // A single number is parsed into both ends, so "5" runs seed 5 alone, while "3-7"
            // splits at the first dash into 3 and 7. "-5" has an empty first half, "3-7-9" leaves
            // "7-9" as the second, and "7-3" runs backwards; all three are refused.
            const bool ok = dash == std::string::npos
                                ? parseNumber(range, firstSeed) && parseNumber(range, lastSeed)
                                : parseNumber(range.substr(0, dash), firstSeed) &&
                                      parseNumber(range.substr(dash + 1), lastSeed) && firstSeed <= lastSeed;
            if (!ok) {
                return usage("not a seed or seed range: " + range);
            }
        } else if (option == "--frames" && hasValue) {
            if (!parseNumber(argv[++i], frames) || frames == 0) {
                return usage(std::string("not a frame count: ") + argv[i]);
            }
        } else if (option == "--verbose") {
            verbose = true;
        } else {
            return usage("unknown argument " + option);
        }
    }

    // The settings file is relative to the working folder: each range of seeds gets one of its own.
    const std::string scratch = "scratch-chaos-" + std::to_string(firstSeed) + "-" + std::to_string(lastSeed);
    // Fails when an earlier run left the folder behind, which is fine: the folder is then used
    // again, and reset() clears the settings files in it.
    CreateDirectoryA(scratch.c_str(), nullptr);
    // The plug-in is loaded after this change of folder; an absolute Unix path, which windowsPath
    // puts on drive Z:, does not depend on it.
    SetCurrentDirectoryA(scratch.c_str());

    WineTarget target(windowsPath(asiArgument));
    const auto started = std::chrono::steady_clock::now();
    std::uint64_t totalFrames = 0;
    std::uint64_t failures = 0;
    // One target serves all the seeds, so its reset() and unload() have to keep a lock or settings
    // file from carrying over into the next. A failing seed does not stop the loop.
    for (std::uint64_t seed = firstSeed; seed <= lastSeed; ++seed) {
        chaos::RunOptions options;
        options.seed = seed;
        options.frames = frames;
        options.verbose = verbose;
        const chaos::RunSummary summary = chaos::runChaos(options, target);
        totalFrames += summary.framesRun;
        std::printf("seed %llu: %llu frames, %llu through the loop (%llu transformed), %llu sequences, %llu rolls for "
                    "bullets, %llu spat, %llu events%s\n",
                    static_cast<unsigned long long>(seed), static_cast<unsigned long long>(summary.framesRun),
                    static_cast<unsigned long long>(summary.loopFrames),
                    static_cast<unsigned long long>(summary.transformedFrames),
                    static_cast<unsigned long long>(summary.sequences),
                    static_cast<unsigned long long>(summary.absorptions),
                    static_cast<unsigned long long>(summary.spits), static_cast<unsigned long long>(summary.events),
                    summary.failure ? ": FAILED" : "");
        if (summary.failure) {
            ++failures;
            const chaos::RunFailure& failure = *summary.failure;
            std::printf(
                "wine_chaos: seed %llu broke \"%s\" at frame %llu (tick %lu)\n  %s\n  the last events before it:\n",
                static_cast<unsigned long long>(failure.seed), failure.invariant.c_str(),
                static_cast<unsigned long long>(failure.frame), static_cast<unsigned long>(failure.tick),
                failure.detail.c_str());
            for (const std::string& event : failure.recentEvents) {
                std::printf("    %s\n", event.c_str());
            }
            // The replay names only the failing seed but keeps the full frame count. The program's
            // path is turned back into Unix form, while the plug-in's is printed as it was given.
            std::printf("  replay: wine %s %s --seed %llu --frames %llu --verbose\n", unixPath(argv[0]).c_str(),
                        asiArgument.c_str(), static_cast<unsigned long long>(failure.seed),
                        static_cast<unsigned long long>(frames));
        }
        std::fflush(stdout);
    }
    const double seconds =
        std::chrono::duration_cast<std::chrono::duration<double>>(std::chrono::steady_clock::now() - started).count();
    std::printf("wine_chaos: seeds %llu-%llu, %llu frames of the shipped .asi in %.1f s (%.0f frames per second), %llu "
                "failing\n",
                static_cast<unsigned long long>(firstSeed), static_cast<unsigned long long>(lastSeed),
                static_cast<unsigned long long>(totalFrames), seconds, static_cast<double>(totalFrames) / seconds,
                static_cast<unsigned long long>(failures));
    // Needed because TerminateProcess below discards whatever is still in the stdio buffer, which
    // would lose the summary line.
    std::fflush(stdout);
    // The stand-in never tears down its window thread; end without running global destructors.
    TerminateProcess(GetCurrentProcess(), failures == 0 ? 0 : 1);
    return 0;
}
