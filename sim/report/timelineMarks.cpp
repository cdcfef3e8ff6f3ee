// The picture's marks as the run goes: thinned to what its width can show.
#include "sim/report/timelineMarks.h"

#include <utility>

namespace sim {

// A mark within the picture's resolution of the last one of its kind joins it.
void TimelineMarks::mark(std::vector<TimePoint>& list, TimePoint point, bool sum) {
    if (!list.empty() && point.time - list.back().time < resolution_) {
        list.back().value = sum ? list.back().value + point.value : point.value;
        return;
    }
    list.push_back(std::move(point));
}

// Explosions of each type thin out on their own, so that no type hides another.
void TimelineMarks::explosion(TimePoint point) {
    const auto last = lastExplosionOfType_.find(point.value);
    if (last != lastExplosionOfType_.end() && point.time - timeline_.explosions[last->second].time < resolution_) {
        return;
    }
    lastExplosionOfType_[point.value] = timeline_.explosions.size();
    timeline_.explosions.push_back(std::move(point));
}

// Within one slot of the picture the counter's line needs its first, lowest, highest and last values.
void TimelineMarks::counter(double time, int value) {
    std::vector<TimePoint>& list = timeline_.counter;
    const bool sameSlot = resolution_ > 0 && !list.empty() && time - list[counterSlotStart_].time < resolution_;
    if (!sameSlot) counterSlotStart_ = list.size();
    if (list.size() - counterSlotStart_ < 4) {
        list.push_back(TimePoint{time, "", value});
        return;
    }
    // A full slot: the last value so far may be its lowest or highest, and the new one is its last.
    TimePoint& low = list[counterSlotStart_ + 1];
    TimePoint& high = list[counterSlotStart_ + 2];
    const TimePoint previous = list.back();
    if (previous.value < low.value) low = previous;
    if (previous.value > high.value) high = previous;
    list.back() = TimePoint{time, "", value};
}

// A span that starts again within the picture's resolution of its last end continues it.
void TimelineMarks::openSpan(std::vector<TimeSpan>& list, std::optional<double>& since, double time) {
    if (since) return;
    if (!list.empty() && time - list.back().end < resolution_) {
        since = list.back().start;
        list.pop_back();
        return;
    }
    since = time;
}
void TimelineMarks::closeSpan(std::vector<TimeSpan>& list, std::optional<double>& since, double time,
                              const std::string& label) {
    if (!since) return;
    list.push_back(TimeSpan{*since, time, label});
    since.reset();
}

}  // namespace sim
