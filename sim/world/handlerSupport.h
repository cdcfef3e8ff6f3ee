// What the native handlers share: reading entity arguments the way the game does, and flagging the
// ones the plug-in should never pass. A handler makes no allocation in a frame: the world's lists
// keep their room, and an event's message is made only when the trace is on (trace().enabled) to
// keep it.
#pragma once

#include "sim/world/nativeContext.h"
#include "sim/world/world.h"

namespace sim {

// The entity behind argument n, or nullptr when the handle names nothing (the game then does
// nothing). A handle the player had before a model switch is a fault of the plug-in: it kept the
// player's ped across a wait instead of fetching it afresh.
Entity* entityArg(NativeContext& call, std::size_t n);

// The same, for natives that only make sense for the player's current ped.
Entity* playerPedArg(NativeContext& call, std::size_t n);

}  // namespace sim
