// The generator's state. Only the script thread rolls.
#include "combat/randomRolls.h"

namespace {
std::uint32_t rollState = 1;
}

void seedRolls(std::uint32_t seed) { rollState = seed; }

std::uint32_t nextRoll() {
    rollState = rollState * 214013u + 2531011u;
    return (rollState >> 16) & 0x7FFFu;
}
