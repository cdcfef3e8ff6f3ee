// Checks the settings-file reader against the shared table of cases (the same table the Wine
// end-to-end tests hold the real GetPrivateProfileIntA to) and the writer against Wine's output.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "sim/platform/iniFile.h"

namespace {

// Runs the settings reader and writer on text held in memory and compares the results with tables
// of expected ones. Read rows come from a tab-separated file that is loaded once, split into
// columns and decoded, and each row with text becomes a test of its own. Rows that cannot be used
// are collected as messages rather than thrown, because the table is already needed while the
// tests are being registered, before one can fail. Write cases are listed here, and since the
// writer returns the new text, its result can be fed to another write or to the reader.
struct ReadCase {
    std::string name;
    std::string file;  // decoded text, or "<none>" / "<directory>"
    std::string section;
    std::string key;
    std::int32_t fallback = 0;
    std::uint32_t expected = 0;
};

// Shows a case by its name in test output instead of its bytes.
[[maybe_unused]] void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

// Good rows and complaints are kept side by side, so one malformed row does not stop the others
// from being tested.
struct CaseTable {
    std::vector<ReadCase> cases;
    std::vector<std::string> problems;  // malformed rows, reported by TableIsWellFormed
};

// The file column writes line breaks and tabs as \n, \r and \t, since the table itself is
// tab-separated and one row per line.
std::string decodeFile(const std::string& field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // At the last character there is no next one; the zero matches none of the escape letters,
        // so a trailing backslash is kept as it is.
        const char next = i + 1 < field.size() ? field[i + 1] : '\0';
        // Only these three pairs are escapes, and a backslash cannot itself be escaped: two
        // backslashes followed by n give one backslash and a line break.
        if (field[i] == '\\' && (next == 'n' || next == 'r' || next == 't')) {
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : '\t';
            // Steps over the letter as well, or it would be copied after the character it stands
            // for.
            ++i;
        } else {
            out += field[i];
        }
    }
    return out;
}

std::vector<std::string> splitTabs(const std::string& line) {
    // Starts with one empty field, so a line with n tabs gives n + 1 fields and empty columns keep
    // their place: a, tab, tab, b gives "a", "" and "b".
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

CaseTable loadTable() {
    CaseTable table;
    const std::string path = std::string(CINDERHOOF_TEST_DATA_DIR) + "/settings-cases.tsv";
    std::ifstream in(path);
    // Without the file the table has no rows, but the message makes TableIsWellFormed fail instead
    // of the read tests quietly vanishing.
    if (!in) {
        table.problems.push_back("cannot open " + path);
        return table;
    }
    std::string line;
    std::getline(in, line);
    // A wrong header is only noted; the rows below it are still read by position.
    if (line != "name\tfile\tsection\tkey\tdefault\texpected") table.problems.push_back("bad header: " + line);
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = splitTabs(line);
        // A blank line is reported too, as it splits into a single field.
        if (fields.size() != 6) {
            table.problems.push_back("not 6 columns: " + line);
            continue;
        }
        try {
            // Both numbers are read as decimal in 64 bits, so that a value too large for 32 bits
            // is seen by the check below and not cut down by the casts. An expected value of -1
            // wraps to the largest 64-bit number and is refused there as well.
            const long long fallback = std::stoll(fields[4]);
            const unsigned long long expected = std::stoull(fields[5]);
            if (fallback < INT32_MIN || fallback > INT32_MAX || expected > UINT32_MAX)
                throw std::out_of_range("32 bits");
            table.cases.push_back({fields[0], decodeFile(fields[1]), fields[2], fields[3],
                                   static_cast<std::int32_t>(fallback), static_cast<std::uint32_t>(expected)});
        } catch (const std::exception&) {
            // Catches both the exceptions of the number parsing and the range error thrown above;
            // the loop then goes on with the next row.
            table.problems.push_back("bad number: " + line);
        }
    }
    return table;
}

const CaseTable& table() {
    // Loaded on first use, whether by the test registration or by a test, and kept until the
    // program ends, so references to its rows stay valid.
    static const CaseTable loaded = loadTable();
    return loaded;
}

