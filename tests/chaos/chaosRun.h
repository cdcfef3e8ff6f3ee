// One seeded chaos run: random keys, settings files and their edits, peds, camera poses and game
// faults thrown at the real script loop, in the simulator or in the shipped .asi under Wine, with the
// invariants that must survive all of them checked after every frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/chaos/chaosTarget.h"

namespace chaos {

struct RunOptions {
    std::uint64_t seed = 1;
    std::uint64_t frames = 10000;  // random frames and the quiet tail together
    bool verbose = false;          // print every event as it is thrown
    std::string tracePath;         // when set, the whole trace of the run is kept and written here
};

struct RunFailure {
    std::uint64_t seed = 0;
    std::uint64_t frame = 0;
    std::uint32_t tick = 0;
    std::string invariant;
    std::string detail;
    std::vector<std::string> recentEvents;  // the last events thrown before the failure
};

struct RunSummary {
    std::uint64_t framesRun = 0;
    std::uint64_t loopFrames = 0;         // frames in which the script ran its loop to the end
    std::uint64_t transformedFrames = 0;  // of those, transformed ones
    std::uint64_t sequences = 0;          // transformation sequences started
    std::uint64_t events = 0;
    std::uint64_t absorptions = 0;  // rolls for bullets and spat bullets the count was kept through
    std::uint64_t spits = 0;
    bool tailChecked = false;  // the quiet tail reached the loop and checked memory
    std::optional<RunFailure> failure;
};

RunSummary runChaos(const RunOptions& options, Target& target);

}  // namespace chaos
