// The fixture every scenario test stands on: a fresh simulated host and game folder, the plug-in
// loaded as the host would load it, and a few verbs a test reads like sentences with.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sim/host/simHost.h"
#include "sim/platform/simFiles.h"
#include "state/scriptState.h"

constexpr unsigned long vkShift = 0x10;
constexpr unsigned long vkCtrl = 0x11;
constexpr unsigned long vkG = 0x47;
constexpr unsigned long vkT = 0x54;

class PluginTest : public ::testing::Test {
protected:
    sim::HostConfig config;

    void SetUp() override;
    void TearDown() override;

    // Restarts the host with another clock; call it first, since it also resets the world.
    void useClock(std::uint32_t startTick, std::uint32_t frameMs = 20);

    // Loads the plug-in as DllMain would and lets the host start its script in the next frame.
    void startGame();
    void unloadGame();

    // Holds the hold key, taps the press key and lets go of both: the sequence this starts has
    // begun when it returns, and the script is inside it.
    void pressToggle();
    // The same, and then runs frames until that sequence has run to its end.
    void toggle();
    void pressAndRelease(unsigned long key);

    sim::World& world() { return sim::world(); }
    sim::Entity& player() { return sim::playerEntity(sim::world()); }
    sim::Trace& trace() { return sim::trace(); }

    // Keeps the plug-in's own state from leaking from one test into the next, as a fresh load of
    // the library would.
    static void clearPluginState();

private:
    bool loaded_ = false;
};

std::string settingsText(const std::string& controls = "", const std::string& settings = "");
