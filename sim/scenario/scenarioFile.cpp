// The scenario file's reader: one statement per line, turned into actions and expectations that the
// runner applies to the simulated world. README.md describes the format.
#include "sim/scenario/scenarioFile.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>

#include "state/scriptState.h"
#include "sim/natives/nativeTable.h"
#include "sim/host/simHost.h"
#include "sim/platform/iniFile.h"
#include "sim/platform/simFiles.h"
#include "sim/scenario/scenarioRun.h"

namespace sim {

namespace {

constexpr const char* settingsFile = "Cinderhoof.ini";
constexpr const char* effectAsset = "core";
constexpr const char* horseModel = "a_c_horse_arabian_white";
constexpr const char* weaponModel = "w_revolver_cattleman01";
constexpr const char* pedModel = "cs_bandit_01";

std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string formatNumber(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string formatVec(Vec3 v) {
    return "(" + formatNumber(v.x) + ", " + formatNumber(v.y) + ", " + formatNumber(v.z) + ")";
}

float distanceBetween(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// One line being read, word by word, with errors that name the file and the line.
class Cursor {
public:
    Cursor(const std::string& file, int line, std::string_view text) : file_(file), line_(line), text_(text) {}

    [[noreturn]] void error(const std::string& what) const {
        throw ScenarioError(file_ + ":" + std::to_string(line_) + ": " + what);
    }

    bool atEnd() {
        skipBlanks();
        return text_.empty();
    }

    std::string peek() {
        skipBlanks();
        const std::size_t end = std::min(text_.find_first_of(" \t"), text_.size());
        return std::string(text_.substr(0, end));
    }

    std::string word(const std::string& expected) {
        std::string next = peek();
        if (next.empty()) {
            error("expected " + expected + " but the line ends");
        }
        text_.remove_prefix(next.size());
        return next;
    }

    bool accept(std::string_view expected) {
        if (lower(peek()) != expected) {
            return false;
        }
        word(std::string(expected));
        return true;
    }

    void require(std::string_view expected) {
        if (!accept(expected)) {
            error("expected '" + std::string(expected) + "' but found " + found());
        }
    }

    double number(const std::string& expected) {
        const std::string text = word(expected);
        double value = 0;
        const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (status != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
            error("expected " + expected + " but found '" + text + "'");
        }
        return value;
    }

    // A whole number, in decimal or with a 0x prefix in hex.
    std::uint64_t whole(const std::string& expected) {
        const std::string text = word(expected);
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const char* begin = text.data() + (hex ? 2 : 0);
        std::uint64_t value = 0;
        const auto [end, status] = std::from_chars(begin, text.data() + text.size(), value, hex ? 16 : 10);
        if (status != std::errc{} || end != text.data() + text.size()) {
            error("expected " + expected + " but found '" + text + "'");
        }
        return value;
    }

    std::int64_t signedWhole(const std::string& expected) {
        const std::string text = word(expected);
        std::int64_t value = 0;
        const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (status != std::errc{} || end != text.data() + text.size()) {
            error("expected " + expected + " but found '" + text + "'");
        }
        return value;
    }

    // "2.5s" or "1200ms": milliseconds from the start of the run.
    std::uint32_t time(const std::string& expected) {
        const std::string text = word(expected + " (a time like 2.5s or 1200ms)");
        const bool ms = text.ends_with("ms");
        const bool s = !ms && text.ends_with("s");
        double value = 0;
        const std::size_t digits = text.size() - (ms ? 2 : s ? 1 : 0);
        const auto [end, status] = std::from_chars(text.data(), text.data() + digits, value);
        if ((!ms && !s) || digits == 0 || status != std::errc{} || end != text.data() + digits || value < 0 ||
            !std::isfinite(value)) {
            error("expected " + expected + " as a time like 2.5s or 1200ms but found '" + text + "'");
        }
        const double milliseconds = std::round(s ? value * 1000.0 : value);
        // A day of game time: it plays in a few minutes at 20 ms a frame, in flat memory.
        if (milliseconds > 86'400'000.0) {
            error("the time '" + text + "' is too long: a run lasts at most 86400s (a day of game time)");
        }
        return static_cast<std::uint32_t>(milliseconds);
    }

    // "(x, y, z)" in world units.
    Vec3 vector(const std::string& expected) {
        skipBlanks();
        const std::size_t close = text_.find(')');
        if (text_.empty() || text_.front() != '(' || close == std::string_view::npos) {
            error("expected " + expected + " written as (x, y, z) but found " + found());
        }
        std::string inside(text_.substr(1, close - 1));
        text_.remove_prefix(close + 1);
        std::replace(inside.begin(), inside.end(), ',', ' ');
        Cursor parts(file_, line_, inside);
        Vec3 v{};
        v.x = static_cast<float>(parts.number("the x of " + expected));
        v.y = static_cast<float>(parts.number("the y of " + expected));
        v.z = static_cast<float>(parts.number("the z of " + expected));
        if (!parts.atEnd()) {
            error(expected + " has more than three numbers");
        }
        return v;
    }

    std::string rest() {
        skipBlanks();
        std::string result(text_);
        text_ = {};
        while (!result.empty() && (result.back() == ' ' || result.back() == '\t')) {
            result.pop_back();
        }
        return result;
    }

    void end() {
        if (!atEnd()) {
            error("unexpected '" + std::string(text_) + "' at the end of the line");
        }
    }

    std::string found() {
        const std::string next = peek();
        return next.empty() ? "the end of the line" : "'" + next + "'";
    }

    int line() const { return line_; }

private:
    void skipBlanks() {
        while (!text_.empty() && (text_.front() == ' ' || text_.front() == '\t')) {
            text_.remove_prefix(1);
        }
    }

    const std::string& file_;
    int line_;
    std::string_view text_;
};

// The comparisons `expect` understands, "=" when none is written.
struct Comparison {
    std::string op = "=";
    std::int64_t value = 0;

    bool holds(std::int64_t found) const {
        if (op == "=") return found == value;
        if (op == "!=") return found != value;
        if (op == "<") return found < value;
        if (op == "<=") return found <= value;
        if (op == ">") return found > value;
        return found >= value;
    }
    std::string text() const { return op + " " + std::to_string(value); }
};

Comparison readComparison(Cursor& in, const std::string& what) {
    Comparison comparison;
    for (const char* op : {"=", "!=", "<", "<=", ">", ">="}) {
        if (in.peek() == op) {
            comparison.op = in.word("a comparison");
            break;
        }
    }
    comparison.value = in.signedWhole(what + " (a whole number, after an optional =, !=, <, <=, > or >=)");
    return comparison;
}

Entity* playerIn(World& world) { return findEntity(world, world.player); }

void ensureModel(World& world, const std::string& name) {
    auto& info = world.models[gameHash(name)];
    if (info.name.empty()) {
        info.name = name;
    }
}

// The statements that change the world, the files or the keys.
class Reader {
public:
    explicit Reader(Scenario& scenario) : scenario_(scenario) {}

    void action(Cursor& in, std::optional<std::uint32_t> at, const std::string& head) {
        ScenarioAction action;
        action.line = in.line();
        action.timeMs = at;
        if (head == "press" || head == "release" || head == "tap") {
            const unsigned long key = readKey(in);
            in.end();
            if (head == "press") {
                action.apply = [key](ScenarioRun&) { pressKey(key); };
            } else if (head == "release") {
                action.apply = [key](ScenarioRun&) { releaseKey(key); };
            } else {
                // Released in the next frame, which the plug-in sees as a quick tap.
                action.apply = [key](ScenarioRun&) {
                    pressKey(key);
                    atFrame(hostFrame() + 1, [key] { releaseKey(key); });
                };
            }
        } else if (head == "settings") {
            readSettings(in, action);
        } else if (head == "setting") {
            readSetting(in, action);
        } else if (head == "player") {
            readPlayer(in, action);
        } else if (head == "mount" || head == "dismount") {
            readMount(in, action, head);
        } else if (head == "weapon") {
            readWeapon(in, action);
        } else if (head == "camera") {
            readCamera(in, action);
        } else if (head == "ground") {
            readGround(in, action);
        } else if (head == "box") {
            readBox(in, action);
        } else if (head == "ped") {
            readPed(in, action);
        } else if (head == "fault") {
            readFault(in, action);
        } else if (head == "kill") {
            readKill(in, action);
        } else if (head == "model-switch-delay") {
            const std::uint32_t delay = in.time("the delay");
            in.end();
            action.description = "the game now takes " + std::to_string(delay) + " ms to switch models";
            action.apply = [delay](ScenarioRun&) { world().switchDelayMs = delay; };
        } else {
            in.error("unknown statement '" + head +
                     "': expected one of frame, start-tick, calendar, run, settings, setting, press, release, tap, "
                     "player, mount, dismount, weapon, camera, ground, box, ped, fault, kill, model-switch-delay, "
                     "expect");
        }
        scenario_.actions.push_back(std::move(action));
    }

    // Lines starting with '|' after a bare `settings` statement hold the file's text.
    void settingsLine(const std::string& text) { pendingSettings_->push_back(text); }
    bool inSettingsBlock() const { return pendingSettings_ != nullptr; }
    void closeSettingsBlock() { pendingSettings_ = nullptr; }

private:
    unsigned long readKey(Cursor& in) {
        const std::string name = in.word("a key (ctrl, g, f5, lmb or a code like 0x47)");
        const std::optional<unsigned long> code = keyCodeOfName(name);
        if (!code) {
            in.error("unknown key '" + name +
                     "': expected a letter, a digit, f1 to f12, ctrl, shift, alt, space, enter, tab, escape, lmb, rmb, "
                     "mmb, or a virtual-key code below 0x100 such as 0x47");
        }
        return *code;
    }

    void readSettings(Cursor& in, ScenarioAction& action) {
        if (in.accept("none")) {
            in.end();
            action.description = "there is no settings file";
            action.apply = [](ScenarioRun&) { removePath(settingsFile); };
            return;
        }
        if (in.accept("directory")) {
            in.end();
            action.description = "a directory takes the settings file's place";
            action.apply = [](ScenarioRun&) { putDirectory(settingsFile); };
            return;
        }
        if (in.accept("status")) {
            const auto code = static_cast<std::uint32_t>(in.whole("a Windows error code"));
            in.end();
            action.description = "querying the settings file now fails with error " + std::to_string(code);
            action.apply = [code](ScenarioRun&) { failStatus(settingsFile, code); };
            return;
        }
        if (!in.atEnd()) {
            in.error("expected 'none', 'directory', 'status CODE', or nothing (then '|' lines with the file's text) "
                     "after 'settings' but found " + in.found());
        }
        auto lines = std::make_shared<std::vector<std::string>>();
        pendingSettings_ = lines.get();
        action.description = "the settings file is rewritten";
        action.apply = [lines](ScenarioRun&) {
            std::string text;
            for (const std::string& line : *lines) {
                text += line + "\r\n";  // as a Windows editor saves it
            }
            putFile(settingsFile, text);
        };
    }

    // setting [Section] Key = value: one key written as the game's profile writer would.
    void readSetting(Cursor& in, ScenarioAction& action) {
        const std::string text = in.rest();
        const std::size_t close = text.find(']');
        const std::size_t equals = text.find('=', close == std::string::npos ? 0 : close);
        if (text.empty() || text.front() != '[' || close == std::string::npos || equals == std::string::npos) {
            in.error("expected 'setting [Section] Key = value', e.g. 'setting [Settings] Fire Ammo = 0'");
        }
        auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(" \t"));
            s.erase(s.find_last_not_of(" \t") + 1);
            return s;
        };
        const std::string section = trim(text.substr(1, close - 1));
        const std::string key = trim(text.substr(close + 1, equals - close - 1));
        const std::string value = trim(text.substr(equals + 1));
        if (section.empty() || key.empty()) {
            in.error("a setting needs a section and a key, as in 'setting [Controls] Hold Key = 0x10'");
        }
        action.description = "the settings file now says [" + section + "] " + key + "=" + value;
        action.apply = [section, key, value](ScenarioRun& run) {
            if (isDirectory(settingsFile)) {
                run.fail("cannot edit the settings file: a directory is in its place");
                return;
            }
            putFile(settingsFile, iniWriteString(fileText(settingsFile).value_or(""), section, key, value));
        };
    }

    void readPlayer(Cursor& in, ScenarioAction& action) {
        const std::string what = lower(in.word("what the player does or is"));
        if (what == "model") {
            const std::string name = in.word("a model name");
            in.end();
            action.description = "the player is " + name;
            action.apply = [name](ScenarioRun& run) {
                ensureModel(world(), name);
                if (Entity* player = playerIn(world())) {
                    player->model = gameHash(name);
                } else {
                    run.fail("there is no player ped");
                }
            };
        } else if (what == "position") {
            const Vec3 at = in.vector("the player's position");
            in.end();
            action.description = "the player moves to " + formatVec(at);
            action.apply = [at](ScenarioRun&) { playerEntity(world()).position = at; };
        } else if (what == "speed") {
            const auto speed = static_cast<float>(in.number("a speed in units per second"));
            in.end();
            action.description = "the player moves at " + formatNumber(speed) + " units per second";
            action.apply = [speed](ScenarioRun&) { playerEntity(world()).speed = speed; };
        } else if (what == "fires") {
            in.end();
            action.description = "the player fires a shot";
            action.apply = [](ScenarioRun&) { playerEntity(world()).shooting = true; };
        } else if (what == "holds" || what == "releases") {
            in.require("trigger");
            in.end();
            const bool held = what == "holds";
            action.description = held ? "the player holds the trigger" : "the player lets go of the trigger";
            action.apply = [held](ScenarioRun&) {
                playerEntity(world()).triggerHeld = held;
                playerEntity(world()).shooting = held;
            };
        } else {
            in.error("expected 'model', 'position', 'speed', 'fires', 'holds trigger' or 'releases trigger' after "
                     "'player' but found '" + what + "'");
        }
    }

    void readMount(Cursor& in, ScenarioAction& action, const std::string& head) {
        if (head == "dismount") {
            in.end();
            action.description = "the player gets off the mount";
            action.apply = [](ScenarioRun&) { playerEntity(world()).mount = 0; };
            return;
        }
        if (in.accept("none")) {
            in.end();
            action.description = "the mount is gone";
            action.apply = [](ScenarioRun& run) {
                world().entities.erase(run.mount);
                playerEntity(world()).mount = 0;
                playerEntity(world()).lastMount = 0;
                run.mount = 0;
            };
            return;
        }
        in.require("position");
        const Vec3 at = in.vector("the mount's position");
        in.end();
        action.description = "the player rides a horse at " + formatVec(at);
        action.apply = [at](ScenarioRun& run) {
            if (findEntity(world(), run.mount) == nullptr) {
                run.mount = addEntity(world(), EntityKind::Ped, gameHash(horseModel), at).handle;
            }
            findEntity(world(), run.mount)->position = at;
            playerEntity(world()).mount = run.mount;
            playerEntity(world()).lastMount = run.mount;
        };
    }

    void readWeapon(Cursor& in, ScenarioAction& action) {
        if (in.accept("away")) {
            in.end();
            action.description = "the player puts the weapon away";
            action.apply = [](ScenarioRun&) { playerEntity(world()).armed = false; };
            return;
        }
        in.require("out");
        const bool noMuzzle = in.accept("no-muzzle");
        in.end();
        action.description = noMuzzle ? "the player draws a weapon without a muzzle bone" : "the player draws a revolver";
        action.apply = [noMuzzle](ScenarioRun& run) {
            Entity& player = playerEntity(world());
            if (findEntity(world(), run.weapon) == nullptr) {
                const Vec3 hand{player.position.x + 0.3f, player.position.y + 0.2f, player.position.z + 0.2f};
                run.weapon = addEntity(world(), EntityKind::Object, gameHash(weaponModel), hand).handle;
            }
            Entity& weapon = *findEntity(world(), run.weapon);
            weapon.bones.clear();
            if (!noMuzzle) {
                weapon.bones["gun_muzzle"] = 14;
            }
            player.armed = true;
            player.weaponObject = run.weapon;
        };
    }

    void readCamera(Cursor& in, ScenarioAction& action) {
        const std::string what = lower(in.word("'position', 'rotation' or 'fov'"));
        if (what == "position") {
            const Vec3 at = in.vector("the camera's position");
            in.end();
            action.description = "the camera moves to " + formatVec(at);
            action.apply = [at](ScenarioRun&) { world().camera.position = at; };
        } else if (what == "rotation") {
            const Vec3 rotation = in.vector("the camera's rotation (pitch, roll, heading) in degrees");
            in.end();
            action.description = "the camera turns to pitch " + formatNumber(rotation.x) + ", roll " +
                                 formatNumber(rotation.y) + ", heading " + formatNumber(rotation.z);
            action.apply = [rotation](ScenarioRun&) { world().camera.rotation = rotation; };
        } else if (what == "fov") {
            const auto fov = static_cast<float>(in.number("a vertical field of view in degrees"));
            in.end();
            action.description = "the camera's field of view is " + formatNumber(fov) + " degrees";
            action.apply = [fov](ScenarioRun&) { world().camera.verticalFovDegrees = fov; };
        } else {
            in.error("expected 'position', 'rotation' or 'fov' after 'camera' but found '" + what + "'");
        }
    }

    void readGround(Cursor& in, ScenarioAction& action) {
        if (in.accept("none")) {
            in.end();
            action.description = "there is no ground: rays fall into the void";
            action.apply = [](ScenarioRun&) { world().groundZ.reset(); };
            return;
        }
        const auto z = static_cast<float>(in.number("the ground's height, or 'none'"));
        in.end();
        action.description = "the ground lies at height " + formatNumber(z);
        action.apply = [z](ScenarioRun&) { world().groundZ = z; };
    }

    void readBox(Cursor& in, ScenarioAction& action) {
        const std::string name = in.word("the box's name");
        const Vec3 a = in.vector("one corner of the box");
        const Vec3 b = in.vector("the opposite corner of the box");
        in.end();
        const Box box{Vec3{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
                      Vec3{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}, name};
        action.description = "a box \"" + name + "\" stands from " + formatVec(box.min) + " to " + formatVec(box.max);
        action.apply = [box](ScenarioRun&) { world().boxes.push_back(box); };
    }

    void readPed(Cursor& in, ScenarioAction& action) {
        const std::string name = in.word("the ped's name");
        if (name == "player") {
            in.error("'player' names the player; give the ped another name");
        }
        const std::string what = lower(in.word("what the ped does or is"));
        if (what == "position") {
            const Vec3 at = in.vector("the ped's position");
            std::string model = pedModel;
            if (in.accept("model")) {
                model = in.word("a model name");
            }
            in.end();
            declared_.insert(name);
            action.description = name + " stands at " + formatVec(at);
            action.apply = [name, at, model](ScenarioRun& run) {
                ensureModel(world(), model);
                auto found = run.peds.find(name);
                if (found == run.peds.end() || findEntity(world(), found->second) == nullptr) {
                    run.peds[name] = addEntity(world(), EntityKind::Ped, gameHash(model), at).handle;
                } else {
                    findEntity(world(), found->second)->position = at;
                }
            };
            return;
        }
        if (declared_.count(name) == 0) {
            in.error("no ped named '" + name + "' yet: bring it in first with 'ped " + name + " position (x, y, z)'");
        }
        if (what == "targets") {
            const std::string target = in.word("'player', 'nobody' or another ped's name");
            in.end();
            action.description = name + (target == "nobody" ? " aims at nobody"
                                                          : target == "player" ? " aims at the player" : " aims at " + target);
            action.apply = [name, target](ScenarioRun& run) {
                const int ped = run.pedNamed(name);
                if (ped == 0) return;
                run.followingPlayer.erase(ped);
                int aimed = 0;
                if (target == "player") {
                    run.followingPlayer.insert(ped);
                    aimed = world().player;
                } else if (target != "nobody") {
                    aimed = run.pedNamed(target);
                }
                findEntity(world(), ped)->target = aimed;
            };
        } else if (what == "fires") {
            in.require("every");
            const std::uint32_t every = in.time("how often it fires");
            float spread = 0;
            if (in.accept("spread")) {
                spread = static_cast<float>(in.number("the spread in world units"));
            }
            in.end();
            if (every == 0) {
                in.error("a ped fires at most once a frame: give a time above 0ms");
            }
            action.description = name + " fires at its target every " + std::to_string(every) + " ms, landing within " +
                                 formatNumber(spread);
            action.apply = [name, every, spread](ScenarioRun& run) {
                if (Entity* ped = findEntity(world(), run.pedNamed(name))) {
                    ped->fireEveryMs = every;
                    ped->spread = spread;
                    ped->lastShotTick = hostTick() - every;  // the first shot goes off at once
                }
            };
        } else if (what == "stops") {
            in.require("firing");
            in.end();
            action.description = name + " stops firing";
            action.apply = [name](ScenarioRun& run) {
                if (Entity* ped = findEntity(world(), run.pedNamed(name))) ped->fireEveryMs = 0;
            };
        } else if (what == "impact") {
            if (in.accept("none")) {
                in.end();
                action.description = name + " has no impact point";
                action.apply = [name](ScenarioRun& run) {
                    if (Entity* ped = findEntity(world(), run.pedNamed(name))) ped->lastImpact.reset();
                };
                return;
            }
            const Vec3 at = in.vector("the impact point, or 'none'");
            in.end();
            action.description = name + "'s last bullet lands at " + formatVec(at);
            action.apply = [name, at](ScenarioRun& run) {
                if (Entity* ped = findEntity(world(), run.pedNamed(name))) ped->lastImpact = at;
            };
        } else if (what == "dies") {
            in.end();
            action.description = name + " dies";
            action.apply = [name](ScenarioRun& run) {
                if (Entity* ped = findEntity(world(), run.pedNamed(name))) {
                    ped->dead = true;
                    ped->fireEveryMs = 0;
                }
            };
        } else {
            in.error("expected 'position', 'targets', 'fires every', 'stops firing', 'impact' or 'dies' after 'ped " +
                     name + "' but found '" + what + "'");
        }
    }

    void readFault(Cursor& in, ScenarioAction& action) {
        const std::string what = lower(in.word("which fault"));
        if (what == "projection") {
            const bool fails = in.accept("fails");
            if (!fails) in.require("works");
            in.end();
            action.description = fails ? "screen projections now fail" : "screen projections work again";
            action.apply = [fails](ScenarioRun&) { world().faults.projectionFails = fails; };
        } else if (what == "ped-count") {
            if (in.accept("normal")) {
                in.end();
                action.description = "the ped list is answered truly again";
                action.apply = [](ScenarioRun&) { world().faults.pedCountOverride.reset(); };
                return;
            }
            const auto count = static_cast<int>(in.signedWhole("the count the ped list answers, or 'normal'"));
            in.end();
            action.description = "the ped list now answers " + std::to_string(count);
            action.apply = [count](ScenarioRun&) { world().faults.pedCountOverride = count; };
        } else if (what == "effect-asset") {
            const bool never = in.accept("never-ready");
            if (!never) in.require("ready");
            in.end();
            action.description = never ? "the effect asset never becomes ready" : "the effect asset is ready";
            action.apply = [never](ScenarioRun&) {
                world().effectAssetReadyFrames[gameHash(effectAsset)] = never ? -1 : 0;
            };
        } else if (what == "anim-dictionary") {
            const bool never = in.accept("never-loads");
            if (!never) in.require("loads");
            in.end();
            action.description = never ? "the animation dictionary never loads" : "the animation dictionary loads";
            action.apply = [never](ScenarioRun&) {
                for (auto& [name, dictionary] : world().animDictionaries) dictionary.loadFrames = never ? -1 : 2;
            };
        } else if (what == "model") {
            const std::string name = in.word("a model name");
            const std::string how = lower(in.word("'unknown', 'invalid', 'never-takes' or 'normal'"));
            in.end();
            if (how != "unknown" && how != "invalid" && how != "never-takes" && how != "normal") {
                in.error("expected 'unknown', 'invalid', 'never-takes' or 'normal' after the model's name but found '" +
                         how + "'");
            }
            action.description = "the model " + name + " is now " + how;
            action.apply = [name, how](ScenarioRun&) {
                ensureModel(world(), name);
                ModelInfo& model = world().models[gameHash(name)];
                model.inImage = how != "unknown";
                model.valid = how != "invalid";
                model.takes = how != "never-takes";
            };
        } else {
            in.error("unknown fault '" + what +
                     "': expected projection, ped-count, effect-asset, anim-dictionary or model");
        }
    }

    void readKill(Cursor& in, ScenarioAction& action) {
        const std::string which = lower(in.word("'body-flame' or 'muzzle-flame'"));
        in.end();
        if (which != "body-flame" && which != "muzzle-flame") {
            in.error("expected 'body-flame' or 'muzzle-flame' after 'kill' but found '" + which + "'");
        }
        const bool body = which == "body-flame";
        action.description = body ? "the game puts out the body's flame" : "the game puts out the muzzle's flame";
        action.apply = [body](ScenarioRun&) { endEffect(world(), body ? scriptState.bodyFlame : scriptState.muzzleFlame); };
    }

    Scenario& scenario_;
    std::vector<std::string>* pendingSettings_ = nullptr;
    std::set<std::string> declared_;
};

// Checks read the world and the plug-in's state at the end of a frame.
ScenarioExpectation readExpectation(Cursor& in, std::optional<std::uint32_t> at) {
    ScenarioExpectation expectation;
    expectation.line = in.line();
    expectation.timeMs = at;
    const bool negated = in.accept("not") || in.accept("no");
    std::string what = lower(in.word("what to expect"));
    if (what == "script") {
        what = lower(in.word("'running' or 'ended' after 'script'"));
        if (what != "running" && what != "ended") {
            in.error("expected 'running' or 'ended' after 'expect script' but found '" + what + "'");
        }
    } else if (what == "running" || what == "ended") {
        in.error("write 'expect script " + what + "'");
    }
    auto yesNo = [negated](bool value) { return value != negated; };

    if (what == "transformed" || what == "invincible" || what == "running" || what == "ended") {
        in.end();
        const std::string subject = what == "running" || what == "ended" ? "script " + what : what;
        expectation.description = (negated ? "not " : "") + subject;
        expectation.check = [what, subject, yesNo, negated](ScenarioRun&) -> std::string {
            bool value = false;
            if (what == "transformed") value = scriptState.transformed;
            if (what == "invincible") value = world().playerInvincible;
            if (what == "running") value = scriptRunning();
            if (what == "ended") value = scriptEnded();
            if (yesNo(value)) return "";
            return std::string(negated ? "it was " : "it was not ") + subject;
        };
    } else if (what == "settings" && !negated) {
        const std::string kind = lower(in.word("'file', 'none' or 'directory' after 'expect settings'"));
        in.end();
        if (kind != "file" && kind != "none" && kind != "directory") {
            in.error("expected 'file', 'none' or 'directory' after 'expect settings' but found '" + kind + "'");
        }
        expectation.description = "settings " + kind;
        expectation.check = [kind](ScenarioRun&) -> std::string {
            const std::string found = isDirectory(settingsFile) ? "directory" : fileText(settingsFile) ? "file" : "none";
            return found == kind ? "" : "the settings file's place holds " + (found == "none" ? "nothing" : "a " + found);
        };
    } else if (what == "model" && !negated) {
        const std::string name = in.word("a model name");
        in.end();
        expectation.description = "model " + name;
        expectation.check = [name](ScenarioRun&) -> std::string {
            const Entity* player = findEntity(world(), world().player);
            const std::uint32_t model = player != nullptr ? player->model : 0;
            if (model == gameHash(name)) return "";
            const auto known = world().models.find(model);
            return "the player is " + (known != world().models.end() ? known->second.name : "model " + std::to_string(model));
        };
    } else if ((what == "counter" || what == "explosions" || what == "bullets") && !negated) {
        const Comparison comparison = readComparison(in, "the expected " + what);
        in.end();
        expectation.description = what + " " + comparison.text();
        expectation.check = [what, comparison](ScenarioRun& run) -> std::string {
            std::int64_t found = scriptState.bulletCount;
            if (what == "explosions") found = static_cast<std::int64_t>(run.explosionCount());
            if (what == "bullets") found = static_cast<std::int64_t>(run.bulletCount());
            return comparison.holds(found) ? "" : "found " + std::to_string(found);
        };
    } else if (what == "calls" && !negated) {
        const std::string native = in.word("a native's wrapper name, e.g. addExplosion");
        bool known = false;
        for (std::size_t i = 0; i < nativeRowCount(); ++i) {
            known = known || native == nativeRows()[i].wrapper;
        }
        if (!known) {
            in.error("'" + native + "' is not a native in the simulator's table (sim/host/nativeTable.cpp): use the "
                     "wrapper's name, e.g. addExplosion or shootBullet");
        }
        const Comparison comparison = readComparison(in, "the expected number of calls");
        in.end();
        expectation.description = "calls " + native + " " + comparison.text();
        expectation.check = [native, comparison](ScenarioRun& run) -> std::string {
            const auto found = static_cast<std::int64_t>(run.callsOf(native));
            return comparison.holds(found) ? "" : "found " + std::to_string(found) + " calls";
        };
    } else if (what == "explosion" || what == "bullet") {
        in.require("near");
        const Vec3 point = in.vector("the point");
        float radius = 1.0f;
        if (in.accept("within")) {
            radius = static_cast<float>(in.number("a distance in world units"));
        }
        in.end();
        const bool explosion = what == "explosion";
        expectation.description = std::string(negated ? "no " : "") + what + " near " + formatVec(point) + " within " +
                                  formatNumber(radius);
        expectation.check = [explosion, point, radius, negated](ScenarioRun& run) -> std::string {
            float nearest = INFINITY;
            Vec3 nearestPoint{};
            std::uint64_t count = 0;
            for (const auto& [where, times] : explosion ? run.explosionPoints() : run.bulletPoints()) {
                const float distance = distanceBetween(where, point);
                if (distance < nearest) {
                    nearest = distance;
                    nearestPoint = where;
                }
                count += distance <= radius ? times : 0;
            }
            const std::string kind = explosion ? "explosion" : "bullet";
            if (negated) {
                return count == 0 ? "" : std::to_string(count) + " " + kind + "(s) within it, the nearest at " + formatVec(nearestPoint);
            }
            if (count > 0) return "";
            if (!std::isfinite(nearest)) return "there was no " + kind + " at all";
            return "the nearest " + kind + " was at " + formatVec(nearestPoint) + ", " + formatNumber(nearest) + " away";
        };
    } else {
        in.error("expected one of transformed, not transformed, invincible, model NAME, settings file|none|directory, counter N, explosions N, "
                 "bullets N, calls NATIVE N, explosion near (x, y, z), no explosion near, bullet near, no bullet near, "
                 "script running, script ended after 'expect' but found '" + what + "'");
    }
    return expectation;
}

}  // namespace

std::uint32_t Scenario::runLengthMs() const {
    if (lengthMs) {
        return *lengthMs;
    }
    std::uint32_t last = 0;
    for (const ScenarioAction& action : actions) last = std::max(last, action.timeMs.value_or(0));
    for (const ScenarioExpectation& expectation : expectations) last = std::max(last, expectation.timeMs.value_or(0));
    return last + 1000;
}

Scenario parseScenario(const std::string& text, const std::string& fileName) {
    Scenario scenario;
    scenario.fileName = fileName;
    Reader reader(scenario);
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const std::size_t first = raw.find_first_not_of(" \t");
        if (first != std::string::npos && raw[first] == '|') {
            if (!reader.inSettingsBlock()) {
                Cursor(fileName, number, raw).error("a '|' line belongs under a 'settings' statement, which gives the "
                                                    "settings file's text one '|' line at a time");
            }
            const std::string_view content = std::string_view(raw).substr(first + 1);
            reader.settingsLine(std::string(content.starts_with(' ') ? content.substr(1) : content));
            continue;
        }
        reader.closeSettingsBlock();
        // A '#' at the start or after a blank starts a comment.
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '#' && (i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t')) {
                raw.erase(i);
                break;
            }
        }
        Cursor in(fileName, number, raw);
        if (in.atEnd()) continue;

