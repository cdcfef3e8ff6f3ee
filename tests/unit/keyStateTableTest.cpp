// The key windows: held for 5000 ms after a down message, just released for 100 ms after an up
// message and only once, measured as elapsed time so the tick count's wrap changes nothing.
#include <gtest/gtest.h>

#include "input/keyStateTable.h"
#include "sim/host/simHost.h"
#include "tests/support/pluginFixture.h"

namespace {

// Drives keyboardHandler by hand and asks isKeyHeld and wasKeyJustReleased what the stored record
// means at a chosen tick. startAt sets the simulated clock to one millisecond a frame, so
// after(ms) moves the tick by exactly ms. The order of calls matters: windows are measured from
// the tick stored by the last message, and a true release answer clears the record.
class KeyStateTableTest : public PluginTest {
protected:
    // The tests drive the handler directly, one millisecond-exact frame at a time.
    void startAt(std::uint32_t tick) { useClock(tick, 1); }
    void down(unsigned long key) { keyboardHandler(key, 1, 0, 0, 0, 0, 0); }
    // The last value is kept as the record's released field, which tells an up message from a down
    // message.
    void up(unsigned long key) { keyboardHandler(key, 1, 0, 0, 0, 1, 1); }
    void after(std::uint32_t ms) { sim::runFrames(ms); }
};

}  // namespace

TEST_F(KeyStateTableTest, AKeyIsHeldFor5000msAfterItsLastDownMessage) {
    startAt(100000);
    down(vkT);
    after(4999);
    EXPECT_TRUE(isKeyHeld(vkT));
    after(1);
    EXPECT_FALSE(isKeyHeld(vkT)) << "a key with no further message stops counting as held, even if still down";
}

TEST_F(KeyStateTableTest, EachFurtherDownMessageRenewsTheHeldWindow) {
    startAt(100000);
    down(vkT);
    after(4000);
    down(vkT);
    after(4000);
    // 8000 ms have passed since the first message but only 4000 since the second, so the handler
    // must have overwritten the tick.
    EXPECT_TRUE(isKeyHeld(vkT));
}

TEST_F(KeyStateTableTest, AReleaseCountsOnceWithin100msAndClearsTheRecord) {
    startAt(100000);
    down(vkG);
    after(50);
    up(vkG);
    EXPECT_FALSE(isKeyHeld(vkG)) << "not held from the up message on";
    after(99);
    EXPECT_TRUE(wasKeyJustReleased(vkG));
    EXPECT_FALSE(wasKeyJustReleased(vkG)) << "the true answer consumes the release";
    const KeyRecord cleared = readKeyRecord(vkG);
    EXPECT_EQ(cleared.tick, 0u);
    EXPECT_EQ(cleared.released, 0);
}

TEST_F(KeyStateTableTest, AReleaseOlderThan100msIsLost) {
    startAt(100000);
    up(vkG);
    after(100);
    EXPECT_FALSE(wasKeyJustReleased(vkG));
    EXPECT_NE(readKeyRecord(vkG).tick, 0u) << "a false answer changes nothing";
}

TEST_F(KeyStateTableTest, AnUntouchedRecordIsHeldOnlyWhileTheTickCountIsBelow5000) {
    startAt(4990);
    // An untouched record has tick 0, so at 4990 it looks 4990 ms old and still inside the window.
    // Its released field is 0, which keeps the release query false.
    EXPECT_TRUE(isKeyHeld(vkT));
    EXPECT_FALSE(wasKeyJustReleased(vkT));
    after(10);
    EXPECT_FALSE(isKeyHeld(vkT));
}

TEST_F(KeyStateTableTest, WindowsOpenedJustBeforeTheTickCountWrapsLastTheirFullLength) {
    // The down message is stamped 2001 ticks before the wrap. After 4000 ms the clock reads 1999,
    // and 1999 minus the stamp in 32 bits is 4000, still inside the window.
    startAt(0xFFFFFFFFu - 2000);
    down(vkCtrl);
    after(1000);
    EXPECT_TRUE(isKeyHeld(vkCtrl)) << "held before the wrap";
    after(3000);
    EXPECT_LT(sim::hostTick(), 5000u) << "the clock has wrapped";
    EXPECT_TRUE(isKeyHeld(vkCtrl)) << "still held after the wrap";
    after(1000);
    EXPECT_FALSE(isKeyHeld(vkCtrl));

    startAt(0xFFFFFFFFu - 30);
    up(vkG);
    after(60);
    EXPECT_TRUE(wasKeyJustReleased(vkG)) << "a release across the wrap still counts";
}

TEST_F(KeyStateTableTest, CodesOf255AndAboveAreIgnoredAndAnsweredFalse) {
    startAt(100000);
    // 255 is the first code past the table. 256 and 0x1000 cut to a byte would land on record 0,
    // which the loop over the table would show as touched.
    for (const unsigned long key : {255ul, 256ul, 0x1000ul, 0xFFFFFFFFul}) {
        down(key);
        up(key);
        EXPECT_FALSE(isKeyHeld(static_cast<std::uint32_t>(key)));
        EXPECT_FALSE(wasKeyJustReleased(static_cast<std::uint32_t>(key)));
    }
    for (std::uint32_t key = 0; key < keyTableSize; ++key) {
        EXPECT_EQ(readKeyRecord(key).tick, 0u) << "record " << key << " was touched";
    }
    down(254);
    EXPECT_TRUE(isKeyHeld(254)) << "254 is the last slot";
}

TEST_F(KeyStateTableTest, TheHandlerKeepsTheFifthSixthAndSeventhValues) {
    startAt(100000);
    // The different values 7, 8 and 0 would show a swap between the kept fields. The tick comes
    // from the host's clock, as no argument carries it.
    keyboardHandler(vkT, 3, 20, 1, 7, 8, 0);
    const KeyRecord record = readKeyRecord(vkT);
    EXPECT_EQ(record.tick, 100000u);
    EXPECT_EQ(record.hostFlag5, 7);
    EXPECT_EQ(record.hostFlag6, 8);
    EXPECT_EQ(record.released, 0);
}
