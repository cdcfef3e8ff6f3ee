// A scenario played with its timeline told as the run goes, the way cinderhoof-sim tells it.
#pragma once

#include "sim/report/timeline.h"
#include "sim/scenario/scenarioRun.h"

// The options with the builder watching: every trace record, every note, every frame's end.
inline sim::RunOptions toldBy(sim::TimelineBuilder& builder, sim::RunOptions options = {}) {
    options.sinks.push_back(&builder);
    options.onNote = [&builder](const sim::ScenarioNote& note) { builder.note(note); };
    options.onFrameEnd = [&builder](const sim::FrameSample& sample) { builder.frameEnd(sample); };
    return options;
}
