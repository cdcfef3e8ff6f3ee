// Running one frame of a chaos run and checking it: the world trimmed, the frame played, the
// simulator's own violations, the plug-in's heap use, then the account and the frame's invariants.
#pragma once

#include "tests/chaos/runState.h"

namespace chaos {

void runOneFrame(RunState& run);

}  // namespace chaos
