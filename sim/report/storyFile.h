// A run's story as a file of JSON lines (`run --trace`), and that file read back (`report`): a
// header with the format's version, then every item of the story in the order the run made it,
// then the run's expectations and its end. A file is checked whole before anything is told from it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "sim/report/runStory.h"

namespace sim {

// The version of the format written; a reader takes only this one.
constexpr std::uint32_t storyFormatVersion = 2;

// One record as a JSON line: the story file's record lines.
void writeTraceRecordJson(const TraceRecord& record, std::ostream& out);

// Writes the story to a stream as it comes: the header at once, each item as a line.
class StoryWriter : public StorySink {
public:
    StoryWriter(std::ostream& out, const StoryHeader& header);
    void record(const TraceRecord& record) override;
    void names(const WorldNames& names) override;
    void note(const ScenarioNote& note) override;
    void settingsEdited(const ScenarioNote& note) override;
    void frameEnd(const FrameSample& sample) override;
    void end(const RunResult& run) override;

private:
    std::ostream& out_;
};

// What reading a story file found: its header and outcome, or the first problem, with its line.
struct StoryRead {
    bool refused = false;
    std::string message;  // the problem in words, with its line and what to do
    StoryHeader header;
    RunResult run;
    bool ok() const { return !refused; }
};

// Reads the file through; every item goes to the sink, when one is given. Check a file with no sink
// first: a file with a problem must tell nothing.
StoryRead readStoryFile(const std::string& path, StorySink* sink);
StoryRead readStory(std::istream& in, StorySink* sink);

}  // namespace sim
