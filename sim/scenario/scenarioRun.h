// Playing a scenario: the host and the plug-in run frame by frame while the scenario's actions go in
// and its expectations are checked; what the plug-in's state did is sampled every frame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
    bool scriptEnded = false;          // the plug-in's script returned (only ever at start-up)
};

// Something the scenario did to the world, for the timeline.
struct ScenarioNote {
    std::uint64_t frame = 0;
    std::string text;
};

// What the story needs of the world to name things: the player's ped, the models' names, and for
// each entity its model and the mounts and weapon it has.
struct WorldNames {
    struct Named {
        int handle = 0;
        std::uint32_t model = 0;
        int mount = 0;
        int lastMount = 0;
        int weaponObject = 0;
        bool operator==(const Named&) const = default;
    };
    int player = 0;
    std::map<std::uint32_t, std::string> models;
    std::vector<Named> entities;  // by handle
    bool operator==(const WorldNames&) const = default;
};

// How a run is watched while it plays. Sinks see every trace record; with keepRecords false the
// trace keeps none of them and only the sinks do anything with them (long runs from the CLI).
struct RunOptions {
    bool keepRecords = true;
    std::vector<TraceSink*> sinks;
    std::function<void(const ScenarioNote&)> onNote;     // before the statement is applied
    std::function<void(const FrameSample&)> onFrameEnd;  // frame 0 (the set-up) and every frame after
    // A statement's note once it is known to have changed the settings file (at the next note, or
    // before its frame's end is told).
    std::function<void(const ScenarioNote&)> onSettingsEdited;
    // The world's names as they stand, at the start and whenever they change: told before the record
    // or the frame's end that finds them changed.
    std::function<void(const WorldNames&)> onNames;
    // False: the world's lists of explosions, bullets and ray tests are emptied every frame into the
    // run's tallies, which the expectations read, so that they do not grow with the run.
    bool keepWorldLists = true;
    // Another build of the plug-in to play instead of the one linked in (the shipped DLL under
    // Wine): how it is loaded and unloaded, each run afresh, and whether the host may unwind its
    // script when it unregisters.
    struct PluginBuild {
        std::function<void()> load;
        std::function<void()> unload;
        bool unwindOnUnregister = true;
    };
    std::optional<PluginBuild> build;
    // Asked after every frame: a reason (the plug-in faulted) ends the run there, as a scenario
    // error, and the expectations not yet checked fail as never checked.
    std::function<std::string()> stopReason;
};

struct ExpectationResult {
    int line = 0;
    std::uint64_t frame = 0;      // the frame it was checked at; a span check: the first frame of its range
    std::uint64_t lastFrame = 0;  // a span check: the last frame of its range; 0 for a single moment
    std::uint64_t brokenAt = 0;   // the first frame that broke a span check, 0 if none
    std::string description;
    std::string failure;  // empty when met; a span check: what its first broken frame found
};

struct RunResult {
    std::uint64_t frames = 0;
    std::uint32_t lengthMs = 0;
    std::uint32_t frameMs = 0;
    std::size_t nativeCalls = 0;
    std::vector<ExpectationResult> expectations;
    std::vector<std::string> violations;
    std::vector<std::string> errors;

    std::size_t expectationsMet() const;
    bool passed() const;
};

// Plays the scenario from a fresh host, game folder and plug-in state. The trace of the run stays in
// sim::trace() until the host is reset again (unless options.keepRecords is false); the sinks in
// the options receive it as it happens.
RunResult runScenario(const Scenario& scenario, const RunOptions& options = {});

}  // namespace sim
