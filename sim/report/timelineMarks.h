// The picture's marks and spans, gathered as the run goes and thinned to what its width can show.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/report/timelineContent.h"

namespace sim {

// Writes the timeline's lists of points and spans. Marks closer together than the resolution (a
// slot of the picture, 0 for a run short enough to show every frame) join, so that a long run
// keeps about as many marks as the picture has slots.
class TimelineMarks {
public:
    explicit TimelineMarks(Timeline& timeline) : timeline_(timeline) {}
    void setResolution(double seconds) { resolution_ = seconds; }

    // A mark within the resolution of the last one of its kind joins it, adding its value or
    // taking it.
    void mark(std::vector<TimePoint>& list, TimePoint point, bool sum);
    // Explosions of each type thin out on their own, so that no type hides another.
    void explosion(TimePoint point);
    // The counter's line keeps, within one slot, its first, lowest, highest and last values.
    void counter(double time, int value);
    // A span that starts again within the resolution of its last end continues it.
    void openSpan(std::vector<TimeSpan>& list, std::optional<double>& since, double time);
    static void closeSpan(std::vector<TimeSpan>& list, std::optional<double>& since, double time,
                          const std::string& label = "");

private:
    Timeline& timeline_;
    double resolution_ = 0;
    std::map<int, std::size_t> lastExplosionOfType_;  // index in the explosions of each type's last mark
    std::size_t counterSlotStart_ = 0;
};

}  // namespace sim
