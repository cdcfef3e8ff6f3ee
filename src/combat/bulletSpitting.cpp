// Bullet spitting.
#include "combat/bulletSpitting.h"

#include "combat/aimRay.h"
#include "combat/combatNatives.h"
#include "host/sharedNatives.h"
#include "input/keyStateTable.h"
#include "input/settings.h"
#include "platform/platform.h"
#include "state/scriptState.h"

namespace {

constexpr float spitExplosionDrop = 7.0f;  // the explosion goes off this far below the bone
constexpr int spitExplosionType = 25;
constexpr float spitSpeedBonus = 20.0f;

// Measured as time elapsed since the last attempt, unsigned, so the tick count wrapping past 2^32
// never blocks spitting; more than 100 ms must have passed, as "at least 101 ms" before.
bool cooldownOver(std::uint32_t now) { return !scriptState.hasSpat || now - scriptState.lastSpitTick > spitCooldownMs; }

}  // namespace

void handleSpitKey() {
    const std::uint32_t key = readSetting(Setting::spitBullets);
    if (!usableKeyCode(key) || !isKeyHeld(key)) {
        return;
    }
    if (scriptState.bulletCount <= 0 || !cooldownOver(platformTickCount())) {
        return;
    }
    spitBullet();
}

void spitBullet() {
    const int ped = playerPed();
    const RayHit hit = castAimRay();
    if (hit.hit) {
        scriptState.bulletCount -= 1;  // counted as spat whether or not the game fires it
        const Vec3 origin = bonePositionByIndex(ped, playerBodyBone);
        addExplosion(origin.x, origin.y, origin.z - spitExplosionDrop, spitExplosionType, 0.0f);
        const float speed = entitySpeed(ped);
        shootBullet(origin, hit.endPoint, ped, speed + spitSpeedBonus);
    }
    // A miss still starts the cooldown.
    scriptState.lastSpitTick = platformTickCount();
    scriptState.hasSpat = true;
}
