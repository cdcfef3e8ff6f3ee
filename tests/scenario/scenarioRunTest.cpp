// Playing scenario files: actions land in their frames, failed expectations and violations fail
// the run, and the timeline and the picture tell what the trace and the sampled state show.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "sim/host/simHost.h"
#include "sim/report/storyFile.h"
#include "sim/report/timeline.h"
#include "sim/scenario/scenarioFile.h"
#include "sim/scenario/scenarioRun.h"
#include "state/scriptState.h"
#include "tests/support/combatScenes.h"
#include "tests/support/toldRun.h"
#include "tests/support/traceQueries.h"

namespace {

class ScenarioRunTest : public ::testing::Test {
protected:
    void TearDown() override { sim::resetHost(); }

    sim::RunResult play(const std::string& text) {
        scenario_ = sim::parseScenario(text, "test.txt");
        return sim::runScenario(scenario_);
    }

    // Plays it with the timeline told as the run goes, the trace and the world's lists kept.
    sim::Timeline tell(const std::string& text) {
        scenario_ = sim::parseScenario(text, "test.txt");
        const auto builder = sim::timelineBuilder(scenario_.frameMs,
                                                  sim::frameAt(scenario_.runLengthMs(), scenario_.frameMs));
        result_ = sim::runScenario(scenario_, toldBy(*builder));
        return builder->finish(result_);
    }

    sim::Scenario scenario_;
    sim::RunResult result_;
};

// On horseback with a revolver, facing a wall: turn, shoot, absorb one bandit's bullets, spit.
const std::string fullStory = "calendar 1765000000\nrun 16s\n" + mountedArmedBeforeAWall() + R"(at 0.5s press ctrl
at 0.7s tap g
at 1s release ctrl
at 11s player fires
at 12s ped bandit position (0, 14, 1)
at 12s ped bandit targets player
at 12s ped bandit fires every 200ms spread 0.5
at 12.3s ped bandit targets nobody
at 13s press t
at 13.5s release t
)";

TEST(ScenarioFrames, AnActionLandsInTheFirstFrameAtOrAfterItsTime) {
    const std::tuple<std::uint32_t, std::uint32_t, std::uint64_t> cases[] = {
        {0, 20, 1}, {20, 20, 1}, {21, 20, 2}, {1010, 20, 51}, {1000, 16, 63}, {999, 1, 999},
    };
    for (const auto& [timeMs, frameMs, frame] : cases) {
        EXPECT_EQ(sim::frameAt(timeMs, frameMs), frame) << timeMs << " ms at " << frameMs << " ms a frame";
    }
}

// The longest run the parser accepts is one that plays to its end in flat memory (see the
// scenario.long-run-memory test): a day of game time.
TEST(ScenarioLength, TheLongestRunIsADay) {
    EXPECT_EQ(sim::parseScenario("run 86400s\n", "test.txt").runLengthMs(), 86'400'000u);
    EXPECT_EQ(sim::parseScenario("run 86400000ms\nat 86400s expect transformed\n", "test.txt").expectations.size(), 1u);
    for (const char* tooLong : {"run 86401s\n", "run 4000000s\n", "at 86400.5s press g\n"}) {
        try {
            sim::parseScenario(tooLong, "test.txt");
            ADD_FAILURE() << "accepted " << tooLong;
        } catch (const sim::ScenarioError& error) {
            EXPECT_NE(std::string(error.what()).find("a run lasts at most 86400s"), std::string::npos) << error.what();
        }
    }
}

TEST_F(ScenarioRunTest, KeysGoOutInTheFrameOfTheirTime) {
    play("frame 20ms\nat 1010ms press g\nat 1.5s release g\n");
    const auto downs = sim::named(sim::trace(), sim::Event::keyDown);
    const auto ups = sim::named(sim::trace(), sim::Event::keyUp);
    ASSERT_EQ(downs.size(), 1u);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(downs[0]->frame, 51u);
    EXPECT_EQ(ups[0]->frame, 75u);
}

