// Fuzzes the reading of a diagnostic trace (what report, convert and replay read): the input is
// taken as a trace file whose header and blocks have their CRCs made good again, so that the
// changes reach past the checksums into the records. The file is refused with its reason, or
// checked sound and then read frame by frame, converted to a story that report reads, and told as
// report tells it; nothing may crash or hang.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostic/traceBytes.h"
#include "diagnostic/traceFormat.h"
#include "sim/replay/traceReader.h"
#include "sim/replay/traceRecords.h"
#include "sim/report/gameStory.h"
#include "sim/report/reportSinks.h"
#include "sim/report/storyFile.h"
#include "sim/report/timeline.h"

namespace {

void putLittle(std::uint8_t* at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t little32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// The header's CRC, and each block's in turn from the body's start, summed again.
void mendChecksums(std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < traceFormat::headerSize) return;
    putLittle(bytes.data() + traceFormat::headerCrcAt, crc32(bytes.data(), traceFormat::headerCrcAt), 4);
    std::size_t at = traceFormat::headerSize;
    while (bytes.size() - at >= traceFormat::blockHeaderSize &&
           little32(bytes.data() + at) == traceFormat::blockMagic) {
        const std::uint32_t size = little32(bytes.data() + at + 4);
        if (bytes.size() - at - traceFormat::blockHeaderSize < size) return;
        putLittle(bytes.data() + at + 16, crc32(bytes.data() + at + traceFormat::blockHeaderSize, size), 4);
        at += traceFormat::blockHeaderSize + size;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    mendChecksums(bytes);
    static const std::string path = "/tmp/cinderhoof-trace-fuzz-" + std::to_string(getpid()) + ".bin";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const sim::replay::TraceFile trace = sim::replay::checkTraceFile(path);
    if ((trace.damaged || trace.otherVersion) && trace.problem.empty()) {
        std::fprintf(stderr, "a refused trace with no reason\n");
        std::abort();
    }
    if (trace.damaged || trace.otherVersion) return 0;
    // What was found sound reads again the same, frame by frame, and is told.
    std::string changed;
    const sim::GameRecordPass pass = [&trace, &changed](const std::function<void(sim::TraceRecord&)>& take) {
        return sim::replay::eachTraceRecord(trace, take, changed);
    };
    sim::GameFrames frames;
    frames.scriptFirstTick = trace.scriptFirstTick;
    frames.startsTransformed = trace.startsTransformed;
    frames.startCounter = trace.startCounter;
    if (!sim::numberGameFrames(pass, frames)) {
        std::fprintf(stderr, "a trace found sound does not read again: %s\n", changed.c_str());
        std::abort();
    }
    // Frames past a few hundred thousand would only make the run slow, not reach more of the code.
    if (frames.frames > 200000) return 0;
    // What convert writes of it, report reads.
    std::ostringstream story;
    {
        sim::StoryWriter writer(story, sim::StoryHeader{sim::gameStoryName, frames.frameMs, frames.frames});
        if (!sim::tellGameStory(pass, frames, writer)) std::abort();
    }
    std::istringstream converted(story.str());
    if (const sim::StoryRead read = sim::readStory(converted, nullptr); !read.ok()) {
        std::fprintf(stderr, "report refuses what convert wrote: %s\n", read.message.c_str());
        std::abort();
    }
    // Every record reaches the timeline and the rules, as in report.
    sim::ReportSinks sinks(frames.frameMs, frames.frames);
    if (!sim::tellGameStory(pass, frames, sinks)) std::abort();
    const sim::Timeline timeline = sinks.builder->finish(sinks.run);
    std::ostringstream out;
    sim::printTimeline(timeline, out);
    return 0;
}
