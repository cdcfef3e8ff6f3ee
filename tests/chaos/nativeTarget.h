// The chaos run's native target: the plug-in linked into the simulator, its game folder in memory.
#pragma once

#include "tests/chaos/chaosTarget.h"

namespace chaos {

Target& nativeTarget();

}  // namespace chaos
