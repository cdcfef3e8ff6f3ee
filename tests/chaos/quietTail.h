// The end of a chaos run: the events stop, every key comes up, the faults go, and once the script is
// back in its loop its memory must stay flat over the remaining frames.
#pragma once

#include <cstdint>

#include "tests/chaos/runState.h"

namespace chaos {

void quietTail(RunState& run, std::uint64_t frames);

}  // namespace chaos
