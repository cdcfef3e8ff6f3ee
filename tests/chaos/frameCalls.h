// One frame's trace, summed up for the checks: how many of the calls that matter the script made,
// its first and last native, and the model check that followed a switch.
#pragma once

#include <cstddef>

#include "sim/record/trace.h"

namespace chaos {

struct FrameCalls {
    std::size_t drawText = 0;
    std::size_t invincibleQueries = 0;
    std::size_t lights = 0;
    std::size_t natives = 0;
    std::size_t sequenceStarts = 0;
    bool globalPtr = false;
    const sim::TraceRecord* first = nullptr;
    const sim::TraceRecord* last = nullptr;
    const sim::TraceRecord* verification = nullptr;  // the entityModel right after a post-switch step
};

// The trace's records from frameStart on.
FrameCalls frameCalls(std::size_t frameStart);

}  // namespace chaos
