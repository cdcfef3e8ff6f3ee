// A difference between Windows' profile reader and the simulated INI rules under `run --asi`: told
// once for each key, default and settings file text, so a second text that disagrees is told too.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "sim/shipped/readerDisagreement.h"

namespace {

// Plays a sequence of INI reads through sim::shipped::readerDisagreement, each with the answer
// Windows gave and the one the simulated rules gave. The told set carries over from call to call,
// so the cases depend on their order. A difference not told before comes back as a message;
// agreement or a repeat comes back as an empty string.
TEST(ReaderDisagreement, ToldOnceForEachKeyDefaultAndFileText) {
    const std::optional<std::string> first = "[Controls]\nHold Key=0x10\n";
    const std::optional<std::string> second = "[Controls]\nHold Key=0x10 \n";
    const struct {
        const char* read = nullptr;
        const char* key = nullptr;
        std::int32_t fallback = 0;
        // No value means there is no settings file. That counts as different from the second text,
        // so the last case is told again.
        std::optional<std::string> text;
        std::uint32_t windows = 0;
        std::uint32_t simulated = 0;
        bool told = false;
    } reads[] = {
        {"readers agree", "Hold Key", 17, first, 16, 16, false},
        {"a first difference", "Hold Key", 17, first, 16, 17, true},
        {"the same again, a frame later", "Hold Key", 17, first, 16, 17, false},
        {"another text of the file", "Hold Key", 17, second, 16, 17, true},
        {"another default", "Hold Key", 18, second, 16, 17, true},
        {"another key", "Toggle Key", 71, second, 16, 17, true},
        {"no file", "Toggle Key", 71, std::nullopt, 16, 17, true},
    };
    std::set<std::string> told;
    for (const auto& r : reads) {
        const std::string said = sim::shipped::readerDisagreement(told, "Controls", r.key, r.fallback, r.text,
                                                                  r.windows, r.simulated);
        EXPECT_EQ(!said.empty(), r.told) << r.read << ": " << said;
    }
    // The new default 5 makes this read new to told, so the full wording comes back. Line feeds
    // are shown as \x0A, which keeps the message on one line.
    EXPECT_EQ(
        sim::shipped::readerDisagreement(told, "Controls", "Hold Key", 5, first, 16, 17),
        "Windows reads [Controls] Hold Key as 16 where the simulator's INI rules (sim/platform/iniFile.cpp) "
        "read 17; the settings file reads \"[Controls]\\x0AHold Key=0x10\\x0A\": the simulated rules need fixing");
}

}  // namespace
