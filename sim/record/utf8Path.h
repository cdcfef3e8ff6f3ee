// A path given as UTF-8 bytes (every path the command line and the scenario reader pass around) as
// a filesystem path: on Windows a narrow string would be read in another code page.
#pragma once

#include <filesystem>
#include <string_view>

namespace sim {

inline std::filesystem::path utf8Path(std::string_view text) {
    // char and char8_t share their representation; the cast only names the bytes UTF-8.
    return {std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size())};
}

}  // namespace sim
