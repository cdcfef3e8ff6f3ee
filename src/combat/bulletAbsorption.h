// Bullets that other peds land within one unit of the transformed player raise the bullet counter,
// by a roll seeded from the calendar second, up to 1000.
#pragma once

#include <cstdint>

constexpr std::int32_t bulletCap = 1000;
// An impact counts when it lies within one unit of the player (the square of the distance).
constexpr float impactRadiusSquared = 1.0f;
constexpr int pedScanCapacity = 1024;

void absorbBullets();
