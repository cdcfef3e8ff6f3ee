// Scenes the combat scenario tests share: a camera aimed at a wall, peds that land bullets where a
// test wants them, a transformation timed to start a chosen calendar second, and the scene the
// scenario files of whole stories play in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sim/host/simHost.h"
#include "tests/support/pluginFixture.h"
#include "tests/support/simSteps.h"
#include "tests/support/traceQueries.h"

// Where the wall's face meets the camera's line of sight in aimAtWall().
constexpr Vec3 wallAimPoint{0.0f, 20.0f, 2.0f};

// The camera 25 units in front of a wall, looking straight at it along +y; the player stands
// between the two, off the line of sight.
inline void aimAtWall(sim::World& world) {
    world.camera.position = Vec3{0.0f, -5.0f, 2.0f};
    world.camera.rotation = Vec3{};
    world.boxes.push_back(sim::Box{Vec3{-5.0f, 20.0f, 0.0f}, Vec3{5.0f, 21.0f, 10.0f}, "wall"});
}

// Nothing within reach of the camera: no ground, no boxes, the camera level.
inline void aimAtOpenSky(sim::World& world) {
    world.groundZ.reset();
    world.boxes.clear();
    world.camera.position = Vec3{0.0f, -5.0f, 2.0f};
    world.camera.rotation = Vec3{};
}

// A ped standing a little away whose last bullet landed at `impact`, aiming at `target`.
inline sim::Entity& addShooter(sim::World& world, Vec3 impact, int target) {
    sim::Entity& ped = sim::addEntity(world, sim::EntityKind::Ped, sim::gameHash("cs_bandit_01"),
                                      Vec3{8.0f, 3.0f, 1.0f});
    ped.target = target;
    ped.lastImpact = impact;
    return ped;
}

// As scenario lines: the player on horseback with a revolver out, and the camera 24 units before a
// wall 20 wide, pitched by `pitchDegrees` (at -3 the screen's centre meets the wall at (0, 20, 1.74)).
inline std::string mountedArmedBeforeAWall(std::string_view pitchDegrees = "-3") {
    return "mount position (0, 0, 1)\n"
           "weapon out\n"
           "camera position (0, -4, 3)\n"
           "camera rotation (" +
           std::string(pitchDegrees) +
           ", 0, 0)\n"
           "box wall (-10, 20, 0) (10, 21, 8)\n";
}

inline Vec3 offset(Vec3 v, float dx, float dy, float dz) { return Vec3{v.x + dx, v.y + dy, v.z + dz}; }

// The frames of every call of this native, in order.
inline std::vector<std::uint64_t> framesOf(sim::Native name) {
    std::vector<std::uint64_t> frames;
    for (const sim::TraceRecord* record : sim::named(sim::trace(), name)) {
        frames.push_back(record->frame);
    }
    return frames;
}

// What the counter drew in each frame, in order: the text handed to literalText.
inline std::vector<std::pair<std::uint64_t, std::string>> drawnCounterTexts() {
    std::vector<std::pair<std::uint64_t, std::string>> drawn;
    for (const sim::TraceRecord* record : sim::named(sim::trace(), sim::Native::literalText)) {
        drawn.emplace_back(record->frame, record->texts.at(2));
    }
    return drawn;
}

class CombatTest : public PluginTest {
protected:
    void transform() {
        startGame();
        toggle();
    }

    // Gives the transformed player bullets to spit, starts the trace afresh and holds the spit key.
    void holdSpitKeyWith(std::int32_t bullets) {
        scriptState.bulletCount = bullets;
        sim::trace().records.clear();
        sim::pressKey(vkT);
    }

    // Transforms so that the loop's next frame falls in the given calendar second, early in it: the
    // roll of every ped that counts in the next few dozen frames is that second's.
    void transformForSecond(std::int64_t second) {
        constexpr std::int64_t leadSeconds = 20;  // longer than a way in takes
        config.calendarStartSeconds = second - leadSeconds;
        sim::resetHost(config);
        transform();
        ASSERT_LT(sim::calendarSeconds(), second) << "the way in took longer than expected";
        ASSERT_TRUE(sim::runUntil([second] { return sim::calendarSeconds() == second; }, 100000));
    }
};
