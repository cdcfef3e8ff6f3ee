// The natives table: a row for each line of src/host/nativeList.h, every native the plug-in may
// call, with our wrapper's name, the game's name, its argument types and the handler that answers it.
#include "sim/natives/nativeTable.h"

#include <array>
#include <bit>
#include <cstring>
#include <iterator>

#include "sim/world/nativeHandlers.h"

namespace sim {
namespace {

// In nativeList.h's order, the order of enum class Native, so a record's Native finds its row at once.
constexpr NativeRow rows[] = {
#define NATIVE(wrapper, hash, gameName, argTypes, result, handler) \
    {Native::wrapper, result, hash, #wrapper, gameName, argTypes, handler},
#include "host/nativeList.h"
#undef NATIVE
};

constexpr std::size_t rowCount = std::size(rows);

// Every native call looks its hash up, so the lookup takes the same few instructions whichever row
// it finds and however long the list grows: a table of slots, eight for each row so that a
// collision-free spread is quick to find, indexed by the top bits of the hash times a multiplier
// picked at compile time, under which no two rows share a slot. A slot holds its row's index, or
// none; the row's own hash settles whether an unknown hash landed there.
constexpr std::size_t slotBits = std::bit_width(rowCount * 8 - 1);
constexpr std::size_t slotCount = std::size_t{1} << slotBits;
constexpr std::uint8_t noRow = 0xFF;
static_assert(rowCount < noRow, "a slot holds a row's index in a byte");

constexpr std::size_t slotOf(std::uint64_t hash, std::uint64_t multiplier) {
    return static_cast<std::size_t>((hash * multiplier) >> (64 - slotBits));
}

struct SlotTable {
    std::uint64_t multiplier = 0;
    std::array<std::uint8_t, slotCount> slots{};
};

// Tries odd multipliers from a fixed sequence (splitmix64's) until one spreads the rows without a
// collision; the first that does is the table. A list that no multiplier of the first thousands
// spreads would fail the build, not a call.
constexpr SlotTable makeSlotTable() {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (int attempt = 0; attempt < 4096; ++attempt) {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t mixed = (state ^ (state >> 30)) * 0xBF58476D1CE4E5B9ull;
        mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
        SlotTable table;
        table.multiplier = (mixed ^ (mixed >> 31)) | 1u;
        table.slots.fill(noRow);
        bool spread = true;
        for (std::size_t row = 0; spread && row < rowCount; ++row) {
            std::uint8_t& slot = table.slots[slotOf(rows[row].hash, table.multiplier)];
            spread = slot == noRow;
            slot = static_cast<std::uint8_t>(row);
        }
        if (spread) return table;
    }
    return SlotTable{};
}

constexpr SlotTable slotTable = makeSlotTable();
static_assert(slotTable.multiplier != 0, "no multiplier spreads the natives' hashes: widen the slot table");

}  // namespace

const NativeRow& nativeRow(Native id) { return rows[static_cast<std::size_t>(id)]; }

const NativeRow* findNative(std::uint64_t hash) {
    const std::uint8_t row = slotTable.slots[slotOf(hash, slotTable.multiplier)];
    return row != noRow && rows[row].hash == hash ? &rows[row] : nullptr;
}

const NativeRow* nativeRows() { return rows; }

std::size_t nativeRowCount() { return std::size(rows); }

bool isVariadic(const NativeRow& row) {
    const std::size_t length = std::strlen(row.argTypes);
    return length > 0 && row.argTypes[length - 1] == '.';
}

std::size_t fixedArgCount(const NativeRow& row) { return std::strlen(row.argTypes) - (isVariadic(row) ? 1 : 0); }

TraceRecord nativeRecord(const NativeRow& row) {
    return TraceRecord{.kind = RecordKind::native,
                       .native = row.id,
                       .hash = row.hash,
                       .wrapperName = row.wrapper,
                       .gameName = row.gameName,
                       .argTypes = row.argTypes};
}

std::size_t outSlotCount(char type) { return type == 'p' ? 1 : type == 'v' ? 3 : 0; }

}  // namespace sim
