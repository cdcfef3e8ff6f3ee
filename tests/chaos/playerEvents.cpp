// Player and scene events: the weapon drawn, holstered or gone, the horse, the trigger, the player's
// place, invincibility from elsewhere, camera poses, the ground and crates.
#include "sim/host/simHost.h"
#include "tests/chaos/chaosEvents.h"
#include "tests/chaos/runReport.h"

namespace chaos {

// Changes the player and the scene at random, each event on its own roll, so one call may throw
// several or none. run.weapon and run.horse remember the newest gun and horse between calls, with
// 0 for none, while the player's own fields may name something else or something already erased.
// The order matters: the camera is placed around the player's position after any move in the same
// call. Every draw comes from run.random, so adding or reordering draws changes what a seed plays.
void playerEvents(RunState& run) {
    Random& random = run.random;
    sim::World& world = sim::world();
    sim::Entity& player = sim::playerEntity(world);
    if (random.chance(3000)) {
        // A new gun is made when there is none, when the last one has left the world, or otherwise
        // one time in four.
        if (run.weapon == 0 || sim::findEntity(world, run.weapon) == nullptr || random.below(4) == 0) {
            sim::Entity& gun = sim::addEntity(world, sim::EntityKind::Object, sim::gameHash("w_revolver_cattleman01"),
                                              player.position);
            // One new gun in five gets no gun_muzzle bone.
            if (random.below(5) != 0) {
                gun.bones["gun_muzzle"] = random.between(0, 40);
            }
            run.weapon = gun.handle;
        }
        player.armed = !player.armed;
        player.weaponObject = random.below(8) == 0 ? run.weapon + 3 : run.weapon;  // now and then a stale handle
        note(run, std::string("player ") + (player.armed ? "draws" : "holsters") + " weapon " +
                      std::to_string(player.weaponObject));
    }
    // The player's weaponObject is left alone, so it can go on naming the erased gun until the
    // next draw or holster. Clearing run.weapon makes that event create a new one.
    if (random.chance(1000) && run.weapon != 0) {
        world.entities.erase(run.weapon);
        note(run, "weapon " + std::to_string(run.weapon) + " is gone");
        run.weapon = 0;
    }
    if (random.chance(2000)) {
        if (run.horse == 0 || sim::findEntity(world, run.horse) == nullptr) {
            run.horse = sim::addEntity(world, sim::EntityKind::Ped, sim::gameHash("a_c_horse_arabian_white"),
                                       player.position)
                            .handle;
        }
        player.mount = random.pick<int>({0, run.horse, run.horse, run.horse + 3});
        // Picked separately from the mount, so the two can disagree, such as no mount now but the
        // horse as the last one.
        player.lastMount = random.pick<int>({0, run.horse, 0});
        note(run, "player mount " + std::to_string(player.mount) + ", last mount " + std::to_string(player.lastMount));
    }
    // As with the gun, the player's mount fields keep the erased handle until the next mount
    // event.
    if (random.chance(500) && run.horse != 0) {
        world.entities.erase(run.horse);
        note(run, "horse " + std::to_string(run.horse) + " is gone");
        run.horse = 0;
    }
    if (random.chance(4000)) {
        player.triggerHeld = !player.triggerHeld;
        note(run, std::string("player ") + (player.triggerHeld ? "holds" : "lets go of") + " the trigger");
    }
    if (random.chance(2000)) {
        player.position = Vec3{random.uniform(-20, 20), random.uniform(-20, 20), random.uniform(0, 5)};
        note(run, "player moves");
    }
    if (random.chance(2000)) {
        world.playerInvincible = true;
        note(run, "something else makes the player invincible");
    }
    if (random.chance(10000)) {
        sim::Camera& camera = world.camera;
        camera.position = Vec3{player.position.x + random.uniform(-5, 5), player.position.y + random.uniform(-5, 5),
                               player.position.z + random.uniform(-1, 4)};
        // The braces evaluate their entries from left to right and draw every candidate, even
        // those not picked, so the number and order of draws here stay fixed.
        camera.rotation = Vec3{random.pick<float>({random.uniform(-89, 89), -90.0f, 90.0f, 0.0f}),
                               random.pick<float>({0.0f, random.uniform(-180, 180)}), random.uniform(-360, 360)};
        // 0.01 and 179 sit close to the ends at 0 and 180 degrees; the tangent of half of 179 is
        // already about 115.
        camera.verticalFovDegrees = random.pick<float>({50.0f, random.uniform(1, 120), 0.01f, 179.0f});
        camera.aspect = random.pick<float>({16.0f / 9.0f, random.uniform(0.3f, 4.0f)});
        note(run, "camera moves");
    }
    if (random.chance(1000)) {
        switch (random.below(3)) {
            case 0:
                // An empty value means no ground. When it returns it is at height 0, whatever it
                // was before.
                world.groundZ = world.groundZ ? std::nullopt : std::optional<float>(0.0f);
                note(run, world.groundZ ? "the ground is back" : "the ground is gone");
                break;
            // The braces are needed: without them the jump to default would cross the
            // initialisation of at, which does not compile.
            case 1: {
                const Vec3 at{random.uniform(-20, 20), random.uniform(-20, 20), 0.0f};
                // A crate at 4, -6 reaches from there to 6, -4 and is 3 high. Crates add up until
                // the default case clears all boxes.
                world.boxes.push_back(sim::Box{at, Vec3{at.x + 2, at.y + 2, at.z + 3}, "crate", 0});
                note(run, "a crate stands at " + std::to_string(at.x) + ", " + std::to_string(at.y));
                break;
            }
            default:
                world.boxes.clear();
                note(run, "the crates are gone");
                break;
        }
    }
}

}  // namespace chaos
