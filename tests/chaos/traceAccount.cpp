// Keeping the plug-in's record from its native calls.
#include "tests/chaos/traceAccount.h"

#include "combat/bulletAbsorption.h"
#include "sim/host/simHost.h"
#include "sim/world/world.h"

namespace chaos {

std::int32_t gainInSecond(std::int64_t calendarSecond) {
    // Unsigned, so the generator wraps modulo 2^32. Second 0 rolls 38, which wins, then 7719,
    // whose remainder by 5 is 4: a gain of 5. Absorptions within one second all gain the same.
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

sim::PluginDeed account(TraceAccount& a, const sim::TraceRecord& r, std::int64_t calendarSecond) {
    // Read before any return below, so the interpreter sees each record, spits included.
    const sim::PluginDeed deed = a.calls.read(r);
    a.record.transformed = a.calls.now().transformed;
    a.record.bodyFlame = a.calls.now().bodyFlame;
    a.record.muzzleFlame = a.calls.now().muzzleFlame;
    if (deed.kind == sim::PluginDeed::Kind::hooves) a.hooves[deed.handle] = deed.on;
    if (deed.kind == sim::PluginDeed::Kind::bulletSpat) {
        ++a.spits;
        a.record.bulletCount -= 1;
        return deed;
    }
    // The absorption-roll oracle, independent of the interpreter on purpose (see traceAccount.h).
    if (r.is(sim::Native::playerPed)) {
        a.playerPed = r.resultInt(0);
    } else if (r.is(sim::Native::pedImpactPoint)) {
        // A zero answer clears the ped, so the next entity position is not taken for a distance
        // measurement.
        a.impactPed = r.resultUnsigned(0) != 0 ? r.argInt(0) : 0;
    } else if (r.is(sim::Native::entityPosition) && a.impactPed != 0) {
        // The distance from the player as the plug-in works it out, in 32-bit floats.
        const sim::Entity* ped = sim::findEntity(sim::world(), a.impactPed);
        // Used up at once: a later position call must not count the same impact twice.
        a.impactPed = 0;
        if (ped == nullptr || !ped->lastImpact) {
            return deed;
        }
        const float dx = ped->lastImpact->x - r.resultFloat(0);
        const float dy = ped->lastImpact->y - r.resultFloat(1);
        const float dz = ped->lastImpact->z - r.resultFloat(2);
        // Float sums round by their grouping; another order could tip an impact at the very edge
        // of the radius.
        const float distanceSquared = (dy * dy + dx * dx) + dz * dz;
        // An impact exactly on the radius counts, and so does one whose distance is not a number.
        if (!(distanceSquared > impactRadiusSquared)) {
            ++a.absorptions;
            a.record.bulletCount += gainInSecond(calendarSecond);
            if (a.record.bulletCount > bulletCap) {
                a.record.bulletCount = bulletCap;
            }
        }
    }
    return deed;
}

}  // namespace chaos
