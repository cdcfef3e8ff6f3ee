// The marks of the transformed state, kept up every transformed frame, and taken away again every
// frame the player is not transformed.
#pragma once

// The two flames differ in size only: one on the body, one on the weapon's muzzle.
constexpr float bodyFlameScale = 0.7f;
constexpr float muzzleFlameScale = 0.1f;
// The mount's config flag that sets its hooves burning.
constexpr int burningHoovesFlag = 207;

// Body flame, light, invincibility, hooves, muzzle flame, per-frame ped flag. May wait frames for
// the effect asset.
void transformedUpkeep();

// Stops both flames, clears invincibility and the mount's flag. Never waits.
void untransformedCleanup();

// Waits frame by frame until the game reports the asset "core" ready; returns a last check of it.
// It never asks the game to load the asset.
bool waitForEffectAsset();
