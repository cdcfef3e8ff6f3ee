// The timeline as the CLI builds it, while the run plays: what it tells for the cases a modder
// meets, that it tells the same whether or not the run keeps its records, that long runs
// fold and stay small, and what the picture marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "input/settings.h"
#include "sim/host/simHost.h"
#include "sim/report/storyFile.h"
#include "sim/report/timeline.h"
#include "sim/scenario/scenarioFile.h"
#include "sim/scenario/scenarioRun.h"
#include "tests/support/combatScenes.h"
#include "tests/support/toldRun.h"

namespace {

// A run as `cinderhoof-sim run` plays it: no records kept, the world's lists tallied, the timeline
// built from the sink, the notes and the samples.
struct LiveRun {
    sim::RunResult result;
    sim::Timeline timeline;
    std::string story;
};

// Played and told; stopMs, when given, stops the run at that time's frame, as a fault of the DLL does.
LiveRun playLive(const sim::Scenario& scenario, const std::vector<sim::TraceSink*>& sinks = {},
                 std::uint32_t stopMs = 0) {
    const auto builder = sim::timelineBuilder(scenario.frameMs, sim::frameAt(scenario.runLengthMs(), scenario.frameMs));
    sim::RunOptions options = toldBy(*builder);
    if (stopMs != 0) {
        options.stopReason = [stop = sim::frameAt(stopMs, scenario.frameMs)] {
            return sim::hostFrame() >= stop ? std::string("the plug-in faulted") : std::string();
        };
    }
    options.keepRecords = false;
    options.keepWorldLists = false;
    options.sinks.insert(options.sinks.end(), sinks.begin(), sinks.end());
    LiveRun run;
    run.result = sim::runScenario(scenario, options);
    run.timeline = builder->finish(run.result);
    std::ostringstream printed;
    sim::printTimeline(run.timeline, printed);
    run.story = printed.str();
    return run;
}

class TimelineTest : public ::testing::Test {
protected:
    void TearDown() override { sim::resetHost(); }

    LiveRun play(const std::string& text, std::uint32_t stopMs = 0) {
        scenario_ = sim::parseScenario(text, "test.txt");
        return playLive(scenario_, {}, stopMs);
    }

