// The Wine harness: loads the unmodified Cinderhoof.asi with LoadLibrary next to the stand-in
// ScriptHookRDR2.dll and checks what the real Windows platform and the shipped binary do.
// Usage: wine_harness CASE PATH-OF-Cinderhoof.asi PATH-OF-settings-cases.tsv
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "sim/host/simHost.h"
#include "sim/standin/realTimeHost.h"
#include "tests/support/settingsCases.h"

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

// Wine shows the Unix root as drive Z:.
std::string windowsPath(std::string path) {
    if (!path.empty() && path[0] == '/') {
        path = "Z:" + path;
    }
    for (char& c : path) {
        c = c == '/' ? '\\' : c;
    }
    return path;
}

const char* const settingsFile = "./Cinderhoof.ini";
std::string asiPath;
std::string casesPath;
HMODULE plugin = nullptr;

void removeSettings() {
    DeleteFileA(settingsFile);
    RemoveDirectoryA(settingsFile);
}

void loadPlugin() {
    sim::resetHost(sim::realTimeConfig(16));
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

void checkNoViolations() {
    check(sim::violations().empty(), "simulator violations: " + joined(sim::violations()));
}

void registration() {
    loadPlugin();
    check(joined(sim::registrationLog()) == "scriptRegister, keyboardHandlerRegister",
          "loading registered: " + joined(sim::registrationLog()));
    sim::runFrames(3);
    check(sim::scriptRunning(), "the host started the script");
    check(sim::trace().count("playerIsInvincible") >= 2, "the loop runs a clean-up every frame");
    FreeLibrary(plugin);
    check(joined(sim::registrationLog()) ==
              "scriptRegister, keyboardHandlerRegister, scriptUnregister, keyboardHandlerUnregister",
          "unloading unregistered: " + joined(sim::registrationLog()));
    checkNoViolations();
}

void settingsFileCreated() {
    removeSettings();
    loadPlugin();
    sim::runFrames(2);
    std::vector<std::string> lines;
    std::stringstream text(readFile(settingsFile));
    std::string line;
    while (std::getline(text, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
            line.pop_back();
        }
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    const std::vector<std::string> expected = {"[Settings]",    "Muzzle Fire=1",   "Hooves Fire=1",
                                               "Fire Ammo=1",   "[Controls]",      "Hold Key=0x11",
                                               "Press Key=0x47", "Spit Bullets=0x54"};
    check(lines == expected, "the written file reads: " + joined(lines));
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

void directoryInPlace() {
    removeSettings();
    CreateDirectoryA(settingsFile, nullptr);
    loadPlugin();
    sim::runFrames(3);
    const DWORD attributes = GetFileAttributesA(settingsFile);
    check(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
          "the directory is left as it is");
    check(sim::scriptRunning(), "a directory counts as present: the loop runs");
    pressToggle();
    sim::runFrames(10);
    check(sim::trace().count("playTransformAnim") == 1, "the default keys apply: Ctrl and G start the sequence");
    checkNoViolations();
}

void toggleFires() {
    removeSettings();
    loadPlugin();
    sim::runFrames(2);
    pressToggle();
    sim::runFrames(10);
    check(sim::trace().count("loadAnimDict") == 1, "the sequence asked for its animation dictionary");
    check(sim::trace().count("playTransformAnim") == 1, "the sequence started the animation");
    checkNoViolations();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::printf("usage: wine_harness CASE PATH-OF-Cinderhoof.asi PATH-OF-settings-cases.tsv\n");
        return 2;
    }
    const std::string name = argv[1];
    asiPath = windowsPath(argv[2]);
    casesPath = windowsPath(argv[3]);
    const std::map<std::string, std::function<void()>> cases = {
        {"registration", registration},
        {"settings-file-created", settingsFileCreated},
        {"settings-cases", settingsCases},
        {"directory-in-place", directoryInPlace},
        {"toggle-fires", toggleFires},
    };
    const auto found = cases.find(name);
    if (found == cases.end()) {
        std::printf("unknown case %s\n", name.c_str());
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
