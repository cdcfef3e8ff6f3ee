// The plug-in's rules, one row each, and their checks on its calls.
#include "sim/report/ruleChecks.h"

#include "combat/bulletAbsorption.h"
#include "combat/bulletSpitting.h"

namespace sim {
namespace {

using Kind = PluginDeed::Kind;
using Broken = std::optional<std::string>;

// Both ends of the range pass: a draw of 0 or of bulletCap is within the rule, one of -1 or of
// bulletCap + 1 is told.
Broken counterInRange(RuleWatch&, const TraceRecord&, const PluginDeed& deed) {
    if (deed.kind != Kind::counterDrawn || (deed.value >= 0 && deed.value <= bulletCap)) return std::nullopt;
    return "the counter was drawn as " + std::to_string(deed.value);
}

Broken spitPace(RuleWatch& watch, const TraceRecord& record, const PluginDeed& deed) {
    if (deed.kind != Kind::aimRayCast || deed.fireAmmo) return std::nullopt;
    const std::optional<std::uint32_t> last = watch.lastSpitAttempt;
    // The attempt is remembered before it is judged, so each is measured from the one just before
    // it, even from one that broke the rule. At the table's 100 ms, rays at 1000, 1100 and 1201
    // give one break: 1100 comes exactly 100 after, and 1201 comes 101 after 1100.
    watch.lastSpitAttempt = record.tick;
    // Unsigned, so a tick count that wrapped past 2^32 still measures the time between.
    if (!last || record.tick - *last > spitCooldownMs) return std::nullopt;
    return "a spit's aim ray was cast " + std::to_string(record.tick - *last) + " ms after the last one";
}

Broken spitOnHit(RuleWatch& watch, const TraceRecord&, const PluginDeed& deed) {
    // A new ray of either kind forgets the last hit, so an old answer cannot vouch for a bullet
    // shot after a later ray.
    if (deed.kind == Kind::aimRayCast) watch.spitRayHit = false;
    if (deed.kind == Kind::aimRayAnswered && !deed.fireAmmo) watch.spitRayHit = deed.on;
    if (deed.kind != Kind::bulletSpat) return std::nullopt;
    const bool hit = watch.spitRayHit;
    watch.spitRayHit = false;  // one bullet for one hit
    if (hit) return std::nullopt;
    return "a bullet was shot with no spit's aim ray that hit before it";
}

Broken switchBehindFade(RuleWatch& watch, const TraceRecord& record, const PluginDeed& deed) {
    if (deed.kind == Kind::fade) {
        watch.fadedOut = deed.on;
        // Each fade call starts the waiting over: after a second fade-out the script must wait
        // again before it may switch.
        watch.waitedSinceFadeOut = false;
    }
    if (record.is(Event::wait) && watch.fadedOut) watch.waitedSinceFadeOut = true;
    // The player's model is switched through the model globals, and each switch ends in a post-switch step.
    const bool switching = record.is(Event::globalPtr) || record.is(Native::postSwitchIn) ||
                           record.is(Native::postSwitchOut);
    if (!switching || (watch.fadedOut && watch.waitedSinceFadeOut)) return std::nullopt;
    return std::string(record.is(Event::globalPtr) ? "the model globals were taken" : "a post-switch step was made") +
           (watch.fadedOut ? " before the script waited for the fade-out" : " while the screen was not faded out");
}

// Breaks keep pointers to these rows, which is sound because the table lasts as long as the
// program.
constexpr Rule table[] = {
    {"counter-range", "the counter stays between 0 and 1000", counterInRange},
    {"spit-pace", "spit attempts come more than 100 ms apart", spitPace},
    {"spit-on-hit", "a bullet is spat only where a spit's aim ray hit", spitOnHit},
    {"switch-behind-fade", "the model is switched only behind a fade", switchBehindFade},
};

}  // namespace

std::span<const Rule> rules() { return table; }

void RuleChecks::record(const TraceRecord& record) {
    // The record is read into a deed once and every rule sees that same deed. All rules run on
    // each record, even after one is broken, because each check also updates its part of the
    // watch.
    const PluginDeed deed = calls_.read(record);
    for (const Rule& rule : table) {
        if (Broken what = rule.check(watch_, record, deed))
            breaks_.push_back(RuleBreak{record.frame, &rule, std::move(*what)});
    }
}

}  // namespace sim
