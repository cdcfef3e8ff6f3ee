// The settings file: created once with the defaults when absent, never touched when present,
// read afresh on every use; a status failure other than absence stops the script before its loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "input/settings.h"
#include "sim/platform/iniFile.h"
#include "sim/platform/simFiles.h"
#include "tests/support/pluginFixture.h"
#include "tests/support/settingsCases.h"

namespace {

// Each test puts the simulated file system into one state, calls ensureSettingsFile or
// readSetting, and checks what came back. Writes are judged by the simulator's log of profile
// writes, and a failed start by the shared startupError record. Tests that go through several
// states call sim::resetFiles before setting up the next, so that neither the files nor the logged
// writes of one state count towards another.
class SettingsTest : public PluginTest {};

// The writes a new file is made with: each row of the table with its default, in order.
std::vector<std::string> defaultWrites() {
    std::vector<std::string> writes;
    for (const SettingRow& row : settingTable) {
        writes.push_back(std::string(row.section) + "/" + row.key + "=" + defaultText(row).text);
    }
    return writes;
}

// The default file as the docs show it, in a block of its own: its lines, indented or not.
std::vector<std::string> defaultFileLines() {
    std::vector<std::string> lines;
    std::istringstream text(sim::defaultSettingsFile());
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line.substr(0, line.size() - 1));  // without the "\r"
    }
    return lines;
}

}  // namespace

TEST_F(SettingsTest, AMissingFileIsCreatedWithTheDefaultsInOrder) {
    ASSERT_TRUE(ensureSettingsFile());
    EXPECT_EQ(sim::profileWrites(), defaultWrites());
    EXPECT_EQ(sim::fileText("Cinderhoof.ini"), sim::defaultSettingsFile());
    const auto text = sim::fileText("Cinderhoof.ini");
    ASSERT_TRUE(text.has_value());
    EXPECT_LT(text->find("[Settings]"), text->find("[Controls]")) << *text;
    EXPECT_EQ(readSetting("Controls", "Press Key", 0), 0x47u);
}

TEST_F(SettingsTest, EveryStatusCodeThatMeansAbsentLeadsToTheDefaultsBeingWritten) {
    for (const std::uint32_t code : {2u, 3u, 53u, 123u, 267u}) {
        sim::resetFiles();
        sim::failStatus(settingsPath, code);
        EXPECT_TRUE(ensureSettingsFile()) << "code " << code;
        EXPECT_EQ(sim::profileWrites().size(), std::size(settingTable)) << "code " << code;
    }
}

TEST_F(SettingsTest, APresentFileOrDirectoryIsNeverWritten) {
    sim::putFile("Cinderhoof.ini", "");
    EXPECT_TRUE(ensureSettingsFile());
    EXPECT_TRUE(sim::profileWrites().empty()) << "not even the keys an empty file lacks";
    // The key is missing from the empty file, so the result is the fallback passed in.
    EXPECT_EQ(readSetting("Settings", "Fire Ammo", 1), 1u);

    sim::resetFiles();
    sim::putDirectory("Cinderhoof.ini");
    EXPECT_TRUE(ensureSettingsFile());
    EXPECT_TRUE(sim::profileWrites().empty());
    EXPECT_EQ(readSetting("Controls", "Hold Key", 17), 17u) << "a directory reads as the defaults";
}

TEST_F(SettingsTest, AnyOtherStatusFailureIsAStartupErrorThatWritesNothing) {
    // The path is given a failure that is not one of the absent codes, so the file must not be
    // taken for missing and created.
    sim::failStatus(settingsPath, 5);
    EXPECT_FALSE(ensureSettingsFile());
    EXPECT_TRUE(sim::profileWrites().empty());
    EXPECT_STREQ(startupError.operation, "exists");
    EXPECT_EQ(startupError.code, 5u);
    EXPECT_STREQ(startupError.message, "Access is denied.");
    EXPECT_STREQ(startupError.path, "./Cinderhoof.ini");
}

TEST_F(SettingsTest, EachReadIsOneProfileReadOfTheFileAsItIsNow) {
    sim::putFile("Cinderhoof.ini", settingsText("Hold Key=0x11\r\n"));
    const auto before = sim::profileReadCount();
    EXPECT_EQ(readSetting("Controls", "Hold Key", 17), 0x11u);
    // 0x10 is 16, which differs from the fallback 17, so the next read passes only if it sees the
    // rewritten file.
    sim::putFile("Cinderhoof.ini", settingsText("Hold Key=0x10\r\n"));
    EXPECT_EQ(readSetting("Controls", "Hold Key", 17), 0x10u) << "no caching";
    sim::removePath("Cinderhoof.ini");
    EXPECT_EQ(readSetting("Controls", "Hold Key", 17), 17u) << "a deleted file reads as the defaults";
    // Three readSetting calls, three profile reads: the one on the deleted file counts too.
    EXPECT_EQ(sim::profileReadCount() - before, 3u);
}

// The same table the Wine suite runs against the real Windows reader.
TEST_F(SettingsTest, TheSharedSettingsCasesReadTheSameThroughThePlatform) {
    const auto cases = readSettingsCases(std::string(CINDERHOOF_TEST_DATA_DIR) + "/settings-cases.tsv");
    // Stops here on a short table, since the loop below would pass without checking anything if it
    // were empty.
    ASSERT_GE(cases.size(), 12u) << "tests/data/settings-cases.tsv is missing or short";
    for (const SettingsCase& c : cases) {
        sim::resetFiles();
        if (c.directory) {
            sim::putDirectory("Cinderhoof.ini");
        } else if (!c.noFile) {
            // When noFile is set neither branch runs, and the path stays absent after the reset.
            sim::putFile("Cinderhoof.ini", c.fileText);
        }
        EXPECT_EQ(readSetting(c.section.c_str(), c.key.c_str(), c.fallback), c.expected) << "case " << c.name;
    }
}

// The players' README.txt is the one place the settings are listed (the other docs point to it). It
// shows the default file as it is written, whole and line for line in one indented block, and gives
// every setting its line of the list with its default: "Hold Key       0x11 (Ctrl)  the key to ...".
TEST(SettingsDocs, ThePlayersReadmeShowsTheDefaultFileAndListsEverySetting) {
    std::ifstream file(std::filesystem::path(CINDERHOOF_PLUGIN_SOURCES) / ".." / "docs" / "README.txt");
    ASSERT_TRUE(file) << "cannot read docs/README.txt";
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        const std::size_t first = line.find_first_not_of(' ');
        lines.push_back(first == std::string::npos ? "" : line.substr(first));
    }
    const std::vector<std::string> expected = defaultFileLines();
    EXPECT_NE(std::search(lines.begin(), lines.end(), expected.begin(), expected.end()), lines.end())
        << "docs/README.txt does not show the default file as the plug-in writes it:\n"
        << sim::defaultSettingsFile();
    for (const SettingRow& row : settingTable) {
        // The key, a gap of two spaces or more, then the default as the file writes it.
        const std::string key = row.key;
        const std::string value = defaultText(row).text;
        const bool listed = std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            const std::size_t gapEnd = line.find_first_not_of(' ', key.size());
            if (line.rfind(key + "  ", 0) != 0 || gapEnd == std::string::npos) {
                return false;
            }
            const std::string rest = line.substr(gapEnd);
            return rest.rfind(value, 0) == 0 && (rest.size() == value.size() || rest[value.size()] == ' ');
        });
        EXPECT_TRUE(listed) << "docs/README.txt's list of settings has no line for " << key << " with its default "
                            << value << " (its key, two spaces or more, then " << value << ")";
    }
}
