// The recorder's own faults, in a build linked with it at every seam as the diagnostic DLL is: each
// frame's block on disk at the frame's end, a failed write ending the recording with a word, the cap
// from its variable, a frame larger than the cap told in the trace rather than left out, a frame
// larger than the room the recorder makes at its start recorded whole, a recording started again
// after it stopped holding nothing from before, a key message on the side of a key query it came on,
// and a settings read recorded with the texts its pointers hold at that read.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "diagnostic/recorder.h"
#include "diagnostic/traceFormat.h"
#include "host/scriptHost.h"
#include "host/sharedNatives.h"
#include "input/keyStateTable.h"
#include "input/settings.h"
#include "platform/platform.h"
#include "plugin/scriptMain.h"
#include "sim/host/pluginState.h"
#include "sim/host/simHost.h"
#include "sim/platform/simFiles.h"
#include "sim/record/runRecord.h"
#include "sim/replay/traceReader.h"
#include "state/scriptState.h"
#include "tests/support/shootingScene.h"

namespace {

void runRecordedFrame() {
    runFrame();
    endRecordedFrame();
    clearFrameRecords();
}

// Every frame of the trace at path, each its records in order. A damaged trace, or a frame that does
// not read, fails the test there and yields the frames read before it.
std::vector<std::vector<sim::replay::TraceEntry>> recordedFrames(const std::string& path) {
    std::vector<std::vector<sim::replay::TraceEntry>> read;
    const sim::replay::TraceFile trace = sim::replay::checkTraceFile(path);
    if (trace.damaged) {
        ADD_FAILURE() << trace.problem;
        return read;
    }
    sim::replay::TraceFrames frames(trace);
    for (std::vector<sim::replay::TraceEntry> entries; frames.next(entries);) {
        read.push_back(entries);
    }
    EXPECT_EQ(frames.problem(), "");
    return read;
}

class RecorderTest : public ::testing::Test {
protected:
    std::string path = ::testing::TempDir() + "recorder-test-" + std::to_string(getpid()) + ".bin";

    void SetUp() override {
        resetRecorder();
        setenv(traceFormat::fileVariable, path.c_str(), 1);
        unsetenv(traceFormat::capVariable);
    }
    void TearDown() override {
        resetRecorder();
        unsetenv(traceFormat::fileVariable);
        unsetenv(traceFormat::capVariable);
        std::remove(path.c_str());
    }

    // The recorder started as the script's start starts it, with what it said on the standard error.
    std::string begin() {
        ::testing::internal::CaptureStderr();
        beginRecording(nullptr);
        return ::testing::internal::GetCapturedStderr();
    }
};

// A game killed right after a frame's end leaves that frame whole on disk: read while the recorder
// still holds the file open, the trace holds every frame ended so far and nothing cut.
TEST_F(RecorderTest, EachFrameIsOnDiskWholeAtItsEnd) {
    setUpShootingScene(8);
    EXPECT_EQ(begin(), "");
    for (std::uint64_t frame = 0; frame < 5; ++frame) {
        runRecordedFrame();
        const sim::replay::TraceFile trace = sim::replay::checkTraceFile(path);
        EXPECT_FALSE(trace.damaged) << trace.problem;
        EXPECT_EQ(trace.problem, "") << "after frame " << frame;
        EXPECT_EQ(trace.lastFrame, frame);
    }
    EXPECT_TRUE(recordingActive());
}

// The cap from its variable: a number below the smallest is raised to it, anything not a whole
// number gives the default, and each is said; the header holds the cap kept.
TEST_F(RecorderTest, CapIsAtLeastTheSmallestAndEveryReplacementIsSaid) {
    struct Case {
        const char* given;
        std::uint64_t kept;
        const char* said;
    };
    const Case cases[] = {
        {"", traceFormat::defaultCapBytes, ""},
        {"100000", 100000, ""},
        {"4096", 4096, ""},
        {"4095", 4096, "below the smallest cap, 4096 bytes"},
        {"0", 4096, "below the smallest cap, 4096 bytes"},
        {"abc", traceFormat::defaultCapBytes, "is not a whole number of bytes"},
        {"-5", traceFormat::defaultCapBytes, "is not a whole number of bytes"},
        {"12kb", traceFormat::defaultCapBytes, "is not a whole number of bytes"},
        {"99999999999999999999999", traceFormat::defaultCapBytes, "is not a whole number of bytes"},
    };
    setUpShootingScene(0);
    for (const Case& c : cases) {
        resetRecorder();
        setenv(traceFormat::capVariable, c.given, 1);
        const std::string said = begin();
        runRecordedFrame();
        EXPECT_EQ(sim::replay::checkTraceFile(path).cap, c.kept) << c.given;
        if (*c.said == '\0') {
            EXPECT_EQ(said, "") << c.given;
        } else {
            EXPECT_NE(said.find(c.said), std::string::npos) << c.given << ": " << said;
        }
    }
}

// A frame larger than the whole cap cannot be kept: the trace ends at it with a note of its size, and
// the frames before it stay; nothing is recorded after it, so no gap is read as a crash.
TEST_F(RecorderTest, FrameLargerThanTheCapEndsTheTraceAndSaysSo) {
    setenv(traceFormat::capVariable, "4096", 1);
    setUpShootingScene(0);
    begin();
    for (int i = 0; i < 3; ++i) {
        runRecordedFrame();
    }
    setUpShootingScene(300);  // from here on a frame's record is several times the cap
    ::testing::internal::CaptureStderr();
    runRecordedFrame();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("does not fit in the trace's cap of 4096 bytes"), std::string::npos) << said;
    EXPECT_FALSE(recordingActive());
    const sim::replay::TraceFile trace = sim::replay::checkTraceFile(path);
    EXPECT_FALSE(trace.damaged) << trace.problem;
    EXPECT_FALSE(trace.whole);
    EXPECT_EQ(trace.lastFrame, 2u);
    EXPECT_NE(trace.ended.find("the recording stopped at frame 3: its record of"), std::string::npos) << trace.ended;
}

