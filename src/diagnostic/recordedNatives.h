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
    // n no result, 1 one slot, 3 three slots (a vector), t one slot pointing at a text.
    char result = 'n';
    // How many arguments the row names before its '.', if any (filled in by the table).
    std::size_t fixed = 0;
};

// The row's index for a hash, or -1 when the table lacks it.
int recordedNativeIndex(std::uint64_t hash);
const RecordedNative& recordedNative(std::size_t index);
std::size_t recordedNativeCount();
