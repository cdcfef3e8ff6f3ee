// Native wrappers of the aim ray, fire ammo, absorption, spitting and the counter; one call each.
#pragma once

#include <cstdint>

#include "host/vec3.h"

// Aim ray
Vec3 cameraRotation();
bool worldToScreen(Vec3 point, std::uint64_t* screenX, std::uint64_t* screenY);
int startShapeTest(Vec3 from, Vec3 to, int passedOver);
int shapeTestResult(int handle, std::uint64_t* hitFlag, std::uint64_t* endPoint, std::uint64_t* surfaceNormal,
                    std::uint64_t* entity);
bool entityIsPed(int entity);
bool entityIsVehicle(int entity);
bool entityIsObject(int entity);

// Fire ammo
bool isPedShooting(int ped);

// Absorption
bool isPedExcluded(int ped);
int pedLinkedPed(int ped);
bool pedImpactPoint(int ped, std::uint64_t* impactPoint);
Vec3 entityPosition(int entity);

// Spitting
Vec3 bonePositionByIndex(int entity, int boneIndex);
float entitySpeed(int entity);
void shootBullet(Vec3 from, Vec3 to, int ped, float speed);

// Counter
void setTextScale(float x, float y);
void setTextColour(int red, int green, int blue, int alpha);
const char* literalText(const char* text);
void drawText(const char* gameText, float x, float y);
