// Telling whether two paths lead to one file, so an output never replaces the scenario or another output.
#include "sim/cli/outputPaths.h"

#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "sim/record/utf8Path.h"

namespace sim {

namespace {

// The slash that ends each prefix keeps a neighbour such as /device/out from matching; the folder
// /dev itself does not match either.
bool inStreamFolder(const std::filesystem::path& path) {
    const std::string text = path.generic_string();
    return text.starts_with("/dev/") || text.starts_with("/proc/");
}

}  // namespace

bool isStreamPath(const std::string& path) {
    std::error_code error;
    // Normalised by spelling alone: /dev/../tmp/x counts as /tmp/x, while /dev/stdout is not
    // followed to what it leads to.
    return inStreamFolder(std::filesystem::absolute(utf8Path(path), error).lexically_normal());
}

bool isOwnOutput(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    struct stat file {};
    // Since stat follows links, a path matches whenever it leads to the same device and inode as
    // descriptor 1 or 2; a path that does not exist yet never matches.
    if (::stat(path.c_str(), &file) != 0) return false;
    for (const int descriptor : {1, 2}) {
        struct stat own {};
        if (::fstat(descriptor, &own) == 0 && own.st_dev == file.st_dev && own.st_ino == file.st_ino) return true;
    }
    return false;
#endif
}

std::filesystem::path destinationOf(const std::string& text) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(utf8Path(text), error);
    if (inStreamFolder(path.lexically_normal())) return path.lexically_normal();
    // Followed by hand so that a last link with a missing target still gives that target; the
    // limit of 40 ends a ring of links.
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)); ++hops) {
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) break;
        // A relative target counts from the link's own folder: /a/out leading to ../b/x gives
        // /a/../b/x.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // Finds hard links too, which have different destinations; files not made yet are left to the
    // comparison below.
    if (std::filesystem::equivalent(utf8Path(a), utf8Path(b), error) && !error) return true;
    return destinationOf(a) == destinationOf(b);
}

}  // namespace sim
