// Wiring a run's story to its sinks.
#include "sim/report/runStory.h"

namespace sim {

void tellStory(RunOptions& options, const std::vector<StorySink*>& sinks) {
    options.sinks.insert(options.sinks.end(), sinks.begin(), sinks.end());
    options.onNames = [sinks](const WorldNames& names) {
        for (StorySink* sink : sinks) sink->names(names);
    };
    options.onNote = [sinks](const ScenarioNote& note) {
        for (StorySink* sink : sinks) sink->note(note);
    };
    options.onSettingsEdited = [sinks](const ScenarioNote& note) {
        for (StorySink* sink : sinks) sink->settingsEdited(note);
    };
    options.onFrameEnd = [sinks](const FrameSample& sample) {
        for (StorySink* sink : sinks) sink->frameEnd(sample);
    };
}

}  // namespace sim
