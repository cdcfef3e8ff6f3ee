// Reading a diagnostic trace (Cinderhoof-trace.bin): the file checked once through (its header, its
// frames' blocks in order, the latest part when the writing went round the cap, every record
// decoded against the format and the natives' list), then read again frame by frame, so that memory
// holds one frame whatever the trace's length.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "diagnostic/sha256.h"
#include "diagnostic/traceFormat.h"

namespace sim::replay {

// One record as the recorder wrote it; which fields hold what depends on the tag (traceFormat.h).
// Every field has its initialiser, so that an entry is made with designated initialisers.
struct TraceEntry {
    traceFormat::Tag tag = traceFormat::Tag::end;
    std::uint64_t frame = 0;  // the frame whose block holds it
    std::uint64_t hash = 0;   // a native's
    // Arguments: a value slot, or a text (textNull for a null pointer), or an out-pointer's presence.
    struct Argument {
        char kind = 'v';  // v, s, 4 or V as in the recorder's table
        std::uint64_t value = 0;
        std::string text;
        bool textNull = false;
        bool operator==(const Argument&) const = default;
    };
    std::vector<Argument> arguments{};
    std::vector<std::uint64_t> results{};
    std::string resultText{};  // a text result
    bool resultTextNull = false;
    std::vector<std::vector<std::uint64_t>> outContents{};  // per present out-pointer, in order
    // Every other record's numbers and texts, in the order the recorder wrote them.
    std::vector<std::int64_t> numbers{};
    std::vector<std::string> texts{};
    std::vector<bool> textsNull{};
};

// What checking a trace found: its header, which frames it keeps and where, and the first problem.
struct TraceFile {
    std::string path;
    bool wrapped = false;
    std::uint64_t cap = 0;
    Sha256 dll{};
    std::uint64_t firstFrame = 0;
    std::uint64_t lastFrame = 0;
    bool fromScriptStart = false;  // the first kept record is the script's start
    // When it is not: the script's first tick count, as the first kept frame recorded it, if any.
    std::optional<std::uint32_t> scriptFirstTick;
    // And the plug-in's state at that frame's start, as recorded: whether transformed, the counter.
    bool startsTransformed = false;
    std::int32_t startCounter = 0;
    bool whole = false;  // the last block ends with the end record: the plug-in was unloaded
    // Set when the trace cannot be read as a whole: what is wrong and where; the runs then hold the
    // sound frames before the damage, if any.
    bool damaged = false;
    bool otherVersion = false;
    std::string problem;  // also set, with damaged false, for a trace cut short by a crash
    // What to do about a trace that cannot be read.
    std::string advice = "ask for the trace again, copied whole";
    // Why the recording ended before the script did, when the trace says: a frame too large for the cap.
    std::string ended;
    // The kept blocks in reading order: one run, or two after the writing went round the cap (the
    // older frames further on in the file first, then the newer from the start of the body).
    struct Run {
        std::uint64_t from = 0;
        std::uint64_t to = 0;
    };
    std::vector<Run> runs;
};

// Checks the file through; problems are described in the result, never thrown.
TraceFile checkTraceFile(const std::string& path);

// Reads a checked trace's frames in order, one block at a time.
class TraceFrames {
public:
    explicit TraceFrames(const TraceFile& trace);
    // The next frame's records, or false after the last frame and when the file no longer reads as
    // it did when checked (problem() then says so).
    bool next(std::vector<TraceEntry>& entries);
    const std::string& problem() const { return problem_; }

    // Where the next frame is read from, to come back to it.
    struct Position {
        std::size_t run = 0;
        std::uint64_t offset = 0;
    };
    Position position() const { return at_; }
    void seek(const Position& position) { at_ = position; }

private:
    const TraceFile& trace_;
    std::ifstream in_;
    std::vector<std::uint8_t> payload_;
    Position at_;
    std::string problem_;
};

// Why a trace that is not whole ends where it does, for a message: the note of a frame too large for
// the cap, where the writing was cut, or a crash or a copy taken while the game ran.
std::string whyCutShort(const TraceFile& trace);

std::string hexDigest(const Sha256& digest);

}  // namespace sim::replay
