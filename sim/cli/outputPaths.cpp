// Telling whether two paths lead to one file, so an output never replaces the scenario or another output.
#include "sim/cli/outputPaths.h"

#include <filesystem>

#include "sim/record/utf8Path.h"

namespace sim {

std::filesystem::path destinationOf(const std::string& text) {
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(utf8Path(text), error);
    for (int hops = 0; hops < 40 && std::filesystem::is_symlink(std::filesystem::symlink_status(path, error)); ++hops) {
        const std::filesystem::path target = std::filesystem::read_symlink(path, error);
        if (error) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    if (std::filesystem::equivalent(utf8Path(a), utf8Path(b), error) && !error) return true;
    return destinationOf(a) == destinationOf(b);
}

}  // namespace sim
