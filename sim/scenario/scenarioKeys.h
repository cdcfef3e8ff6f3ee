// The names a scenario file gives keys, and the names the timeline prints for them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Windows virtual-key codes by the names a scenario may use ("ctrl", "g", "f5", "lmb"), or by code
// in hex ("0x47") or in decimal with at least two digits ("71", "07": a single digit names the
// digit's key), and back.
std::optional<unsigned long> keyCodeOfName(const std::string& name);
std::string keyNameOfCode(unsigned long code);
// The key names besides letters, digits and f1 to f12.
std::vector<std::string_view> keyNames();

}  // namespace sim
