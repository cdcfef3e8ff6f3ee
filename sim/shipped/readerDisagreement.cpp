// What a difference between Windows' profile reader and the simulated INI rules says, once each.
#include "sim/shipped/readerDisagreement.h"

#include "sim/record/printableText.h"

namespace sim::shipped {

std::string readerDisagreement(std::set<std::string>& told, const std::string& section, const std::string& key,
                               std::int32_t fallback, const std::optional<std::string>& text, std::uint32_t windows,
                               std::uint32_t simulated) {
    if (simulated == windows) return {};
    // The two answers are not part of this key, so a repeat with the same section, key, default
    // and text stays silent even if they change. A missing file counts as \x01, which sets it
    // apart from an empty one.
    const std::string seen = section + '\n' + key + '\n' + text.value_or("\x01") + '\n' + std::to_string(fallback);
    // One insert both tests and remembers: second is false when the key was there already.
    if (!told.insert(seen).second) return {};
    return "Windows reads [" + section + "] " + key + " as " + std::to_string(windows) +
           " where the simulator's INI rules (sim/platform/iniFile.cpp) read " + std::to_string(simulated) +
           "; the settings file " +
           (text ? "reads \"" + printable(*text) + "\"" : std::string("is missing or a directory")) +
           ": the simulated rules need fixing";
}

}  // namespace sim::shipped
