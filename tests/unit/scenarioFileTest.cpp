// The scenario file's reader: what it accepts, and that every mistake names its line and what was
// expected there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>

#include "sim/scenario/scenarioFile.h"
#include "sim/scenario/scenarioKeys.h"

namespace {

// One row is one test: `text` is parsed as a whole scenario file, and the parse must be refused
// with a message that starts with the file name and `line` and holds `mentions` somewhere in it.
// `name` becomes part of the test's own name, so gtest needs it to be unique in the table and made
// of letters, digits and underscores.
struct BadLine {
    const char* name;
    const char* text;
    int line;
    const char* mentions;  // part of the message that says what was expected
};

// Many rows sit one step past a limit, so a changed limit shows up here: 60000 and 40001 repeats
// make 100001 lines where 100000 are allowed. In `repeatNamesTheRepetition` the field of view is
// 80, then 160, then 240, so only the third copy leaves the range 1 to 179. A literal is split
// after "\xBF" because a hex escape takes in every hex digit that follows, and the 'e' of "expect"
// is one.
const BadLine badLines[] = {
    {"timeNotANumber", "at soon press ctrl", 1, "like 2.5s or 1200ms"},
    {"timeWithoutUnit", "at 2.5 press ctrl", 1, "found '2.5'"},
    {"unknownKey", "\n\nat 1s press hyper", 3, "unknown key 'hyper'"},
    {"keyCodeTooHigh", "at 1s press 0x100", 1, "unknown key"},
    {"unknownStatement", "teleport (0, 0, 0)", 1, "unknown statement 'teleport'"},
    {"vectorShort", "# a comment\nplayer position (1, 2)", 2, "the z of the player's position"},
    {"vectorWithoutBrackets", "player position 1, 2, 3", 1, "written as (x, y, z)"},
    {"vectorLong", "camera position (1, 2, 3, 4)", 1, "more than three numbers"},
    {"pedNotDeclared", "ped bandit targets player", 1, "no ped named 'bandit'"},
    {"fireEveryZero", "ped bandit position (0, 0, 0)\nat 1s ped bandit fires every 0ms", 2, "a time from 1ms"},
    {"frameWithAt", "at 1s frame 10ms", 1, "takes no 'at'"},
    {"frameZero", "frame 0ms", 1, "a time from 1ms to 1s"},
    {"startTickTooBig", "start-tick 4294967296", 1, "from 0 to 4294967295"},
    {"settingsLineAlone", "| Fire Ammo=0", 1, "belongs under a 'settings' statement"},
    {"settingsUnknownKind", "settings maybe", 1, "'none', 'directory', 'status CODE'"},
    {"settingWithoutSection", "setting Settings Fire Ammo = 0", 1, "setting [Section] Key = value"},
    {"faultModelUnknownKind", "fault model cinder_hoof sulks", 1, "'unknown', 'invalid', 'never-takes' or 'normal'"},
    {"faultUnknown", "fault weather", 1, "unknown fault 'weather'"},
    {"paddingUnknownKind", "padding dirty", 1, "'junk' or 'zero'"},
    {"counterNotANumber", "expect counter about 3", 1, "a whole number"},
    {"callsUnknownNative", "expect calls fireLaser 1", 1, "'fireLaser' is not a native"},
    {"explosionWithoutNear", "expect explosion at (0, 0, 0)", 1, "expected 'near'"},
    {"expectUnknown", "expect happiness", 1, "found 'happiness'"},
    {"expectRunningWithoutScript", "expect running", 1, "write 'expect script running'"},
    {"trailingWords", "player fires twice", 1, "unexpected 'twice' at the end of the line"},
    {"timeAfterRun", "run 2s\nat 3s press g", 2, "after the end of the run"},
    // Every accepted word is listed, and the nearest offered for a typo.
    {"projectionListsBothWords", "fault projection broken", 1, "'fails' or 'works'"},
    {"projectionTypo", "fault projection fials", 1, "did you mean 'fails'?"},
    {"statementTypo", "at 1s pres ctrl", 1, "did you mean 'press'?"},
    {"expectTypo", "expect transfomed", 1, "did you mean 'transformed'?"},
    {"playerWordTypo", "player postion (0, 0, 0)", 1, "did you mean 'position'?"},
    {"keyTypo", "press ctlr", 1, "did you mean 'ctrl'?"},
    {"nativeTypo", "expect calls addExplosoin 1", 1, "did you mean 'addExplosion'?"},
    {"notCounter", "expect not counter 3", 1, "'expect counter != 3'"},
    {"keyDecimalTooHigh", "press 256", 1, "unknown key '256'"},
    {"settingsBlockEndsAtAStatement", "settings\n| [Controls]\npress g\n| Hold Key=0x10", 4, "belongs under"},
    {"byteOrderMarkOnlyAtTheStart",
     "run 1s\n\xEF\xBB\xBF"
     "expect transformed",
     2, "\\xEF\\xBB\\xBFexpect"},
    {"controlByteEscaped", "teleport\x01", 1, "unknown statement 'teleport\\x01'"},
    {"brokenUtf8Escaped",
     "press \xE9"
     "t\xE9",
     1, "unknown key '\\xE9t\\xE9'"},
    // Values that mean nothing are refused with the range accepted.
    {"frameUnderAMillisecond", "frame 0.5ms", 1, "from 1ms to 1s in whole milliseconds"},
    {"frameFractionOfAMillisecond", "frame 1.5ms", 1, "in whole milliseconds"},
    {"timeFractionOfAMillisecond", "at 2.0005s press g", 1, "in whole milliseconds"},
    {"frameOverASecond", "frame 1001ms", 1, "from 1ms to 1s"},
    {"runZero", "run 0s", 1, "from 1ms to 86400s"},
    {"withinNegative", "expect light near (0, 0, 0) within -1", 1, "a number from 0 to 1000000"},
    {"fovZero", "camera fov 0", 1, "a number from 1 to 179"},
    {"fovNegative", "camera fov -50", 1, "a number from 1 to 179"},
    {"fovHuge", "camera fov 1e308", 1, "a number from 1 to 179"},
    {"coordinateBeyondAFloat", "player position (1e39, 0, 0)", 1, "a number from -1000000 to 1000000"},
    {"coordinateInfinite", "box wall (0, 0, 0) (inf, 1, 1)", 1, "a number from -1000000 to 1000000"},
    {"rotationBeyondATurn", "camera rotation (0, 0, 720)", 1, "a number from -360 to 360"},
    {"speedNegative", "player speed -3", 1, "a number from 0 to 1000"},
    {"screenPointOffScreen", "expect text 12 at (1.5, 0)", 1, "a number from 0 to 1"},
    {"settingsStatusZero", "settings status 0", 1, "a whole number from 1 to 4294967295"},
    {"calendarNegative", "calendar -5", 1, "a whole number from 0 to 253402300799"},
    {"runTwice", "run 2s\n\nrun 3s", 3, "'run' was already given on line 1"},
    {"frameTwice", "frame 20ms\nframe 16ms", 2, "'frame' was already given on line 1"},
    // A model the world does not know is a mistake, wherever a model is named.
    {"expectModelMisspelt", "at 1s expect not model cinder_hooof", 1, "unknown model 'cinder_hooof'"},
    {"expectModelNearest", "expect model cinder_hooof", 1, "did you mean 'cinder_hoof'?"},
    {"playerModelMisspelt", "player model cinder_hooof", 1, "did you mean 'cinder_hoof'?"},
    {"pedModelMisspelt", "ped b position (0, 0, 0) model cs_bandit_1", 1, "did you mean 'cs_bandit_01'?"},
    {"faultModelMisspelt", "fault model cinder_hof never-takes", 1, "did you mean 'cinder_hoof'?"},
    {"modelNotBroughtIn", "expect model a_c_horse_morgan_bay", 1, "bring it in with 'model a_c_horse_morgan_bay'"},
    {"modelBroughtInBelow", "ped h position (0, 0, 0) model mp_male\nmodel mp_male", 1, "unknown model 'mp_male'"},
    {"modelWithAt", "at 1s model mp_male", 1, "takes no 'at'"},
    {"modelWithoutName", "model", 1, "expected a model name"},
    // Words run together with a comparison.
    {"togglesJoined", "expect toggles=0", 1, "words are separated by spaces, so write 'toggles = 0'"},
    {"comparisonJoined", "expect counter >=10", 1, "words are separated by spaces, so write '>= 10'"},
    // Span checks.
    {"spanBackwards", "from 3s to 2s expect transformed", 1, "runs backwards"},
    {"spanWithoutTo", "from 3s expect transformed", 1, "expected 'to'"},
    {"alwaysBeforeAnAction", "always press g", 1, "goes only before 'expect'"},
    {"spanPastTheRun", "run 2s\nfrom 1s to 3s expect transformed", 2, "after the end of the run"},
    // Calls with their arguments, read by the native's letters.
    {"callWithoutArguments", "expect call fadeOutScreen", 1, "expected a native and its arguments"},
    {"callTooManyArguments", "expect call fadeOutScreen(1, 2)", 1, "fadeOutScreen takes 1 argument (i: "},
    {"callTooFewArguments", "expect call setPedHealth(player)", 1, "takes 3 arguments (eie: "},
    {"callUnknownNative", "expect call fireLaser(1)", 1, "'fireLaser' is not a native"},
    {"callNativeTypo", "expect call fadeOutScren(1)", 1, "did you mean 'fadeOutScreen'?"},
    {"callIntegerBeyond32Bits", "expect call fadeOutScreen(4294967296)", 1, "argument 1 of fadeOutScreen"},
    {"callFloatNotANumber", "expect call pedBonePosition(player, 0, x, 0, 0)", 1, "argument 3 of pedBonePosition"},
    {"callBooleanWord", "expect call setPedOption(player, maybe)", 1, "'0', '1', 'false' or 'true'"},
    {"callOutPointer", "expect call worldToScreen(0, 0, 0, 1, _)", 1, "an out-pointer: only '_' matches it"},
    {"callEntityWord", "expect call setPedOption(horse, 0)", 1, "an entity handle, or 'player'"},
    // A line repeated.
    {"repeatWithoutItsNumber", "repeat 3 at 1s tap g", 1, "unless it holds {n}"},
    {"repeatZeroTimes", "repeat 0 ped a{n} position (0, 0, 0)", 1, "from 1 to 100000"},
    {"repeatTooManyInAll", "repeat 60000 ped a{n} position (0, 0, 0)\nrepeat 40001 ped b{n} position (0, 0, 0)", 2,
     "would make 100001 lines in all"},
    {"repeatBadPlaceholder", "repeat 2 ped a{n*x} position (0, 0, 0)", 1, "'{n*x}' is not a repetition's number"},
    {"repeatPlaceholderUnclosed", "repeat 2 tap {n", 1, "does not close"},
    {"repeatNamesTheRepetition", "repeat 3 at {n}s camera fov {n*80}", 1,
     "in repetition 3 of 3 (n = 3): expected a vertical field of view"},
    {"repeatTwice", "repeat 2 repeat 2 ped a{n} position (0, 0, 0)", 1, "'repeat N' goes first on a line"},
    {"repeatTooManyBytes",
     "repeat 100000 expect text \"gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg"
     "ggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg"
     "ggggggg{n}\"",
     1, "bytes of lines in all"},
    {"repeatASettingsBlock", "repeat 3 at {n}s settings\n| [Settings]", 1,
     "a settings block, which takes the '|' lines below it, cannot be repeated"},
    {"repeatASetUpStatement", "repeat 2 run {n}s", 1, "'run' sets up the whole run once: it cannot be repeated"},
    // A ped's target must be a ped the file has placed.
    {"pedTargetsAnUnplacedPed", "ped a position (0, 1, 0)\nped a targets b", 2, "no ped named 'b' yet"},
};

// A megabyte-long word is echoed cut short.
TEST(ScenarioFile, ALongWordIsEchoedCutShort) {
    // FAIL() ends the test at once, so the checks on the message are reached only when the parser
    // has thrown a ScenarioError. An exception of another type is not caught here, and gtest
    // reports it as a failure.
    try {
        // 1 << 20 is 1048576, the byte count the message must give. The count has to be that of
        // the whole word, not of the part that is echoed.
        sim::parseScenario("expect " + std::string(1 << 20, 'x') + "\n", "mine.txt");
        FAIL() << "accepted";
    } catch (const sim::ScenarioError& error) {
        const std::string message = error.what();
        // The bound leaves room for the file name, the line and the explanation around the
        // shortened word, while an echo of the full megabyte would exceed it about a thousand
        // times over.
        EXPECT_LT(message.size(), 1000u);
        EXPECT_NE(message.find("xxx... (1048576 bytes)"), std::string::npos) << message;
    }
}

// Keeps the test list readable: the case's name rather than its bytes.
void PrintTo(const BadLine& bad, std::ostream* out) { *out << bad.name; }

// The fixture holds no state. Each test gets its own copy of a row, whose pointers stay valid
// because they lead to string literals.
class ScenarioFileBadLine : public ::testing::TestWithParam<BadLine> {};

// The row's text must make the parser throw. The message is then checked in three ways: its start
// gives the place, its body holds the expected words, and none of its bytes is a control byte.
TEST_P(ScenarioFileBadLine, NamesTheLineAndWhatWasExpected) {
    const BadLine& bad = GetParam();
    try {
        sim::parseScenario(bad.text, "mine.txt");
        // Prints the accepted text, since the row's name alone does not show what the parser let
        // through.
        FAIL() << "accepted: " << bad.text;
    } catch (const sim::ScenarioError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("mine.txt:" + std::to_string(bad.line) + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(bad.mentions), std::string::npos) << message;
        for (const char c : message) {
            // Where char is signed, a byte from 0x80 up is negative and would fail the comparison
            // with 0x20. As an unsigned value it passes, so the check turns away only 0x00 to 0x1F
            // and 0x7F. A line break counts among those, so the message must also be a single
            // line.
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << "a raw control byte in: " << message;
        }
    }
}

// Makes a separate test of each row, named after it, so that one mistake can be run or seen to
// fail by itself. A new row in the table needs no change here.
INSTANTIATE_TEST_SUITE_P(Mistakes, ScenarioFileBadLine, ::testing::ValuesIn(badLines),
                         [](const ::testing::TestParamInfo<BadLine>& param) { return std::string(param.param.name); });

// One file that mixes the clock's settings, a settings block, timed actions and expectations, to
// show where each kind of line ends up: in a field of the scenario, in `actions` or in
// `expectations`.
TEST(ScenarioFile, ReadsTheClockTimesAndTheSettingsBlock) {
    // The start tick is written in hex and lies 4096 below the 32-bit limit, so it would not fit a
    // signed 32-bit number. The two `at` lines use different units, and the earlier time comes
    // second.
    const sim::Scenario scenario = sim::parseScenario("frame 16ms   # a 60 Hz game\n"
                                                      "start-tick 0xFFFFF000\n"
                                                      "calendar 1700000000\n"
                                                      "settings\n"
                                                      "| [Controls]\n"
                                                      "|Hold Key=0x10\n"
                                                      "at 2.5s press ctrl\n"
                                                      "at 1200ms release ctrl\n"
                                                      "at 3s expect transformed\n"
                                                      "expect counter >= 2\n",
                                                      "mine.txt");
    EXPECT_EQ(scenario.frameMs, 16u);
    EXPECT_EQ(scenario.startTick, 0xFFFFF000u);
    EXPECT_EQ(scenario.calendarStartSeconds, 1700000000);
    // The settings block counts as one action together with its '|' lines, and the press and the
    // release are the other two. The frame, start-tick and calendar lines add none. ASSERT stops
    // the test here, so the indexing below cannot run past the end.
    ASSERT_EQ(scenario.actions.size(), 3u);
    EXPECT_FALSE(scenario.actions[0].timeMs) << "a statement without 'at' belongs to the set-up";
    EXPECT_EQ(scenario.actions[1].timeMs, 2500u);
    // The actions keep the order of the file, not of their times: 2500 ms comes before 1200 ms.
    // Code that plays them by time cannot take the list as sorted.
    EXPECT_EQ(scenario.actions[2].timeMs, 1200u);
    // The '|' lines count too: the release is the eighth line of the text, though it is only the
    // third action.
    EXPECT_EQ(scenario.actions[2].line, 8);
    ASSERT_EQ(scenario.expectations.size(), 2u);
    EXPECT_EQ(scenario.expectations[0].description, "transformed");
    EXPECT_EQ(scenario.expectations[1].description, "counter >= 2");
    EXPECT_FALSE(scenario.expectations[1].timeMs) << "checked at the end";
    // The last time named is the 3 s of an expectation, not the 2.5 s of the last key press, so
    // expectations count towards the length: 3000 + 1000 = 4000. The expectation without a time
    // adds nothing to it.
    EXPECT_EQ(scenario.runLengthMs(), 4000u) << "one second past the last time named";
    EXPECT_EQ(sim::parseScenario("at 2s press ctrl\nfrom 1s to 6s expect not transformed\n", "span.txt").runLengthMs(),
              7000u)
        << "a span's end is a time named too: a run that stopped before it would drop the span unchecked";
}

TEST(ScenarioFile, KnowsTheKeysByNameAndByCode) {
    // nullopt stands for a name that must be refused. A letter or digit has the code of its
    // upper-case ASCII character, so "g" is 0x47 and "7" is 0x37, while F1 to F12 run from 0x70 to
    // 0x7B. Codes end at one byte: 0xff is taken and 0x100 is not.
    const std::pair<const char*, std::optional<unsigned long>> cases[] = {
        {"ctrl", 0x11},
        {"Shift", 0x10},
        {"g", 0x47},
        {"T", 0x54},
        {"7", 0x37},
        {"f1", 0x70},
        {"F12", 0x7B},
        {"lmb", 0x01},
        {"0x54", 0x54},
        {"0xff", 0xFF},
        {"f13", std::nullopt},
        {"0x100", std::nullopt},
        {"gg", std::nullopt},
        {"", std::nullopt},
        // Decimal codes take two digits at least: a single digit is that digit's key.
        {"17", 0x11},
        {"07", 0x07},
        {"255", 0xFF},
        {"256", std::nullopt},
        {"1x", std::nullopt},
    };
    // EXPECT rather than ASSERT, so one wrong name does not hide the rest of the table.
    for (const auto& [name, code] : cases) {
        EXPECT_EQ(sim::keyCodeOfName(name), code) << name;
    }
    // The way back gives one fixed spelling whatever the file used: "ctrl", "17" and "0x11" all
    // lead to 0x11, which reads "Ctrl".
    EXPECT_EQ(sim::keyNameOfCode(0x11), "Ctrl");
    EXPECT_EQ(sim::keyNameOfCode(0x47), "G");
    EXPECT_EQ(sim::keyNameOfCode(0x74), "F5");
    // A code with no name of its own still gets a readable text, with its value in hex.
    EXPECT_EQ(sim::keyNameOfCode(0xC0), "key 0xC0");
}

// Lines that a modder would expect to read, each of which was refused or misread before.
TEST(ScenarioFile, ReadsWhatTheReadmePromises) {
    // Each row checks only that the text is accepted and how many actions and expectations it
    // yields. What they hold is left to the other tests, so a line read with the wrong meaning can
    // still pass here.
    const struct {
        const char* name;
        const char* text;
        // Set-up statements such as `model` and `ped` count as actions too: `modelBroughtIn` has a
        // model, a ped and a player model, which makes 3. A settings block is one action however
        // many lines it has, and a `run` line is none.
        std::size_t actions;
        std::size_t expectations;
    } cases[] = {
        {"byteOrderMark",
         "\xEF\xBB\xBF"
         "run 1s\nexpect not transformed\n",
         0, 1},
        {"commentRightAfterAWord", "press ctrl# hold it\nexpect transformed#no blank before\n", 1, 1},
        {"blankAndCommentLinesInsideSettings",
         "settings\n| [Controls]\n\n# the hold key:\n   \n| Hold Key=0x10\nexpect transformed\n", 1, 1},
        {"decimalKeyCode", "press 17\nrelease 071\n", 2, 0},
        {"notModel", "expect not model cinder_hoof\n", 0, 1},
        {"notSettings", "expect not settings directory\n", 0, 1},
        {"gameNameOfANative", "expect calls ADD_EXPLOSION 0\nexpect calls add_explosion 0\n", 0, 2},
        // The game's two player models, and one a scenario brings in for its set-up.
        {"playerThree", "player model player_three\nexpect not model player_zero\n", 1, 1},
        {"modelBroughtIn",
         "model A_C_Horse_Morgan_Bay\nped h position (0, 0, 0) model a_c_horse_morgan_bay\n"
         "at 1s player model a_c_horse_morgan_bay\nexpect not model a_c_horse_morgan_bay\n",
         3, 1},
        // A set-up statement, but one per model brought in.
        {"twoModelsBroughtIn",
         "model a_c_horse_morgan_bay\nmodel a_c_horse_arabian_white\n"
         "ped h position (0, 0, 0) model a_c_horse_arabian_white\n",
         3, 0},
    };
    // The try block is inside the loop, so a refused text fails under its own name and the
    // remaining rows still run.
    for (const auto& c : cases) {
        try {
            const sim::Scenario scenario = sim::parseScenario(c.text, "mine.txt");
            EXPECT_EQ(scenario.actions.size(), c.actions) << c.name;
            EXPECT_EQ(scenario.expectations.size(), c.expectations) << c.name;
        } catch (const sim::ScenarioError& error) {
            ADD_FAILURE() << c.name << ": " << error.what();
        }
    }
}

// The timeline and the results quote the file's words: a byte that does not print is shown escaped.
TEST(ScenarioFile, DescriptionsShowNonPrintableBytesEscaped) {
    // Model names are the world's own, so a ped's name and a text carry the bytes.
    const sim::Scenario scenario = sim::parseScenario("ped band\x01it position (0, 0, 0)\nexpect text cinder\x7Fhoof\n",
                                                      "mine.txt");
    // Both lists are checked before they are indexed: a missing entry ends the test here instead
    // of reading past the end of a vector.
    ASSERT_EQ(scenario.actions.size(), 1u);
    ASSERT_EQ(scenario.expectations.size(), 1u);
    // The single byte 0x01 from the file appears as the four characters \x01; the doubled
    // backslash is only how C++ writes one. The hex escape in the input stops by itself at the
    // 'i', which is not a hex digit.
    EXPECT_EQ(scenario.actions[0].description, "band\\x01it stands at (0, 0, 0)");
    EXPECT_EQ(scenario.expectations[0].description, "text \"cinder\\x7Fhoof\"");
}

// Words and units in any case, '#' inside a quoted text, the spans, and `expect no text` alone.
TEST(ScenarioFile, AcceptsWordsInAnyCaseQuotedHashesSpansAndTextAlone) {
    // Statements, units, a model name, the word `player` and a native's name are each written in
    // an unusual case. The first text holds a '#' inside its quotes and has a real comment after
    // them, so the reader must track the quotes to know where the line ends.
    const sim::Scenario scenario = sim::parseScenario("RUN 2S\n"
                                                      "FRAME 16MS\n"
                                                      "Player Model CINDER_HOOF\n"
                                                      "ped b position (0, 0, 0)\n"
                                                      "ped b targets PLAYER\n"
                                                      "AT 1.5S Expect Text \"# 12\" # a comment\n"
                                                      "expect no text\n"
                                                      "FROM 1S TO 1500MS expect not transformed\n"
                                                      "Always expect not invincible\n"
                                                      "expect calls ADDexplosion 0\n",
                                                      "mine.txt");
    // 2S is read as 2000 ms, so the unit's case does not matter either.
    EXPECT_EQ(scenario.lengthMs, 2000u);
    EXPECT_EQ(scenario.frameMs, 16u);
    // Five of the ten lines are expectations, and they keep the order of the file, which the
    // indexes below rely on.
    ASSERT_EQ(scenario.expectations.size(), 5u);
    EXPECT_EQ(scenario.expectations[0].description, "text \"# 12\"") << "the '#' inside the quotes is text";
    EXPECT_EQ(scenario.expectations[1].description, "no text");
    // For a span, `timeMs` holds the start and `untilMs` the end: 1S is 1000 and 1500MS is 1500. A
    // line that starts with `Always` is told apart by the `always` flag, which a plain span leaves
    // unset.
    EXPECT_EQ(scenario.expectations[2].timeMs, 1000u);
    EXPECT_EQ(scenario.expectations[2].untilMs, 1500u);
    EXPECT_FALSE(scenario.expectations[2].always);
    EXPECT_TRUE(scenario.expectations[3].always);
    // The description gives the native's name as the table spells it, not as the file does, and a
    // bare number is shown as a comparison with '='.
    EXPECT_EQ(scenario.expectations[4].description, "calls addExplosion = 0");
}

// Without a `run` line a run lasts one second past the last time named, but never over a day.
TEST(ScenarioFile, ARunWithoutARunLineLastsAtMostADay) {
    // One second past 86400 s would be 86401 s, so the limit of a day takes hold. The time named
    // lies exactly at the end of the run and is still accepted.
    EXPECT_EQ(sim::parseScenario("at 86400s press ctrl\n", "mine.txt").runLengthMs(), 86'400'000u);
    // Here the extra second is cut only in part: 86399.5 s plus one is 86400.5 s, which comes down
    // to 86400 s.
    EXPECT_EQ(sim::parseScenario("at 86399.5s press ctrl\n", "mine.txt").runLengthMs(), 86'400'000u);
    EXPECT_EQ(sim::parseScenario("from 1s to 86400s expect not transformed\n", "mine.txt").runLengthMs(), 86'400'000u);
    // Below the limit nothing is cut: 85000 s plus one second is 85001 s. A rule that rounded
    // every long run up to a day would fail here.
    EXPECT_EQ(sim::parseScenario("at 85000s press ctrl\n", "mine.txt").runLengthMs(), 85'001'000u);
}

// A time with up to three decimals of a second is read as the decimal it is written as, so no
// binary fraction can make it fall between two milliseconds: a large random sample, and the times
// that once were refused.
TEST(ScenarioFile, ReadsEveryTimeWithUpToThreeDecimalsExactly) {
    // The seed is fixed, so with one standard library each run tests the same times and a failure
    // can be repeated. Another library may draw other times from the same seed, because the
    // standard does not fix how the distributions use the generator.
    std::mt19937 random(20261217);
    // Both ends are included, so the sample may hold 0 and a whole day, the latest time the run
    // below allows.
    std::uniform_int_distribution<std::uint32_t> anyMs(0, 86'400'000);
    std::uniform_int_distribution<int> anyDecimals(0, 3);
    std::vector<std::pair<std::string, std::uint32_t>> cases = {
        {"16.1s", 16'100},      {"1.001s", 1'001},  {"258.333s", 258'333}, {"0.5s", 500},
        {"2.500s", 2'500},      {"2.5000s", 2'500}, {"1200ms", 1'200},     {"1200.00ms", 1'200},
        {"86400s", 86'400'000}, {"0s", 0},          {".25s", 250},         {"7.S", 7'000},
    };
    for (int i = 0; i < 2000; ++i) {
        const int decimals = anyDecimals(random);
        // The smallest step that can be written with that many decimals. Dividing and multiplying
        // by it cuts the time down to such a step: 258333 ms with one decimal becomes 258300,
        // written "258.3s". Without this the text would name another time than `ms`.
        const std::uint32_t step = decimals == 0 ? 1000 : decimals == 1 ? 100 : decimals == 2 ? 10 : 1;
        const std::uint32_t ms = anyMs(random) / step * step;
        std::string text = std::to_string(ms / 1000);
        // Adding 1000 keeps the leading zeros of the fraction, and substr then skips the added 1.
        // For 16050 ms with two decimals, 1050 gives "05" and the text is "16.05"; the bare
        // remainder 50 would have given "16.50".
        if (decimals > 0) text += "." + std::to_string(1000 + ms % 1000).substr(1, static_cast<std::size_t>(decimals));
        cases.emplace_back(text + "s", ms);
    }
    for (const auto& [text, ms] : cases) {
        try {
            // The run is given as a full day because a time after the end of the run is refused,
            // and the sample reaches up to 86400 s.
            const sim::Scenario scenario = sim::parseScenario("run 86400s\nat " + text + " press ctrl\n", "mine.txt");
            EXPECT_EQ(scenario.actions.at(0).timeMs, ms) << text;
        } catch (const sim::ScenarioError& error) {
            ADD_FAILURE() << text << ": " << error.what();
        }
    }
}

// A key the plug-in never reads may be checked (another program's keys share the file), but a
// note names the plug-in's nearest setting, so a typo does not pass unseen.
TEST(ScenarioFile, NotesASettingKeyThePluginDoesNotRead) {
    // The rows cover a typo in the key, a typo in the section, and a setting that is close to none
    // of the plug-in's, which gets a note without a suggestion. Case is not a typo: `[settings]
    // fire ammo` must pass in silence.
    const struct {
        const char* line;
        const char* note;  // empty: none
    } cases[] = {
        {"expect setting [Controls] Hold Kye = missing", "did you mean '[Controls] Hold Key'?"},
        {"expect setting [Contrls] Hold Key = 17", "did you mean '[Controls] Hold Key'?"},
        {"expect setting [Extra] Colour = 3", "not one of the plug-in's settings"},
        {"expect setting [Controls] Hold Key = missing", ""},
        {"expect setting [settings] fire ammo = 0", ""},
        // Writing a key: the same note, and the same silence for one of the plug-in's.
        {"setting [Control] Press Key = 0x10", "did you mean '[Controls] Press Key'?"},
        {"setting [Controls] Hold Keys = 0x10", "did you mean '[Controls] Hold Key'?"},
        {"setting [Controls] hold key = 0x10", ""},
    };
    for (const auto& c : cases) {
        const sim::Scenario scenario = sim::parseScenario(std::string("run 1s\n") + c.line + "\n", "mine.txt");
        if (*c.note == 0) {
            // The text after << is evaluated only when the check fails, that is, when there is a
            // note, so front() is not called on an empty list.
            EXPECT_TRUE(scenario.notes.empty()) << c.line << ": " << scenario.notes.front();
            continue;
        }
        ASSERT_EQ(scenario.notes.size(), 1u) << c.line;
        EXPECT_EQ(scenario.notes[0].rfind("mine.txt:2: note: ", 0), 0u) << scenario.notes[0];
        EXPECT_NE(scenario.notes[0].find(c.note), std::string::npos) << scenario.notes[0];
    }
}

// `repeat N` reads its line N times, {n} counting from 1 with an exact decimal step and offset.
TEST(ScenarioFile, RepeatsALineWithItsNumber) {
    // The number starts again at 1 for each `repeat` line, so the taps fall at 0.1, 0.2 and 0.3 s
    // whatever the line above did. The first line makes more than a thousand peds, enough to show
    // a step that drifts as it is added up.
    const sim::Scenario scenario = sim::parseScenario("repeat 1100 ped bandit{n} position ({n*0.5-1}, 40, 0)\n"
                                                      "repeat 3 at {n*0.1}s tap g\n",
                                                      "mine.txt");
    // 1100 peds and 3 taps: each repetition is an action of its own, in the order in which the
    // copies are made.
    ASSERT_EQ(scenario.actions.size(), 1103u);
    // A value rounded to zero from below is written 0, not -0.0.
    EXPECT_EQ(sim::parseScenario("repeat 9 ped p{n*0.7-6.3} position (0, 0, 0)\n", "mine.txt").actions[8].description,
              "p0.0 stands at (0, 0, 0)");
    // With n = 1, n*0.5-1 is -0.5, and with n = 1100 it is 549. The position is read back as a
    // number, so its description shows 549 with no decimals, whereas a ped's name keeps the digits
    // as they were put in.
    EXPECT_EQ(scenario.actions[0].description, "bandit1 stands at (-0.5, 40, 0)");
    EXPECT_EQ(scenario.actions[1099].description, "bandit1100 stands at (549, 40, 0)");
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(scenario.actions[1100 + i].timeMs, 100 * (i + 1));
        // Every copy keeps the line number of the `repeat` line in the file. Numbering the copies
        // instead would send a reader to a line that does not exist.
        EXPECT_EQ(scenario.actions[1100 + i].line, 2);
    }
}

// A file's lines may end in "\n", "\r\n" or a lone "\r" (as old Mac editors save): each
// reads the same, line numbers included.
TEST(ScenarioFile, ReadsEveryFormOfLineEnd) {
    for (const auto& [name, end] : {std::pair{"LF", "\n"}, std::pair{"CR LF", "\r\n"}, std::pair{"CR", "\r"}}) {
        std::string text;
        for (const char* line : {"run 2s", "# set-up", "at 1s press ctrl", "expect not transformed", ""}) {
            text.append(line).append(end);
        }
        text.append("expect transformed");
        const sim::Scenario scenario = sim::parseScenario(text, "mine.txt");
        EXPECT_EQ(scenario.lengthMs, 2000u) << name;
        ASSERT_EQ(scenario.expectations.size(), 2u) << name;
        EXPECT_EQ(scenario.expectations[0].line, 4) << name;
        EXPECT_EQ(scenario.expectations[1].line, 6) << name;
        ASSERT_EQ(scenario.actions.size(), 1u) << name;
        EXPECT_EQ(scenario.actions[0].line, 3) << name;
    }
}

// A scenario file named through a link is the file the link leads to.
TEST(ScenarioFile, ReadsAScenarioThroughALink) {
    // The folder's name is the same in every run, so whatever a broken-off run left behind is
    // removed first; otherwise creating the link would fail because it is already there. Removing
    // a folder that does not exist is no error.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "cinderhoof-scenario-link-test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The stream is a temporary, destroyed at the end of the statement, so the text is written out
    // and the file closed before the parser opens it.
    std::ofstream(folder / "mine.txt") << "run 2s\nexpect not transformed\n";
    // The link holds a bare file name, which is resolved from the link's own folder and not from
    // the working directory. If the system refuses to make the link, this call throws and the test
    // fails here.
    std::filesystem::create_symlink("mine.txt", folder / "linked.txt");
    // A refusal is caught and recorded, so that the folder is still removed below.
    try {
        EXPECT_EQ(sim::loadScenarioFile((folder / "linked.txt").string()).lengthMs, 2000u);
    } catch (const sim::ScenarioError& error) {
        ADD_FAILURE() << error.what();
    }
    std::filesystem::remove_all(folder);
}

// Notepad's "Unicode" is UTF-16 with a byte-order mark, little- or big-endian: read as its text.
TEST(ScenarioFile, ReadsUtf16WithAByteOrderMark) {
    // The text holds characters that take two, three and four bytes in UTF-8. The last one,
    // U+1F525, is a pair of units in UTF-16, so the reader must join two units into one character
    // and not convert each alone.
    const std::u16string text = u"run 2s\r\nped b\u00E9\u20AC position (0, 0, 0)\r\nexpect text \"\U0001F525\"\r\n";
    for (const bool bigEndian : {false, true}) {
        // Both marks are U+FEFF, with its high byte first or its low byte first, and they tell the
        // reader the order of the bytes in every later unit.
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t unit : text) {
            const char high = static_cast<char>(unit >> 8);
            const char low = static_cast<char>(unit & 0xFF);
            // Writes each unit in the order the mark announced. The bytes are built by hand, so
            // the result does not depend on the byte order of the machine running the test.
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
        try {
            const sim::Scenario scenario = sim::parseScenario(bytes, "mine.txt");
            EXPECT_EQ(scenario.lengthMs, 2000u);
            ASSERT_EQ(scenario.actions.size(), 1u);
            // The description carries the characters as UTF-8, unescaped: they print, unlike the
            // control bytes and broken sequences in the tests above.
            EXPECT_EQ(scenario.actions[0].description, "b\xC3\xA9\xE2\x82\xAC stands at (0, 0, 0)");
            ASSERT_EQ(scenario.expectations.size(), 1u);
            EXPECT_EQ(scenario.expectations[0].description, "text \"\xF0\x9F\x94\xA5\"");
        } catch (const sim::ScenarioError& error) {
            ADD_FAILURE() << (bigEndian ? "big-endian: " : "little-endian: ") << error.what();
        }
    }
    // One that cannot be read as UTF-16 (cut short in a character, a lone half of a pair) is named as
    // what it claims to be, with what to do.
    // Two low halves in a row read as one pair would make U+110000, beyond Unicode.
    // UTF-16 without its mark, either way round, is named as that.
    for (const std::string& bytes : {std::string("r\0u\0n\0", 6), std::string("\0r\0u\0n", 6)}) {
        // The two inputs are "run" with the low byte first and then with the high byte first.
        // Their lengths are given because a string built from the literal alone would stop at its
        // first zero byte.
        try {
            sim::parseScenario(bytes, "mine.txt");
            ADD_FAILURE() << "accepted";
        } catch (const sim::ScenarioError& error) {
            EXPECT_NE(std::string(error.what()).find("UTF-16 without a byte-order mark"), std::string::npos)
                << error.what();
        }
    }
    // The first input has five bytes after the mark, so its last unit is half missing. The second
    // has the high half D83D followed by a space instead of a low half. The third has DC00 twice:
    // worked out as a pair, that is 0x10000 + (0x400 << 10) + 0 = 0x110000, so the reader must
    // check which half comes first and not only that there are two.
    for (const std::string& bytes : {std::string("\xFF\xFEr\0u\0n", 7), std::string("\xFF\xFEr\0\x3D\xD8 \0", 8),
                                     std::string("\xFF\xFE"
                                                 "r\0\x00\xDC\x00\xDC",
                                                 8)}) {
        try {
            sim::parseScenario(bytes, "mine.txt");
            ADD_FAILURE() << "accepted";
        } catch (const sim::ScenarioError& error) {
            EXPECT_NE(std::string(error.what()).find("UTF-16"), std::string::npos) << error.what();
            // Naming the encoding is not enough: the message must also tell the user how to get a
            // file that can be read.
            EXPECT_NE(std::string(error.what()).find("save it as UTF-8"), std::string::npos) << error.what();
        }
    }
}

}  // namespace
