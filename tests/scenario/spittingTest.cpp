// Bullet spitting through the real loop: pacing of the attempts on the virtual clock, what one spat
// bullet fires, and the key and counter conditions that stop it.
#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>
#include <vector>

#include "sim/platform/simFiles.h"
#include "tests/support/combatScenes.h"
#include "tests/support/simSteps.h"
#include "tests/support/traceQueries.h"

using Native = sim::Native;

namespace {

class SpittingTest : public CombatTest {
protected:
    // Ticks of the spit attempts: every ray cast while the player is not shooting is one.
    static std::vector<std::uint32_t> attemptTicks() {
        std::vector<std::uint32_t> ticks;
        for (const sim::TraceRecord* record : sim::named(sim::trace(), Native::startShapeTest)) {
            ticks.push_back(record->tick);
        }
        return ticks;
    }

    std::vector<std::uint32_t> bulletTicks() {
        std::vector<std::uint32_t> ticks;
        for (const sim::Bullet& bullet : world().bullets) {
            ticks.push_back(bullet.tick);
        }
        return ticks;
    }

    // Every gap between two attempts is more than 100 ms, and the first frame that passes 100 ms
    // takes the next one: the gap is 100 ms rounded up to the next whole frame past it.
    static void expectPacedAttempts(const std::vector<std::uint32_t>& ticks, std::uint32_t frameMs) {
        const std::uint32_t expectedGap = (100 / frameMs + 1) * frameMs;
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            EXPECT_EQ(ticks[i] - ticks[i - 1], expectedGap) << "between attempts " << i - 1 << " and " << i;
        }
    }

    // Starts transformed without the key sequence: with frames as long as these, or a clock this
    // close to the wrap, the toggle's timing would get in the way of what the test looks at.
    void startTransformed() {
        scriptState.transformed = true;
        startGame();
    }
};

}  // namespace

TEST_F(SpittingTest, HoldingTheKeySpitsOneBulletPerAttemptUntilTheCounterReachesZero) {
    useClock(100000, 10);
    aimAtWall(world());
    transform();
    holdSpitKeyWith(3);
    sim::runFrames(1);
    EXPECT_EQ(world().bullets.size(), 1u) << "the first attempt comes at once";
    sim::runFrames(60);

    EXPECT_EQ(scriptState.bulletCount, 0);
    ASSERT_EQ(world().bullets.size(), 3u);
    EXPECT_EQ(attemptTicks(), bulletTicks()) << "every attempt that hit spent a bullet";
    expectPacedAttempts(bulletTicks(), 10);
    EXPECT_EQ(world().explosions.size(), 3u);
}

TEST_F(SpittingTest, EachBulletLeavesBone117ForTheAimPointWithAHarmlessExplosionSevenBelow) {
    aimAtWall(world());
    transform();
    player().speed = 3.5f;
    holdSpitKeyWith(2);
    sim::runFrames(1);

    ASSERT_EQ(world().bullets.size(), 1u);
    ASSERT_EQ(world().explosions.size(), 1u);
    ASSERT_EQ(world().shapeTestAnswers.size(), 1u);
    const int ped = world().player;
    const Vec3 bone = sim::bonePosition(player(), 117);
    const Vec3 aimPoint = world().shapeTestAnswers.back().endPoint;
    const sim::Bullet& bullet = world().bullets.back();
    EXPECT_EQ(bullet.from.x, bone.x);
    EXPECT_EQ(bullet.from.y, bone.y);
    EXPECT_EQ(bullet.from.z, bone.z) << "the bullet starts at the bone itself";
    EXPECT_EQ(bullet.to.x, aimPoint.x);
    EXPECT_EQ(bullet.to.y, aimPoint.y);
    EXPECT_EQ(bullet.to.z, aimPoint.z);
    EXPECT_NEAR(aimPoint.y, wallAimPoint.y, 1e-3);

    const sim::Explosion& explosion = world().explosions.back();
    EXPECT_EQ(explosion.position.x, bone.x);
    EXPECT_EQ(explosion.position.y, bone.y);
    EXPECT_EQ(explosion.position.z, bone.z - 7.0f);
    EXPECT_EQ(explosion.type, 25);
    EXPECT_EQ(explosion.damageScale, 0.0f);
    EXPECT_TRUE(explosion.audible);
    EXPECT_TRUE(explosion.invisible);
    EXPECT_EQ(explosion.cameraShake, 0.0f);

    const auto bones = named(trace(), Native::bonePositionByIndex);
    ASSERT_EQ(bones.size(), 1u);
    EXPECT_EQ(bones[0]->argInt(0), ped);
    EXPECT_EQ(bones[0]->argInt(1), 117);
    EXPECT_EQ(named(trace(), Native::entitySpeed).at(0)->argInt(0), ped);
    const auto shots = named(trace(), Native::shootBullet);
    ASSERT_EQ(shots.size(), 1u);
    const std::vector<std::uint64_t> tail(shots[0]->args.begin() + 6, shots[0]->args.end());
    const std::vector<std::uint64_t> expectedTail = {
        250, 1, 0xB8DA7676u, static_cast<std::uint32_t>(ped), 1, 1, std::bit_cast<std::uint32_t>(3.5f + 20.0f), 0};
    EXPECT_EQ(tail, expectedTail) << "damage, flag, weapon, owner, audible, invisible, speed + 20, flag";

    // One attempt, in this order once the ray has hit.
    std::vector<Native> afterTheRay;
    bool seenResult = false;
    for (const Native name : nativesOf(trace())) {
        seenResult = seenResult || name == Native::shapeTestResult;
        if (seenResult && (name == Native::bonePositionByIndex || name == Native::addExplosion ||
                           name == Native::entitySpeed || name == Native::shootBullet)) {
            afterTheRay.push_back(name);
        }
    }
    EXPECT_EQ(afterTheRay, (std::vector<Native>{Native::bonePositionByIndex, Native::addExplosion, Native::entitySpeed,
                                                Native::shootBullet}));
    EXPECT_EQ(scriptState.bulletCount, 1);
}

