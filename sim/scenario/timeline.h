// What a run looked like, told from its trace and the plug-in's state sampled every frame: a
// readable list of what happened, and the spans and points the SVG picture draws.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/vec3.h"
#include "sim/record/trace.h"
#include "sim/scenario/scenarioRun.h"
#include "sim/world/world.h"

namespace sim {

struct TimelineEntry {
    std::uint64_t frame = 0;
    std::uint64_t lastFrame = 0;  // the same thing went on in every frame up to here
    std::string who;              // "player", "world", "plug-in", "game", "host", "VIOLATION"
    std::string text;
    int repeats = 1;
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

struct Timeline {
    std::uint32_t frameMs = 20;
    double length = 0;  // seconds
    std::vector<TimelineEntry> entries;
    std::vector<TimeSpan> sequences;    // the transformation sequence playing, either way
    std::vector<TimeSpan> transformed;  // the plug-in's transformed flag set
    std::vector<TimeSpan> fadeOuts;
    std::vector<TimeSpan> fadeIns;
    std::vector<TimePoint> counter;     // the counter's value at the start and at every change
    std::vector<TimePoint> keyPresses;
    std::vector<TimePoint> keyReleases;
    std::vector<TimePoint> explosions;
    std::vector<TimePoint> absorbed;    // frames in which the counter rose
    std::vector<TimePoint> spat;
    std::vector<TimePoint> violations;

    double secondsAt(std::uint64_t frame) const { return static_cast<double>(frame) * frameMs / 1000.0; }
};

Timeline buildTimeline(const Trace& trace, const RunResult& run, const World& world);

// One line per entry: the time, who acted, and what happened, in plain words.
void printTimeline(const Timeline& timeline, std::ostream& out);

// The run as a picture: bands for the sequence, the transformed state and the fades over a time
// axis, the counter as a line, markers for keys, explosions and bullets, and a legend.
void writeTimelineSvg(const Timeline& timeline, const std::string& title, std::ostream& out);

}  // namespace sim