    sim::Scenario scenario_;
};

const char* const toggle = "at 0.5s press ctrl\nat 0.7s tap g\nat 1s release ctrl\n";

// On horseback, weapon out, looking at a wall a little below the screen's centre; turned at once.
const std::string armedBeforeAWall = "calendar 1765000000\n" + mountedArmedBeforeAWall("-6.34") + toggle;

// The story's line for the defaults a new settings file is written with: every row of the table as
// section/key=default, in the table's order. The players' README.txt holds the same file word for
// word (SettingsDocs), so the table, not a copy here, says what they are.
std::string defaultsWrittenLine() {
    std::string line = "plug-in   writes its defaults to the settings file: ";
    for (const SettingRow& row : settingTable) {
        line += std::string(&row == settingTable ? "" : ", ") + row.section + "/" + row.key + "=" +
                defaultText(row).text;
    }
    return line;
}

struct StoryCase {
    const char* name;
    std::string scenario;
    std::vector<const char*> inOrder;  // lines (from the `who` column on) that must come in this order
    std::vector<const char*> absent;
};

TEST_F(TimelineTest, TellsWhatAModderNeedsToKnowInPlainWords) {
    const std::string defaultsWritten = defaultsWrittenLine();
    const StoryCase cases[] = {
        {"the way back opens with its own line, then its fade",
         std::string("run 30s\n") + toggle + "at 15s press ctrl\nat 15.2s tap g\nat 15.5s release ctrl\n",
         {"player    releases G", "plug-in   begins turning back", "plug-in   fades the screen out over 5000 ms",
          "plug-in   turned back into player_zero"},
         {"did not switch"}},
        {"a switch to the model the player already has is no failure to switch",
         std::string("run 13s\nplayer model cinder_hoof\n") + toggle,
         {"plug-in   begins the transformation",
          "plug-in   finished the way in: the player stays cinder_hoof, which it already was"},
         {"did not switch", "transformed into"}},
        {"a model the game never takes",
         std::string("run 13s\nfault model cinder_hoof never-takes\n") + toggle,
         {"plug-in   finished the way in, but the player is still player_zero: the model did not switch to "
          "cinder_hoof"},
         {"transformed into"}},
        {"a model the game does not know",
         std::string("run 13s\nfault model cinder_hoof unknown\n") + toggle,
         {"the model did not switch to cinder_hoof (the game has no such model)"},
         {}},
        {"a sequence stalled on the animation dictionary",
         std::string("run 5s\nfault anim-dictionary never-loads\n") + toggle,
         {"plug-in   begins the transformation", "plug-in   waits for the animation dictionary to load (in ",
          "plug-in   is still waiting for the animation dictionary, since 0.72 s: the sequence is stalled"},
         {"plays the transformation animation"}},
        {"a sequence stalled on the effect asset",
         std::string("run 14s\nfault effect-asset never-ready\n") + toggle,
         {"plug-in   transformed into cinder_hoof", "plug-in   waits for the effect asset to be ready (in ",
          "plug-in   is still waiting for the effect asset, since 10.2"},
         {"lights flame"}},
        {"a combination pressed while the sequence plays is lost",
         std::string("run 14s\n") + toggle + "at 2s press ctrl\nat 2.2s tap g\nat 2.5s release ctrl\n",
         {"player    releases G", "player    releases G", "plug-in   transformed into cinder_hoof",
          "plug-in   the Ctrl+G of 2.22 s came while the sequence played and is lost"},
         {"begins turning back"}},
        {"a spit attempt that meets nothing",
         std::string("run 16s\nground none\ncamera rotation (30, 0, 0)\n") + toggle +
             "at 12s ped bandit position (0, 5, 1)\nat 12s ped bandit targets player\n"
             "at 12s ped bandit fires every 200ms spread 0.3\nat 12.5s ped bandit targets nobody\n"
             "at 13s press t\nat 13.3s release t\nat 14s player fires\n",
         {"plug-in   absorbed", "player    presses T",
          "plug-in   tries to spit a bullet, but the aim ray meets nothing", "player    releases T",
          "plug-in   the player shoots, but the aim ray meets nothing: no explosion"},
         {"spat a bullet"}},
        {"the defaults written at start-up",
         "run 1s\nsettings none\n",
         {"host      starts the plug-in's script", defaultsWritten.c_str()},
         {}},
        {"no defaults when a settings file is there",
         "run 1s\nsettings\n| [Settings]\n| Fire Ammo=0\n",
         {"host      starts the plug-in's script"},
         {"writes its defaults"}},
    };
    for (const StoryCase& c : cases) {
        const LiveRun run = play(c.scenario);
        std::size_t from = 0;
        for (const char* line : c.inOrder) {
            const std::size_t at = run.story.find(line, from);
            ASSERT_NE(at, std::string::npos) << c.name << ": missing or out of order: " << line << "\n" << run.story;
            from = at + 1;
        }
        for (const char* line : c.absent) {
            EXPECT_EQ(run.story.find(line), std::string::npos) << c.name << ": should not say " << line << "\n"
                                                               << run.story;
        }
        sim::resetHost();
    }
}

// Turn, shoot the wall, soak up a bandit's bullets, spit some back, with every kind of expectation
// the world's tallies answer.
const std::string story = "calendar 1765000000\nrun 20s\n" + mountedArmedBeforeAWall() + R"(at 0.5s press ctrl
at 0.7s tap g
at 1s release ctrl
at 11s player fires
at 11.5s player fires
at 12s ped bandit position (0, 14, 1)
at 12s ped bandit targets player
at 12s ped bandit fires every 200ms spread 0.5
at 12.3s ped bandit targets nobody
at 13s setting [Settings] Fire Ammo = 0
at 13s press t
at 13.5s release t
at 14s expect explosions >= 2
at 14s expect explosion near (0, 20, 1.74) within 0.1
at 14s expect no explosion near (50, 50, 50) within 1
at 14s expect bullet near (0, 20, 1.74) within 0.5
at 14s expect bullets >= 3
at 14s expect calls addExplosion >= 2
at 15s expect counter 1000
)";

