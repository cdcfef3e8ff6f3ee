// The two global slots that name the player's model: read, written (as the game itself does now and
// then) and described for a failure's report.
#pragma once

#include <cstdint>
#include <string>

namespace chaos {

struct Slots {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    bool operator==(const Slots&) const = default;
};

Slots readSlots();
void writeSlots(const Slots& slots);
std::string describeSlots(const Slots& slots);

inline std::uint32_t low32(std::uint64_t slot) { return static_cast<std::uint32_t>(slot); }

}  // namespace chaos
