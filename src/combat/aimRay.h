// The aim ray: from the gameplay camera through the centre of the screen, 20000 units long, passing
// over the player's own ped. All arithmetic in 32-bit floats, in the order written here.
#pragma once

#include <cstdint>

#include "host/vec3.h"

struct RayHit {
    std::int32_t status;  // what the result native returned; nobody reads it
    bool hit;
    int entity;  // the hit entity when it is a live ped, vehicle or object, else 0
    Vec3 endPoint;
    Vec3 surfaceNormal;
};

// Unit vector for a pitch (positive looks up) and a heading (0 looks along +y, 90 along -x), both
// in degrees. The cosine of the pitch is taken absolute, so pitches past 90 fold back.
Vec3 directionFromAngles(float pitch, float heading);

// The world point whose image lies at a screen-relative position ((0, 0) the centre, -1 and 1 the
// edges), found by probing how the projection moves near the point 10 units ahead of the camera.
// Falls back to that point when a projection fails or the probe barely moves on screen.
Vec3 screenPointToWorld(float relX, float relY);

// Unit vector from the camera towards the world point under the screen centre.
Vec3 aimDirection();

RayHit readShapeTestResult(int handle);

RayHit castAimRay();
