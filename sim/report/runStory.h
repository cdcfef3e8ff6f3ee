// What a run's story is told from, item by item in the order the run makes them: the trace's
// records, the world's names, the scenario's notes and edits, the state at every frame's end and the
// run's outcome. A live run tells them to its sinks as it plays; a saved trace tells them again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/record/trace.h"
#include "sim/scenario/scenarioRun.h"

namespace sim {

// What a story opens with: which scenario, how long its frames, how many it was to play.
struct StoryHeader {
    std::string scenario;  // the scenario file's name, without its folder
    std::uint32_t frameMs = 20;
    std::uint64_t frames = 0;
};

class StorySink : public TraceSink {
public:
    virtual void names(const WorldNames& names) = 0;
    virtual void note(const ScenarioNote& note) = 0;
    virtual void settingsEdited(const ScenarioNote& note) = 0;
    virtual void frameEnd(const FrameSample& sample) = 0;
    // After the run: its expectations, violations and errors.
    virtual void end(const RunResult& run) { (void)run; }
};

// Every item of the run reaches each sink, in order; onFrameEnd is replaced, so set another after.
void tellStory(RunOptions& options, const std::vector<StorySink*>& sinks);

}  // namespace sim
