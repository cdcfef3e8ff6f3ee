// `expect call NAME(ARGS)` and `expect no call NAME(ARGS)`: a native's calls matched argument by
// argument, each compared as the native's row of the natives list types it.
#pragma once

#include <string>

#include "sim/scenario/scenarioStatement.h"

namespace sim {

// Reads the rest of the line. A call expected over a span or the whole run is checked once, at its
// end, so this places that check itself and hands back an empty one; every other form is handed
// back to be placed as the line says.
Check readCallExpectation(Line& line, const std::string& word, bool negated);

}  // namespace sim
