// The transformation's native wrappers.
#include "transform/transformNatives.h"

#include "host/invokeNative.h"

namespace {
const char emptyTaskFilter[] = "";
}

bool animDictLoaded(const char* dictionary) { return invokeNative<Native::animDictLoaded, bool>(dictionary); }

// Only starts the request, so a caller has to poll animDictLoaded with a wait between tries before
// it plays anything from the dictionary.
void loadAnimDict(const char* dictionary) { invokeNative<Native::loadAnimDict>(dictionary); }

// Blend in 8.0 and out 3.0, 5000 ms long, flags 2, and no task filter.
void playTransformAnim(int ped) {
    // The call returns while the animation still runs. transformIn covers the 5000 ms with two
    // waits of 2500, so a new length here needs new waits there.
    invokeNative<Native::playTransformAnim>(ped, transformAnimDictionary, transformAnimName, 8.0f, 3.0f, 5000, 2, 0.0f,
                                            0, 0, 0, emptyTaskFilter, 0);
}

void releaseAnimDict(const char* dictionary) { invokeNative<Native::releaseAnimDict>(dictionary); }

// Returns at once; the caller waits out the same duration itself, so that the model switch starts
// only after the fade.
void fadeOutScreen(int durationMs) { invokeNative<Native::fadeOutScreen>(durationMs); }

void fadeInScreen(int durationMs) { invokeNative<Native::fadeInScreen>(durationMs); }

void stopPedTasks(int ped) { invokeNative<Native::stopPedTasks>(ped, 0, 0); }

bool modelKnown(std::uint32_t model) { return invokeNative<Native::modelKnown, bool>(model); }

// switchPlayerModel needs a yes from this and from modelKnown, and otherwise returns before it
// touches a model slot.
bool modelUsable(std::uint32_t model) { return invokeNative<Native::modelUsable, bool>(model); }

// Shares its signature with postSwitchOut, because switchPlayerModel takes either as a function
// pointer. It runs before the model is checked, so also when the switch did not take.
void postSwitchIn(int ped) { invokeNative<Native::postSwitchIn>(ped, 0, 1); }

void postSwitchOut(int ped) { invokeNative<Native::postSwitchOut>(ped, 1); }

int pedMaxHealth(int ped) { return invokeNative<Native::pedMaxHealth, int>(ped, 1); }

void setPedHealth(int ped, int health) { invokeNative<Native::setPedHealth>(ped, health, 0); }

void setPedTrait(int ped, int attribute, int value) { invokeNative<Native::setPedTrait>(ped, attribute, value); }

void setPedOption(int ped, int value) { invokeNative<Native::setPedOption>(ped, value); }

bool loopedEffectExists(int effect) { return invokeNative<Native::loopedEffectExists, bool>(effect); }

// Takes the hash of the asset's name, while selectEffectAsset takes the name itself; both must
// mean the same asset.
bool effectAssetReady(std::uint32_t assetHash) { return invokeNative<Native::effectAssetReady, bool>(assetHash); }

void selectEffectAsset(const char* asset) { invokeNative<Native::selectEffectAsset>(asset); }

// The three axis flags at the end are always off.
int startFireOnBone(int entity, float offsetX, float offsetY, float offsetZ, float rotX, float rotY, float rotZ,
                    int boneIndex, float scale) {
    // The returned handle is the only hold on the flame: callers keep it in scriptState to test,
    // adjust or stop it later.
    return invokeNative<Native::startFireOnBone, int>("fire_wrecked_car_vent", entity, offsetX, offsetY, offsetZ, rotX,
                                                      rotY, rotZ, boneIndex, scale, 0, 0, 0);
}

void setEffectFloat(int effect, float value) { invokeNative<Native::setEffectFloat>(effect, value); }

void stopLoopedEffect(int effect) { invokeNative<Native::stopLoopedEffect>(effect, 0); }

// Bone 57278 is where the light sits.
Vec3 pedBonePosition(int ped, float offsetX, float offsetY, float offsetZ) {
    return invokeNative<Native::pedBonePosition, Vec3>(ped, 57278, offsetX, offsetY, offsetZ);
}

// An orange light (229, 78, 22), range 2.0, intensity 1.0; it lasts one frame.
void drawOrangeLight(float x, float y, float z) {
    invokeNative<Native::drawOrangeLight>(x, y, z, 229, 78, 22, 2.0f, 1.0f);
}

int playerIndex() { return invokeNative<Native::playerIndex, int>(); }

bool playerIsInvincible(int player) { return invokeNative<Native::playerIsInvincible, bool>(player); }

// Takes the index from playerIndex, not a ped handle. untransformedCleanup switches invincibility
// off whenever it finds it on, whoever set it.
void makePlayerInvincible(int player, bool on) { invokeNative<Native::makePlayerInvincible>(player, on); }

int pedMountA(int ped) { return invokeNative<Native::pedMountA, int>(ped); }

int pedMountB(int ped) { return invokeNative<Native::pedMountB, int>(ped); }

void setPedFlag(int entity, int flag, bool value) { invokeNative<Native::setPedFlag>(entity, flag, value); }

// -1 asks about any kind of weapon.
bool pedHasWeaponOut(int ped) { return invokeNative<Native::pedHasWeaponOut, bool>(ped, -1); }

// The result may name no entity, so keepMuzzleFlame tests it with entityExists before looking up a
// bone.
int heldWeaponEntity(int ped) { return invokeNative<Native::heldWeaponEntity, int>(ped, 0); }

int entityBoneIndex(int entity, const char* boneName) {
    return invokeNative<Native::entityBoneIndex, int>(entity, boneName);
}

// transformedUpkeep sets this anew each frame, and untransformedCleanup makes no call to clear it.
void setPedFrameFlag(int ped, int flag) { invokeNative<Native::setPedFrameFlag>(ped, flag, 1); }
