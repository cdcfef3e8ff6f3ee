// A scenario played with its timeline told as the run goes, the way cinderhoof-sim tells it.
#pragma once

#include "sim/report/runStory.h"
#include "sim/report/timeline.h"
#include "sim/scenario/scenarioRun.h"

// The options with the builder told the run's story: every trace record, name, note, edit and frame's end.
inline sim::RunOptions toldBy(sim::TimelineBuilder& builder, sim::RunOptions options = {}) {
    sim::tellStory(options, {&builder});
    return options;
}
