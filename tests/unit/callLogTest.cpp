// The call log's text: how calls and events read, how alike frames fold, how a frame much like a
// recent one is told as its changes, and how a log is checked against the approved one.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "sim/natives/nativeTable.h"
#include "sim/report/callLog.h"
#include "sim/report/callLogCheck.h"

namespace {

// Widening from the 32-bit pattern leaves the upper half of the slot zero: 1.0f becomes
// 0x3F800000. Converting the value instead would drop its fraction, and 0.5f would arrive as 0.
std::uint64_t floatSlot(float value) { return std::bit_cast<std::uint32_t>(value); }

// A native's record as the host makes it, its names and argument letters from its row.
sim::TraceRecord native(std::uint64_t frame, sim::Native name, std::vector<std::uint64_t> args,
                        std::vector<std::string> texts = {}) {
    sim::TraceRecord record = sim::nativeRecord(sim::nativeRow(name));
    record.frame = frame;
    record.args = std::move(args);
    // Texts are matched to arguments by position, so literalText passes an empty one for its
    // leading number 10. The argument slot still decides null: hashOfName with slot 0 reads "null"
    // whatever text is beside it.
    record.texts = std::move(texts);
    return record;
}

// Some lines are built from args and texts, others from the detail: a wait with args {250} reads
// "wait 250 ms" and ignores its detail's wording, while worldGetAllPeds and a violation print the
// detail itself.
sim::TraceRecord event(std::uint64_t frame, sim::Event name, const std::string& detail,
                       std::vector<std::uint64_t> args = {}, std::vector<std::string> texts = {}) {
    sim::TraceRecord record;
    record.frame = frame;
    record.kind = sim::RecordKind::event;
    record.event = name;
    record.detail = detail;
    record.args = std::move(args);
    record.texts = std::move(texts);
    return record;
}

// A slot carries no type, so the row's argument letters must choose the form. The same slot 1
// reads "true" in addExplosion, and 0xFFFFFFFF reads -1 in setEffectFloat, while modelKnown keeps
// its argument in hex.
TEST(CallLogLine, EachArgumentReadsInTheFormOfItsType) {
    // Two distinct non-zero addresses. The line shows neither value, only &out1 and &out2, so a
    // log does not change when the addresses do between runs.
    const std::uint64_t out = 0x7ffd1000;
    const std::uint64_t other = 0x7ffd2000;
    const struct {
        sim::TraceRecord record;
        const char* line = nullptr;
    } cases[] = {
        // Floats exact and short: 0.1f reads "0.1", yet differs from 0.1000001f.
        {native(1, sim::Native::addExplosion,
                {floatSlot(0.1f), floatSlot(-0.0f), floatSlot(1.0000001f), 27, floatSlot(1e-10f), 1, 0,
                 floatSlot(0.5f)}),
         "addExplosion(0.1, -0, 1.0000001, 27, 1e-10, true, false, 0.5)"},
        // A boolean that is neither shows its value.
        {native(1, sim::Native::setPedFlag, {1003, 207, 2}), "setPedFlag(1003, 207, 2)"},
        {native(1, sim::Native::setEffectFloat, {0xFFFFFFFF, floatSlot(std::numeric_limits<float>::quiet_NaN())}),
         "setEffectFloat(-1, nan)"},
        {native(1, sim::Native::modelKnown, {0xAE14E709}), "modelKnown(0xAE14E709)"},
        // Texts quoted, with what does not print escaped; a null text says so.
        {native(1, sim::Native::drawText, {1, floatSlot(0.9f), floatSlot(0.1f)}, {"a\"b\\c\n\x7f"}),
         "drawText(\"a\\\"b\\\\c\\x0A\\x7F\", 0.9, 0.1)"},
        {native(1, sim::Native::hashOfName, {0}, {""}), "hashOfName(null)"},
        {native(1, sim::Native::literalText, {10, 1, 1}, {"", "LITERAL_STRING", "12"}),
         "literalText(10, \"LITERAL_STRING\", \"12\")"},
        // Out-pointers by the order they first appear, so an aliased pair shows.
        {native(1, sim::Native::worldToScreen, {floatSlot(1), floatSlot(2), floatSlot(3), out, other}),
         "worldToScreen(1, 2, 3, &out1, &out2)"},
        {native(1, sim::Native::worldToScreen, {floatSlot(1), floatSlot(2), floatSlot(3), out, out}),
         "worldToScreen(1, 2, 3, &out1, &out1)"},
        {native(1, sim::Native::pedImpactPoint, {1012, 0}), "pedImpactPoint(1012, null)"},
        {native(1, sim::Native::playerPed, {}), "playerPed()"},
        {event(1, sim::Event::wait, "the script waits 250 ms", {250}), "wait 250 ms"},
        {event(1, sim::Event::profileRead, "read Controls/Hold Key", {17}, {"Controls", "Hold Key"}),
         "readSetting [Controls] Hold Key, default 17"},
        // A default reads as the signed value the plug-in gave, a status as the unsigned one the host returned.
        {event(1, sim::Event::profileRead, "read Settings/Offset", {0xFFFFFFFFu}, {"Settings", "Offset"}),
         "readSetting [Settings] Offset, default -1"},
        {event(1, sim::Event::fileStatus, "status of x.ini", {0xFFFFFFFFu}, {"x.ini"}),
         "fileStatus(\"x.ini\") -> 4294967295"},
        {event(1, sim::Event::profileWrite, "write Settings/Fire Ammo=1", {}, {"Settings", "Fire Ammo", "1"}),
         "writeSetting [Settings] Fire Ammo = \"1\""},
        {event(1, sim::Event::fileStatus, "status of ./Cinderhoof.ini: 2", {2}, {"./Cinderhoof.ini"}),
         "fileStatus(\"./Cinderhoof.ini\") -> 2"},
        {event(1, sim::Event::globalPtr, "getGlobalPtr(40)"), "getGlobalPtr(40)"},
        {event(1, sim::Event::worldGetAllPeds, "the host listed 2 peds for a capacity of 1024"),
         "worldGetAllPeds: the host listed 2 peds for a capacity of 1024"},
        {event(1, sim::Event::violation, "a native was called from outside the script"),
         "VIOLATION: a native was called from outside the script"},
    };
    for (const auto& c : cases) {
        // A missing line becomes "(none)", so a record that yields nothing fails as a readable
        // mismatch instead of reading an empty optional.
        EXPECT_EQ(sim::callLogLine(c.record).value_or("(none)"), c.line);
    }
}

TEST(CallLogLine, TheWorldsSideIsLeftOut) {
    using sim::Event;
    for (const Event name : {Event::keyDown, Event::keyUp, Event::explosion, Event::bullet, Event::effectEnded,
                             Event::modelSwitched, Event::scriptStarted}) {
        // No line means an empty optional, not an empty string, which would still be a line. The
        // event's name is added because a failure inside the loop would not tell which event it
        // was.
        EXPECT_FALSE(sim::callLogLine(event(1, name, "something")).has_value()) << sim::eventName(name);
    }
}

// Runs records through a whole CallLog and returns what it wrote. At the default 20 ms a frame,
// frame 7 is headed 0.140 s.
std::vector<std::string> logOf(const std::vector<sim::TraceRecord>& records, std::uint32_t frameMs = 20) {
    std::vector<std::string> lines;
    // The sink appends to lines by reference, so lines is declared before the log and outlives it.
    sim::CallLog log(frameMs, [&lines](const std::string& line) { lines.push_back(line); });
    for (const sim::TraceRecord& record : records) {
        log.record(record);
    }
    // A heading such as "frames 1-3" can't be written until the run of alike frames has ended. The
    // last entry has no later frame to end it, so without finish() it would be missing from lines.
    log.finish();
    // Checked here so that every test that builds a log also proves the counter agrees with what
    // the sink received.
    EXPECT_EQ(log.linesWritten(), lines.size());
    return lines;
}

// A call without arguments under a made-up name: the folding looks at lines only.
sim::TraceRecord call(std::uint64_t frame, const char* name) {
    // playerPed takes no arguments, so the line is just the given name and "()".
    sim::TraceRecord record = native(frame, sim::Native::playerPed, {});
    record.wrapperName = name;
    return record;
}
// The zero is the wait's length and gives "wait 0 ms". The detail can stay empty because a wait's
// line doesn't use it.
sim::TraceRecord wait(std::uint64_t frame) { return event(frame, sim::Event::wait, "", {0}); }

TEST(CallLogFolding, AlikeFramesInARowFoldAndRepeatsWithinAFrameCount) {
    // Two folds work together: within each frame three a() calls become one line with "x3", then
    // the three frames, now with identical lines, share one heading. Its times are 1 × 20 ms and 3
    // × 20 ms.
    const std::vector<std::string> lines = logOf({
        call(1, "a"), call(1, "a"), call(1, "a"), call(1, "b"), wait(1), call(2, "a"), call(2, "a"), call(2, "a"),
        call(2, "b"), wait(2), call(3, "a"), call(3, "a"), call(3, "a"), call(3, "b"), wait(3),
        event(3, sim::Event::keyDown, "key 11 down"),  // the world's side: no line, and no break in the fold
    });
    const std::vector<std::string> expected = {
        "frames 1-3 at 0.020-0.060 s (3 frames)",
        "  a()  x3",
        "  b()",
        "  wait 0 ms",
    };
    EXPECT_EQ(lines, expected);
}

TEST(CallLogFolding, AFrameLikeARecentEntryIsToldAsItsChanges) {
    std::vector<sim::TraceRecord> records;
    // Appends one frame's calls in order and closes it with a wait, so seven names make an entry
    // of eight lines.
    const auto frame = [&records](std::uint64_t number, const std::vector<const char*>& names) {
        for (const char* name : names) {
            records.push_back(call(number, name));
        }
        records.push_back(wait(number));
    };
    frame(1, {"a", "b", "c", "d", "e", "f", "g"});
    frame(2, {"a", "b", "x", "d", "e", "f", "g"});  // one call replaced
    // Frame 2 is nearer but one call away, while frame 1 matches exactly, so the closest match
    // wins over the latest entry.
    frame(3, {"a", "b", "c", "d", "e", "f", "g"});  // as frame 1 again, not frame 2
    // The lines equal frame 3's, but a heading "frames 3-7" would claim that frames 4 to 6 made
    // these calls too. It gets its own entry, which refers to frame 3, the later of the two
    // identical ones.
    frame(7, {"a", "b", "c", "d", "e", "f", "g"});  // frames between without calls: no fold
    // The closing wait is all it shares with the earlier entries, too little to be told as
    // changes.
    frame(8, {"p", "q", "r"});                      // nothing alike: in full
    const std::vector<std::string> expected = {
        "frame 1 at 0.020 s",
        "  a()",
        "  b()",
        "  c()",
        "  d()",
        "  e()",
        "  f()",
        "  g()",
        "  wait 0 ms",
        "frame 2 at 0.040 s: as frame 1 but",
        "  @ line 3",
        "  - c()",
        "  + x()",
        "frame 3 at 0.060 s: as frame 1",
        "frame 7 at 0.140 s: as frame 3",
        "frame 8 at 0.160 s",
        "  p()",
        "  q()",
        "  r()",
        "  wait 0 ms",
    };
    EXPECT_EQ(logOf(records), expected);
}

TEST(CallLogFolding, ChangesNameWhereEachRunOfChangesStarts) {
    const std::vector<std::string> before = {"  a()", "  b()", "  c()", "  d()"};
    const struct {
        std::vector<std::string> after;
        std::vector<std::string> changes;
    } cases[] = {
        {{"  a()", "  b()", "  c()", "  d()"}, {}},
        {{"  b()", "  a()", "  c()", "  d()"}, {"  @ line 1", "  - a()", "  @ line 3", "  + a()"}},
        {{"  a()", "  c()", "  d()"}, {"  @ line 2", "  - b()"}},
        {{"  a()", "  b()", "  c()", "  d()", "  e()"}, {"  @ line 5", "  + e()"}},
        {{"  x()", "  b()", "  c()", "  y()"},
         {"  @ line 1", "  - a()", "  + x()", "  @ line 4", "  - d()", "  + y()"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sim::changesFrom(before, c.after).value_or(std::vector<std::string>{"(none)"}), c.changes);
    }
}

TEST(CallLogFolding, HeadingsTellFramesAndTheirTimes) {
    EXPECT_EQ(sim::callLogHeading(62, 62, 20), "frame 62 at 1.240 s");
    // Both ends count: 61 - 2 + 1 is 60 frames. The times are the frame numbers times the frame
    // length, 2 × 20 ms and 61 × 20 ms.
    EXPECT_EQ(sim::callLogHeading(2, 61, 20), "frames 2-61 at 0.040-1.220 s (60 frames)");
    EXPECT_EQ(sim::callLogHeading(3, 3, 16), "frame 3 at 0.048 s");
    EXPECT_TRUE(sim::isCallLogHeading("frame 62 at 1.240 s"));
    EXPECT_FALSE(sim::isCallLogHeading("  playerPed()"));
    // A comment isn't indented either, so a missing indent alone does not make a heading.
    EXPECT_FALSE(sim::isCallLogHeading("# a comment"));
}

// The outcome of one comparison; the report is empty when the logs match.
struct Checked {
    bool matches;
    std::string report;
};

Checked check(const std::string& approved, const std::vector<std::string>& run) {
    std::istringstream in(approved);
    // The checker reads the approved log from this stream, which is declared first so that it
    // outlives the checker.
    sim::CallLogCheck checker(in);
    for (const std::string& line : run) {
        checker.line(line);
    }
    // Only here can it be known that the run has no more lines, so approved lines still left over
    // count as a difference from this point. It has to come before report() and matches().
    checker.finish();
    std::ostringstream report;
    // The name is only a label in the report's text; the approved log comes from the stream.
    checker.report(report, "x.calls");
    return Checked{checker.matches(), report.str()};
}

// One entry told in full and one that is a heading alone, so the tests can put a difference inside
// an entry, at an entry's start or after the last line.
const std::vector<std::string> runLog = {
    "frame 1 at 0.020 s",
    "  cameraRotation(2)",
    "  cameraPosition()",
    "  wait 0 ms",
    "frames 2-9 at 0.040-0.180 s (8 frames): as frame 1",
};

TEST(CallLogCheck, CommentsBlankLinesAndWindowsLineEndsDoNotCount) {
    // With the two comments, the blank line and the carriage returns set aside, the same five
    // lines as runLog remain.
    const Checked same = check("# approved\r\nframe 1 at 0.020 s\r\n  cameraRotation(2)\n\n  cameraPosition()\n"
                               "  wait 0 ms\n# more\nframes 2-9 at 0.040-0.180 s (8 frames): as frame 1\n",
                               runLog);
    EXPECT_TRUE(same.matches) << same.report;
    EXPECT_EQ(same.report, "");
}

TEST(CallLogCheck, TheFirstDifferenceIsShownWithItsEntryOnBothSides) {
    const Checked swapped = check("# approved\nframe 1 at 0.020 s\n  cameraPosition()\n  cameraRotation(2)\n"
                                  "  wait 0 ms\nframes 2-9 at 0.040-0.180 s (8 frames): as frame 1\n",
                                  runLog);
    EXPECT_FALSE(swapped.matches);
    EXPECT_EQ(swapped.report, "first difference at line 3 of x.calls, after \"frame 1 at 0.020 s\":\n"
                              "  approved:\n"
                              "      frame 1 at 0.020 s\n"
                              "    >   cameraPosition()\n"
                              "        cameraRotation(2)\n"
                              "        wait 0 ms\n"
                              "      frames 2-9 at 0.040-0.180 s (8 frames): as frame 1\n"
                              "      (the log ends here)\n"
                              "  this run:\n"
                              "      frame 1 at 0.020 s\n"
                              "    >   cameraRotation(2)\n"
                              "        cameraPosition()\n"
                              "        wait 0 ms\n"
                              "      frames 2-9 at 0.040-0.180 s (8 frames): as frame 1\n"
                              "      (the log ends here)\n"
                              "  (the approved log has 5 lines, this run's 5)\n");
}

TEST(CallLogCheck, ALogThatEndsEarlyOnEitherSideDiffers) {
    const std::string approved = "frame 1 at 0.020 s\n  cameraRotation(2)\n  cameraPosition()\n  wait 0 ms\n";
    const Checked longer = check(approved, runLog);
    EXPECT_FALSE(longer.matches);
    EXPECT_NE(longer.report.find("line 5 of x.calls"), std::string::npos) << longer.report;
    EXPECT_NE(longer.report.find("    > (the log ends here)\n  this run:"), std::string::npos) << longer.report;

    // Here both sides have a fifth line and the two headings differ: frame 10 against frames 2-9.
    const Checked shorter = check(approved + "frame 10 at 0.200 s\n  playerPed()\n", runLog);
    EXPECT_FALSE(shorter.matches);
    EXPECT_NE(shorter.report.find("    > frame 10 at 0.200 s\n"), std::string::npos) << shorter.report;
    // The entry before the difference is shortened: its heading and last line stay, and "..."
    // stands for the two camera calls between them.
    EXPECT_NE(shorter.report.find("  this run:\n      frame 1 at 0.020 s\n      ...\n        wait 0 ms\n"
                                  "    > frames 2-9"),
              std::string::npos)
        << shorter.report;

    // A run that stops doing the last things it did: its whole log is the start of the approved one.
    std::string whole = approved;
    // Starts at 4 because approved already holds the first four lines. This adds the "frames 2-9"
    // heading, so whole equals the run's log.
    for (std::size_t i = 4; i < runLog.size(); ++i) whole += runLog[i] + "\n";
    // All five run lines agree, so no call to line() can find a difference. It shows only in
    // finish(), with the approved log's sixth line still unread.
    const Checked prefix = check(whole + "frame 10 at 0.200 s\n  playerPed()\n", runLog);
    EXPECT_FALSE(prefix.matches);
    EXPECT_NE(prefix.report.find("first difference at line 6 of x.calls"), std::string::npos) << prefix.report;
    EXPECT_NE(prefix.report.find("    > frame 10 at 0.200 s\n"), std::string::npos) << prefix.report;
    // The run's side marks its end, preceded by its last entry alone; frame 1's entry is not
    // repeated.
    EXPECT_NE(prefix.report.find("  this run:\n      frames 2-9 at 0.040-0.180 s (8 frames): as frame 1\n"
                                 "    > (the log ends here)\n"),
              std::string::npos)
        << prefix.report;
}

}  // namespace
