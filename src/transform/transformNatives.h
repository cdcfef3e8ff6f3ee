// Native wrappers of the transformation sequence and the per-frame upkeep; one native call each.
#pragma once

#include <cstdint>

#include "host/vec3.h"

// The animation the way in plays.
constexpr const char* transformAnimDictionary = "script_proc@robberies@shop@rhodes@gunsmith@inside_basement_reshoot";
// Names a clip inside the dictionary above, so the two must be changed together.
constexpr const char* transformAnimName = "cry_loop_captive_dead_captor";

// Sequence
bool animDictLoaded(const char* dictionary);
// Only places the request; the caller must let frames pass until animDictLoaded reports true.
void loadAnimDict(const char* dictionary);
void playTransformAnim(int ped);
void releaseAnimDict(const char* dictionary);
void fadeOutScreen(int durationMs);
void fadeInScreen(int durationMs);
void stopPedTasks(int ped);
bool modelKnown(std::uint32_t model);
bool modelUsable(std::uint32_t model);
// Shares its signature with postSwitchOut, so switchPlayerModel can take either one as its
// callback.
void postSwitchIn(int ped);
void postSwitchOut(int ped);
int pedMaxHealth(int ped);
void setPedHealth(int ped, int health);
void setPedTrait(int ped, int attribute, int value);
// finishTransition passes 0 after the way in, which stops the ped ragdolling, and 1 after the way
// out, which allows it again.
void setPedOption(int ped, int value);

// Upkeep
bool loopedEffectExists(int effect);
bool effectAssetReady(std::uint32_t assetHash);
// Call it directly before each startFireOnBone, since the choice applies to the next effect
// started.
void selectEffectAsset(const char* asset);
// Returns the handle that loopedEffectExists, setEffectFloat and stopLoopedEffect take.
int startFireOnBone(int entity, float offsetX, float offsetY, float offsetZ, float rotX, float rotY, float rotZ,
                    int boneIndex, float scale);
void setEffectFloat(int effect, float value);
void stopLoopedEffect(int effect);
Vec3 pedBonePosition(int ped, float offsetX, float offsetY, float offsetZ);
void drawOrangeLight(float x, float y, float z);
int playerIndex();
bool playerIsInvincible(int player);
void makePlayerInvincible(int player, bool on);
int pedMountA(int ped);
int pedMountB(int ped);
void setPedFlag(int entity, int flag, bool value);
bool pedHasWeaponOut(int ped);
int heldWeaponEntity(int ped);
int entityBoneIndex(int entity, const char* boneName);
// The game clears reset flags by itself, so transformedUpkeep sets this again every transformed
// frame.
void setPedFrameFlag(int ped, int flag);
