// `expect call NAME(ARGS)` and `expect no call NAME(ARGS)`: a native's calls matched argument by
// argument (by the native's letters), at a moment, over a span, or over the whole run.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "sim/host/simHost.h"
#include "sim/scenario/scenarioFile.h"
#include "sim/scenario/scenarioRun.h"

namespace {

// The way in: the screen fades out for 2500 ms at 3.26 s (frame 163), the player's new ped is healed
// to its maximum of 600 and may not ragdoll, and the screen fades in over 5000 ms.
const std::string transformation = "run 14s\n"
                                   "at 0.5s press ctrl\n"
                                   "at 0.7s tap g\n"
                                   "at 1s release ctrl\n";

struct CallCase {
    const char* line;
    const char* failure;  // empty: met; otherwise part of what it found
};

const CallCase cases[] = {
    // Arguments compared as their letters read them: an integer, a float's value, a boolean, the player.
    {"expect call fadeOutScreen(2500)", ""},
    {"expect call fadeInScreen(5000)", ""},
    {"expect call fadeOutScreen(5000)", "its calls there were fadeOutScreen(2500)"},
    {"expect call setPedHealth(player, 600, 0)", ""},
    {"expect call setPedHealth(player, 599, _)", "its calls there were setPedHealth(player, 600, 0)"},
    {"expect call setPedOption(player, 0)", ""},
    {"expect call setPedOption(player, false)", ""},
    {"expect no call setPedOption(player, true)", ""},
    {"expect no call setPedOption(_, 0)", "it was called as setPedOption(player, false)"},
    {"expect call pedBonePosition(player, _, 0, 0, 0)", ""},
    {"expect call pedBonePosition(player, _, 0.5, 0, 0)", "its calls there were pedBonePosition(player"},
    {"expect call loadAnimDict(\"nowhere\")", "its calls there were loadAnimDict(\""},
    {"expect call addExplosion(_, _, _, _, _, _, _, _)", "addExplosion was not called there at all"},
    // A span: met by one call anywhere in it, checked at its end; `no call` broken at its first.
    {"from 3s to 4s expect call fadeOutScreen(_)", ""},
    {"from 0s to 3s expect call fadeOutScreen(_)", "fadeOutScreen was not called there at all"},
    {"from 4s to 14s expect no call fadeOutScreen(_)", ""},
    {"from 3s to 14s expect no call fadeOutScreen(2500)", "it was called as fadeOutScreen(2500)"},
    {"always expect call fadeOutScreen(2500)", ""},
    {"always expect no call fadeOutScreen(_)", "it was called as fadeOutScreen(2500)"},
    // A moment: that frame's calls only.
    {"at 3.26s expect call fadeOutScreen(2500)", ""},
    {"at 3.24s expect call fadeOutScreen(2500)", "not called there at all"},
    {"at 3.24s expect no call fadeOutScreen(_)", ""},
};

// Keeps the test list readable: the line rather than its bytes.
void PrintTo(const CallCase& c, std::ostream* out) { *out << c.line; }

class CallExpectationTest : public ::testing::TestWithParam<CallCase> {
protected:
    void TearDown() override { sim::resetHost(); }
};

TEST_P(CallExpectationTest, MatchesTheCallsByTheirArguments) {
    const CallCase& c = GetParam();
    const sim::Scenario scenario = sim::parseScenario(transformation + c.line + "\n", "test.txt");
    const sim::RunResult result = sim::runScenario(scenario);
    ASSERT_EQ(result.expectations.size(), 1u);
    const sim::ExpectationResult& e = result.expectations[0];
    if (*c.failure == 0) {
        EXPECT_EQ(e.failure, "") << c.line;
    } else {
        EXPECT_NE(e.failure.find(c.failure), std::string::npos) << c.line << ": " << e.failure;
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, CallExpectationTest, ::testing::ValuesIn(cases));

// `expect no call` over a span names the frame of the first call it met.
TEST(CallExpectation, ASpanOfNoCallBreaksAtTheFirstCall) {
    const sim::Scenario scenario =
        sim::parseScenario(transformation + "from 1s to 14s expect no call fadeOutScreen(_)\n", "test.txt");
    const sim::RunResult result = sim::runScenario(scenario);
    sim::resetHost();
    ASSERT_EQ(result.expectations.size(), 1u);
    EXPECT_EQ(result.expectations[0].brokenAt, 163u);
}

}  // namespace
