// Windows' profile reader against the simulated INI rules, read by read under `run --asi`: what a
// difference says, told once for each key, default and file text rather than at every frame.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace sim::shipped {

// The violation for a read the two readers answer differently (text: the settings file's, none
// when it is missing or a directory), or empty when they agree or the same difference was told
// already; told remembers what was.
std::string readerDisagreement(std::set<std::string>& told, const std::string& section, const std::string& key,
                               std::int32_t fallback, const std::optional<std::string>& text, std::uint32_t windows,
                               std::uint32_t simulated);

}  // namespace sim::shipped
