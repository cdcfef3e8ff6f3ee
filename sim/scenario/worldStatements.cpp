// The statements that shape the simulated world: the player, its horses and weapon, the camera, the
// geometry the aim ray meets, the models the game has, and the faults the game may show, each read
// and played side by side.
#include <algorithm>

#include "sim/host/simHost.h"
#include "sim/scenario/scenarioRunState.h"
#include "sim/scenario/scenarioStatement.h"
#include "state/scriptState.h"

namespace sim {
namespace {

// Turns the lines that shape the world into effects for the run. Reading and playing are separate
// steps: a reader takes its words off the cursor and checks them at once, while the effect it adds
// keeps copies of the values and looks the world up only when it plays. An effect must therefore
// not hold a reference to the line or its cursor. Horses and the weapon last from one statement to
// the next through handles kept in the run, so a repeated statement reuses the entity if it still
// exists. The table at the end joins each first word to its reader.
constexpr const char* effectAsset = "core";
// Shared by the plain mount and the two separate horses, so the last and the current horse differ
// by handle and not by model.
constexpr const char* horseModel = "a_c_horse_arabian_white";
constexpr const char* weaponModel = "w_revolver_cattleman01";

// ---- The player ----

void readPlayer(Line& line) {
    Cursor& in = line.in;
    // The final else serves both "holds" and "releases"; a word added to this list needs a branch
    // of its own before it, or it would be read as a release.
    const std::string what = in.choice("player", {"model", "position", "speed", "fires", "holds", "releases"});
    if (what == "model") {
        const std::string name = readModel(in, line.reading);
        line.add({"the player is " + name, [name](ScenarioRun& run) {
                      // The model goes into the world before the player takes its hash, so the
                      // player does not point at a model the world has not learnt.
                      ensureModel(world(), name);
                      if (Entity* player = findEntity(world(), world().player)) {
                          player->model = gameHash(name);
                      } else {
                          run.fail("there is no player ped");
                      }
                  }});
    } else if (what == "position") {
        const Vec3 at = in.vector("the player's position");
        // Writes the player's position alone; this effect moves neither the horse nor the weapon
        // object.
        line.add({"the player moves to " + formatVec(at), [at](ScenarioRun&) { playerEntity(world()).position = at; }});
    } else if (what == "speed") {
        const auto speed = static_cast<float>(in.number("a speed in units per second", 0, 1000));
        line.add({"the player moves at " + formatNumber(speed) + " units per second",
                  [speed](ScenarioRun&) { playerEntity(world()).speed = speed; }});
    } else if (what == "fires") {
        // Leaves triggerHeld as it was, which is what sets a single shot apart from "holds".
        line.add({"the player fires a shot", [](ScenarioRun&) { playerEntity(world()).shooting = true; }});
    } else {
        in.require("trigger");
        const bool held = what == "holds";
        line.add({held ? "the player holds the trigger" : "the player lets go of the trigger", [held](ScenarioRun&) {
                      // Both flags change together, so letting go also clears a shot that "fires"
                      // set.
                      playerEntity(world()).triggerHeld = held;
                      playerEntity(world()).shooting = held;
                  }});
    }
}

// ---- Horses ----

Effect mountNone() {
    // Removes the horse itself and then clears both of the player's answers, so neither keeps a
    // handle this effect has just erased. With run.mount back at 0, the next "mount position"
    // makes a new horse. Horses placed by "mount last" or "mount current" stay in the world,
    // though the player no longer answers with them.
    return {"the mount is gone", [](ScenarioRun& run) {
                world().entities.erase(run.mount);
                playerEntity(world()).mount = 0;
                playerEntity(world()).lastMount = 0;
                run.mount = 0;
            }};
}

// One horse answers both queries here, as the current mount and as the last one. placePed may
// return a new handle when the old horse is gone, so the result is stored in the run before it is
// copied to the player.
Effect mountAt(Vec3 at) {
    return {"the player rides a horse at " + formatVec(at), [at](ScenarioRun& run) {
                run.mount = placePed(world(), run.mount, horseModel, at);
                playerEntity(world()).mount = run.mount;
                playerEntity(world()).lastMount = run.mount;
            }};
}

// One of two different horses: the player's last mount (which) is "last", the one it rides now
// "current". What the game answers when asked for that one.
int& mountQuery(const std::string& which) {
    // The result refers to the player's own field, so assigning to it changes the answer. Any word
    // but "last" selects the current mount; callers pass only the two words readMount accepted.
    Entity& player = playerEntity(world());
    return which == "last" ? player.lastMount : player.mount;
}

Effect separateMountAt(const std::string& which, Vec3 at) {
    const std::string description = which == "last" ? "the player's last mount is a horse at " + formatVec(at)
                                                    : "the player rides another horse, at " + formatVec(at);
    return {description, [which, at](ScenarioRun& run) {
                // A reference to the run's field, so the new handle is remembered and a later
                // position moves this same horse. Only the query named by which is changed: after
                // "mount last position" the player's current mount is as before.
                int& horse = separateMount(run, which);
                horse = placePed(world(), horse, horseModel, at);
                mountQuery(which) = horse;
            }};
}

// gone: the query answers the handle of a horse that no longer exists.
Effect separateMountGone(const std::string& which) {
    return {
        which == "last" ? "the player's last mount no longer exists" : "the horse the player rides no longer exists",
        [which](ScenarioRun& run) {
            // Copied from the player and deliberately not cleared there: the query must go on
            // answering this handle after its entity is erased. As it reads the player's field, it
            // also works on a horse that a plain "mount position" placed.
            const int horse = mountQuery(which);
            world().entities.erase(horse);
            // 0 means no horse was placed for this query or "none" cleared it. The run fails then,
            // because there would be no stale handle for the plug-in to meet.
            if (horse == 0) run.fail("there is no " + which + " mount to take away: give it a position first");
        }};
}

void readMount(Line& line) {
    Cursor& in = line.in;
    const std::string what = in.choice("mount", {"position", "none", "last", "current"});
    if (what == "last" || what == "current") {
        const std::string how = in.choice("mount " + what, {"position", "none", "gone"});
        if (how == "position") line.add(separateMountAt(what, in.vector("the horse's position")));
        if (how == "none") {  // that query answers 0
            // Only the answer becomes 0. The horse stays in the world and the run keeps its
            // handle, so a later position for the same word moves that horse and makes the query
            // answer it again.
            line.add({what == "last" ? "the player has no last mount" : "the player rides no horse",
                      [what](ScenarioRun&) { mountQuery(what) = 0; }});
        }
        if (how == "gone") line.add(separateMountGone(what));
    } else if (what == "none") {
        line.add(mountNone());
    } else {
        line.add(mountAt(in.vector("the mount's position")));
    }
}

void readDismount(Line& line) {
    // Clears the current mount only. Unlike "mount none", the horse stays in the world and
    // lastMount still names it.
    line.add({"the player gets off the mount", [](ScenarioRun&) { playerEntity(world()).mount = 0; }});
}

// ---- The weapon ----

Effect weaponOut(bool withMuzzle) {
    return {withMuzzle ? "the player draws a revolver" : "the player draws a weapon without a muzzle bone",
            [withMuzzle](ScenarioRun& run) {
                Entity& player = playerEntity(world());
                // The object is made on the first draw, or again if it has gone. Otherwise it is
                // reused where it lies; it is not brought to the player's hand.
                if (findEntity(world(), run.weapon) == nullptr) {
                    // Worked out from where the player stands when the effect plays: a player at
                    // (10, 5, 2) gets the weapon at (10.3, 5.2, 2.2).
                    const Vec3 hand{player.position.x + 0.3f, player.position.y + 0.2f, player.position.z + 0.2f};
                    run.weapon = addEntity(world(), EntityKind::Object, gameHash(weaponModel), hand).handle;
                }
                Entity& weapon = *findEntity(world(), run.weapon);
                // A reused weapon may still have the bone from an earlier draw, so without this
                // "weapon out no-muzzle" after "weapon out" would keep its muzzle.
                weapon.bones.clear();
                if (withMuzzle) {
                    weapon.bones["gun_muzzle"] = 14;
                }
                player.armed = true;
                player.weaponObject = run.weapon;
            }};
}

void readWeapon(Line& line) {
    Cursor& in = line.in;
    if (in.choice("weapon", {"out", "away"}) == "away") {
        // Only armed changes. The weapon object and both handles to it remain, which lets the next
        // "weapon out" reuse it.
        line.add({"the player puts the weapon away", [](ScenarioRun&) { playerEntity(world()).armed = false; }});
        return;
    }
    // The extra word is optional and its presence is negated: "weapon out" passes true, "weapon
    // out no-muzzle" passes false.
    line.add(weaponOut(!in.accept("no-muzzle")));
}

// ---- The camera and the geometry ----

std::string turnText(Vec3 turn) {
    // The axes follow the order in which the vector is read: x is pitch, y is roll, z is heading.
    return "pitch " + formatNumber(turn.x) + ", roll " + formatNumber(turn.y) + ", heading " + formatNumber(turn.z);
}

void readCamera(Line& line) {
    Cursor& in = line.in;
    const std::string what = in.choice("camera", {"position", "rotation", "fov", "shake"});
    if (what == "position") {
        const Vec3 at = in.vector("the camera's position");
        line.add({"the camera moves to " + formatVec(at), [at](ScenarioRun&) { world().camera.position = at; }});
    } else if (what == "rotation") {
        const Vec3 rotation = in.vector("the camera's rotation (pitch, roll, heading) in degrees", -360, 360);
        line.add({"the camera turns to " + turnText(rotation),
                  [rotation](ScenarioRun&) { world().camera.rotation = rotation; }});
    } else if (what == "shake") {
        // The rendered view turned from the rotation the game reports, as camera shake turns it: the
        // screen's centre no longer lies on the reported line of sight.
        const Vec3 turn = in.vector("how far the rendered view is turned (pitch, roll, heading) in degrees", -360, 360);
        // Each shake replaces the turn before it and does not add to it, so a turn of zero on all
        // three axes ends the shake.
        line.add({"the rendered view is turned by " + turnText(turn) + " from the camera's reported rotation",
                  [turn](ScenarioRun&) { world().camera.renderedTurn = turn; }});
    } else {
        // The limits keep half the angle between 0.5 and 89.5 degrees, where its tangent is finite
        // and above zero.
        const auto fov = static_cast<float>(in.number("a vertical field of view in degrees", 1, 179));
        line.add({"the camera's field of view is " + formatNumber(fov) + " degrees",
                  [fov](ScenarioRun&) { world().camera.verticalFovDegrees = fov; }});
    }
}

void readGround(Line& line) {
    Cursor& in = line.in;
    // Tried before the number, since the word would not read as one. An empty groundZ means no
    // ground at all, which differs from ground at height 0.
    if (in.accept("none")) {
        line.add({"there is no ground: rays fall into the void", [](ScenarioRun&) { world().groundZ.reset(); }});
        return;
    }
    const auto z = static_cast<float>(in.number("the ground's height, or 'none'", -worldLimit, worldLimit));
    line.add({"the ground lies at height " + formatNumber(z), [z](ScenarioRun&) { world().groundZ = z; }});
}

void readBox(Line& line) {
    Cursor& in = line.in;
    const std::string name = in.word("the box's name");
    const Vec3 a = in.vector("one corner of the box");
    const Vec3 b = in.vector("the opposite corner of the box");
    // Sorted axis by axis, so the two corners may be any opposite pair: (5, 0, 3) and (1, 2, 0)
    // give min (1, 0, 0) and max (5, 2, 3).
    const Box box{Vec3{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
                  Vec3{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}, name};
    // The box is appended, so a second line with the same name adds another box and leaves the
    // first standing.
    line.add({"a box \"" + box.name + "\" stands from " + formatVec(box.min) + " to " + formatVec(box.max),
              [box](ScenarioRun&) { world().boxes.push_back(box); }});
}

// ---- Models and the game's faults ----

// model NAME: the game has this model too, for a scenario's set-up (a ped, a player model, a fault).
void readModelStatement(Line& line) {
    const std::string name = lower(line.in.word("a model name, e.g. 'model a_c_horse_morgan_bay'"));
    // Noted while reading, not when the effect plays, because readModel checks the lines below
    // against this set as they are read. The name is stored in lower case to match in any case.
    line.reading.broughtInModels.insert(name);
    line.add({"the game has the model " + name, [name](ScenarioRun&) { ensureModel(world(), name); }});
}

void readFault(Line& line) {
    Cursor& in = line.in;
    const std::string what = in.choice("fault", {"projection", "ped-count", "effect-asset", "anim-dictionary", "model"},
                                       "fault");
    if (what == "projection") {
        const bool fails = in.choice("fault projection", {"fails", "works"}) == "fails";
        line.add({fails ? "screen projections now fail" : "screen projections work again",
                  [fails](ScenarioRun&) { world().faults.projectionFails = fails; }});
    } else if (what == "ped-count") {
        // Stays empty for "normal", which removes the override. Zero and negative counts are real
        // overrides, so emptiness and not the value must decide.
        std::optional<int> count;
        if (!in.accept("normal")) {
            count = static_cast<int>(in.signedWhole("the count the ped list answers, or 'normal'", INT32_MIN,
                                                    INT32_MAX));
        }
        line.add({count ? "the ped list now answers " + std::to_string(*count) : "the ped list is answered truly again",
                  [count](ScenarioRun&) { world().faults.pedCountOverride = count; }});
    } else if (what == "effect-asset") {
        const bool never = in.choice("fault effect-asset", {"never-ready", "ready"}) == "never-ready";
        // -1 stands for never and 0 for ready without a wait.
        line.add({never ? "the effect asset never becomes ready" : "the effect asset is ready",
                  [never](ScenarioRun&) { world().effectAssetReadyFrames[gameHash(effectAsset)] = never ? -1 : 0; }});
    } else if (what == "anim-dictionary") {
        const bool never = in.choice("fault anim-dictionary", {"never-loads", "loads"}) == "never-loads";
        line.add({never ? "the animation dictionary never loads" : "the animation dictionary loads",
                  [never](ScenarioRun&) {
                      // Reaches the dictionaries the world holds at this moment. "loads" gives
                      // them all the same wait of 2 frames, whatever each had before.
                      for (auto& [name, dictionary] : world().animDictionaries) dictionary.loadFrames = never ? -1 : 2;
                  }});
    } else {
        const std::string name = readModel(in, line.reading);
        const std::string how = in.choice("fault model " + name, {"unknown", "invalid", "never-takes", "normal"});
        line.add({"the model " + name + " is now " + how, [name, how](ScenarioRun&) {
                      ensureModel(world(), name);
                      ModelInfo& model = world().models[gameHash(name)];
                      // All three flags are written every time, so faults on one model replace
                      // each other: "unknown" followed by "invalid" leaves inImage true and valid
                      // false, and "normal" sets all three true.
                      model.inImage = how != "unknown";
                      model.valid = how != "invalid";
                      model.takes = how != "never-takes";
                  }});
    }
}

// padding junk / zero: what the game leaves in the unused halves of its answers' slots: junk in every
// half an answer does not use (the high half of a 32-bit result or out-parameter, the slots past it).
void readPadding(Line& line) {
    const bool junk = line.in.choice("padding", {"junk", "zero"}) == "junk";
    line.add({junk ? "the game leaves junk in the unused halves of its answers"
                   : "the game leaves its answers' unused halves zero",
              [junk](ScenarioRun&) { world().faults.junkPadding = junk; }});
}

void readKill(Line& line) {
    const bool body = line.in.choice("kill", {"body-flame", "muzzle-flame"}) == "body-flame";
    // The handle is read from the plug-in's state when the effect plays, since the flame may start
    // long after the line was read. That state is not changed here, so the plug-in still holds the
    // handle of the ended effect.
    line.add({body ? "the game puts out the body's flame" : "the game puts out the muzzle's flame",
              [body](ScenarioRun&) { endEffect(world(), body ? scriptState.bodyFlame : scriptState.muzzleFlame); }});
}

void readSwitchDelay(Line& line) {
    const std::uint32_t ms = line.in.time("the delay");
    line.add({"the game now takes " + std::to_string(ms) + " ms to switch models",
              [ms](ScenarioRun&) { world().switchDelayMs = ms; }});
}

// The flags are setupOnly, then severalTimes. All rows but the last may take a time; "model" may
// not, as it prepares the whole run.
constexpr StatementRow rows[] = {
    {"player", false, false, readPlayer},
    {"mount", false, false, readMount},
    {"dismount", false, false, readDismount},
    {"weapon", false, false, readWeapon},
    {"camera", false, false, readCamera},
    {"ground", false, false, readGround},
    {"box", false, false, readBox},
    {"fault", false, false, readFault},
    {"padding", false, false, readPadding},
    {"kill", false, false, readKill},
    {"model-switch-delay", false, false, readSwitchDelay},
    // Set-up only, but as often as models are brought in.
    {"model", true, true, readModelStatement},
};

}  // namespace

// The span only points at the table, which works because rows lives as long as the program.
std::span<const StatementRow> worldStatements() { return rows; }

}  // namespace sim
