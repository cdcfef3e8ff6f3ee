// One native call as its handler sees it: typed views of the argument slots, the result slots to
// fill, and the world to act on.
#pragma once

#include <bit>
#include <cstdint>
#include <string>

#include "host/vec3.h"

namespace sim {

struct World;

struct NativeContext {
    World& world;
    const std::uint64_t* args;
    std::size_t argCount;
    std::uint64_t* result;  // zeroed before the handler runs
    const char* native;     // the wrapper's name, from the natives table, for messages

    std::int32_t i(std::size_t n) const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(args[n])); }
    std::uint32_t u(std::size_t n) const { return static_cast<std::uint32_t>(args[n]); }
    bool b(std::size_t n) const { return u(n) != 0; }
    float f(std::size_t n) const { return std::bit_cast<float>(u(n)); }
    Vec3 point(std::size_t n) const { return Vec3{f(n), f(n + 1), f(n + 2)}; }  // three floats from n on
    const char* s(std::size_t n) const { return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(args[n])); }
    std::uint64_t* slots(std::size_t n) const {
        return reinterpret_cast<std::uint64_t*>(static_cast<std::uintptr_t>(args[n]));
    }

    void returnInt(std::int32_t value) { result[0] = static_cast<std::uint32_t>(value); }
    void returnUnsigned(std::uint32_t value) { result[0] = value; }
    void returnBool(bool value) { result[0] = value ? 1u : 0u; }
    void returnFloat(float value) { result[0] = std::bit_cast<std::uint32_t>(value); }
    void returnVec(Vec3 value) { writeVec(result, value); }
    void returnWhole(std::uint64_t value) { result[0] = value; }

    // A vector out-parameter or result: three slots, each float in the low half.
    static void writeVec(std::uint64_t* slots, Vec3 value) {
        slots[0] = std::bit_cast<std::uint32_t>(value.x);
        slots[1] = std::bit_cast<std::uint32_t>(value.y);
        slots[2] = std::bit_cast<std::uint32_t>(value.z);
    }

    // Records a violation: the plug-in did something the game would not accept.
    void violation(const std::string& message);
};

}  // namespace sim