// The game's other player model: the way in saves it and the way back restores it, as it does
// player_zero; and a model a scenario brings in becomes one the game can switch to.
TEST_F(ScenarioRunTest, ThePlayerComesBackAsTheModelHeWasBeforeTheWayIn) {
    for (const char* model : {"player_three", "mp_male"}) {
        const sim::RunResult result = play(std::string("run 24s\nmodel mp_male\nplayer model ") + model +
                                           "\n"
                                           "at 0.5s press ctrl\nat 0.7s tap g\nat 1s release ctrl\n"
                                           "at 11s expect model cinder_hoof\n"
                                           "at 12s press ctrl\nat 12.2s tap g\nat 12.5s release ctrl\n"
                                           "at 23s expect not transformed\n"
                                           "expect model " +
                                           model + "\n");
        EXPECT_TRUE(result.passed()) << model;
        EXPECT_EQ(result.expectationsMet(), 3u) << model;
        for (const sim::ExpectationResult& e : result.expectations) EXPECT_EQ(e.failure, "") << model << e.description;
    }
}

TEST_F(ScenarioRunTest, AnExpectationThatDoesNotHoldFailsTheRunWithItsLineAndWhatWasFound) {
    const sim::RunResult result = play("run 1s\n\nat 0.5s expect transformed\nexpect counter 3\nexpect explosions 0\n");
    ASSERT_EQ(result.expectations.size(), 3u);
    EXPECT_EQ(result.expectations[0].line, 3);
    EXPECT_EQ(result.expectations[0].frame, 25u);
    EXPECT_EQ(result.expectations[0].failure, "it was not transformed");
    EXPECT_EQ(result.expectations[1].failure, "found 0");
    EXPECT_EQ(result.expectations[2].failure, "");
    EXPECT_EQ(result.expectationsMet(), 1u);
    EXPECT_FALSE(result.passed());
}

TEST_F(ScenarioRunTest, AViolationFailsARunWhoseExpectationsAllHold) {
    scenario_ = sim::parseScenario("run 1s\nexpect not transformed\n", "test.txt");
    scenario_.actions.push_back(sim::ScenarioAction{
        0, 500u, "", [](sim::ScenarioRun&) { sim::addViolation("a native the game would refuse"); }});
    const sim::RunResult result = sim::runScenario(scenario_);
    EXPECT_EQ(result.expectationsMet(), 1u);
    ASSERT_EQ(result.violations.size(), 1u);
    EXPECT_FALSE(result.passed());
}

// A look at the names walks the whole world, so the statements of one moment are looked at together:
// once at the start, once in the frame of the later ones (before the plug-in's first call in it).
TEST_F(ScenarioRunTest, TheNamesAreToldOnceForTheStatementsOfOneMoment) {
    scenario_ = sim::parseScenario(
        "run 2s\nexpect not transformed\nped a position (0, 5, 1)\nped b position (1, 5, 1)\nped c position (2, 5, 1)\n"
        "at 1s ped d position (3, 5, 1)\nat 1s ped d targets player\nat 1s ped e position (4, 5, 1)\n",
        "test.txt");
    std::vector<std::pair<std::size_t, std::size_t>> told;  // the entities named, the native calls made by then
    sim::RunOptions options;
    options.onNames = [&told](const sim::WorldNames& names) {
        told.emplace_back(names.entities.size(), sim::named(sim::trace(), sim::Native::playerPed).size());
    };
    const sim::RunResult result = sim::runScenario(scenario_, options);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].first, told[0].first + 2) << "the later peds, both in one telling";
    EXPECT_EQ(told[0].second, 0u) << "told before the plug-in's first call";
    const std::uint64_t frameOfTheLaterPeds = sim::frameAt(1000, scenario_.frameMs);
    std::size_t callsBeforeThatFrame = 0;
    for (const sim::TraceRecord* record : sim::named(sim::trace(), sim::Native::playerPed)) {
        callsBeforeThatFrame += record->frame < frameOfTheLaterPeds ? 1 : 0;
    }
    EXPECT_EQ(told[1].second, callsBeforeThatFrame) << "told before the plug-in's first call in their frame";
    EXPECT_TRUE(result.passed());
}

