// Scenario files: a modder's plain-text script of what happens in a simulated run (the clock, the
// settings file, keys, the player, peds, geometry, faults) and what must hold at given times.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// A mistake in a scenario file: the message names the file, the line and what was expected there.
struct ScenarioError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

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

    std::uint32_t runLengthMs() const;
};

// Reads a scenario from its text; fileName only labels the errors. Throws ScenarioError.
Scenario parseScenario(const std::string& text, const std::string& fileName);
Scenario loadScenarioFile(const std::string& path);

// Windows virtual-key codes by the names a scenario may use ("ctrl", "g", "f5", "lmb"), or by code
// in hex ("0x47") or in decimal with at least two digits ("71", "07": a single digit names the
// digit's key), and back.
std::optional<unsigned long> keyCodeOfName(const std::string& name);
std::string keyNameOfCode(unsigned long code);
// The key names besides letters, digits and f1 to f12, as a list and for a message.
std::vector<std::string_view> keyNames();
std::string keyNameList();

}  // namespace sim
