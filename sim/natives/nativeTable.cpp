// The natives table: a row for each line of src/host/nativeList.h, every native the plug-in may
// call, with our wrapper's name, the game's name, its argument types and the handler that answers it.
#include "sim/natives/nativeTable.h"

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

}  // namespace

const NativeRow& nativeRow(Native id) { return rows[static_cast<std::size_t>(id)]; }

const NativeRow* findNative(std::uint64_t hash) {
    for (const NativeRow& row : rows) {
        if (row.hash == hash) {
            return &row;
        }
    }
    return nullptr;
}

const NativeRow* nativeRows() { return rows; }

std::size_t nativeRowCount() { return std::size(rows); }

bool isVariadic(const NativeRow& row) {
    const std::size_t length = std::strlen(row.argTypes);
    return length > 0 && row.argTypes[length - 1] == '.';
}

std::size_t fixedArgCount(const NativeRow& row) { return std::strlen(row.argTypes) - (isVariadic(row) ? 1 : 0); }

TraceRecord nativeRecord(const NativeRow& row) {
    TraceRecord record;
    record.kind = RecordKind::native;
    record.native = row.id;
    record.hash = row.hash;
    record.wrapperName = row.wrapper;
    record.gameName = row.gameName;
    record.argTypes = row.argTypes;
    return record;
}

std::size_t outSlotCount(char type) { return type == 'p' ? 1 : type == 'v' ? 3 : 0; }

}  // namespace sim
