// The plug-in's sine, cosine and square root, built once natively and once as the DLL is, compared
// bit for bit: over a dense grid of angles (grid, then compare), or as digests of any range of
// float bit patterns (digest), which is how the run over every float was made.
#include <bit>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "combat/floatFunctions.h"

namespace {

// Degrees from -720 to 720 in steps of 0.001, as the aim ray turns degrees into radians.
constexpr int gridHalf = 720000;
// The extra one is the angle 0 between the two halves: 1440001 angles, with index 0 at -720
// degrees, 720000 at 0 and 1440000 at 720.
constexpr int gridSize = 2 * gridHalf + 1;
constexpr int functionCount = 3;
// The order must match the slots that resultsOf fills, because the reports pick a name by the same
// index.
const char* const functionNames[functionCount] = {"sine", "cosine", "square root"};

// Whole numbers up to 720000 fit a float exactly, so only the division rounds. Index 720500 gives
// 500 / 1000 = 0.5 degrees.
float gridDegrees(int index) { return static_cast<float>(index - gridHalf) / 1000.0f; }
float gridRadians(int index) { return gridDegrees(index) * 0.017453292f; }

// The three results for one argument; the square root is taken of the angle's size.
void resultsOf(float radians, std::uint32_t (&results)[functionCount]) {
    // Results are kept as bit patterns, so that 0 and -0, which compare equal as floats, count as
    // different.
    results[0] = std::bit_cast<std::uint32_t>(sineOf(radians));
    results[1] = std::bit_cast<std::uint32_t>(cosineOf(radians));
    results[2] = std::bit_cast<std::uint32_t>(squareRootOf(std::fabs(radians)));
}

// The file is bare 32-bit words without a header, three per angle in index order, 17280012 bytes
// in all. The angles are not stored, so both builds must use the same grid constants.
int writeGrid(const char* path) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "floatSweep: cannot write %s: %s\n", path, std::strerror(errno));
        return 2;
    }
    std::vector<std::uint32_t> all(static_cast<std::size_t>(gridSize) * functionCount);
    for (int i = 0; i < gridSize; ++i) {
        std::uint32_t results[functionCount];
        resultsOf(gridRadians(i), results);
        std::memcpy(&all[static_cast<std::size_t>(i) * functionCount], results, sizeof results);
    }
    const bool written = std::fwrite(all.data(), sizeof(std::uint32_t), all.size(), file) == all.size();
    // fclose comes first in the condition so that the file is closed even after a short write; it
    // can also report an error from flushing buffered data.
    if (std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "floatSweep: could not write all of %s\n", path);
        return 2;
    }
    return 0;
}

bool readGrid(const char* path, std::vector<std::uint32_t>& all) {
    all.assign(static_cast<std::size_t>(gridSize) * functionCount, 0);
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "floatSweep: cannot read %s: %s\n", path, std::strerror(errno));
        return false;
    }
    // Reading one byte past the last word must meet the end of the file, so a grid that is too
    // long is refused as well as one that is too short.
    const bool whole = std::fread(all.data(), sizeof(std::uint32_t), all.size(), file) == all.size() &&
                       std::fgetc(file) == EOF;
    std::fclose(file);
    if (!whole) {
        std::fprintf(stderr, "floatSweep: %s is not a whole grid of %d angles; make it again\n", path, gridSize);
    }
    return whole;
}

int compareGrids(const char* nativePath, const char* windowsPath) {
    std::vector<std::uint32_t> native;
    std::vector<std::uint32_t> windows;
    if (!readGrid(nativePath, native) || !readGrid(windowsPath, windows)) {
        return 2;
    }
    int differences[functionCount] = {};
    for (int i = 0; i < gridSize; ++i) {
        for (int f = 0; f < functionCount; ++f) {
            // Same layout as writeGrid: the cosine of angle 2 is at 2 * 3 + 1 = 7.
            const std::size_t at = static_cast<std::size_t>(i) * functionCount + static_cast<std::size_t>(f);
            if (native[at] == windows[at]) {
                continue;
            }
            // Every difference is counted, but only the first five of each function are printed.
            if (++differences[f] <= 5) {
                std::printf("%s of %.3f degrees (%a radians): native %a, DLL's build %a\n", functionNames[f],
                            static_cast<double>(gridDegrees(i)), static_cast<double>(gridRadians(i)),
                            static_cast<double>(std::bit_cast<float>(native[at])),
                            static_cast<double>(std::bit_cast<float>(windows[at])));
            }
        }
    }
    int total = 0;
    for (int f = 0; f < functionCount; ++f) {
        std::printf("%s: %d of %d angles differ\n", functionNames[f], differences[f], gridSize);
        total += differences[f];
    }
    // The exit status is 1 for grids that differ, apart from the 2 returned when a grid could not
    // be read.
    if (total != 0) {
        std::printf("the native build and the DLL's build compute differently: see src/combat/floatFunctions.cpp\n");
        return 1;
    }
    std::printf("the same bits in both builds for every angle from -720 to 720 degrees in steps of 0.001\n");
    return 0;
}

// FNV-1a over each function's results, in order of the argument's bit pattern.
int printDigests(std::uint32_t first, std::uint32_t last) {
    std::uint64_t digests[functionCount];
    for (std::uint64_t& digest : digests) {
        digest = 0xcbf29ce484222325u;
    }
    // The counter is 64 bits wide because last may be ffffffff: a 32-bit counter would wrap to 0
    // and the loop would never end.
    for (std::uint64_t bits = first; bits <= last; ++bits) {
        std::uint32_t results[functionCount];
        resultsOf(std::bit_cast<float>(static_cast<std::uint32_t>(bits)), results);
        for (int f = 0; f < functionCount; ++f) {
            // Each step mixes in a whole 32-bit result, and the product wraps modulo 2^64. The
            // digest depends on order and starts afresh on each call, so two digests are
            // comparable only for the same FIRST and LAST.
            digests[f] = (digests[f] ^ results[f]) * 0x100000001b3u;
        }
    }
    std::printf("floats 0x%08" PRIx32 " to 0x%08" PRIx32 ":", first, last);
    for (int f = 0; f < functionCount; ++f) {
        std::printf(" %s %016" PRIx64, functionNames[f], digests[f]);
    }
    std::printf("\n");
    return 0;
}

int usage() {
    std::fprintf(stderr, "usage: floatSweep grid FILE | compare NATIVE_FILE DLL_BUILD_FILE | digest FIRST LAST\n"
                         "  (FIRST and LAST are float bit patterns in hex, 0 to ffffffff)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "grid") == 0) {
        return writeGrid(argv[2]);
    }
    if (argc == 4 && std::strcmp(argv[1], "compare") == 0) {
        return compareGrids(argv[2], argv[3]);
    }
    if (argc == 4 && std::strcmp(argv[1], "digest") == 0) {
        // Parsed in 64 bits so that a value above ffffffff is still visible to the check below,
        // before the casts to 32 bits would cut it down.
        const unsigned long long first = std::strtoull(argv[2], nullptr, 16);
        const unsigned long long last = std::strtoull(argv[3], nullptr, 16);
        // Both ends are included, so equal values are accepted and digest a single float.
        if (first > last || last > 0xFFFFFFFFu) {
            return usage();
        }
        return printDigests(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last));
    }
    // An unknown mode or a wrong number of arguments ends here, with status 2.
    return usage();
}
