// Fire ammo.
#include "combat/fireAmmo.h"

#include "combat/aimRay.h"
#include "combat/combatNatives.h"
#include "host/sharedNatives.h"
#include "input/settings.h"

namespace {
constexpr float fireAmmoDamageScale = 50.0f;
}  // namespace

void applyFireAmmo() {
    if (readSetting(Setting::fireAmmo) == 0) {
        return;
    }
    if (!isPedShooting(playerPed())) {
        return;
    }
    // The explosion follows the camera's aim, not the game's own bullet.
    const RayHit hit = castAimRay();
    if (hit.hit) {
        addExplosion(hit.endPoint.x, hit.endPoint.y, hit.endPoint.z, fireAmmoExplosionType, fireAmmoDamageScale);
    }
}
