// Bullet absorption.
#include "combat/bulletAbsorption.h"

#include "combat/combatNatives.h"
#include "combat/randomRolls.h"
#include "host/invokeNative.h"
#include "host/scriptHost.h"
#include "host/sharedNatives.h"
#include "platform/platform.h"
#include "state/scriptState.h"

namespace {

constexpr std::uint32_t winningRolls = 75;  // rolls 0 to 74 of 0 to 99 absorb
constexpr std::uint32_t maxGain = 5;

bool impactNextToPlayer(int ped) {
    // Zeroed before every query, so a point reported for an earlier ped is never reused.
    std::uint64_t impactSlots[3] = {};
    if (!pedImpactPoint(ped, impactSlots)) {
        return false;
    }
    const Vec3 impact = fromSlots<Vec3>(impactSlots);
    const Vec3 player = entityPosition(playerPed());
    const float dx = impact.x - player.x;
    const float dy = impact.y - player.y;
    const float dz = impact.z - player.z;
    const float distanceSquared = (dy * dy + dx * dx) + dz * dz;
    // Written as "not greater than", so a distance that is not a number still counts.
    return !(distanceSquared > impactRadiusSquared);
}

// Reseeded from the whole calendar second before every roll: within one second every counting ped
// gains the same, or nothing.
void rollForBullets() {
    seedRolls(static_cast<std::uint32_t>(platformCalendarSeconds()));
    if (nextRoll() % 100 < winningRolls) {
        scriptState.bulletCount += static_cast<std::int32_t>(nextRoll() % maxGain + 1);
    }
    if (scriptState.bulletCount > bulletCap) {
        scriptState.bulletCount = bulletCap;
    }
}

}  // namespace

void absorbBullets() {
    int pedScanBuffer[pedScanCapacity];
    int count = worldGetAllPeds(pedScanBuffer, pedScanCapacity);
    if (count > pedScanCapacity) {
        count = pedScanCapacity;  // never trust the host beyond the buffer it was given
    }
    for (int i = 0; i < count; ++i) {
        const int ped = pedScanBuffer[i];
        if (isPedExcluded(ped)) {
            continue;
        }
        const int player = playerPed();
        if (pedLinkedPed(ped) != player || !impactNextToPlayer(ped)) {
            continue;
        }
        rollForBullets();
    }
}
