// The pseudo-random generator of the Windows C run time, written out so that every platform rolls
// the same numbers: state = state * 214013 + 2531011, value = bits 16 to 30 of the new state.
#pragma once

#include <cstdint>

void seedRolls(std::uint32_t seed);

// 0 to 32767.
std::uint32_t nextRoll();
