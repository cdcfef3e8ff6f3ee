// Native wrappers of the aim ray, fire ammo, absorption, spitting and the counter. Each is one native
// call, defined here whole, so that the wrapper is written once and the compiler may inline it into
// its caller.
#pragma once

#include <cstdint>

#include "host/invokeNative.h"
#include "host/vec3.h"

// Aim ray

// Rotation order 2.
inline Vec3 cameraRotation() { return invokeNative<Native::cameraRotation, Vec3>(2); }

// The two float slots are not zeroed first: callers use them only when the answer is true.
inline bool worldToScreen(Vec3 point, std::uint64_t* screenX, std::uint64_t* screenY) {
    return invokeNative<Native::worldToScreen, bool>(point.x, point.y, point.z, screenX, screenY);
}

// Flags -1 test against everything; 7 is the game's own option for this kind of probe.
inline int startShapeTest(Vec3 from, Vec3 to, int passedOver) {
    return invokeNative<Native::startShapeTest, int>(from.x, from.y, from.z, to.x, to.y, to.z, -1, passedOver, 7);
}

inline int shapeTestResult(int handle, std::uint64_t* hitFlag, std::uint64_t* endPoint, std::uint64_t* surfaceNormal,
                           std::uint64_t* entity) {
    return invokeNative<Native::shapeTestResult, int>(handle, hitFlag, endPoint, surfaceNormal, entity);
}

inline bool entityIsPed(int entity) { return invokeNative<Native::entityIsPed, bool>(entity); }

inline bool entityIsVehicle(int entity) { return invokeNative<Native::entityIsVehicle, bool>(entity); }

inline bool entityIsObject(int entity) { return invokeNative<Native::entityIsObject, bool>(entity); }

// Fire ammo

inline bool isPedShooting(int ped) { return invokeNative<Native::isPedShooting, bool>(ped); }

// Absorption

inline bool isPedExcluded(int ped) { return invokeNative<Native::isPedExcluded, bool>(ped); }

inline int pedLinkedPed(int ped) { return invokeNative<Native::pedLinkedPed, int>(ped); }

inline bool pedImpactPoint(int ped, std::uint64_t* impactPoint) {
    return invokeNative<Native::pedImpactPoint, bool>(ped, impactPoint);
}

// Flags 1, 1: the position of the living entity, in world coordinates.
inline Vec3 entityPosition(int entity) { return invokeNative<Native::entityPosition, Vec3>(entity, 1, 1); }

// Spitting

inline Vec3 bonePositionByIndex(int entity, int boneIndex) {
    return invokeNative<Native::bonePositionByIndex, Vec3>(entity, boneIndex);
}

inline float entitySpeed(int entity) { return invokeNative<Native::entitySpeed, float>(entity); }

// 250 damage, weapon hash 0xB8DA7676, audible and invisible, speed as given.
inline void shootBullet(Vec3 from, Vec3 to, int ped, float speed) {
    invokeNative<Native::shootBullet>(from.x, from.y, from.z, to.x, to.y, to.z, 250, 1, std::uint32_t{0xB8DA7676}, ped,
                                      1, 1, speed, 0);
}

// Counter

inline void setTextScale(float x, float y) { invokeNative<Native::setTextScale>(x, y); }

inline void setTextColour(int red, int green, int blue, int alpha) {
    invokeNative<Native::setTextColour>(red, green, blue, alpha);
}

// The game's text for a literal string: kept as the whole 64-bit slot and handed on unchanged.
inline const char* literalText(const char* text) {
    return invokeNative<Native::literalText, const char*>(10, "LITERAL_STRING", text);
}

inline void drawText(const char* gameText, float x, float y) { invokeNative<Native::drawText>(gameText, x, y); }