        std::optional<std::uint32_t> at;
        if (in.accept("at")) {
            at = in.time("the time after 'at'");
        }
        const std::string head = lower(in.word("a statement"));
        const bool setupOnly = head == "frame" || head == "start-tick" || head == "calendar" || head == "run";
        if (setupOnly && at) {
            in.error("'" + head + "' sets up the whole run and takes no 'at'");
        }
        if (head == "frame") {
            scenario.frameMs = in.time("the frame length");
            if (scenario.frameMs == 0) in.error("a frame lasts at least 1ms");
            in.end();
        } else if (head == "start-tick") {
            const std::uint64_t tick = in.whole("the tick count at the start (0 to 4294967295)");
            if (tick > 0xFFFFFFFFull) in.error("the tick count is a 32-bit value: at most 4294967295");
            scenario.startTick = static_cast<std::uint32_t>(tick);
            in.end();
        } else if (head == "calendar") {
            scenario.calendarStartSeconds = in.signedWhole("the calendar time at the start, in seconds since 1970 UTC");
            in.end();
        } else if (head == "run") {
            scenario.lengthMs = in.time("how long the run lasts");
            in.end();
        } else if (head == "expect") {
            scenario.expectations.push_back(readExpectation(in, at));
        } else {
            reader.action(in, at, head);
        }
    }
    if (scenario.lengthMs) {
        auto checkWithinRun = [&scenario, &fileName](int line, std::optional<std::uint32_t> timeMs) {
            if (timeMs && *timeMs > *scenario.lengthMs) {
                Cursor(fileName, line, "").error("this line's time " + std::to_string(*timeMs) +
                                                  "ms lies after the end of the run (" +
                                                  std::to_string(*scenario.lengthMs) + "ms): lengthen 'run'");
            }
        };
        for (const ScenarioAction& action : scenario.actions) checkWithinRun(action.line, action.timeMs);
        for (const ScenarioExpectation& e : scenario.expectations) checkWithinRun(e.line, e.timeMs);
    }
    return scenario;
}

