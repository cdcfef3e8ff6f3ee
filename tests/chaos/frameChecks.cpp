// Checking one frame: what the script must do wherever it stopped, transformed or not, and what a
// model switch may do to the slots.
#include "tests/chaos/frameChecks.h"

#include <string>

#include "sim/host/simHost.h"
#include "tests/chaos/frameCalls.h"
#include "tests/chaos/runReport.h"
#include "transform/upkeep.h"

namespace chaos {
namespace {

// A handle the world has no entry for counts as not live, just like an effect that has ended, so a
// stale handle needs no separate test by the callers.
bool effectLive(int handle) {
    const auto found = sim::world().effects.find(handle);
    return found != sim::world().effects.end() && found->second.live;
}

// The plug-in writes both slots when a switch begins and, when the model did not take, writes
// their earlier 64-bit contents back; nothing else in the run touches them.
void checkModelSlots(RunState& run, const Slots& before, const FrameCalls& calls) {
    const Slots now = readSlots();
    // The frame that writes the slots is handled before any model check, and it returns early: it
    // only records what the later check needs, because the switch may take many frames to settle.
    if (calls.globalPtr) {
        if (run.keptSlots) {
            fail(run, "a model switch restores the slots", "a second switch began before the first was verified");
            return;
        }
        // Equal slots are not enough, since the upper half must be zero too: 0x00000001AAAAAAAA in
        // both slots fails, while 0x00000000AAAAAAAA in both passes.
        if (now.first != now.second || (now.first >> 32) != 0) {
            fail(run, "a model switch writes one zero-extended hash into both slots",
                 "slots are " + describeSlots(now));
            return;
        }
        // The contents from before the frame are kept across frames until the model is read back.
        // While they are set, faultEvents makes no slot writes of its own, so the restored values
        // can be compared exactly.
        run.keptSlots = before;
        run.switchTarget = low32(now.first);
        return;
    }
    if (calls.switchCheck) {
        if (!run.keptSlots) {
            fail(run, "a model switch restores the slots", "a switch was verified that never wrote the slots");
            return;
        }
        const std::uint32_t model = *calls.switchCheck;
        // The model read back decides the outcome. If it equals the target, both slots must still
        // hold the target's hash; any other model means the switch did not take, and both must
        // hold their earlier values again, upper halves included.
        const Slots expected = model == run.switchTarget ? Slots{run.switchTarget, run.switchTarget} : *run.keptSlots;
        if (now != expected) {
            fail(run, "a failed model switch leaves both slots with their earlier 64-bit contents",
                 "the ped's model is " + hex32(model) + " for target " + hex32(run.switchTarget) + ": slots are " +
                     describeSlots(now) + ", expected " + describeSlots(expected));
        }
        // Clearing the kept slots closes the switch: the next one may begin, and the game's own
        // slot writes are allowed again.
        run.keptSlots.reset();
        return;
    }
    // Outside a switch the slots must stand still, except in a frame where faultEvents wrote them
    // as the game.
    if (now != before && !run.scribbledThisFrame) {
        fail(run, "the model slots change only in a model switch",
             "slots went from " + describeSlots(before) + " to " + describeSlots(now));
    }
}

// The interpreter's reading of what the calls did that the account does not carry, against the
// world the calls acted on: each mount's burning hooves as last set.
void checkWorldReading(RunState& run) {
    for (const auto& [mount, burning] : run.account.hooves) {
        const sim::Entity* horse = sim::findEntity(sim::world(), mount);
        // A mount that is gone from the world has no flag left to compare, so its entry in the
        // account is passed over.
        if (horse == nullptr) continue;
        const auto flag = horse->configFlags.find(burningHoovesFlag);
        // A flag that was never set has no entry and reads as cleared, which agrees with an
        // account that says not burning.
        const bool set = flag != horse->configFlags.end() && flag->second;
        if (set != burning) {
            fail(run, "the native calls tell the plug-in's record",
                 "mount " + std::to_string(mount) + (set ? " has" : " lacks") +
                     " the burning-hooves flag; the calls tell " + (burning ? "set" : "cleared"));
            return;
        }
    }
}

}  // namespace

// The range is checked first and needs only the account, so it holds for each target; the
// comparison with the plug-in's own record is skipped when the optional is empty. Both ends are
// allowed: 0 and 1000 pass, -1 and 1001 fail.
void checkAccount(RunState& run, const std::optional<PluginRecord>& record) {
    const PluginRecord& told = run.account.record;
    if (told.bulletCount < 0 || told.bulletCount > 1000) {
        fail(run, "bulletCount within 0 and 1000",
             "the absorptions and spits add up to " + std::to_string(told.bulletCount));
        return;
    }
    if (record && (record->transformed != told.transformed || record->bulletCount != told.bulletCount ||
                   record->bodyFlame != told.bodyFlame || record->muzzleFlame != told.muzzleFlame)) {
        const auto describe = [](const PluginRecord& r) {
            return std::string(r.transformed ? "transformed" : "not transformed") + ", " +
                   std::to_string(r.bulletCount) + " bullets, flames " + std::to_string(r.bodyFlame) + " and " +
                   std::to_string(r.muzzleFlame);
        };
        fail(run, "the native calls tell the plug-in's record",
             "the plug-in holds " + describe(*record) + "; its calls tell " + describe(told));
        return;
    }
    checkWorldReading(run);
}

// Works out from the wait and the last native where the script stopped, then applies the rules for
// that place. The slots are checked first, even in a frame the script slept through, and a failure
// there ends the check.
void checkFrame(RunState& run, const Slots& before) {
    using Kind = sim::PluginDeed::Kind;
    const FrameCalls& calls = run.frameCalls;
    run.summary.sequences += calls.sequenceStarts;
    checkModelSlots(run, before, calls);
    if (run.summary.failure) {
        return;
    }
    const sim::ScriptWaitState wait = sim::scriptWaitState();
    // The script had its turn only if its present wait began in this frame. With a wait begun in
    // frame 10, frame 11 still sees 10 in sinceFrame, so the script slept and must have made no
    // native calls.
    const bool ran = wait.waiting && wait.sinceFrame == sim::hostFrame();
    if (!ran) {
        if (calls.natives != 0) {
            fail(run, "natives only from the script's turn",
                 std::to_string(calls.natives) + " native call(s) in a frame the script slept through");
        }
        return;
    }
    Park park = Park::Loop;
    // A wait with a length means a sequence, whatever the last native was. Only zero-length waits
    // are told apart by that native, and what remains is the loop's own end.
    if (wait.ms != 0) {
        park = Park::Sequence;
    } else if (calls.last.kind == Kind::effectAssetWait && calls.last.on) {
        park = Park::AssetWait;
    } else if (calls.last.kind == Kind::dictionaryWait && calls.last.on) {
        park = Park::AnimWait;
    }
    run.lastPark = park;
    const sim::World& world = sim::world();
    const PluginRecord& told = run.account.record;
    const std::string counts = " (counter drawn " + std::to_string(calls.counterDraws) + ", invincibility asked " +
                               std::to_string(calls.invincibleQueries) + ", last native " +
                               (calls.lastName != nullptr ? calls.lastName : "none") + ")";
    switch (park) {
        case Park::Sequence:
        case Park::AnimWait:
            if (calls.counterDraws != 0 || calls.invincibleQueries != 0) {
                fail(run, "no upkeep while a sequence plays",
                     "the frame ended inside the sequence yet ran the loop's work" + counts);
            }
            return;
        case Park::AssetWait:
            // One invincibility query is allowed because the upkeep may already have run before
            // the wait; the counter comes after it and must not be drawn yet.
            if (calls.counterDraws != 0 || calls.invincibleQueries > 1) {
                fail(run, "nothing after the upkeep while the effect asset is awaited",
                     "the frame ended waiting for the asset" + counts);
            }
            return;
        case Park::Loop: break;
    }
    ++run.summary.loopFrames;
    if (told.transformed) {
        ++run.summary.transformedFrames;
        const std::string value = std::to_string(told.bulletCount);
        // The count is compared at several points: with 37 bullets there must be one draw call,
        // one text in the world reading "37", and a 37 read from the calls.
        if (calls.counterDraws != 1 || world.texts.size() != 1 || world.texts.front().text != value ||
            run.account.calls.now().counter != told.bulletCount) {
            fail(run, "every transformed frame draws the counter",
                 "expected the counter drawn once as \"" + value + "\", got " + std::to_string(world.texts.size()) +
                     " text(s)" +
                     (world.texts.empty() ? std::string() : " the first \"" + world.texts.front().text + "\"") +
                     ", the calls read the counter as " + std::to_string(run.account.calls.now().counter) + counts);
            return;
        }
        if (calls.lights == 0) {
            // Only a frame that resumed from the muzzle flame's wait for the asset skips the light.
            if (!(calls.natives != 0 && calls.first.kind == Kind::effectAssetWait)) {
                fail(run, "every transformed frame keeps the marks up", "no light drawn" + counts);
            }
            // The excused frame leaves here as well, since it resumed partway through the loop and
            // the exact count of invincibility queries below does not apply to it.
            return;
        }
        // The flame is looked up in the world and not just in the account, so one the game put out
        // has to be live again by the end of the frame.
        if (calls.invincibleQueries != 1 || !world.playerInvincible || !effectLive(told.bodyFlame)) {
            fail(run, "every transformed frame keeps the marks up",
                 std::string("invincible ") + (world.playerInvincible ? "yes" : "no") + ", body flame " +
                     std::to_string(told.bodyFlame) + (effectLive(told.bodyFlame) ? " live" : " not live") + counts);
        }
        return;
    }
    // The single invincibility query is required here too, as the sign that the clean-up ran.
    if (calls.counterDraws != 0 || !world.texts.empty() || calls.lights != 0 || calls.invincibleQueries != 1 ||
        world.playerInvincible || effectLive(told.bodyFlame) || effectLive(told.muzzleFlame)) {
        fail(run, "every untransformed frame runs the clean-up",
             std::string("invincible ") + (world.playerInvincible ? "yes" : "no") + ", body flame " +
                 (effectLive(told.bodyFlame) ? "live" : "out") + ", muzzle flame " +
                 (effectLive(told.muzzleFlame) ? "live" : "out") + counts);
    }
}

}  // namespace chaos
