// Where a run on a Windows DLL happens: under Wine, in the Windows build of this command.
#include "sim/cli/asiRun.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#ifdef _WIN32
#include "sim/shipped/shippedPlugin.h"
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX names it, no header declares it
#endif

namespace sim {

#ifdef _WIN32

std::optional<int> playDllElsewhere(const std::vector<std::string>&, std::ostream&) { return std::nullopt; }

bool playDllHere(const std::string& asiPath, const std::string& scenarioPath, RunOptions& options, std::ostream& err) {
    return shipped::prepare(asiPath, scenarioPath, options, err);
}

int endDllRun(int code) { shipped::endProcess(code); }

#else

namespace {

// The first existing file of: $CINDERHOOF_WINDOWS_SIM, cinderhoof-sim.exe next to this program, the
// one the windows preset builds for this source tree.
std::string windowsBuild() {
    std::error_code error;
    if (const char* configured = std::getenv("CINDERHOOF_WINDOWS_SIM"); configured != nullptr && *configured != 0) {
        return configured;
    }
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && std::filesystem::exists(self.parent_path() / "cinderhoof-sim.exe", error)) {
        return (self.parent_path() / "cinderhoof-sim.exe").string();
    }
#ifdef CINDERHOOF_WINDOWS_SIM_DEFAULT
    return CINDERHOOF_WINDOWS_SIM_DEFAULT;
#else
    return "cinderhoof-sim.exe";
#endif
}

std::string onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return {};
}

// The Wine prefix the run happens in: the one WINEPREFIX names, else the project's own, which the
// Wine tests use as well ($XDG_CACHE_HOME, or ~/.cache, then cinderhoof/wine-prefix), so that a run
// never lands among the user's own Wine programs. Empty when there is no home to keep it in.
std::string winePrefix() {
    if (const char* named = std::getenv("WINEPREFIX"); named != nullptr && *named != 0) return named;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (cache != nullptr && *cache != 0) return std::string(cache) + "/cinderhoof/wine-prefix";
    if (home != nullptr && *home != 0) return std::string(home) + "/.cache/cinderhoof/wine-prefix";
    return {};
}

// Wine shows the Unix root as drive Z:.
std::string forWine(const std::string& argument) { return argument.starts_with("/") ? "Z:" + argument : argument; }

}  // namespace

std::optional<int> playDllElsewhere(const std::vector<std::string>& runArguments, std::ostream& err) {
    const std::string wine = onPath("wine");
    if (wine.empty()) {
        err << "cinderhoof-sim run --asi: Wine is not installed (no 'wine' on PATH): the DLL runs under Wine; "
               "install it (tools/setup does) and run again\n";
        return 2;
    }
    const std::string runner = windowsBuild();
    std::error_code error;
    if (!std::filesystem::exists(runner, error)) {
        err << "cinderhoof-sim run --asi: the Windows build of cinderhoof-sim is missing (looked for " << runner
            << "): build it with 'cmake --preset windows && cmake --build --preset windows --target "
               "cinderhoof-sim-windows' (5 to 6 minutes on two cores the first time), or name one in "
               "CINDERHOOF_WINDOWS_SIM\n";
        return 2;
    }
    const std::string prefix = winePrefix();
    if (!prefix.empty()) {
        if (!std::filesystem::exists(prefix + "/drive_c", error)) {
            err << "cinderhoof-sim run --asi: making the Wine prefix " << prefix
                << " for the first run (about half a minute; WINEPREFIX names another)\n";
            std::filesystem::create_directories(std::filesystem::path(prefix).parent_path(), error);
        }
        setenv("WINEPREFIX", prefix.c_str(), 1);
    }
    std::vector<std::string> words{wine, runner, "run"};
    for (const std::string& argument : runArguments) words.push_back(forWine(argument));
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (std::getenv("WINEDEBUG") == nullptr) setenv("WINEDEBUG", "-all", 1);
    std::cout.flush();
    pid_t child = 0;
    if (posix_spawn(&child, wine.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        err << "cinderhoof-sim run --asi: could not start " << wine << "\n";
        return 2;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            err << "cinderhoof-sim run --asi: lost track of the Wine process: " << std::strerror(errno) << "\n";
            return 2;
        }
    }
    if (!WIFEXITED(status)) {
        err << "cinderhoof-sim run --asi: Wine ended without an exit code (signal " << WTERMSIG(status) << ")\n";
        return 2;
    }
    return WEXITSTATUS(status);
}

bool playDllHere(const std::string&, const std::string&, RunOptions&, std::ostream& err) {
    err << "cinderhoof-sim run --asi: this build cannot load a Windows DLL\n";
    return false;
}

int endDllRun(int code) { return code; }

#endif

}  // namespace sim
