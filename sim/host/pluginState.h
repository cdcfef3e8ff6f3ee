// The plug-in's process-wide state put back as a fresh load of the library would find it, so one
// run, test or benchmark never inherits another's.
#pragma once

namespace sim {

// The script's record, every key record and its lock, the last start-up error and the roll state.
void resetPluginState();

}  // namespace sim
