// The Windows backend's own answers under Wine, without the host: the status query through a link
// to a folder, and the system's error text as the start-up error shows it.
// Usage: wine_platform FOLDER, where FOLDER holds Cinderhoof.ini, a Unix link to a folder beside it
// (Wine shows such a link as a reparse point, as Windows shows a directory link or junction).
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "tests/wine/windowsPath.h"

namespace {

int failed = 0;

void check(bool ok, const std::string& what) {
    if (!ok) {
        ++failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: wine_platform FOLDER (a folder holding Cinderhoof.ini, a link to a folder)\n");
        return 2;
    }
    const std::string folder = windowsPath(argv[1]);

    // Opening a folder needs backup semantics; without them the link's target answers 5 (access
    // denied), which the plug-in reports as a start-up error, and the script never runs.
    const std::uint32_t linkStatus = platformFileStatus((folder + "\\Cinderhoof.ini").c_str());
    check(linkStatus == 0, "a link to a folder named Cinderhoof.ini answered " + std::to_string(linkStatus) +
                               " instead of 0 (it exists)");
    const std::uint32_t missingStatus = platformFileStatus((folder + "\\no such file.ini").c_str());
    check(missingStatus == 2, "a missing file answered " + std::to_string(missingStatus) + " instead of 2");

    // The text goes into one line of the start-up error, so no line break may trail it.
    for (const std::uint32_t code : {2u, 3u, 5u, 32u}) {
        char text[256];
        platformErrorMessage(code, text, sizeof text);
        const std::size_t length = std::strlen(text);
        check(length > 0, "no text for error " + std::to_string(code));
        check(length == 0 || (text[length - 1] != '\n' && text[length - 1] != '\r' && text[length - 1] != ' '),
              "the text of error " + std::to_string(code) + " ends in a line break or a space: \"" + text + "\"");
    }
    std::printf(failed == 0 ? "PASSED\n" : "%d FAILED\n", failed);
    return failed == 0 ? 0 : 1;
}
