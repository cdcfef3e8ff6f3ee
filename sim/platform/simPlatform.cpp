// The simulator's backend of the platform functions: the host's virtual clock and the in-memory
// game folder, read and written with the Windows profile rules.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "platform/platform.h"
#include "sim/host/simHost.h"
#include "sim/platform/iniFile.h"
#include "sim/platform/recordLocks.h"
#include "sim/platform/simFiles.h"

namespace sim {
namespace {

// A path that exists in the simulated folder. For a directory the text stays empty, and fileText
// answers nothing rather than an empty string.
struct Node {
    bool directory = false;
    std::string text;
};

struct Folder {
    std::map<std::string, Node> nodes;
    std::map<std::string, std::uint32_t> statusFailures;
    std::vector<std::string> writes;
    std::uint64_t reads = 0;
};

// Built on first use and never replaced, only assigned to, so the reference profileWrites gives
// out still names the live list after a reset, by then emptied.
Folder& folder() {
    static Folder instance;
    return instance;
}

// Paths are relative to the game folder; Windows treats "./x", ".\x" and "X" as the same file.
std::string normalise(const std::string& path) {
    std::string result = path;
    std::replace(result.begin(), result.end(), '\\', '/');
    // The backslashes must already be slashes here, or ".\" would not match. The loop strips
    // repeated prefixes: ".\.\Cinderhoof.ini" ends as "cinderhoof.ini". A leading "../" stays.
    while (result.rfind("./", 0) == 0) {
        result.erase(0, 2);
    }
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

}  // namespace

// Drops the injected failures, the write refusals, the write log and the read count along with the
// files.
void resetFiles() { folder() = Folder{}; }

// Replaces whatever stood at the path, a directory included. Parent directories are neither needed
// nor created.
void putFile(const std::string& path, const std::string& text) { folder().nodes[normalise(path)] = Node{false, text}; }

void putDirectory(const std::string& path) { folder().nodes[normalise(path)] = Node{true, {}}; }

void removePath(const std::string& path) { folder().nodes.erase(normalise(path)); }

std::optional<std::string> fileText(const std::string& path) {
    const auto found = folder().nodes.find(normalise(path));
    if (found == folder().nodes.end() || found->second.directory) {
        return std::nullopt;
    }
    return found->second.text;
}

bool isDirectory(const std::string& path) {
    const auto found = folder().nodes.find(normalise(path));
    return found != folder().nodes.end() && found->second.directory;
}

// A code of 0 is stored, not erased, so readers have to treat a stored 0 like a missing entry.
void failStatus(const std::string& path, std::uint32_t code) { folder().statusFailures[normalise(path)] = code; }

std::uint32_t injectedStatusFailure(const std::string& path) {
    const auto found = folder().statusFailures.find(normalise(path));
    return found != folder().statusFailures.end() ? found->second : 0;
}

const std::vector<std::string>& profileWrites() { return folder().writes; }

std::uint64_t profileReadCount() { return folder().reads; }

// Neither counts nor traces the read; recordProfileRead does that. A caller can therefore ask what
// the rules would answer without disturbing the read count.
std::uint32_t simulatedProfileInt(const char* section, const char* key, std::int32_t fallback, const char* path) {
    const std::optional<std::string> text = fileText(path);
    if (!text) {
        return static_cast<std::uint32_t>(fallback);  // no file, or a directory in its place
    }
    return iniReadInt(*text, section, key, fallback);
}

void recordProfileRead(const char* section, const char* key, std::int32_t fallback, std::uint32_t value) {
    ++folder().reads;
    // Read several times a frame: its words are made only when a trace keeps them, so that a frame
    // measured with the trace off pays for none.
    if (trace().enabled) {
        traceEvent(Event::profileRead, std::string("read ") + section + "/" + key,
                   {static_cast<std::uint32_t>(fallback), value}, {section, key});
    }
}

}  // namespace sim

// Each platform function is the simulator's code, not the plug-in's: see sim::HostCodeScope.
std::uint32_t platformTickCount() {
    const sim::HostCodeScope hostSide;
    // The watcher runs before the clock is read, so whatever it does to the clock shows in the
    // tick returned.
    sim::noteLockStep(sim::LockStep::tickRead, nullptr);
    return sim::hostTick();
}

std::int64_t platformCalendarSeconds() {
    const sim::HostCodeScope hostSide;
    return sim::calendarSeconds();
}

std::uint32_t platformReadProfileInt(const char* section, const char* key, std::int32_t fallback, const char* path) {
    const sim::HostCodeScope hostSide;
    const std::uint32_t value = sim::simulatedProfileInt(section, key, fallback, path);
    sim::recordProfileRead(section, key, fallback, value);
    return value;
}

void platformWriteProfileString(const char* section, const char* key, const char* value, const char* path) {
    const sim::HostCodeScope hostSide;
    sim::traceEvent(sim::Event::profileWrite, std::string("write ") + section + "/" + key + "=" + value, {},
                    {section, key, value});
    sim::folder().writes.push_back(std::string(section) + "/" + key + "=" + value);
    if (sim::isDirectory(path)) {
        return;
    }
    sim::putFile(path, sim::iniWriteString(sim::fileText(path).value_or(""), section, key, value));
}

std::uint32_t platformFileStatus(const char* path) {
    const sim::HostCodeScope hostSide;
    std::uint32_t status = sim::folder().nodes.count(sim::normalise(path)) != 0 ? 0u : 2u;  // 2: file not found
    if (const std::uint32_t injected = sim::injectedStatusFailure(path); injected != 0) status = injected;
    sim::traceEvent(sim::Event::fileStatus, std::string("status of ") + path + ": " + std::to_string(status), {status},
                    {path});
    return status;
}

void platformErrorMessage(std::uint32_t code, char* buffer, std::uint32_t size) {
    const sim::HostCodeScope hostSide;
    // The texts Windows gives for the codes a test is likely to inject.
    const char* text = "Unknown error.";
    switch (code) {
        case 2: text = "The system cannot find the file specified."; break;
        case 3: text = "The system cannot find the path specified."; break;
        case 5: text = "Access is denied."; break;
        case 32: text = "The process cannot access the file because it is being used by another process."; break;
        case 53: text = "The network path was not found."; break;
        case 123: text = "The filename, directory name, or volume label syntax is incorrect."; break;
        case 267: text = "The directory name is invalid."; break;
        default: break;
    }
    // strncpy leaves no terminator when the text fills the space, so the last byte is set by hand:
    // code 5 with size 5 yields "Acce". A size of 0 leaves the buffer untouched.
    if (size > 0) {
        std::strncpy(buffer, text, size - 1);
        buffer[size - 1] = '\0';
    }
}
