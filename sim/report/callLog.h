// The call log: what the plug-in did, frame by frame, as short lines of text that a review can read
// and a diff can compare (native calls with their arguments, waits, the settings file's reads and
// writes, host queries and violations). Consecutive frames that did the same fold into one entry.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/record/trace.h"

namespace sim {

// A trace sink that writes the log line by line as the run goes, keeping only the frame in hand
// and the entry it may fold into, so that a long run costs no more memory than a short one.
//
//   frames 3-52 at 0.060-1.040 s (50 frames)     an entry: its frames, their times, how many
//     cameraRotation(2)                           one call, arguments in the order pushed
//     readSetting [Controls] Hold Key, default 17
//     entityExists(14)  x3                        the same call three times running
//   frame 53 at 1.060 s: as frames 3-52 but       an entry much like one of the last few
//     @ line 2                                    where the changes start, in that one
//     - readSetting [Controls] Hold Key, default 17
//     + readSetting [Controls] Press Key, default 71
//   frames 54-80 at 1.080-1.600 s (27 frames): as frames 3-52    the same calls again
class CallLog : public TraceSink {
public:
    using LineOut = std::function<void(const std::string& line)>;

    // frameMs turns frame numbers into the times the scenario's `at` lines name.
    CallLog(std::uint32_t frameMs, LineOut out);

    void record(const TraceRecord& record) override;
    // Writes the entry still held back; the log is complete after it.
    void finish();

    std::uint64_t linesWritten() const { return linesWritten_; }

private:
    struct Entry {
        std::uint64_t firstFrame = 0;
        std::uint64_t lastFrame = 0;
        std::vector<std::string> lines;
    };

    void addLine(std::string line);
    void flushRepeats();
    void closeFrame();
    void writeEntry(const Entry& entry);

    std::uint32_t frameMs_;
    LineOut out_;
    std::uint64_t linesWritten_ = 0;
    std::optional<Entry> frame_;    // the frame whose records are coming in
    std::optional<Entry> pending_;  // consecutive earlier frames that did the same, not yet written
    std::deque<Entry> recent_;      // the last few entries written, which a new one may be told against
    std::string lastLine_;          // the frame's last call, for folding repeats within the frame
    std::uint64_t lastRepeats_ = 0;
};

// One record as a line of the log, or nothing for a record that is not the plug-in's doing (keys,
// effects ending, explosions: the world's side).
std::optional<std::string> callLogLine(const TraceRecord& record);

// The changes that turn one entry's lines into another's: for each run of changed lines, "  @ line N"
// (N the first changed line of `before`, from 1), the lines taken out ("  -call") and those put in
// ("  +call"). Nothing when the entries are too large to compare.
std::optional<std::vector<std::string>> changesFrom(const std::vector<std::string>& before,
                                                    const std::vector<std::string>& after);

// An entry's heading: "frame 7 at 0.140 s", "frames 8-57 at 0.160-1.140 s (50 frames)".
std::string callLogHeading(std::uint64_t firstFrame, std::uint64_t lastFrame, std::uint32_t frameMs);

// A heading line starts at the margin; call lines are indented; '#' lines are comments.
bool isCallLogHeading(const std::string& line);

}  // namespace sim
