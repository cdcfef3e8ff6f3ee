// The key records' lock, step by step: the simulator's lock shows each step to the test, which runs
// a message from the keyboard's thread exactly where it would hurt if a step were out of place.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>

#include "input/keyStateTable.h"
#include "sim/host/simHost.h"
#include "sim/platform/recordLocks.h"
#include "tests/support/pluginFixture.h"

namespace {

class KeyLockStepsTest : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        useClock(100000, 1);
    }
    void TearDown() override {
        sim::watchRecordLocks({});
        PluginTest::TearDown();
    }
    static void down(unsigned long key) { keyboardHandler(key, 1, 0, 0, 0, 0, 0); }
    static void up(unsigned long key) { keyboardHandler(key, 1, 0, 0, 0, 1, 1); }

    // The steps one call takes on key's lock, with its tick readings in place, e.g. "take read free".
    static std::string stepsOf(unsigned long key, const std::function<void()>& call) {
        std::string steps;
        sim::watchRecordLocks([&steps, key](sim::LockStep step, const std::atomic<bool>* word) {
            if (word != nullptr && word != &keyStateTable.busy[key]) {
                return;
            }
            const char* name = step == sim::LockStep::taken      ? "take"
                               : step == sim::LockStep::released ? "free"
                               : step == sim::LockStep::tickRead ? "read"
                                                                 : nullptr;
            if (name != nullptr) {
                steps += steps.empty() ? name : std::string(" ") + name;
            }
        });
        call();
        sim::watchRecordLocks({});
        return steps;
    }

    // Runs message once, on the keyboard's side, when key's lock reaches step.
    static void landAt(sim::LockStep at, unsigned long key, const std::function<void()>& message) {
        sim::watchRecordLocks([at, key, message, done = false](sim::LockStep step,
                                                               const std::atomic<bool>* word) mutable {
            if (!done && step == at && word == &keyStateTable.busy[key]) {
                done = true;
                message();
            }
        });
    }
};

}  // namespace

// Both sides read the tick count and touch the record only while they hold the record's lock: a
// stamp newer than a query's reading would look almost 2^32 ms old, and a half-written record mixes
// two messages.
TEST_F(KeyLockStepsTest, EachSideReadsTheClockAndTheRecordUnderTheRecordsLock) {
    up(vkG);
    const struct {
        const char* name;
        unsigned long key;
        std::function<void()> call;
    } cases[] = {
        {"keyboard handler", vkT, [] { down(vkT); }},
        {"isKeyHeld", vkT, [] { isKeyHeld(vkT); }},
        {"wasKeyJustReleased", vkG, [] { wasKeyJustReleased(vkG); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stepsOf(c.key, c.call), "take read free") << c.name;
    }
}

// A key pressed a millisecond before the query takes the lock: the query's clock must be read after
// the message, or the fresh stamp lies ahead of it and the key reads as not held.
TEST_F(KeyLockStepsTest, ADownMessageJustBeforeTheQueryTakesTheLockReadsAsHeld) {
    landAt(sim::LockStep::aboutToTake, vkT, [] {
        sim::runFrames(1);
        down(vkT);
    });
    EXPECT_TRUE(isKeyHeld(vkT)) << "a key pressed a moment before the query reads as not held";
}

// G released again the moment a query that consumed the previous release lets go of the lock: the
// clearing must be done by then, or it wipes the new release and the toggle is lost.
TEST_F(KeyLockStepsTest, AReleaseJustAfterAConsumingQueryLetsGoOfTheLockIsKept) {
    up(vkG);
    sim::runFrames(10);
    landAt(sim::LockStep::released, vkG, [] { up(vkG); });
    ASSERT_TRUE(wasKeyJustReleased(vkG));
    EXPECT_TRUE(wasKeyJustReleased(vkG)) << "the release that landed after the lock was let go was wiped";
}

// T released the moment a query lets go of T's lock: the query answers from the record it read while
// it held the lock, so the key still reads as held. Copying the record after letting go would read
// the new release, or half of it.
TEST_F(KeyLockStepsTest, AMessageJustAfterAQueryLetsGoOfTheLockIsNotInItsAnswer) {
    down(vkT);
    landAt(sim::LockStep::released, vkT, [] { up(vkT); });
    EXPECT_TRUE(isKeyHeld(vkT)) << "the record was read after the lock was let go";
    EXPECT_FALSE(isKeyHeld(vkT)) << "the release that landed after the first query is the next one's";
}
