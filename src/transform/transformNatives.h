// Native wrappers of the transformation sequence and the per-frame upkeep. Each is one native call,
// defined here whole, so that the wrapper is written once and the compiler may inline it into its
// caller.
#pragma once

#include <cstdint>

#include "host/invokeNative.h"
#include "host/vec3.h"

// The animation the way in plays.
constexpr const char* transformAnimDictionary = "script_proc@robberies@shop@rhodes@gunsmith@inside_basement_reshoot";
// Names a clip inside the dictionary above, so the two must be changed together.
constexpr const char* transformAnimName = "cry_loop_captive_dead_captor";

// Sequence

inline bool animDictLoaded(const char* dictionary) { return invokeNative<Native::animDictLoaded, bool>(dictionary); }

inline void loadAnimDict(const char* dictionary) { invokeNative<Native::loadAnimDict>(dictionary); }

// The animation's task filter: none.
inline constexpr char emptyTaskFilter[] = "";

// Blend in 8.0 and out 3.0, 5000 ms long, flags 2, and no task filter.
inline void playTransformAnim(int ped) {
    invokeNative<Native::playTransformAnim>(ped, transformAnimDictionary, transformAnimName, 8.0f, 3.0f, 5000, 2, 0.0f,
                                            0, 0, 0, emptyTaskFilter, 0);
}

inline void releaseAnimDict(const char* dictionary) { invokeNative<Native::releaseAnimDict>(dictionary); }

inline void fadeOutScreen(int durationMs) { invokeNative<Native::fadeOutScreen>(durationMs); }

inline void fadeInScreen(int durationMs) { invokeNative<Native::fadeInScreen>(durationMs); }

inline void stopPedTasks(int ped) { invokeNative<Native::stopPedTasks>(ped, 0, 0); }

inline bool modelKnown(std::uint32_t model) { return invokeNative<Native::modelKnown, bool>(model); }

inline bool modelUsable(std::uint32_t model) { return invokeNative<Native::modelUsable, bool>(model); }

inline void postSwitchIn(int ped) { invokeNative<Native::postSwitchIn>(ped, 0, 1); }

inline void postSwitchOut(int ped) { invokeNative<Native::postSwitchOut>(ped, 1); }

inline int pedMaxHealth(int ped) { return invokeNative<Native::pedMaxHealth, int>(ped, 1); }

inline void setPedHealth(int ped, int health) { invokeNative<Native::setPedHealth>(ped, health, 0); }

inline void setPedTrait(int ped, int attribute, int value) { invokeNative<Native::setPedTrait>(ped, attribute, value); }

inline void setPedOption(int ped, int value) { invokeNative<Native::setPedOption>(ped, value); }

// Upkeep

inline bool loopedEffectExists(int effect) { return invokeNative<Native::loopedEffectExists, bool>(effect); }

inline bool effectAssetReady(std::uint32_t assetHash) {
    return invokeNative<Native::effectAssetReady, bool>(assetHash);
}

inline void selectEffectAsset(const char* asset) { invokeNative<Native::selectEffectAsset>(asset); }

// The three axis flags at the end are always off.
inline int startFireOnBone(int entity, float offsetX, float offsetY, float offsetZ, float rotX, float rotY, float rotZ,
                           int boneIndex, float scale) {
    return invokeNative<Native::startFireOnBone, int>("fire_wrecked_car_vent", entity, offsetX, offsetY, offsetZ, rotX,
                                                      rotY, rotZ, boneIndex, scale, 0, 0, 0);
}

inline void setEffectFloat(int effect, float value) { invokeNative<Native::setEffectFloat>(effect, value); }

inline void stopLoopedEffect(int effect) { invokeNative<Native::stopLoopedEffect>(effect, 0); }

// Bone 57278 is where the light sits.
inline Vec3 pedBonePosition(int ped, float offsetX, float offsetY, float offsetZ) {
    return invokeNative<Native::pedBonePosition, Vec3>(ped, 57278, offsetX, offsetY, offsetZ);
}

// An orange light (229, 78, 22), range 2.0, intensity 1.0; it lasts one frame.
inline void drawOrangeLight(float x, float y, float z) {
    invokeNative<Native::drawOrangeLight>(x, y, z, 229, 78, 22, 2.0f, 1.0f);
}

inline int playerIndex() { return invokeNative<Native::playerIndex, int>(); }

inline bool playerIsInvincible(int player) { return invokeNative<Native::playerIsInvincible, bool>(player); }

inline void makePlayerInvincible(int player, bool on) { invokeNative<Native::makePlayerInvincible>(player, on); }

inline int pedMountA(int ped) { return invokeNative<Native::pedMountA, int>(ped); }

inline int pedMountB(int ped) { return invokeNative<Native::pedMountB, int>(ped); }

inline void setPedFlag(int entity, int flag, bool value) { invokeNative<Native::setPedFlag>(entity, flag, value); }

// -1 asks about any kind of weapon.
inline bool pedHasWeaponOut(int ped) { return invokeNative<Native::pedHasWeaponOut, bool>(ped, -1); }

inline int heldWeaponEntity(int ped) { return invokeNative<Native::heldWeaponEntity, int>(ped, 0); }

inline int entityBoneIndex(int entity, const char* boneName) {
    return invokeNative<Native::entityBoneIndex, int>(entity, boneName);
}

inline void setPedFrameFlag(int ped, int flag) { invokeNative<Native::setPedFrameFlag>(ped, flag, 1); }