TEST_F(TimelineTest, TheLiveTimelineAndTalliesTellTheSameAsTheKeptRecords) {
    scenario_ = sim::parseScenario(story, "test.txt");
    // The same builder with everything kept: the trace's records and the world's lists.
    const auto builder = sim::timelineBuilder(scenario_.frameMs,
                                              sim::frameAt(scenario_.runLengthMs(), scenario_.frameMs));
    const sim::RunResult kept = sim::runScenario(scenario_, toldBy(*builder));
    std::ostringstream keptJson;
    for (const sim::TraceRecord& record : sim::trace().records) sim::writeTraceRecordJson(record, keptJson);
    const sim::Timeline keptTimeline = builder->finish(kept);
    std::ostringstream told;
    sim::printTimeline(keptTimeline, told);
    sim::resetHost();

    // The CLI streams the trace through a sink: the same lines as the kept records give.
    struct JsonSink : sim::TraceSink {
        std::ostringstream out;
        void record(const sim::TraceRecord& record) override { sim::writeTraceRecordJson(record, out); }
    } json;
    const LiveRun live = playLive(scenario_, {&json});
    // Texts the game hands out live at heap addresses that differ from run to run.
    const std::regex textPointer(R"re(("name":"literalText".*"result":\[)"0x[0-9A-F]+")re");
    EXPECT_TRUE(std::regex_replace(json.out.str(), textPointer, "$1\"text\"") ==
                std::regex_replace(keptJson.str(), textPointer, "$1\"text\""))
        << "the streamed trace differs from the kept one";
    EXPECT_TRUE(sim::trace().records.empty()) << "the CLI's run keeps no records";
    EXPECT_TRUE(sim::world().explosions.empty()) << "nor the world's list of explosions";
    EXPECT_EQ(live.story, told.str());
    EXPECT_EQ(live.result.nativeCalls, kept.nativeCalls);
    ASSERT_EQ(live.result.expectations.size(), kept.expectations.size());
    for (std::size_t i = 0; i < kept.expectations.size(); ++i) {
        EXPECT_EQ(live.result.expectations[i].failure, kept.expectations[i].failure)
            << kept.expectations[i].description;
    }
    // Only the counter expectation fails, and both runs say so alike.
    EXPECT_EQ(kept.expectationsMet() + 1, kept.expectations.size());
    EXPECT_EQ(live.timeline.explosions.size(), keptTimeline.explosions.size());
    EXPECT_EQ(live.timeline.spat.size(), keptTimeline.spat.size());
    EXPECT_EQ(live.timeline.verdict, "FAILED, " + std::to_string(kept.expectationsMet()) + " of " +
                                         std::to_string(kept.expectations.size()) + " expectations met");
}

// Five simulated minutes of two bandits' fire soaked up and spat back, the trigger held throughout.
TEST_F(TimelineTest, ALongRunFoldsItsRepeatsAndKeepsFewMarks) {
    const LiveRun run = play(std::string("run 300s\n") + armedBeforeAWall + R"(at 12s ped bandit1 position (-5, 12, 1)
at 12s ped bandit2 position (0, 14, 1)
at 12s ped bandit1 targets player
at 12s ped bandit2 targets player
at 12s ped bandit1 fires every 250ms spread 0.6
at 12s ped bandit2 fires every 300ms spread 0.6
at 13s press t
at 20s player holds trigger
expect transformed
)");
    ASSERT_TRUE(run.result.passed());
    const sim::Timeline& t = run.timeline;
    EXPECT_LE(t.entries.size(), sim::Timeline::entryLimit);
    EXPECT_NE(run.story.find("above happen again"), std::string::npos) << "a repeated stretch folds";
    // The picture has about a thousand slots across: marks of one kind (one type of explosion) stay near that.
    EXPECT_LE(t.explosions.size(), 2 * 1100u);
    for (const auto* marks : {&t.spat, &t.absorbed}) {
        EXPECT_LE(marks->size(), 1100u);
        EXPECT_GT(marks->size(), 100u);
    }
    EXPECT_LE(t.counter.size(), 4100u);
    // However many spit explosions, the fire-ammo ones keep theirs.
    EXPECT_GT(std::count_if(t.explosions.begin(), t.explosions.end(),
                            [](const sim::TimePoint& p) { return p.value == 30; }),
              100);
    EXPECT_GT(std::count_if(t.explosions.begin(), t.explosions.end(),
                            [](const sim::TimePoint& p) { return p.value == 25; }),
              100);
    EXPECT_GT(t.counter.back().time, t.length - 1) << "the counter's last change is kept";
}

