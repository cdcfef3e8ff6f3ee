// The checks several scenario statements share, and how a line hands its effect or check to the run.
#include "sim/scenario/scenarioStatement.h"

#include <algorithm>

#include "input/settings.h"
#include "sim/natives/nativeTable.h"
#include "sim/record/printableText.h"
#include "sim/scenario/scenarioRunState.h"
#include "sim/world/world.h"

namespace sim {

// Turns the parts of a scenario line into checked values and files the line's effect or check in
// the scenario, to be played later. The readers take words from the cursor and stop at the first
// wrong one with an error that says what was expected; what they return goes into the effects and
// checks. Filing only appends, so the scenario keeps the order of the file, and statements due at
// the same frame are applied in that order.
void Line::add(Effect effect) {
    scenario().actions.push_back(ScenarioAction{in.line(), at, printable(effect.description), std::move(effect.apply)});
}

void Line::addAtSetUp(Effect effect) {
    // With no time, the run applies the action before the plug-in loads, even if the line itself
    // has a time.
    scenario().actions.push_back(ScenarioAction{in.line(), std::nullopt, printable(effect.description),
                                                std::move(effect.apply)});
}

void Line::expect(Check check) { expect(std::move(check), at, until, always); }

// Without a start time the run checks at its last frame, unless wholeRun is set, which starts the
// check at frame 1.
void Line::expect(Check check, std::optional<std::uint32_t> from, std::optional<std::uint32_t> to, bool wholeRun) {
    scenario().expectations.push_back(ScenarioExpectation{in.line(), from, to, wholeRun, printable(check.description),
                                                          std::move(check.check)});
}

std::string readModel(Cursor& in, const Reading& reading) {
    std::string name = lower(in.word("a model name"));
    std::vector<std::string_view> known = defaultModelNames();
    if (std::find(known.begin(), known.end(), name) == known.end() && reading.broughtInModels.count(name) == 0) {
        // The brought-in names join the list only once the lookup has failed, so that the error
        // and its spelling hint cover both kinds.
        known.insert(known.end(), reading.broughtInModels.begin(), reading.broughtInModels.end());
        in.error("unknown model '" + name + "': the simulated world knows " + wordList(known) +
                 "; for another model of the game, bring it in with 'model " + name + "' on a line above" +
                 nearestWordHint(name, known));
    }
    return name;
}

void ensureModel(World& world, const std::string& name) {
    auto& info = world.models[gameHash(name)];
    // The lookup above creates a missing row with an empty name; a row that has a name keeps it,
    // so repeated calls change nothing.
    if (info.name.empty()) {
        info.name = name;
    }
}

// Moves the ped if the handle still finds one, else creates it. The caller must keep the returned
// handle, which may be a new one; a ped that is only moved keeps its model, and the one passed in
// is ignored.
int placePed(World& world, int handle, const std::string& model, Vec3 at) {
    Entity* ped = findEntity(world, handle);
    if (ped == nullptr) return addEntity(world, EntityKind::Ped, gameHash(model), at).handle;
    ped->position = at;
    return handle;
}

// This checks the order of lines in the file. Times can still put the use before the ped's
// placing, which ScenarioRun::pedNamed reports during the run.
void requireDeclaredPed(Cursor& in, const Reading& reading, const std::string& name) {
    if (reading.declaredPeds.count(name) == 0) {
        in.error("no ped named '" + name + "' yet: bring it in first with 'ped " + name + " position (x, y, z)'");
    }
}

SettingText readSettingText(Cursor& in, const std::string& statement) {
    const std::string text = in.rest();
    const std::size_t close = text.find(']');
    // The search starts at the bracket, so a section may contain '=', and it takes the first '='
    // after it, so the value may contain more.
    const std::size_t equals = text.find('=', close == std::string::npos ? 0 : close);
    if (text.empty() || text.front() != '[' || close == std::string::npos || equals == std::string::npos) {
        in.error("expected '" + statement + " [Section] Key = value', e.g. '" + statement +
                 " [Settings] Fire Ammo = 0'");
    }
    const std::string section = trimmed(text.substr(1, close - 1));
    // For "[Settings] Fire Ammo = 0" the bracket is at 9 and '=' at 21, so 11 characters from 10
    // on are taken and trimmed to "Fire Ammo". The value may be empty; the section and key may
    // not.
    const std::string key = trimmed(text.substr(close + 1, equals - close - 1));
    const std::string value = trimmed(text.substr(equals + 1));
    if (section.empty() || key.empty()) {
        in.error("a setting needs a section and a key, as in '" + statement + " [Controls] Hold Key = 0x10'");
    }
    return {section, key, value};
}

// An unknown setting only adds a note to the scenario; reading goes on and the statement still
// counts.
void noteUnknownSetting(Line& line, const SettingText& setting) {
    // The profile functions match sections and keys in any case.
    const std::string named = "[" + setting.section + "] " + setting.key;
    std::vector<std::string> ours;
    for (const SettingRow& row : settingTable) ours.push_back("[" + std::string(row.section) + "] " + row.key);
    if (std::any_of(ours.begin(), ours.end(),
                    [&named](const std::string& own) { return lower(own) == lower(named); })) {
        return;
    }
    // These are views into the strings of ours, which must not change while they are in use.
    const std::vector<std::string_view> words(ours.begin(), ours.end());
    std::string hint = nearestWordHint(named, words);
    if (hint.empty()) hint = "; the plug-in's are " + wordList(words);
    line.scenario().notes.push_back(printable(line.in.file()) + ":" + std::to_string(line.in.line()) + ": note: " +
                                    printable(shortened(named)) + " is not one of the plug-in's settings" + hint);
}

bool Comparison::holds(std::int64_t found) const {
    if (op == "=") return found == value;
    if (op == "!=") return found != value;
    if (op == "<") return found < value;
    if (op == "<=") return found <= value;
    if (op == ">") return found > value;
    // Whatever is not one of the five operators above is taken as ">=".
    return found >= value;
}

void refuseJoinedComparison(Cursor& in, const std::string& written) {
    const std::size_t op = written.find_first_of("=!<>");
    // A word without operator characters, or made of nothing else, is properly spaced and passes.
    if (op == std::string::npos || (op == 0 && written.find_first_not_of("=!<>") == std::string::npos)) return;
    std::string spaced = written.substr(0, op);
    const std::size_t number = written.find_first_not_of("=!<>", op);
    // For "shots>=5" this builds "shots >= 5", and for ">=5" it builds ">= 5" with no leading
    // space. If nothing follows the operator, substr cuts the oversized length to the end of the
    // word.
    spaced += std::string(spaced.empty() ? "" : " ") + written.substr(op, number - op);
    if (number != std::string::npos) spaced += " " + written.substr(number);
    in.error("'" + written + "': words are separated by spaces, so write '" + spaced + "'");
}

Comparison readComparison(Cursor& in, const std::string& what) {
    Comparison comparison;
    // This has to come before the operator lookup: ">=5" matches no operator and would otherwise
    // go on to the number reader, whose error could not show the right spacing.
    refuseJoinedComparison(in, in.peek());
    const std::vector<std::string> ops = {"=", "!=", "<", "<=", ">", ">="};
    if (std::find(ops.begin(), ops.end(), in.peek()) != ops.end()) comparison.op = in.word("a comparison");
    comparison.value = in.signedWhole(what + " (after an optional =, !=, <, <=, > or >=)", INT64_MIN, INT64_MAX);
    return comparison;
}

Native readNative(Cursor& in, const std::string& name) {
    std::vector<std::string_view> names;
    for (std::size_t i = 0; i < nativeRowCount(); ++i) {
        const NativeRow& row = nativeRows()[i];
        // Either name matches in any case. The names gathered along the way serve only the hint
        // when no row matches.
        if (lower(name) == lower(row.wrapper) || lower(name) == lower(row.gameName)) return row.id;
        names.emplace_back(row.wrapper);
        names.emplace_back(row.gameName);
    }
    in.error("'" + name +
             "' is not a native the plug-in calls (the list is src/host/nativeList.h): use the wrapper's name "
             "or the game's, e.g. addExplosion or ADD_EXPLOSION" +
             nearestWordHint(name, names));
}

int& separateMount(ScenarioRun& run, const std::string& which) {
    // Any word but "last" selects the current mount, so the word must be checked beforehand. The
    // reference lets a caller assign the handle in the run itself.
    return which == "last" ? run.lastMount : run.currentMount;
}

}  // namespace sim
