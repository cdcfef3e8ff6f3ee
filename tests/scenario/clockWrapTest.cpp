// Long runs and the clocks: the tick count wrapping past 2^32 while a key is held, while a release
// waits to be seen and while bullets are being spat, and the calendar second that seeds the
// absorption rolls changing from one frame to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/pluginFixture.h"
#include "tests/support/simSteps.h"
#include "tests/support/traceQueries.h"

namespace {

constexpr std::uint64_t twoTo32 = std::uint64_t{1} << 32;

// A start tick `before` ms short of the wrap.
constexpr std::uint32_t msBeforeWrap(std::uint32_t before) { return static_cast<std::uint32_t>(twoTo32 - before); }

sim::KeyMessage keyDown(unsigned long key) {
    sim::KeyMessage message;
    message.key = key;
    return message;
}

sim::KeyMessage keyUp(unsigned long key) {
    sim::KeyMessage message;
    message.key = key;
    message.wasDownBefore = 1;
    message.isUpNow = 1;
    return message;
}

// The Windows run time's generator, written out here on its own so the test does not lean on the
// plug-in's: state × 214013 + 2531011, bits 16 to 30.
struct RollsOfSecond {
    bool wins = false;
    int gain = 0;
};

RollsOfSecond rollsOf(std::uint32_t second) {
    std::uint32_t state = second;
    auto next = [&state] {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFFu;
    };
    RollsOfSecond rolls;
    rolls.wins = next() % 100 < 75;
    rolls.gain = rolls.wins ? static_cast<int>(next() % 5 + 1) : 0;
    return rolls;
}

class ClockWrapTest : public PluginTest {
protected:
    // The first frame whose tick has wrapped, counted from the current one.
    std::uint64_t framesUntilWrap() const {
        const std::uint64_t left = twoTo32 - sim::hostTick();
        return (left + sim::frameMs() - 1) / sim::frameMs();
    }

    // The way in sets `transformed` at its start, so it tells within the frame that a sequence began.
    static bool sequenceStarted() { return scriptState.transformed; }

    // Aims the camera at the ground in front of the player, so that every aim ray hits.
    void aimAtTheGround() {
        world().camera.position = Vec3{0, -3, 2};
        world().camera.rotation = Vec3{-30, 0, 0};
    }

    // A ped aiming at the player whose last bullet landed at the player's feet: it counts in every
    // transformed frame.
    int addShooterAtThePlayer() {
        sim::Entity& ped = sim::addEntity(world(), sim::EntityKind::Ped, sim::gameHash("cs_bandit_01"), Vec3{5, 5, 1});
        ped.target = world().player;
        ped.lastImpact = player().position;
        return ped.handle;
    }
};

}  // namespace

// The deliberate departure from "stamp + 5000 < now": the window is the time elapsed since the stamp,
// so a key pressed shortly before the wrap is held at once, although stamp + 5000 has wrapped to a
// small number that the tick count has not reached yet.
TEST_F(ClockWrapTest, AHoldKeyPressedJustBeforeTheWrapIsHeldAtOnce) {
    useClock(msBeforeWrap(600));
    startGame();
    // One down message and no auto-repeat: only the stamp of this message keeps the key held.
    sim::sendKeyMessage(keyDown(vkCtrl));
    const std::uint32_t stamp = sim::hostTick();
    ASSERT_GT(stamp, msBeforeWrap(600)) << "the stamp should lie just before the wrap";

    sim::sendKeyMessage(keyDown(vkG));
    sim::sendKeyMessage(keyUp(vkG));
    sim::runFrames(1);
    ASSERT_GT(sim::hostTick(), stamp) << "the combination should be tested before the wrap";
    EXPECT_TRUE(sequenceStarted()) << "tick " << sim::hostTick() << ": a hold key stamped at " << stamp << " is held";
}

TEST_F(ClockWrapTest, AHoldKeyStampedBeforeTheWrapStaysHeldAfterItUntilFiveSecondsHavePassed) {
    useClock(msBeforeWrap(1000));
    startGame();
    sim::sendKeyMessage(keyDown(vkCtrl));
    const std::uint32_t stamp = sim::hostTick();
    sim::runFrames(framesUntilWrap());
    ASSERT_LT(sim::hostTick(), stamp) << "the clock should have wrapped";

    // 4000 ms after the stamp, past the wrap: still held, so the combination toggles.
    sim::runForMs(4000 - static_cast<std::uint32_t>(sim::hostTick() - stamp));
    ASSERT_EQ(static_cast<std::uint32_t>(sim::hostTick() - stamp), 4000u);
    sim::sendKeyMessage(keyDown(vkG));
    sim::sendKeyMessage(keyUp(vkG));
    sim::runFrames(1);
    EXPECT_TRUE(sequenceStarted()) << "a hold key stamped at " << stamp << " is held at tick " << sim::hostTick();
}

TEST_F(ClockWrapTest, AHoldKeyStampedBeforeTheWrapIsNoLongerHeldFiveSecondsLater) {
    useClock(msBeforeWrap(1000));
    startGame();
    sim::sendKeyMessage(keyDown(vkCtrl));
    const std::uint32_t stamp = sim::hostTick();
    // 4980 ms after the stamp the script still reads the press key, so the hold key is held...
    sim::runForMs(4960);
    auto readsBefore = sim::profileReadCount();
    sim::runFrames(1);
    ASSERT_EQ(static_cast<std::uint32_t>(sim::hostTick() - stamp), 4980u);
    EXPECT_EQ(sim::profileReadCount() - readsBefore, 2u) << "4980 ms after the stamp the hold key is held";
    // ...and 5000 ms after it, past the wrap, no longer: the combination does nothing.
    sim::sendKeyMessage(keyDown(vkG));
    sim::sendKeyMessage(keyUp(vkG));
    readsBefore = sim::profileReadCount();
    sim::runFrames(1);
    ASSERT_EQ(static_cast<std::uint32_t>(sim::hostTick() - stamp), 5000u);
    ASSERT_LT(sim::hostTick(), stamp) << "the window's end should lie past the wrap";
    EXPECT_EQ(sim::profileReadCount() - readsBefore, 1u) << "only the hold key is read once it is not held";
    EXPECT_FALSE(sequenceStarted()) << "5000 ms after its stamp, at tick " << sim::hostTick()
                                    << ", the hold key must no longer count as held";
}

