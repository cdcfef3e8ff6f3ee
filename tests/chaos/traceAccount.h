// The plug-in's record as its native calls tell it, for a target whose plug-in cannot be looked
// into (the stripped .asi): the interpreter's reading of the mode and the two flames' handles, and
// the bullet count that the absorptions and spits add up to, rolled here independently of it. Fed
// every record of the trace in order. The rolls are this file's own oracle on purpose: which
// impacts are near enough and what each roll gains are worked out here from the calls and the
// world, not taken from the interpreter, so a wrong reading there cannot hide a wrong count.
#pragma once

#include <cstdint>
#include <map>

#include "sim/calls/pluginCalls.h"
#include "sim/record/trace.h"
#include "tests/chaos/chaosTarget.h"

namespace chaos {

struct TraceAccount {
    PluginRecord record;
    sim::PluginCalls calls;
    int playerPed = 0;           // the last answer to playerPed
    int impactPed = 0;           // a ped whose impact point was just reported, awaiting the distance
    std::map<int, bool> hooves;  // each mount's burning-hooves flag as the interpreter read it last set
    std::uint64_t absorptions = 0;
    std::uint64_t spits = 0;
};

// Applies one record and returns what the interpreter read in it. calendarSecond is the host's calendar second in the
// record's frame (it only moves between frames); the world gives each ped's reported impact point.
sim::PluginDeed account(TraceAccount& account, const sim::TraceRecord& record, std::int64_t calendarSecond);

// What one roll for bullets gains in the given calendar second: the generator of the Windows C run
// time, seeded with the second, wins on rolls 0 to 74 of 100 and then gains 1 to 5.
std::int32_t gainInSecond(std::int64_t calendarSecond);

}  // namespace chaos
