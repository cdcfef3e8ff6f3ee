// The scenario runner: applies the actions at their frames, follows the player with the peds that
// aim at it, samples the plug-in's state and checks the expectations.
#include "sim/scenario/scenarioRun.h"

#include <algorithm>

#include "input/keyStateTable.h"
#include "state/scriptState.h"
#include "sim/host/simHost.h"
#include "sim/platform/simFiles.h"

namespace sim {

int ScenarioRun::pedNamed(const std::string& name) {
    const auto found = peds.find(name);
    if (found == peds.end() || findEntity(world(), found->second) == nullptr) {
        fail("there is no ped named '" + name + "' at this time: its 'position' line comes later");
        return 0;
    }
    return found->second;
}

void ScenarioRun::fail(const std::string& message) {
    errors.push_back(scenario->fileName + ":" + std::to_string(line) + ": " + message);
}

std::size_t RunResult::expectationsMet() const {
    return static_cast<std::size_t>(std::count_if(expectations.begin(), expectations.end(),
                                                  [](const ExpectationResult& e) { return e.failure.empty(); }));
}

bool RunResult::passed() const {
    return expectationsMet() == expectations.size() && violations.empty() && errors.empty();
}

std::uint64_t frameAt(std::uint32_t timeMs, std::uint32_t frameMs) {
    const std::uint64_t frame = (static_cast<std::uint64_t>(timeMs) + frameMs - 1) / frameMs;
    return std::max<std::uint64_t>(frame, 1);
}

namespace {

// Starts from what a fresh load of the library would see: zeroed state, no keys ever pressed.
void clearPluginState() {
    scriptState = ScriptState{};
    for (std::uint32_t key = 0; key < keyTableSize; ++key) {
        keyStateTable.records[key] = KeyRecord{};
    }
}

void apply(ScenarioRun& run, const ScenarioAction& action, std::uint64_t frame) {
    run.line = action.line;
    action.apply(run);
    if (!action.description.empty()) {
        run.notes.push_back(ScenarioNote{frame, action.description});
    }
}

// A model switch gives the player a new ped; the peds told to aim at the player keep doing so.
void followPlayer(ScenarioRun& run) {
    for (const int handle : run.followingPlayer) {
        if (Entity* ped = findEntity(world(), handle)) {
            ped->target = world().player;
        }
    }
}

FrameSample sample() {
    FrameSample s;
    s.frame = hostFrame();
    s.transformed = scriptState.transformed;
    s.bulletCount = scriptState.bulletCount;
    s.player = world().player;
    const Entity* player = findEntity(world(), world().player);
    s.playerModel = player != nullptr ? player->model : 0;
    return s;
}

}  // namespace

RunResult runScenario(const Scenario& scenario, const std::vector<TraceSink*>& sinks) {
    HostConfig config;
    config.startTick = scenario.startTick;
    config.frameMs = scenario.frameMs;
    config.calendarStartSeconds = scenario.calendarStartSeconds;
    resetHost(config);
    resetFiles();
    trace().sinks = sinks;
    clearPluginState();

    ScenarioRun run;
    run.scenario = &scenario;
    for (const ScenarioAction& action : scenario.actions) {
        if (!action.timeMs) {
            apply(run, action, 0);
        }
    }
    loadPlugin();

    const std::uint64_t frames = frameAt(scenario.runLengthMs(), scenario.frameMs);
    run.samples.reserve(static_cast<std::size_t>(frames) + 1);
    run.samples.push_back(sample());
    std::vector<ExpectationResult> results;
    for (std::uint64_t frame = 1; frame <= frames; ++frame) {
        atFrame(frame, [&run, &scenario, frame] {
            for (const ScenarioAction& action : scenario.actions) {
                if (action.timeMs && frameAt(*action.timeMs, scenario.frameMs) == frame) {
                    apply(run, action, frame);
                }
            }
            followPlayer(run);
        });
        runFrames(1);
        run.samples.push_back(sample());
        for (const ScenarioExpectation& expectation : scenario.expectations) {
            const std::uint64_t due = expectation.timeMs ? frameAt(*expectation.timeMs, scenario.frameMs) : frames;
            if (due == frame) {
                run.line = expectation.line;
                results.push_back(ExpectationResult{expectation.line, frame, expectation.description,
                                                    expectation.check(run)});
            }
        }
    }
    unloadPlugin();

    RunResult result;
    result.frames = frames;
    result.frameMs = scenario.frameMs;
    result.lengthMs = static_cast<std::uint32_t>(frames * scenario.frameMs);
    result.nativeCalls = trace().nativeNames().size();
    result.expectations = std::move(results);
    result.violations = violations();
    result.errors = std::move(run.errors);
    result.samples = std::move(run.samples);
    result.notes = std::move(run.notes);
    return result;
}

}  // namespace sim
