// The picture's marks thinned to what its width shows: the counter's line within one slot.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "sim/report/timelineMarks.h"

namespace {

// The counter's points kept, as (time, value), after the changes given.
std::vector<std::pair<double, int>> keptCounter(double resolution, const std::vector<std::pair<double, int>>& changes) {
    sim::Timeline timeline;
    sim::TimelineMarks marks(timeline);
    marks.setResolution(resolution);
    for (const auto& [time, value] : changes) marks.counter(time, value);
    std::vector<std::pair<double, int>> kept;
    for (const sim::TimePoint& point : timeline.counter) kept.emplace_back(point.time, point.value);
    return kept;
}

TEST(TimelineMarks, TheCounterKeepsEachSlotsFirstLowestHighestAndLastValue) {
    const std::vector<std::pair<double, int>> changes{{0.0, 5}, {0.1, 2},  {0.2, 9}, {0.3, 4}, {0.4, 7},
                                                      {0.5, 1}, {0.6, 12}, {0.7, 3}, {1.5, 8}};
    // A slot of 1 s from 0 s keeps 5 (its first), 1 (its lowest), 12 (its highest) and 3 (its last); 8 opens the next.
    EXPECT_EQ(keptCounter(1.0, changes),
              (std::vector<std::pair<double, int>>{{0.0, 5}, {0.5, 1}, {0.6, 12}, {0.7, 3}, {1.5, 8}}));
    // A run short enough to show every frame keeps every change.
    EXPECT_EQ(keptCounter(0, changes), changes);
}

}  // namespace
