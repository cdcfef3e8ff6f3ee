// The keyboard handler on another thread than the script: under ThreadSanitizer this shows no race,
// and everywhere a checker never sees a record that mixes two messages.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "input/keyStateTable.h"
#include "sim/host/simHost.h"
#include "tests/support/pluginFixture.h"

namespace {
class KeyRaceTest : public PluginTest {};
}  // namespace

TEST_F(KeyRaceTest, AQueryNeverSeesARecordThatMixesTwoMessages) {
    startGame();
    std::atomic<bool> stop = false;
    // Two kinds of message whose three kept values agree, so a torn record shows as a mix.
    std::thread sender([&stop] {
        for (int i = 0; !stop.load(); ++i) {
            const int v = i % 2;
            sim::sendKeyMessage(sim::KeyMessage{vkT, 1, 0, 0, v, v, v});
            sim::sendKeyMessage(sim::KeyMessage{vkG, 1, 0, 0, v, v, v});
        }
    });
    int mixed = 0;
    for (int i = 0; i < 20000; ++i) {
        const KeyRecord record = readKeyRecord(vkT);
        if (record.hostFlag5 != record.hostFlag6 || record.hostFlag6 != record.released) {
            ++mixed;
        }
        isKeyHeld(vkT);
        wasKeyJustReleased(vkG);
        if (i % 1000 == 0) {
            sim::runFrames(1);  // the script runs its loop meanwhile, querying keys every frame
        }
    }
    stop = true;
    sender.join();
    EXPECT_EQ(mixed, 0);
}
