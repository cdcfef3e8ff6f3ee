// Checking the plug-in's rules on its calls.
#include "sim/report/ruleChecks.h"

#include "combat/bulletAbsorption.h"
#include "combat/bulletSpitting.h"

namespace sim {

void RuleChecks::broke(const TraceRecord& record, const char* rule, std::string what) {
    breaks_.push_back(RuleBreak{record.frame, rule, std::move(what)});
}

void RuleChecks::record(const TraceRecord& record) {
    const PluginDeed deed = calls_.read(record);
    using Kind = PluginDeed::Kind;
    if (deed.kind == Kind::counterDrawn && (deed.value < 0 || deed.value > bulletCap)) {
        broke(record, "the counter stays between 0 and 1000", "the counter was drawn as " + std::to_string(deed.value));
    }
    if (deed.kind == Kind::aimRayCast && !deed.fireAmmo) {
        // Unsigned, so a tick count that wrapped past 2^32 still measures the time between.
        if (lastSpitAttempt_ && record.tick - *lastSpitAttempt_ <= spitCooldownMs) {
            broke(record, "spit attempts come more than 100 ms apart",
                  "a spit's aim ray was cast " + std::to_string(record.tick - *lastSpitAttempt_) +
                      " ms after the last one");
        }
        lastSpitAttempt_ = record.tick;
        spitRayOpen_ = true;
        spitRayHit_ = false;
    } else if (deed.kind == Kind::aimRayCast) {
        spitRayOpen_ = false;
        spitRayHit_ = false;
    }
    if (record.is(Native::shapeTestResult) && spitRayOpen_) {
        spitRayOpen_ = false;
        spitRayHit_ = !record.outs.empty() && !record.outs[0].empty() &&
                      static_cast<std::uint32_t>(record.outs[0][0]) != 0;
    }
    if (deed.kind == Kind::bulletSpat) {
        if (!spitRayHit_) {
            broke(record, "a bullet is spat only where a spit's aim ray hit",
                  "a bullet was shot with no spit's aim ray that hit before it");
        }
        spitRayHit_ = false;
    }
    if (deed.kind == Kind::fade) {
        fadedOut_ = deed.on;
        waitedSinceFadeOut_ = false;
    }
    if (record.is(Event::wait) && fadedOut_) waitedSinceFadeOut_ = true;
    // The player's model is switched through the model globals, and each switch ends in a post-switch step.
    const bool switching = record.is(Event::globalPtr) || record.is(Native::postSwitchIn) ||
                           record.is(Native::postSwitchOut);
    if (switching && !(fadedOut_ && waitedSinceFadeOut_)) {
        broke(record, "the model is switched only behind a fade",
              std::string(record.is(Event::globalPtr) ? "the model globals were taken"
                                                      : "a post-switch step was made") +
                  (fadedOut_ ? " before the script waited for the fade-out" : " while the screen was not faded out"));
    }
}

}  // namespace sim
