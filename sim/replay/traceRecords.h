// A diagnostic trace told as the simulator's own trace records (sim/record), so that whatever reads
// a run's record (the call logs, the timeline, the JSON lines) can read a game's.
#pragma once

#include <vector>

#include "sim/record/trace.h"
#include "sim/replay/traceReader.h"

namespace sim::replay {

// The trace's native calls and events in order. A record's frame is the trace's (frames counted by
// the script's waits) and its tick the last tick count the plug-in was answered, since the game's
// own clock is not in the trace. Answers that are no event of the simulator's (the tick count, the
// calendar time, the frames' recorded state) are left out.
std::vector<TraceRecord> toTraceRecords(const TraceFile& trace);

}  // namespace sim::replay
