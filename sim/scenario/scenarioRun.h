// Playing a scenario: the host and the plug-in run frame by frame while the scenario's actions go in
// and its expectations are checked; what the plug-in's state did is sampled every frame.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sim/record/trace.h"
#include "sim/scenario/scenarioFile.h"

namespace sim {

// The plug-in's state and the player as they stood at the end of one frame.
struct FrameSample {
    std::uint64_t frame = 0;
    bool transformed = false;
    std::int32_t bulletCount = 0;
    int player = 0;
    std::uint32_t playerModel = 0;
};

// Something the scenario did to the world, for the timeline.
struct ScenarioNote {
    std::uint64_t frame = 0;
    std::string text;
};

// The state of a run in progress, which the scenario's actions and checks work on.
struct ScenarioRun {
    const Scenario* scenario = nullptr;
    int line = 0;                           // the statement being applied, for runtime errors
    std::map<std::string, int> peds;        // the scenario's names for peds
    std::set<int> followingPlayer;          // peds that aim at whatever ped the player is now
    int mount = 0;
    int weapon = 0;
    std::vector<std::string> errors;        // statements that could not be applied
    std::vector<FrameSample> samples;
    std::vector<ScenarioNote> notes;

    // The handle of a named ped, or 0 after recording an error that names the line.
    int pedNamed(const std::string& name);
    void fail(const std::string& message);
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
    std::vector<FrameSample> samples;
    std::vector<ScenarioNote> notes;

    std::size_t expectationsMet() const;
    bool passed() const;
};

// Plays the scenario from a fresh host, game folder and plug-in state. The trace of the run stays in
// sim::trace() until the host is reset again; the sinks receive it as it happens.
RunResult runScenario(const Scenario& scenario, const std::vector<TraceSink*>& sinks = {});

// The first frame whose time (frame × frame length) is at or after timeMs; frame 1 at the earliest.
std::uint64_t frameAt(std::uint32_t timeMs, std::uint32_t frameMs);

}  // namespace sim
