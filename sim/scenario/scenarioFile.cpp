// The scenario file's reader: one statement per line. The table of statements below says which
// words start a line and how the rest of it reads; what a statement does to the world lives in
// scenarioEffects.cpp and what an expectation checks in scenarioChecks.cpp. README.md describes the
// format.
#include "sim/scenario/scenarioFile.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string_view>

#include "input/settings.h"
#include "sim/record/inputFile.h"
#include "sim/scenario/scenarioChecks.h"
#include "sim/scenario/scenarioCursor.h"
#include "sim/scenario/scenarioEffects.h"
#include "sim/scenario/scenarioKeys.h"

namespace sim {

namespace {

constexpr const char* pedModel = "cs_bandit_01";
constexpr std::int64_t lastCalendarSecond = 253'402'300'799;  // the end of the year 9999

// What the reader keeps from one line to the next.
struct Reading {
    Scenario& scenario;
    // Counts the sequences begun, for `expect toggles`; watched from the start once one asks.
    std::shared_ptr<checks::ToggleCount> toggles;
    // The text of the settings file a bare `settings` statement gives, one '|' line at a time.
    std::shared_ptr<std::vector<std::string>> pendingSettings;
    std::set<std::string> declaredPeds;
    std::set<std::string> broughtInModels;  // by `model NAME` lines so far, in lower case
    std::map<std::string, int> setupLines;  // the line of each set-up statement given so far
};

// One statement's line, after its optional `at TIME` and its first word.
struct Line {
    Cursor& in;
    Reading& reading;
    std::optional<std::uint32_t> at;
    std::string head;
    // A span check's end (`from A to B expect`), or the whole run (`always expect`).
    std::optional<std::uint32_t> until;
    bool always = false;

