// Keeping the plug-in's state from its native calls.
#include "sim/shipped/stateFromCalls.h"

#include "state/scriptState.h"

namespace sim::shipped {

void StateFromCalls::record(const TraceRecord& record) {
    calls_.read(record);
    const PluginReading& now = calls_.now();
    scriptState.transformed = now.transformed;
    scriptState.bodyFlame = now.bodyFlame;
    scriptState.muzzleFlame = now.muzzleFlame;
    scriptState.bulletCount = now.counter;
}

}  // namespace sim::shipped
