// The scene the frame benches and the recorder's test play: a transformed player on horseback with a
// revolver, shooting at a wall, and a number of peds aiming at the player whose last bullets landed
// at its feet, so that each of them adds to every frame's work and record.
#pragma once

#include "sim/host/pluginState.h"
#include "sim/host/simHost.h"
#include "sim/platform/simFiles.h"
#include "state/scriptState.h"
#include "tests/support/simSteps.h"

// triggerHeld: the player shoots in every frame through the world's updates, not only in the first.
inline void setUpShootingScene(int peds, bool triggerHeld = false) {
    sim::resetHost();
    sim::resetFiles();
    sim::resetPluginState();
    scriptState.transformed = true;
    sim::World& world = sim::world();
    sim::giveHorse(world);
    sim::giveRevolver(world);
    sim::Entity& player = sim::playerEntity(world);
    player.shooting = !triggerHeld;
    player.triggerHeld = triggerHeld;
    world.boxes.push_back(sim::Box{{-50, 30, 0}, {50, 31, 40}, "wall"});
    for (int i = 0; i < peds; ++i) {
        sim::Entity& ped = sim::addEntity(world, sim::EntityKind::Ped, sim::gameHash("cs_bandit_01"),
                                          {static_cast<float>(i % 32), -10.0f, 1.0f});
        ped.target = world.player;
        ped.lastImpact = player.position;
    }
}

// What a long run takes from the world at each frame's end: the frame's explosions, bullets, texts
// and lights, so that the lists do not grow from frame to frame.
inline void clearFrameRecords() {
    sim::World& world = sim::world();
    world.explosions.clear();
    world.bullets.clear();
    world.texts.clear();
    world.gameTexts.clear();
    world.lights.clear();
}
