// Where a run on a Windows DLL happens: under Wine, in the Windows build of this command.
#include "sim/cli/asiRun.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "sim/cli/cacheFolder.h"
#include "sim/cli/outputFile.h"
#include "sim/shipped/dllCheck.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "sim/shipped/shippedPlugin.h"
#else
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX names it, no header declares it
#endif

namespace sim {

#ifdef _WIN32

namespace {

// Lines end in "\n" alone, byte for byte as the native run writes them: in text mode Windows would
// make each "\r\n". Set before main, ahead of any output.
const bool binaryOutput = [] {
    return _setmode(_fileno(stdout), _O_BINARY) != -1 && _setmode(_fileno(stderr), _O_BINARY) != -1;
}();

}  // namespace

std::optional<int> playDllElsewhere(const std::vector<std::string>&, const std::string&, std::ostream&) {
    return std::nullopt;
}

bool playDllHere(const std::string& asiPath, const std::string& scenarioPath, RunOptions& options, std::ostream& err) {
    // The run ends the process itself at a fault or an interrupt: the unfinished outputs go first.
    return shipped::prepare(asiPath, scenarioPath, options, removeTemporaryFiles, err);
}

std::string windowsSimulatorPath() {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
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

// The Wine prefix the run happens in: the one WINEPREFIX names, else wine-prefix in the project's
// cache folder, which the Wine tests use as well, so that a run never lands among the user's own
// Wine programs. Empty, with the reason in `problem` if given, when there is no cache folder either.
std::filesystem::path winePrefix(std::string* problem = nullptr) {
    if (const char* named = std::getenv("WINEPREFIX"); named != nullptr && *named != 0) return named;
    const CacheFolder cache = projectCacheFolder();
    if (cache.path.empty()) {
        if (problem != nullptr) *problem = cache.problem;
        return {};
    }
    return cache.path / "wine-prefix";
}

// Wine shows the Unix root as drive Z:. When the working folder lies on Z: as well (not inside
// another drive, such as the prefix's drive_c), Wine reads "/work/t.txt" as Z:\work\t.txt, so an
// absolute path goes as it is and every message names it as the native run does; otherwise it
// goes with Z: in front.
bool workingFolderOnRootDrive() {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::canonical(std::filesystem::current_path(error), error);
    const std::filesystem::path devices = winePrefix() / "dosdevices";
    std::vector<std::filesystem::path> roots;
    if (std::filesystem::is_directory(devices, error)) {
        for (const auto& entry : std::filesystem::directory_iterator(devices, error)) {
            const std::string name = entry.path().filename().string();
            if (name.size() == 2 && name[1] == ':') roots.push_back(std::filesystem::canonical(entry.path(), error));
        }
    } else {
        roots.push_back(winePrefix() / "drive_c");  // what Wine makes when it creates the prefix
    }
    for (const std::filesystem::path& root : roots) {
        if (root.empty() || root == root.root_path()) continue;
        const auto [rootEnd, hereAt] = std::mismatch(root.begin(), root.end(), here.begin(), here.end());
        if (rootEnd == root.end()) return false;
    }
    return true;
}

std::string forWine(const std::string& argument, bool rootDrive) {
    return argument.starts_with("/") && !rootDrive ? "Z:" + argument : argument;
}

// Whether the Wine server of the prefix runs: it holds a lock on the file "lock" in its folder,
// server-DEVICE-INODE after the prefix's device and inode, which lies in /tmp/.wine-UID or (as
// Debian's Wine makes it) in a folder /tmp/wine-XXXXXX of its own. None when the prefix is missing.
std::optional<bool> wineServerRunning() {
    struct stat prefix {};
    if (stat(winePrefix().c_str(), &prefix) != 0) return std::nullopt;
    char serverFolder[64];
    std::snprintf(serverFolder, sizeof serverFolder, "server-%llx-%llx", static_cast<unsigned long long>(prefix.st_dev),
                  static_cast<unsigned long long>(prefix.st_ino));
    const std::string ownTmp = ".wine-" + std::to_string(getuid());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", error)) {
        const std::string name = entry.path().filename().string();
        if (name != ownTmp && !name.starts_with("wine-")) continue;
        const int fd = open((entry.path() / serverFolder / "lock").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0;
        lock.l_len = 1;
        const bool locked = fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
        close(fd);
        if (locked) return true;
    }
    return false;
}

// Copies what is waiting in the pipe to the descriptor; false once the pipe is closed.
bool relay(int from, int to) {
    char buffer[1 << 14];
    for (;;) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got == 0) return false;
        if (got < 0) return errno == EINTR || errno == EAGAIN;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = write(to, buffer + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno != EINTR) return true;  // our own output is gone: the child still runs on
            written += put > 0 ? put : 0;
        }
    }
}

