// What each kind of `expect` line reads from the world and the plug-in's state at the end of its
// frame, and how it words what it found instead. The reader (scenarioFile.cpp) picks one of these.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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
Check settingsPlace(const std::string& kind);
Check playerModel(const std::string& name);
// what: "counter", "explosions" or "bullets".
Check count(const std::string& what, const Comparison& comparison);
Check calls(const std::string& native, const Comparison& comparison);
// An explosion (or a bullet's landing point) within radius of the point, or none when negated.
Check near(bool explosion, Vec3 point, float radius, bool negated);

// True when the natives table has a native with this wrapper name.
bool knownNative(const std::string& wrapperName);

}  // namespace checks
}  // namespace sim
