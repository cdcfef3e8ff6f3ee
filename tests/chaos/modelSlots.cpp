// Reading, writing and describing the player's model slots in the simulated world.
#include "tests/chaos/modelSlots.h"

#include <cstdio>

#include "sim/host/simHost.h"

namespace chaos {
namespace {

std::string hex64(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

Slots readSlots() {
    sim::World& world = sim::world();
    return Slots{world.globals.at(sim::firstModelGlobal)[static_cast<std::size_t>(sim::firstModelSlot)],
                 world.globals.at(sim::secondModelGlobal)[static_cast<std::size_t>(sim::secondModelSlot)]};
}

void writeSlots(const Slots& slots) {
    sim::World& world = sim::world();
    world.globals.at(sim::firstModelGlobal)[static_cast<std::size_t>(sim::firstModelSlot)] = slots.first;
    world.globals.at(sim::secondModelGlobal)[static_cast<std::size_t>(sim::secondModelSlot)] = slots.second;
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal put in front of a string.
std::string describeSlots(const Slots& slots) {
    std::string text = "(";
    return text.append(hex64(slots.first)).append(", ").append(hex64(slots.second)).append(")");
}

}  // namespace chaos
