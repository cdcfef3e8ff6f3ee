// The settings file's status query on Windows, driven with the answers Windows gives for plain files,
// directories, symbolic links and junctions (followed or dangling) and errors; and what start-up makes
// of each status: present, absent (the defaults are written) or a start-up error.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "input/settings.h"
#include "platform/fileStatusFromAnswers.h"
#include "sim/platform/simFiles.h"
#include "tests/support/pluginFixture.h"

namespace {

// dwFileAttributes values as Windows reports them.
constexpr std::uint32_t directoryAttribute = 0x10;
constexpr std::uint32_t archiveAttribute = 0x20;
constexpr std::uint32_t recallOnDataAccessAttribute = 0x400000;  // a cloud file not yet downloaded

// What the scripted open of a link's target answers, and how often it was asked and for which path.
OpenAnswer scriptedOpen{};
int opens = 0;
std::string openedPath;

// The function has no state of its own, so what it answers and what it records go through the
// three variables above, which the test's loop sets anew for each case.
OpenAnswer openScripted(const char* path) {
    ++opens;
    openedPath = path;
    return scriptedOpen;
}

// Present and Absent both let start-up go on and differ only in whether the defaults are written.
// StartupError stops it with nothing written.
enum class Outcome { Present, Absent, StartupError };

class FileStatusTest : public PluginTest {};

}  // namespace

// Each row runs in two halves: the scripted answers are turned into a status, then that same
// status is given to the simulated files and start-up runs on it.
TEST_F(FileStatusTest, LinksAndJunctionsAreFollowedSoOnlyAMissingTargetCountsAsAbsent) {
    struct Case {
        const char* name;
        AttributesAnswer attributes;
        // Where the target must not be opened, this answer contradicts the expected status: a
        // plain file has a failing target with error 5, a missing one a target that opens. Code
        // that used it by mistake would return the wrong status.
        OpenAnswer target;  // what opening the target answers, when it is asked
        bool targetOpened;
        // 0 when something is there, otherwise the error code of the query that failed. A dangling
        // link's attributes read without error, yet opening its target fails with 2, so the status
        // is 2.
        std::uint32_t status;
        Outcome outcome;
    };
    constexpr std::uint32_t link = reparsePointAttribute;
    // Of the codes here, 2, 3 and 53 must count as absent, while 5 and 1921 must stop start-up,
    // whether the code comes from the path itself or from a link's target.
    const Case cases[] = {
        {"a plain file", {true, archiveAttribute, 0}, {false, 5}, false, 0, Outcome::Present},
        {"a directory", {true, directoryAttribute, 0}, {false, 5}, false, 0, Outcome::Present},
        {"nothing there", {false, 0, 2}, {true, 0}, false, 2, Outcome::Absent},
        {"a missing folder on the way", {false, 0, 3}, {true, 0}, false, 3, Outcome::Absent},
        {"access denied to the path itself", {false, 0, 5}, {true, 0}, false, 5, Outcome::StartupError},
        {"a symbolic link to a file", {true, link | archiveAttribute, 0}, {true, 0}, true, 0, Outcome::Present},
        {"a symbolic link to a directory", {true, link | directoryAttribute, 0}, {true, 0}, true, 0, Outcome::Present},
        {"a junction", {true, link | directoryAttribute, 0}, {true, 0}, true, 0, Outcome::Present},
        {"a dangling symbolic link", {true, link | archiveAttribute, 0}, {false, 2}, true, 2, Outcome::Absent},
        {"a symbolic link into a folder that is gone",
         {true, link | archiveAttribute, 0},
         {false, 3},
         true,
         3,
         Outcome::Absent},
        {"a dangling junction", {true, link | directoryAttribute, 0}, {false, 2}, true, 2, Outcome::Absent},
        {"a junction onto a drive that is gone",
         {true, link | directoryAttribute, 0},
         {false, 3},
         true,
         3,
         Outcome::Absent},
        {"a symbolic link to a share that cannot be reached",
         {true, link | archiveAttribute, 0},
         {false, 53},
         true,
         53,
         Outcome::Absent},
        {"a symbolic link whose target is denied",
         {true, link | archiveAttribute, 0},
         {false, 5},
         true,
         5,
         Outcome::StartupError},
        {"a symbolic link that loops back on itself",
         {true, link | archiveAttribute, 0},
         {false, 1921},
         true,
         1921,
         Outcome::StartupError},
        {"a cloud file, a reparse point of another kind",
         {true, link | archiveAttribute | recallOnDataAccessAttribute, 0},
         {true, 0},
         true,
         0,
         Outcome::Present},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scriptedOpen = c.target;
        // The count is compared with exactly 0 or 1 below, so calls from an earlier row must not
        // add up.
        opens = 0;
        openedPath.clear();
        const std::uint32_t status = fileStatusFromAnswers(settingsPath, c.attributes, openScripted);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(opens, c.targetOpened ? 1 : 0) << "the target is opened for a reparse point only";
        if (c.targetOpened) {
            // The open is given the link's own path, not a target worked out beforehand; Windows
            // follows the link while opening.
            EXPECT_EQ(openedPath, settingsPath);
        }

        // Start-up as the platform reports that status.
        sim::resetFiles();
        // Cleared so that the code and operation checked below can only come from this row's
        // start-up.
        startupError = StartupError{};
        if (status == 0) {
            // An empty file is enough: start-up must take it as present and write no defaults into
            // it.
            sim::putFile("Cinderhoof.ini", "");
        } else {
            sim::failStatus(settingsPath, status);
        }
        const bool started = ensureSettingsFile();
        switch (c.outcome) {
            case Outcome::Present:
                EXPECT_TRUE(started);
                EXPECT_TRUE(sim::profileWrites().empty()) << "a present file is never written";
                break;
            case Outcome::Absent:
                EXPECT_TRUE(started);
                // One write for each entry of settingTable, so a setting left out of the defaults
                // shows here.
                EXPECT_EQ(sim::profileWrites().size(), std::size(settingTable)) << "the defaults are written";
                break;
            case Outcome::StartupError:
                EXPECT_FALSE(started);
                EXPECT_TRUE(sim::profileWrites().empty());
                // The code must arrive unchanged, so a looping link is reported as 1921 and not as
                // some general failure.
                EXPECT_EQ(startupError.code, c.status);
                EXPECT_STREQ(startupError.operation, "exists");
                break;
        }
    }
}
