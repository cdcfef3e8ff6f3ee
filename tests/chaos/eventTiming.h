// When an event lands: now, at the start of a later frame (after the clock has moved, before the
// script's turn), or in the middle of the next frame, between two of the script's native calls.
// Once the run has gone quiet, nothing scheduled earlier happens any more.
#pragma once

#include <cstdint>
#include <functional>

#include "tests/chaos/runState.h"

namespace chaos {

void later(RunState& run, std::uint64_t frames, std::function<void()> fn);
// In the next frame once the script has made a few native calls, or at the frame's end when it
// makes fewer.
void midFrame(RunState& run, std::function<void()> fn);
// One of the three, chosen by the random stream; frames is the delay when it is "later".
void atSomeMoment(RunState& run, std::function<void()> fn, std::uint64_t frames);

}  // namespace chaos