// A frame whose record outgrows the room the recorder makes at its start (64 KB, more than a frame
// at the most peds the plug-in counts makes) is recorded whole: every native call the host saw, in
// order, with its arguments and results, here a frame's own and then thirty thousand more.
TEST_F(RecorderTest, AFrameLargerThanTheFirstRoomIsRecordedWhole) {
    setUpShootingScene(64);
    begin();
    runRecordedFrame();  // the flames start
    sim::trace().records.clear();
    sim::trace().enabled = true;
    const int player = sim::world().player;
    for (int i = 0; i < 30000; ++i) {
        entityExists(i % 2 == 0 ? player : 100000 + i);
    }
    runRecordedFrame();
    sim::trace().enabled = false;
    std::vector<const sim::TraceRecord*> seen;
    for (const sim::TraceRecord& record : sim::trace().records) {
        if (record.kind == sim::RecordKind::native) {
            seen.push_back(&record);
        }
    }
    ASSERT_EQ(sim::replay::checkTraceFile(path).lastFrame, 1u);
    const auto frames = recordedFrames(path);
    ASSERT_EQ(frames.size(), 2u);
    const std::vector<sim::replay::TraceEntry>& entries = frames[1];
    std::size_t at = 0;
    for (const sim::replay::TraceEntry& entry : entries) {
        if (entry.tag != traceFormat::Tag::native) {
            continue;
        }
        ASSERT_LT(at, seen.size()) << "more natives recorded than the host saw";
        const sim::TraceRecord& call = *seen[at++];
        EXPECT_EQ(entry.hash, call.hash) << "native " << at;
        ASSERT_EQ(entry.arguments.size(), call.args.size()) << "native " << at;
        for (std::size_t i = 0; i < call.args.size(); ++i) {
            if (entry.arguments[i].kind == 'v') {
                EXPECT_EQ(entry.arguments[i].value, call.args[i]) << "native " << at << ", argument " << i;
            }
        }
        for (std::size_t i = 0; i < entry.results.size(); ++i) {
            EXPECT_EQ(entry.results[i], call.result.at(i)) << "native " << at << ", result " << i;
        }
    }
    EXPECT_EQ(at, seen.size()) << "natives the host saw went unrecorded";
    // Both frames' blocks, each more than the first room.
    EXPECT_GT(std::filesystem::file_size(path), traceFormat::headerSize + 2 * (std::size_t{1} << 16))
        << "the frames no longer outgrow the first room: add peds";
}

