// The handlers that play the game's part for each native, grouped by concern in the files beside
// this one: actorNatives.cpp (peds, models, health, streaming, fades), effectNatives.cpp (effects,
// light, mounts, weapons, flags) and combatNatives.cpp (camera, ray tests, shooting, bullets, text).
#pragma once

#include "sim/world/nativeContext.h"

namespace sim {

void handlePlayerPed(NativeContext& call);
void handleHashOfName(NativeContext& call);
void handleEntityModel(NativeContext& call);
void handleEntityExists(NativeContext& call);
void handleCameraPosition(NativeContext& call);
void handleAddExplosion(NativeContext& call);
void handleAnimDictLoaded(NativeContext& call);
void handleLoadAnimDict(NativeContext& call);
void handlePlayTransformAnim(NativeContext& call);
void handleReleaseAnimDict(NativeContext& call);
void handleFadeOutScreen(NativeContext& call);
void handleFadeInScreen(NativeContext& call);
void handleStopPedTasks(NativeContext& call);
void handleModelKnown(NativeContext& call);
void handleModelUsable(NativeContext& call);
void handlePostSwitchIn(NativeContext& call);
void handlePostSwitchOut(NativeContext& call);
void handlePedMaxHealth(NativeContext& call);
void handleSetPedHealth(NativeContext& call);
void handleSetPedTrait(NativeContext& call);
void handleSetPedOption(NativeContext& call);
void handleLoopedEffectExists(NativeContext& call);
void handleEffectAssetReady(NativeContext& call);
void handleSelectEffectAsset(NativeContext& call);
void handleStartFireOnBone(NativeContext& call);
void handleSetEffectFloat(NativeContext& call);
void handleStopLoopedEffect(NativeContext& call);
void handlePedBonePosition(NativeContext& call);
void handleDrawOrangeLight(NativeContext& call);
void handlePlayerIndex(NativeContext& call);
void handlePlayerIsInvincible(NativeContext& call);
void handleMakePlayerInvincible(NativeContext& call);
void handlePedMountA(NativeContext& call);
void handlePedMountB(NativeContext& call);
void handleSetPedFlag(NativeContext& call);
void handlePedHasWeaponOut(NativeContext& call);
void handleHeldWeaponEntity(NativeContext& call);
void handleEntityBoneIndex(NativeContext& call);
void handleSetPedFrameFlag(NativeContext& call);
void handleCameraRotation(NativeContext& call);
void handleWorldToScreen(NativeContext& call);
void handleStartShapeTest(NativeContext& call);
void handleShapeTestResult(NativeContext& call);
void handleEntityIsPed(NativeContext& call);
void handleEntityIsVehicle(NativeContext& call);
void handleEntityIsObject(NativeContext& call);
void handleIsPedShooting(NativeContext& call);
void handleIsPedExcluded(NativeContext& call);
void handlePedLinkedPed(NativeContext& call);
void handlePedImpactPoint(NativeContext& call);
void handleEntityPosition(NativeContext& call);
void handleBonePositionByIndex(NativeContext& call);
void handleEntitySpeed(NativeContext& call);
void handleShootBullet(NativeContext& call);
void handleSetTextScale(NativeContext& call);
void handleSetTextColour(NativeContext& call);
void handleLiteralText(NativeContext& call);
void handleDrawText(NativeContext& call);
}  // namespace sim
