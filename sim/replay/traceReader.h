// Reading a diagnostic trace (Cinderhoof-trace.bin): its header, its frames' blocks in order (the
// latest part when the writing went round the cap), and each block's records decoded.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostic/sha256.h"
#include "diagnostic/traceFormat.h"

namespace sim::replay {

// One record as the recorder wrote it; which fields hold what depends on the tag (traceFormat.h).
struct TraceEntry {
    traceFormat::Tag tag = traceFormat::Tag::end;
    std::uint64_t frame = 0;  // the frame whose block holds it
    // A native: its row in the recorder's table (-1 for one it lacks) and hash.
    int native = -1;
    std::uint64_t hash = 0;
    // Arguments: a value slot, or a text (textNull for a null pointer), or an out-pointer's presence.
    struct Argument {
        char kind = 'v';  // v, s, 4 or V as in the recorder's table
        std::uint64_t value = 0;
        std::string text;
        bool textNull = false;
    };
    std::vector<Argument> arguments;
    std::vector<std::uint64_t> results;
    std::string resultText;  // a text result
    bool resultTextNull = false;
    std::vector<std::vector<std::uint64_t>> outContents;  // per present out-pointer, in order
    // Every other record's numbers and texts, in the order the recorder wrote them.
    std::vector<std::int64_t> numbers;
    std::vector<std::string> texts;
    std::vector<bool> textsNull;
};

struct TraceFile {
    std::uint32_t version = 0;
    bool wrapped = false;
    std::uint64_t cap = 0;
    Sha256 dll{};
    std::vector<TraceEntry> entries;  // the kept frames' records, oldest first
    std::uint64_t firstFrame = 0;
    std::uint64_t lastFrame = 0;
    bool whole = false;  // the last block ends with the end record: the plug-in was unloaded
    // Set when the trace cannot be read as a whole: what is wrong, where, and up to which frame its
    // records are sound (then entries holds those).
    bool damaged = false;
    bool otherVersion = false;
    std::string problem;
    // Why the recording ended before the script did, when the trace says: a frame too large for the cap.
    std::string ended;
};

// Reads and decodes the whole file; problems are described in the result, never thrown.
TraceFile readTraceFile(const std::string& path);

std::string hexDigest(const Sha256& digest);

}  // namespace sim::replay
