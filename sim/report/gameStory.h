// A game's trace told as a run's story: the diagnostic trace holds the plug-in's calls and the
// game's answers, and neither samples of the plug-in's state nor names of the world, so both are
// told from the calls, as the shipped DLL's runs are.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "sim/record/trace.h"
#include "sim/report/runStory.h"

namespace sim {

// What a game's story is told with: the frames' length found and how many frames.
struct GameFrames {
    std::uint32_t frameMs = 33;
    std::uint64_t frames = 1;
    // Given by the caller when the trace has lost the script's start (its writing went round the
    // cap): the script's first tick count, from which its frames and times are told as the run's.
    std::optional<std::uint32_t> scriptFirstTick;
    std::uint32_t firstAnswer = 0;  // the first tick count the kept records hold, 0 for none
    // Likewise: the plug-in's state at the first kept frame's start, so that nothing of the lost part
    // (a counter already at 5, a transformation long begun) is told as happening in the kept one.
    bool startsTransformed = false;
    std::int32_t startCounter = 0;
};

// One pass over a game's records from the first, each handed to the function given; false when the
// records could not be read through (the caller knows why). A trace is read a frame at a time, so a
// story is told in passes rather than from records kept in memory.
using GameRecordPass = std::function<bool(const std::function<void(TraceRecord&)>&)>;

// A trace counts the script's waits, and one wait may last many of the game's frames (the sequence
// waits seconds at a time), so its records' frames are numbered again as the game's: by the tick
// counts the plug-in was answered and the time each wait asked for, over the most common time
// between two of its frames. Two passes: the frames' length, then their count.
bool numberGameFrames(const GameRecordPass& pass, GameFrames& frames);

// Tells the records to the sink, numbered as the game's frames, with the names and the state at each
// frame's end their calls give, then the run's end (frames played, no expectations).
bool tellGameStory(const GameRecordPass& pass, const GameFrames& frames, StorySink& sink);

// The title a game's story goes by, in the picture and the story file's header.
constexpr const char* gameStoryName = "a game's diagnostic trace";

}  // namespace sim