TEST_F(SpittingTest, AimingAtTheOpenSkySpendsNothingButTriesAgainEvery100ms) {
    useClock(100000, 10);
    aimAtOpenSky(world());
    transform();
    holdSpitKeyWith(5);
    sim::runFrames(50);

    EXPECT_EQ(scriptState.bulletCount, 5);
    EXPECT_TRUE(world().bullets.empty());
    EXPECT_EQ(countOf(trace(), Native::addExplosion), 0u);
    EXPECT_EQ(countOf(trace(), Native::bonePositionByIndex), 0u);
    const auto attempts = attemptTicks();
    EXPECT_EQ(attempts.size(), 5u) << "at 0, 110, 220, 330 and 440 ms";
    expectPacedAttempts(attempts, 10);
}

TEST_F(SpittingTest, ReleasingTheKeyStopsSpittingAtOnce) {
    aimAtWall(world());
    transform();
    scriptState.bulletCount = 10;
    sim::pressKey(vkT);
    sim::runFrames(7);  // attempts at 0 and 120 ms
    ASSERT_EQ(world().bullets.size(), 2u);
    sim::runFrames(5);  // the next attempt would come in the frame after these
    sim::releaseKey(vkT);
    sim::runFrames(30);
    EXPECT_EQ(world().bullets.size(), 2u);
    EXPECT_EQ(scriptState.bulletCount, 8);
}

TEST_F(SpittingTest, ASpitKeyOf255OrAboveNeverSpits) {
    aimAtWall(world());
    transform();
    scriptState.bulletCount = 10;
    // 0x154 and 300 share their low byte with T and with ',' : a code cut to 8 bits would spit.
    for (const char* code : {"255", "300", "0x154", "0x7FFFFFFF"}) {
        sim::putFile("Cinderhoof.ini", settingsText(std::string("Spit Bullets=") + code + "\r\n"));
        sim::pressKey(vkT);
        sim::pressKey(300 & 0xFF);
        sim::runFrames(20);
        EXPECT_TRUE(world().bullets.empty()) << code;
        EXPECT_EQ(scriptState.bulletCount, 10) << code;
    }
    sim::putFile("Cinderhoof.ini", settingsText("Spit Bullets=0x54\r\n"));
    sim::runFrames(1);
    EXPECT_EQ(world().bullets.size(), 1u) << "the same held key spits once it is the spit key";
}

TEST_F(SpittingTest, WithNoBulletsLeftNothingIsTriedAndNoCooldownStarts) {
    aimAtWall(world());
    transform();
    sim::trace().records.clear();
    sim::pressKey(vkT);
    sim::runFrames(20);
    EXPECT_EQ(countOf(trace(), Native::startShapeTest), 0u);
    EXPECT_EQ(countOf(trace(), Native::bonePositionByIndex), 0u);
    EXPECT_FALSE(scriptState.hasSpat);

    scriptState.bulletCount = 1;
    sim::runFrames(1);
    EXPECT_EQ(world().bullets.size(), 1u) << "the first bullet goes at once";
}

TEST_F(SpittingTest, FramesLongerThan100msSpitAtMostOneBulletEach) {
    useClock(100000, 250);
    aimAtWall(world());
    startTransformed();
    scriptState.bulletCount = 10;
    sim::pressKey(vkT);
    sim::runFrames(6);
    ASSERT_EQ(world().bullets.size(), 6u);
    const auto ticks = bulletTicks();
    EXPECT_EQ(std::set<std::uint32_t>(ticks.begin(), ticks.end()).size(), 6u) << "one per frame";
    expectPacedAttempts(ticks, 250);
}

TEST_F(SpittingTest, SpittingCarriesOnAcrossTheTickCountWrap) {
    useClock(0xFFFFFFFFu - 20000u, 10);
    aimAtWall(world());
    transform();
    ASSERT_GT(sim::hostTick(), 0xFFFFFFFFu - 15000u) << "the way in ends well before the wrap";
    scriptState.bulletCount = 1000;
    sim::pressKey(vkT);
    ASSERT_TRUE(sim::runUntil([] { return sim::hostTick() < 0x80000000u; }, 5000)) << "the tick count wrapped";
    sim::runForMs(2000);

    const auto ticks = bulletTicks();
    ASSERT_GT(ticks.size(), 100u);
    EXPECT_GT(ticks.front(), 0x80000000u);
    EXPECT_LT(ticks.back(), 0x80000000u) << "bullets were spat after the wrap too";
    expectPacedAttempts(ticks, 10);
}

TEST_F(SpittingTest, TheFirstAttemptAfterLoadingGoesAtOnceEvenJustAfterTheWrap) {
    useClock(0xFFFFFFFFu - 9u, 20);  // the first frame's tick is 10
    aimAtWall(world());
    startTransformed();
    // Set only now: an untouched key record counts as held while the tick count is below 5000.
    scriptState.bulletCount = 2;
    sim::pressKey(vkT);
    sim::runFrames(1);
    ASSERT_EQ(world().bullets.size(), 1u);
    EXPECT_EQ(world().bullets[0].tick, 30u);
}
