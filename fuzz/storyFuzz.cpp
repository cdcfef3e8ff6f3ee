// Fuzzes the reading of a run's story (`report` of a --trace file): any text is refused with its
// problem and line, or read whole and told as a timeline and a picture; nothing may crash or hang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "sim/report/storyFile.h"
#include "sim/report/timeline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream checked(text);
    const sim::StoryRead read = sim::readStory(checked, nullptr);
    if (!read.ok()) {
        if (read.message.empty()) {
            std::fprintf(stderr, "a refused story with no message\n");
            std::abort();
        }
        return 0;
    }
    // Frames past a few thousand would only make the run slow, not reach more of the code.
    if (read.header.frames > 100000 || read.run.frames > 100000) return 0;
    const auto builder = sim::timelineBuilder(read.header.frameMs, read.header.frames);
    std::istringstream told(text);
    const sim::StoryRead again = sim::readStory(told, builder.get());
    const sim::Timeline timeline = builder->finish(again.run);
    std::ostringstream out;
    sim::printTimeline(timeline, out);
    sim::writeTimelineSvg(timeline, sim::pictureTitle(read.header.scenario), out);
    return 0;
}
