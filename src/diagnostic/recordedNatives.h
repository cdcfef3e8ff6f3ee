// The shape of every native the plug-in calls, as the recorder needs it: which arguments are texts
// or out-pointers (recorded as what they point to, never as addresses) and what the result is.
// A test holds it against data/natives-ref.tsv.
#pragma once

#include <cstddef>
#include <cstdint>

struct RecordedNative {
    std::uint64_t hash = 0;
    // One letter per argument: v a value slot, s a text, 4 an out-pointer to 4 bytes, V an
    // out-pointer to a vector (three slots); a trailing '.' takes any number of further texts.
    const char* arguments = "";
    // How many arguments the row names before its '.', if any (filled in by the table).
    std::size_t fixed = 0;
    // n no result, 1 one slot, 3 three slots (a vector), t one slot pointing at a text.
    char result = 'n';
    // Whether every argument is a value slot (no text, no out-pointer, no '.'), and whether any is an
    // out-pointer (filled in by the table).
    bool valuesOnly = false;
    bool outPointers = false;
    // The count of arguments a call of the row brings when the recorder takes its short road for it:
    // the row's own count when every argument is a value slot and the result is no text, else
    // noShortRoad, which no count equals (filled in by the table).
    std::uint8_t shortRoadCount = noShortRoad;
    static constexpr std::uint8_t noShortRoad = 0xFF;
    // Likewise for the road of a row whose arguments are value slots and out-pointers, at least one
    // of them, with no text for its result; and its out-pointers, a bit for each argument (bit i for
    // argument i), to 4 bytes and to vectors (filled in by the table).
    std::uint8_t pointerRoadCount = noShortRoad;
    std::uint16_t fourPointers = 0;
    std::uint16_t vectorPointers = 0;
    // The first bytes of the row's record when a call brings the row's own count of arguments: the
    // tag, the row's index as a varint and the count, so that the recorder writes them with one
    // store (filled in by the table); openingSize of the four are the record's.
    std::uint8_t opening[4] = {};
    std::uint8_t openingSize = 0;
};

// The rows in the list's order, and the lookup of a row by its hash: a slot for each value of the
// hash's top bits after a multiplication chosen at compile time so that no two of the list's hashes
// share one, so a lookup is one multiplication, one slot and one comparison. An empty slot names row
// 0, whose hash has a slot of its own elsewhere, so no hash that lands there can match it.
constexpr std::size_t recordedNativeSlotBits = 9;
// A slot holds its row's address rather than its index: the recorder looks a row up for every call,
// and the address saves it the multiplication by the row's size.
struct RecordedNativeLookup {
    std::uint64_t multiplier;
    const RecordedNative* slots[std::size_t{1} << recordedNativeSlotBits];
};
extern const RecordedNativeLookup recordedNativeLookup;
extern const RecordedNative recordedNativeRows[];

// The row for a hash, or null when the table lacks it. The recorder finds one for every call.
inline const RecordedNative* recordedNativeRow(std::uint64_t hash) {
    const RecordedNative* row =
        recordedNativeLookup.slots[(hash * recordedNativeLookup.multiplier) >> (64 - recordedNativeSlotBits)];
    return row->hash == hash ? row : nullptr;
}
// The row's index for a hash, or -1 when the table lacks it.
inline int recordedNativeIndex(std::uint64_t hash) {
    const RecordedNative* row = recordedNativeRow(hash);
    return row != nullptr ? static_cast<int>(row - recordedNativeRows) : -1;
}
inline const RecordedNative& recordedNative(std::size_t index) { return recordedNativeRows[index]; }
std::size_t recordedNativeCount();
