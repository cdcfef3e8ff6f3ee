// Playing a scenario: the host and the plug-in run frame by frame while the scenario's actions go in
// and its expectations are checked; what the plug-in's state did is sampled every frame.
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
#include "sim/record/trace.h"
#include "sim/scenario/scenario.h"

namespace sim {

// The plug-in's state, the player and the settings file as they stood at the end of one frame.
struct FrameSample {
    std::uint64_t frame = 0;
    bool transformed = false;
    std::int32_t bulletCount = 0;
    int player = 0;
    std::uint32_t playerModel = 0;
    std::uint64_t settingsWrites = 0;  // profile writes the plug-in made so far (its defaults)
    std::uint64_t settingsEdits = 0;   // changes of the settings file that the plug-in did not make

    // Everything but the frame number.
    bool sameStateAs(const FrameSample& other) const;
};

// The samples of a run, one per change: a long run that changes nothing costs nothing.
struct SampleChanges {
    std::vector<FrameSample> changes;  // the first sample, then each one that differs from the one before

    void add(const FrameSample& sample);
    // The state at the end of a frame: the last change at or before it.
    const FrameSample& at(std::uint64_t frame) const;
};

// Something the scenario did to the world, for the timeline.
struct ScenarioNote {
    std::uint64_t frame = 0;
    std::string text;
    std::size_t recordsBefore = 0;  // trace records kept before it, to replay the two in order
};

// Points the world saw (explosions, bullets), folded: each distinct point once with its count, so a
// long run that keeps hitting the same few spots keeps a few entries.
struct PointTally {
    std::uint64_t total = 0;
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::uint64_t> points;  // by the floats' bits

    void add(Vec3 point);
};

// How a run is watched while it plays. Sinks see every trace record; with keepRecords false the
// trace keeps none of them and only the sinks do anything with them (long runs from the CLI).
struct RunOptions {
    bool keepRecords = true;  // the samples too: buildTimeline needs both
    std::vector<TraceSink*> sinks;
    std::function<void(const ScenarioNote&)> onNote;     // before the statement is applied
    std::function<void(const FrameSample&)> onFrameEnd;  // frame 0 (the set-up) and every frame after
    // False: the world's lists of explosions, bullets and ray tests are emptied every frame into the
    // run's tallies, which the expectations read, so that they do not grow with the run.
    bool keepWorldLists = true;
};

// The state of a run in progress, which the scenario's actions and checks work on.
struct ScenarioRun {
    const Scenario* scenario = nullptr;
    int line = 0;                     // the statement being applied, for runtime errors
    std::map<std::string, int> peds;  // the scenario's names for peds
    std::set<int> followingPlayer;    // peds that aim at whatever ped the player is now
    int mount = 0;
    int weapon = 0;
    std::vector<std::string> errors;  // statements that could not be applied
    SampleChanges samples;
    std::vector<ScenarioNote> notes;
    std::map<std::string, std::uint64_t> calls;  // native calls so far, by wrapper and by game name
    PointTally explosionsTaken;                  // explosions and bullets moved out of the world's lists so far
    PointTally bulletsTaken;

    // The handle of a named ped, or 0 after recording an error that names the line.
    int pedNamed(const std::string& name);
    void fail(const std::string& message);
    // Native calls made so far by the wrapper's name ("addExplosion") or the game's (ADD_EXPLOSION).
    std::uint64_t callsOf(const std::string& native) const;
    // Every explosion (its position) and bullet (where it landed) so far, each distinct point once
    // with how often it came, whether or not the world still lists it.
    std::uint64_t explosionCount() const;
    std::uint64_t bulletCount() const;
    std::vector<std::pair<Vec3, std::uint64_t>> explosionPoints() const;
    std::vector<std::pair<Vec3, std::uint64_t>> bulletPoints() const;
};

struct ExpectationResult {
    int line = 0;
    std::uint64_t frame = 0;
    std::string description;
    std::string failure;  // empty when met
};

struct RunResult {
    std::uint64_t frames = 0;
    std::uint32_t lengthMs = 0;
    std::uint32_t frameMs = 0;
    std::size_t nativeCalls = 0;
    std::vector<ExpectationResult> expectations;
    std::vector<std::string> violations;
    std::vector<std::string> errors;
    SampleChanges samples;
    std::vector<ScenarioNote> notes;

    std::size_t expectationsMet() const;
    bool passed() const;
};

// Plays the scenario from a fresh host, game folder and plug-in state. The trace of the run stays in
// sim::trace() until the host is reset again (unless options.keepRecords is false); the sinks in
// the options receive it as it happens.
RunResult runScenario(const Scenario& scenario, const RunOptions& options = {});

// The first frame whose time (frame × frame length) is at or after timeMs; frame 1 at the earliest.
std::uint64_t frameAt(std::uint32_t timeMs, std::uint32_t frameMs);

}  // namespace sim
