// The statements that set up the run's clock: the frame length, the tick count and the calendar at
// the start, and how long the run lasts. Each comes once, before any `at`.
#include "sim/scenario/scenarioStatement.h"

namespace sim {
namespace {

constexpr std::int64_t lastCalendarSecond = 253'402'300'799;  // the end of the year 9999

void readFrame(Line& line) { line.scenario().frameMs = line.in.time("the frame length", 1, 1000); }

void readStartTick(Line& line) {
    const std::uint64_t tick = line.in.whole("the tick count at the start", 0, 0xFFFFFFFF);
    line.scenario().startTick = static_cast<std::uint32_t>(tick);
}

void readCalendar(Line& line) {
    line.scenario().calendarStartSeconds =
        line.in.signedWhole("the calendar time at the start, in seconds since 1970 UTC", 0, lastCalendarSecond);
}

void readRun(Line& line) { line.scenario().lengthMs = line.in.time("how long the run lasts", 1); }

constexpr StatementRow rows[] = {
    {"frame", true, false, readFrame},
    {"start-tick", true, false, readStartTick},
    {"calendar", true, false, readCalendar},
    {"run", true, false, readRun},
};

}  // namespace

std::span<const StatementRow> timeStatements() { return rows; }

}  // namespace sim
