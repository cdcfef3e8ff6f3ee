// The rules report checks on any trace's calls: each case is a short run of records, and the
// breaks it must find (by the rule's id), none for a run that keeps every rule. The game's answers
// are taken at their word: junk in the high half of a 32-bit answer changes nothing. And the docs
// list every rule by its id and words.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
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

// The same records with junk in the high half of every 32-bit answer, results and out-pointers, as
// a game may leave it.
std::vector<sim::TraceRecord> junkPadded(std::vector<sim::TraceRecord> records) {
    constexpr std::uint64_t junk = 0xDEADBEEF00000000ull;
    for (sim::TraceRecord& record : records) {
        if (record.kind != sim::RecordKind::native || record.is(Native::literalText)) continue;
        for (std::uint64_t& slot : record.result) slot |= junk;
        for (std::vector<std::uint64_t>& out : record.outs) {
            for (std::uint64_t& slot : out) slot |= junk;
        }
    }
    return records;
}

struct Case {
    const char* name;
    std::vector<sim::TraceRecord> records;
    std::vector<std::string> breaks;  // the id of each rule broken, in order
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

std::vector<std::string> brokenRules(const std::vector<sim::TraceRecord>& records) {
    sim::RuleChecks rules;
    for (const sim::TraceRecord& record : records) rules.record(record);
    std::vector<std::string> found;
    for (const sim::RuleBreak& broken : rules.breaks()) found.emplace_back(broken.rule->id);
    return found;
}

TEST_P(RuleChecksCase, FindsTheBreaksItShould) {
    EXPECT_EQ(brokenRules(GetParam().records), GetParam().breaks);
    EXPECT_EQ(brokenRules(junkPadded(GetParam().records)), GetParam().breaks) << "with junk in the high halves";
}

const auto fadeOut = native(Native::fadeOutScreen, {2500});
const auto fadeIn = native(Native::fadeInScreen, {5000});
const auto waited = event(Event::wait, {2500});
const auto slots = event(Event::globalPtr, {1935630});
const auto postSwitch = native(Native::postSwitchIn, {1009, 0, 0});
const std::string switchRule = "switch-behind-fade";
const std::string paceRule = "spit-pace";
const std::string bulletRule = "spit-on-hit";
const std::string counterRule = "counter-range";

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleChecksCase,
    testing::Values(
        Case{"switchBehindTheFade", {fadeOut, waited, slots, slots, waited, postSwitch, fadeIn}, {}},
        Case{"switchWithNoFade", {slots, postSwitch}, {switchRule, switchRule}},
        Case{"switchBeforeTheFadeWasWaitedFor", {fadeOut, slots, waited, postSwitch}, {switchRule}},
        Case{"switchAfterTheFadeIn", {fadeOut, waited, fadeIn, postSwitch}, {switchRule}},
        Case{"counterAtItsCap", {counterDrawn("0"), counterDrawn("1000")}, {}},
        Case{"counterPastItsCap", {counterDrawn("1001")}, {counterRule}},
        Case{"counterBelowZero", {counterDrawn("-1")}, {counterRule}},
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
             {}},
        // The player not shooting: the ray that follows is a spit's, and its hit lets the bullet go.
        Case{"aSpitsRayAfterNoShot",
             join({{native(Native::playerPed, {}, 1000), native(Native::isPedShooting, {1000}, 0)},
                   spitRay(1000, true),
                   {bullet()}}),
             {}}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// docs/diagnosing.md lists each rule as "- `id`: words", and no rule that is not checked.
TEST(RuleTable, TheDocsListEveryRuleByItsIdAndWords) {
    std::ifstream doc(CINDERHOOF_DIAGNOSING_DOC);
    ASSERT_TRUE(doc) << CINDERHOOF_DIAGNOSING_DOC;
    std::set<std::string> listed;
    std::set<std::string> ids;
    for (std::string line; std::getline(doc, line);) {
        if (line.rfind("- `", 0) == 0 && line.find("`: ") != std::string::npos) listed.insert(line);
    }
    for (const sim::Rule& rule : sim::rules()) {
        EXPECT_TRUE(ids.insert(rule.id).second) << "two rules named " << rule.id;
        const std::string start = std::string("- `") + rule.id + "`: " + rule.words;
        bool found = false;
        for (const std::string& line : listed) found = found || line.rfind(start, 0) == 0;
        EXPECT_TRUE(found) << "docs/diagnosing.md has no line starting \"" << start << "\"";
    }
    EXPECT_EQ(listed.size(), ids.size()) << "docs/diagnosing.md lists a rule the table does not hold";
}

}  // namespace
