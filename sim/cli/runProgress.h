// Progress of a long run on the terminal: a line on stderr that tells how far the simulated time has
// come, shown only when stderr is a terminal and the run has taken more than a couple of seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace sim {

class RunProgress {
public:
    RunProgress(std::string name, std::uint64_t frames, std::uint32_t frameMs);
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;
    ~RunProgress();

    // Called at the end of every frame; cheap except every few hundred frames.
    void frameDone(std::uint64_t frame);
    // Clears the line, so the run's own output starts on a clean one.
    void finish();

private:
    using Clock = std::chrono::steady_clock;
    std::string name_;
    std::uint64_t frames_;
    std::uint32_t frameMs_;
    bool terminal_;
    bool shown_ = false;
    Clock::time_point start_;
    Clock::time_point lastShown_;
};

}  // namespace sim
