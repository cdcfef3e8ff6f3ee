// What the game leaves in the parts of its answers' slots that the answer does not use. A 32-bit
// result or out-parameter (an integer, a boolean, a handle, a hash, a float) is the low half of its
// 8-byte slot, and the game may leave anything in the high half; slots it does not answer in at all
// hold whatever was there. The simulated game leaves them zero unless asked for junk (a scenario's
// `padding junk`, an event of the chaos run), so that a reader taking the whole slot is caught.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/natives/nativeTable.h"

namespace sim {

// The junk: this in a high half, and in both halves of a slot the answer leaves unused.
constexpr std::uint32_t junkHalf = 0xDEADBEEF;

// Fills every unused half of a call's answer with junk, after the handler has answered: of the
// result's slots (resultSlots of them) and of the slots each out-pointer argument points to.
void padWithJunk(const NativeRow& row, const std::uint64_t* args, std::uint64_t* results, std::size_t resultSlots);

}  // namespace sim
