// Explosive shots: while transformed, each frame the player shoots raises an explosion where the aim
// ray meets the world.
#pragma once

// The game's explosion type for the shots' explosions.
constexpr int fireAmmoExplosionType = 30;

void applyFireAmmo();
