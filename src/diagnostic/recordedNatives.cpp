// The natives the plug-in calls, with their argument and result shapes.
#include "diagnostic/recordedNatives.h"

#include <cstddef>
#include <iterator>
#include <string>

namespace {

// A native's arguments in the recorder's letters, from the list's: a value slot for every number,
// boolean and handle, and the texts and out-pointers by what the recorder keeps of them.
constexpr char recordedLetter(char listed) {
    switch (listed) {
        case 's': return 's';
        case 'p': return '4';
        case 'v': return 'V';
        case '.': return '.';
        default: return 'v';
    }
}

// Room for the longest argument list and its end.
constexpr std::size_t maxArguments = 16;
#define NATIVE(wrapper, hash, gameName, argTypes, result, handler)         \
    static_assert(std::char_traits<char>::length(argTypes) < maxArguments, \
                  #wrapper " takes more arguments than the recorder's rows hold");
#include "host/nativeList.h"
#undef NATIVE

struct Row {
    std::uint64_t hash;
    char arguments[maxArguments];
    char result;
};

constexpr Row rowOf(std::uint64_t hash, const char* listed, char result) {
    Row row{hash, {}, result};
    std::size_t i = 0;
    for (; listed[i] != '\0'; ++i) {
        row.arguments[i] = recordedLetter(listed[i]);
    }
    row.arguments[i] = '\0';
    return row;
}

// In the list's order, that of data/natives-ref.tsv; the index is what a trace records.
constexpr Row rowTable[] = {
#define NATIVE(wrapper, hash, gameName, argTypes, result, handler) rowOf(hash, argTypes, result),
#include "host/nativeList.h"
#undef NATIVE
};

struct Table {
    RecordedNative natives[std::size(rowTable)];
};

// The rows with each one's count of named arguments filled in.
constexpr Table buildTable() {
    Table table{};
    for (std::size_t i = 0; i < std::size(rowTable); ++i) {
        table.natives[i] = RecordedNative{rowTable[i].hash, rowTable[i].arguments, rowTable[i].result, 0};
        std::size_t count = 0;
        while (rowTable[i].arguments[count] != '\0' && rowTable[i].arguments[count] != '.') {
            ++count;
        }
        table.natives[i].fixed = count;
    }
    return table;
}

constexpr Table table = buildTable();
constexpr const RecordedNative (&natives)[std::size(rowTable)] = table.natives;

// Looked up on every call the plug-in makes, so by an open-addressing table built at compile time:
// a slot per value of the hash's top byte, probing onwards, emptySlot for an empty one.
constexpr std::size_t slotCount = 256;
static_assert(std::size(natives) < slotCount / 2, "the lookup table stays at most half full");

constexpr std::size_t slotOf(std::uint64_t hash) {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> 56);
}

constexpr std::uint8_t emptySlot = 0xFF;

struct Lookup {
    std::uint8_t slots[slotCount];
};

constexpr Lookup buildLookup() {
    Lookup lookup{};
    for (std::uint8_t& slot : lookup.slots) {
        slot = emptySlot;
    }
    for (std::size_t i = 0; i < std::size(natives); ++i) {
        std::size_t slot = slotOf(natives[i].hash);
        while (lookup.slots[slot] != emptySlot) {
            slot = (slot + 1) % slotCount;
        }
        lookup.slots[slot] = static_cast<std::uint8_t>(i);
    }
    return lookup;
}

constexpr Lookup lookup = buildLookup();

}  // namespace

int recordedNativeIndex(std::uint64_t hash) {
    for (std::size_t slot = slotOf(hash);; slot = (slot + 1) % slotCount) {
        const std::uint8_t index = lookup.slots[slot];
        if (index == emptySlot) {
            return -1;
        }
        if (natives[index].hash == hash) {
            return index;
        }
    }
}

const RecordedNative& recordedNative(std::size_t index) { return natives[index]; }

std::size_t recordedNativeCount() { return std::size(natives); }
