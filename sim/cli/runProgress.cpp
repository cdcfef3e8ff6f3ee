// The progress line of a long run: simulated seconds done, the share of the run and the wall time left.
#include "sim/cli/runProgress.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace sim {
namespace {

constexpr auto quietFor = std::chrono::seconds(2);  // runs shorter than this show nothing
constexpr auto everyUpdate = std::chrono::milliseconds(250);
constexpr std::uint64_t framesBetweenLooks = 256;  // the clock is read this seldom

}  // namespace

RunProgress::RunProgress(std::string name, std::uint64_t frames, std::uint32_t frameMs)
    : name_(std::move(name)),
      frames_(frames),
      frameMs_(frameMs),
      // Under Wine the output reaches the terminal through the native command's pipe, which says so.
      terminal_(isatty(STDERR_FILENO) != 0 || std::getenv("CINDERHOOF_ERRORS_ON_TERMINAL") != nullptr),
      start_(Clock::now()),
      lastShown_(start_) {}

RunProgress::~RunProgress() { finish(); }

void RunProgress::frameDone(std::uint64_t frame) {
    if (!terminal_ || frame % framesBetweenLooks != 0 || frames_ == 0) return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < quietFor || now - lastShown_ < everyUpdate) return;
    lastShown_ = now;
    shown_ = true;
    const double done = static_cast<double>(frame) / static_cast<double>(frames_);
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    const double left = done > 0 ? elapsed * (1 - done) / done : 0;
    std::fprintf(stderr, "\rplaying %s: %.0f of %.0f s simulated (%.0f%%), about %.0f s left   ", name_.c_str(),
                 static_cast<double>(frame) * frameMs_ / 1000.0, static_cast<double>(frames_) * frameMs_ / 1000.0,
                 done * 100.0, left);
    std::fflush(stderr);
}

void RunProgress::finish() {
    if (!shown_) return;
    shown_ = false;
    std::fputs("\r\033[K", stderr);  // back to the line's start, and erase it
    std::fflush(stderr);
}

}  // namespace sim