TEST_F(ScenarioRunTest, AStatementThatCannotApplyFailsTheRunNamingItsLine) {
    // The ped's line comes first in the file but its time comes later.
    const sim::RunResult result =
        play("run 2s\nat 1.5s ped bandit position (0, 5, 1)\nat 1s ped bandit targets player\n");
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_NE(result.errors[0].find("test.txt:3: there is no ped named 'bandit'"), std::string::npos)
        << result.errors[0];
    EXPECT_FALSE(result.passed());
}

TEST_F(ScenarioRunTest, TheTimelineTellsTheStoryInOrderWithTheCountsTheStateShows) {
    const sim::Timeline timeline = tell(fullStory);
    ASSERT_TRUE(result_.passed());
    std::ostringstream printed;
    sim::printTimeline(timeline, printed);
    const std::string text = printed.str();

    std::size_t from = 0;
    for (const char* step :
         {"player    presses Ctrl", "player    presses G", "plug-in   begins the transformation",
          "game      the game switched the player to cinder_hoof", "plug-in   transformed into cinder_hoof",
          "plug-in   explosion of type 30 at (0.00, 20.00, 1.74)", "world     bandit aims at the player",
          "plug-in   absorbed", "player    presses T", "plug-in   spat a bullet at (0.00, 20.00, 1.74)"}) {
        const std::size_t at = text.find(step, from);
        ASSERT_NE(at, std::string::npos) << "missing or out of order: " << step << "\n" << text;
        from = at;
    }

    // Every bullet and explosion the world saw is in the picture's data, and the counter the last
    // spat line tells is the plug-in's final count.
    EXPECT_EQ(timeline.spat.size(), sim::world().bullets.size());
    EXPECT_EQ(timeline.explosions.size(), sim::world().explosions.size());
    ASSERT_FALSE(timeline.spat.empty());
    EXPECT_EQ(timeline.spat.back().value, scriptState.bulletCount);
    EXPECT_EQ(timeline.counter.back().value, scriptState.bulletCount);
    const std::string lastSpat = "counter " + std::to_string(scriptState.bulletCount) + "\n";
    EXPECT_NE(text.rfind(lastSpat), std::string::npos) << text;

    // One way in: its sequence starts as the transformed state does, and lasts until the fade-in.
    ASSERT_EQ(timeline.sequences.size(), 1u);
    ASSERT_EQ(timeline.transformed.size(), 1u);
    EXPECT_DOUBLE_EQ(timeline.sequences[0].start, timeline.transformed[0].start);
    ASSERT_EQ(timeline.fadeIns.size(), 1u);
    EXPECT_DOUBLE_EQ(timeline.sequences[0].end, timeline.fadeIns[0].start);
    EXPECT_DOUBLE_EQ(timeline.transformed[0].end, timeline.length) << "still transformed at the end";
}

TEST_F(ScenarioRunTest, AbsorptionOverConsecutiveFramesIsOneLineWithTheTotal) {
    const sim::Timeline timeline = tell(fullStory);
    int gained = 0;
    for (const sim::TimePoint& point : timeline.absorbed) gained += point.value;
    int lines = 0;
    for (const sim::TimelineEntry& entry : timeline.entries) {
        if (entry.text.rfind("absorbed ", 0) == 0) {
            ++lines;
            EXPECT_EQ(entry.text.rfind("absorbed " + std::to_string(gained) + " bullets in ", 0), 0u) << entry.text;
        }
    }
    EXPECT_EQ(lines, 1);
    EXPECT_GT(gained, 0);
}

TEST_F(ScenarioRunTest, ThePictureDrawsAMarkerForEveryEventAndEscapesItsTitle) {
    const sim::Timeline timeline = tell(fullStory);
    std::ostringstream svg;
    sim::writeTimelineSvg(timeline, "<mine> & yours", svg);
    const std::string text = svg.str();
    auto count = [&text](const std::string& needle) {
        std::size_t n = 0;
        for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    EXPECT_NE(text.find("&lt;mine&gt; &amp; yours"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 7), "</svg>\n");
    // Marker colours, each used once more by the legend.
    EXPECT_EQ(count("fill=\"#ff00ff\""),
              1 + static_cast<std::size_t>(std::count_if(timeline.explosions.begin(), timeline.explosions.end(),
                                                         [](const sim::TimePoint& p) { return p.value == 30; })));
    EXPECT_EQ(count("fill=\"#d62728\""), 1 + timeline.spat.size());
    EXPECT_EQ(count("fill=\"#2ca02c\""), 1 + timeline.absorbed.size());
    EXPECT_EQ(count("<polyline"), 1u);
}

}  // namespace

