// What a scenario can set up and check beyond the basics: keys without auto-repeat, two different
// mounts, a camera whose view is turned from its reported rotation, and the expectations on the
// flames, hooves, light, text, settings, sequences and toggles. Each check is shown both met and not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sim/host/simHost.h"
#include "sim/scenario/scenarioFile.h"
#include "sim/scenario/scenarioRun.h"

namespace {

class ScenarioReachTest : public ::testing::Test {
protected:
    void TearDown() override { sim::resetHost(); }

    sim::RunResult play(const std::string& text) {
        scenario_ = sim::parseScenario(text, "reach.txt");
        return sim::runScenario(scenario_);
    }

    sim::Scenario scenario_;
};

// Ctrl held, G tapped: the way in takes about ten seconds; transformed from 10.26 s.
const char* const transformWithTwoHorses = R"(run 14s
mount last position (2, 0, 0)
mount current position (-2, 0, 0)
weapon out
at 0.5s press ctrl
at 0.7s tap g
at 1s release ctrl
)";

struct Expected {
    const char* line;
    bool met;
};

TEST_F(ScenarioReachTest, EachNewExpectationIsMetOrNotAsTheRunHasIt) {
    const Expected cases[] = {
        {"at 0.68s expect not sequence running", true},
        {"at 0.68s expect sequence running", false},
        {"at 0.72s expect sequence running", true},
        {"at 2s expect sequence running", true},
        {"at 12s expect sequence running", false},
        {"at 0.68s expect toggles 0", true},
        {"at 2s expect toggles 1", true},
        {"expect toggles 1", true},
        {"expect toggles >= 2", false},
        {"at 0.6s expect body-flame", false},
        {"at 12s expect body-flame", true},
        {"at 12s expect not muzzle-flame", false},
        {"at 12s expect muzzle-flame", true},
        // Both mounts exist: the last mount gets the flag, the current one does not.
        {"at 12s expect hooves last", true},
        {"at 12s expect hooves current", false},
        {"at 12s expect not hooves current", true},
        {"at 12s expect hooves", false},  // no horse from 'mount position'
        {"at 0.6s expect light", false},
        {"at 12s expect light", true},
        {"at 12s expect no light", false},
        {"at 12s expect light near (0, 0, 0) within 3", true},
        {"at 12s expect light near (50, 50, 0)", false},
        {"at 12s expect text 0", true},
        {"at 12s expect text 0 at (0.9, 0.1)", true},
        {"at 12s expect text 0 at (0.5, 0.5)", false},
        {"at 12s expect text \"0 bullets\"", false},
        {"at 0.6s expect no text 0", true},
        {"at 12s expect invincible", true},
        {"at 0.6s expect invincible", false},
        {"at 12s expect setting [Settings] Fire Ammo = 1", true},
        {"at 12s expect setting [Controls] Hold Key = 0x11", true},
        {"at 12s expect setting [Controls] Hold Key = 17", true},
        {"at 12s expect setting [Settings] Fire Ammo = 0", false},
        {"at 12s expect setting [Settings] Nothing = missing", true},
        {"at 12s expect setting [Settings] Fire Ammo = missing", false},
        {"expect calls ADD_EXPLOSION 0", true},
        {"expect calls SET_PED_CONFIG_FLAG > 0", true},
        {"expect calls setPedFlag 0", false},
    };
    std::string text = transformWithTwoHorses;
    for (const Expected& c : cases) text += std::string(c.line) + "\n";
    const sim::RunResult result = play(text);
    ASSERT_EQ(result.expectations.size(), std::size(cases));
    // Results come in the order of their frames; the line tells which case each one is.
    const int firstLine = static_cast<int>(std::count(text.begin(), text.end(), '\n')) -
                          static_cast<int>(std::size(cases)) + 1;
    for (const sim::ExpectationResult& e : result.expectations) {
        const Expected& c = cases[static_cast<std::size_t>(e.line - firstLine)];
        EXPECT_EQ(e.failure.empty(), c.met) << c.line << ": " << e.failure;
    }
    EXPECT_TRUE(result.errors.empty());
}

