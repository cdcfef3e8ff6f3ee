// What a run looked like, told from its story (runStory.h) alone: a
// readable list of what happened, and the spans and points the SVG picture draws.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "sim/report/runStory.h"
#include "sim/report/timelineContent.h"
#include "sim/scenario/scenarioRun.h"

namespace sim {

// Builds the timeline from a run's story, as the run plays or from a saved trace: it keeps only what
// the story and the picture need, so its memory does not grow with a run's length once the run
// settles into a pattern.
class TimelineBuilder : public StorySink {
public:
    // After the run: the expectations and the verdict join the story.
    virtual Timeline finish(const RunResult& run) = 0;
};
std::unique_ptr<TimelineBuilder> timelineBuilder(std::uint32_t frameMs, std::uint64_t frames);

// One line per entry: the time, who acted, and what happened, in plain words.
void printTimeline(const Timeline& timeline, std::ostream& out);

// The run as a picture: bands for the sequence, the transformed state, the fades, the flames, the
// hooves, invincibility and the model over a time axis, the counter as a line, markers for keys,
// explosions, bullets, settings edits, misses and expectations, and a legend. The title carries the
// verdict.
void writeTimelineSvg(const Timeline& timeline, const std::string& title, std::ostream& out);
// The picture's title for a scenario file's run.
inline std::string pictureTitle(const std::string& scenarioName) { return "Cinderhoof: " + scenarioName; }

}  // namespace sim
