// What a run looked like, as the timeline tells it: the story's entries, the picture's spans and
// points, and the expectations' marks. The timeline builder writes it; the printer and the picture
// read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct TimelineEntry {
    std::uint64_t frame = 0;
    std::uint64_t lastFrame = 0;  // the same thing went on in every frame up to here
    std::string who;              // "player", "world", "plug-in", "game", "host", "VIOLATION"; "" on a fold
    std::string text;
    int repeats = 1;
    // Not 0: no event of its own but a fold. The cycleLength entries before it happened again,
    // in the same order, `repeats` more times, the last time ending at lastFrame.
    std::size_t cycleLength = 0;
};

struct TimeSpan {
    double start = 0;  // seconds from the start of the run
    double end = 0;
    std::string label;
};

struct TimePoint {
    double time = 0;
    std::string label;
    int value = 0;  // a key's code, an explosion's type, the counter after a bullet
};

struct ExpectationMark {
    double time = 0;  // a span check: the start of its range
    int line = 0;
    std::string description;
    bool met = false;
    std::optional<double> end;       // a span check: the end of its range
    std::optional<double> brokenAt;  // a span check: the first frame that broke it
};

// Long runs stay readable and small: repeated stretches of the story fold into one line each, the
// story stops after `entryLimit` lines, and the picture's marks are thinned to a few per pixel.
struct Timeline {
    static constexpr std::size_t entryLimit = 2000;

    std::uint32_t frameMs = 20;
    double length = 0;  // seconds
    std::vector<TimelineEntry> entries;
    std::uint64_t entriesLeftOut = 0;   // lines past entryLimit, not kept
    std::vector<TimeSpan> sequences;    // the transformation sequence playing, either way
    std::vector<TimeSpan> transformed;  // the plug-in's transformed flag set
    std::vector<TimeSpan> fadeOuts;
    std::vector<TimeSpan> fadeIns;
    std::vector<TimeSpan> bodyFlames;    // the looped fire on the player's body lit
    std::vector<TimeSpan> muzzleFlames;  // the looped fire on the weapon's muzzle lit
    std::vector<TimeSpan> hooves;        // a mount's burning-hooves flag set
    std::vector<TimeSpan> invincible;    // the player made invincible
    std::vector<TimeSpan> models;        // the player's model, labelled with its name
    std::vector<TimePoint> counter;      // the counter's value at the start and at every change
    std::vector<TimePoint> keyPresses;
    std::vector<TimePoint> keyReleases;
    std::vector<TimePoint> explosions;
    std::vector<TimePoint> absorbed;  // frames in which the counter rose
    std::vector<TimePoint> spat;
    std::vector<TimePoint> missedShots;  // the player shot, but the aim ray met nothing: no explosion
    std::vector<TimePoint> missedSpits;  // a spit attempt whose aim ray met nothing: no bullet
    std::vector<TimePoint> settingsEdits;
    std::vector<TimePoint> violations;
    std::vector<TimePoint> scriptEnds;  // the script returned at start-up, labelled with why
    std::vector<ExpectationMark> expectations;
    bool passed = false;
    std::string verdict;  // "PASSED, 3 of 3 expectations met", "FAILED, ..." or "NOTHING CHECKED, ..."

    double secondsAt(std::uint64_t frame) const { return static_cast<double>(frame) * frameMs / 1000.0; }
};

}  // namespace sim
