// The aim ray through the screen centre.
#include "combat/aimRay.h"

#include <cmath>

#include "combat/combatNatives.h"
#include "combat/floatFunctions.h"
#include "host/invokeNative.h"
#include "host/sharedNatives.h"

namespace {

constexpr float degreesToRadians = 0.017453292f;
constexpr float rayLength = 20000.0f;
constexpr float probeAngle = 10.0f;    // degrees either side of the view for the probes
constexpr float baseDistance = 10.0f;  // the base point lies this far ahead of the camera
constexpr float minScreenShift = 0.001f;

// Screen fractions (0.5 the centre) to screen-relative coordinates (0 the centre, -1 and 1 the edges).
bool projectRelative(Vec3 point, float& relX, float& relY) {
    std::uint64_t screenX;
    std::uint64_t screenY;
    if (!worldToScreen(point, &screenX, &screenY)) {
        return false;
    }
    relX = (fromSlots<float>(&screenX) - 0.5f) * 2.0f;
    relY = (fromSlots<float>(&screenY) - 0.5f) * 2.0f;
    return true;
}

Vec3 difference(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }

}  // namespace

Vec3 directionFromAngles(float pitch, float heading) {
    const float p = pitch * degreesToRadians;
    const float h = heading * degreesToRadians;
    const float flat = std::fabs(cosineOf(p));
    return Vec3{-sineOf(h) * flat, cosineOf(h) * flat, sineOf(p)};
}

Vec3 screenPointToWorld(float relX, float relY) {
    const Vec3 rotation = cameraRotation();
    const Vec3 camera = cameraPosition();
    const Vec3 forward = directionFromAngles(rotation.x, rotation.z);
    const Vec3 base{camera.x + baseDistance * forward.x, camera.y + baseDistance * forward.y,
                    camera.z + baseDistance * forward.z};

    const Vec3 headingProbe = difference(directionFromAngles(rotation.x, rotation.z + probeAngle),
                                         directionFromAngles(rotation.x, rotation.z - probeAngle));
    const Vec3 pitchProbe = difference(directionFromAngles(rotation.x + probeAngle, rotation.z),
                                       directionFromAngles(rotation.x - probeAngle, rotation.z));

    // Turn the probes with the camera's roll, which runs the other way round.
    const float roll = rotation.y * -degreesToRadians;
    const float cosRoll = cosineOf(roll);
    const float sinRoll = sineOf(roll);
    const Vec3 across{headingProbe.x * cosRoll - pitchProbe.x * sinRoll,
                      headingProbe.y * cosRoll - pitchProbe.y * sinRoll,
                      headingProbe.z * cosRoll - pitchProbe.z * sinRoll};
    const Vec3 up{headingProbe.x * sinRoll + pitchProbe.x * cosRoll, headingProbe.y * sinRoll + pitchProbe.y * cosRoll,
                  headingProbe.z * sinRoll + pitchProbe.z * cosRoll};

    const Vec3 probe{(base.x + across.x) + up.x, (base.y + across.y) + up.y, (base.z + across.z) + up.z};

    float probeX;
    float probeY;
    if (!projectRelative(probe, probeX, probeY)) {
        return base;
    }
    float baseX;
    float baseY;
    if (!projectRelative(base, baseX, baseY)) {
        return base;
    }
    // Written so that a NaN difference also falls back to the base point.
    const float shiftX = probeX - baseX;
    if (!(std::fabs(shiftX) >= minScreenShift)) {
        return base;
    }
    const float shiftY = probeY - baseY;
    if (!(std::fabs(shiftY) >= minScreenShift)) {
        return base;
    }
    const float kX = (relX - baseX) / shiftX;
    const float kY = (relY - baseY) / shiftY;
    return Vec3{(kX * across.x + base.x) + kY * up.x, (kX * across.y + base.y) + kY * up.y,
                (kX * across.z + base.z) + kY * up.z};
}

Vec3 aimDirection() {
    const Vec3 camera = cameraPosition();
    const Vec3 target = screenPointToWorld(0.0f, 0.0f);
    Vec3 d = difference(target, camera);
    const float length = squareRootOf((d.x * d.x + d.y * d.y) + d.z * d.z);
    if (length != 0.0f && !std::isnan(length)) {
        const float inverse = 1.0f / length;
        d = Vec3{d.x * inverse, d.y * inverse, d.z * inverse};
    }
    return d;
}

RayHit readShapeTestResult(int handle) {
    std::uint64_t hitFlag = 0;
    std::uint64_t endPoint[3] = {};
    std::uint64_t surfaceNormal[3] = {};
    std::uint64_t entitySlot = 0;
    RayHit result{};
    result.status = shapeTestResult(handle, &hitFlag, endPoint, surfaceNormal, &entitySlot);
    result.hit = static_cast<std::uint32_t>(hitFlag) != 0;
    result.endPoint = fromSlots<Vec3>(endPoint);
    result.surfaceNormal = fromSlots<Vec3>(surfaceNormal);
    // Only a live ped, vehicle or object is kept as the hit entity.
    const int entity = static_cast<int>(static_cast<std::uint32_t>(entitySlot));
    if (entityExists(entity) && (entityIsPed(entity) || entityIsVehicle(entity) || entityIsObject(entity))) {
        result.entity = entity;
    }
    return result;
}

RayHit castAimRay() {
    const Vec3 from = cameraPosition();
    const Vec3 direction = aimDirection();
    const int passedOver = playerPed();
    const Vec3 to{direction.x * rayLength + from.x, direction.y * rayLength + from.y, direction.z * rayLength + from.z};
    // The game answers the test within the frame, so it is read at once.
    return readShapeTestResult(startShapeTest(from, to, passedOver));
}
