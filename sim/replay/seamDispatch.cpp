// The native cinderhoof-sim's seams: each plug-in call of a host or platform function arrives here
// under the linker's --wrap name and goes on to the layer chosen for the run.
#include "sim/replay/seamDispatch.h"

#include "diagnostic/realSeams.h"
#include "diagnostic/recorder.h"
#include "sim/replay/replaySession.h"

namespace sim::replay {
namespace {

// Read afresh on entry to each wrapper below, so one variable steers all the seams together. The
// simulator value is the one the macro's switch breaks on, which leads to the real form; a run
// that chooses nothing therefore reaches the simulator's own host and platform.
SeamLayer layer = SeamLayer::simulator;

}  // namespace

// Takes effect from the next seam call on and carries nothing over from the layer used before.
// Choose the layer before the plug-in makes its first call: a change midway would leave, say, a
// handler registered with one layer and unregistered with another.
void useSeamLayer(SeamLayer chosen) { layer = chosen; }

}  // namespace sim::replay

using sim::replay::SeamLayer;

// Each seam goes to the replay's form, the recorder's, or the simulator's own.
extern "C" {
#define SEAM(name, form, result, parameters, arguments)                         \
    result wrap##form parameters __asm__("__wrap_" #name);                      \
    result wrap##form parameters {                                              \
        switch (sim::replay::layer) {                                           \
            case SeamLayer::replay: return sim::replay::replay##form arguments; \
            case SeamLayer::recorder: return recorded##form arguments;          \
            case SeamLayer::simulator: break;                                   \
        }                                                                       \
        return real##form arguments;                                            \
    }
#include "diagnostic/seamList.h"
}
