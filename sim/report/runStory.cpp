// Wiring a run's story to its sinks.
#include "sim/report/runStory.h"

#include <functional>

namespace sim {
namespace {

// A run's callback that tells each item to every sink.
template <class Item>
std::function<void(const Item&)> toEach(const std::vector<StorySink*>& sinks, void (StorySink::*tell)(const Item&)) {
    return [sinks, tell](const Item& item) {
        for (StorySink* sink : sinks) (sink->*tell)(item);
    };
}

}  // namespace

void tellStory(RunOptions& options, const std::vector<StorySink*>& sinks) {
    options.sinks.insert(options.sinks.end(), sinks.begin(), sinks.end());
    options.onNames = toEach(sinks, &StorySink::names);
    options.onNote = toEach(sinks, &StorySink::note);
    options.onSettingsEdited = toEach(sinks, &StorySink::settingsEdited);
    options.onFrameEnd = toEach(sinks, &StorySink::frameEnd);
}

}  // namespace sim