// A recording that stopped (here at a frame over the cap) and is started again, as a script started
// afresh starts it, holds nothing of what the plug-in did in between: the natives of its first frame
// are exactly those the host saw in that frame.
TEST_F(RecorderTest, ARecordingStartedAgainHoldsNothingFromBefore) {
    setenv(traceFormat::capVariable, "4096", 1);
    setUpShootingScene(300);
    begin();
    ::testing::internal::CaptureStderr();
    runRecordedFrame();  // over the cap: the recording stops
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(recordingActive());
    runRecordedFrame();  // plays on unrecorded
    unsetenv(traceFormat::capVariable);
    setUpShootingScene(8);
    EXPECT_EQ(begin(), "");
    sim::trace().records.clear();
    sim::trace().enabled = true;
    runRecordedFrame();
    sim::trace().enabled = false;
    std::size_t seen = 0;
    for (const sim::TraceRecord& record : sim::trace().records) {
        seen += record.kind == sim::RecordKind::native ? 1 : 0;
    }
    const auto frames = recordedFrames(path);
    ASSERT_FALSE(frames.empty());
    const std::vector<sim::replay::TraceEntry>& entries = frames[0];
    std::size_t recorded = 0;
    for (const sim::replay::TraceEntry& entry : entries) {
        recorded += entry.tag == traceFormat::Tag::native ? 1 : 0;
    }
    EXPECT_GT(seen, 0u);
    EXPECT_EQ(recorded, seen);
}

// A key message lands in the trace on the side of a key query it came on: one that came before the
// query goes before the query's own records (its clock read inside the key's lock), one that came
// after goes after them and before the next native call's, so that the replay hands each to the key
// table as the plug-in saw it.
TEST_F(RecorderTest, AKeyMessageLandsOnTheSideOfAQueryItCameOn) {
    setUpShootingScene(0);
    begin();
    keyboardHandlerRegister(keyboardHandler);  // as the plug-in's load does, through the recorder
    runRecordedFrame();                        // the settings read name the keys
    const auto key = static_cast<unsigned long>(defaultHoldKey);
    sim::sendKeyMessage({key, 1, 0, 0, 0, 0, 0});  // down, before the query
    isKeyHeld(key);
    sim::sendKeyMessage({key, 1, 0, 0, 0, 1, 1});  // up, after it and before a native call
    entityExists(sim::world().player);
    endRecordedFrame();
    keyboardHandlerUnregister(keyboardHandler);
    const auto frames = recordedFrames(path);
    ASSERT_FALSE(frames.empty());
    std::string order;
    for (const sim::replay::TraceEntry& entry : frames.back()) {
        order += entry.tag == traceFormat::Tag::keyMessage ? "key "
                 : entry.tag == traceFormat::Tag::tick     ? "tick "
                 : entry.tag == traceFormat::Tag::native   ? "native "
                                                           : "";
    }
    EXPECT_EQ(order, "key tick key native ");  // the last frame's
}

// The window thread's messages beside the script's records: every message sent while frames ran and
// the script queried the key is in the trace once, and the trace reads whole. Under the thread
// sanitizer this is the test that the two threads share nothing unguarded.
TEST_F(RecorderTest, EveryMessageFromTheWindowThreadLandsOnceWhileFramesRun) {
    setUpShootingScene(8);
    begin();
    keyboardHandlerRegister(keyboardHandler);
    runRecordedFrame();  // the settings read name the keys
    const auto key = static_cast<unsigned long>(defaultHoldKey);
    constexpr int sent = 3000;
    std::atomic<bool> done = false;
    std::thread window([&done] {
        for (int i = 0; i < sent; ++i) {
            const int up = i % 2;
            sim::sendKeyMessage({key, 1, 0, 0, 0, up, up});
        }
        done = true;
    });
    for (int frame = 0; !done.load() || frame < 3; ++frame) {
        isKeyHeld(key);
        runRecordedFrame();
    }
    window.join();
    runRecordedFrame();
    keyboardHandlerUnregister(keyboardHandler);
    int landed = 0;
    for (const std::vector<sim::replay::TraceEntry>& entries : recordedFrames(path)) {
        for (const sim::replay::TraceEntry& entry : entries) {
            landed += entry.tag == traceFormat::Tag::keyMessage ? 1 : 0;
        }
    }
    EXPECT_EQ(landed, sent);
}

