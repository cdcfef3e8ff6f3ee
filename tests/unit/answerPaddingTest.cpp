// What the simulated game leaves in the unused halves of its answers: zero by default, junk when a
// scenario or the chaos run asks, never touching the half an answer uses.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "host/scriptHost.h"
#include "sim/host/simHost.h"
#include "sim/natives/answerPadding.h"
#include "sim/natives/nativeTable.h"

namespace {

constexpr std::uint64_t junkHigh = std::uint64_t{sim::junkHalf} << 32;
constexpr std::uint64_t junkWhole = junkHigh | sim::junkHalf;
constexpr std::size_t resultSlots = 32;  // the host's result buffer

const std::uint64_t* call(sim::Native native, std::initializer_list<std::uint64_t> args) {
    nativeInit(sim::nativeRow(native).hash);
    for (const std::uint64_t arg : args) nativePush64(arg);
    return nativeCall();
}

std::uint64_t slotOf(const void* pointer) { return reinterpret_cast<std::uintptr_t>(pointer); }
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Each answer's shape: the slots it answers in and whether each is 32 bits wide.
TEST(AnswerPadding, JunkFillsEveryHalfAnAnswerLeavesUnused) {
    for (const bool junk : {false, true}) {
        SCOPED_TRACE(junk ? "junk" : "zero");
        sim::resetHost();
        sim::world().faults.junkPadding = junk;
        const std::uint64_t high = junk ? junkHigh : 0;
        const std::uint64_t unused = junk ? junkWhole : 0;

        // One 32-bit slot: the handle in the low half.
        const std::uint64_t* result = call(sim::Native::playerPed, {});
        EXPECT_EQ(result[0], high | static_cast<std::uint32_t>(sim::world().player));
        for (std::size_t i = 1; i < resultSlots; ++i) EXPECT_EQ(result[i], unused) << "slot " << i;

        // A vector: a float in each of three low halves.
        sim::world().camera.position = Vec3{1.5f, -2.0f, 3.0f};
        result = call(sim::Native::cameraPosition, {});
        EXPECT_EQ(result[0], high | bits(1.5f));
        EXPECT_EQ(result[1], high | bits(-2.0f));
        EXPECT_EQ(result[2], high | bits(3.0f));
        EXPECT_EQ(result[3], unused);

        // No result at all.
        result = call(sim::Native::fadeOutScreen, {500});
        EXPECT_EQ(result[0], unused);

        // A text's pointer is a whole slot, never cut.
        result = call(sim::Native::literalText, {10, slotOf("LITERAL_STRING"), slotOf("12")});
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(result[0]))), "12");
        EXPECT_EQ(result[1], unused);

        // Out-pointers: one slot, or a vector's three, each a 32-bit value in its low half.
        const int test = static_cast<std::int32_t>(call(sim::Native::startShapeTest,
                                                        {bits(3), bits(0), bits(5), bits(3), bits(0), bits(-5), 1,
                                                         static_cast<std::uint32_t>(sim::world().player), 7})[0]);
        std::uint64_t hit = 0;
        std::uint64_t end[3] = {};
        std::uint64_t normal[3] = {};
        std::uint64_t entity = 0;
        result = call(sim::Native::shapeTestResult,
                      {static_cast<std::uint32_t>(test), slotOf(&hit), slotOf(end), slotOf(normal), slotOf(&entity)});
        EXPECT_EQ(static_cast<std::uint32_t>(result[0]), 2u);
        EXPECT_EQ(result[0] >> 32, high >> 32);
        EXPECT_EQ(hit, high | 1u) << "the ray meets the ground";
        EXPECT_EQ(end[2], high | bits(0.0f)) << "at the ground";
        EXPECT_EQ(normal[2], high | bits(1.0f)) << "facing up";
        EXPECT_EQ(entity, high) << "no entity";
        EXPECT_TRUE(sim::violations().empty());
    }
}

}  // namespace
