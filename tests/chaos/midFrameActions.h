// Actions due while the script is inside its turn: each runs once the script has made a given
// number of native calls in a given frame, on the script's side, between two of its calls.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "sim/record/trace.h"

namespace chaos {

class MidFrameActions : public sim::TraceSink {
public:
    void add(std::uint64_t frame, std::uint32_t afterNatives, std::function<void()> action);
    void record(const sim::TraceRecord& record) override;
    // At the end of a frame: what its script turn was too short for happens now, between frames.
    void endFrame(std::uint64_t frame);
    void clear() { due_.clear(); }

private:
    struct Due {
        std::uint64_t frame;
        std::uint32_t afterNatives;
        std::function<void()> action;
    };

    // An action may add others, so each is taken out before it runs.
    template <typename Predicate>
    void runDue(Predicate isDue);

    std::vector<Due> due_;
    std::uint64_t frame_ = 0;
    std::uint32_t natives_ = 0;
};

}  // namespace chaos
