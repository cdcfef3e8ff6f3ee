// The timeline's story as it is told: lines in, folded lines out into the timeline's entries.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "sim/report/timelineContent.h"

namespace sim {

// Lines come in frame by frame. The same line in consecutive frames becomes one line with a count;
// lines stay open until no later frame can change them; then a stretch of up to eight lines that
// comes again right after itself folds into one line counting the repeats, and past the entry
// limit lines are only counted.
class TimelineStory {
public:
    explicit TimelineStory(Timeline& timeline) : timeline_(timeline) {}

    void add(std::uint64_t frame, const std::string& who, const std::string& text);
    // A line that later frames may rewrite (a stretch of absorption): its serial number.
    std::uint64_t open(TimelineEntry entry);
    // The line with that serial while it is still open, nullptr once it has been settled.
    TimelineEntry* openLine(std::uint64_t serial);
    // At the end of a frame: the lines no later frame can change go on to the folding.
    void settle(std::uint64_t frame);
    // After the last frame: every line told.
    void finish(std::uint64_t lastFrame);

private:
    struct Cycle {
        std::size_t marker;  // index of the folding line
        std::size_t length;
        std::size_t matched;                 // lines of the next repeat seen so far
        std::vector<TimelineEntry> pending;  // those lines, told after all if the repeat breaks off
    };

    void settle(std::uint64_t frame, bool all);
    void commit(TimelineEntry entry);
    void store(TimelineEntry entry);

    Timeline& timeline_;
    std::deque<TimelineEntry> open_;
    std::uint64_t openBase_ = 0;  // the serial number of open_.front()
    std::optional<Cycle> cycle_;
};

}  // namespace sim
