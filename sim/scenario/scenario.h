// Scenario files: a modder's plain-text script of what happens in a simulated run (the clock, the
// settings file, keys, the player, peds, geometry, faults) and what must hold at given times, as
// the reader hands it to the run.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct ScenarioRun;

// One thing the scenario does to the world, at the start of the frame at or after timeMs (or before
// the plug-in loads, for a statement without `at`).
struct ScenarioAction {
    int line = 0;
    std::optional<std::uint32_t> timeMs;  // none: part of the set-up
    std::string description;              // for the timeline; empty when the trace shows it anyway
    std::function<void(ScenarioRun&)> apply;
};

// One `expect` line, checked at the end of the frame at or after timeMs (or of the last frame). A
// span check (`from 11s to 14s expect ...`, `always expect ...`) is checked at the end of every frame
// of its range, and is met when every one of them meets it.
struct ScenarioExpectation {
    int line = 0;
    std::optional<std::uint32_t> timeMs;   // none: at the end of the run, or from the start for `always`
    std::optional<std::uint32_t> untilMs;  // a span check's end, when it has one
    bool always = false;                   // a span check over the whole run
    std::string description;               // "counter >= 10"
    // Empty when met; otherwise what was found instead.
    std::function<std::string(ScenarioRun&)> check;
};

struct Scenario {
    std::string fileName;
    std::uint32_t frameMs = 20;
    std::uint32_t startTick = 100000;
    std::int64_t calendarStartSeconds = 1'765'000'000;
    std::optional<std::uint32_t> lengthMs;  // none: one second past the last time the file names
    std::vector<ScenarioAction> actions;
    std::vector<ScenarioExpectation> expectations;
    // What the reader noticed without refusing the file ("mine.txt:4: note: ..."), told before the run.
    std::vector<std::string> notes;

    std::uint32_t runLengthMs() const;
};

// The first frame whose time (frame × frame length) is at or after timeMs; frame 1 at the earliest.
std::uint64_t frameAt(std::uint32_t timeMs, std::uint32_t frameMs);

}  // namespace sim
