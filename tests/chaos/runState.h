// What one chaos run keeps from frame to frame: its options and random stream, the target, the
// summary so far, the account of the plug-in's record, and what its events have left standing.
// Every part of the run (the events, the frame and its checks, the quiet tail) works on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/chaos/chaosRandom.h"
#include "tests/chaos/chaosRun.h"
#include "tests/chaos/frameCalls.h"
#include "tests/chaos/midFrameActions.h"
#include "tests/chaos/modelSlots.h"
#include "tests/chaos/traceAccount.h"

namespace chaos {

// Where the script stopped in a frame in which it ran.
enum class Park { Loop, Sequence, AnimWait, AssetWait };

struct RunState {
    RunState(const RunOptions& runOptions, Target& runTarget)
        : options(runOptions), random(runOptions.seed), target(runTarget) {}

    RunOptions options;
    Random random;
    Target& target;
    RunSummary summary;
    TraceAccount account;
    MidFrameActions midFrameActions;
    std::deque<std::string> recent;  // the last events thrown, for a failure's report

    std::set<unsigned long> heldKeys;
    std::vector<int> peds;   // peds the run added and has not removed
    std::vector<int> burst;  // a crowd of more than 1024 peds, while it stands
    std::uint64_t burstEnds = 0;
    std::uint64_t toggleBusyUntil = 0;
    int weapon = 0;
    int horse = 0;

    Park lastPark = Park::Loop;
    bool scribbledThisFrame = false;
    std::optional<Slots> keptSlots;  // what a model switch in progress must restore if it fails
    std::uint32_t switchTarget = 0;
    std::size_t frameStart = 0;  // the index of this frame's first trace record
    FrameCalls frameCalls;       // this frame's records as the interpreter read them
    bool checkingFrames = true;  // off in the quiet tail, whose trace is disabled
    bool quiet = false;          // the events have stopped
};

}  // namespace chaos
