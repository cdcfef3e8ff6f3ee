// Where a run on a Windows DLL happens: under Wine, in the Windows build of this command.
#include "sim/cli/asiRun.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "sim/cli/cacheFolder.h"
#include "sim/cli/commandLine.h"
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

// The first existing file of: $CINDERHOOF_WINDOWS_SIM, cinderhoof-sim.exe next to this program, the
// one the windows preset builds for this source tree.
std::string windowsSimulatorPath() {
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

namespace {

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

int refuse(std::ostream& err, const std::string& why) { return refuseCommand(err, "run --asi", why); }

// The Wine prefix the run happens in: the one WINEPREFIX names, else wine-prefix in the project's
// cache folder, which the Wine tests use as well, so that a run never lands among the user's own
// Wine programs. Empty, with the reason in `problem`, when WINEPREFIX names no folder Wine can use
// or, without it, there is no cache folder either.
std::filesystem::path winePrefix(std::string& problem) {
    if (const char* named = std::getenv("WINEPREFIX"); named != nullptr && *named != 0) {
        std::error_code error;
        if (!std::filesystem::path(named).is_absolute()) {
            problem = "WINEPREFIX=" + std::string(named) + " is not an absolute path, which Wine needs: give it as " +
                      (std::filesystem::current_path(error) / named).string() +
                      ", or unset it to use the project's own";
        } else if (std::filesystem::exists(named, error) && !std::filesystem::is_directory(named, error)) {
            problem = "WINEPREFIX=" + std::string(named) +
                      " is a file, not a folder: name a folder for the Wine prefix (made when missing), or unset it to "
                      "use the project's own";
        }
        return problem.empty() ? std::filesystem::path(named) : std::filesystem::path();
    }
    const CacheFolder cache = projectCacheFolder();
    if (cache.path.empty()) {
        problem = cache.problem + ", or name a Wine prefix in WINEPREFIX";
        return {};
    }
    return cache.path / "wine-prefix";
}

// Wine shows the Unix root as drive Z:. When the working folder lies on Z: as well (not inside
// another drive, such as the prefix's drive_c), Wine reads "/work/t.txt" as Z:\work\t.txt, so an
// absolute path goes as it is and every message names it as the native run does; otherwise it
// goes with Z: in front.
bool workingFolderOnRootDrive(const std::filesystem::path& prefix) {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::canonical(std::filesystem::current_path(error), error);
    const std::filesystem::path devices = prefix / "dosdevices";
    std::vector<std::filesystem::path> roots;
    if (std::filesystem::is_directory(devices, error)) {
        for (const auto& entry : std::filesystem::directory_iterator(devices, error)) {
            const std::string name = entry.path().filename().string();
            if (name.size() == 2 && name[1] == ':') roots.push_back(std::filesystem::canonical(entry.path(), error));
        }
    } else {
        roots.push_back(prefix / "drive_c");  // what Wine makes when it creates the prefix
    }
    for (const std::filesystem::path& root : roots) {
        if (root.empty() || root == root.root_path()) continue;
        const auto [rootEnd, hereAt] = std::mismatch(root.begin(), root.end(), here.begin(), here.end());
        if (rootEnd == root.end()) return false;
    }
    return true;
}

// Whether the Wine server of the prefix runs: it holds a lock on the file "lock" in its folder,
// server-DEVICE-INODE after the prefix's device and inode, which lies in /tmp/.wine-UID or (as
// Debian's Wine makes it) in a folder /tmp/wine-XXXXXX of its own. None when the prefix is missing.
std::optional<bool> wineServerRunning(const std::filesystem::path& prefixPath) {
    struct stat prefix {};
    if (stat(prefixPath.c_str(), &prefix) != 0) return std::nullopt;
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

// Starts Wine with the words (its path first) and its output on the descriptors; the error number
// when it could not. It ends with this process however this one ends, even by SIGKILL: the kernel
// sends it SIGKILL when its parent goes (wine runs the Windows program in the process it starts as,
// so the signal reaches the program itself).
int startWine(std::vector<std::string> words, int out, int err, pid_t& child) {
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    child = fork();
    if (child < 0) return errno;
    if (child == 0) {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
        for (const int number : endingSignals) std::signal(number, SIG_DFL);
        if (dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        execve(argv[0], argv.data(), environ);
        _exit(127);
    }
    return 0;
}

// Whether the Windows simulator is a Windows program at all: a file that begins with "MZ".
bool looksLikeAProgram(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;  // a pipe is never opened: it would wait
    std::ifstream file(path, std::ios::binary);
    char magic[2] = {};
    return file.read(magic, 2) && magic[0] == 'M' && magic[1] == 'Z';
}

// Makes the missing prefix WINEPREFIX names before the run, quietly: Wine tells of its first start
// in lines of its own (a 32-bit rundll32 it cannot open, say) that have nothing to do with the run.
bool makePrefix(const std::string& wine) {
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t child = 0;
    const int failed = startWine({wine, "wineboot", "-i"}, quiet, quiet, child);
    close(quiet);
    int status = 0;
    while (failed == 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return failed == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The exit code the Windows build wrote as it ended, when it did.
std::optional<int> verdictIn(const std::string& path) {
    std::ifstream file(path);
    int code = -1;
    if (!(file >> code) || code < 0 || code > 255) return std::nullopt;
    return code;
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
        return refuse(err,
                      "Wine is not installed (no 'wine' on PATH): the DLL runs under Wine; install it (tools/setup "
                      "does) and run again");
    }
    const std::string runner = windowsSimulatorPath();
    std::error_code error;
    const char* configured = std::getenv("CINDERHOOF_WINDOWS_SIM");
    const bool named = configured != nullptr && *configured != 0;
    if (std::filesystem::exists(runner, error) && !looksLikeAProgram(runner)) {
        return refuse(err,
                      (named ? "CINDERHOOF_WINDOWS_SIM names " : "") + runner +
                          ", which is not a Windows program: name the cinderhoof-sim.exe the windows preset builds "
                          "(build/windows/cinderhoof-sim.exe)" +
                          (named ? ", or unset CINDERHOOF_WINDOWS_SIM" : ""));
    }
    if (!std::filesystem::exists(runner, error)) {
        return refuse(err, "the Windows build of cinderhoof-sim is missing (looked for " + runner +
                               "): build it with 'cmake --preset windows && cmake --build --preset windows --target "
                               "cinderhoof-sim-windows' (5 to 6 minutes on two cores the first time), or name one in "
                               "CINDERHOOF_WINDOWS_SIM");
    }
    std::string noPrefix;
    const std::filesystem::path prefix = winePrefix(noPrefix);
    if (prefix.empty()) return refuse(err, noPrefix);
    if (const std::string problem = dllProblem(asiPath); !problem.empty()) return refuse(err, problem);
    if (std::getenv("WINEDEBUG") == nullptr) setenv("WINEDEBUG", "-all", 1);
    setenv("WINEPREFIX", prefix.c_str(), 1);
    if (!std::filesystem::exists(prefix / "drive_c", error)) {
        err << "cinderhoof-sim run --asi: making the Wine prefix " << prefix.string()
            << " for the first run (a few seconds to half a minute; WINEPREFIX names another)\n";
        std::filesystem::create_directories(prefix.parent_path(), error);
        if (!makePrefix(wine)) {
            return refuse(err, "Wine could not make the prefix " + prefix.string() +
                                   " (run WINEPREFIX=" + prefix.string() + " wineboot -i to see why)");
        }
    }
    const bool rootDrive = workingFolderOnRootDrive(prefix);
    std::vector<std::string> words{wine, runner, "run"};
    for (const std::string& argument : runArguments) {
        words.push_back(argument.starts_with("/") && !rootDrive ? "Z:" + argument : argument);
    }
    if (isatty(STDERR_FILENO) != 0) setenv("CINDERHOOF_ERRORS_ON_TERMINAL", "1", 1);

    // The Windows build writes its exit code here as it ends: a Wine process that ends without it
    // (its server gone, or interrupted) never passes for a verdict.
    std::string verdictProblem;
    std::string verdictPath = makeVerdictFile(verdictProblem);
    if (verdictPath.empty()) {
        return refuse(err, "cannot make a file for the run's verdict in the system's temporary folder: " +
                               verdictProblem + ": check that it is writable (TMPDIR names another)");
    }
    setenv("CINDERHOOF_VERDICT_FILE", ("Z:" + verdictPath).c_str(), 1);
    struct VerdictFile {
        const std::string& path;
        ~VerdictFile() { unlink(path.c_str()); }
    } verdictFile{verdictPath};

    // The output comes through pipes, never a terminal: on one, Wine's console would break lines at
    // its width and the bytes would differ from the native run's.
    int pipes[2][2];  // the output's and the errors', each relayed to the same descriptor here
    if (pipe2(pipes[0], O_CLOEXEC) != 0 || pipe2(pipes[1], O_CLOEXEC) != 0) {
        return refuse(err, std::string("cannot make a pipe for Wine's output: ") + std::strerror(errno));
    }
    std::cout.flush();
    err.flush();
    pid_t child = 0;
    catchEndingSignals(passOnSignal);
    // Output and errors bound for one terminal share one pipe, which keeps their order: the progress
    // line's erasure then comes before the summary, as natively.
    struct stat outStat {};
    struct stat errStat {};
    const bool oneTerminal = isatty(STDOUT_FILENO) != 0 && isatty(STDERR_FILENO) != 0 &&
                             fstat(STDOUT_FILENO, &outStat) == 0 && fstat(STDERR_FILENO, &errStat) == 0 &&
                             outStat.st_rdev == errStat.st_rdev;
    const int spawned = startWine(words, pipes[0][1], oneTerminal ? pipes[0][1] : pipes[1][1], child);
    wineChild = child;
    for (const auto& ends : pipes) close(ends[1]);
    if (spawned != 0) {
        for (const auto& ends : pipes) close(ends[0]);
        return refuse(err, "could not start " + wine + ": " + std::strerror(spawned));
    }
    for (const auto& ends : pipes) fcntl(ends[0], F_SETFL, O_NONBLOCK);
    bool flowing[2] = {true, true};
    const auto relayBoth = [&pipes, &flowing] {
        for (int i = 0; i < 2; ++i) {
            if (flowing[i]) flowing[i] = relay(pipes[i][0], i + 1);
        }
    };

    // The output is relayed while the Wine server is watched: a Wine process whose server ended can
    // hang on a thread that waits for it, so a few seconds after the server went it is stopped.
    constexpr int pollMs = 100;
    constexpr auto serverGoneLimit = std::chrono::seconds(3);
    bool serverSeen = wineServerRunning(prefix).value_or(false);
    // Measured on the clock: poll returns early whenever output comes.
    bool serverGone = false;
    std::chrono::steady_clock::time_point serverGoneSince;
    bool stopped = false;
    int status = 0;
    // Once a signal asked this run to end, the Wine process gets two seconds to end on its interrupt.
    constexpr auto endingLimit = std::chrono::seconds(2);
    std::optional<std::chrono::steady_clock::time_point> endingSince;
    for (;;) {
        pollfd fds[2] = {{flowing[0] ? pipes[0][0] : -1, POLLIN, 0}, {flowing[1] ? pipes[1][0] : -1, POLLIN, 0}};
        poll(fds, 2, pollMs);
        relayBoth();
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) break;
        if (ended < 0 && errno != EINTR) {
            return refuse(err, std::string("lost track of the Wine process: ") + std::strerror(errno));
        }
        const std::optional<bool> running = wineServerRunning(prefix);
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
    // What the process wrote before it ended is still in the pipes; a program it left behind that
    // holds them open is not waited for.
    relayBoth();
    for (const auto& ends : pipes) close(ends[0]);
    if (const int signal = endingSignal; signal != 0) {
        err << "cinderhoof-sim run --asi: " << strsignal(signal)
            << ": the run on the DLL was stopped with this command, so nothing was checked\n";
        err.flush();
        unlink(verdictPath.c_str());
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }

    const std::optional<int> verdict = verdictIn(verdictPath);
    if (stopped) {
        return refuse(err, "the Wine server ended during the run (wineserver -k, or it crashed) and the Wine process "
                           "hung without it, so it was stopped: the run has no verdict; run it again");
    }
    if (!WIFEXITED(status)) {
        return refuse(err, "the Wine process was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                               strsignal(WTERMSIG(status)) + ") before its verdict: nothing was checked; run it again");
    }
    if (!verdict || *verdict != WEXITSTATUS(status)) {
        return refuse(err, "the Wine process ended (exit code " + std::to_string(WEXITSTATUS(status)) +
                               ") without giving its verdict: the Wine server ended or the process was interrupted "
                               "during the run, so nothing was checked; run it again");
    }
    return *verdict;
}

bool playDllHere(const std::string&, const std::string&, RunOptions&, std::ostream& err) {
    err << "cinderhoof-sim run --asi: this build cannot load a Windows DLL\n";
    return false;
}

int endDllRun(int code) { return code; }

#endif

}  // namespace sim
