// A scenario's approved call log: the host traces what the log needs (waits, the settings file's
// status and writes), and a run writes, checks and approves the log next to the scenario.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "input/settings.h"
#include "sim/host/simHost.h"
#include "sim/report/scenarioCallLog.h"
#include "sim/scenario/scenarioFile.h"
#include "sim/scenario/scenarioRun.h"
#include "tests/support/traceQueries.h"

namespace {

namespace fs = std::filesystem;

// Tests the path rule on its own, then plays whole scenarios from a temporary folder through a
// fixture. Each play() loads the scenario from disk, feeds the run to the log's sink and takes the
// verdict from finish(). An approval is collected in memory and reaches the log path only through
// the callback given to finish(), so a later play() checks against whatever file the last one
// left. The host's trace outlives play(), and tests query it before TearDown resets the host.
TEST(ApprovedCallLogPath, TheLogSitsNextToTheScenarioUnderItsName) {
    // Only the extension of the last path component is replaced: mine.scenario.txt loses just
    // .txt, and the dot in dir.v2 is left alone. A name that begins with its only dot, .hidden,
    // has no extension, so .calls is added to it.
    const std::pair<const char*, const char*> cases[] = {
        {"scenarios/showcase.txt", "scenarios/showcase.calls"},
        {"/abs/dir.v2/mine.scenario.txt", "/abs/dir.v2/mine.scenario.calls"},
        {"dir.v2/mine", "dir.v2/mine.calls"},
        {"dir\\.hidden", "dir\\.hidden.calls"},
        {"plain", "plain.calls"},
    };
    for (const auto& [scenario, log] : cases) {
        EXPECT_EQ(sim::approvedCallLogPath(scenario), log);
    }
}

class ApprovedCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("cinderhoof-calls-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A test that was killed before TearDown leaves its folder behind, and an old walk.calls
        // in it would break the test that needs the log to be missing.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        scenarioPath_ = (folder_ / "walk.txt").string();
        logPath_ = (folder_ / "walk.calls").string();
    }
    void TearDown() override {
        sim::resetHost();
        fs::remove_all(folder_);
    }

    // The temporary stream closes at the end of the statement, so the text is on disk before
    // play() reads it. Binary mode keeps each \n a single byte on Windows too.
    void writeScenario(const std::string& text) { std::ofstream(scenarioPath_, std::ios::binary) << text; }

    // Plays the scenario with the call log asked for; the log's verdict and what it printed.
    std::pair<bool, std::string> play(const sim::CallLogRequest& request) {
        const sim::Scenario scenario = sim::loadScenarioFile(scenarioPath_);
        sim::ScenarioCallLog log;
        std::ostringstream out;
        std::ostringstream approving;
        log.open(scenarioPath_, scenario.frameMs, request, &approving);
        sim::RunOptions options;
        options.sinks.push_back(log.sink());
        const sim::RunResult result = sim::runScenario(scenario, options);
        // The callback overwrites the log only if finish() calls it, which is how a refused
        // approval leaves the old file untouched.
        const bool good = log.finish(result.passed(), false, out, [this, &approving] {
            std::ofstream(logPath_, std::ios::binary) << approving.str();
            return std::string();
        });
        return {good, out.str()};
    }

