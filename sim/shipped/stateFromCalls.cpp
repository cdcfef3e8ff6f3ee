// Keeping the plug-in's state from its native calls.
#include "sim/shipped/stateFromCalls.h"

#include <charconv>

#include "state/scriptState.h"

namespace sim::shipped {

void StateFromCalls::record(const TraceRecord& record) {
    if (record.kind != "native") return;
    const std::string& name = record.name;
    if (name == "animDictLoaded" && sequence_ == Sequence::None) {
        // Only the way in waits for the dictionary, and the mode flips as it begins.
        sequence_ = Sequence::WayIn;
        scriptState.transformed = true;
    } else if (name == "fadeOutScreen" && sequence_ == Sequence::None) {
        sequence_ = Sequence::WayOut;
    } else if (name == "fadeInScreen") {
        // Both ways end with the fade-in; the way out flips the mode just after it.
        if (sequence_ == Sequence::WayOut) scriptState.transformed = false;
        sequence_ = Sequence::None;
    } else if (name == "startFireOnBone") {
        // Told apart by their scale: 0.7 on the body, 0.1 on the muzzle.
        (record.argFloat(9) > 0.5f ? scriptState.bodyFlame
                                   : scriptState.muzzleFlame) = static_cast<int>(record.result.at(0));
    } else if (name == "literalText" && !record.texts.empty()) {
        const std::string& text = record.texts.back();
        std::int32_t drawn = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), drawn);
        if (!text.empty() && error == std::errc{} && end == text.data() + text.size()) {
            scriptState.bulletCount = drawn;
        }
    }
}

}  // namespace sim::shipped
