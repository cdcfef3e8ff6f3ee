// A Wine program that does nothing but stay: it keeps a prefix's server in use while the Wine suite
// runs (so the server never quits between two cases), and stands for a user's own program left
// running in another prefix, which the suite must leave alone.
// Usage: wine_wait FILE: runs until FILE (a Unix path) is gone; FILE.running exists while it does.
#include <windows.h>

#include <cstdio>
#include <string>

#include "tests/wine/windowsPath.h"

namespace {

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::printf("usage: wine_wait FILE (runs until FILE is removed)\n");
        return 2;
    }
    const std::string file = windowsPath(argv[1]);
    const std::string running = file + ".running";
    if (!exists(file)) {
        std::printf("wine_wait: %s does not exist: create it first, then remove it to end this program\n", argv[1]);
        return 2;
    }
    // Written once this process is up, and so connected to its prefix's server.
    const HANDLE mark = CreateFileA(running.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (mark == INVALID_HANDLE_VALUE) {
        std::printf("wine_wait: could not create %s.running (error %lu): is its folder writable?\n", argv[1],
                    GetLastError());
        return 2;
    }
    CloseHandle(mark);
    while (exists(file)) {
        Sleep(100);
    }
    DeleteFileA(running.c_str());
    return 0;
}
