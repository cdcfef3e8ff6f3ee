// The DLL check on a DLL made here, header by header: every section's bytes, up to the end of its
// raw data (not of its memory image), must be in the file, and a link is read as what it leads to.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "sim/shipped/dllCheck.h"

namespace {

void put(std::string& bytes, std::size_t at, std::uint32_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
}

// A 64-bit DLL of two sections: code whose memory image (0x5000 bytes, mostly zeroes) is far
// larger than its 0x200 bytes in the file at 0x400, and relocations whose 0x10 bytes are padded to
// 0x200 in the file at 0x600. The file ends at 0x800.
std::string twoSectionDll() {
    std::string bytes(0x800, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    const std::size_t pe = 0x80;
    put(bytes, 0x3c, pe, 4);
    bytes.replace(pe, 4, std::string("PE\0\0", 4));
    put(bytes, pe + 4, 0x8664, 2);   // x86-64
    put(bytes, pe + 6, 2, 2);        // sections
    put(bytes, pe + 20, 0xF0, 2);    // the optional header's size
    put(bytes, pe + 22, 0x2022, 2);  // a DLL
    const std::size_t table = pe + 24 + 0xF0;
    const struct {
        const char* name;
        std::uint32_t virtualSize, rawSize, rawAt;
    } sections[] = {{".text", 0x5000, 0x200, 0x400}, {".reloc", 0x10, 0x200, 0x600}};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::size_t at = table + i * 40;
        bytes.replace(at, std::string(sections[i].name).size(), sections[i].name);
        put(bytes, at + 8, sections[i].virtualSize, 4);
        put(bytes, at + 16, sections[i].rawSize, 4);
        put(bytes, at + 20, sections[i].rawAt, 4);
    }
    return bytes;
}

TEST(DllCheck, EverySectionsRawBytesMustBeInTheFile) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "cinderhoof-dll-check-test";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const struct {
        const char* name;
        std::size_t length;
        std::string problem;  // empty: none
    } cases[] = {
        {"whole", 0x800, ""},
        {"cut in the relocations' padding", 0x700,
         "is cut short: it has 1792 bytes, its headers describe 2048: copy or build it again"},
        {"cut in the code", 0x500, "is cut short: it has 1280 bytes, its headers describe 2048"},
    };
    const std::string dll = twoSectionDll();
    for (const auto& c : cases) {
        const std::filesystem::path path = folder / "Cinderhoof.asi";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << dll.substr(0, c.length);
        const std::string problem = sim::dllProblem(path.string());
        if (c.problem.empty()) {
            EXPECT_EQ(problem, "") << c.name;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
        }
    }
    // Through a link, the DLL it leads to.
    std::ofstream(folder / "Cinderhoof.asi", std::ios::binary | std::ios::trunc) << dll;
    std::filesystem::create_symlink("Cinderhoof.asi", folder / "linked.asi");
    EXPECT_EQ(sim::dllProblem((folder / "linked.asi").string()), "");
    std::filesystem::remove_all(folder);
}

}  // namespace