// A release stamped 30 ms before the wrap is first tested one frame later, after the wrap: 50 ms
// old it counts, 130 ms old it is lost, wrap or no wrap.
TEST_F(ClockWrapTest, AReleaseStampedBeforeTheWrapCountsFor100msAcrossIt) {
    struct Case {
        std::uint32_t frameMs;
        std::uint32_t firstTestTick;
        bool fires;
    };
    for (const Case c : {Case{50, 20, true}, Case{130, 100, false}}) {
        clearPluginState();
        useClock(msBeforeWrap(30 + c.frameMs * 40), c.frameMs);
        startGame();
        sim::pressKey(vkCtrl);
        sim::pressKey(vkG);
        sim::runFrames(framesUntilWrap() - 1);
        ASSERT_EQ(sim::hostTick(), msBeforeWrap(30));
        sim::releaseKey(vkG);
        sim::runFrames(1);
        ASSERT_EQ(sim::hostTick(), c.firstTestTick);
        EXPECT_EQ(sequenceStarted(), c.fires) << "a release " << c.frameMs << " ms old across the wrap";
        unloadGame();
    }
}

// Holding the spit key through the wrap: the attempts keep their pace, with no burst and no stall.
TEST_F(ClockWrapTest, SpittingKeepsItsPaceAcrossTheWrap) {
    useClock(msBeforeWrap(20000));
    startGame();
    toggle();
    ASSERT_TRUE(scriptState.transformed);
    ASSERT_GT(framesUntilWrap(), 50u) << "the toggle should end well before the wrap";
    aimAtTheGround();
    scriptState.bulletCount = 1000;
    // The first attempt comes in the first frame after the press, the next ones 120 ms apart: line
    // them up so that one falls 40 ms before the wrap, where "tick + 100" itself wraps.
    while ((msBeforeWrap(40) - (sim::hostTick() + sim::frameMs())) % 120 != 0) {
        sim::runFrames(1);
    }
    sim::pressKey(vkT);
    sim::runFrames(framesUntilWrap() + 100);
    sim::releaseKey(vkT);

    const auto shots = named(trace(), sim::Native::shootBullet);
    ASSERT_GT(shots.size(), 20u);
    bool crossed = false;
    for (std::size_t i = 1; i < shots.size(); ++i) {
        // With 20 ms frames an attempt needs more than 100 ms since the last: every 120 ms.
        EXPECT_EQ(static_cast<std::uint32_t>(shots[i]->tick - shots[i - 1]->tick), 120u)
            << "shots at ticks " << shots[i - 1]->tick << " and " << shots[i]->tick;
        crossed = crossed || shots[i]->tick < shots[i - 1]->tick;
    }
    EXPECT_TRUE(crossed) << "the shots should straddle the wrap";
    EXPECT_TRUE(std::any_of(shots.begin(), shots.end(), [](const sim::TraceRecord* shot) {
        return shot->tick == msBeforeWrap(40);
    })) << "one shot should fall 40 ms before the wrap";
    EXPECT_EQ(scriptState.bulletCount, 1000 - static_cast<int>(shots.size()));
}

// The rolls are seeded from the calendar second at each roll. The simulator's calendar moves only
// between frames, so a second cannot change between two peds of one frame here; what can be shown
// is that each frame's rolls follow the second that frame sees: two peds add twice that second's
// gain, and the frame after the second changes adds twice the next second's.
TEST_F(ClockWrapTest, EachFramesRollsFollowTheCalendarSecondOfThatFrame) {
    startGame();
    toggle();
    ASSERT_TRUE(scriptState.transformed);
    // Find the next two seconds in a row that both win, with different gains.
    auto second = static_cast<std::uint32_t>(sim::calendarSeconds()) + 1;
    while (!(rollsOf(second).wins && rollsOf(second + 1).wins && rollsOf(second).gain != rollsOf(second + 1).gain)) {
        ++second;
    }
    ASSERT_LT(second - sim::calendarSeconds(), 60) << "no such pair of seconds within a minute";
    ASSERT_TRUE(sim::runUntil([second] { return sim::calendarSeconds() == second; }, 100000));
    // Two shooters from here on; the count starts well below the cap.
    scriptState.bulletCount = 0;
    addShooterAtThePlayer();
    addShooterAtThePlayer();

    int framesInFirst = 0;
    int framesInNext = 0;
    for (int frame = 0; frame < 200 && framesInNext < 3; ++frame) {
        const int before = scriptState.bulletCount;
        sim::runFrames(1);
        const auto seen = static_cast<std::uint32_t>(sim::calendarSeconds());
        const int gained = scriptState.bulletCount - before;
        EXPECT_EQ(gained, 2 * rollsOf(seen).gain) << "frame " << sim::hostFrame() << " in second " << seen;
        ASSERT_LE(seen, second + 1) << "the run went past the two seconds";
        (seen == second ? framesInFirst : framesInNext) += 1;
    }
    EXPECT_GT(framesInFirst, 0);
    EXPECT_EQ(framesInNext, 3) << "the run should cross into second " << second + 1 << " between two frames";
}
