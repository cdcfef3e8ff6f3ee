// A diagnostic trace told as a game's story, for the commands that tell it (report) or write it
// (convert): a pass over its records, read a frame at a time, and its frames as the game's.
#pragma once

#include <functional>
#include <string>

#include "sim/replay/traceReader.h"
#include "sim/replay/traceRecords.h"
#include "sim/report/gameStory.h"

namespace sim {

// A pass over the trace's records; `changed` says why one could not be read through (the file
// changed while it was read).
inline GameRecordPass passOver(const replay::TraceFile& trace, std::string& changed) {
    return [&trace, &changed](const std::function<void(TraceRecord&)>& take) {
        return replay::eachTraceRecord(trace, take, changed);
    };
}

// The trace's frames numbered as the game's, told from where the trace starts: a capped trace from
// its first kept frame's recorded state. False when a pass could not read the records through.
inline bool gameFramesOf(const replay::TraceFile& trace, const GameRecordPass& pass, GameFrames& frames) {
    frames.scriptFirstTick = trace.scriptFirstTick;
    frames.startsTransformed = trace.startsTransformed;
    frames.startCounter = trace.startCounter;
    return numberGameFrames(pass, frames);
}

}  // namespace sim