// A signal that asks the run to end (an interrupt, a hang-up, a termination): passed on to the Wine
// process, which must end with this one.
volatile std::sig_atomic_t endingSignal = 0;
volatile pid_t wineChild = 0;

void passOnSignal(int number) {
    endingSignal = number;
    // As an interrupt: under Wine it reaches the program as Ctrl+C, which removes its unfinished outputs.
    if (wineChild > 0) kill(wineChild, SIGINT);
}

void watchEndingSignals() {
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        if (sigaction(number, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
        action.sa_handler = passOnSignal;
        action.sa_flags = 0;
        sigemptyset(&action.sa_mask);
        sigaction(number, &action, nullptr);
    }
}

// Starts the Wine process with its output on the pipes. It ends with this process however this one
// ends, even by SIGKILL: the kernel sends it SIGKILL when its parent goes (wine runs the Windows
// program in the process it starts as, so the signal reaches the program itself).
int startWine(const std::string& wine, std::vector<char*>& argv, int out, int err, pid_t& child) {
    const pid_t parent = getpid();
    child = fork();
    if (child < 0) return errno;
    if (child == 0) {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
        for (const int number : {SIGINT, SIGTERM, SIGHUP}) std::signal(number, SIG_DFL);
        if (dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        execve(wine.c_str(), argv.data(), environ);
        _exit(127);
    }
    return 0;
}

// Whether the Windows simulator is a Windows program at all: a file that begins with "MZ".
bool looksLikeAProgram(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char magic[2] = {};
    const bool read = std::fread(magic, 1, 2, file) == 2;
    std::fclose(file);
    return read && magic[0] == 'M' && magic[1] == 'Z';
}

// Makes a missing prefix before the run, quietly: Wine tells of its first start in lines of its own
// (a 32-bit rundll32 it cannot open, say) that have nothing to do with the run.
bool makePrefix(const std::string& wine, const std::string& prefix, std::ostream& err) {
    std::vector<std::string> words{wine, "wineboot", "-i"};
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t child = 0;
    const int failed = startWine(wine, argv, quiet, quiet, child);
    close(quiet);
    int status = 0;
    while (failed == 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (failed != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        err << "cinderhoof-sim run --asi: Wine could not make the prefix " << prefix << " (run WINEPREFIX=" << prefix
            << " wineboot -i to see why)\n";
        return false;
    }
    return true;
}

// The exit code the Windows build wrote as it ended, when it did.
std::optional<int> verdictIn(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return std::nullopt;
    char text[16] = {};
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    char* end = nullptr;
    const long code = std::strtol(text, &end, 10);
    if (!read || end == text || code < 0 || code > 255) return std::nullopt;
    return static_cast<int>(code);
}

// The verdict files of runs lie in a folder of this user's in the system's temporary folder, each
// named after its launcher's process id. One whose launcher is gone (ended by SIGKILL, which leaves
// it) is removed as the next run starts, so none pile up.
std::string makeVerdictFile(std::string& problem) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(std::filesystem::temp_directory_path(error), error) /
                                         ("cinderhoof-verdicts-" + std::to_string(getuid()));
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        problem = folder.string() + ": " + std::strerror(errno);
        return {};
    }
    struct stat own {};
    if (lstat(folder.c_str(), &own) != 0 || !S_ISDIR(own.st_mode) || own.st_uid != getuid()) {
        problem = folder.string() + " is not a folder of this user's";
        return {};
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("verdict-")) continue;
        const long pid = std::strtol(name.c_str() + 8, nullptr, 10);
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::filesystem::remove(entry.path(), error);
        }
    }
    std::string path = (folder / ("verdict-" + std::to_string(getpid()) + "-XXXXXX")).string();
    const int fd = mkstemp(path.data());
    if (fd < 0) {
        problem = folder.string() + ": " + std::strerror(errno);
        return {};
    }
    close(fd);
    return path;
}

}  // namespace