std::size_t countOf(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

TEST_F(TimelineTest, ThePictureMarksExpectationsRowsMissesAndSettingsEdits) {
    const LiveRun run = play(story + "at 16s camera rotation (30, 0, 0)\nat 16s player fires\n"
                                     "at 16.5s setting [Settings] Fire Ammo = 1\nat 17s player fires\n");
    std::ostringstream out;
    sim::writeTimelineSvg(run.timeline, "Cinderhoof: story.txt", out);
    const std::string svg = out.str();

    EXPECT_NE(svg.find("Cinderhoof: story.txt: <tspan fill=\"#e41a1c\">FAILED, 6 of 7 expectations met</tspan>"),
              std::string::npos)
        << svg.substr(0, 1200);
    EXPECT_EQ(countOf(svg, " (met)</title></circle>"), 6u);
    EXPECT_EQ(countOf(svg, " (NOT met)</title></circle>"), 1u);
    EXPECT_NE(svg.find("<title>line 26: counter = 1000 (NOT met)</title>"), std::string::npos);
    for (const char* row : {">model<", ">body flame<", ">muzzle flame<", ">hooves<", ">invincible<", ">settings<"}) {
        EXPECT_NE(svg.find(row), std::string::npos) << row;
    }
    EXPECT_EQ(run.timeline.models.size(), 2u) << "player_zero, then cinder_hoof";
    EXPECT_EQ(run.timeline.bodyFlames.size(), 1u);
    EXPECT_EQ(run.timeline.muzzleFlames.size(), 1u);
    EXPECT_EQ(run.timeline.hooves.size(), 1u);
    EXPECT_EQ(run.timeline.invincible.size(), 1u);
    // Two edits that change the file (the first turns fire ammo off, the second on again), each a
    // diamond with the edit as its tooltip; one shot at the sky.
    EXPECT_EQ(run.timeline.settingsEdits.size(), 2u);
    EXPECT_EQ(countOf(svg, "<title>the settings file now says [Settings] Fire Ammo=0</title>"), 1u);
    EXPECT_EQ(run.timeline.missedShots.size(), 1u);
    EXPECT_EQ(countOf(svg, "<title>a shot whose aim ray met nothing</title>"), 1u);

    // Fire-ammo explosions sit on a half-lane of their own.
    const std::regex circle("<circle cx=\"[0-9.]+\" cy=\"([0-9.]+)\" r=\"4.5\" fill=\"(#[0-9a-f]+)\" fill-opacity");
    std::set<std::string> fireRows;
    std::set<std::string> otherRows;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), circle); it != std::sregex_iterator(); ++it) {
        ((*it)[2] == "#ff00ff" ? fireRows : otherRows).insert((*it)[1]);
    }
    ASSERT_FALSE(fireRows.empty());
    for (const std::string& row : fireRows) {
        EXPECT_EQ(otherRows.count(row), 0u) << "a fire-ammo explosion shares its row at y " << row;
    }
}

}  // namespace

// Pictures drawn from a timeline put together by hand: what matters is how marks are drawn, not
// the run behind them.
namespace {

std::string pictureOf(const sim::Timeline& timeline) {
    std::ostringstream out;
    sim::writeTimelineSvg(timeline, "test.txt", out);
    return out.str();
}

}  // namespace

