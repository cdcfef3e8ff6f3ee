// The rules report checks on any trace's calls: each case is a short run of records, and the
// breaks it must find (the rule's first words), none for a run that keeps every rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/natives/nativeTable.h"
#include "sim/report/ruleChecks.h"

namespace {

using sim::Event;
using sim::Native;

// Builds short traces by hand, feeds them record by record to sim::RuleChecks and compares the
// rules it reports as broken with those each case lists. Small helpers make the records and join
// strings groups of them together, while shared constants hold the records and rule texts that
// several cases use. The checks carry state from one record to the next, so the order of records
// within a case is part of what it tests.
sim::TraceRecord native(Native which, std::vector<std::uint64_t> args = {}, std::uint64_t result = 0,
                        std::vector<std::vector<std::uint64_t>> outs = {}, std::uint32_t tick = 1000) {
    sim::TraceRecord record = sim::nativeRecord(sim::nativeRow(which));
    record.args = std::move(args);
    record.texts.resize(record.args.size());
    record.result = {result, 0, 0};
    record.outs = std::move(outs);
    record.tick = tick;
    return record;
}

sim::TraceRecord event(Event which, std::vector<std::uint64_t> args = {}) {
    sim::TraceRecord record;
    record.kind = sim::RecordKind::event;
    record.event = which;
    record.args = std::move(args);
    return record;
}

sim::TraceRecord counterDrawn(const std::string& text) {
    // The drawn text travels in texts, at the index of the argument it belongs to. The counter
    // rule has to read it there, since the slot itself holds only 1.
    sim::TraceRecord record = native(Native::literalText, {10, 1}, 1);
    record.texts = {"", text};
    return record;
}

// A spit's aim ray at a tick, and the shape test's answer: hit or not.
std::vector<sim::TraceRecord> spitRay(std::uint32_t tick, bool hit) {
    // The ray's result 7 is the handle the answer passes as its first argument, which ties the two
    // records together. The answer's first out value is 1 for a hit and 0 for a miss.
    return {native(Native::startShapeTest, std::vector<std::uint64_t>(9, 0), 7, {}, tick),
            native(Native::shapeTestResult, {7, 1, 1, 1, 1}, 2, {{hit ? 1u : 0u}, {0, 0, 0}, {0, 0, 0}, {0}}, tick)};
}

// One hit allows one bullet: the second one in twoBulletsForOneHit breaks the rule.
sim::TraceRecord bullet() { return native(Native::shootBullet, std::vector<std::uint64_t>(14, 0)); }

struct Case {
    // Also becomes the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::vector<sim::TraceRecord> records;
    std::vector<std::string> breaks;  // the start of each rule broken, in order
};

std::vector<sim::TraceRecord> join(std::vector<std::vector<sim::TraceRecord>> parts) {
    std::vector<sim::TraceRecord> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// GoogleTest finds this by the argument's type and prints the name; without it a failure would
// dump the struct's bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class RuleChecksCase : public testing::TestWithParam<Case> {};

TEST_P(RuleChecksCase, FindsTheBreaksItShould) {
    sim::RuleChecks rules;
    for (const sim::TraceRecord& record : GetParam().records) rules.record(record);
    std::vector<std::string> found;
    for (const sim::RuleBreak& broken : rules.breaks()) found.push_back(broken.rule);
    // The counts must agree before the loop uses positions in found to index breaks, so a mismatch
    // ends the test here.
    ASSERT_EQ(found.size(), GetParam().breaks.size()) << (found.empty() ? "" : found.front());
    // rfind from position 0 matches only at the start, so a rule's text may go on after the words
    // a case gives.
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].rfind(GetParam().breaks[i], 0), 0u) << found[i];
}

const auto fadeOut = native(Native::fadeOutScreen, {2500});
const auto fadeIn = native(Native::fadeInScreen, {5000});
const auto waited = event(Event::wait, {2500});
// Fetching this global counts as a step of the model switch, just as postSwitch does: without a
// fade the two together give two breaks.
const auto slots = event(Event::globalPtr, {1935630});
const auto postSwitch = native(Native::postSwitchIn, {1009, 0, 0});
const char* const switchRule = "the model is switched only behind a fade";
const char* const paceRule = "spit attempts come more than 100 ms apart";
const char* const bulletRule = "a bullet is spat only where a spit's aim ray hit";

// The pace is a 32-bit difference of ticks: from 0xFFFFFFF0 to 0x55 is 101 ms and passes, to 0x50
// is 96 ms and breaks the rule, as does exactly 100. In fireAmmoRaysAreNoSpits the ray after a
// true isPedShooting is not an attempt, or the spit 50 ms later would be a break.
INSTANTIATE_TEST_SUITE_P(
    Rules, RuleChecksCase,
    testing::Values(
        Case{"switchBehindTheFade", {fadeOut, waited, slots, slots, waited, postSwitch, fadeIn}, {}},
        Case{"switchWithNoFade", {slots, postSwitch}, {switchRule, switchRule}},
        Case{"switchBeforeTheFadeWasWaitedFor", {fadeOut, slots, waited, postSwitch}, {switchRule}},
        Case{"switchAfterTheFadeIn", {fadeOut, waited, fadeIn, postSwitch}, {switchRule}},
        Case{"counterAtItsCap", {counterDrawn("0"), counterDrawn("1000")}, {}},
        Case{"counterPastItsCap", {counterDrawn("1001")}, {"the counter stays between 0 and 1000"}},
        Case{"counterBelowZero", {counterDrawn("-1")}, {"the counter stays between 0 and 1000"}},
        Case{"bulletWhereTheRayHit", join({spitRay(1000, true), {bullet()}}), {}},
        Case{"bulletWhereTheRayMissed", join({spitRay(1000, false), {bullet()}}), {bulletRule}},
        Case{"twoBulletsForOneHit", join({spitRay(1000, true), {bullet(), bullet()}}), {bulletRule}},
        Case{"attempts101MsApart", join({spitRay(1000, false), spitRay(1101, false)}), {}},
        Case{"attempts100MsApart", join({spitRay(1000, false), spitRay(1100, true), {bullet()}}), {paceRule}},
        Case{"attemptsAcrossTheTickWrap", join({spitRay(0xFFFFFFF0u, false), spitRay(0x55, false)}), {}},
        Case{"attemptsCloseAcrossTheTickWrap", join({spitRay(0xFFFFFFF0u, false), spitRay(0x50, false)}), {paceRule}},
        Case{"fireAmmoRaysAreNoSpits",
             join({{native(Native::playerPed, {}, 1000), native(Native::isPedShooting, {1000}, 1)},
                   {native(Native::startShapeTest, std::vector<std::uint64_t>(9, 0), 7, {}, 1000)},
                   spitRay(1050, false)}),
             {}}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
