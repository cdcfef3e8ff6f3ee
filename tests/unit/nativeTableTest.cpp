// The natives' list against the public facts in data/natives-ref.tsv: the same hashes, the same
// names, the same argument and result types. A native the list gets wrong would let a wrong wrapper
// pass every other test, since the compiler checks each wrapper's arguments against the list.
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
    std::string letters;  // the list's letters for the reference's parameter types
    char result = '?';
};

// The list's letter for each of the reference's types; '?' for a type the list has no letter for.
char letterOf(const std::string& type) {
    static const std::map<std::string, char> letters = {
        {"float", 'f'},  {"int", 'i'},     {"Player", 'i'},   {"ScrHandle", 'i'},   {"Hash", 'u'},
        {"BOOL", 'b'},   {"Entity", 'e'},  {"Ped", 'e'},      {"const char*", 's'}, {"BOOL*", 'p'},
        {"float*", 'p'}, {"Entity*", 'p'}, {"Vector3*", 'v'}, {"...", '.'}};
    const auto found = letters.find(type);
    return found == letters.end() ? '?' : found->second;
}

char resultOf(const std::string& type) {
    if (type == "void") return 'n';
    if (type == "Vector3") return '3';
    if (type == "const char*") return 't';
    return '1';
}

std::map<std::uint64_t, ReferenceRow> readReference() {
    std::map<std::uint64_t, ReferenceRow> rows;
    for (const std::vector<std::string>& columns : readNativesReference(CINDERHOOF_NATIVES_TSV)) {
        if (columns.size() < 6) {
            continue;
        }
        ReferenceRow row{columns[2], "", resultOf(columns[5])};
        std::istringstream params(columns[4]);
        for (std::string param; std::getline(params, param, ';');) {
            // "const char* animDict": the type is all but the last word; "..." stands alone.
            const std::size_t space = param.rfind(' ');
            row.letters += letterOf(space == std::string::npos ? param : param.substr(0, space));
        }
        rows[std::stoull(columns[0], nullptr, 16)] = row;
    }
    return rows;
}

}  // namespace

TEST(NativeTable, HasARowForEveryReferenceNativeWithItsNameArgumentsAndResult) {
    const auto reference = readReference();
    ASSERT_GE(reference.size(), 58u) << "could not read " << CINDERHOOF_NATIVES_TSV;
    EXPECT_EQ(sim::nativeRowCount(), reference.size());
    for (const auto& [hash, expected] : reference) {
        const sim::NativeRow* row = sim::findNative(hash);
        ASSERT_NE(row, nullptr) << expected.name << " has no row";
        EXPECT_EQ(row->gameName, expected.name);
        EXPECT_EQ(row->argTypes, expected.letters) << expected.name;
        EXPECT_EQ(nativeShape(row->id).result, expected.result) << expected.name;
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

// A failed comparison of natives shows their names.
TEST(NativeTable, ANativeIsPrintedByItsName) {
    EXPECT_EQ(testing::PrintToString(Native::pedMountB), "pedMountB");
    EXPECT_EQ(testing::PrintToString(static_cast<Native>(250)), "native #250");
    EXPECT_EQ(testing::PrintToString(sim::Event::keyDown), "keyDown");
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

// The hash is written once, in the natives' list: every call in the plug-in's sources names its row
// (invokeNative<Native::...>), so a wrapper cannot call a hash the list does not hold.
TEST(NativeTable, NoCallInThePluginWritesAHash) {
    const auto reference = readReference();
    const std::regex hash(R"(0x[0-9A-Fa-f]{16})");
    int wrappers = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(CINDERHOOF_PLUGIN_SOURCES)) {
        if (entry.path().filename() == "nativeList.h") {
            continue;
        }
        std::ifstream file(entry.path());
        std::string line;
        for (int number = 1; std::getline(file, line); ++number) {
            wrappers += line.find("invokeNative<Native::") != std::string::npos ? 1 : 0;
            std::smatch found;
            EXPECT_FALSE(std::regex_search(line, found, hash) &&
                         reference.contains(std::stoull(found[0].str(), nullptr, 16)))
                << entry.path().filename().string() << ":" << number << " writes a native's hash: name its row of "
                << "src/host/nativeList.h instead, invokeNative<Native::NAME>(...)\n  " << line;
        }
    }
    EXPECT_GE(wrappers, 58) << "found too few wrappers under " << CINDERHOOF_PLUGIN_SOURCES;
}
