// The natives the plug-in calls, with their argument and result shapes.
#include "diagnostic/recordedNatives.h"

#include <cstddef>
#include <iterator>
#include <string>

#include "diagnostic/traceFormat.h"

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

// Room for the longest argument list and its end; an argument's bit in a row's masks of out-pointers
// fits 16 bits.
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

// The rows with each one's count of named arguments and its shape's flags filled in.
constexpr Table buildTable() {
    Table table{};
    for (std::size_t i = 0; i < std::size(rowTable); ++i) {
        RecordedNative& native = table.natives[i];
        native = RecordedNative{};
        native.hash = rowTable[i].hash;
        native.arguments = rowTable[i].arguments;
        native.result = rowTable[i].result;
        native.valuesOnly = true;
        std::size_t count = 0;
        bool texts = native.result == 't';
        for (; rowTable[i].arguments[count] != '\0'; ++count) {
            const char kind = rowTable[i].arguments[count];
            native.valuesOnly = native.valuesOnly && kind == 'v';
            native.outPointers = native.outPointers || kind == '4' || kind == 'V';
            texts = texts || kind == 's' || kind == '.';
            if (kind == '4') {
                native.fourPointers = static_cast<std::uint16_t>(native.fourPointers | (1u << count));
            } else if (kind == 'V') {
                native.vectorPointers = static_cast<std::uint16_t>(native.vectorPointers | (1u << count));
            }
            if (kind == '.') {
                break;
            }
        }
        native.fixed = count;
        if (!texts && !native.outPointers) {
            native.shortRoadCount = static_cast<std::uint8_t>(count);
        } else if (!texts) {
            native.pointerRoadCount = static_cast<std::uint8_t>(count);
        }
        // The tag, the index as its varint (one byte or two) and the count, as the recorder writes them.
        std::size_t at = 0;
        native.opening[at++] = static_cast<std::uint8_t>(traceFormat::Tag::native);
        if (i >= 0x80) {
            native.opening[at++] = static_cast<std::uint8_t>(i | 0x80);
            native.opening[at++] = static_cast<std::uint8_t>(i >> 7);
        } else {
            native.opening[at++] = static_cast<std::uint8_t>(i);
        }
        native.opening[at++] = static_cast<std::uint8_t>(count);
        native.openingSize = static_cast<std::uint8_t>(at);
    }
    return table;
}

constexpr Table table = buildTable();
static_assert(std::size(table.natives) <= 0xFFFF, "every row's index fits a slot");
static_assert(std::size(table.natives) <= 0x4000, "every row's index is a varint of one byte or two");
static_assert(maxArguments < 0x80 && maxArguments < RecordedNative::noShortRoad,
              "a row's count of arguments is a varint of one byte, and never noShortRoad");

constexpr std::size_t slotOf(std::uint64_t hash, std::uint64_t multiplier) {
    return static_cast<std::size_t>((hash * multiplier) >> (64 - recordedNativeSlotBits));
}

// The lookup's slots by row index, before the rows have their addresses.
struct SlotRows {
    std::uint64_t multiplier;
    std::uint16_t slots[std::size(RecordedNativeLookup{}.slots)];
};

// The lookup with the first multiplier (odd, from the golden ratio's on) under which every hash of
// the list has a slot of its own; multiplier 0 when none of the tries gives one.
constexpr SlotRows buildSlotRows() {
    constexpr std::uint64_t firstTry = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t attempt = 0; attempt < 4096; ++attempt) {
        SlotRows lookup{firstTry + 2 * attempt, {}};
        bool taken[std::size(lookup.slots)] = {};
        bool clash = false;
        for (std::size_t i = 0; i < std::size(table.natives) && !clash; ++i) {
            const std::size_t slot = slotOf(table.natives[i].hash, lookup.multiplier);
            clash = taken[slot];
            taken[slot] = true;
            lookup.slots[slot] = static_cast<std::uint16_t>(i);
        }
        if (!clash) {
            return lookup;  // the slots no hash took name row 0
        }
    }
    return SlotRows{0, {}};
}

constexpr SlotRows slotRows = buildSlotRows();
static_assert(slotRows.multiplier != 0,
              "no multiplier gives each native a slot of its own: widen recordedNativeSlotBits");

}  // namespace

// The rows by name of their wrapper, to copy them out of the table one by one.
enum RowIndex : std::size_t {
#define NATIVE(wrapper, hash, gameName, argTypes, result, handler) row_##wrapper,
#include "host/nativeList.h"
#undef NATIVE
};
constexpr RecordedNative recordedNativeRows[] = {
#define NATIVE(wrapper, hash, gameName, argTypes, result, handler) table.natives[row_##wrapper],
#include "host/nativeList.h"
#undef NATIVE
};

namespace {

constexpr RecordedNativeLookup buildLookup() {
    RecordedNativeLookup lookup{slotRows.multiplier, {}};
    for (std::size_t slot = 0; slot < std::size(lookup.slots); ++slot) {
        lookup.slots[slot] = &recordedNativeRows[slotRows.slots[slot]];
    }
    return lookup;
}

}  // namespace

constexpr RecordedNativeLookup recordedNativeLookup = buildLookup();

std::size_t recordedNativeCount() { return std::size(table.natives); }
