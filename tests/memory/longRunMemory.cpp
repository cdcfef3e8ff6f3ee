// Memory of long runs: plays the same scenario (a transformed player soaking up two peds' fire and
// spitting it back) for a simulated minute and a simulated hour through cinderhoof-sim, and compares
// the peak resident memory of the two child processes. The hour must stay within 1.5 times the minute.
// Usage: cinderhoof_long_run_memory CINDERHOOF_SIM WORK_DIR
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr double mostRatio = 1.5;

const char* const scenario =
    R"(# The player turns, two bandits keep firing, the player keeps spitting their bullets back.
frame 20ms
calendar 1765000000
player position (0, 0, 2)
mount position (0, 0, 1)
weapon out
camera position (0, -4, 3)
camera rotation (-6.34, 0, 0)
box wall (-10, 20, 0) (10, 21, 8)
at 1s press ctrl
at 1.2s tap g
at 1.5s release ctrl
at 12s ped bandit1 position (-5, 12, 1)
at 12s ped bandit2 position (0, 14, 1)
at 12s ped bandit1 targets player
at 12s ped bandit2 targets player
at 12s ped bandit1 fires every 250ms spread 0.6
at 12s ped bandit2 fires every 300ms spread 0.6
at 13s press t
at 20s player holds trigger
expect transformed
expect model cinder_hoof
expect bullets > 100
)";

struct Child {
    int exitCode = -1;
    long peakKb = 0;
};

// Runs cinderhoof-sim on one file with its output thrown away; the child's peak resident set comes
// from wait4, so nothing of this process is counted.
Child play(const std::string& sim, const std::string& file, const std::string& svg) {
    Child result;
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return result;
    }
    if (pid == 0) {
        const int nowhere = open("/dev/null", O_WRONLY);
        dup2(nowhere, STDOUT_FILENO);
        const char* args[] = {sim.c_str(), "run", file.c_str(), "--svg", svg.c_str(), nullptr};
        execv(sim.c_str(), const_cast<char* const*>(args));
        std::perror("execv");
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        std::perror("wait4");
        return result;
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.peakKb = usage.ru_maxrss;  // kilobytes on Linux
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CINDERHOOF_SIM WORK_DIR\n", argv[0]);
        return 2;
    }
    const std::string sim = argv[1];
    const std::filesystem::path work = argv[2];
    std::filesystem::create_directories(work);
    const std::pair<const char*, const char*> lengths[] = {{"minute", "60s"}, {"hour", "3600s"}};
    long peak[2] = {};
    for (int i = 0; i < 2; ++i) {
        const std::string file = (work / (std::string(lengths[i].first) + ".txt")).string();
        std::ofstream(file) << scenario << "run " << lengths[i].second << '\n';
        const Child child = play(sim, file, (work / (std::string(lengths[i].first) + ".svg")).string());
        if (child.exitCode != 0) {
            std::fprintf(stderr, "the simulated %s did not pass (exit %d): run %s run %s to see why\n",
                         lengths[i].first, child.exitCode, sim.c_str(), file.c_str());
            return 1;
        }
        peak[i] = child.peakKb;
    }
    const double ratio = static_cast<double>(peak[1]) / static_cast<double>(peak[0]);
    std::printf("peak resident memory: a simulated minute %ld KB, a simulated hour %ld KB, ratio %.2f (at most %.1f)\n",
                peak[0], peak[1], ratio, mostRatio);
    if (ratio > mostRatio) {
        std::fprintf(stderr, "a simulated hour needs %.2f times the memory of a minute: something grows with the run\n",
                     ratio);
        return 1;
    }
    return 0;
}
