// What the transformation's scenario tests share: starting a toggle without waiting for its end,
// reading the native calls that followed a point in the trace, the model slots, a mount and a weapon.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "sim/natives/nativeTable.h"
#include "tests/support/pluginFixture.h"
#include "tests/support/simSteps.h"
#include "tests/support/traceQueries.h"

class TransformTest : public PluginTest {
protected:
    static constexpr const char* dictionary = "script_proc@robberies@shop@rhodes@gunsmith@inside_basement_reshoot";

    static std::uint32_t hashOf(const std::string& name) { return sim::gameHash(name); }

    // Fires the toggle combination; the sequence starts in the frame whose number is returned, and
    // the script is left inside it.
    std::uint64_t beginToggle() {
        pressToggle();
        sequenceStart_ = sim::hostFrame();
        return sequenceStart_;
    }

    // Runs the sequence that beginToggle started past its fade-in, to the end of the frame after it.
    void finishSequence() {
        const std::uint64_t start = sequenceStart_;
        const bool finished = sim::runUntil(
            [start] {
                const auto fadeIns = sim::named(sim::trace(), sim::Native::fadeInScreen);
                return !fadeIns.empty() && fadeIns.back()->frame >= start && fadeIns.back()->frame < sim::hostFrame();
            },
            5000);
        ASSERT_TRUE(finished) << "the sequence did not reach its fade-in within 5000 frames";
    }

    // A whole toggle; returns the frame it started in.
    std::uint64_t toggleFully() {
        const std::uint64_t start = beginToggle();
        finishSequence();
        return start;
    }

    // Where the trace stands now, for callsSince.
    std::size_t mark() const { return sim::trace().records.size(); }

    // The native calls recorded since a mark, optionally only up to and including the first call
    // of `until`.
    std::vector<const sim::TraceRecord*> callsSince(std::size_t from,
                                                    std::optional<sim::Native> until = std::nullopt) const {
        std::vector<const sim::TraceRecord*> calls;
        const auto& records = sim::trace().records;
        for (std::size_t i = from; i < records.size(); ++i) {
            if (records[i].kind != sim::RecordKind::native) {
                continue;
            }
            calls.push_back(&records[i]);
            if (until && records[i].is(*until)) {
                break;
            }
        }
        return calls;
    }

    // The calls of a sequence: from the first call of the frame it started in up to its fade-in.
    std::vector<const sim::TraceRecord*> sequenceCalls(std::uint64_t startFrame) const {
        const auto& records = sim::trace().records;
        const auto first = std::find_if(records.begin(), records.end(), [startFrame](const sim::TraceRecord& r) {
            return r.kind == sim::RecordKind::native && r.frame >= startFrame;
        });
        return callsSince(static_cast<std::size_t>(first - records.begin()), sim::Native::fadeInScreen);
    }

    static std::vector<sim::Native> namesOf(const std::vector<const sim::TraceRecord*>& calls) {
        std::vector<sim::Native> names;
        names.reserve(calls.size());
        for (const sim::TraceRecord* call : calls) {
            names.push_back(call->native);
        }
        return names;
    }

    // The native calls made in one frame.
    std::vector<const sim::TraceRecord*> callsInFrame(std::uint64_t frame) const {
        std::vector<const sim::TraceRecord*> calls;
        for (const sim::TraceRecord& record : sim::trace().records) {
            if (record.kind == sim::RecordKind::native && record.frame == frame) {
                calls.push_back(&record);
            }
        }
        return calls;
    }

    // The calls of one native made since a mark.
    std::vector<const sim::TraceRecord*> callsNamedSince(std::size_t from, sim::Native name) const {
        std::vector<const sim::TraceRecord*> calls;
        for (const sim::TraceRecord* call : callsSince(from)) {
            if (call->is(name)) {
                calls.push_back(call);
            }
        }
        return calls;
    }

    std::uint64_t& firstSlot() {
        return world().globals.at(sim::firstModelGlobal)[static_cast<std::size_t>(sim::firstModelSlot)];
    }
    std::uint64_t& secondSlot() {
        return world().globals.at(sim::secondModelGlobal)[static_cast<std::size_t>(sim::secondModelSlot)];
    }

    sim::Entity& entity(int handle) { return world().entities.at(handle); }

    int addHorse() {
        return sim::addEntity(world(), sim::EntityKind::Ped, hashOf("a_c_horse_arabian_white"), Vec3{2, 0, 1}).handle;
    }

    // A revolver in the player's hand; withMuzzle false gives it no "gun_muzzle" bone.
    int giveWeapon(bool withMuzzle = true) { return sim::giveRevolver(world(), withMuzzle); }

    const sim::LoopedEffect& effect(int handle) { return world().effects.at(handle); }

private:
    std::uint64_t sequenceStart_ = 0;
};
