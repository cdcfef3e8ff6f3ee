// One frame's calls, summed up for the checks from what the interpreter read in them: how often the
// script did the things the checks count, what its first and last native meant, and the model check
// that followed a switch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "sim/calls/pluginCalls.h"
#include "sim/record/trace.h"

namespace chaos {

struct FrameCalls {
    std::size_t counterDraws = 0;
    std::size_t invincibleQueries = 0;
    std::size_t lights = 0;
    std::size_t natives = 0;
    std::size_t sequenceStarts = 0;
    bool globalPtr = false;
    sim::PluginDeed first;                     // what the frame's first native meant
    sim::PluginDeed last;                      // and its last
    const char* lastName = nullptr;            // the last native's name, for a failure's report
    std::optional<std::uint32_t> switchCheck;  // the model read back after a post-switch step
};

// Adds one record of the frame, with what the interpreter read in it.
void addToFrame(FrameCalls& calls, const sim::TraceRecord& record, const sim::PluginDeed& deed);

}  // namespace chaos
