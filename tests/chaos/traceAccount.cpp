// Keeping the plug-in's record from its native calls.
#include "tests/chaos/traceAccount.h"

#include <bit>

#include "sim/host/simHost.h"
#include "sim/world/world.h"

namespace chaos {
namespace {

constexpr std::int32_t bulletCap = 1000;
constexpr float impactRadiusSquared = 1.0f;

float resultFloat(const sim::TraceRecord& record, std::size_t index) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(record.result.at(index)));
}

}  // namespace

std::int32_t gainInSecond(std::int64_t calendarSecond) {
    std::uint32_t state = static_cast<std::uint32_t>(calendarSecond);
    const auto roll = [&state] {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFFu;
    };
    if (roll() % 100 >= 75) {
        return 0;
    }
    return static_cast<std::int32_t>(roll() % 5 + 1);
}

void account(TraceAccount& a, const sim::TraceRecord& r, std::int64_t calendarSecond) {
    if (r.kind != "native") {
        return;
    }
    const std::string& name = r.name;
    if (name == "playerPed") {
        a.playerPed = static_cast<int>(r.result.at(0));
    } else if (name == "animDictLoaded" && a.sequence == TraceAccount::Sequence::None) {
        // Only the way in waits for the dictionary, and the mode flips as it begins.
        a.sequence = TraceAccount::Sequence::WayIn;
        a.record.transformed = true;
    } else if (name == "fadeOutScreen" && a.sequence == TraceAccount::Sequence::None) {
        a.sequence = TraceAccount::Sequence::WayOut;
    } else if (name == "fadeInScreen") {
        // Both ways end with the fade-in; the way out flips the mode just after it.
        if (a.sequence == TraceAccount::Sequence::WayOut) {
            a.record.transformed = false;
        }
        a.sequence = TraceAccount::Sequence::None;
    } else if (name == "startFireOnBone") {
        // Told apart by their scale: 0.7 on the body, 0.1 on the muzzle.
        (r.argFloat(9) > 0.5f ? a.record.bodyFlame : a.record.muzzleFlame) = static_cast<int>(r.result.at(0));
    } else if (name == "pedImpactPoint") {
        a.impactPed = static_cast<std::uint32_t>(r.result.at(0)) != 0 ? r.argInt(0) : 0;
    } else if (name == "entityPosition" && a.impactPed != 0) {
        // The distance from the player as the plug-in works it out, in 32-bit floats.
        const sim::Entity* ped = sim::findEntity(sim::world(), a.impactPed);
        a.impactPed = 0;
        if (ped == nullptr || !ped->lastImpact) {
            return;
        }
        const float dx = ped->lastImpact->x - resultFloat(r, 0);
        const float dy = ped->lastImpact->y - resultFloat(r, 1);
        const float dz = ped->lastImpact->z - resultFloat(r, 2);
        const float distanceSquared = (dy * dy + dx * dx) + dz * dz;
        if (!(distanceSquared > impactRadiusSquared)) {
            ++a.absorptions;
            a.record.bulletCount += gainInSecond(calendarSecond);
            if (a.record.bulletCount > bulletCap) {
                a.record.bulletCount = bulletCap;
            }
        }
    } else if (name == "shootBullet") {
        ++a.spits;
        a.record.bulletCount -= 1;
    }
}

}  // namespace chaos
