// The transformation's native wrappers.
#include "transform/transformNatives.h"

#include "host/invokeNative.h"

namespace {
// Turns each game operation the transformation needs into one native call, with fixed arguments
// filled in here so callers pass only what varies. Nothing here waits, checks a handle or
// remembers a result, so order and timing rest with the callers: transformIn polls animDictLoaded
// before playTransformAnim, waitForEffectAsset polls effectAssetReady before a flame starts, and
// transformOut follows fadeOutScreen(5000) with its own 5000 ms wait. Effect handles live in
// scriptState, not here. This array has static storage, so the pointer playTransformAnim passes on
// stays valid after that function has returned.
const char emptyTaskFilter[] = "";
}

// HAS_ANIM_DICT_LOADED
bool animDictLoaded(const char* dictionary) { return invokeNative<bool>(0x27FF6FE8009B40CA, dictionary); }

// REQUEST_ANIM_DICT
void loadAnimDict(const char* dictionary) { invokeNative(0xA862A2AD321F94B4, dictionary); }

// Blend in 8.0 and out 3.0, 5000 ms long, flags 2, and no task filter.
void playTransformAnim(int ped) {
    // TASK_PLAY_ANIM
    invokeNative(0xEA47FE3719165B94, ped, transformAnimDictionary, transformAnimName, 8.0f, 3.0f, 5000, 2, 0, 0, 0, 0,
                 emptyTaskFilter, 0);
}

// REMOVE_ANIM_DICT
void releaseAnimDict(const char* dictionary) { invokeNative(0x4763145053A33D46, dictionary); }

// DO_SCREEN_FADE_OUT
void fadeOutScreen(int durationMs) { invokeNative(0x40C719A5E410B9E4, durationMs); }

// DO_SCREEN_FADE_IN
void fadeInScreen(int durationMs) { invokeNative(0x6A053CF596F67DF7, durationMs); }

// CLEAR_PED_TASKS
void stopPedTasks(int ped) { invokeNative(0xE1EF3C1216AFF2CD, ped, 0, 0); }

// IS_MODEL_IN_CDIMAGE
bool modelKnown(std::uint32_t model) { return invokeNative<bool>(0xD6F3B6D7716CFF8E, model); }

// IS_MODEL_VALID
bool modelUsable(std::uint32_t model) { return invokeNative<bool>(0x392C8D8E07B70EFC, model); }

// _EQUIP_META_PED_OUTFIT_PRESET
void postSwitchIn(int ped) { invokeNative(0x77FF8D35EEC6BBC4, ped, 0, 1); }

// _REFRESH_META_PED_SHOP_ITEMS
void postSwitchOut(int ped) { invokeNative(0x59BD177A1A48600A, ped, 1); }

// GET_ENTITY_MAX_HEALTH
int pedMaxHealth(int ped) { return invokeNative<int>(0x15D757606D170C3C, ped, 1); }

// SET_ENTITY_HEALTH
void setPedHealth(int ped, int health) { invokeNative(0xAC2767ED8BDFAB15, ped, health, 0); }

// SET_PED_COMBAT_ATTRIBUTES
void setPedTrait(int ped, int attribute, int value) { invokeNative(0x9F7794730795E019, ped, attribute, value); }

// SET_PED_CAN_RAGDOLL
void setPedOption(int ped, int value) { invokeNative(0xB128377056A54E2A, ped, value); }

// DOES_PARTICLE_FX_LOOPED_EXIST
bool loopedEffectExists(int effect) { return invokeNative<bool>(0x9DD5AFF561E88F2A, effect); }

// HAS_NAMED_PTFX_ASSET_LOADED
bool effectAssetReady(std::uint32_t assetHash) { return invokeNative<bool>(0x65BB72F29138F5D6, assetHash); }

// USE_PARTICLE_FX_ASSET
void selectEffectAsset(const char* asset) { invokeNative(0xA10DB07FC234DD12, asset); }

// The three axis flags at the end are always off.
int startFireOnBone(int entity, float offsetX, float offsetY, float offsetZ, float rotX, float rotY, float rotZ,
                    int boneIndex, float scale) {
    // START_PARTICLE_FX_LOOPED_ON_ENTITY_BONE
    return invokeNative<int>(0xD3BA6EC7F2FBD5E9, "fire_wrecked_car_vent", entity, offsetX, offsetY, offsetZ, rotX, rotY,
                             rotZ, boneIndex, scale, 0, 0, 0);
}

// SET_PARTICLE_FX_LOOPED_ALPHA
void setEffectFloat(int effect, float value) { invokeNative(0x88786E76234F7054, effect, value); }

// REMOVE_PARTICLE_FX
void stopLoopedEffect(int effect) { invokeNative(0x459598F579C98929, effect, 0); }

// Bone 57278 is where the light sits.
Vec3 pedBonePosition(int ped, float offsetX, float offsetY, float offsetZ) {
    // GET_PED_BONE_COORDS
    return invokeNative<Vec3>(0x17C07FC640E86B4E, ped, 57278, offsetX, offsetY, offsetZ);
}

// An orange light (229, 78, 22), range 2.0, intensity 1.0; it lasts one frame.
// DRAW_LIGHT_WITH_RANGE
void drawOrangeLight(float x, float y, float z) { invokeNative(0xD2D9E04C0DF927F4, x, y, z, 229, 78, 22, 2.0f, 1.0f); }

// PLAYER_ID
int playerIndex() { return invokeNative<int>(0x217E9DC48139933D); }

// GET_PLAYER_INVINCIBLE
bool playerIsInvincible(int player) { return invokeNative<bool>(0x0CBBCB2CCFA7DC4E, player); }

// SET_PLAYER_INVINCIBLE
void makePlayerInvincible(int player, bool on) { invokeNative(0xFEBEEBC9CBDF4B12, player, on); }

// _GET_LAST_MOUNT
int pedMountA(int ped) { return invokeNative<int>(0x4C8B59171957BCF7, ped); }

// GET_MOUNT
int pedMountB(int ped) { return invokeNative<int>(0xE7E11B8DCBED1058, ped); }

// SET_PED_CONFIG_FLAG
void setPedFlag(int entity, int flag, bool value) { invokeNative(0x1913FE4CBF41C463, entity, flag, value); }

// -1 asks about any kind of weapon.
// IS_PED_ARMED
bool pedHasWeaponOut(int ped) { return invokeNative<bool>(0xCB690F680A3EA971, ped, -1); }

// _GET_PED_WEAPON_OBJECT
int heldWeaponEntity(int ped) { return invokeNative<int>(0x6CA484C9A7377E4F, ped, 0); }

// The result is an index into this entity's own skeleton, not a bone id like the 57278 that
// pedBonePosition passes, so the two must not be swapped. It fits the boneIndex parameter of
// startFireOnBone, and only for the same entity: keepMuzzleFlame looks up "gun_muzzle" on the held
// weapon and starts the flame on that weapon. Another weapon may number its bones differently,
// which is why the lookup is repeated for each new muzzle flame rather than stored. The entity's
// existence is not tested here; keepMuzzleFlame does that with entityExists before it calls.
int entityBoneIndex(int entity, const char* boneName) {
    // GET_ENTITY_BONE_INDEX_BY_NAME
    return invokeNative<int>(0xBACA8FE9C76C124E, entity, boneName);
}

// SET_PED_RESET_FLAG
void setPedFrameFlag(int ped, int flag) { invokeNative(0xC1E8A365BF3B29F2, ped, flag, 1); }
