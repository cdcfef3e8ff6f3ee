// The combat wrappers.
#include "combat/combatNatives.h"

#include "host/invokeNative.h"

// Rotation order 2.
// GET_GAMEPLAY_CAM_ROT
Vec3 cameraRotation() { return invokeNative<Vec3>(0x0252D2B5582957A6, 2); }

// The two float slots are not zeroed first: callers use them only when the answer is true.
bool worldToScreen(Vec3 point, std::uint64_t* screenX, std::uint64_t* screenY) {
    // GET_SCREEN_COORD_FROM_WORLD_COORD
    return invokeNative<bool>(0xCB50D7AFCC8B0EC6, point.x, point.y, point.z, screenX, screenY);
}

// Flags -1 test against everything; 7 is the game's own option for this kind of probe.
int startShapeTest(Vec3 from, Vec3 to, int passedOver) {
    // START_EXPENSIVE_SYNCHRONOUS_SHAPE_TEST_LOS_PROBE
    return invokeNative<int>(0x377906D8A31E5586, from.x, from.y, from.z, to.x, to.y, to.z, -1, passedOver, 7);
}

int shapeTestResult(int handle, std::uint64_t* hitFlag, std::uint64_t* endPoint, std::uint64_t* surfaceNormal,
                    std::uint64_t* entity) {
    // GET_SHAPE_TEST_RESULT
    return invokeNative<int>(0xEDE8AC7C5108FB1D, handle, hitFlag, endPoint, surfaceNormal, entity);
}

// IS_ENTITY_A_PED
bool entityIsPed(int entity) { return invokeNative<bool>(0xCF8176912DDA4EA5, entity); }

// IS_ENTITY_A_VEHICLE
bool entityIsVehicle(int entity) { return invokeNative<bool>(0xC3D96AF45FCCEC4C, entity); }

// IS_ENTITY_AN_OBJECT
bool entityIsObject(int entity) { return invokeNative<bool>(0x0A27A546A375FDEF, entity); }

// IS_PED_SHOOTING
bool isPedShooting(int ped) { return invokeNative<bool>(0x34616828CD07F1A1, ped); }

// IS_ENTITY_DEAD
bool isPedExcluded(int ped) { return invokeNative<bool>(0x7D5B1F88E7504BBA, ped); }

// GET_CURRENT_TARGET_FOR_PED
int pedLinkedPed(int ped) { return invokeNative<int>(0xCD66FEA29400A0B5, ped); }

bool pedImpactPoint(int ped, std::uint64_t* impactPoint) {
    // GET_PED_LAST_WEAPON_IMPACT_COORD
    return invokeNative<bool>(0x6C4D0409BA1A2BC2, ped, impactPoint);
}

// Flags 1, 1: the position of the living entity, in world coordinates.
// GET_ENTITY_COORDS
Vec3 entityPosition(int entity) { return invokeNative<Vec3>(0xA86D5F069399F44D, entity, 1, 1); }

Vec3 bonePositionByIndex(int entity, int boneIndex) {
    // GET_WORLD_POSITION_OF_ENTITY_BONE
    return invokeNative<Vec3>(0x82CFA50E34681CA5, entity, boneIndex);
}

// GET_ENTITY_SPEED
float entitySpeed(int entity) { return invokeNative<float>(0xFB6BA510A533DF81, entity); }

// 250 damage, weapon hash 0xB8DA7676, audible and invisible, speed as given.
void shootBullet(Vec3 from, Vec3 to, int ped, float speed) {
    // SHOOT_SINGLE_BULLET_BETWEEN_COORDS
    invokeNative(0x867654CBC7606F2C, from.x, from.y, from.z, to.x, to.y, to.z, 250, 1, std::uint32_t{0xB8DA7676}, ped,
                 1, 1, speed, 0);
}

// _BG_SET_TEXT_SCALE
void setTextScale(float x, float y) { invokeNative(0xA1253A3C870B6843, x, y); }

void setTextColour(int red, int green, int blue, int alpha) {
    // _BG_SET_TEXT_COLOR
    invokeNative(0x16FA5CE47F184F1E, red, green, blue, alpha);
}

// The game's text for a literal string: kept as the whole 64-bit slot and handed on unchanged.
const char* literalText(const char* text) {
    // VAR_STRING
    return invokeNative<const char*>(0xFA925AC00EB830B9, 10, "LITERAL_STRING", text);
}

// _BG_DISPLAY_TEXT
void drawText(const char* gameText, float x, float y) { invokeNative(0x16794E044C9EFB58, gameText, x, y); }
