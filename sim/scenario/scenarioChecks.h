// What each kind of `expect` line reads from the world and the plug-in's state at the end of its
// frame, and how it words what it found instead. The reader (scenarioFile.cpp) picks one of these.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/vec3.h"
#include "sim/record/recordKinds.h"
#include "sim/scenario/scenarioEffects.h"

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
Check calls(Native native, const Comparison& comparison);
// An explosion (or a bullet's landing point) within radius of the point, or none when negated.
Check near(bool explosion, Vec3 point, float radius, bool negated);

// The player's flames: "body" or "muzzle", lit when the plug-in's effect handle is live.
Check flame(const std::string& which, bool negated);
// Flag 207 (burning hooves) on a horse: which is "mount" (from `mount position`), "last" or
// "current" (from `mount last|current position`).
Check hooves(const std::string& which, bool negated);
// A light drawn this frame, anywhere or within radius of a point.
Check light(std::optional<Vec3> near, float radius, bool negated);
// A text drawn this frame (that text, or none: any text), anywhere or within `tolerance` of a screen
// point (fractions, 0.5 the centre).
Check text(const std::optional<std::string>& text, std::optional<std::pair<float, float>> at, float tolerance,
           bool negated);
// A key of the settings file as GetPrivateProfileInt would read it; none: the key is missing.
Check setting(const std::string& section, const std::string& key, std::optional<std::uint32_t> value);
// Every setting of the plug-in's table reads as its default.
Check settingDefaults(bool negated);
// A transformation sequence is running, as the plug-in's calls tell it (ScenarioRun::inSequence):
// begun and not yet ended with its fade-in.
Check sequenceRunning(bool negated);

// How many transformation sequences have begun so far: a watch applied before the plug-in loads
// looks at the start of every frame, the check once more at the end of its own.
struct ToggleCount {
    bool wasRunning = false;
    std::int64_t begun = 0;
    void observe(const ScenarioRun& run);
};
Effect watchToggles(const std::shared_ptr<ToggleCount>& count);
Check toggles(const std::shared_ptr<ToggleCount>& count, const Comparison& comparison);

// The wrapper's name of a native named by its wrapper's name or by the game's (in any case), or
// none when the natives table has no such native.
std::optional<Native> nativeNamed(const std::string& name);
// Every wrapper's and game's name in the natives table.
std::vector<std::string_view> nativeNames();

}  // namespace checks
}  // namespace sim
