// Fire ammo through the real loop: while transformed, each frame in which the player shoots raises
// one explosion exactly where the aim ray meets the world, as long as the "Fire Ammo" switch is on.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sim/platform/simFiles.h"
#include "tests/support/combatScenes.h"
#include "tests/support/traceQueries.h"

using Native = sim::Native;

namespace {

// Checks the Fire Ammo step from outside: a scene is set up, the player is transformed, frames are
// run, and the results are read from two records. The world's lists hold the explosions and the
// ray answers, while the trace holds the native calls with their frames. Both build up as frames
// run, so tests that count over a stretch take a size beforehand or clear the trace after the
// transformation. Shooting comes either from a held trigger, which fires in every frame, or from a
// flag scheduled for a single frame.
class FireAmmoTest : public CombatTest {
protected:
    // Replaces the settings file while the game runs; the line must bring its own line ending.
    void setFireAmmo(const std::string& line) { sim::putFile("Cinderhoof.ini", settingsText("", line)); }

    // Runs one frame in which the player's ped is reported as shooting; answers the explosions it raised.
    std::size_t shootOneFrame() {
        // Explosions stay in the world's list, so only the growth belongs to this frame.
        const std::size_t before = world().explosions.size();
        // The flag must be scheduled before the frame runs, and for the very next one: at host
        // frame 100 it is set in frame 101, which is the one frame run below.
        const std::uint64_t next = sim::hostFrame() + 1;
        sim::atFrame(next, [] { sim::playerEntity(sim::world()).shooting = true; });
        sim::runFrames(1);
        return world().explosions.size() - before;
    }
};

}  // namespace

TEST_F(FireAmmoTest, EveryShootingFrameRaisesOneExplosionExactlyWhereTheAimRayHits) {
    aimAtWall(world());
    transform();
    player().triggerHeld = true;
    sim::runFrames(5);

    ASSERT_EQ(world().explosions.size(), 5u);
    // The loop below uses one index for both lists, so unequal sizes must stop the test here.
    ASSERT_EQ(world().shapeTestAnswers.size(), 5u) << "one ray per shooting frame";
    const auto explosionFrames = framesOf(Native::addExplosion);
    // The set drops repeated frames: two explosions in one frame and none in another would still
    // total five, but leave only four frames.
    EXPECT_EQ(std::set<std::uint64_t>(explosionFrames.begin(), explosionFrames.end()).size(), 5u)
        << "one explosion in each of the five frames";
    for (std::size_t i = 0; i < world().explosions.size(); ++i) {
        const sim::Explosion& explosion = world().explosions[i];
        const Vec3 hitPoint = world().shapeTestAnswers[i].endPoint;
        // Exactly the reported hit point: no offset in any direction.
        EXPECT_EQ(explosion.position.x, hitPoint.x);
        EXPECT_EQ(explosion.position.y, hitPoint.y);
        EXPECT_EQ(explosion.position.z, hitPoint.z);
        // Comparing with the wall's known point rules out a ray and an explosion that agree on a
        // wrong place.
        EXPECT_NEAR(hitPoint.y, wallAimPoint.y, 1e-3);
        EXPECT_EQ(explosion.type, 30);
        EXPECT_EQ(explosion.damageScale, 50.0f);
        EXPECT_TRUE(explosion.audible);
        EXPECT_TRUE(explosion.invisible);
        EXPECT_EQ(explosion.cameraShake, 0.0f);
    }
}

TEST_F(FireAmmoTest, AHeldTriggerKeepsOnlyTheLatestRayAnswersNotEveryOne) {
    aimAtWall(world());
    transform();
    player().triggerHeld = true;
    // Three times the limit, so two thirds of the answers must have been dropped by the end, while
    // the explosions are all still listed.
    const std::size_t frames = 3 * sim::World::shapeTestAnswersKept;
    sim::runFrames(frames);

    ASSERT_EQ(world().explosions.size(), frames);
    ASSERT_EQ(world().shapeTestAnswers.size(), sim::World::shapeTestAnswersKept);
    // The answers kept are the latest: the last one is where the last explosion went off.
    EXPECT_EQ(world().shapeTestAnswers.back().endPoint.y, world().explosions.back().position.y);
}

