// What every family of scenario statements is written against: a statement's row in the table the
// reader dispatches through, the line it reads, what it hands the run (an effect or a check), and
// the checks several statements share, written once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/record/recordKinds.h"
#include "sim/scenario/scenario.h"
#include "sim/scenario/scenarioCursor.h"

namespace sim {

struct World;
struct ToggleCount;

// What a statement does to the world, its files or its keys when its time comes.
struct Effect {
    std::string description;  // for the timeline; empty when the trace shows it anyway
    std::function<void(ScenarioRun&)> apply;
};

// What an `expect` line reads at the end of its frame.
struct Check {
    std::string description;  // "counter >= 10"
    // Empty when met; otherwise what was found instead.
    std::function<std::string(ScenarioRun&)> check;
};

// What the reader keeps from one line to the next.
struct Reading {
    Scenario& scenario;
    // Family state that lives across lines: set by the statement that needs it.
    std::shared_ptr<std::vector<std::string>> pendingSettings;  // a bare `settings` block's '|' lines
    std::shared_ptr<ToggleCount> toggles;                       // `expect toggles`'s watch, once one asks
    std::set<std::string> declaredPeds;
    std::set<std::string> broughtInModels;  // by `model NAME` lines so far, in lower case
    std::map<std::string, int> setupLines;  // the line of each set-up statement given so far
    std::uint64_t repeated = 0;             // the lines that `repeat` lines made so far
    std::uint64_t repeatedBytes = 0;        // and their bytes
    bool repeating = false;                 // a `repeat` line's repetitions are being read
};

// One statement's line, after its optional `at TIME` (or span) and its first word.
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
    void add(Effect effect);
    // The same effect before the plug-in loads, whatever the line's time (a watch a check needs).
    void addAtSetUp(Effect effect);
    void expect(Check check);
    void expect(Check check, std::optional<std::uint32_t> at, std::optional<std::uint32_t> until, bool always);
};

// A statement's row: the word that starts its line, and how the rest of the line reads (the reader
// refuses whatever its `read` leaves on the line).
struct StatementRow {
    const char* head;
    bool setupOnly;     // sets up the whole run: takes no `at`
    bool severalTimes;  // a set-up statement that may come more than once (`model`)
    void (*read)(Line& line);
};

// The families, each in its own file with its statements' readers and effects side by side. The
// reader's table is made of their rows (scenarioFile.cpp).
std::span<const StatementRow> timeStatements();
std::span<const StatementRow> keyStatements();
std::span<const StatementRow> settingStatements();
std::span<const StatementRow> worldStatements();
std::span<const StatementRow> pedStatements();
std::span<const StatementRow> expectStatements();
// The words that may follow `expect` (and `expect not`), for the table's test against the docs.
std::vector<std::string_view> expectationWords();

// ---- Checks several statements share ----

// A model the simulated world knows or a `model` line above brought in, in any case; another name
// is a mistake (a misspelt model would otherwise pass every `expect not model` line).
std::string readModel(Cursor& in, const Reading& reading);
// The game has the model, under its name (the world learns it when a statement first names it).
void ensureModel(World& world, const std::string& name);

// The ped of the handle moved to the point, or, when the world has no such ped (any longer), a new
// one of the model there: the handle it has now.
int placePed(World& world, int handle, const std::string& model, Vec3 at);

// A ped's name that a `ped NAME position` line above brought in.
void requireDeclaredPed(Cursor& in, const Reading& reading, const std::string& name);

// "[Section] Key = value", the rest of the line, for `setting` and `expect setting`.
struct SettingText {
    std::string section;
    std::string key;
    std::string value;
};
SettingText readSettingText(Cursor& in, const std::string& statement);
// A key the plug-in never reads may be written or checked (another program's keys share the file),
// but it is noted before the run with the plug-in's nearest, so a typo does not pass unseen.
void noteUnknownSetting(Line& line, const SettingText& setting);

// The comparisons counts take, "=" when none is written.
struct Comparison {
    std::string op = "=";
    std::int64_t value = 0;

    bool holds(std::int64_t found) const;
    std::string text() const { return op + " " + std::to_string(value); }
};
Comparison readComparison(Cursor& in, const std::string& what);
// "toggles=0", "counter>=10": words and comparisons are separated by spaces.
void refuseJoinedComparison(Cursor& in, const std::string& written);

// The run's field that holds the scenario's handle of one of the two separate horses (`mount
// last|current position`), to read or to set: which is "last" or "current"; 0 while there is none.
int& separateMount(ScenarioRun& run, const std::string& which);

// A native by its row of the natives list, named by its wrapper's name or the game's, in any case.
Native readNative(Cursor& in, const std::string& name);

}  // namespace sim
