// The simulator's natives table against the public facts in data/natives-ref.tsv: the same hashes,
// the same names, the same argument counts. A native the table gets wrong would let a wrong wrapper
// pass every other test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "host/invokeNative.h"
#include "sim/host/simHost.h"
#include "sim/natives/nativeTable.h"
#include "tests/support/nativesReference.h"

namespace {

struct ReferenceRow {
    std::string name;
    std::size_t paramCount = 0;
    bool variadic = false;
};

std::map<std::uint64_t, ReferenceRow> readReference() {
    std::map<std::uint64_t, ReferenceRow> rows;
    for (const std::vector<std::string>& columns : readNativesReference(CINDERHOOF_NATIVES_TSV)) {
        if (columns.size() < 6) {
            continue;
        }
        const bool variadic = columns[4].find("...") != std::string::npos;
        rows[std::stoull(columns[0], nullptr, 16)] = ReferenceRow{columns[2], variadic ? 0 : std::stoul(columns[3]),
                                                                  variadic};
    }
    return rows;
}

}  // namespace

TEST(NativeTable, HasARowForEveryReferenceNativeWithItsNameAndArgumentCount) {
    const auto reference = readReference();
    ASSERT_GE(reference.size(), 58u) << "could not read " << CINDERHOOF_NATIVES_TSV;
    EXPECT_EQ(sim::nativeRowCount(), reference.size());
    for (const auto& [hash, expected] : reference) {
        const sim::NativeRow* row = sim::findNative(hash);
        ASSERT_NE(row, nullptr) << expected.name << " has no row";
        EXPECT_EQ(row->gameName, expected.name);
        EXPECT_EQ(sim::isVariadic(*row), expected.variadic) << expected.name;
        if (!expected.variadic) {
            EXPECT_EQ(sim::fixedArgCount(*row), expected.paramCount) << expected.name;
        }
    }
}

// The lookup finds a row by a slot the hash picks: a hash that shares a row's slot without being its
// hash must still be unknown. One bit off any row's hash, each bit in turn, lands on rows' slots often.
TEST(NativeTable, AHashOneBitOffARowsIsUnknown) {
    for (std::size_t i = 0; i < sim::nativeRowCount(); ++i) {
        const std::uint64_t hash = sim::nativeRows()[i].hash;
        EXPECT_EQ(sim::findNative(hash), &sim::nativeRows()[i]);
        for (int bit = 0; bit < 64; ++bit) {
            EXPECT_EQ(sim::findNative(hash ^ (std::uint64_t{1} << bit)), nullptr)
                << sim::nativeRows()[i].wrapper << " with bit " << bit << " flipped";
        }
    }
}

TEST(NativeTable, AnUnknownHashOrAWrongArgumentCountIsAViolation) {
    sim::resetHost();
    invokeNative(0x1234567812345678ull, 1);
    ASSERT_EQ(sim::violations().size(), 1u);
    EXPECT_NE(sim::violations()[0].find("not in the simulator's natives table"), std::string::npos);

    invokeNative(0x096275889B8E0EE0ull, 5);  // playerPed takes nothing
    ASSERT_EQ(sim::violations().size(), 2u);
    EXPECT_NE(sim::violations()[1].find("playerPed (PLAYER_PED_ID) takes 0 arguments but got 1"), std::string::npos);

    invokeNative<const char*>(0xFA925AC00EB830B9ull, 10, "LITERAL_STRING", "7");  // variadic: three is fine
    EXPECT_EQ(sim::violations().size(), 2u);
    invokeNative(0xFA925AC00EB830B9ull);  // but not none
    EXPECT_EQ(sim::violations().size(), 3u);
    sim::resetHost();
}

// A modder looks a call up in the public natives reference by its name, so each call in the
// plug-in's sources carries the game's name for its hash in a comment on the line above.
TEST(NativeTable, EveryCallInThePluginNamesItsNativeAsTheGameDoes) {
    const auto reference = readReference();
    const std::regex call(R"(invokeNative(<[^>]*>)?\((0x[0-9A-Fa-f]+))");
    const std::regex comment(R"(^\s*// ([A-Z0-9_]+)\s*$)");
    int calls = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(CINDERHOOF_PLUGIN_SOURCES)) {
        if (entry.path().extension() != ".cpp") {
            continue;
        }
        std::ifstream file(entry.path());
        std::string previous;
        std::string line;
        for (int number = 1; std::getline(file, line); ++number) {
            std::smatch found;
            if (std::regex_search(line, found, call)) {
                ++calls;
                const std::string where = entry.path().filename().string() + ":" + std::to_string(number);
                const auto row = reference.find(std::stoull(found[2].str(), nullptr, 16));
                ASSERT_NE(row, reference.end()) << where << " calls a hash the reference does not know";
                std::smatch named;
                EXPECT_TRUE(std::regex_match(previous, named, comment) && named[1] == row->second.name)
                    << where << ": the line above should read // " << row->second.name;
            }
            previous = line;
        }
    }
    EXPECT_GE(calls, 58) << "found too few calls under " << CINDERHOOF_PLUGIN_SOURCES;
}
