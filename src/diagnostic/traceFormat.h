// The diagnostic build's trace file: its name, header and the tags of its records. The recorder in
// the diagnostic DLL writes it and cinderhoof-sim's replay reads it; both take every constant here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/settings.h"

namespace traceFormat {

// Beside Cinderhoof.ini, in the game's current directory.
constexpr const char* fileName = "Cinderhoof-trace.bin";
// Names another place for the trace, for the tests that fetch it from a run they cannot see into.
constexpr const char* fileVariable = "CINDERHOOF_TRACE_FILE";
constexpr std::uint32_t version = 1;
constexpr std::uint64_t defaultCapBytes = 64ull << 20;
// The cap is read once at start from this variable when it is set (for tests), else the default.
constexpr const char* capVariable = "CINDERHOOF_TRACE_CAP";
constexpr std::uint64_t smallestCap = 4096;

// The header, fixed size: magic, version, header size, the cap, the DLL's SHA-256.
constexpr char magic[16] = {'C', 'i', 'n', 'd', 'e', 'r', 'h', 'o', 'o', 'f', ' ', 't', 'r', 'a', 'c', 'e'};
constexpr std::size_t headerSize = 16 + 4 + 4 + 8 + 32;

// Each frame is one block: magic, payload length, frame number, CRC-32 of the payload, payload. A
// block is written whole once its frame ends, so a crash loses at most the frame in progress. When
// the next block would pass the cap the writing goes back to just after the header, overwriting the
// oldest frames: the file then holds the latest part, and a reader finds its blocks by their magic
// and CRC.
constexpr std::uint32_t blockMagic = 0x314D5246;  // "FRM1" read little-endian
constexpr std::size_t blockHeaderSize = 4 + 4 + 8 + 4;

// A frame's start holds the key code each key setting named at its last read (noKey for none) and,
// for a key, its record: as many as the settings table has key settings.
constexpr std::size_t countKeySettings() {
    std::size_t count = 0;
    for (const SettingRow& row : settingTable) {
        count += row.keyCode ? 1 : 0;
    }
    return count;
}
constexpr std::size_t keySettingCount = countKeySettings();
constexpr std::uint32_t noKey = 255;

// Global slots recorded when the plug-in obtains a script global: the slots it uses lie within.
constexpr std::uint32_t globalSlotCount = 64;
// Texts are read up to this many bytes.
constexpr std::size_t longestText = 4096;

// The records inside a block, each a tag byte and then its numbers as LEB128 varints (signed ones
// zigzag-encoded) and its texts as a length plus one (0 for a null pointer) and the bytes.
enum class Tag : std::uint8_t {
    scriptStart = 'S',     // the script begins; the start-up path follows
    frameStart = 'M',      // frame number, then the plug-in's state (see recorder.cpp): a resume point
    native = 'N',          // recorder's native index, argument count, arguments, results, out-pointer contents
    unknownNative = 'U',   // a hash the recorder's table lacks: hash, slots raw, three result slots
    wait = 'W',            // ms, then the script globals' slots changed since the last wait
    global = 'G',          // index, then its recorded slots
    peds = 'P',            // capacity, count, the handles written
    tick = 'T',            // the tick count answered
    calendar = 'C',        // the calendar seconds answered (zigzag)
    profileRead = 'R',     // section, key, default (zigzag), path, value
    profileWrite = 'w',    // section, key, value, path
    fileStatus = 'F',      // path, status
    errorMessage = 'E',    // code, size, the text written
    keyMessage = 'K',      // key, repeats, scan code, extended, alt, was down, is up, 1 and the tick or 0
    keyNamed = 'B',        // key code now named by the settings, and its record in the key table then
    scriptReturned = 'X',  // the script returned (a start-up stop)
    end = 'Z',             // the script was unregistered: the trace is whole
    frameOverCap = 'O',    // in place of a frame larger than the cap: its record's bytes; the recording ended
};

}  // namespace traceFormat
