// Each native of nativeList.h by name: the enumeration Native, one per line of the list in its order,
// and each one's shape (hash, argument letters, result). invokeNative<Native::...> takes the hash
// from here, so it is written once, and checks a wrapper's arguments against the letters as it
// compiles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "host/vec3.h"

enum class Native : std::uint8_t {
#define NATIVE(wrapper, hash, gameName, argTypes, result, handler) wrapper,
#include "host/nativeList.h"
#undef NATIVE
};

struct NativeShape {
    std::uint64_t hash;
    const char* wrapper;
    const char* gameName;
    std::string_view argTypes;
    char result;
};

constexpr NativeShape nativeShapes[] = {
#define NATIVE(wrapper, hash, gameName, argTypes, result, handler) {hash, #wrapper, gameName, argTypes, result},
#include "host/nativeList.h"
#undef NATIVE
};

constexpr const NativeShape& nativeShape(Native native) { return nativeShapes[static_cast<std::size_t>(native)]; }

// What a wrapper may pass for a letter: exactly the type the letter says, so a float where the game
// takes an integer, or a wider integer, does not compile. The game's booleans are 32-bit integers,
// which an int fills as well as a bool.
template <typename T>
constexpr bool fitsLetter(char letter) {
    switch (letter) {
        case 'f': return std::is_same_v<T, float>;
        case 'i':
        case 'e': return std::is_same_v<T, int>;
        case 'u': return std::is_same_v<T, std::uint32_t>;
        case 'b': return std::is_same_v<T, bool> || std::is_same_v<T, int>;
        case 's': return std::is_same_v<T, const char*>;
        case 'p':
        case 'v': return std::is_same_v<T, std::uint64_t*>;
        default: return false;
    }
}

// The arguments, one per letter, and after a trailing '.' any number of further texts.
template <Native native, typename... Args>
constexpr bool argumentsFit() {
    constexpr std::string_view letters = nativeShape(native).argTypes;
    constexpr bool open = !letters.empty() && letters.back() == '.';
    constexpr std::size_t fixed = open ? letters.size() - 1 : letters.size();
    if (open ? sizeof...(Args) < fixed : sizeof...(Args) != fixed) {
        return false;
    }
    std::size_t place = 0;
    bool fit = true;
    ((fit = fit && (place < fixed ? fitsLetter<Args>(letters[place]) : std::is_same_v<Args, const char*>), ++place),
     ...);
    return fit;
}

// A 32-bit value or a boolean, as one slot's low half holds it.
template <typename R>
constexpr bool oneSlotValue() {
    if constexpr (std::is_same_v<R, bool>) {
        return true;
    } else if constexpr (std::is_arithmetic_v<R>) {
        return sizeof(R) == 4;
    } else {
        return false;
    }
}

// The result a wrapper may ask for: nothing for 'n', a vector for '3', a text for 't', and one
// slot's 32-bit value for '1' (the low half: the game may leave anything in the high half).
template <Native native, typename R>
constexpr bool resultFits() {
    switch (nativeShape(native).result) {
        case 'n': return std::is_void_v<R>;
        case '3': return std::is_same_v<R, Vec3>;
        case 't': return std::is_same_v<R, const char*>;
        case '1': return oneSlotValue<R>();
        default: return false;
    }
}
