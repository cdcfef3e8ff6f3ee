// Native wrappers used by more than one part of the plug-in. Each is one native call.
#pragma once

#include <cstdint>

#include "host/vec3.h"

// The bone index of the player's body point: the body flame burns there and spat bullets leave it.
constexpr int playerBodyBone = 117;

// The player's ped. Fetched afresh wherever it is needed: the game hands out a new handle when the
// player's model changes, so a handle kept across a wait may be stale.
int playerPed();
std::uint32_t hashOfName(const char* name);
std::uint32_t entityModel(int entity);
bool entityExists(int entity);
Vec3 cameraPosition();
void addExplosion(float x, float y, float z, int type, float damageScale);
