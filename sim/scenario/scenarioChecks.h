// What each kind of `expect` line reads from the world and the plug-in's state at the end of its
// frame, and how it words what it found instead. The reader (scenarioFile.cpp) picks one of these.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/vec3.h"

namespace sim {

struct ScenarioRun;

struct Check {
    std::string description;  // "counter >= 10"
    // Empty when met; otherwise what was found instead.
    std::function<std::string(ScenarioRun&)> check;
};

// The comparisons `expect` understands, "=" when none is written.
struct Comparison {
    std::string op = "=";
    std::int64_t value = 0;

    bool holds(std::int64_t found) const;
    std::string text() const { return op + " " + std::to_string(value); }
};

namespace checks {

// what: "transformed", "invincible", "running" or "ended" (the script).
Check flag(const std::string& what, bool negated);
// kind: "file", "none" or "directory".
Check settingsPlace(const std::string& kind, bool negated);
Check playerModel(const std::string& name, bool negated);
// what: "counter", "explosions" or "bullets".
Check count(const std::string& what, const Comparison& comparison);
Check calls(const std::string& native, const Comparison& comparison);
// An explosion (or a bullet's landing point) within radius of the point, or none when negated.
Check near(bool explosion, Vec3 point, float radius, bool negated);

// The wrapper's name of a native named by its wrapper's name or by the game's (in any case), or
// none when the natives table has no such native.
std::optional<std::string> nativeWrapperName(const std::string& name);
// Every wrapper's and game's name in the natives table.
std::vector<std::string_view> nativeNames();

}  // namespace checks
}  // namespace sim
