// The plug-in shell through the real loop: registration, start-up, the toggle test and the settings
// each frame reads.
#include <gtest/gtest.h>

#include "input/settings.h"
#include "sim/platform/simFiles.h"
#include "tests/support/pluginFixture.h"
#include "tests/support/traceQueries.h"

namespace {

// Most checks here count the settings reads, native calls and registrations that the simulated
// host records, rather than looking at the plug-in's internals. `startGame()` already plays the
// first frame, so totals taken from the start include it, while `readsDuring` subtracts the count
// so far and covers just the frames it runs.
class ShellTest : public PluginTest {
protected:
    std::size_t readsDuring(std::uint64_t frames) {
        const auto before = sim::profileReadCount();
        sim::runFrames(frames);
        return static_cast<std::size_t>(sim::profileReadCount() - before);
    }
};

}  // namespace

TEST_F(ShellTest, LoadingRegistersTheScriptThenTheKeyboardHandlerAndUnloadingUnregistersInTheSameOrder) {
    startGame();
    EXPECT_TRUE(sim::scriptRunning());
    unloadGame();
    // Comparing the whole list also catches an extra, missing or repeated registration, not just a
    // wrong order.
    const std::vector<std::string> expected = {"scriptRegister", "keyboardHandlerRegister", "scriptUnregister",
                                               "keyboardHandlerUnregister"};
    EXPECT_EQ(sim::registrationLog(), expected);
    EXPECT_FALSE(sim::scriptRunning()) << "the script is not resumed after unloading";
}

TEST_F(ShellTest, StartUpCreatesTheSettingsFileBeforeTheFirstFrameReadsIt) {
    startGame();
    ASSERT_EQ(sim::profileWrites().size(), std::size(settingTable));
    EXPECT_TRUE(sim::fileText("Cinderhoof.ini").has_value());
    EXPECT_EQ(sim::profileReadCount(), 1u) << "the first frame read only the hold key";
}

TEST_F(ShellTest, AStartupErrorEndsTheScriptQuietlyBeforeItsLoop) {
    // The failure has to be set before `startGame()`, because start-up looks at the settings file
    // within that call.
    sim::failStatus(settingsPath, 5);
    startGame();
    sim::runFrames(10);
    EXPECT_TRUE(sim::scriptEnded());
    EXPECT_TRUE(sim::profileWrites().empty());
    EXPECT_EQ(sim::profileReadCount(), 0u);
    EXPECT_TRUE(nativesOf(trace()).empty()) << "the loop never ran";
}

TEST_F(ShellTest, AnUntransformedFrameReadsOnlyTheHoldKeyAndCleansUp) {
    startGame();
    EXPECT_EQ(readsDuring(10), 10u);
    // The clean-up ran in every frame from the first one, before any transformation.
    EXPECT_EQ(countOf(trace(), sim::Native::playerIsInvincible), 11u);
    EXPECT_EQ(countOf(trace(), sim::Native::drawText), 0u);
}

TEST_F(ShellTest, HoldingTheHoldKeyAlsoReadsThePressKey) {
    startGame();
    sim::pressKey(vkCtrl);
    // Two reads a frame, hold key then press key: 5 frames give 10, where an idle frame would give
    // 5.
    EXPECT_EQ(readsDuring(5), 10u);
}

TEST_F(ShellTest, ReleasingThePressKeyWhileHoldingTheHoldKeyRunsTheSequenceOnce) {
    startGame();
    toggle();
    EXPECT_TRUE(scriptState.transformed);
    EXPECT_EQ(countOf(trace(), sim::Native::playTransformAnim), 1u);
    sim::pressKey(vkCtrl);
    // A second sequence would raise the animation count to 2, so holding Ctrl again for 20 frames
    // shows that no release is left over.
    sim::runFrames(20);
    EXPECT_EQ(countOf(trace(), sim::Native::playTransformAnim), 1u) << "the release was consumed";
    EXPECT_TRUE(scriptState.transformed);
}

TEST_F(ShellTest, AReleaseCountsIfTheHoldKeyComesWithin100ms) {
    startGame();
    pressAndRelease(vkG);
    sim::runFrames(2);  // 40 ms later
    sim::pressKey(vkCtrl);
    sim::runFrames(2);
    // The flag is set as the sequence begins, not when it ends, so two frames are enough to see
    // it.
    EXPECT_TRUE(scriptState.transformed);
}

TEST_F(ShellTest, AReleaseNoFrameTestsWithin100msIsLost) {
    startGame();
    pressAndRelease(vkG);
    sim::runFrames(6);  // 120 ms later
    sim::pressKey(vkCtrl);
    sim::runFrames(5);
    EXPECT_FALSE(scriptState.transformed);
    // With no animation played either, the flag is false because no sequence ran, not because one
    // was undone.
    EXPECT_EQ(countOf(trace(), sim::Native::playTransformAnim), 0u);
}

TEST_F(ShellTest, AHoldKeyOf255OrAboveNeverFiresAndThePressKeyIsNeverRead) {
    for (const char* code : {"255", "0x100", "300"}) {
        sim::putFile("Cinderhoof.ini", settingsText(std::string("Hold Key=") + code + "\r\n"));
        startGame();
        // Key 255 is really down, and so is Ctrl below, so neither an idle key nor a fallback to
        // Ctrl can explain the result.
        sim::pressKey(255);
        sim::pressKey(vkCtrl);
        sim::runFrames(1);
        pressAndRelease(vkG);
        // A hold key that fired would add the press key's read, making 6 instead of 3.
        EXPECT_EQ(readsDuring(3), 3u) << "only the hold key is read with " << code;
        EXPECT_FALSE(scriptState.transformed) << code;
        unloadGame();
        // Each code gets a fresh host, so held keys and the read count do not carry over to the
        // next.
        sim::resetHost(config);
    }
}

TEST_F(ShellTest, APressKeyOf255OrAboveNeverFires) {
    sim::putFile("Cinderhoof.ini", settingsText("Press Key=255\r\n"));
    startGame();
    // Ctrl meets the hold condition, which leaves the press key's code as the one thing that can
    // block the toggle.
    sim::pressKey(vkCtrl);
    sim::runFrames(1);
    pressAndRelease(255);
    sim::runFrames(3);
    EXPECT_FALSE(scriptState.transformed);
}

TEST_F(ShellTest, AnEditOfTheHoldKeyTakesEffectAtTheNextFrame) {
    sim::putFile("Cinderhoof.ini", settingsText("Hold Key=0x11\r\n"));
    startGame();
    // The file changes from 0x11 (Ctrl) to 0x10 (Shift) while the script runs; Ctrl is never
    // pressed here.
    sim::putFile("Cinderhoof.ini", settingsText("Hold Key=0x10\r\n"));
    sim::pressKey(vkShift);
    sim::runFrames(1);
    pressAndRelease(vkG);
    sim::runFrames(2);
    EXPECT_TRUE(scriptState.transformed) << "Shift is the hold key now, without a restart";
}

TEST_F(ShellTest, UnloadingInTheMiddleOfTheSequenceUnwindsTheScriptCleanly) {
    startGame();
    sim::pressKey(vkCtrl);
    sim::runFrames(1);
    pressAndRelease(vkG);
    sim::runFrames(30);
    // Unwinding is only tested if the script is suspended in a wait, here 30 frames of 20 ms after
    // the release.
    ASSERT_TRUE(sim::scriptWaitState().waiting);
    unloadGame();
    EXPECT_FALSE(sim::scriptRunning());
    EXPECT_FALSE(sim::scriptEnded()) << "unwound by the host, not returned";
}
