// The tests' own verbs on the simulated host and world: frames run for a time or until something
// holds, and a revolver or a horse given to the player.
#pragma once

#include <cstdint>
#include <functional>

#include "sim/host/simHost.h"
#include "sim/world/world.h"

namespace sim {

// Runs whole frames until at least ms have passed on the host's clock.
inline void runForMs(std::uint32_t ms) {
    const std::uint32_t start = hostTick();
    while (hostTick() - start < ms) {
        runFrames(1);
    }
}

// Runs frames until done() holds or maxFrames have run; true when it held.
inline bool runUntil(const std::function<bool()>& done, std::uint64_t maxFrames) {
    for (std::uint64_t i = 0; i < maxFrames; ++i) {
        if (done()) {
            return true;
        }
        runFrames(1);
    }
    return done();
}

// A revolver drawn in the player's hand, with its "gun_muzzle" bone unless withMuzzle is false. It
// is not in the way of ray tests. Returns its handle.
inline int giveRevolver(World& world, bool withMuzzle = true) {
    const Vec3 at = playerEntity(world).position;
    Entity& revolver = addEntity(world, EntityKind::Object, gameHash("w_revolver_cattleman01"),
                                 Vec3{at.x + 0.3f, at.y + 0.2f, at.z + 0.2f});
    if (withMuzzle) {
        revolver.bones["gun_muzzle"] = 14;
    }
    revolver.radius = 0;
    Entity& player = playerEntity(world);
    player.armed = true;
    player.weaponObject = revolver.handle;
    return revolver.handle;
}

// A horse under the player, both its last mount and its current one. Returns its handle.
inline int giveHorse(World& world) {
    const Vec3 at = playerEntity(world).position;
    const int horse =
        addEntity(world, EntityKind::Ped, gameHash("a_c_horse_arabian_white"), Vec3{at.x, at.y, at.z - 1.0f}).handle;
    Entity& player = playerEntity(world);
    player.lastMount = horse;
    player.mount = horse;
    return horse;
}

}  // namespace sim
