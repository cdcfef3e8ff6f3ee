// The event stream's generators, one file each: keys (keyEvents.cpp), the settings file
// (settingsEvents.cpp), peds (pedEvents.cpp), the player and the scene (playerEvents.cpp) and the
// game's faults (faultEvents.cpp). Each draws from the run's random stream in a fixed order, so a
// seed always throws the same events.
#pragma once

#include <string>

#include "tests/chaos/runState.h"

namespace chaos {

void keyEvents(RunState& run);
void settingsEvents(RunState& run);
void editEvents(RunState& run);
void pedEvents(RunState& run);
void playerEvents(RunState& run);
void faultEvents(RunState& run);

// The settings file the plug-in meets at start-up: none, a valid one, garbage, a directory, or
// (rarely) one whose status query fails.
void startingSettings(RunState& run);
void writeSettings(RunState& run, const std::string& text);
// A key let go, and dropped from the keys the run holds down.
void keyUp(RunState& run, unsigned long key, const char* why);

}  // namespace chaos