// The way back is a sequence too, from its fade-out to its fade-in, and the second toggle.
TEST_F(ScenarioReachTest, TheWayBackIsASequenceAndASecondToggle) {
    std::string text = transformWithTwoHorses;
    text.replace(text.find("run 14s"), 7, "run 32s");
    const sim::RunResult result = play(text + R"(at 13s press ctrl
at 13.2s tap g
at 13.5s release ctrl
at 12.9s expect toggles 1
at 12.9s expect not sequence running
at 14s expect sequence running
at 20s expect sequence running
at 31s expect not sequence running
expect toggles 2
expect not transformed
)");
    for (const sim::ExpectationResult& e : result.expectations) {
        EXPECT_TRUE(e.failure.empty()) << "line " << e.line << ": " << e.description << ": " << e.failure;
    }
    EXPECT_EQ(result.expectations.size(), 7u);
    EXPECT_TRUE(result.errors.empty());
}

// Which horse gets the burning-hooves flag when the last mount and the current one differ, and
// when either is missing (no handle) or gone (a handle to a horse that no longer exists).
TEST_F(ScenarioReachTest, TheHoovesFlagGoesToTheLastMountFirstAndToTheCurrentOneOnlyWithoutIt) {
    const struct {
        const char* setUp;
        bool lastBurns;
        bool currentBurns;
    } cases[] = {
        {"", true, false},
        {"at 9s mount last none\n", false, true},
        {"at 9s mount last gone\n", false, true},
        {"at 9s mount current none\n", true, false},
        {"at 9s mount last none\nat 9s mount current none\n", false, false},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(transformWithTwoHorses) + c.setUp + "at 12s expect " +
                                 (c.lastBurns ? "" : "not ") + "hooves last\n" + "at 12s expect " +
                                 (c.currentBurns ? "" : "not ") + "hooves current\n";
        const sim::RunResult result = play(text);
        ASSERT_EQ(result.expectations.size(), 2u) << c.setUp;
        // A horse that is gone cannot be asked about: that failure is the expected answer.
        const bool lastGone = std::string(c.setUp).find("last gone") != std::string::npos;
        EXPECT_EQ(result.expectations[0].failure.empty(), !lastGone) << c.setUp << result.expectations[0].failure;
        EXPECT_TRUE(result.expectations[1].failure.empty()) << c.setUp << result.expectations[1].failure;
        EXPECT_TRUE(result.violations.empty()) << c.setUp;
    }
}

// The hold key counts as held for 5000 ms after its last down message: with auto-repeat off, a
// press of G six seconds after Ctrl went down no longer toggles.
TEST_F(ScenarioReachTest, AKeyWithoutAutoRepeatStopsCountingAsHeldAfterFiveSeconds) {
    for (const bool repeat : {true, false}) {
        const sim::RunResult result = play(std::string("run 8s\nat 0.5s press ctrl") + (repeat ? "" : " no-repeat") +
                                           "\nat 6s tap g\nat 7s release ctrl\nat 7.5s expect sequence running\n");
        ASSERT_EQ(result.expectations.size(), 1u);
        EXPECT_EQ(result.expectations[0].failure.empty(), repeat) << (repeat ? "repeating" : "not repeating");
    }
}

// With the rendered view turned from the reported rotation, the aim correction moves the explosion
// off the straight-ahead point, towards where the screen's centre looks (heading 90 looks along -x).
TEST_F(ScenarioReachTest, ACameraShakeMovesTheAimOffTheStraightAheadPoint) {
    const std::string story = "run 12s\ncamera position (0, -4, 3)\nbox wall (-10, 20, 0) (10, 21, 8)\n"
                              "at 0.5s press ctrl\nat 0.7s tap g\nat 1s release ctrl\nat 11s player fires\n";
    const sim::RunResult still = play(story + "expect explosion near (0, 20, 3) within 0.2\n");
    ASSERT_EQ(still.expectations.size(), 1u);
    EXPECT_EQ(still.expectations[0].failure, "");

    const sim::RunResult shaken = play(story +
                                       "camera shake (0, 0, 5)\nexpect explosion near (-2.1, 20, 3) within 0.3\n"
                                       "expect no explosion near (0, 20, 3) within 1\n");
    ASSERT_EQ(shaken.expectations.size(), 2u);
    EXPECT_EQ(shaken.expectations[0].failure, "");
    EXPECT_EQ(shaken.expectations[1].failure, "");
}

}  // namespace
