// The simulator's table of the game's natives: a row per hash with our wrapper's name, the game's
// name, the argument types and the handler that plays the game's part.
#pragma once

#include <cstdint>
#include <string_view>

namespace sim {

struct NativeContext;
using NativeHandler = void (*)(NativeContext&);

struct NativeRow {
    std::uint64_t hash;
    const char* wrapper;
    const char* gameName;
    // One letter per argument: f float, i signed integer, u unsigned integer or hash, b boolean,
    // e entity handle, s text, p out-pointer; a trailing '.' takes any number of further texts.
    const char* argTypes;
    NativeHandler handler;
};

const NativeRow* findNative(std::uint64_t hash);
const NativeRow* nativeRows();
std::size_t nativeRowCount();

// How many arguments a row takes; variadic rows take at least this many.
std::size_t fixedArgCount(const NativeRow& row);
bool isVariadic(const NativeRow& row);

}  // namespace sim
