// The plug-in's own sine, cosine and square root against the C library's double-precision ones
// rounded to float: the nearest float to the true value, for angles of every size.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "combat/floatFunctions.h"

namespace {

std::uint32_t bitsOf(float value) { return std::bit_cast<std::uint32_t>(value); }

// The first angle at which a function differs from its reference, or none.
struct Mismatch {
    bool found = false;
    float angle = 0.0f;
    float got = 0.0f;
    float wanted = 0.0f;
};

template <typename Angles>
Mismatch firstMismatch(float (*function)(float), double (*reference)(double), Angles angles) {
    Mismatch mismatch;
    angles([&](float angle) {
        const float wanted = static_cast<float>(reference(static_cast<double>(angle)));
        const float got = function(angle);
        if (!mismatch.found && bitsOf(got) != bitsOf(wanted)) {
            mismatch = Mismatch{true, angle, got, wanted};
        }
    });
    return mismatch;
}

// Degrees from -720 to 720 in steps of 0.001, turned into radians the way the aim ray does.
const auto everyThousandthOfADegree = [](const auto& visit) {
    for (int i = -720000; i <= 720000; ++i) {
        visit((static_cast<float>(i) / 1000.0f) * 0.017453292f);
    }
};

// Finite floats of every size, both signs, tiny and huge.
const auto floatsOfEverySize = [](const auto& visit) {
    for (std::uint64_t bits = 0; bits < (std::uint64_t{1} << 32); bits += 65521) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (std::isfinite(value)) {
            visit(value);
        }
    }
};

// Every 173rd float from pi/4 to 2^20, where the angle is reduced the quick way, both signs, and
// every float within 4096 of 2^20 on either side, where the quick way ends.
const auto floatsOfTheQuickReduction = [](const auto& visit) {
    const std::uint32_t quarterPi = bitsOf(0.785398f);
    const std::uint32_t limit = bitsOf(0x1p20f);
    for (std::uint32_t bits = quarterPi; bits < limit; bits += 173) {
        visit(std::bit_cast<float>(bits));
        visit(-std::bit_cast<float>(bits));
    }
    for (std::uint32_t bits = limit - 4096; bits < limit + 4096; ++bits) {
        visit(std::bit_cast<float>(bits));
        visit(-std::bit_cast<float>(bits));
    }
};

double librarySine(double x) { return std::sin(x); }
double libraryCosine(double x) { return std::cos(x); }

TEST(FloatFunctionsTest, SineAndCosineAreTheNearestFloatOverTheAnglesTheAimRayMeetsAndFloatsOfEverySize) {
    struct Case {
        const char* name;
        float (*function)(float);
        double (*reference)(double);
    };
    for (const Case& c : {Case{"sine", sineOf, librarySine}, Case{"cosine", cosineOf, libraryCosine}}) {
        for (const Mismatch& m : {firstMismatch(c.function, c.reference, everyThousandthOfADegree),
                                  firstMismatch(c.function, c.reference, floatsOfEverySize),
                                  firstMismatch(c.function, c.reference, floatsOfTheQuickReduction)}) {
            EXPECT_FALSE(m.found) << c.name << " of " << std::hexfloat << m.angle << " gave " << m.got << ", not "
                                  << m.wanted;
        }
    }
}

// Angles whose quick result lies so near a tie between two floats that it alone would round to
// the wrong one: the exact way must answer them. One for each function and each way of reducing
// (none, by a quadrant or two, by many), and their negatives.
TEST(FloatFunctionsTest, ResultsNearATieBetweenTwoFloatsAreStillTheNearest) {
    struct Case {
        const char* name;
        float (*function)(float);
        double (*reference)(double);
        float angles[4];
    };
    for (const Case& c :
         {Case{"sine", sineOf, librarySine, {0x1.e64002p-2f, 0x1.927e66p-1f, 0x1.6012cep+2f, 0x1.f645bep+9f}},
          Case{"cosine", cosineOf, libraryCosine, {0x1.5cdd46p-1f, 0x1.9260ep-1f, 0x1.0292b6p+2f, 0x1.11863cp+10f}}}) {
        for (const float angle : c.angles) {
            for (const float x : {angle, -angle}) {
                EXPECT_EQ(bitsOf(c.function(x)), bitsOf(static_cast<float>(c.reference(static_cast<double>(x)))))
                    << c.name << " of " << std::hexfloat << x;
            }
        }
    }
}

TEST(FloatFunctionsTest, SpecialValues) {
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(bitsOf(sineOf(-0.0f)), bitsOf(-0.0f)) << "the sine keeps the sign of zero";
    EXPECT_EQ(bitsOf(sineOf(0.0f)), bitsOf(0.0f));
    EXPECT_EQ(cosineOf(-0.0f), 1.0f);
    EXPECT_EQ(sineOf(-1e30f), -sineOf(1e30f)) << "the sine is odd for huge angles too";
    EXPECT_EQ(cosineOf(-1e30f), cosineOf(1e30f));
    for (const float bad : {infinity, -infinity, nan}) {
        EXPECT_TRUE(std::isnan(sineOf(bad))) << bad;
        EXPECT_TRUE(std::isnan(cosineOf(bad))) << bad;
    }

    struct Root {
        float value;
        float root;
    };
    for (const Root& r : {Root{0.0f, 0.0f}, Root{4.0f, 2.0f}, Root{2.0f, 1.41421354f}, Root{0x1p-148f, 0x1p-74f},
                          Root{infinity, infinity}}) {
        EXPECT_EQ(bitsOf(squareRootOf(r.value)), bitsOf(r.root)) << r.value;
    }
    EXPECT_EQ(bitsOf(squareRootOf(-0.0f)), bitsOf(-0.0f));
    // A negative gives the quiet NaN (not the processor's, whose sign bit is set); a NaN stays itself.
    EXPECT_EQ(bitsOf(squareRootOf(-1.0f)), bitsOf(nan));
    EXPECT_EQ(bitsOf(squareRootOf(-infinity)), bitsOf(nan));
    for (const std::uint32_t bits : {0x7FC00000u, 0xFFC00001u, 0x7F800001u}) {
        EXPECT_EQ(bitsOf(squareRootOf(std::bit_cast<float>(bits))), bits) << std::hex << bits;
    }
}

}  // namespace
