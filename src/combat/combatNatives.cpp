// The combat wrappers.
#include "combat/combatNatives.h"

#include "host/invokeNative.h"

// Rotation order 2.
Vec3 cameraRotation() { return invokeNative<Native::cameraRotation, Vec3>(2); }

// The two float slots are not zeroed first: callers use them only when the answer is true.
bool worldToScreen(Vec3 point, std::uint64_t* screenX, std::uint64_t* screenY) {
    return invokeNative<Native::worldToScreen, bool>(point.x, point.y, point.z, screenX, screenY);
}

// Flags -1 test against everything; 7 is the game's own option for this kind of probe.
int startShapeTest(Vec3 from, Vec3 to, int passedOver) {
    return invokeNative<Native::startShapeTest, int>(from.x, from.y, from.z, to.x, to.y, to.z, -1, passedOver, 7);
}

int shapeTestResult(int handle, std::uint64_t* hitFlag, std::uint64_t* endPoint, std::uint64_t* surfaceNormal,
                    std::uint64_t* entity) {
    return invokeNative<Native::shapeTestResult, int>(handle, hitFlag, endPoint, surfaceNormal, entity);
}

bool entityIsPed(int entity) { return invokeNative<Native::entityIsPed, bool>(entity); }

bool entityIsVehicle(int entity) { return invokeNative<Native::entityIsVehicle, bool>(entity); }

bool entityIsObject(int entity) { return invokeNative<Native::entityIsObject, bool>(entity); }

bool isPedShooting(int ped) { return invokeNative<Native::isPedShooting, bool>(ped); }

bool isPedExcluded(int ped) { return invokeNative<Native::isPedExcluded, bool>(ped); }

int pedLinkedPed(int ped) { return invokeNative<Native::pedLinkedPed, int>(ped); }

bool pedImpactPoint(int ped, std::uint64_t* impactPoint) {
    return invokeNative<Native::pedImpactPoint, bool>(ped, impactPoint);
}

// Flags 1, 1: the position of the living entity, in world coordinates.
Vec3 entityPosition(int entity) { return invokeNative<Native::entityPosition, Vec3>(entity, 1, 1); }

Vec3 bonePositionByIndex(int entity, int boneIndex) {
    return invokeNative<Native::bonePositionByIndex, Vec3>(entity, boneIndex);
}

float entitySpeed(int entity) { return invokeNative<Native::entitySpeed, float>(entity); }

// 250 damage, weapon hash 0xB8DA7676, audible and invisible, speed as given.
void shootBullet(Vec3 from, Vec3 to, int ped, float speed) {
    invokeNative<Native::shootBullet>(from.x, from.y, from.z, to.x, to.y, to.z, 250, 1, std::uint32_t{0xB8DA7676}, ped,
                                      1, 1, speed, 0);
}

void setTextScale(float x, float y) { invokeNative<Native::setTextScale>(x, y); }

void setTextColour(int red, int green, int blue, int alpha) {
    invokeNative<Native::setTextColour>(red, green, blue, alpha);
}

// The game's text for a literal string: kept as the whole 64-bit slot and handed on unchanged.
const char* literalText(const char* text) {
    return invokeNative<Native::literalText, const char*>(10, "LITERAL_STRING", text);
}

void drawText(const char* gameText, float x, float y) { invokeNative<Native::drawText>(gameText, x, y); }
