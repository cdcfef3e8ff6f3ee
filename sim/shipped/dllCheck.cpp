// Reading a DLL's headers without loading it: a folder, a device, a file that is no DLL, a 32-bit
// one, a program, or one cut short (a copy that stopped early) is told in words, not as a loader's
// error number.
#include "sim/shipped/dllCheck.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "sim/record/inputFile.h"
#include "sim/record/printableText.h"

namespace sim {

// Tells the first thing that keeps a file from being a loadable 64-bit DLL, or returns an empty
// string. The checks go from the kind of path to the headers and then the sections, and their
// order matters: each length check covers the offsets that later steps read.
std::string dllProblem(const std::string& path) {
    const std::string shown = printable(path);
    switch (inputKind(path)) {
        case InputKind::missing:
            return shown + ": there is no such file: check the path (the DLL you built is usually "
                           "build/windows/Cinderhoof.asi)";
        case InputKind::directory: return shown + ": is a directory, not a DLL: name the Cinderhoof.asi inside it";
        case InputKind::special:
            return shown + ": is not a regular file (a device, a pipe or a socket): name the Cinderhoof.asi you built";
        case InputKind::regular: break;
    }
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Reading through the buffer's iterators sets no state on the stream, so a failure seen at
    // this point is that of opening the file.
    if (!file && !file.eof()) return shown + ": cannot read the file: check its permissions";
    // Goes through unsigned char so that bytes from 0x80 up do not turn negative. It checks no
    // bounds; the caller must have done so.
    const auto byte = [&bytes](std::size_t at) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]));
    };
    // Lowest byte first: 64 86 in the file reads as 0x8664.
    const auto word = [&byte](std::size_t at) { return byte(at) | byte(at + 1) << 8u; };
    const auto dword = [&word](std::size_t at) { return word(at) | word(at + 2) << 16u; };
    std::string notPe = shown + " is not a Windows DLL (no PE header): name the Cinderhoof.asi you built";
    // With 0x40 bytes present, the four at 0x3c can be read.
    if (bytes.size() < 0x40 || bytes[0] != 'M' || bytes[1] != 'Z') return notPe;
    const std::size_t pe = dword(0x3c);
    // The first test keeps the subtraction from wrapping. The 24 bytes are the signature and the
    // file header, which cover every read up to pe + 23.
    if (pe > bytes.size() || bytes.size() - pe < 24 || bytes.compare(pe, 4, std::string("PE\0\0", 4)) != 0) {
        return notPe;
    }
    const std::size_t machine = word(pe + 4);
    if (machine == 0x14c) {
        return shown + " is a 32-bit DLL; the game and its script host are 64-bit: build it with the 64-bit "
                       "compiler (the windows preset's x86_64-w64-mingw32)";
    }
    if (machine != 0x8664) {
        char text[160];
        std::snprintf(text, sizeof text, " is built for machine 0x%04zx, not x86-64: build it with the windows preset",
                      machine);
        return shown + text;
    }
    if ((word(pe + 22) & 0x2000u) == 0) return shown + " is a program, not a DLL: name the Cinderhoof.asi you built";
    // Every section's bytes must be in the file: a copy cut short loads nowhere.
    const std::size_t sections = word(pe + 6);
    const std::size_t table = pe + 24 + word(pe + 20);
    // A section header takes 40 bytes. With pe at 128, an optional header of 240 and 3 sections,
    // the table starts at 392 and at least 512 bytes are needed.
    std::size_t needed = table + sections * 40;
    // Stops at the first header the file does not hold; needed is then already larger than the
    // file.
    for (std::size_t i = 0; i < sections && table + i * 40 + 40 <= bytes.size(); ++i) {
        const std::size_t section = table + i * 40;
        const std::size_t size = dword(section + 16);
        // A section without bytes in the file is skipped, whatever its offset says. The maximum is
        // taken because sections need not be in file order.
        if (size != 0) needed = std::max(needed, dword(section + 20) + size);
    }
    if (needed > bytes.size()) {
        return shown + " is cut short: it has " + std::to_string(bytes.size()) + " bytes, its headers describe " +
               std::to_string(needed) + ": copy or build it again";
    }
    return {};
}

}  // namespace sim
