// The shared fixture's verbs.
#include "tests/support/pluginFixture.h"

#include "sim/host/pluginState.h"
#include "tests/support/simSteps.h"
#include "tests/support/traceQueries.h"

// Takes a scenario test from a clean host through key presses to teardown. SetUp resets the host
// from config, then the simulated files and the plug-in's state. startGame loads the plug-in and
// sets loaded_, which TearDown reads to unload a plug-in that is still in. The toggle verbs press
// keys and run frames, and toggle learns from scriptState and the trace when a sequence is over.
void PluginTest::clearPluginState() { sim::resetPluginState(); }

void PluginTest::SetUp() {
    sim::resetHost(config);
    sim::resetFiles();
    clearPluginState();
}

void PluginTest::TearDown() {
    if (loaded_) {
        unloadGame();
    }
    // Read after the unload, so that violations recorded while unloading fail the test too.
    for (const std::string& violation : sim::violations()) {
        ADD_FAILURE() << "simulator violation: " << violation;
    }
    sim::resetHost(config);
}

void PluginTest::useClock(std::uint32_t startTick, std::uint32_t frameMs) {
    config.startTick = startTick;
    config.frameMs = frameMs;
    sim::resetHost(config);
}

void PluginTest::startGame() {
    sim::loadPlugin();
    loaded_ = true;
    sim::runFrames(1);
}

void PluginTest::unloadGame() {
    sim::unloadPlugin();
    loaded_ = false;
}

void PluginTest::pressAndRelease(unsigned long key) {
    sim::pressKey(key);
    sim::runFrames(1);
    sim::releaseKey(key);
}

void PluginTest::pressToggle() {
    sim::pressKey(vkCtrl);
    sim::runFrames(1);
    pressAndRelease(vkG);
    sim::runFrames(1);
    sim::releaseKey(vkCtrl);
}

void PluginTest::toggle() {
    const bool wasTransformed = scriptState.transformed;
    // Fade-ins of earlier toggles may still be in the trace, so the wait below asks for one more
    // than this count.
    const std::size_t fadeInsBefore = sim::countOf(sim::trace(), sim::Native::fadeInScreen);
    pressToggle();
    // The sequence ends with its fade-in; the whole thing is over when the script waits one frame
    // with the state flipped.
    const bool finished = sim::runUntil(
        [wasTransformed, fadeInsBefore] {
            return scriptState.transformed != wasTransformed &&
                   sim::countOf(sim::trace(), sim::Native::fadeInScreen) > fadeInsBefore &&
                   sim::named(sim::trace(), sim::Native::fadeInScreen).back()->frame < sim::hostFrame();
        },
        5000);
    ASSERT_TRUE(finished) << "the toggle did not run a whole sequence within 5000 frames";
}

std::string settingsText(const std::string& controls, const std::string& settings) {
    return "[Settings]\r\n" + settings + "[Controls]\r\n" + controls;
}
