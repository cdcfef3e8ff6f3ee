// What each scenario statement does to the simulated world, its files and its keys when its time
// comes, with the words the timeline shows for it. The reader (scenarioFile.cpp) only picks one of
// these and hands it what the line said.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/vec3.h"
#include "sim/world/world.h"

namespace sim {

struct ScenarioRun;

struct Effect {
    std::string description;  // for the timeline; empty when the trace shows it anyway
    std::function<void(ScenarioRun&)> apply;
};

namespace effects {

Effect pressKey(unsigned long key, bool autoRepeat);
Effect releaseKey(unsigned long key);
// Released in the next frame, which the plug-in sees as a quick tap.
Effect tapKey(unsigned long key);

Effect noSettingsFile();
Effect settingsDirectory();
Effect settingsStatus(std::uint32_t code);
// The lines are filled in after the statement is read, from the '|' lines under it.
Effect settingsText(const std::shared_ptr<const std::vector<std::string>>& lines);
Effect setting(const std::string& section, const std::string& key, const std::string& value);

Effect playerModel(const std::string& name);
// The game has the model, as one it can switch to and spawn (`model NAME`).
Effect knownModel(const std::string& name);
Effect playerPosition(Vec3 at);
Effect playerSpeed(float speed);
Effect playerFires();
Effect playerTrigger(bool held);

Effect dismount();
Effect mountNone();
Effect mountAt(Vec3 at);
// One of two different horses: the player's last mount (which) is "last", the one it rides now
// "current". none: that query answers 0; gone: it answers the handle of a horse that no longer
// exists.
Effect separateMountAt(const std::string& which, Vec3 at);
Effect separateMountNone(const std::string& which);
Effect separateMountGone(const std::string& which);
// The scenario's handle of a separate mount, 0 when there is none.
int separateMount(ScenarioRun& run, const std::string& which);

Effect weaponAway();
Effect weaponOut(bool withMuzzle);

Effect cameraPosition(Vec3 at);
Effect cameraRotation(Vec3 rotation);
Effect cameraFov(float degrees);
// The rendered view turned from the rotation the game reports, as camera shake turns it: the
// screen's centre no longer lies on the reported line of sight.
Effect cameraShake(Vec3 turn);

Effect groundNone();
Effect groundAt(float z);
Effect box(const Box& box);

Effect pedAt(const std::string& name, Vec3 at, const std::string& model);
// target: "player", "nobody" or another ped's name.
Effect pedTargets(const std::string& name, const std::string& target);
Effect pedFires(const std::string& name, std::uint32_t everyMs, float spread);
Effect pedStopsFiring(const std::string& name);
Effect pedImpact(const std::string& name, std::optional<Vec3> at);
Effect pedDies(const std::string& name);

Effect projectionFault(bool fails);
Effect pedCountFault(std::optional<int> count);
Effect effectAssetFault(bool neverReady);
Effect animDictionaryFault(bool neverLoads);
// how: "unknown", "invalid", "never-takes" or "normal".
Effect modelFault(const std::string& name, const std::string& how);

// junk: the game leaves junk in every half of its answers' slots that the answer does not use
// (the high half of a 32-bit result or out-parameter, the slots past it), else zero.
Effect answerPadding(bool junk);

Effect killFlame(bool body);
Effect modelSwitchDelay(std::uint32_t ms);

}  // namespace effects
}  // namespace sim
