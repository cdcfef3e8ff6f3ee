// Replaying a diagnostic trace on the native build of the plug-in: the plug-in runs on the calling
// thread, and each of its calls to the host or the platform must be the next one the trace holds
// and gets the answers recorded there. Keyboard messages are handed to its handler where they were
// recorded.
#pragma once

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "host/scriptHost.h"
#include "sim/replay/traceReader.h"

namespace sim::replay {

struct ReplayOutcome {
    int exitCode = 0;  // 0 the whole trace replayed, 1 a divergence
    std::string message;
};

// Plays the plug-in on the trace's records (the trace already read and found sound). Notes such as
// a key named after its messages went unrecorded go to notes as they are met.
ReplayOutcome replayTrace(const TraceFile& trace, std::ostream& notes);

// The seams in replayed form, for the simulator's seam dispatch while a replay runs.
#define SEAM(name, form, result, parameters, arguments) result replay##form parameters;
#include "diagnostic/seamList.h"

}  // namespace sim::replay
