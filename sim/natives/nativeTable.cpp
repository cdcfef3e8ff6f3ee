// The natives table: every native the plug-in may call, with our wrapper's name, the game's name
// and its argument types (from data/natives-ref.tsv), and the handler that answers it.
#include "sim/natives/nativeTable.h"

#include <cstring>
#include <iterator>

#include "sim/world/nativeHandlers.h"

namespace sim {
namespace {

constexpr NativeRow rows[] = {
    {Native::playerPed, 0x096275889B8E0EE0, "playerPed", "PLAYER_PED_ID", "", handlePlayerPed},
    {Native::hashOfName, 0xFD340785ADF8CFB7, "hashOfName", "GET_HASH_KEY", "s", handleHashOfName},
    {Native::entityModel, 0xDA76A9F39210D365, "entityModel", "GET_ENTITY_MODEL", "e", handleEntityModel},
    {Native::entityExists, 0xD42BD6EB2E0F1677, "entityExists", "DOES_ENTITY_EXIST", "e", handleEntityExists},
    {Native::cameraPosition, 0x595320200B98596E, "cameraPosition", "GET_GAMEPLAY_CAM_COORD", "", handleCameraPosition},
    {Native::addExplosion, 0x7D6F58F69DA92530, "addExplosion", "ADD_EXPLOSION", "fffifbbf", handleAddExplosion},
    {Native::animDictLoaded, 0x27FF6FE8009B40CA, "animDictLoaded", "HAS_ANIM_DICT_LOADED", "s", handleAnimDictLoaded},
    {Native::loadAnimDict, 0xA862A2AD321F94B4, "loadAnimDict", "REQUEST_ANIM_DICT", "s", handleLoadAnimDict},
    {Native::playTransformAnim, 0xEA47FE3719165B94, "playTransformAnim", "TASK_PLAY_ANIM", "essffiifbibsb",
     handlePlayTransformAnim},
    {Native::releaseAnimDict, 0x4763145053A33D46, "releaseAnimDict", "REMOVE_ANIM_DICT", "s", handleReleaseAnimDict},
    {Native::fadeOutScreen, 0x40C719A5E410B9E4, "fadeOutScreen", "DO_SCREEN_FADE_OUT", "i", handleFadeOutScreen},
    {Native::fadeInScreen, 0x6A053CF596F67DF7, "fadeInScreen", "DO_SCREEN_FADE_IN", "i", handleFadeInScreen},
    {Native::stopPedTasks, 0xE1EF3C1216AFF2CD, "stopPedTasks", "CLEAR_PED_TASKS", "ebb", handleStopPedTasks},
    {Native::modelKnown, 0xD6F3B6D7716CFF8E, "modelKnown", "IS_MODEL_IN_CDIMAGE", "u", handleModelKnown},
    {Native::modelUsable, 0x392C8D8E07B70EFC, "modelUsable", "IS_MODEL_VALID", "u", handleModelUsable},
    {Native::postSwitchIn, 0x77FF8D35EEC6BBC4, "postSwitchIn", "_EQUIP_META_PED_OUTFIT_PRESET", "eib",
     handlePostSwitchIn},
    {Native::postSwitchOut, 0x59BD177A1A48600A, "postSwitchOut", "_REFRESH_META_PED_SHOP_ITEMS", "ei",
     handlePostSwitchOut},
    {Native::pedMaxHealth, 0x15D757606D170C3C, "pedMaxHealth", "GET_ENTITY_MAX_HEALTH", "eb", handlePedMaxHealth},
    {Native::setPedHealth, 0xAC2767ED8BDFAB15, "setPedHealth", "SET_ENTITY_HEALTH", "eie", handleSetPedHealth},
    {Native::setPedTrait, 0x9F7794730795E019, "setPedTrait", "SET_PED_COMBAT_ATTRIBUTES", "eib", handleSetPedTrait},
    {Native::setPedOption, 0xB128377056A54E2A, "setPedOption", "SET_PED_CAN_RAGDOLL", "eb", handleSetPedOption},
    {Native::loopedEffectExists, 0x9DD5AFF561E88F2A, "loopedEffectExists", "DOES_PARTICLE_FX_LOOPED_EXIST", "i",
     handleLoopedEffectExists},
    {Native::effectAssetReady, 0x65BB72F29138F5D6, "effectAssetReady", "HAS_NAMED_PTFX_ASSET_LOADED", "u",
     handleEffectAssetReady},
    {Native::selectEffectAsset, 0xA10DB07FC234DD12, "selectEffectAsset", "USE_PARTICLE_FX_ASSET", "s",
     handleSelectEffectAsset},
    {Native::startFireOnBone, 0xD3BA6EC7F2FBD5E9, "startFireOnBone", "START_PARTICLE_FX_LOOPED_ON_ENTITY_BONE",
     "seffffffifbbb", handleStartFireOnBone},
    {Native::setEffectFloat, 0x88786E76234F7054, "setEffectFloat", "SET_PARTICLE_FX_LOOPED_ALPHA", "if",
     handleSetEffectFloat},
    {Native::stopLoopedEffect, 0x459598F579C98929, "stopLoopedEffect", "REMOVE_PARTICLE_FX", "ib",
     handleStopLoopedEffect},
    {Native::pedBonePosition, 0x17C07FC640E86B4E, "pedBonePosition", "GET_PED_BONE_COORDS", "eifff",
     handlePedBonePosition},
    {Native::drawOrangeLight, 0xD2D9E04C0DF927F4, "drawOrangeLight", "DRAW_LIGHT_WITH_RANGE", "fffiiiff",
     handleDrawOrangeLight},
    {Native::playerIndex, 0x217E9DC48139933D, "playerIndex", "PLAYER_ID", "", handlePlayerIndex},
    {Native::playerIsInvincible, 0x0CBBCB2CCFA7DC4E, "playerIsInvincible", "GET_PLAYER_INVINCIBLE", "i",
     handlePlayerIsInvincible},
    {Native::makePlayerInvincible, 0xFEBEEBC9CBDF4B12, "makePlayerInvincible", "SET_PLAYER_INVINCIBLE", "ib",
     handleMakePlayerInvincible},
    {Native::pedMountA, 0x4C8B59171957BCF7, "pedMountA", "_GET_LAST_MOUNT", "e", handlePedMountA},
    {Native::pedMountB, 0xE7E11B8DCBED1058, "pedMountB", "GET_MOUNT", "e", handlePedMountB},
    {Native::setPedFlag, 0x1913FE4CBF41C463, "setPedFlag", "SET_PED_CONFIG_FLAG", "eib", handleSetPedFlag},
    {Native::pedHasWeaponOut, 0xCB690F680A3EA971, "pedHasWeaponOut", "IS_PED_ARMED", "ei", handlePedHasWeaponOut},
    {Native::heldWeaponEntity, 0x6CA484C9A7377E4F, "heldWeaponEntity", "_GET_PED_WEAPON_OBJECT", "eb",
     handleHeldWeaponEntity},
    {Native::entityBoneIndex, 0xBACA8FE9C76C124E, "entityBoneIndex", "GET_ENTITY_BONE_INDEX_BY_NAME", "es",
     handleEntityBoneIndex},
    {Native::setPedFrameFlag, 0xC1E8A365BF3B29F2, "setPedFrameFlag", "SET_PED_RESET_FLAG", "eib",
     handleSetPedFrameFlag},
    {Native::cameraRotation, 0x0252D2B5582957A6, "cameraRotation", "GET_GAMEPLAY_CAM_ROT", "i", handleCameraRotation},
    {Native::worldToScreen, 0xCB50D7AFCC8B0EC6, "worldToScreen", "GET_SCREEN_COORD_FROM_WORLD_COORD", "fffpp",
     handleWorldToScreen},
    {Native::startShapeTest, 0x377906D8A31E5586, "startShapeTest", "START_EXPENSIVE_SYNCHRONOUS_SHAPE_TEST_LOS_PROBE",
     "ffffffiei", handleStartShapeTest},
    {Native::shapeTestResult, 0xEDE8AC7C5108FB1D, "shapeTestResult", "GET_SHAPE_TEST_RESULT", "ipppp",
     handleShapeTestResult},
    {Native::entityIsPed, 0xCF8176912DDA4EA5, "entityIsPed", "IS_ENTITY_A_PED", "e", handleEntityIsPed},
    {Native::entityIsVehicle, 0xC3D96AF45FCCEC4C, "entityIsVehicle", "IS_ENTITY_A_VEHICLE", "e", handleEntityIsVehicle},
    {Native::entityIsObject, 0x0A27A546A375FDEF, "entityIsObject", "IS_ENTITY_AN_OBJECT", "e", handleEntityIsObject},
    {Native::isPedShooting, 0x34616828CD07F1A1, "isPedShooting", "IS_PED_SHOOTING", "e", handleIsPedShooting},
    {Native::isPedExcluded, 0x7D5B1F88E7504BBA, "isPedExcluded", "IS_ENTITY_DEAD", "e", handleIsPedExcluded},
    {Native::pedLinkedPed, 0xCD66FEA29400A0B5, "pedLinkedPed", "GET_CURRENT_TARGET_FOR_PED", "e", handlePedLinkedPed},
    {Native::pedImpactPoint, 0x6C4D0409BA1A2BC2, "pedImpactPoint", "GET_PED_LAST_WEAPON_IMPACT_COORD", "ep",
     handlePedImpactPoint},
    {Native::entityPosition, 0xA86D5F069399F44D, "entityPosition", "GET_ENTITY_COORDS", "ebb", handleEntityPosition},
    {Native::bonePositionByIndex, 0x82CFA50E34681CA5, "bonePositionByIndex", "GET_WORLD_POSITION_OF_ENTITY_BONE", "ei",
     handleBonePositionByIndex},
    {Native::entitySpeed, 0xFB6BA510A533DF81, "entitySpeed", "GET_ENTITY_SPEED", "e", handleEntitySpeed},
    {Native::shootBullet, 0x867654CBC7606F2C, "shootBullet", "SHOOT_SINGLE_BULLET_BETWEEN_COORDS", "ffffffibuebbfb",
     handleShootBullet},
    {Native::setTextScale, 0xA1253A3C870B6843, "setTextScale", "_BG_SET_TEXT_SCALE", "ff", handleSetTextScale},
    {Native::setTextColour, 0x16FA5CE47F184F1E, "setTextColour", "_BG_SET_TEXT_COLOR", "iiii", handleSetTextColour},
    {Native::literalText, 0xFA925AC00EB830B9, "literalText", "VAR_STRING", "i.", handleLiteralText},
    {Native::drawText, 0x16794E044C9EFB58, "drawText", "_BG_DISPLAY_TEXT", "sff", handleDrawText},
};

// Each row sits at its enumerator's place, so a record's Native finds its row at once.
constexpr bool rowsInOrder() {
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        if (static_cast<std::size_t>(rows[i].id) != i) return false;
    }
    return std::size(rows) == static_cast<std::size_t>(Native::drawText) + 1;
}
static_assert(rowsInOrder(), "the natives table lists its rows in the order of enum class Native");

}  // namespace

const NativeRow& nativeRow(Native id) { return rows[static_cast<std::size_t>(id)]; }

const NativeRow* findNative(std::uint64_t hash) {
    for (const NativeRow& row : rows) {
        if (row.hash == hash) {
            return &row;
        }
    }
    return nullptr;
}

const NativeRow* nativeRows() { return rows; }

std::size_t nativeRowCount() { return std::size(rows); }

bool isVariadic(const NativeRow& row) {
    const std::size_t length = std::strlen(row.argTypes);
    return length > 0 && row.argTypes[length - 1] == '.';
}

std::size_t fixedArgCount(const NativeRow& row) { return std::strlen(row.argTypes) - (isVariadic(row) ? 1 : 0); }

}  // namespace sim
