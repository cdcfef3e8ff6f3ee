// What a run looked like, told from its trace and the plug-in's state sampled every frame: a
// readable list of what happened, and the spans and points the SVG picture draws.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "sim/record/trace.h"
#include "sim/report/timelineContent.h"
#include "sim/scenario/scenarioRun.h"
#include "sim/world/world.h"

namespace sim {

// Builds the timeline while the run plays: a trace sink for the records, the scenario's notes, and
// the state sampled at the end of every frame. It keeps only what the story and the picture need,
// so its memory does not grow with a run's length once the run settles into a pattern.
class TimelineBuilder : public TraceSink {
public:
    TimelineBuilder(const World& world, std::uint32_t frameMs, std::uint64_t frames);
    ~TimelineBuilder() override;
    TimelineBuilder(const TimelineBuilder&) = delete;
    TimelineBuilder& operator=(const TimelineBuilder&) = delete;

    void record(const TraceRecord& record) override;
    void note(const ScenarioNote& note);
    void frameEnd(const FrameSample& sample);
    // After the run: the expectations and the verdict join the story.
    Timeline finish(const RunResult& run);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// One line per entry: the time, who acted, and what happened, in plain words.
void printTimeline(const Timeline& timeline, std::ostream& out);

// The run as a picture: bands for the sequence, the transformed state, the fades, the flames, the
// hooves, invincibility and the model over a time axis, the counter as a line, markers for keys,
// explosions, bullets, settings edits, misses and expectations, and a legend. The title carries the
// verdict.
void writeTimelineSvg(const Timeline& timeline, const std::string& title, std::ostream& out);

}  // namespace sim
