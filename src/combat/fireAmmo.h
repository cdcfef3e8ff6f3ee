// Explosive shots: while transformed, each frame the player shoots raises an explosion where the aim
// ray meets the world.
#pragma once

void applyFireAmmo();
