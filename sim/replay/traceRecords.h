// A diagnostic trace told as the simulator's own trace records (sim/record), so that whatever reads
// a run's record (the call logs, the timeline, the JSON lines) can read a game's.
#pragma once

#include <functional>
#include <string>

#include "sim/record/trace.h"
#include "sim/replay/traceReader.h"

namespace sim::replay {

// Makes the trace's native calls and events, entry by entry. A record's frame is the trace's (frames
// counted by the script's waits) and its tick the last tick count the plug-in was answered, since
// the game's own clock is not in the trace; a key message's tick is the one its handler read.
// Answers that are no event of the simulator's (the tick count, the calendar time, the frames'
// recorded state) make none.
class TraceRecordMaker {
public:
    // Whether the entry makes a record, and then the record.
    bool make(const TraceEntry& entry, TraceRecord& record);

private:
    std::uint32_t tick_ = 0;
};

// Reads a checked trace through again, frame by frame, handing each record it makes to take; false,
// with the reader's problem, when the file no longer reads as it did.
bool eachTraceRecord(const TraceFile& trace, const std::function<void(TraceRecord&)>& take, std::string& problem);

}  // namespace sim::replay
