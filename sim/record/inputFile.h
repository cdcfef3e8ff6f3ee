// What a path a user names as an input (a scenario file, a DLL) turns out to be, so that each
// reader can say in its own words why it cannot read it.
#pragma once

#include <filesystem>
#include <string>

#include "sim/record/utf8Path.h"

namespace sim {

enum class InputKind { missing, directory, special, regular };

// A special file is a device, a pipe or a socket. Links are followed.
inline InputKind inputKind(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(utf8Path(path), error);
    if (!std::filesystem::exists(status)) return InputKind::missing;
    if (std::filesystem::is_directory(status)) return InputKind::directory;
    if (!std::filesystem::is_regular_file(status)) return InputKind::special;
    return InputKind::regular;
}

}  // namespace sim
