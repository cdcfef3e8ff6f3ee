// The camera's perspective projection and ray tests against the ground, boxes and entities.
#include <cmath>
#include <limits>

#include "combat/floatFunctions.h"
#include "sim/world/world.h"

namespace sim {
namespace {

// Turns world points into screen positions and finds the first thing a segment meets. For the
// screen, the camera's angles become three axes, and a point's distances along them are divided by
// its depth. For rays, the ground, box and sphere tests share one Hit and replace it only with a
// smaller t, the fraction of the way from start to end. The nearest hit therefore remains, and on
// a tie the one tested first stays.
constexpr float pi = 3.14159265358979f;
constexpr float nearPlane = 0.05f;

Vec3 add(Vec3 a, Vec3 b) { return Vec3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 sub(Vec3 a, Vec3 b) { return Vec3{a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 scale(Vec3 a, float k) { return Vec3{a.x * k, a.y * k, a.z * k}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct CameraAxes {
    Vec3 forward;
    Vec3 right;
    Vec3 up;
};

// The rendered view's axes. Heading 0 looks along +y, 90 along -x; positive pitch looks up. A
// positive roll turns the image's right-hand axis downwards, the way the game reports it. The
// world's trigonometry is the plug-in's own, so the native simulator and its Windows build answer
// alike.
CameraAxes axesOf(const Camera& camera) {
    const float pitch = (camera.rotation.x + camera.renderedTurn.x) * pi / 180.0f;
    const float roll = (camera.rotation.y + camera.renderedTurn.y) * pi / 180.0f;
    const float heading = (camera.rotation.z + camera.renderedTurn.z) * pi / 180.0f;
    const Vec3 forward{-sineOf(heading) * cosineOf(pitch), cosineOf(heading) * cosineOf(pitch), sineOf(pitch)};
    const Vec3 right{cosineOf(heading), sineOf(heading), 0.0f};
    const Vec3 up{sineOf(heading) * sineOf(pitch), -cosineOf(heading) * sineOf(pitch), cosineOf(pitch)};
    // Roll turns right and up within their own plane, so the axes stay perpendicular. At a roll of
    // 90 degrees, right becomes the old -up and up becomes the old right.
    return CameraAxes{forward, sub(scale(right, cosineOf(roll)), scale(up, sineOf(roll))),
                      add(scale(up, cosineOf(roll)), scale(right, sineOf(roll)))};
}

struct Hit {
    // Infinity means nothing was hit yet, so the first valid t replaces it; traceSegment tests for
    // this at the end.
    float t = std::numeric_limits<float>::infinity();
    Vec3 normal{};
    int entity = 0;
};

void hitGround(std::optional<float> groundZ, Vec3 from, Vec3 d, Hit& best) {
    // Level and rising segments are dropped here, which also keeps d.z from being zero in the
    // division. A start below the ground never hits it.
    if (!groundZ || d.z >= 0.0f || from.z < *groundZ) {
        return;
    }
    // From height 3 to -1 with the ground at 1, t is (1 - 3) / -4 = 0.5.
    const float t = (*groundZ - from.z) / d.z;
    if (t >= 0.0f && t <= 1.0f && t < best.t) {
        best = Hit{t, Vec3{0, 0, 1}, 0};
    }
}

// The slab method; the normal is that of the face the segment enters through.
void hitBox(const Box& box, Vec3 from, Vec3 d, Hit& best) {
    // Starting with 0 to 1 limits the result to the segment itself. If it starts inside the box,
    // enter stays 0 and the hit is at the start with a zero normal.
    float enter = 0.0f;
    float leave = 1.0f;
    Vec3 normal{};
    for (float Vec3::*const axis : {&Vec3::x, &Vec3::y, &Vec3::z}) {
        // Parallel to this pair of faces: dividing would be meaningless, so the segment either
        // lies outside them and misses or is not limited by this axis.
        if (std::fabs(d.*axis) < 1e-12f) {
            if (from.*axis < box.min.*axis || from.*axis > box.max.*axis) {
                return;
            }
            continue;
        }
        float t0 = (box.min.*axis - from.*axis) / d.*axis;
        float t1 = (box.max.*axis - from.*axis) / d.*axis;
        float side = -1.0f;
        // Moving towards lower values meets the max face first. For a box from 2 to 4, a start at
        // 10 and d of -10, t0 is 0.8 and t1 is 0.6; after the swap the segment enters at 0.6 with
        // a normal of +1.
        if (t0 > t1) {
            std::swap(t0, t1);
            side = 1.0f;
        }
        if (t0 > enter) {
            enter = t0;
            normal = Vec3{};
            normal.*axis = side;
        }
        leave = std::min(leave, t1);
        // The stretches inside the slabs no longer overlap, so the segment misses the box.
        if (enter > leave) {
            return;
        }
    }
    if (enter < best.t) {
        best = Hit{enter, normal, box.entity};
    }
}

void hitSphere(const Entity& entity, Vec3 from, Vec3 d, Hit& best) {
    const Vec3 centre = entity.position;
    const Vec3 m = sub(from, centre);
    const float a = dot(d, d);
    const float b = dot(m, d);
    const float c = dot(m, m) - entity.radius * entity.radius;
    // The quadratic is written with half the usual middle term, hence b * b - a * c without the
    // factor 4.
    const float discriminant = b * b - a * c;
    // a is zero for a segment without length and must be ruled out before the division below.
    if (a == 0.0f || discriminant < 0.0f) {
        return;
    }
    // Takes only the nearer root, so a start inside the sphere gives a negative t and no hit. With
    // the centre 5 ahead, radius 1 and length 10, a is 100, b is -50 and c is 24, so t is (50 -
    // 10) / 100 = 0.4.
    const float t = (-b - std::sqrt(discriminant)) / a;
    if (t >= 0.0f && t <= 1.0f && t < best.t) {
        const Vec3 at = add(from, scale(d, t));
        // Dividing by the radius gives the normal length 1; traceSegment has already left out
        // entities whose radius is not positive.
        best = Hit{t, scale(sub(at, centre), 1.0f / entity.radius), entity.handle};
    }
}

}  // namespace

bool projectToScreen(const Camera& camera, Vec3 point, float& screenX, float& screenY) {
    const CameraAxes axes = axesOf(camera);
    const Vec3 v = sub(point, camera.position);
    const float depth = dot(v, axes.forward);
    // Rejects points behind or too near the camera, which also keeps the divisions by depth away
    // from zero; in this negated form a NaN depth fails too.
    if (!(depth > nearPlane)) {
        return false;
    }
    // Dividing by 360 instead of 180 halves the angle while converting it: 90 degrees gives pi /
    // 4, whose tangent is 1.
    const float halfFov = camera.verticalFovDegrees * pi / 360.0f;
    const float tanHalf = sineOf(halfFov) / cosineOf(halfFov);
    const float x = dot(v, axes.right) / (depth * tanHalf * camera.aspect);
    const float y = dot(v, axes.up) / (depth * tanHalf);
    // The view's edges lie at -1 and 1. Outside them the outputs stay untouched.
    if (std::fabs(x) > 1.0f || std::fabs(y) > 1.0f) {
        return false;
    }
    // Maps -1..1 to 0..1: x = -0.5 becomes 0.25, while y = 0.5, above the middle, becomes 0.25
    // from the top.
    screenX = 0.5f + 0.5f * x;
    screenY = 0.5f - 0.5f * y;  // screen y runs down
    return true;
}

ShapeTest traceSegment(World& world, Vec3 from, Vec3 to, int passedOver) {
    const Vec3 d = sub(to, from);
    Hit best;
    hitGround(world.groundZ, from, d, best);
    for (const Box& box : world.boxes) {
        hitBox(box, from, d, best);
    }
    const Entity* skipped = findEntity(world, passedOver);
    for (const auto& [handle, entity] : world.entities) {
        // What the skipped entity holds or rides is passed over as well, or a ray starting at a
        // ped could stop at its own weapon or mount.
        const bool carried = skipped != nullptr && (handle == skipped->weaponObject || handle == skipped->mount);
        if (handle == passedOver || carried || entity.radius <= 0.0f) {
            continue;
        }
        hitSphere(entity, from, d, best);
    }
    if (!std::isfinite(best.t)) {
        return ShapeTest{};
    }
    return ShapeTest{
        .hit = true, .endPoint = add(from, scale(d, best.t)), .normal = best.normal, .entity = best.entity};
}

}  // namespace sim
