// The texts the chaos run writes into the settings file: the plug-in's own defaults, valid files with
// odd values, garbage, and how one is shown in the event log.
#pragma once

#include <string>

#include "tests/chaos/chaosRandom.h"

namespace chaos {

// The file the plug-in writes when it finds none.
std::string defaultSettingsText();
// Both sections in either order, a key now and then missing, values valid, odd or broken; mostly
// the default keys, so that toggles and spitting keep happening.
std::string randomValidSettings(Random& random);
std::string randomGarbage(Random& random);
// Garbage, the defaults or a valid file.
std::string randomSettings(Random& random);
// Its size and its first bytes, the unprintable ones escaped.
std::string shown(const std::string& text);

}  // namespace chaos