TEST(TimelinePicture, AFailedExpectationIsDrawnOverTheMetOnesCheckedAtTheSameMoment) {
    sim::Timeline timeline;
    timeline.length = 10;
    for (int line = 1; line <= 8; ++line) {
        timeline.expectations.push_back(sim::ExpectationMark{
            5.0, line, "check " + std::to_string(line), line != 3, {}, {}});
    }
    const std::string svg = pictureOf(timeline);
    const std::size_t failed = svg.find("<title>line 3: check 3 (NOT met)</title>");
    ASSERT_NE(failed, std::string::npos);
    for (int line = 1; line <= 8; ++line) {
        if (line == 3) continue;
        const std::size_t met = svg.find("<title>line " + std::to_string(line) + ": check " + std::to_string(line));
        ASSERT_NE(met, std::string::npos);
        EXPECT_LT(met, failed) << "line " << line << " is drawn over the failed one";
    }
}

TEST(TimelinePicture, FireAmmoExplosionsHaveAColourNoOtherMarkOrBandIsNear) {
    sim::Timeline timeline;
    timeline.length = 10;
    timeline.explosions = {sim::TimePoint{2, "", 30}, sim::TimePoint{3, "", 25}};
    timeline.models = {sim::TimeSpan{0, 5, "player_zero"}, sim::TimeSpan{5, 10, "cinder_hoof"}};
    const std::string svg = pictureOf(timeline);
    const std::regex fireCircle("r=\"4.5\" fill=\"(#[0-9a-f]{6})\"");
    std::smatch first;
    ASSERT_TRUE(std::regex_search(svg, first, fireCircle));
    const std::string fire = first[1];
    const auto channels = [](const std::string& colour) {
        return std::array<int, 3>{std::stoi(colour.substr(1, 2), nullptr, 16),
                                  std::stoi(colour.substr(3, 2), nullptr, 16),
                                  std::stoi(colour.substr(5, 2), nullptr, 16)};
    };
    const std::regex anyColour("#[0-9a-f]{6}");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), anyColour); it != std::sregex_iterator(); ++it) {
        const std::string other = it->str();
        if (other == fire) continue;
        const std::array<int, 3> a = channels(fire);
        const std::array<int, 3> b = channels(other);
        double distance = 0;
        for (std::size_t i = 0; i < 3; ++i) distance += (a[i] - b[i]) * (a[i] - b[i]);
        EXPECT_GE(std::sqrt(distance), 100) << fire << " is hard to tell from " << other;
    }
}

// Absorption goes on while bullets are spat: every line that names the counter names it as it stood
// at the line's time, even a line that sums up a stretch.
TEST_F(TimelineTest, EveryLineNamesTheCounterAsItStoodAtTheLinesTime) {
    const LiveRun run = play(std::string("run 20s\n") + armedBeforeAWall + R"(at 12s ped bandit1 position (-5, 12, 1)
at 12s ped bandit1 targets player
at 12s ped bandit1 fires every 250ms spread 0.6
at 13s press t
)");
    const std::vector<sim::TimePoint>& counter = run.timeline.counter;
    const auto counterAt = [&counter](double time) {
        int value = 0;
        for (const sim::TimePoint& point : counter) {
            if (point.time <= time + 1e-9) value = point.value;
        }
        return value;
    };
    const std::regex counterLine(R"(^ *([0-9.]+) s .*counter ([0-9]+))");
    std::istringstream lines(run.story);
    int checked = 0;
    bool stretch = false;
    for (std::string line; std::getline(lines, line);) {
        std::smatch found;
        if (!std::regex_search(line, found, counterLine)) continue;
        EXPECT_EQ(std::stoi(found[2]), counterAt(std::stod(found[1]))) << line;
        stretch = stretch || (line.find("absorbed") != std::string::npos && line.find(" in ") != std::string::npos);
        ++checked;
    }
    EXPECT_TRUE(stretch) << "a stretch of absorption is summed up:\n" << run.story;
    EXPECT_GT(checked, 10);
}

TEST_F(TimelineTest, AScriptEndedAtStartUpGetsALineAndAMarkSayingWhy) {
    const LiveRun run = play("run 1s\nsettings status 5\nat 0.5s press ctrl\nexpect script ended\n");
    ASSERT_TRUE(run.result.passed());
    const std::string why = "script ended at start-up: the settings file ./Cinderhoof.ini could not be looked at "
                            "(error 5: Access is denied.)";
    EXPECT_NE(run.story.find("plug-in   " + why), std::string::npos) << run.story;
    std::ostringstream out;
    sim::writeTimelineSvg(run.timeline, "test.txt", out);
    EXPECT_NE(out.str().find("<title>" + why), std::string::npos);
}

