// The one typed call into the game: every native wrapper is a single line on top of
// invokeNative<Native::...>, which takes the hash from the natives' list and checks the arguments
// against its letters as it compiles.
// Each argument fills one 64-bit slot: 32-bit values and floats in the low half with the high half
// zero (so -1 travels as 0x00000000FFFFFFFF), pointers and 64-bit values whole.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "host/natives.h"
#include "host/scriptHost.h"
#include "host/vec3.h"

template <typename T>
constexpr std::uint64_t toSlot(T value) {
    static_assert(sizeof(T) <= sizeof(std::uint64_t), "a native argument must fit one 64-bit slot");
    if constexpr (std::is_same_v<T, bool>) {
        return value ? 1u : 0u;
    } else if constexpr (std::is_floating_point_v<T>) {
        static_assert(std::is_same_v<T, float>, "natives take single-precision floats");
        return std::bit_cast<std::uint32_t>(value);
    } else if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
        return reinterpret_cast<std::uintptr_t>(value);
    } else {
        static_assert(std::is_integral_v<T>, "unsupported native argument type");
        if constexpr (sizeof(T) < sizeof(std::uint64_t)) {
            // Narrow values are zero-extended from their own width: the high bits stay zero.
            return static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<T>>(value));
        } else {
            return static_cast<std::uint64_t>(value);
        }
    }
}

template <typename R>
R fromSlots(const std::uint64_t* slots) {
    if constexpr (std::is_same_v<R, bool>) {
        return static_cast<std::uint32_t>(slots[0]) != 0;
    } else if constexpr (std::is_same_v<R, float>) {
        return std::bit_cast<float>(static_cast<std::uint32_t>(slots[0]));
    } else if constexpr (std::is_same_v<R, Vec3>) {
        // A vector result takes the low halves of the first three slots (bytes 0, 8 and 16).
        return Vec3{fromSlots<float>(slots), fromSlots<float>(slots + 1), fromSlots<float>(slots + 2)};
    } else if constexpr (std::is_pointer_v<R>) {
        return reinterpret_cast<R>(static_cast<std::uintptr_t>(slots[0]));
    } else {
        static_assert(std::is_integral_v<R>, "unsupported native result type");
        static_assert(sizeof(R) == 4 || sizeof(R) == 8, "results are 32-bit or whole-slot values");
        if constexpr (sizeof(R) == 4) {
            return static_cast<R>(static_cast<std::uint32_t>(slots[0]));
        } else {
            return static_cast<R>(slots[0]);
        }
    }
}

// Always inlined: a call with many arguments must cost no more than the pushes written out by hand.
template <typename R = void, typename... Args>
[[gnu::always_inline]] inline R invokeNative(std::uint64_t hash, Args... args) {
    nativeInit(hash);
    (nativePush64(toSlot(args)), ...);
    const std::uint64_t* result = nativeCall();
    if constexpr (!std::is_void_v<R>) {
        return fromSlots<R>(result);
    }
}

// A native of the list by its name: its hash from its row, and a wrapper whose arguments or result
// do not match the row's letters does not compile.
template <Native native, typename R = void, typename... Args>
[[gnu::always_inline]] inline R invokeNative(Args... args) {
    static_assert(argumentsFit<native, Args...>(), "the arguments do not match the native's letters in nativeList.h");
    static_assert(resultFits<native, R>(), "the result does not match the native's result in nativeList.h");
    return invokeNative<R>(nativeShape(native).hash, args...);
}
