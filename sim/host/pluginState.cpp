// Resetting the plug-in's globals to their initial values.
#include "sim/host/pluginState.h"

#include "combat/randomRolls.h"
#include "input/keyStateTable.h"
#include "input/settings.h"
#include "state/scriptState.h"

namespace sim {

void resetPluginState() {
    scriptState = ScriptState{};
    for (std::uint32_t key = 0; key < keyTableSize; ++key) {
        keyStateTable.records[key] = KeyRecord{};
        keyStateTable.busy[key].store(false);
    }
    startupError = StartupError{};
    seedRolls(1);  // the roll state's initial value; every roll reseeds it anyway
}

}  // namespace sim
