// The diagnostic build's trace file: its name, header, blocks and the fields of its records. The
// recorder in the diagnostic DLL writes it and cinderhoof-sim's trace reader reads it; both take
// every fact of the format from here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "input/settings.h"

namespace traceFormat {

// Beside Cinderhoof.ini, in the game's current directory.
constexpr const char* fileName = "Cinderhoof-trace.bin";
// Names another place for the trace, for the tests that fetch it from a run they cannot see into.
constexpr const char* fileVariable = "CINDERHOOF_TRACE_FILE";
constexpr std::uint32_t version = 2;
constexpr std::uint64_t defaultCapBytes = 64ull << 20;
// The cap is read once at start from this variable when it is set (for tests), else the default.
constexpr const char* capVariable = "CINDERHOOF_TRACE_CAP";
constexpr std::uint64_t smallestCap = 4096;

// The header, fixed size: magic, version, whether the writing went round the cap (0 or 1), the cap,
// the DLL's SHA-256, and the CRC-32 of all of it before the CRC (written again when the flag is).
constexpr char magic[16] = {'C', 'i', 'n', 'd', 'e', 'r', 'h', 'o', 'o', 'f', ' ', 't', 'r', 'a', 'c', 'e'};
constexpr std::size_t wrappedAt = 16 + 4;
constexpr std::size_t capAt = wrappedAt + 4;
constexpr std::size_t dllAt = capAt + 8;
constexpr std::size_t headerCrcAt = dllAt + 32;
constexpr std::size_t headerSize = headerCrcAt + 4;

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
// A native call's argument slots the recorder keeps: a record holds no more.
constexpr std::size_t argumentSlots = 64;
// Texts are read up to this many bytes.
constexpr std::size_t longestText = 4096;

// The records inside a block, each a tag byte and then its fields: numbers as LEB128 varints
// (signed ones zigzag-encoded), texts as their length plus one (0 for a null pointer) and the bytes.
enum class Tag : std::uint8_t {
    scriptStart = 'S',     // the script begins; the start-up path follows
    frameStart = 'M',      // the plug-in's state at a frame's start (see recorder.cpp): a resume point
    native = 'N',          // a call of a native in the list
    unknownNative = 'U',   // a call of a hash the list lacks
    wait = 'W',            // the script's wait, and the script globals' slots changed since the last
    global = 'G',          // the plug-in obtains a script global
    peds = 'P',            // the host lists the world's peds
    tick = 'T',            // the tick count answered
    calendar = 'C',        // the calendar seconds answered
    profileRead = 'R',     // a settings read
    profileWrite = 'w',    // a settings write
    fileStatus = 'F',      // a file's status
    errorMessage = 'E',    // an error's text
    keyMessage = 'K',      // a keyboard message handed to the plug-in
    keyNamed = 'B',        // a key code now named by the settings, and its record in the key table then
    scriptReturned = 'X',  // the script returned (a start-up stop)
    end = 'Z',             // the script was unregistered: the trace is whole
    frameOverCap = 'O',    // in place of a frame larger than the cap: its record's bytes; the recording ended
};

// Each record's fields after its tag, one letter a field, in the order the recorder writes them:
//   u  an unsigned 32-bit number       U  an unsigned 64-bit number
//   i  a signed 32-bit number          I  a signed 64-bit number
//   t  a text                          x  a 64-bit number written as 8 bytes, low byte first
//   k  a key's slot: its code, 255 for none, else the code and its key record (u i i i)
//   g  the global's slots: globalSlotCount U
//   c  a flag (u), and one more u when it is not 0
//   h  the handles written: as many i as the lesser of the two numbers before
//   w  the globals' slots changed: triples of global (1-based, u), slot (u), value (U), ended by 0
//   n  a native's row (u), its argument count (u), each argument (a text for s and ., else U), the
//      result (a text for t, else as many U as its slots) and what each non-null out-pointer holds
//      (1 U for 4, 3 U for V), all by the row's shape (recordedNatives.h)
//   a  an argument count (u) and as many U, then the three result slots (U U U)
constexpr const char* recordFields(Tag tag) {
    switch (tag) {
        case Tag::scriptStart:
        case Tag::scriptReturned:
        case Tag::end: return "";
        // frame, transformed, saved model, body flame, muzzle flame, bullet count, last spit tick,
        // has spat, the three keys the settings name, and the script's first tick count if any
        case Tag::frameStart:
            static_assert(keySettingCount == 3, "a frame's start has one k for each key the settings name");
            return "Uuuiiiuukkkc";
        case Tag::native: return "n";
        case Tag::unknownNative: return "xa";  // the hash, then the raw slots
        case Tag::wait: return "uw";           // the milliseconds asked for
        case Tag::global: return "ig";         // its index
        case Tag::peds: return "iih";          // capacity, count
        case Tag::tick:                        // the tick count
        case Tag::frameOverCap: return "u";    // the bytes of the frame's record that did not fit
        case Tag::calendar: return "I";
        case Tag::profileRead: return "ttitu";  // section, key, default, path, value read
        case Tag::profileWrite: return "tttt";  // section, key, value, path
        case Tag::fileStatus: return "tu";      // path, status
        case Tag::errorMessage:
            return "uut";  // code, size, the text written
        // key, repeats, scan code, extended, alt, was down, is up, and the tick the handler read
        case Tag::keyMessage: return "uuuiiiic";
        // key, whether messages of it went unrecorded, its record: tick and three flags
        case Tag::keyNamed: return "uuuiii";
    }
    return nullptr;  // no record of the format
}

}  // namespace traceFormat
