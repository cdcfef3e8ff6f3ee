// Running the actions due in the middle of the script's turn, counted in its native calls.
#include "tests/chaos/midFrameActions.h"

#include <algorithm>
#include <utility>

namespace chaos {

// Keeps actions until their moment in a frame and runs each once: record counts native calls and
// fires what has come due, endFrame fires the leftovers. Both go through runDue, which searches
// from the front again after every action, because an action that calls add may invalidate
// iterators.
template <typename Predicate>
void MidFrameActions::runDue(Predicate isDue) {
    for (;;) {
        const auto found = std::find_if(due_.begin(), due_.end(), isDue);
        if (found == due_.end()) {
            return;
        }
        std::function<void()> action = std::move(found->action);
        due_.erase(found);
        action();
    }
}

void MidFrameActions::add(std::uint64_t frame, std::uint32_t afterNatives, std::function<void()> action) {
    due_.push_back(Due{frame, afterNatives, std::move(action)});
}

void MidFrameActions::record(const sim::TraceRecord& record) {
    if (record.kind != sim::RecordKind::native) {
        return;
    }
    if (record.frame != frame_) {
        frame_ = record.frame;
        natives_ = 0;
    }
    ++natives_;
    // The count is at least 1 here, so afterNatives 0 and 1 both mean the frame's first call.
    runDue([this](const Due& d) { return d.frame == frame_ && d.afterNatives <= natives_; });
}

void MidFrameActions::endFrame(std::uint64_t frame) {
    runDue([frame](const Due& d) { return d.frame <= frame; });
}

}  // namespace chaos
