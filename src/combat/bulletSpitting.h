// Holding the spit key fires absorbed bullets back along the aim ray, at most one attempt per 100 ms.
#pragma once

#include <cstdint>

constexpr std::uint32_t spitCooldownMs = 100;

// The per-frame test: key held, bullets left, cooldown over.
void handleSpitKey();

// One attempt: a bullet is used only when the aim ray hits something.
void spitBullet();