Scenario loadScenarioFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw ScenarioError(path + ": cannot open the scenario file: check the path");
    }
    std::ostringstream text;
    text << file.rdbuf();
    return parseScenario(text.str(), path);
}

namespace {

struct NamedKey {
    const char* name;     // as a scenario writes it
    const char* display;  // as the timeline prints it
    unsigned long code;
};

constexpr NamedKey namedKeys[] = {
    {"lmb", "the left mouse button", 0x01}, {"rmb", "the right mouse button", 0x02},
    {"mmb", "the middle mouse button", 0x04}, {"backspace", "Backspace", 0x08}, {"tab", "Tab", 0x09},
    {"enter", "Enter", 0x0D}, {"shift", "Shift", 0x10}, {"ctrl", "Ctrl", 0x11}, {"alt", "Alt", 0x12},
    {"escape", "Escape", 0x1B}, {"space", "Space", 0x20},
};

}  // namespace

std::optional<unsigned long> keyCodeOfName(const std::string& name) {
    const std::string key = lower(name);
    for (const NamedKey& named : namedKeys) {
        if (key == named.name) return named.code;
    }
    if (key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= '0' && key[0] <= '9'))) {
        return static_cast<unsigned long>(std::toupper(static_cast<unsigned char>(key[0])));
    }
    if (key.size() >= 2 && key[0] == 'f') {
        unsigned long n = 0;
        const auto [end, status] = std::from_chars(key.data() + 1, key.data() + key.size(), n);
        if (status == std::errc{} && end == key.data() + key.size() && n >= 1 && n <= 12) return 0x70 + n - 1;
    }
    if (key.starts_with("0x") && key.size() > 2) {
        unsigned long code = 0;
        const auto [end, status] = std::from_chars(key.data() + 2, key.data() + key.size(), code, 16);
        if (status == std::errc{} && end == key.data() + key.size() && code < 0x100) return code;
    }
    return std::nullopt;
}

std::string keyNameOfCode(unsigned long code) {
    for (const NamedKey& named : namedKeys) {
        if (code == named.code) return named.display;
    }
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return std::string(1, static_cast<char>(code));
    if (code >= 0x70 && code <= 0x7B) return "F" + std::to_string(code - 0x70 + 1);
    char text[16];
    std::snprintf(text, sizeof text, "key 0x%02lX", code);
    return text;
}

}  // namespace sim