TEST(SettingsCases, TableIsWellFormed) {
    for (const std::string& problem : table().problems) ADD_FAILURE() << problem;
    // A floor on the number of rows, so that a table cut short by mistake cannot pass with only a
    // few cases.
    EXPECT_GE(table().cases.size(), 40u);
    std::set<std::string> names;
    for (const ReadCase& c : table().cases) {
        // Names become GoogleTest parameter names, which must be unique within the suite and made
        // of characters valid in a test name.
        EXPECT_TRUE(names.insert(c.name).second) << "duplicate name " << c.name;
        // The cast is needed because isalnum is undefined for a negative value, which a plain char
        // may hold.
        for (const char ch : c.name) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch))) << "bad name " << c.name;
    }
}

class SettingsRead : public testing::TestWithParam<ReadCase> {};

TEST_P(SettingsRead, MatchesGetPrivateProfileInt) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(sim::iniReadInt(c.file, c.section, c.key, c.fallback), c.expected);
}

// No file and a directory are told apart before any text is read, by the platform backend; those
// rows run through readSetting in settingsTest.cpp and against the real reader under Wine.
std::vector<ReadCase> rowsWithText() {
    std::vector<ReadCase> rows;
    for (const ReadCase& c : table().cases) {
        if (c.file != "<none>" && c.file != "<directory>") {
            rows.push_back(c);
        }
    }
    return rows;
}

// Evaluated when GoogleTest registers the tests, which is before any test body has run.
INSTANTIATE_TEST_SUITE_P(Table, SettingsRead, testing::ValuesIn(rowsWithText()),
                         [](const testing::TestParamInfo<ReadCase>& row) { return row.param.name; });

// The order of sections and keys matters: it is the order in which the entries are written in the
// test below. The text is also the starting point of the first write case.
const char* const defaultSettings = "[Settings]\r\nMuzzle Fire=1\r\nHooves Fire=1\r\nFire Ammo=1\r\n"
                                    "[Controls]\r\nHold Key=0x11\r\nPress Key=0x47\r\nSpit Bullets=0x54\r\n";

TEST(SettingsWrite, DefaultsIntoEmptyFileReadBack) {
    struct Entry {
        const char* section;
        const char* key;
        const char* value;
        std::uint32_t number;
    };
    const Entry entries[] = {
        {"Settings", "Muzzle Fire", "1", 1},     {"Settings", "Hooves Fire", "1", 1},
        {"Settings", "Fire Ammo", "1", 1},       {"Controls", "Hold Key", "0x11", 0x11},
        {"Controls", "Press Key", "0x47", 0x47}, {"Controls", "Spit Bullets", "0x54", 0x54},
    };
    std::string text;
    // Each result is the input of the next write, starting from empty text, so this covers
    // creating a section as well as adding to it.
    for (const Entry& e : entries) text = sim::iniWriteString(text, e.section, e.key, e.value);
    EXPECT_EQ(text, defaultSettings);
    // The fallback of 1000 equals none of the expected numbers, so a key that is not found cannot
    // pass by chance.
    for (const Entry& e : entries) EXPECT_EQ(sim::iniReadInt(text, e.section, e.key, 1000), e.number) << e.key;
}