namespace {

// The plug-in checks the player's model once, at the first frame 2000 ms or more after it wrote
// the slots; the game sees them a frame later and switches at the first frame its delay has
// passed. So with frames of F ms the switch comes when the delay is at most (ceil(2000 / F) - 1) * F
// (1980 ms at 20 ms frames, 1984 ms at 16 ms, 1980 ms at 30 ms), and one millisecond more never takes.
struct SwitchEdge {
    std::uint32_t frameMs;
    std::uint32_t lastDelayThatTakes;
};

class ModelSwitchEdgeTest : public ScenarioRunTest, public ::testing::WithParamInterface<SwitchEdge> {};

}  // namespace

TEST_P(ModelSwitchEdgeTest, TheLongestDelayThatStillSwitchesFollowsFromTheFrameLength) {
    const SwitchEdge edge = GetParam();
    ASSERT_EQ(edge.lastDelayThatTakes, (2000 + edge.frameMs - 1) / edge.frameMs * edge.frameMs - edge.frameMs);
    for (const std::uint32_t delay : {edge.lastDelayThatTakes, edge.lastDelayThatTakes + 1}) {
        const bool takes = delay == edge.lastDelayThatTakes;
        const sim::RunResult result = play("frame " + std::to_string(edge.frameMs) +
                                           "ms\nrun 13s\nmodel-switch-delay " + std::to_string(delay) +
                                           "ms\nat 0.5s press ctrl\nat 0.7s tap g\nat 1s release ctrl\n"
                                           "at 9s expect model " +
                                           (takes ? "cinder_hoof" : "player_zero") + "\nexpect transformed\n");
        EXPECT_TRUE(result.passed()) << "frames of " << edge.frameMs << " ms, delay " << delay
                                     << " ms: " << (result.expectations.empty() ? "" : result.expectations[0].failure);
    }
}

INSTANTIATE_TEST_SUITE_P(FrameLengths, ModelSwitchEdgeTest,
                         ::testing::Values(SwitchEdge{20, 1980}, SwitchEdge{16, 1984}, SwitchEdge{30, 1980},
                                           SwitchEdge{33, 1980}),
                         [](const auto& testCase) { return std::to_string(testCase.param.frameMs) + "ms"; });

// A run stopped at a frame's end (as a fault of the DLL stops it): the story's end holds the reason,
// and every expectation due after it, at a moment or over a span, fails as never checked.
TEST_F(ScenarioRunTest, AStoppedRunsStoryHoldsTheReasonAndTheExpectationsNeverChecked) {
    scenario_ = sim::parseScenario("frame 20ms\nrun 3s\nat 0.5s expect not transformed\nat 2s expect not transformed\n"
                                   "from 0.2s to 2.5s expect not transformed\n",
                                   "test.txt");
    sim::RunOptions options;
    options.stopReason = [] { return sim::hostFrame() >= 50 ? std::string("the plug-in faulted") : std::string(); };
    std::ostringstream file;
    sim::StoryWriter writer(file, sim::StoryHeader{"test.txt", 20, 150});
    sim::tellStory(options, {&writer});
    writer.end(sim::runScenario(scenario_, options));

    std::istringstream in(file.str());
    const sim::StoryRead read = sim::readStory(in, nullptr);
    ASSERT_TRUE(read.ok()) << read.message;
    EXPECT_EQ(read.run.errors, std::vector<std::string>{"the plug-in faulted"});
    EXPECT_FALSE(read.run.passed());
    std::map<int, std::string> failures;
    for (const sim::ExpectationResult& e : read.run.expectations) failures[e.line] = e.failure;
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[3], "");
    EXPECT_NE(failures[4].find("never checked"), std::string::npos) << failures[4];
    EXPECT_NE(failures[5].find("never checked"), std::string::npos) << failures[5];
}
