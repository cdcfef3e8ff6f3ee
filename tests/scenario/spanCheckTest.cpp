// Span checks: `from A to B expect ...` and `always expect ...` hold at every frame of their range,
// count as one expectation, and name the first frame that broke them.
#include <gtest/gtest.h>

#include <string>

#include "sim/host/simHost.h"
#include "sim/scenario/scenarioFile.h"
#include "sim/scenario/scenarioRun.h"

namespace {

class SpanCheckTest : public ::testing::Test {
protected:
    void TearDown() override { sim::resetHost(); }

    sim::RunResult play(const std::string& text, bool keepWorldLists = true) {
        scenario_ = sim::parseScenario(text, "test.txt");
        sim::RunOptions options;
        options.keepWorldLists = keepWorldLists;
        return sim::runScenario(scenario_, options);
    }

    const sim::ExpectationResult& onLine(const sim::RunResult& result, int line) {
        for (const sim::ExpectationResult& e : result.expectations) {
            if (e.line == line) return e;
        }
        static const sim::ExpectationResult none;
        ADD_FAILURE() << "no result for line " << line;
        return none;
    }

    sim::Scenario scenario_;
};

const std::string transformation = "run 14s\n"
                                   "at 0.5s press ctrl\n"
                                   "at 0.7s tap g\n"
                                   "at 1s release ctrl\n";

TEST_F(SpanCheckTest, ASpanIsOneExpectationWithItsRangeAndTheFirstFrameThatBrokeIt) {
    const sim::RunResult result = play(transformation +                            // lines 1-4
                                       "from 11s to 14s expect transformed\n"      // 5: met
                                       "from 0.1s to 5s expect not transformed\n"  // 6: broken at the toggle
                                       "always expect not invincible\n"            // 7: broken when the sequence ends
                                       "at 13s expect transformed\n"               // 8: one moment
                                       "from 0.1s to 14s expect not sequence running\n");  // 9: broken, then met again
    ASSERT_EQ(result.expectations.size(), 5u) << "a span check counts once";
    EXPECT_EQ(result.expectationsMet(), 2u);

    const sim::ExpectationResult& met = onLine(result, 5);
    EXPECT_EQ(met.frame, 550u);
    EXPECT_EQ(met.lastFrame, 700u);
    EXPECT_EQ(met.brokenAt, 0u);
    EXPECT_TRUE(met.failure.empty()) << met.failure;

    const sim::ExpectationResult& broken = onLine(result, 6);
    EXPECT_EQ(broken.frame, 5u);
    EXPECT_EQ(broken.lastFrame, 250u);
    EXPECT_GT(broken.brokenAt, broken.frame);
    EXPECT_LE(broken.brokenAt, broken.lastFrame);
    EXPECT_EQ(broken.failure, "it was transformed");

    const sim::ExpectationResult& always = onLine(result, 7);
    EXPECT_EQ(always.frame, 1u);
    EXPECT_EQ(always.lastFrame, result.frames);
    EXPECT_GT(always.brokenAt, broken.brokenAt) << "invincible only once the sequence is done";

    // Once broken a span stays broken: the frames after the sequence, which meet it again, clear nothing.
    const sim::ExpectationResult& healed = onLine(result, 9);
    EXPECT_EQ(healed.brokenAt, broken.brokenAt);
    EXPECT_EQ(healed.failure, "a transformation sequence was running");

    const sim::ExpectationResult& moment = onLine(result, 8);
    EXPECT_EQ(moment.lastFrame, 0u) << "a single moment has no range";
    EXPECT_EQ(moment.brokenAt, 0u);

    // The frame named is the first that broke it: the one before still held.
    const std::uint64_t at = broken.brokenAt * 20;
    const sim::RunResult check = play(transformation + "at " + std::to_string(at - 20) + "ms expect not transformed\n" +
                                      "at " + std::to_string(at) + "ms expect transformed\n" + "at " +
                                      std::to_string(always.brokenAt * 20 - 20) + "ms expect not invincible\n" + "at " +
                                      std::to_string(always.brokenAt * 20) + "ms expect invincible\n");
    for (const sim::ExpectationResult& e : check.expectations)
        EXPECT_TRUE(e.failure.empty()) << e.line << ": " << e.failure;
}

// The world's lists of explosions are emptied into the run's tallies every frame in long runs: a
// span over them must read the same on every frame either way.
TEST_F(SpanCheckTest, ChecksOnTheWorldsListsHoldAtEveryFrameWhetherOrNotTheListsAreKept) {
    const std::string text = "calendar 1765000000\n"
                             "weapon out\n"
                             "camera position (0, -4, 3)\n"
                             "camera rotation (-3, 0, 0)\n"
                             "box wall (-10, 20, 0) (10, 21, 8)\n"
                             "at 11s player fires\n"
                             "at 12s player fires\n"
                             "from 0.1s to 14s expect explosions = 0\n"                            // 12: broken at 11 s
                             "from 11.5s to 14s expect explosion near (0, 20, 1.74) within 0.5\n"  // 13: met
                             "from 12.5s to 14s expect explosions = 2\n"                           // 14: met
                             "from 0.1s to 10.9s expect no explosion near (0, 20, 1.74) within 100\n";  // 15: met
    std::uint64_t brokenWithLists = 0;
    for (const bool keep : {true, false}) {
        const sim::RunResult result = play(transformation + text, keep);
        ASSERT_EQ(result.expectations.size(), 4u);
        const std::uint64_t broken = onLine(result, 12).brokenAt;
        EXPECT_GE(broken, 550u) << "keepWorldLists " << keep;
        EXPECT_LE(broken, 551u) << "keepWorldLists " << keep;
        if (keep) brokenWithLists = broken;
        EXPECT_EQ(broken, brokenWithLists);
        for (const int line : {13, 14, 15}) {
            EXPECT_TRUE(onLine(result, line).failure.empty())
                << "line " << line << ", keepWorldLists " << keep << ": " << onLine(result, line).failure;
        }
    }
}

}  // namespace
