// Per-frame upkeep of the transformed and untransformed states.
#include "transform/upkeep.h"

#include "host/scriptHost.h"
#include "host/sharedNatives.h"
#include "input/settings.h"
#include "state/scriptState.h"
#include "transform/transformNatives.h"

namespace {

constexpr const char* effectAsset = "core";
constexpr float bodyFlameAlpha = 0.35f;
constexpr int perFrameFlag = 245;

void keepBodyFlame() {
    if (loopedEffectExists(scriptState.bodyFlame) || !waitForEffectAsset()) {
        return;
    }
    selectEffectAsset(effectAsset);
    scriptState.bodyFlame = startFireOnBone(playerPed(), 0.0f, 0.0f, 0.0f, 0.0f, 90.0f, 0.0f, playerBodyBone,
                                            bodyFlameScale);
    setEffectFloat(scriptState.bodyFlame, bodyFlameAlpha);
}

void drawLight() {
    const Vec3 at = pedBonePosition(playerPed(), 0.0f, 0.0f, 0.0f);
    drawOrangeLight(at.x, at.y, at.z);
}

// The first mount that exists gets the flag; the second is asked about only when the first is gone.
void setMountFlag(bool value) {
    const int mountA = pedMountA(playerPed());
    const int mountB = pedMountB(playerPed());
    if (entityExists(mountA)) {
        setPedFlag(mountA, burningHoovesFlag, value);
    } else if (entityExists(mountB)) {
        setPedFlag(mountB, burningHoovesFlag, value);
    }
}

void stopIfLive(int effect) {
    if (loopedEffectExists(effect)) {
        stopLoopedEffect(effect);
    }
}

// A live muzzle flame is left where it is, even on a new weapon; a new one starts only once the
// game no longer reports the old one.
void keepMuzzleFlame() {
    if (!pedHasWeaponOut(playerPed())) {
        stopIfLive(scriptState.muzzleFlame);
        return;
    }
    const int weapon = heldWeaponEntity(playerPed());
    if (!entityExists(weapon) || loopedEffectExists(scriptState.muzzleFlame) || !waitForEffectAsset()) {
        return;
    }
    selectEffectAsset(effectAsset);
    const int muzzleBone = entityBoneIndex(weapon, "gun_muzzle");  // passed on unchecked
    scriptState.muzzleFlame = startFireOnBone(weapon, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, muzzleBone, muzzleFlameScale);
}

}  // namespace

bool waitForEffectAsset() {
    const std::uint32_t asset = hashOfName(effectAsset);
    while (!effectAssetReady(asset)) {
        scriptWait(0);
    }
    return effectAssetReady(asset);
}

void transformedUpkeep() {
    keepBodyFlame();
    drawLight();
    if (!playerIsInvincible(playerIndex())) {
        makePlayerInvincible(playerIndex(), true);
    }
    if (readSetting(Setting::hoovesFire) != 0) {
        setMountFlag(true);
    }
    if (readSetting(Setting::muzzleFire) != 0) {
        keepMuzzleFlame();
    }
    setPedFrameFlag(playerPed(), perFrameFlag);
}

void untransformedCleanup() {
    stopIfLive(scriptState.bodyFlame);
    stopIfLive(scriptState.muzzleFlame);
    if (playerIsInvincible(playerIndex())) {
        makePlayerInvincible(playerIndex(), false);
    }
    setMountFlag(false);
}
