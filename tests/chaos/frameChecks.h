// The invariants checked after every frame of a chaos run: the account of the plug-in's record, where
// the script stopped and what it did there, and the model slots.
#pragma once

#include <optional>

#include "tests/chaos/modelSlots.h"
#include "tests/chaos/runState.h"

namespace chaos {

// The count its absorptions and spits add up to stays within 0 and 1000; where the target shows
// the plug-in's own record, the account matches it.
void checkAccount(RunState& run, const std::optional<PluginRecord>& record);
// The frame's calls from the script's park, and the model slots against their state before it.
void checkFrame(RunState& run, const Slots& before);

}  // namespace chaos