    // Reads the bytes unchanged for exact comparison; a file that cannot be opened gives empty
    // text.
    std::string logText() const {
        std::ifstream in(logPath_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder_;
    std::string scenarioPath_;
    std::string logPath_;
};

// The tap of g at 0.7 s falls inside the ctrl hold from 0.5 s to 1 s, which starts the sequence.
// The closing newline lets a test append a further line.
const char* const turning = "settings none\nrun 2s\nat 0.5s press ctrl\nat 0.7s tap g\nat 1s release ctrl\n";

TEST_F(ApprovedCallsTest, TheHostTracesWaitsAndTheSettingsFilesStatusAndWrites) {
    writeScenario("settings none\nrun 200ms\n");
    play(sim::CallLogRequest{});
    const auto status = sim::named(sim::trace(), sim::Event::fileStatus);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0]->args.at(0), 2u);  // not found: the plug-in writes its defaults
    const auto writes = sim::named(sim::trace(), sim::Event::profileWrite);
    // One write for each table row, in table order, so a row added to settingTable is covered
    // without touching the test.
    ASSERT_EQ(writes.size(), std::size(settingTable));
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const SettingRow& row = settingTable[i];
        EXPECT_EQ(writes[i]->texts, (std::vector<std::string>{row.section, row.key, defaultText(row).text}));
    }
    const auto waits = sim::named(sim::trace(), sim::Event::wait);
    // 200 ms in frames of 20 ms makes 10 frames, numbered from 1 while the index starts at 0.
    ASSERT_EQ(waits.size(), 10u);  // one a frame, the last frame's included
    for (std::size_t i = 0; i < waits.size(); ++i) {
        EXPECT_EQ(waits[i]->frame, i + 1);
        EXPECT_EQ(waits[i]->args, std::vector<std::uint64_t>{0});
    }
}

TEST_F(ApprovedCallsTest, AnApprovedLogChecksAndAnyChangeToItFailsWithTheFirstDifferenceAndTheWayToApprove) {
    writeScenario(turning);
    // The request's first flag asks for a check against the log, the second for approval.
    const auto [approved, approveOut] = play(sim::CallLogRequest{false, true});
    ASSERT_TRUE(approved) << approveOut;
    EXPECT_NE(approveOut.find("approved: " + logPath_), std::string::npos) << approveOut;
    const std::string text = logText();
    EXPECT_EQ(text.rfind("# What the plug-in did playing walk.txt", 0), 0u) << text;
    EXPECT_FALSE(fs::exists(logPath_ + ".new"));

    const auto [same, sameOut] = play(sim::CallLogRequest{true, false});
    EXPECT_TRUE(same) << sameOut;

    // The approved log with the first two calls of the frame in which the sequence starts swapped.
    const std::size_t start = text.find("  readSetting [Controls] Press Key");
    ASSERT_NE(start, std::string::npos) << text;
    // Both positions lie just past a newline, so whole lines change places: A, B becomes B, A. The
    // log keeps the same calls, and only their order can make the check fail.
    const std::size_t next = text.find('\n', start) + 1;
    const std::size_t after = text.find('\n', next) + 1;
    const std::string swapped = text.substr(0, start) + text.substr(next, after - next) +
                                text.substr(start, next - start) + text.substr(after);
    std::ofstream(logPath_, std::ios::binary) << swapped;
    const auto [differs, differsOut] = play(sim::CallLogRequest{true, false});
    EXPECT_FALSE(differs);
    // A braced list in a range-for must deduce a single element type, hence the literals wrapped
    // in std::string.
    for (const std::string& part :
         {"the plug-in's calls differ from the approved log " + logPath_, std::string("first difference at line "),
          std::string(" at 0."), std::string("  approved:\n"), std::string("  this run:\n"),
          "cinderhoof-sim run " + scenarioPath_ + " --approve"}) {
        EXPECT_NE(differsOut.find(part), std::string::npos) << part << " in\n" << differsOut;
    }
}

TEST_F(ApprovedCallsTest, AMissingLogFailsTheCheckAndAFailingRunIsNotApproved) {
    writeScenario(turning);
    const auto [missing, missingOut] = play(sim::CallLogRequest{true, false});
    EXPECT_FALSE(missing);
    EXPECT_NE(missingOut.find("there is no approved call log " + logPath_), std::string::npos) << missingOut;

    // Contents that no run here would write, so that any rewriting of the log shows in the
    // comparison below.
    std::ofstream(logPath_, std::ios::binary) << "frame 1 at 0.020 s\n  kept()\n";
    writeScenario(std::string(turning) + "at 1.5s expect counter = 99\n");
    const auto [approved, approveOut] = play(sim::CallLogRequest{false, true});
    EXPECT_FALSE(approved);
    EXPECT_NE(approveOut.find("not approved: the run failed"), std::string::npos) << approveOut;
    EXPECT_EQ(logText(), "frame 1 at 0.020 s\n  kept()\n");
    EXPECT_FALSE(fs::exists(logPath_ + ".new"));
}

}  // namespace
