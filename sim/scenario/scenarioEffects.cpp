// The scenario statements' effects on the simulated world, files and keys.
#include "sim/scenario/scenarioEffects.h"

#include "sim/host/simHost.h"
#include "sim/platform/iniFile.h"
#include "sim/platform/simFiles.h"
#include "sim/scenario/scenarioCursor.h"
#include "sim/scenario/scenarioRunState.h"
#include "state/scriptState.h"

namespace sim {
namespace {

// Turns each scenario statement into an Effect: a description for people and a function that makes
// the change later. Building one leaves the world alone; it is touched when the function runs with
// the ScenarioRun, so handles, positions and ticks are looked up at that moment. The functions
// capture by value because they outlive the call that made them. They share the simulated world
// and the run's record of the handles it created (mount, weapon, named peds), where 0 stands for
// none. Several statements that cannot be carried out report it through run.fail.
constexpr const char* effectAsset = "core";
constexpr const char* horseModel = "a_c_horse_arabian_white";
constexpr const char* weaponModel = "w_revolver_cattleman01";

void ensureModel(World& world, const std::string& name) {
    // Indexing adds the model when it is new. A model that already has a name is left alone, so
    // flags set by modelFault survive a later mention of it.
    auto& info = world.models[gameHash(name)];
    if (info.name.empty()) {
        info.name = name;
    }
}

}  // namespace

namespace effects {

Effect pressKey(unsigned long key, bool autoRepeat) {
    // An ordinary press has an empty description; only the unusual one, without repeats, is
    // worded.
    return {autoRepeat ? "" : "the key does not repeat while held",
            [key, autoRepeat](ScenarioRun&) { sim::pressKey(key, autoRepeat); }};
}

Effect releaseKey(unsigned long key) {
    // The sim:: is needed: without it the name would resolve to the function of the same name in
    // this namespace.
    return {"", [key](ScenarioRun&) { sim::releaseKey(key); }};
}

Effect tapKey(unsigned long key) {
    return {"", [key](ScenarioRun&) {
                sim::pressKey(key);
                // The release waits for the next frame, so the key is down for the rest of this
                // one: a tap at frame 100 is let go at frame 101. The frame is read when the
                // effect runs, not when it is built.
                atFrame(hostFrame() + 1, [key] { sim::releaseKey(key); });
            }};
}

Effect noSettingsFile() {
    return {"there is no settings file", [](ScenarioRun&) { removePath(settingsFile); }};
}

Effect settingsDirectory() {
    return {"a directory takes the settings file's place", [](ScenarioRun&) { putDirectory(settingsFile); }};
}

Effect settingsStatus(std::uint32_t code) {
    return {"querying the settings file now fails with error " + std::to_string(code),
            [code](ScenarioRun&) { failStatus(settingsFile, code); }};
}

// Copies of the effect share one list of lines instead of each holding its own. Every line gets a
// line end, the last one too, and an empty list leaves an empty file.
Effect settingsText(const std::shared_ptr<const std::vector<std::string>>& lines) {
    return {"the settings file is rewritten", [lines](ScenarioRun&) {
                std::string text;
                for (const std::string& line : *lines) {
                    text += line + "\r\n";  // as a Windows editor saves it
                }
                putFile(settingsFile, text);
            }};
}

Effect setting(const std::string& section, const std::string& key, const std::string& value) {
    return {"the settings file now says [" + section + "] " + key + "=" + value,
            [section, key, value](ScenarioRun& run) {
                // With a directory in the way the run is failed and nothing is written.
                if (isDirectory(settingsFile)) {
                    run.fail("cannot edit the settings file: a directory is in its place");
                    return;
                }
                // Edits the text as it stands at this moment, so earlier changes to other keys are
                // kept. Without any text it starts from an empty one, which creates the file.
                putFile(settingsFile, iniWriteString(fileText(settingsFile).value_or(""), section, key, value));
            }};
}

Effect playerModel(const std::string& name) {
    return {"the player is " + name, [name](ScenarioRun& run) {
                // The model is registered before the player is looked up, so it becomes known even
                // if the run then fails for want of a player.
                ensureModel(world(), name);
                if (Entity* player = findEntity(world(), world().player)) {
                    player->model = gameHash(name);
                } else {
                    run.fail("there is no player ped");
                }
            }};
}

Effect knownModel(const std::string& name) {
    return {"the game has the model " + name, [name](ScenarioRun&) { ensureModel(world(), name); }};
}

Effect playerPosition(Vec3 at) {
    return {"the player moves to " + formatVec(at), [at](ScenarioRun&) { playerEntity(world()).position = at; }};
}

Effect playerSpeed(float speed) {
    return {"the player moves at " + formatNumber(speed) + " units per second",
            [speed](ScenarioRun&) { playerEntity(world()).speed = speed; }};
}

Effect playerFires() {
    // Sets the shot alone; triggerHeld keeps its value, unlike in playerTrigger.
    return {"the player fires a shot", [](ScenarioRun&) { playerEntity(world()).shooting = true; }};
}

Effect playerTrigger(bool held) {
    return {held ? "the player holds the trigger" : "the player lets go of the trigger", [held](ScenarioRun&) {
                // Both flags move together, so letting go also cancels a shot that playerFires has
                // set.
                playerEntity(world()).triggerHeld = held;
                playerEntity(world()).shooting = held;
            }};
}

Effect dismount() {
    // lastMount is kept, so the horse can still be found as the last one ridden. mountNone clears
    // both.
    return {"the player gets off the mount", [](ScenarioRun&) { playerEntity(world()).mount = 0; }};
}

Effect mountNone() {
    return {"the mount is gone", [](ScenarioRun& run) {
                // The entity goes first, then the handles to it. Clearing run.mount makes the next
                // mountAt create a new horse. The player's two fields are cleared even if they
                // named a separate horse, which itself stays in the world.
                world().entities.erase(run.mount);
                playerEntity(world()).mount = 0;
                playerEntity(world()).lastMount = 0;
                run.mount = 0;
            }};
}

Effect mountAt(Vec3 at) {
    return {"the player rides a horse at " + formatVec(at), [at](ScenarioRun& run) {
                // A horse that still exists is moved, not replaced, so its handle stays the same
                // from one position to the next. A new one is made only when there was none or it
                // has been erased.
                if (findEntity(world(), run.mount) == nullptr) {
                    run.mount = addEntity(world(), EntityKind::Ped, gameHash(horseModel), at).handle;
                }
                findEntity(world(), run.mount)->position = at;
                // Current and last mount are set to the same horse here; separateMountAt is the
                // way to make them differ.
                playerEntity(world()).mount = run.mount;
                playerEntity(world()).lastMount = run.mount;
            }};
}

namespace {

// The two separate horses live among the scenario's peds under names a scenario cannot write.
std::string separateMountName(const std::string& which) { return which + " mount"; }

void setMountQuery(const std::string& which, int handle) {
    Entity& player = playerEntity(world());
    (which == "last" ? player.lastMount : player.mount) = handle;
}

}  // namespace

// Gives 0 if this horse was never made. The handle may belong to a horse erased since, so callers
// must still look the entity up.
int separateMount(ScenarioRun& run, const std::string& which) {
    const auto found = run.peds.find(separateMountName(which));
    return found == run.peds.end() ? 0 : found->second;
}

Effect separateMountAt(const std::string& which, Vec3 at) {
    const std::string description = which == "last" ? "the player's last mount is a horse at " + formatVec(at)
                                                    : "the player rides another horse, at " + formatVec(at);
    return {description, [which, at](ScenarioRun& run) {
                int horse = separateMount(run, which);
                if (findEntity(world(), horse) == nullptr) {
                    horse = addEntity(world(), EntityKind::Ped, gameHash(horseModel), at).handle;
                    // Overwrites the stale handle of an erased horse, so that later positions find
                    // the new one.
                    run.peds[separateMountName(which)] = horse;
                }
                findEntity(world(), horse)->position = at;
                setMountQuery(which, horse);
            }};
}

Effect separateMountNone(const std::string& which) {
    // Clears only the player's field. The horse and its recorded handle remain, and a later
    // position brings the same horse back.
    return {which == "last" ? "the player has no last mount" : "the player rides no horse",
            [which](ScenarioRun&) { setMountQuery(which, 0); }};
}

Effect separateMountGone(const std::string& which) {
    return {
        which == "last" ? "the player's last mount no longer exists" : "the horse the player rides no longer exists",
        [which](ScenarioRun& run) {
            const Entity& player = playerEntity(world());
            // Takes whichever horse the field names now, including the ordinary one from mountAt.
            // The field is not cleared afterwards: the player goes on naming a horse that no
            // longer exists, which is what sets this apart from separateMountNone.
            const int horse = which == "last" ? player.lastMount : player.mount;
            world().entities.erase(horse);
            if (horse == 0) run.fail("there is no " + which + " mount to take away: give it a position first");
        }};
}

Effect weaponAway() {
    // The weapon object and its handle stay, so the next draw uses the same object again.
    return {"the player puts the weapon away", [](ScenarioRun&) { playerEntity(world()).armed = false; }};
}

Effect weaponOut(bool withMuzzle) {
    return {withMuzzle ? "the player draws a revolver" : "the player draws a weapon without a muzzle bone",
            [withMuzzle](ScenarioRun& run) {
                Entity& player = playerEntity(world());
                if (findEntity(world(), run.weapon) == nullptr) {
                    // The place is worked out once, when the object is created: for a player at
                    // (10, 20, 5) it is (10.3, 20.2, 5.2). Drawing it again later does not move
                    // it.
                    const Vec3 hand{player.position.x + 0.3f, player.position.y + 0.2f, player.position.z + 0.2f};
                    run.weapon = addEntity(world(), EntityKind::Object, gameHash(weaponModel), hand).handle;
                }
                Entity& weapon = *findEntity(world(), run.weapon);
                // The object may come from an earlier draw, so its bones are cleared first;
                // otherwise a weapon drawn without a muzzle would keep the old one.
                weapon.bones.clear();
                if (withMuzzle) {
                    weapon.bones["gun_muzzle"] = 14;
                }
                player.armed = true;
                player.weaponObject = run.weapon;
            }};
}

Effect cameraPosition(Vec3 at) {
    return {"the camera moves to " + formatVec(at), [at](ScenarioRun&) { world().camera.position = at; }};
}

Effect cameraRotation(Vec3 rotation) {
    return {"the camera turns to pitch " + formatNumber(rotation.x) + ", roll " + formatNumber(rotation.y) +
                ", heading " + formatNumber(rotation.z),
            [rotation](ScenarioRun&) { world().camera.rotation = rotation; }};
}

Effect cameraFov(float degrees) {
    return {"the camera's field of view is " + formatNumber(degrees) + " degrees",
            [degrees](ScenarioRun&) { world().camera.verticalFovDegrees = degrees; }};
}

Effect cameraShake(Vec3 turn) {
    return {"the rendered view is turned by pitch " + formatNumber(turn.x) + ", roll " + formatNumber(turn.y) +
                ", heading " + formatNumber(turn.z) + " from the camera's reported rotation",
            [turn](ScenarioRun&) { world().camera.renderedTurn = turn; }};
}

Effect groundNone() {
    // An empty value means no ground at all, which differs from ground at height 0. groundAt fills
    // it again.
    return {"there is no ground: rays fall into the void", [](ScenarioRun&) { world().groundZ.reset(); }};
}

Effect groundAt(float z) {
    return {"the ground lies at height " + formatNumber(z), [z](ScenarioRun&) { world().groundZ = z; }};
}

Effect box(const Box& box) {
    return {"a box \"" + box.name + "\" stands from " + formatVec(box.min) + " to " + formatVec(box.max),
            [box](ScenarioRun&) { world().boxes.push_back(box); }};
}

Effect pedAt(const std::string& name, Vec3 at, const std::string& model) {
    return {name + " stands at " + formatVec(at), [name, at, model](ScenarioRun& run) {
                ensureModel(world(), model);
                auto found = run.peds.find(name);
                // A ped that is missing or has been erased is created and its handle recorded
                // under the name.
                if (found == run.peds.end() || findEntity(world(), found->second) == nullptr) {
                    run.peds[name] = addEntity(world(), EntityKind::Ped, gameHash(model), at).handle;
                } else {
                    // A ped that still exists is only moved. The model given here is not applied
                    // to it, and a dead one stays dead.
                    findEntity(world(), found->second)->position = at;
                }
            }};
}

Effect pedTargets(const std::string& name, const std::string& target) {
    return {name + (target == "nobody"   ? " aims at nobody"
                    : target == "player" ? " aims at the player"
                                         : " aims at " + target),
            [name, target](ScenarioRun& run) {
                const int ped = run.pedNamed(name);
                if (ped == 0) return;
                // Dropped before the new target is chosen, so a ped that turns from the player to
                // someone else stops counting as following the player.
                run.followingPlayer.erase(ped);
                int aimed = 0;
                if (target == "player") {
                    run.followingPlayer.insert(ped);
                    aimed = world().player;
                } else if (target != "nobody") {
                    // A 0 from here is stored as the target, just as for "nobody".
                    aimed = run.pedNamed(target);
                }
                findEntity(world(), ped)->target = aimed;
            }};
}

Effect pedFires(const std::string& name, std::uint32_t everyMs, float spread) {
    return {
        name + " fires at its target every " + std::to_string(everyMs) + " ms, landing within " + formatNumber(spread),
        [name, everyMs, spread](ScenarioRun& run) {
            if (Entity* ped = findEntity(world(), run.pedNamed(name))) {
                ped->fireEveryMs = everyMs;
                ped->spread = spread;
                // With an interval of 400 at tick 5000 the last shot is put at 4600, one full
                // interval ago.
                ped->lastShotTick = hostTick() - everyMs;  // the first shot goes off at once
            }
        }};
}

Effect pedStopsFiring(const std::string& name) {
    return {name + " stops firing", [name](ScenarioRun& run) {
                // An interval of 0 stands for not firing. Target and spread are kept.
                if (Entity* ped = findEntity(world(), run.pedNamed(name))) ped->fireEveryMs = 0;
            }};
}

Effect pedImpact(const std::string& name, std::optional<Vec3> at) {
    return {at ? name + "'s last bullet lands at " + formatVec(*at) : name + " has no impact point",
            [name, at](ScenarioRun& run) {
                // An empty position clears the impact point, so one statement both sets and
                // removes it.
                if (Entity* ped = findEntity(world(), run.pedNamed(name))) ped->lastImpact = at;
            }};
}

Effect pedDies(const std::string& name) {
    return {name + " dies", [name](ScenarioRun& run) {
                if (Entity* ped = findEntity(world(), run.pedNamed(name))) {
                    // The ped stays in the world under its handle, marked dead, and its interval
                    // is zeroed so that it fires no more.
                    ped->dead = true;
                    ped->fireEveryMs = 0;
                }
            }};
}

Effect projectionFault(bool fails) {
    return {fails ? "screen projections now fail" : "screen projections work again",
            [fails](ScenarioRun&) { world().faults.projectionFails = fails; }};
}

Effect pedCountFault(std::optional<int> count) {
    return {count ? "the ped list now answers " + std::to_string(*count) : "the ped list is answered truly again",
            [count](ScenarioRun&) { world().faults.pedCountOverride = count; }};
}

Effect effectAssetFault(bool neverReady) {
    // -1 stands for never and 0 for no frames of waiting.
    return {
        neverReady ? "the effect asset never becomes ready" : "the effect asset is ready",
        [neverReady](ScenarioRun&) { world().effectAssetReadyFrames[gameHash(effectAsset)] = neverReady ? -1 : 0; }};
}

Effect animDictionaryFault(bool neverLoads) {
    return {neverLoads ? "the animation dictionary never loads" : "the animation dictionary loads",
            [neverLoads](ScenarioRun&) {
                // Applies to every dictionary in the table at this moment. Lifting the fault sets
                // them all to 2 frames, whatever they had before.
                for (auto& [name, dictionary] : world().animDictionaries) dictionary.loadFrames = neverLoads ? -1 : 2;
            }};
}

Effect modelFault(const std::string& name, const std::string& how) {
    return {"the model " + name + " is now " + how, [name, how](ScenarioRun&) {
                ensureModel(world(), name);
                ModelInfo& model = world().models[gameHash(name)];
                // All three flags are set each time, so a new word replaces the earlier fault:
                // "invalid" clears `valid` and sets the other two. A word that matches none of the
                // three lifts them all.
                model.inImage = how != "unknown";
                model.valid = how != "invalid";
                model.takes = how != "never-takes";
            }};
}

Effect answerPadding(bool junk) {
    return {junk ? "the game leaves junk in the unused halves of its answers"
                 : "the game leaves its answers' unused halves zero",
            [junk](ScenarioRun&) { world().faults.junkPadding = junk; }};
}

Effect killFlame(bool body) {
    // The handle is read from the plug-in's own state when the effect runs, so it names the flame
    // held then, not one held when the scenario was read.
    return {body ? "the game puts out the body's flame" : "the game puts out the muzzle's flame",
            [body](ScenarioRun&) { endEffect(world(), body ? scriptState.bodyFlame : scriptState.muzzleFlame); }};
}

Effect modelSwitchDelay(std::uint32_t ms) {
    // This delay does not hold back playerModel, which assigns the player's model directly.
    return {"the game now takes " + std::to_string(ms) + " ms to switch models",
            [ms](ScenarioRun&) { world().switchDelayMs = ms; }};
}

}  // namespace effects
}  // namespace sim
