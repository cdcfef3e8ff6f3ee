// Scheduling the run's events at the moments the script can meet them.
#include "tests/chaos/eventTiming.h"

#include <utility>

#include "sim/host/simHost.h"

namespace chaos {

// Runs an action at once or queues it for a later moment, and looks at the quiet flag when a
// queued action comes due, not when it is queued. Queued actions hold run by reference, so it must
// outlive them.
void later(RunState& run, std::uint64_t frames, std::function<void()> fn) {
    sim::atFrame(sim::hostFrame() + frames, [&run, action = std::move(fn)] {
        if (!run.quiet) {
            action();
        }
    });
}

void midFrame(RunState& run, std::function<void()> fn) {
    run.midFrameActions.add(sim::hostFrame() + 1, 1 + run.random.below(24), [&run, action = std::move(fn)] {
        if (!run.quiet) {
            action();
        }
    });
}

void atSomeMoment(RunState& run, std::function<void()> fn, std::uint64_t frames) {
    switch (run.random.below(3)) {
        // Runs straight away, without consulting the quiet flag.
        case 0: fn(); break;
        case 1: later(run, frames, std::move(fn)); break;
        default: midFrame(run, std::move(fn)); break;
    }
}

}  // namespace chaos
