// The simulator's table of the game's natives: a row per hash with our wrapper's name, the game's
// name, the argument types, the result's shape and the handler that plays the game's part.
#pragma once

#include <cstdint>

#include "sim/record/recordKinds.h"
#include "sim/record/trace.h"

namespace sim {

struct NativeContext;
using NativeHandler = void (*)(NativeContext&);

struct NativeRow {
    Native id;  // the row's place in the table, by which readers of the trace know the native
    // The result: 'n' none, '1' one slot (a 32-bit value in its low half), '3' a vector's three
    // slots (a float in each low half), 't' one slot pointing at a text.
    char result;
    std::uint64_t hash;
    const char* wrapper;
    const char* gameName;
    // One letter per argument: f float, i signed integer, u unsigned integer or hash, b boolean,
    // e entity handle, s text, p out-pointer to one 8-byte slot, v out-pointer to a vector (three
    // 8-byte slots); a trailing '.' takes any number of further texts.
    const char* argTypes;
    NativeHandler handler;
};

const NativeRow* findNative(std::uint64_t hash);
const NativeRow* nativeRows();
const NativeRow& nativeRow(Native id);
std::size_t nativeRowCount();

// How many arguments a row takes; variadic rows take at least this many.
std::size_t fixedArgCount(const NativeRow& row);
bool isVariadic(const NativeRow& row);
// A trace record of a call of the row's native, its names and argument letters from the row: what
// the call carried is the caller's to fill in.
TraceRecord nativeRecord(const NativeRow& row);

// The 8-byte slots an argument of this letter points to for the game to fill: 1 for p, 3 for v, else 0.
std::size_t outSlotCount(char type);

}  // namespace sim