// A trace that cannot be opened, or a write that fails (the file may grow no further), ends the
// recording with a word of why; the game plays on.
TEST_F(RecorderTest, FailedOpenOrWriteEndsTheRecordingWithAWord) {
    setenv(traceFormat::fileVariable, "/no/such/folder/trace.bin", 1);
    setUpShootingScene(0);
    const std::string notOpened = begin();
    EXPECT_FALSE(recordingActive());
    EXPECT_NE(notOpened.find("cannot open the trace /no/such/folder/trace.bin"), std::string::npos) << notOpened;
    runRecordedFrame();  // plays on unrecorded

    resetRecorder();
    setenv(traceFormat::fileVariable, path.c_str(), 1);
    setUpShootingScene(8);
    EXPECT_EQ(begin(), "");
    runRecordedFrame();
    const auto written = std::filesystem::file_size(path);
    // The file may grow by no more than a few bytes: the next frame's write fails.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = static_cast<rlim_t>(written + 16);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    ::testing::internal::CaptureStderr();
    runRecordedFrame();
    const std::string failed = ::testing::internal::GetCapturedStderr();
    const bool stillActive = recordingActive();
    runRecordedFrame();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(stillActive) << "a failed write must end the recording";
    EXPECT_NE(failed.find("writing frame 1 to the trace"), std::string::npos) << failed;
    EXPECT_NE(failed.find("the recording stops there"), std::string::npos) << failed;
    const sim::replay::TraceFile trace = sim::replay::checkTraceFile(path);
    EXPECT_EQ(trace.lastFrame, 0u) << trace.problem;
}

// The recorder keeps a settings read's record for the pointers it was made from; the texts there may
// change between reads (a buffer written afresh, shortened, lengthened), and each read's record holds
// what they held at that read, as does a read whose texts are too long to keep.
TEST_F(RecorderTest, ASettingsReadRecordsTheTextsItsPointersHoldThen) {
    setUpShootingScene(0);
    begin();
    clearFrameRecords();
    char sectionText[300] = "Settings";
    char keyText[300] = "Muzzle Fire";
    char pathText[300] = "./Cinderhoof.ini";
    struct Read {
        const char* change;  // what is done to the texts before the read
        std::function<void()> apply;
        std::int32_t fallback;
    };
    const std::vector<Read> reads = {
        {"first", [] {}, 1},
        {"the same again", [] {}, 1},
        {"another default", [] {}, 7},
        {"the section's letters changed", [&] { sectionText[7] = 'z'; }, 7},
        {"the key shortened", [&] { keyText[6] = '\0'; }, 7},
        {"the path lengthened", [&] { std::strcpy(pathText, "./Cinderhoof.ini.old"); }, 7},
        {"the path emptied", [&] { pathText[0] = '\0'; }, 7},
        {"a section too long to keep",
         [&] {
             std::memset(sectionText, 'S', 200);
             sectionText[200] = '\0';
         },
         7},
        {"the section short again", [&] { std::strcpy(sectionText, "Controls"); }, 7},
    };
    std::vector<std::string> sections;
    std::vector<std::string> keys;
    std::vector<std::string> paths;
    for (const Read& read : reads) {
        read.apply();
        sections.emplace_back(sectionText);
        keys.emplace_back(keyText);
        paths.emplace_back(pathText);
        platformReadProfileInt(sectionText, keyText, read.fallback, pathText);
    }
    endRecordedFrame();
    const auto frames = recordedFrames(path);
    ASSERT_FALSE(frames.empty());
    const std::vector<sim::replay::TraceEntry>& entries = frames[0];
    std::size_t at = 0;
    for (const sim::replay::TraceEntry& entry : entries) {
        if (entry.tag != traceFormat::Tag::profileRead) {
            continue;
        }
        ASSERT_LT(at, reads.size()) << "more reads recorded than made";
        ASSERT_EQ(entry.texts.size(), 3u) << reads[at].change;
        EXPECT_EQ(entry.texts[0], sections[at]) << reads[at].change;
        EXPECT_EQ(entry.texts[1], keys[at]) << reads[at].change;
        EXPECT_EQ(entry.texts[2], paths[at]) << reads[at].change;
        ASSERT_FALSE(entry.numbers.empty()) << reads[at].change;
        EXPECT_EQ(entry.numbers[0], reads[at].fallback) << reads[at].change;
        ++at;
    }
    EXPECT_EQ(at, reads.size()) << "reads went unrecorded";
}

}  // namespace