TEST_F(TimelineTest, TheHoovesLineNamesWhichMountGotTheFlag) {
    const struct {
        const char* mounts;
        const char* told;
    } cases[] = {
        {"mount position (0, 0, 1)\n", "sets the mount's hooves burning"},
        {"mount last position (0, 0, 1)\nmount current position (5, 0, 1)\n", "sets the last mount's hooves burning"},
    };
    for (const auto& c : cases) {
        const LiveRun run = play(std::string("run 11s\n") + c.mounts + toggle);
        EXPECT_NE(run.story.find(c.told), std::string::npos) << c.mounts << run.story;
        sim::resetHost();
    }
}

// The story names an entity as the world stood when the call came: a weapon drawn in the very frame
// the plug-in lights its flame is already the weapon.
TEST_F(TimelineTest, AWeaponDrawnInTheFrameItsFlameIsLitIsNamed) {
    const LiveRun run = play(std::string("run 13s\n") + toggle + "at 12s weapon out\n");
    EXPECT_NE(run.story.find("12.00 s  plug-in   lights flame 2 on the weapon (w_revolver_cattleman01)"),
              std::string::npos)
        << run.story;
}

TEST_F(TimelineTest, AKeyPressedWithoutRepeatIsToldWhenItStopsCountingAsHeld) {
    const struct {
        const char* keys;
        bool told;
    } cases[] = {
        {"at 0.5s press ctrl no-repeat\nat 7s release ctrl\n", true},
        {"at 0.5s press ctrl\nat 7s release ctrl\n", false},            // repeats keep it held
        {"at 0.5s press ctrl no-repeat\nat 4s release ctrl\n", false},  // let go in time
    };
    const std::string line = "5.50 s  player    Ctrl, pressed with no-repeat at 0.50 s, no longer counts as held";
    for (const auto& c : cases) {
        const LiveRun run = play(std::string("run 8s\n") + c.keys);
        EXPECT_EQ(run.story.find(line) != std::string::npos, c.told) << c.keys << run.story;
        sim::resetHost();
    }
}

// Every diamond on the settings row names the statements that changed the file in its frame, and
// only those: not another statement of the same frame, nor one edit of two.
TEST_F(TimelineTest, EverySettingsEditMarkSaysWhatChangedTheFile) {
    const LiveRun run = play(R"(run 4s
at 1s setting [Settings] Fire Ammo = 0
at 1s camera position (0, -4, 3)
at 2s setting [Settings] Fire Ammo = 1
at 2s setting [Settings] Muzzle Fire = 0
at 2.5s setting [Settings] Muzzle Fire = 0
at 3s settings none
at 3.5s camera position (0, -4, 2)
at 3.5s settings directory
)");
    const std::string svg = pictureOf(run.timeline);
    const std::regex diamond("<polygon points=\"[^\"]*\" fill=\"#6a3d9a\"><title>([^<]*)</title>");
    std::vector<std::string> titles;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), diamond); it != std::sregex_iterator(); ++it) {
        titles.push_back((*it)[1]);
    }
    titles.pop_back();  // the legend's
    const std::vector<std::string> expected = {
        "the settings file now says [Settings] Fire Ammo=0",
        "the settings file now says [Settings] Fire Ammo=1; the settings file now says [Settings] Muzzle Fire=0",
        "there is no settings file",
        "a directory takes the settings file's place",
    };
    EXPECT_EQ(titles, expected);
}