std::optional<int> playDllElsewhere(const std::vector<std::string>& runArguments, const std::string& asiPath,
                                    std::ostream& err) {
    const std::string wine = onPath("wine");
    if (wine.empty()) {
        err << "cinderhoof-sim run --asi: Wine is not installed (no 'wine' on PATH): the DLL runs under Wine; "
               "install it (tools/setup does) and run again\n";
        return 2;
    }
    const std::string runner = windowsBuild();
    std::error_code error;
    const char* configured = std::getenv("CINDERHOOF_WINDOWS_SIM");
    const bool named = configured != nullptr && *configured != 0;
    if (std::filesystem::exists(runner, error) && !looksLikeAProgram(runner)) {
        err << "cinderhoof-sim run --asi: " << (named ? "CINDERHOOF_WINDOWS_SIM names " : "") << runner
            << ", which is not a Windows program: name the cinderhoof-sim.exe the windows preset builds "
               "(build/windows/cinderhoof-sim.exe)"
            << (named ? ", or unset CINDERHOOF_WINDOWS_SIM" : "") << "\n";
        return 2;
    }
    if (!std::filesystem::exists(runner, error)) {
        err << "cinderhoof-sim run --asi: the Windows build of cinderhoof-sim is missing (looked for " << runner
            << "): build it with 'cmake --preset windows && cmake --build --preset windows --target "
               "cinderhoof-sim-windows' (5 to 6 minutes on two cores the first time), or name one in "
               "CINDERHOOF_WINDOWS_SIM\n";
        return 2;
    }
    std::string noPrefix;
    const std::string prefix = winePrefix(&noPrefix).string();
    if (prefix.empty()) {
        err << "cinderhoof-sim run --asi: " << noPrefix << ", or name a Wine prefix in WINEPREFIX\n";
        return 2;
    }
    if (const char* given = std::getenv("WINEPREFIX"); given != nullptr && *given != 0) {
        if (!std::filesystem::path(given).is_absolute()) {
            err << "cinderhoof-sim run --asi: WINEPREFIX=" << given
                << " is not an absolute path, which Wine needs: give it as "
                << (std::filesystem::current_path(error) / given).string()
                << ", or unset it to use the project's own\n";
            return 2;
        }
        if (std::filesystem::exists(given, error) && !std::filesystem::is_directory(given, error)) {
            err << "cinderhoof-sim run --asi: WINEPREFIX=" << given
                << " is a file, not a folder: name a folder for the Wine prefix (made when missing), or unset it to "
                   "use the project's own\n";
            return 2;
        }
    }
    if (const std::string problem = dllProblem(asiPath); !problem.empty()) {
        err << "cinderhoof-sim run --asi: " << problem << '\n';
        return 2;
    }
    if (std::getenv("WINEDEBUG") == nullptr) setenv("WINEDEBUG", "-all", 1);
    setenv("WINEPREFIX", prefix.c_str(), 1);
    if (!std::filesystem::exists(prefix + "/drive_c", error)) {
        err << "cinderhoof-sim run --asi: making the Wine prefix " << prefix
            << " for the first run (a few seconds to half a minute; WINEPREFIX names another)\n";
        std::filesystem::create_directories(std::filesystem::path(prefix).parent_path(), error);
        if (!makePrefix(wine, prefix, err)) return 2;
    }
    const bool rootDrive = workingFolderOnRootDrive();
    std::vector<std::string> words{wine, runner, "run"};
    for (const std::string& argument : runArguments) words.push_back(forWine(argument, rootDrive));
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (isatty(STDERR_FILENO) != 0) setenv("CINDERHOOF_ERRORS_ON_TERMINAL", "1", 1);

    // The Windows build writes its exit code here as it ends: a Wine process that ends without it
    // (its server gone, or interrupted) never passes for a verdict.
    std::string verdictProblem;
    std::string verdictPath = makeVerdictFile(verdictProblem);
    if (verdictPath.empty()) {
        err << "cinderhoof-sim run --asi: cannot make a file for the run's verdict in the system's temporary folder: "
            << verdictProblem << ": check that it is writable (TMPDIR names another)\n";
        return 2;
    }
    setenv("CINDERHOOF_VERDICT_FILE", ("Z:" + verdictPath).c_str(), 1);
    struct VerdictFile {
        const std::string& path;
        ~VerdictFile() { unlink(path.c_str()); }
    } verdictFile{verdictPath};

    // The output comes through pipes, never a terminal: on one, Wine's console would break lines at
    // its width and the bytes would differ from the native run's.
    int out[2];
    int errPipe[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        err << "cinderhoof-sim run --asi: cannot make a pipe for Wine's output: " << std::strerror(errno) << '\n';
        return 2;
    }
    std::cout.flush();
    err.flush();
    pid_t child = 0;
    watchEndingSignals();
    // Output and errors bound for one terminal share one pipe, which keeps their order: the progress
    // line's erasure then comes before the summary, as natively.
    struct stat outStat {};
    struct stat errStat {};
    const bool oneTerminal = isatty(STDOUT_FILENO) != 0 && isatty(STDERR_FILENO) != 0 &&
                             fstat(STDOUT_FILENO, &outStat) == 0 && fstat(STDERR_FILENO, &errStat) == 0 &&
                             outStat.st_rdev == errStat.st_rdev;
    const int spawned = startWine(wine, argv, out[1], oneTerminal ? out[1] : errPipe[1], child);
    wineChild = child;
    close(out[1]);
    close(errPipe[1]);
    if (spawned != 0) {
        close(out[0]);
        close(errPipe[0]);
        err << "cinderhoof-sim run --asi: could not start " << wine << ": " << std::strerror(spawned) << '\n';
        return 2;
    }
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(errPipe[0], F_SETFL, O_NONBLOCK);

    // The output is relayed while the Wine server is watched: a Wine process whose server ended can
    // hang on a thread that waits for it, so a few seconds after the server went it is stopped.
    constexpr int pollMs = 100;
    constexpr auto serverGoneLimit = std::chrono::seconds(3);
    bool serverSeen = wineServerRunning().value_or(false);
    // Measured on the clock: poll returns early whenever output comes.
    bool serverGone = false;
    std::chrono::steady_clock::time_point serverGoneSince;
    bool stopped = false;
    int status = 0;
    bool outOpen = true;
    bool errOpen = true;
    // Once a signal asked this run to end, the Wine process gets two seconds to end on its interrupt.
    constexpr auto endingLimit = std::chrono::seconds(2);
    std::optional<std::chrono::steady_clock::time_point> endingSince;
    for (;;) {
        pollfd fds[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? errPipe[0] : -1, POLLIN, 0}};
        poll(fds, 2, pollMs);
        if (outOpen) outOpen = relay(out[0], 1);
        if (errOpen) errOpen = relay(errPipe[0], 2);
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) break;
        if (ended < 0 && errno != EINTR) {
            err << "cinderhoof-sim run --asi: lost track of the Wine process: " << std::strerror(errno) << "\n";
            return 2;
        }
        const std::optional<bool> running = wineServerRunning();
        serverSeen = serverSeen || running.value_or(false);
        if (serverSeen && running == false && !serverGone) serverGoneSince = std::chrono::steady_clock::now();
        serverGone = serverSeen && running == false;
        if (serverGone && std::chrono::steady_clock::now() - serverGoneSince >= serverGoneLimit) {
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            stopped = true;
            break;
        }
        if (endingSignal != 0 && !endingSince) {
            endingSince = std::chrono::steady_clock::now();
            kill(child, SIGINT);  // in case the signal came before the process had its id
        } else if (endingSince && std::chrono::steady_clock::now() - *endingSince >= endingLimit) {
            kill(child, SIGKILL);
        }
    }
    if (const int signal = endingSignal; signal != 0) {
        if (outOpen) relay(out[0], 1);
        if (errOpen) relay(errPipe[0], 2);
        err << "cinderhoof-sim run --asi: " << strsignal(signal)
            << ": the run on the DLL was stopped with this command, so nothing was checked\n";
        err.flush();
        unlink(verdictPath.c_str());
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    // What the process wrote before it ended is still in the pipes; a program it left behind that
    // holds them open is not waited for.
    if (outOpen) relay(out[0], 1);
    if (errOpen) relay(errPipe[0], 2);
    close(out[0]);
    close(errPipe[0]);

    const std::optional<int> verdict = verdictIn(verdictPath);
    if (stopped) {
        err << "cinderhoof-sim run --asi: the Wine server ended during the run (wineserver -k, or it crashed) and "
               "the Wine process hung without it, so it was stopped: the run has no verdict; run it again\n";
        return 2;
    }
    if (!WIFEXITED(status)) {
        err << "cinderhoof-sim run --asi: the Wine process was ended by signal " << WTERMSIG(status) << " ("
            << strsignal(WTERMSIG(status)) << ") before its verdict: nothing was checked; run it again\n";
        return 2;
    }
    if (!verdict || *verdict != WEXITSTATUS(status)) {
        err << "cinderhoof-sim run --asi: the Wine process ended (exit code " << WEXITSTATUS(status)
            << ") without giving its verdict: the Wine server ended or the process was interrupted during the run, "
               "so nothing was checked; run it again\n";
        return 2;
    }
    return *verdict;
}

bool playDllHere(const std::string&, const std::string&, RunOptions&, std::ostream& err) {
    err << "cinderhoof-sim run --asi: this build cannot load a Windows DLL\n";
    return false;
}

std::string windowsSimulatorPath() { return windowsBuild(); }

int endDllRun(int code) { return code; }

#endif

}  // namespace sim
