// How the typed invoker encodes arguments into slots and decodes results: one table, once.
#include <gtest/gtest.h>

#include <cstdint>

#include "host/invokeNative.h"
#include "host/sharedNatives.h"
#include "sim/host/simHost.h"
#include "tests/support/traceQueries.h"

// A negative int is not sign-extended: -1 becomes 0x00000000FFFFFFFF, not sixteen F digits.
TEST(InvokeNative, ArgumentsFillTheLowHalfOfTheirSlotWithTheHighHalfZero) {
    const char* text = "cinder_hoof";
    EXPECT_EQ(toSlot(-1), 0x00000000FFFFFFFFull);
    EXPECT_EQ(toSlot(17), 17u);
    EXPECT_EQ(toSlot(std::uint32_t{0xB8DA7676}), 0xB8DA7676ull);
    // A 16-bit value is widened with zeroes from its own width, so -2 gives 0xFFFE and not
    // 0xFFFFFFFE.
    EXPECT_EQ(toSlot(std::int16_t{-2}), 0xFFFEull);
    EXPECT_EQ(toSlot(true), 1u);
    EXPECT_EQ(toSlot(false), 0u);
    EXPECT_EQ(toSlot(1.0f), 0x3F800000ull);
    EXPECT_EQ(toSlot(0.9f), 0x3F666666ull);
    EXPECT_EQ(toSlot(0.1f), 0x3DCCCCCDull);
    // A float's bits are copied, not its value converted, so the sign of a negative zero survives.
    EXPECT_EQ(toSlot(-0.0f), 0x80000000ull);
    EXPECT_EQ(toSlot(std::uint64_t{0x123456789ABCDEF0}), 0x123456789ABCDEF0ull);
    EXPECT_EQ(toSlot(text), reinterpret_cast<std::uintptr_t>(text));
    EXPECT_EQ(toSlot(nullptr), 0u);
}

TEST(InvokeNative, ResultsAreReadByTheirType) {
    // The low halves hold the floats 1, 2 and 3. The first two high halves are filled with other
    // bits, so a read that let them in would show.
    const std::uint64_t slots[3] = {0xDEADBEEF3F800000ull, 0xFFFFFFFF40000000ull, 0x40400000ull};
    EXPECT_EQ(fromSlots<float>(slots), 1.0f);
    EXPECT_EQ(fromSlots<std::uint32_t>(slots), 0x3F800000u);
    EXPECT_EQ(fromSlots<int>(slots + 1), 0x40000000);
    EXPECT_TRUE(fromSlots<bool>(slots));
    const std::uint64_t highOnly = 0xFFFFFFFF00000000ull;
    EXPECT_FALSE(fromSlots<bool>(&highOnly)) << "only the low 32 bits count for a boolean";
    EXPECT_EQ(fromSlots<int>(&highOnly), 0);
    // A vector takes three slots, one component from the low half of each.
    const Vec3 v = fromSlots<Vec3>(slots);
    EXPECT_EQ(v.x, 1.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);
    EXPECT_EQ(fromSlots<std::uint64_t>(slots), 0xDEADBEEF3F800000ull) << "a whole-slot result is never cut";
    // The pointer is only compared as a number; it leads nowhere and must not be read through.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(fromSlots<const char*>(slots)), 0xDEADBEEF3F800000ull);
}

TEST(InvokeNative, PushesTheHashThenEveryArgumentInOrder) {
    sim::resetHost();
    addExplosion(1.5f, -2.0f, 3.25f, 30, 50.0f);
    const auto calls = sim::named(sim::trace(), sim::Native::addExplosion);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]->hash, 0x7D6F58F69DA92530ull);
    // The caller gives five arguments and the wrapper adds the last three, 1, 1 and 0, so eight
    // slots are expected.
    const std::vector<std::uint64_t> expected = {
        toSlot(1.5f), toSlot(-2.0f), toSlot(3.25f), 30, toSlot(50.0f), 1, 1, 0};
    EXPECT_EQ(calls[0]->args, expected);
    EXPECT_TRUE(sim::violations().empty());
}
