// A scenario's run in progress as its statements' effects and its checks see it: the names it gave
// peds and mounts, the errors of statements that could not apply, and the tallies of what the world
// saw. Playing the run (scenarioRun.h) sits above the effects and checks that use this.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "host/vec3.h"
#include "sim/calls/pluginCalls.h"
#include "sim/scenario/scenario.h"

namespace sim {

// Points the world saw (explosions, bullets), folded: each distinct point once with its count, so a
// long run that keeps hitting the same few spots keeps a few entries.
struct TraceRecord;

struct PointTally {
    std::uint64_t total = 0;
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::uint64_t> points;  // by the floats' bits

    void add(Vec3 point);
    // Each point with how often it came.
    std::vector<std::pair<Vec3, std::uint64_t>> list() const;
};

// The state of a run in progress, which the scenario's actions and checks work on.
struct ScenarioRun {
    const Scenario* scenario = nullptr;
    int line = 0;                     // the statement being applied, for runtime errors
    std::map<std::string, int> peds;  // the scenario's names for peds
    std::set<int> followingPlayer;    // peds that aim at whatever ped the player is now
    int mount = 0;
    // The two separate horses of `mount last|current position`.
    int lastMount = 0;
    int currentMount = 0;
    int weapon = 0;
    std::vector<std::string> errors;   // statements that could not be applied
    std::vector<std::uint64_t> calls;  // native calls so far, by the natives table's row
    // Every explosion (its position) and bullet (where it landed) so far, whether or not the world
    // still lists it, and how many of the world's list each tally holds already.
    PointTally explosions;
    PointTally bullets;
    std::size_t explosionsTallied = 0;
    std::size_t bulletsTallied = 0;
    PluginCalls reading;  // the plug-in's calls so far, as the one reading tells them
    // Watches that checks set up before the plug-in loads, each shown every record of the trace.
    std::vector<std::function<void(const TraceRecord&)>> recordWatches;

    // Whether a transformation sequence is running, as the plug-in's calls tell it.
    bool inSequence() const { return reading.now().sequence != Sequence::none; }

    // The handle of a named ped, or 0 after recording an error that names the line.
    int pedNamed(const std::string& name);
    void fail(const std::string& message);
};

}  // namespace sim