TEST_F(FireAmmoTest, OnlyTheFramesInWhichThePlayerShootsExplode) {
    aimAtWall(world());
    transform();
    const std::uint64_t start = sim::hostFrame();
    // Two adjacent frames and one after a gap, all within the ten frames run below.
    const std::set<std::uint64_t> shootingFrames = {start + 2, start + 3, start + 7};
    for (const std::uint64_t frame : shootingFrames) {
        sim::atFrame(frame, [] { sim::playerEntity(sim::world()).shooting = true; });
    }
    // Transforming has already run frames with shooting tests of their own, which would spoil the
    // exact count of ten.
    sim::trace().records.clear();
    sim::runFrames(10);

    const auto explosionFrames = framesOf(Native::addExplosion);
    EXPECT_EQ(std::set<std::uint64_t>(explosionFrames.begin(), explosionFrames.end()), shootingFrames);
    // The set comparison hides a second explosion in the same frame; the plain count does not.
    EXPECT_EQ(explosionFrames.size(), 3u);
    EXPECT_EQ(countOf(trace(), Native::isPedShooting), 10u) << "the shooting test runs every transformed frame";
    EXPECT_EQ(countOf(trace(), Native::startShapeTest), 3u) << "the ray is cast only when the ped shoots";
}

TEST_F(FireAmmoTest, AnyNonzeroValueOrAMissingKeyCountsAsOn) {
    aimAtWall(world());
    transform();
    // The last file has no "Fire Ammo" key at all.
    for (const std::string line : {"Fire Ammo=2\r\n", "Fire Ammo=-1\r\n", "Fire Ammo=0x10\r\n", "Muzzle Fire=1\r\n"}) {
        setFireAmmo(line);
        EXPECT_EQ(shootOneFrame(), 1u) << line;
    }
}

TEST_F(FireAmmoTest, SwitchedOffTheStepCallsNoNativeNotEvenTheShootingTest) {
    aimAtWall(world());
    transform();
    player().triggerHeld = true;
    for (const std::string line : {"Fire Ammo=0\r\n", "Fire Ammo=0x0\r\n", "Fire Ammo=off\r\n"}) {
        setFireAmmo(line);
        // Each value is judged on its own three frames.
        sim::trace().records.clear();
        sim::runFrames(3);
        EXPECT_EQ(countOf(trace(), Native::isPedShooting), 0u) << line;
        EXPECT_EQ(countOf(trace(), Native::startShapeTest), 0u) << line;
        EXPECT_EQ(countOf(trace(), Native::addExplosion), 0u) << line;
    }
    setFireAmmo("Fire Ammo=1\r\n");
    sim::runFrames(1);
    // This total covers the whole test, so it also shows that none of the nine switched-off frames
    // exploded. The trigger is still held from above.
    EXPECT_EQ(world().explosions.size(), 1u) << "the edit takes effect in the next frame";
}

TEST_F(FireAmmoTest, ShootingAtTheOpenSkyRaisesNoExplosion) {
    struct Case {
        const char* name;
        // A plain function pointer suffices because the scenes capture nothing and get the world
        // passed in.
        void (*scene)(sim::World&);
    };
    const Case cases[] = {
        {"no ground anywhere", [](sim::World& w) { aimAtOpenSky(w); }},
        {"looking up over the ground",
         [](sim::World& w) {
             w.camera.rotation = Vec3{35.0f, 0.0f, 120.0f};
         }},
    };
    transform();
    for (const Case& c : cases) {
        c.scene(world());
        sim::trace().records.clear();
        EXPECT_EQ(shootOneFrame(), 0u) << c.name;
        // Without this count, a shot that was never noticed would pass as a miss.
        EXPECT_EQ(countOf(trace(), Native::startShapeTest), 1u) << c.name << ": the ray was cast and met nothing";
    }
}

TEST_F(FireAmmoTest, NothingExplodesWhileUntransformed) {
    aimAtWall(world());
    startGame();
    player().triggerHeld = true;
    sim::runFrames(5);
    EXPECT_TRUE(world().explosions.empty());
    EXPECT_EQ(countOf(trace(), Native::isPedShooting), 0u);

    // The trigger is still held, and the toggle itself runs the frames in which the explosions
    // appear.
    toggle();
    ASSERT_FALSE(world().explosions.empty()) << "the same shooting explodes while transformed";
    toggle();
    // Taken after the way back, since explosions from the transformed spell remain in the list.
    const std::size_t before = world().explosions.size();
    player().triggerHeld = true;
    sim::trace().records.clear();
    sim::runFrames(5);
    EXPECT_EQ(world().explosions.size(), before);
    EXPECT_EQ(countOf(trace(), Native::isPedShooting), 0u);
}