// A span check is a bar over its range, green when met and red when broken with a marker where it
// broke; a broken one is drawn after (over) the met ones.
TEST_F(TimelineTest, ASpanCheckIsABarOverItsRangeWithAMarkerWhereItBroke) {
    const LiveRun run = play(std::string("run 14s\n") + toggle +
                             "from 11s to 14s expect transformed\n"      // line 5: met
                             "from 0.1s to 5s expect not transformed\n"  // 6: broken at the toggle
                             "at 13s expect transformed\n");             // 7: one moment
    const std::string svg = pictureOf(run.timeline);
    const auto xOf = [&run](double seconds) { return 130 + 830 * seconds / run.timeline.length; };
    const std::regex bar("<rect x=\"([0-9.]+)\" y=\"[0-9.]+\" width=\"([0-9.]+)\" height=\"[0-9.]+\" rx=\"[0-9.]+\" "
                         "fill=\"(#[0-9a-f]+)\"[^>]*><title>line ([0-9]+): ([^<]*)</title>");
    std::map<int, std::smatch> bars;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), bar); it != std::sregex_iterator(); ++it) {
        bars[std::stoi((*it)[4])] = *it;
    }
    ASSERT_EQ(bars.size(), 2u) << "two span checks, two bars:\n" << svg;
    EXPECT_EQ(bars[5][3], "#1a9850");
    EXPECT_NEAR(std::stod(bars[5][1]), xOf(11), 0.2);
    EXPECT_NEAR(std::stod(bars[5][1]) + std::stod(bars[5][2]), xOf(14), 0.2);
    EXPECT_EQ(bars[6][3], "#e41a1c");
    EXPECT_NEAR(std::stod(bars[6][1]), xOf(0.1), 0.2);
    EXPECT_NEAR(std::stod(bars[6][1]) + std::stod(bars[6][2]), xOf(5), 0.2);
    EXPECT_NE(bars[6][5].str().find("first broken at 0.72 s"), std::string::npos) << bars[6][5];
    EXPECT_LT(bars[5].position(0), bars[6].position(0)) << "the broken bar is drawn over the met one";
    // The marker where it broke, and no dot for either span, only for the single moment.
    const std::regex marker("<path d=\"M([0-9.]+) [^\"]*\"[^>]*><title>line 6: first broken at 0.72 s");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(svg, found, marker)) << svg;
    EXPECT_NEAR(std::stod(found[1]), xOf(0.72), 5);
    EXPECT_EQ(countOf(svg, "</title></circle>"), 1u);
    EXPECT_NE(svg.find("<title>line 7: transformed (met)</title></circle>"), std::string::npos);
}

// Key labels over the keys row: one per combination, the keys held when the last of them went
// down ("Ctrl+G"), never two combinations run together, and never two labels on top of each other
// however close the presses fall at the picture's scale.
TEST_F(TimelineTest, KeyLabelsNameOneCombinationEachAndNeverOverlap) {
    std::string text = std::string("run 30s\n") + toggle +
                       "at 1.1s tap t\nat 1.3s tap t\n"  // T alone, right after the toggle
                       "at 20s press shift\nat 20.1s press ctrl\nat 20.2s tap g\nat 21s release ctrl\n"
                       "at 21s release shift\n";
    for (int i = 0; i < 10; ++i) text += "at 25." + std::to_string(i) + "s tap f\n";  // a burst
    const LiveRun run = play(text);
    const std::string svg = pictureOf(run.timeline);
    const std::regex label("<text x=\"([0-9.]+)\" y=\"([0-9.]+)\" font-size=\"10\" fill=\"#1f4e9c\">([^<]*)</text>");
    struct Box {
        double left, right, y;
        std::string text;
    };
    std::vector<Box> boxes;
    std::map<std::string, int> counts;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), label); it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[3];
        const double left = std::stod((*it)[1]);
        // About six pixels a character at this size; a label is as wide as that or less.
        boxes.push_back(Box{left, left + 6.0 * static_cast<double>(name.size()), std::stod((*it)[2]), name});
        ++counts[name];
    }
    const std::map<std::string, int> expected = {{"Ctrl+G", 1}, {"T", 1}, {"Shift+Ctrl+G", 1}, {"F", 1}};
    for (const auto& [name, count] : counts) {
        ASSERT_EQ(expected.count(name), 1u) << "a label of no single combination: " << name << "\n" << svg;
        EXPECT_GE(count, expected.at(name)) << name;
    }
    for (const auto& [name, count] : expected) EXPECT_GE(counts[name], count) << name << " is missing";
    EXPECT_EQ(counts["Ctrl+G"], 1) << "one toggle, one label";
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        for (std::size_t j = i + 1; j < boxes.size(); ++j) {
            const bool sameRow = std::abs(boxes[i].y - boxes[j].y) < 10;
            const bool apart = boxes[i].right <= boxes[j].left || boxes[j].right <= boxes[i].left;
            EXPECT_TRUE(!sameRow || apart)
                << boxes[i].text << " at " << boxes[i].left << " overlaps " << boxes[j].text << " at " << boxes[j].left;
        }
    }
    // Every press keeps its key as the tooltip, labelled or not.
    EXPECT_EQ(countOf(svg, "<title>F pressed at "), 10u);
}

