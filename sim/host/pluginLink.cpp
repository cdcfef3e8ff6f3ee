// Loading and unloading the plug-in linked into the simulator: what DllMain does on Windows.
#include "plugin/registration.h"
#include "sim/host/simHost.h"

namespace sim {

void loadPlugin() { attachPlugin(simulatedModule()); }

void unloadPlugin() { detachPlugin(simulatedModule()); }

}  // namespace sim
