// A trace record is a native call or an event, told apart by its kind: a record of one kind never
// answers for the other through the row or event number it leaves at its default.
#include <gtest/gtest.h>

#include "sim/record/trace.h"
#include "tests/support/traceQueries.h"

namespace {

TEST(TraceRecord, ANativeAndAnEventAreToldApartByTheirKind) {
    sim::TraceRecord wait;  // its native row stays at its default, playerPed
    wait.kind = sim::RecordKind::event;
    wait.event = sim::Event::wait;
    sim::TraceRecord fade;  // its event stays at its default, scriptStarted
    fade.kind = sim::RecordKind::native;
    fade.native = sim::Native::fadeInScreen;
    EXPECT_FALSE(wait.is(sim::Native::playerPed));
    EXPECT_FALSE(fade.is(sim::Event::scriptStarted));
    EXPECT_TRUE(wait.is(sim::Event::wait));
    EXPECT_TRUE(fade.is(sim::Native::fadeInScreen));

    sim::Trace trace;
    trace.add(wait);
    trace.add(fade);
    EXPECT_EQ(countOf(trace, sim::Native::playerPed), 0u);
    EXPECT_EQ(countOf(trace, sim::Event::scriptStarted), 0u);
    EXPECT_EQ(countOf(trace, sim::Event::wait), 1u);
    EXPECT_EQ(countOf(trace, sim::Native::fadeInScreen), 1u);
}

}  // namespace