// Rolls the plug-in lost: a bullet next to the player rolled for and not absorbed, one exactly at
// the absorption radius among them (the rider stands at (0, 0, 1)). With the calendar of
// armedBeforeAWall the seconds from 21 on lose every roll; by 17 s three bandits have filled the
// counter to its cap.
TEST_F(TimelineTest, LostAbsorptionRollsAreToldOneLinePerStretch) {
    const std::string bandit1 = "at 20s ped bandit1 position (-5, 12, 1)\nat 20s ped bandit1 targets player\n";
    const struct {
        const char* name;
        std::string scenario;
        const char* told;          // empty: no line of lost rolls
        std::uint32_t stopMs = 0;  // the run stopped then, as by a fault of the DLL
    } cases[] = {
        {"a second of lost rolls",
         "run 24s\n" + bandit1 +
             "at 20s ped bandit1 fires every 250ms spread 0.6\nat 22.5s ped bandit1 targets nobody\n",
         "21.00 s  plug-in   rolled for 75 bullets next to the player in 1.50 s and lost: none absorbed (all rolls "
         "within one calendar second come out alike)"},
        {"a run stopped in a frame of lost rolls does not tell them lost",
         "run 24s\n" + bandit1 + "at 20s ped bandit1 fires every 250ms spread 0.6\n",
         "21.00 s  plug-in   rolled for 26 bullets next to the player in 0.52 s and had absorbed none when the run "
         "stopped",
         21500},
        {"an impact too far from the player is not rolled for",
         "run 24s\n" + bandit1 + "at 20s ped bandit1 impact (3, 0, 1)\n", ""},
        {"an impact exactly at the absorption radius is rolled for",
         "run 24s\n" + bandit1 + "at 21s ped bandit1 impact (0, 1, 1)\nat 21.1s ped bandit1 impact none\n",
         "21.00 s  plug-in   rolled for 5 bullets next to the player in 0.10 s and lost"},
        {"an impact a hair beyond the radius is not",
         "run 24s\n" + bandit1 + "at 21s ped bandit1 impact (0, 1.0001, 1)\nat 21.1s ped bandit1 impact none\n", ""},
        {"the counter at its cap",
         std::string("run 18s\n") +
             "at 11s ped bandit1 position (-5, 12, 1)\nat 11s ped bandit2 position (0, 14, 1)\n"
             "at 11s ped bandit3 position (5, 13, 1)\nat 11s ped bandit1 targets player\n"
             "at 11s ped bandit2 targets player\nat 11s ped bandit3 targets player\n"
             "at 11s ped bandit1 fires every 250ms spread 0.6\nat 11s ped bandit2 fires every 300ms spread 0.6\n"
             "at 11s ped bandit3 fires every 350ms spread 0.6\n",
         "13.24 s  plug-in   rolled for 717 bullets next to the player in 4.78 s but absorbed none: the counter is "
         "at its cap of 1000"},
    };
    for (const auto& c : cases) {
        const LiveRun run = play(c.scenario + armedBeforeAWall, c.stopMs);
        if (*c.told == '\0') {
            EXPECT_EQ(run.story.find("rolled for"), std::string::npos) << c.name << "\n" << run.story;
        } else {
            EXPECT_NE(run.story.find(c.told), std::string::npos) << c.name << "\n" << run.story;
            EXPECT_EQ(countOf(run.story, "rolled for"), 1u) << c.name << ": one line for the stretch\n" << run.story;
        }
        sim::resetHost();
    }
}
