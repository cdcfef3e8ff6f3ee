// What a chaos run tells: each event as it is thrown (printed when verbose, the last few kept for a
// failure's report) and the first invariant it finds broken.
#pragma once

#include <cstdint>
#include <string>

#include "tests/chaos/runState.h"

namespace chaos {

void note(RunState& run, const std::string& text);
// Only the first failure counts: the run stops at the end of its frame.
void fail(RunState& run, const std::string& invariant, const std::string& detail);

std::string hex32(std::uint64_t value);

}  // namespace chaos