    Scenario& scenario() { return reading.scenario; }
    // Descriptions quote the line's words, which may hold any byte: the timeline shows them escaped.
    void add(Effect effect) {
        scenario().actions.push_back(ScenarioAction{in.line(), at, printable(effect.description),
                                                    std::move(effect.apply)});
    }
};

// A model the simulated world knows or a `model` line above brought in, in any case; another name
// is a mistake (a misspelt model would otherwise pass every `expect not model` line).
std::string readModel(Cursor& in, const Reading& reading) {
    std::string name = lower(in.word("a model name"));
    std::vector<std::string_view> known = defaultModelNames();
    if (std::find(known.begin(), known.end(), name) == known.end() && reading.broughtInModels.count(name) == 0) {
        known.insert(known.end(), reading.broughtInModels.begin(), reading.broughtInModels.end());
        in.error("unknown model '" + name + "': the simulated world knows " + wordList(known) +
                 "; for another model of the game, bring it in with 'model " + name + "' on a line above" +
                 nearestWordHint(name, known));
    }
    return name;
}

// model NAME: the game has this model too, for a scenario's set-up (a ped, a player model, a fault).
void readModelStatement(Line& line) {
    const std::string name = lower(line.in.word("a model name, e.g. 'model a_c_horse_morgan_bay'"));
    line.in.end();
    line.reading.broughtInModels.insert(name);
    line.add(effects::knownModel(name));
}

// ---- Statements that set up the whole run ----

void readFrame(Line& line) {
    line.scenario().frameMs = line.in.time("the frame length", 1, 1000);
    line.in.end();
}

void readStartTick(Line& line) {
    const std::uint64_t tick = line.in.whole("the tick count at the start", 0, 0xFFFFFFFF);
    line.scenario().startTick = static_cast<std::uint32_t>(tick);
    line.in.end();
}

void readCalendar(Line& line) {
    line.scenario().calendarStartSeconds =
        line.in.signedWhole("the calendar time at the start, in seconds since 1970 UTC", 0, lastCalendarSecond);
    line.in.end();
}

void readRun(Line& line) {
    line.scenario().lengthMs = line.in.time("how long the run lasts", 1);
    line.in.end();
}

// ---- Statements that change the world, the files or the keys ----

unsigned long readKey(Cursor& in) {
    const std::string name = in.word("a key (ctrl, g, f5, lmb, or a code like 0x47 or 71)");
    const std::optional<unsigned long> code = keyCodeOfName(name);
    if (!code) {
        in.error("unknown key '" + name + "': expected a letter, a digit, f1 to f12, " + keyNameList() +
                 ", or a virtual-key code below 256 in hex (0x47) or in decimal with at least two digits (71, 07)" +
                 nearestWordHint(name, keyNames()));
    }
    return *code;
}

void readKeyStatement(Line& line) {
    const unsigned long key = readKey(line.in);
    const bool noRepeat = line.head == "press" && line.in.accept("no-repeat");
    line.in.end();
    line.add(line.head == "press"     ? effects::pressKey(key, !noRepeat)
             : line.head == "release" ? effects::releaseKey(key)
                                      : effects::tapKey(key));
}

void readSettings(Line& line) {
    Cursor& in = line.in;
    if (in.accept("none")) {
        in.end();
        line.add(effects::noSettingsFile());
        return;
    }
    if (in.accept("directory")) {
        in.end();
        line.add(effects::settingsDirectory());
        return;
    }
    if (in.accept("status")) {
        const auto code = static_cast<std::uint32_t>(in.whole("a Windows error code", 1, 0xFFFFFFFF));
        in.end();
        line.add(effects::settingsStatus(code));
        return;
    }
    if (!in.atEnd()) {
        in.error("expected 'none', 'directory', 'status CODE', or nothing (then '|' lines with the file's text) "
                 "after 'settings' but found " +
                 in.found() + nearestWordHint(in.peek(), {"none", "directory", "status"}));
    }
    line.reading.pendingSettings = std::make_shared<std::vector<std::string>>();
    line.add(effects::settingsText(line.reading.pendingSettings));
}

struct SettingText {
    std::string section;
    std::string key;
    std::string value;
};

// "[Section] Key = value", the rest of the line.
SettingText readSettingText(Cursor& in, const std::string& statement) {
    const std::string text = in.rest();
    const std::size_t close = text.find(']');
    const std::size_t equals = text.find('=', close == std::string::npos ? 0 : close);
    if (text.empty() || text.front() != '[' || close == std::string::npos || equals == std::string::npos) {
        in.error("expected '" + statement + " [Section] Key = value', e.g. '" + statement +
                 " [Settings] Fire Ammo = 0'");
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
        in.error("a setting needs a section and a key, as in '" + statement + " [Controls] Hold Key = 0x10'");
    }
    return {section, key, value};
}

// setting [Section] Key = value: one key written as the game's profile writer would.
void readSetting(Line& line) {
    const SettingText setting = readSettingText(line.in, "setting");
    line.add(effects::setting(setting.section, setting.key, setting.value));
}

void readPlayer(Line& line) {
    Cursor& in = line.in;
    const std::string what = in.choice("player", {"model", "position", "speed", "fires", "holds", "releases"});
    if (what == "model") {
        const std::string name = readModel(in, line.reading);
        in.end();
        line.add(effects::playerModel(name));
    } else if (what == "position") {
        const Vec3 at = in.vector("the player's position");
        in.end();
        line.add(effects::playerPosition(at));
    } else if (what == "speed") {
        const auto speed = static_cast<float>(in.number("a speed in units per second", 0, 1000));
        in.end();
        line.add(effects::playerSpeed(speed));
    } else if (what == "fires") {
        in.end();
        line.add(effects::playerFires());
    } else {
        in.require("trigger");
        in.end();
        line.add(effects::playerTrigger(what == "holds"));
    }
}

void readDismount(Line& line) {
    line.in.end();
    line.add(effects::dismount());
}

void readMount(Line& line) {
    Cursor& in = line.in;
    const std::string what = in.choice("mount", {"position", "none", "last", "current"});
    if (what == "last" || what == "current") {
        const std::string how = in.choice("mount " + what, {"position", "none", "gone"});
        if (how == "position") {
            const Vec3 at = in.vector("the horse's position");
            in.end();
            line.add(effects::separateMountAt(what, at));
        } else {
            in.end();
            line.add(how == "none" ? effects::separateMountNone(what) : effects::separateMountGone(what));
        }
        return;
    }
    if (what == "none") {
        in.end();
        line.add(effects::mountNone());
        return;
    }
    const Vec3 at = in.vector("the mount's position");
    in.end();
    line.add(effects::mountAt(at));
}

void readWeapon(Line& line) {
    Cursor& in = line.in;
    if (in.choice("weapon", {"out", "away"}) == "away") {
        in.end();
        line.add(effects::weaponAway());
        return;
    }
    const bool noMuzzle = in.accept("no-muzzle");
    in.end();
    line.add(effects::weaponOut(!noMuzzle));
}

void readCamera(Line& line) {
    Cursor& in = line.in;
    const std::string what = in.choice("camera", {"position", "rotation", "fov", "shake"});
    if (what == "position") {
        const Vec3 at = in.vector("the camera's position");
        in.end();
        line.add(effects::cameraPosition(at));
    } else if (what == "rotation") {
        const Vec3 rotation = in.vector("the camera's rotation (pitch, roll, heading) in degrees", -360, 360);
        in.end();
        line.add(effects::cameraRotation(rotation));
    } else if (what == "shake") {
        const Vec3 turn = in.vector("how far the rendered view is turned (pitch, roll, heading) in degrees", -360, 360);
        in.end();
        line.add(effects::cameraShake(turn));
    } else {
        const auto fov = static_cast<float>(in.number("a vertical field of view in degrees", 1, 179));
        in.end();
        line.add(effects::cameraFov(fov));
    }
}

void readGround(Line& line) {
    Cursor& in = line.in;
    if (in.accept("none")) {
        in.end();
        line.add(effects::groundNone());
        return;
    }
    const auto z = static_cast<float>(in.number("the ground's height, or 'none'", -worldLimit, worldLimit));
    in.end();
    line.add(effects::groundAt(z));
}

void readBox(Line& line) {
    Cursor& in = line.in;
    const std::string name = in.word("the box's name");
    const Vec3 a = in.vector("one corner of the box");
    const Vec3 b = in.vector("the opposite corner of the box");
    in.end();
    line.add(effects::box(Box{Vec3{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
                              Vec3{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}, name}));
}

void readPed(Line& line) {
    Cursor& in = line.in;
    const std::string name = in.word("the ped's name");
    if (lower(name) == "player") {
        in.error("'player' names the player; give the ped another name");
    }
    const std::string what = in.choice("ped " + name, {"position", "targets", "fires", "stops", "impact", "dies"});
    if (what == "position") {
        const Vec3 at = in.vector("the ped's position");
        std::string model = pedModel;
        if (in.accept("model")) {
            model = readModel(in, line.reading);
        }
        in.end();
        line.reading.declaredPeds.insert(name);
        line.add(effects::pedAt(name, at, model));
        return;
    }
    if (line.reading.declaredPeds.count(name) == 0) {
        in.error("no ped named '" + name + "' yet: bring it in first with 'ped " + name + " position (x, y, z)'");
    }
    if (what == "targets") {
        std::string target = in.word("'player', 'nobody' or another ped's name");
        if (lower(target) == "player" || lower(target) == "nobody") target = lower(target);
        in.end();
        line.add(effects::pedTargets(name, target));
    } else if (what == "fires") {
        in.require("every");
        const std::uint32_t every = in.time("how often it fires", 1);
        float spread = 0;
        if (in.accept("spread")) {
            spread = static_cast<float>(in.number("the spread in world units", 0, worldLimit));
        }
        in.end();
        line.add(effects::pedFires(name, every, spread));
    } else if (what == "stops") {
        in.require("firing");
        in.end();
        line.add(effects::pedStopsFiring(name));
    } else if (what == "impact") {
        if (in.accept("none")) {
            in.end();
            line.add(effects::pedImpact(name, std::nullopt));
            return;
        }
        const Vec3 at = in.vector("the impact point, or 'none'");
        in.end();
        line.add(effects::pedImpact(name, at));
    } else {
        in.end();
        line.add(effects::pedDies(name));
    }
}

void readFault(Line& line) {
    Cursor& in = line.in;
    const std::string what = in.choice("fault", {"projection", "ped-count", "effect-asset", "anim-dictionary", "model"},
                                       "fault");
    if (what == "projection") {
        const bool fails = in.choice("fault projection", {"fails", "works"}) == "fails";
        in.end();
        line.add(effects::projectionFault(fails));
    } else if (what == "ped-count") {
        if (in.accept("normal")) {
            in.end();
            line.add(effects::pedCountFault(std::nullopt));
            return;
        }
        const auto count = static_cast<int>(in.signedWhole("the count the ped list answers, or 'normal'", INT32_MIN,
                                                           INT32_MAX));
        in.end();
        line.add(effects::pedCountFault(count));
    } else if (what == "effect-asset") {
        const bool never = in.choice("fault effect-asset", {"never-ready", "ready"}) == "never-ready";
        in.end();
        line.add(effects::effectAssetFault(never));
    } else if (what == "anim-dictionary") {
        const bool never = in.choice("fault anim-dictionary", {"never-loads", "loads"}) == "never-loads";
        in.end();
        line.add(effects::animDictionaryFault(never));
    } else {
        const std::string name = readModel(in, line.reading);
        const std::string how = in.choice("fault model " + name, {"unknown", "invalid", "never-takes", "normal"});
        in.end();
        line.add(effects::modelFault(name, how));
    }
}

void readKill(Line& line) {
    const std::string which = line.in.choice("kill", {"body-flame", "muzzle-flame"});
    line.in.end();
    line.add(effects::killFlame(which == "body-flame"));
}

void readSwitchDelay(Line& line) {
    const std::uint32_t delay = line.in.time("the delay");
    line.in.end();
    line.add(effects::modelSwitchDelay(delay));
}

// ---- Expectations: checked at the end of the frame at or after their time ----

// "toggles=0", "counter>=10": words and comparisons are separated by spaces.
void refuseJoinedComparison(Cursor& in, const std::string& written) {
    const std::size_t op = written.find_first_of("=!<>");
    if (op == std::string::npos || (op == 0 && written.find_first_not_of("=!<>") == std::string::npos)) return;
    std::string spaced = written.substr(0, op);
    const std::size_t number = written.find_first_not_of("=!<>", op);
    spaced += std::string(spaced.empty() ? "" : " ") + written.substr(op, number - op);
    if (number != std::string::npos) spaced += " " + written.substr(number);
    in.error("'" + written + "': words are separated by spaces, so write '" + spaced + "'");
}

Comparison readComparison(Cursor& in, const std::string& what) {
    Comparison comparison;
    refuseJoinedComparison(in, in.peek());
    for (const char* op : {"=", "!=", "<", "<=", ">", ">="}) {
        if (in.peek() == op) {
            comparison.op = in.word("a comparison");
            break;
        }
    }
    comparison.value = in.signedWhole(what + " (after an optional =, !=, <, <=, > or >=)", INT64_MIN, INT64_MAX);
    return comparison;
}

Check expectFlag(Cursor& in, const std::string& what, bool negated) {
    in.end();
    return checks::flag(what, negated);
}

Check expectScript(Cursor& in, const std::string&, bool negated) {
    const std::string what = in.choice("expect script", {"running", "ended"});
    in.end();
    return checks::flag(what, negated);
}

Check expectScriptWord(Cursor& in, const std::string& what, bool) { in.error("write 'expect script " + what + "'"); }

Check expectSettings(Cursor& in, const std::string&, bool negated) {
    const std::string kind = in.choice("expect settings", {"file", "none", "directory", "defaults"});
    in.end();
    if (kind == "defaults") return checks::settingDefaults(negated);
    return checks::settingsPlace(kind, negated);
}

Check expectModel(Line& line, bool negated) {
    Cursor& in = line.in;
    const std::string name = readModel(in, line.reading);
    in.end();
    return checks::playerModel(name, negated);
}

Check expectCount(Cursor& in, const std::string& what, bool) {
    const Comparison comparison = readComparison(in, "the expected " + what);
    in.end();
    return checks::count(what, comparison);
}

Check expectCalls(Cursor& in, const std::string&, bool) {
    const std::string native = in.word("a native's name, e.g. addExplosion or ADD_EXPLOSION");
    const std::optional<Native> wrapper = checks::nativeNamed(native);
    if (!wrapper) {
        in.error("'" + native +
                 "' is not a native of the list (src/host/nativeList.h): use the "
                 "wrapper's name or the game's, e.g. addExplosion or ADD_EXPLOSION" +
                 nearestWordHint(native, checks::nativeNames()));
    }
    const Comparison comparison = readComparison(in, "the expected number of calls");
    in.end();
    return checks::calls(*wrapper, comparison);
}

Check expectNear(Cursor& in, const std::string& what, bool negated) {
    in.require("near");
    const Vec3 point = in.vector("the point");
    float radius = 1.0f;
    if (in.accept("within")) {
        radius = static_cast<float>(in.number("a distance in world units", 0, worldLimit));
    }
    in.end();
    return checks::near(what == "explosion", point, radius, negated);
}

Check expectFlame(Cursor& in, const std::string& what, bool negated) {
    in.end();
    return checks::flame(what == "body-flame" ? "body" : "muzzle", negated);
}

Check expectHooves(Cursor& in, const std::string&, bool negated) {
    std::string which = "mount";
    if (!in.atEnd()) which = in.choice("expect hooves", {"last", "current"});
    in.end();
    return checks::hooves(which, negated);
}

Check expectLight(Cursor& in, const std::string&, bool negated) {
    std::optional<Vec3> near;
    float radius = 1.0f;
    if (in.accept("near")) {
        near = in.vector("the point");
        if (in.accept("within")) radius = static_cast<float>(in.number("a distance in world units", 0, worldLimit));
    }
    in.end();
    return checks::light(near, radius, negated);
}

Check expectText(Cursor& in, const std::string&, bool negated) {
    // Alone, `expect no text` means nothing drawn at all, and `expect text` anything drawn.
    std::optional<std::string> text;
    if (!in.atEnd() && lower(in.peek()) != "at") text = in.text("the text, one word or in double quotes");
    std::optional<std::pair<float, float>> at;
    float tolerance = 0.005f;
    if (in.accept("at")) {
        at = in.screenPoint("the text's place on screen (fractions, 0.5 the centre)");
        if (in.accept("within"))
            tolerance = static_cast<float>(in.number("a distance in fractions of the screen", 0, 1));
    }
    in.end();
    return checks::text(text, at, tolerance, negated);
}

// The plug-in's own settings, "[Settings] Fire Ammo", for the note on a key it never reads.
std::vector<std::string> pluginSettingNames() {
    std::vector<std::string> names;
    for (const SettingRow& row : settingTable) names.push_back("[" + std::string(row.section) + "] " + row.key);
    return names;
}

Check expectSetting(Line& line, bool) {
    Cursor& in = line.in;
    const SettingText setting = readSettingText(in, "expect setting");
    // The profile functions match sections and keys in any case. Another program's key may share
    // the file, so one the plug-in never reads is only noted, with the plug-in's nearest.
    const std::string named = "[" + setting.section + "] " + setting.key;
    const std::vector<std::string> ours = pluginSettingNames();
    if (std::none_of(ours.begin(), ours.end(),
                     [&named](const std::string& own) { return lower(own) == lower(named); })) {
        const std::vector<std::string_view> words(ours.begin(), ours.end());
        std::string hint = nearestWordHint(named, words);
        if (hint.empty()) hint = "; the plug-in's are " + wordList(words);
        line.scenario().notes.push_back(printable(in.file()) + ":" + std::to_string(in.line()) + ": note: " +
                                        printable(shortened(named)) + " is not one of the plug-in's settings" + hint);
    }
    if (lower(setting.value) == "missing") return checks::setting(setting.section, setting.key, std::nullopt);
    Cursor value(in.file(), in.line(), setting.value);
    const std::int64_t number = [&value] {
        const bool negative = value.peek().starts_with('-');
        return negative
                   ? value.signedWhole("the value the game reads, or 'missing'", INT32_MIN, UINT32_MAX)
                   : static_cast<std::int64_t>(value.whole("the value the game reads, or 'missing'", 0, UINT32_MAX));
    }();
    value.end();
    return checks::setting(setting.section, setting.key, static_cast<std::uint32_t>(number));
}

Check expectSequence(Cursor& in, const std::string&, bool negated) {
    in.require("running");
    in.end();
    return checks::sequenceRunning(negated);
}

Check expectToggles(Line& line, bool) {
    const Comparison comparison = readComparison(line.in, "the expected number of sequences begun");
    line.in.end();
    if (!line.reading.toggles) {
        line.reading.toggles = std::make_shared<checks::ToggleCount>();
        Effect watch = checks::watchToggles(line.reading.toggles);
        line.scenario().actions.push_back(ScenarioAction{line.in.line(), std::nullopt, std::move(watch.description),
                                                         std::move(watch.apply)});
    }
    return checks::toggles(line.reading.toggles, comparison);
}

// The words that may follow `expect` (after an optional `not` or `no`).
struct Subject {
    const char* word;
    const char* shown;  // how the list of accepted words in a message writes it; null: not listed
    // Whether `not` or `no` may come before it; a count takes a comparison such as != instead.
    bool negatable;
    Check (*read)(Cursor& in, const std::string& word, bool negated);
    // Instead of read, for a check that needs what the lines above gave or adds to the scenario.
    Check (*readLine)(Line& line, bool negated);
};

constexpr Subject subjects[] = {
    {"transformed", "[not] transformed", true, expectFlag, nullptr},
    {"invincible", "[not] invincible", true, expectFlag, nullptr},
    {"sequence", "[not] sequence running", true, expectSequence, nullptr},
    {"toggles", "toggles N", false, nullptr, expectToggles},
    {"body-flame", "[not] body-flame", true, expectFlame, nullptr},
    {"muzzle-flame", "[not] muzzle-flame", true, expectFlame, nullptr},
    {"hooves", "[not] hooves [last|current]", true, expectHooves, nullptr},
    {"light", "[no] light [near (x, y, z)]", true, expectLight, nullptr},
    {"text", "[no] text TEXT [at (x, y)]", true, expectText, nullptr},
    {"setting", "setting [Section] Key = N|missing", false, nullptr, expectSetting},
    {"model", "[not] model NAME", true, nullptr, expectModel},
    {"settings", "[not] settings file|none|directory|defaults", true, expectSettings, nullptr},
    {"counter", "counter N", false, expectCount, nullptr},
    {"explosions", "explosions N", false, expectCount, nullptr},
    {"bullets", "bullets N", false, expectCount, nullptr},
    {"calls", "calls NATIVE N", false, expectCalls, nullptr},
    {"explosion", "[no] explosion near (x, y, z)", true, expectNear, nullptr},
    {"bullet", "[no] bullet near (x, y, z)", true, expectNear, nullptr},
    {"script", "[not] script running|ended", true, expectScript, nullptr},
    {"running", nullptr, true, expectScriptWord, nullptr},
    {"ended", nullptr, true, expectScriptWord, nullptr},
};

void readExpect(Line& line) {
    Cursor& in = line.in;
    const std::string negation = in.accept("not") ? "not" : in.accept("no") ? "no" : "";
    const std::string what = lower(in.word("what to expect"));
    std::vector<std::string_view> words;
    for (const Subject& subject : subjects) {
        if (what == subject.word) {
            if (!negation.empty() && !subject.negatable) {
                std::string message = "'expect ";
                message.append(negation).append(" ").append(what);
                message.append("' is not a check: a count takes a comparison instead, e.g. 'expect ").append(what);
                message.append(" != 3' or 'expect ").append(what).append(" < 3'");
                in.error(message);
            }
            Check check = subject.read != nullptr ? subject.read(in, what, !negation.empty())
                                                  : subject.readLine(line, !negation.empty());
            line.scenario().expectations.push_back(ScenarioExpectation{
                in.line(), line.at, line.until, line.always, printable(check.description), std::move(check.check)});
            return;
        }
        if (subject.shown != nullptr) words.push_back(subject.word);
    }
    std::string accepted;
    for (const Subject& subject : subjects) {
        if (subject.shown != nullptr) accepted += std::string(accepted.empty() ? "" : ", ") + subject.shown;
    }
    const std::size_t joined = what.find_first_of("=!<>");
    if (joined != std::string::npos && joined > 0) {
        const std::string subject = what.substr(0, joined);
        if (std::find(words.begin(), words.end(), subject) != words.end()) refuseJoinedComparison(in, what);
    }
    in.error("expected one of " + accepted + " after 'expect' but found '" + what + "'" + nearestWordHint(what, words));
}

// ---- The statements a line may start with ----

struct Statement {
    const char* head;
    bool setupOnly;  // sets up the whole run: takes no `at`
    void (*read)(Line& line);
};

constexpr Statement statements[] = {
    {"frame", true, readFrame},
    {"start-tick", true, readStartTick},
    {"calendar", true, readCalendar},
    {"run", true, readRun},
    {"settings", false, readSettings},
    {"setting", false, readSetting},
    {"press", false, readKeyStatement},
    {"release", false, readKeyStatement},
    {"tap", false, readKeyStatement},
    {"player", false, readPlayer},
    {"mount", false, readMount},
    {"dismount", false, readDismount},
    {"weapon", false, readWeapon},
    {"camera", false, readCamera},
    {"ground", false, readGround},
    {"box", false, readBox},
    {"ped", false, readPed},
    {"fault", false, readFault},
    {"kill", false, readKill},
    {"model-switch-delay", false, readSwitchDelay},
    {"model", true, readModelStatement},
    {"expect", false, readExpect},
};

void readStatement(Cursor& in, Reading& reading) {
    std::optional<std::uint32_t> at;
    std::optional<std::uint32_t> until;
    const bool always = in.accept("always");
    if (always) {
        // Nothing to read here: the check covers every frame of the run.
    } else if (in.accept("at")) {
        at = in.time("the time after 'at'");
    } else if (in.accept("from")) {
        at = in.time("the time a span check starts, after 'from'");
        in.require("to");
        until = in.time("the time a span check ends, after 'to'");
        if (*until < *at) {
            in.error("a span check ends after it starts: 'from " + std::to_string(*at) + "ms to " +
                     std::to_string(*until) + "ms' runs backwards; swap the two times");
        }
    }
    Line line{in, reading, at, lower(in.word("a statement")), until, always};
    if ((always || until) && line.head != "expect") {
        in.error(std::string("'") + (always ? "always" : "from ... to ...") +
                 "' goes only before 'expect', which it checks at every frame, e.g. '" +
                 (always ? "always expect not invincible" : "from 11s to 14s expect transformed") + "'");
    }
    for (const Statement& statement : statements) {
        if (line.head == statement.head) {
            if (statement.setupOnly && at) {
                in.error("'" + line.head + "' sets up the whole run and takes no 'at'");
            }
            // A set-up statement comes once, but `model` as often as models are brought in.
            if (statement.setupOnly && statement.read != readModelStatement) {
                const auto [earlier, first] = reading.setupLines.emplace(line.head, in.line());
                if (!first) {
                    in.error("'" + line.head + "' was already given on line " + std::to_string(earlier->second) +
                             ": it sets up the whole run once; keep one of the two");
                }
            }
            statement.read(line);
            return;
        }
    }
    std::vector<std::string_view> heads;
    for (const Statement& statement : statements) heads.push_back(statement.head);
    in.error("unknown statement '" + line.head + "': expected one of " + wordList(heads) +
             nearestWordHint(line.head, heads));
}

// Notepad's "Unicode" and "Unicode big endian": UTF-16 after its byte-order mark, as UTF-8. A file
// that is not whole UTF-16 is refused, saying what it claims to be.
std::string fromUtf16(std::string_view bytes, bool bigEndian, const std::string& fileName) {
    const auto refuse = [&fileName](const std::string& why) {
        throw ScenarioError(printable(fileName) + ": the file starts as UTF-16 (Notepad's \"Unicode\") but " + why +
                            ": save it as UTF-8 and run again");
    };
    if (bytes.size() % 2 != 0) refuse("ends in half a character");
    const auto unit = [&bytes, bigEndian](std::size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<std::uint32_t>(bigEndian ? first << 8u | second : second << 8u | first);
    };
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        std::uint32_t code = unit(at);
        if (code >= 0xD800 && code <= 0xDFFF) {
            const std::uint32_t low = at + 3 < bytes.size() ? unit(at + 2) : 0;
            if (code > 0xDBFF || low < 0xDC00 || low > 0xDFFF) {
                refuse("holds half of a character pair at byte " + std::to_string(at + 2));
            }
            code = 0x10000 + ((code - 0xD800) << 10u) + (low - 0xDC00);
            at += 2;
        }
        if (code < 0x80) {
            text += static_cast<char>(code);
        } else if (code < 0x800) {
            text += static_cast<char>(0xC0 | code >> 6u);
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            text += static_cast<char>(0xE0 | code >> 12u);
            text += static_cast<char>(0x80 | (code >> 6u & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            text += static_cast<char>(0xF0 | code >> 18u);
            text += static_cast<char>(0x80 | (code >> 12u & 0x3F));
            text += static_cast<char>(0x80 | (code >> 6u & 0x3F));
            text += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return text;
}

}  // namespace

std::uint32_t Scenario::runLengthMs() const {
    if (lengthMs) {
        return *lengthMs;
    }
    std::uint32_t last = 0;
    for (const ScenarioAction& action : actions) last = std::max(last, action.timeMs.value_or(0));
    for (const ScenarioExpectation& expectation : expectations) {
        last = std::max({last, expectation.timeMs.value_or(0), expectation.untilMs.value_or(0)});
    }
    return std::min(last + 1000, longestRunMs);
}

Scenario parseScenario(const std::string& bytes, const std::string& fileName) {
    const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    const std::string text = utf16 ? fromUtf16(std::string_view(bytes).substr(2), bytes[0] == '\xFE', fileName) : bytes;
    Scenario scenario;
    scenario.fileName = fileName;
    Reading reading{scenario, nullptr, nullptr, {}, {}, {}};
    // Notepad starts a UTF-8 file with a byte-order mark.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    std::string unmarked = text.starts_with(byteOrderMark) ? text.substr(byteOrderMark.size()) : text;
    // Lines end in "\n" (Linux), "\r\n" (Windows) or a lone "\r" (old Mac editors): every form is a line end.
    std::string lineEnds;
    lineEnds.reserve(unmarked.size());
    for (std::size_t i = 0; i < unmarked.size(); ++i) {
        if (unmarked[i] != '\r') {
            lineEnds += unmarked[i];
        } else if (i + 1 == unmarked.size() || unmarked[i + 1] != '\n') {
            lineEnds += '\n';
        }
    }
    std::istringstream lines(lineEnds);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        ++number;
        const std::size_t first = raw.find_first_not_of(" \t");
        if (first != std::string::npos && raw[first] == '|') {
            if (!reading.pendingSettings) {
                Cursor(fileName, number, raw)
                    .error("a '|' line belongs under a 'settings' statement, which gives the "
                           "settings file's text one '|' line at a time");
            }
            const std::string_view content = std::string_view(raw).substr(first + 1);
            reading.pendingSettings->push_back(std::string(content.starts_with(' ') ? content.substr(1) : content));
            continue;
        }
        // A '#' starts a comment wherever it stands, except in a '|' line, which is the settings
        // file's own text, and inside a quoted text.
        bool quoted = false;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '"') quoted = !quoted;
            if (raw[i] == '#' && !quoted) {
                raw.erase(i);
                break;
            }
        }
        Cursor in(fileName, number, raw);
        // Blank and comment lines leave a settings block open: its '|' lines may go on below them.
        if (in.atEnd()) continue;
        reading.pendingSettings = nullptr;
        readStatement(in, reading);
    }
    if (scenario.lengthMs) {
        auto checkWithinRun = [&scenario, &fileName](int line, std::optional<std::uint32_t> timeMs) {
            if (timeMs && *timeMs > *scenario.lengthMs) {
                Cursor(fileName, line, "")
                    .error("this line's time " + std::to_string(*timeMs) + "ms lies after the end of the run (" +
                           std::to_string(*scenario.lengthMs) + "ms): lengthen 'run'");
            }
        };
        for (const ScenarioAction& action : scenario.actions) checkWithinRun(action.line, action.timeMs);
        for (const ScenarioExpectation& e : scenario.expectations) {
            checkWithinRun(e.line, e.timeMs);
            checkWithinRun(e.line, e.untilMs);
        }
    }
    return scenario;
}

Scenario loadScenarioFile(const std::string& path) {
    const std::string shown = printable(path);
    switch (inputKind(path)) {
        case InputKind::missing: throw ScenarioError(shown + ": there is no such scenario file: check the path");
        case InputKind::directory:
            throw ScenarioError(shown + ": is a directory, not a scenario file: name a file inside it");
        case InputKind::special:
            throw ScenarioError(shown + ": is not a regular file (a device, a pipe or a socket): name a scenario file");
        case InputKind::regular: break;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (file) text << file.rdbuf();
    if (!file || file.bad()) {
        throw ScenarioError(shown + ": cannot read the scenario file: check its permissions");
    }
    return parseScenario(text.str(), path);
}

}  // namespace sim