struct WriteCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// Each result is what Wine 8's WritePrivateProfileStringA leaves in the file: it loads the whole
// file and writes it back tidied, without blank lines and with CRLF line ends.
const WriteCase writeCases[] = {
    {"overwriteKeepsOtherLines", defaultSettings, "Controls", "Press Key", "0x48",
     "[Settings]\r\nMuzzle Fire=1\r\nHooves Fire=1\r\nFire Ammo=1\r\n"
     "[Controls]\r\nHold Key=0x11\r\nPress Key=0x48\r\nSpit Bullets=0x54\r\n"},
    {"sameKeyInSecondSectionStaysSeparate", "[Settings]\r\nHold Key=5\r\n[Controls]\r\nHold Key=6\r\n", "Controls",
     "Hold Key", "0x11", "[Settings]\r\nHold Key=5\r\n[Controls]\r\nHold Key=0x11\r\n"},
    {"sameKeyInFirstSectionStaysSeparate", "[Settings]\r\nHold Key=5\r\n[Controls]\r\nHold Key=6\r\n", "Settings",
     "Hold Key", "7", "[Settings]\r\nHold Key=7\r\n[Controls]\r\nHold Key=6\r\n"},
    {"existingNamesMatchInAnyCase", "[controls]\r\nhold key=0x11\r\n", "CONTROLS", "Hold Key", "0x12",
     "[controls]\r\nhold key=0x12\r\n"},
    {"newKeyGoesAtEndOfItsSection", "[Settings]\nMuzzle Fire=1\n\n[Controls]\nHold Key=0x11\n", "Settings", "Fire Ammo",
     "1", "[Settings]\r\nMuzzle Fire=1\r\nFire Ammo=1\r\n[Controls]\r\nHold Key=0x11\r\n"},
    {"newSectionAfterLastLineWithoutBreak", "[Settings]\nFire Ammo=1", "Controls", "Hold Key", "0x11",
     "[Settings]\r\nFire Ammo=1\r\n[Controls]\r\nHold Key=0x11\r\n"},
    {"sameValueLeavesTextAsItWas", "[Settings]\n Fire Ammo = 1 \n\n", "Settings", "Fire Ammo", "1",
     "[Settings]\n Fire Ammo = 1 \n\n"},
    {"blanksBeforeValueDropped", "", "Controls", "Hold Key", " \t0x11 ", "[Controls]\r\nHold Key=0x11 \r\n"},
    {"newNamesKeepTrailingBlanks", "", " Controls ", " Hold Key ", "0x11", "[Controls ]\r\nHold Key =0x11\r\n"},
    {"blanksAroundNamesIgnoredWhenFound", "[Controls]\nHold Key=1\n", " Controls ", "\tHold Key ", "0x11",
     "[Controls]\r\nHold Key=0x11\r\n"},
    {"linesTidied", "  [ Controls ] ; keys \n  ; a = b \n Press Key = 2 \n", "Controls", "Hold Key", "0x11",
     "[Controls]\r\n; a=b\r\nPress Key=2\r\nHold Key=0x11\r\n"},
    {"firstOfTwoSameSectionsGetsTheKey", "[Controls]\nHold Key=1\n[Controls]\nPress Key=2\n", "Controls", "Press Key",
     "3", "[Controls]\r\nHold Key=1\r\nPress Key=3\r\n[Controls]\r\nPress Key=2\r\n"},
    {"keyWithoutEqualsGetsValue", "[Controls]\nHold Key\n", "Controls", "Hold Key", "0x11",
     "[Controls]\r\nHold Key=0x11\r\n"},
    {"emptyValueWritten", "[Controls]\nHold Key=0x11\n", "Controls", "Hold Key", "", "[Controls]\r\nHold Key=\r\n"},
    {"keysBeforeFirstSectionStay", "Hold Key=1\n[Controls]\n", "Controls", "Hold Key", "2",
     "Hold Key=1\r\n[Controls]\r\nHold Key=2\r\n"},
    {"utf8MarkKept", "\xEF\xBB\xBF[Controls]\nHold Key=1\n", "Controls", "Hold Key", "2",
     "\xEF\xBB\xBF[Controls]\r\nHold Key=2\r\n"},
};

class SettingsWriteCase : public testing::TestWithParam<WriteCase> {};

// The whole text is compared, line ends included. In sameValueLeavesTextAsItWas nothing changes,
// so blanks, the empty line and bare line feeds all stay, while linesTidied adds a key and has
// every other line rewritten too.
TEST_P(SettingsWriteCase, MatchesWine) {
    const WriteCase& c = GetParam();
    EXPECT_EQ(sim::iniWriteString(c.before, c.section, c.key, c.value), c.after);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsWriteCase, testing::ValuesIn(writeCases),
                         [](const testing::TestParamInfo<WriteCase>& row) { return std::string(row.param.name); });

TEST(SettingsReadText, SkipsUtf8Mark) {
    // The bracket ends the last hex escape; a hex digit directly after it would be taken as part
    // of the byte.
    const char* const text = "\xEF\xBB\xBF[Controls]\r\nHold Key=0x11\r\n";
    // The expected 0x11 is 17, so the fallback of 84 would show that the section behind the mark
    // was not found.
    EXPECT_EQ(sim::iniReadInt(text, "Controls", "Hold Key", 84), 0x11u);
}

}  // namespace
