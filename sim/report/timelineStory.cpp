// The story's lines as they come in: repeats in consecutive frames counted, lines held open while a
// later frame may still change them, then stretches that come again folded into one line.
#include "sim/report/timelineStory.h"

#include <utility>

namespace sim {
namespace {

constexpr std::size_t longestCycle = 8;  // entries in the longest repeating stretch that folds
// Entries wait until no later frame can change them (a stretch of absorption grows frame by frame);
// past this many waiting, the oldest is told as it stands.
constexpr std::size_t mostOpenEntries = 256;

bool sameEntry(const TimelineEntry& a, const TimelineEntry& b) {
    return a.cycleLength == 0 && b.cycleLength == 0 && a.repeats == b.repeats && a.who == b.who && a.text == b.text;
}

}  // namespace

// The same thing in consecutive frames becomes one entry with a count.
void TimelineStory::add(std::uint64_t frame, const std::string& who, const std::string& text) {
    if (!open_.empty()) {
        TimelineEntry& last = open_.back();
        if (last.who == who && last.text == text && frame <= last.lastFrame + 1) {
            if (frame > last.lastFrame) ++last.repeats;
            last.lastFrame = frame;
            return;
        }
    }
    open_.push_back(TimelineEntry{frame, frame, who, text, 1, 0});
}

// Entries no later frame can change go on to the folding, in order.
void TimelineStory::settle(std::uint64_t frame, bool all) {
    while (!open_.empty() && (all || open_.front().lastFrame < frame || open_.size() > mostOpenEntries)) {
        commit(std::move(open_.front()));
        open_.pop_front();
        ++openBase_;
    }
}

// A stretch of up to longestCycle lines that comes again right after itself folds into one
// line that counts the repeats. This is not the call log's fold, on purpose: the call log folds
// whole frames that made the same calls and tells a frame against an earlier one, so that a diff
// against the approved log is exact to the frame; the story folds lines across frames (a key
// tapped every second, a shot and its absorption) into a cycle, which would hide in the call
// log what a review must see change.
void TimelineStory::commit(TimelineEntry entry) {
    if (cycle_) {
        std::vector<TimelineEntry>& entries = timeline_.entries;
        const TimelineEntry& expected = entries[cycle_->marker - cycle_->length + cycle_->matched];
        if (sameEntry(entry, expected)) {
            cycle_->pending.push_back(std::move(entry));
            if (++cycle_->matched == cycle_->length) {
                TimelineEntry& marker = entries[cycle_->marker];
                ++marker.repeats;
                marker.lastFrame = cycle_->pending.back().lastFrame;
                cycle_->matched = 0;
                cycle_->pending.clear();
            }
            return;
        }
        std::vector<TimelineEntry> pending = std::move(cycle_->pending);
        cycle_.reset();
        for (TimelineEntry& p : pending) commit(std::move(p));
        if (cycle_) {
            // The lines told after all began a fold of their own: this one may continue it.
            commit(std::move(entry));
            return;
        }
    }
    store(std::move(entry));
}

void TimelineStory::store(TimelineEntry entry) {
    std::vector<TimelineEntry>& entries = timeline_.entries;
    if (entries.size() >= Timeline::entryLimit) {
        ++timeline_.entriesLeftOut;
        return;
    }
    entries.push_back(std::move(entry));
    const std::size_t n = entries.size();
    for (std::size_t length = 1; length <= longestCycle && 2 * length <= n; ++length) {
        bool repeated = true;
        for (std::size_t i = 0; i < length && repeated; ++i) {
            repeated = sameEntry(entries[n - 2 * length + i], entries[n - length + i]);
        }
        if (repeated) {
            TimelineEntry marker{entries[n - length].frame, entries.back().lastFrame, "", "", 1, length};
            entries.resize(n - length);
            entries.push_back(std::move(marker));
            cycle_ = Cycle{entries.size() - 1, length, 0, {}};
            return;
        }
    }
}

std::uint64_t TimelineStory::open(TimelineEntry entry) {
    open_.push_back(std::move(entry));
    return openBase_ + open_.size() - 1;
}

TimelineEntry* TimelineStory::openLine(std::uint64_t serial) {
    if (serial < openBase_ || serial - openBase_ >= open_.size()) return nullptr;
    return &open_[static_cast<std::size_t>(serial - openBase_)];
}

void TimelineStory::settle(std::uint64_t frame) { settle(frame, false); }

void TimelineStory::finish(std::uint64_t lastFrame) {
    settle(lastFrame, true);
    if (cycle_) {
        std::vector<TimelineEntry> pending = std::move(cycle_->pending);
        cycle_.reset();
        for (TimelineEntry& p : pending) store(std::move(p));
    }
}

}  // namespace sim
