// Native wrappers used by more than one part of the plug-in. Each is one native call, defined here
// whole, so that the wrapper is written once and the compiler may inline it into its caller.
#pragma once

#include <cstdint>

#include "host/invokeNative.h"
#include "host/vec3.h"

// The bone index of the player's body point: the body flame burns there and spat bullets leave it.
constexpr int playerBodyBone = 117;

// The player's ped. Fetched afresh wherever it is needed: the game hands out a new handle when the
// player's model changes, so a handle kept across a wait may be stale.
inline int playerPed() { return invokeNative<Native::playerPed, int>(); }

inline std::uint32_t hashOfName(const char* name) { return invokeNative<Native::hashOfName, std::uint32_t>(name); }

inline std::uint32_t entityModel(int entity) { return invokeNative<Native::entityModel, std::uint32_t>(entity); }

inline bool entityExists(int entity) { return invokeNative<Native::entityExists, bool>(entity); }

inline Vec3 cameraPosition() { return invokeNative<Native::cameraPosition, Vec3>(); }

// The last three arguments are always audible, invisible and no camera shake.
inline void addExplosion(float x, float y, float z, int type, float damageScale) {
    invokeNative<Native::addExplosion>(x, y, z, type, damageScale, 1, 1, 0.0f);
}
