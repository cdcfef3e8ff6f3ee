// The handlers that play the game's part for each native, grouped by concern in the files beside
// this one: actorNatives.cpp (peds, models, health, streaming, fades), effectNatives.cpp (effects,
// light, mounts, weapons, flags) and combatNatives.cpp (camera, ray tests, shooting, bullets, text).
#pragma once

#include "sim/world/nativeContext.h"

namespace sim {

#define NATIVE(wrapper, hash, gameName, argTypes, result, handler) void handler(NativeContext& call);
#include "host/nativeList.h"
#undef NATIVE

}  // namespace sim
