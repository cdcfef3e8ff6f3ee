// The record of one simulated run: its trace and the rule violations seen, each stamped with the
// frame and tick that the host last set. The world, the platform backend and the host all report
// here; only the host moves the clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/record/trace.h"

namespace sim {

Trace& trace();
const std::vector<std::string>& violations();

// Forgets the trace (its sinks too) and the violations; the trace is enabled again.
void resetRecord();
// The frame and tick that new records carry.
void setRecordClock(std::uint64_t frame, std::uint32_t tick);

// Something that happened, in plain words for the trace, with the event's numbers and texts for
// the readers that need more than the words.
void traceEvent(Event event, const std::string& detail, std::vector<std::uint64_t> args = {},
                std::vector<std::string> texts = {});
// The plug-in did something the game would not accept; every test fails on one.
void addViolation(const std::string& message);

}  // namespace sim
