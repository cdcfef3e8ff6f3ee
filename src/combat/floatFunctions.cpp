// The plug-in's own sine, cosine and square root, written with nothing but IEEE additions,
// multiplications and conversions, which every x86-64 compiler and runtime carries out alike.
#include "combat/floatFunctions.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The bits of 2/pi after the binary point, 32 to a word: 2/pi = 0.A2F9836E4E441529... in hex. A float
// is at most 2^128, so eight words hold every bit its reduction needs.
constexpr std::uint32_t twoOverPiBits[] = {0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0,
                                           0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561};
constexpr double halfPi = 0x1.921fb54442d18p0;
// Below this, the angle is its own reduced form (pi/4 is 0.78539816...).
constexpr float quarterPiOrLess = 0.785398f;

// Taylor coefficients; within pi/4 the first term left out is below 1e-19 of the result.
constexpr double s1 = -1.0 / 6.0;
constexpr double s2 = 1.0 / 120.0;
constexpr double s3 = -1.0 / 5040.0;
constexpr double s4 = 1.0 / 362880.0;
constexpr double s5 = -1.0 / 39916800.0;
constexpr double s6 = 1.0 / 6227020800.0;
constexpr double s7 = -1.0 / 1307674368000.0;
constexpr double s8 = 1.0 / 355687428096000.0;
constexpr double c1 = -1.0 / 2.0;
constexpr double c2 = 1.0 / 24.0;
constexpr double c3 = -1.0 / 720.0;
constexpr double c4 = 1.0 / 40320.0;
constexpr double c5 = -1.0 / 3628800.0;
constexpr double c6 = 1.0 / 479001600.0;
constexpr double c7 = -1.0 / 87178291200.0;
constexpr double c8 = 1.0 / 20922789888000.0;

double sinePolynomial(double r) {
    const double z = r * r;
    return r + r * z * (s1 + z * (s2 + z * (s3 + z * (s4 + z * (s5 + z * (s6 + z * (s7 + z * s8)))))));
}

double cosinePolynomial(double r) {
    const double z = r * r;
    return 1.0 + z * (c1 + z * (c2 + z * (c3 + z * (c4 + z * (c5 + z * (c6 + z * (c7 + z * c8)))))));
}

// An angle as r + quadrant * pi/2, with |r| at most pi/4.
struct Reduced {
    double r;
    unsigned quadrant;
};

// Bits [low, low + 32) of a 160-bit number held as five words, least significant first; bits
// outside it read as 0.
std::uint32_t wordAt(const std::uint32_t (&words)[5], int low) {
    if (low <= -32) {
        return 0;
    }
    if (low < 0) {
        return words[0] << -low;
    }
    const int index = low / 32;
    const std::uint64_t lower = index < 5 ? words[index] : 0;
    const std::uint64_t upper = index + 1 < 5 ? words[index + 1] : 0;
    return static_cast<std::uint32_t>(((upper << 32) | lower) >> (low % 32));
}

// Exact reduction of a finite angle of pi/4 or more (Payne and Hanek's): the angle is m * 2^s with
// a 24-bit integer m, so of m * 2^s * 2/pi only the bits of 2/pi that give the product's last two
// integer bits and the fraction below them matter; the ones before add multiples of 4.
Reduced reduceLarge(float magnitude) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(magnitude);
    const std::uint32_t m = (bits & 0x7FFFFFu) | 0x800000u;
    const int s = static_cast<int>(bits >> 23) - 150;
    // The first word of 2/pi (counting from 1) whose product with m is not a multiple of 4.
    const int first = s < 2 ? 1 : (s - 2) / 32 + 1;
    std::uint32_t product[5];
    std::uint64_t carry = 0;
    for (int j = 0; j < 4; ++j) {
        const std::uint64_t partial = std::uint64_t{m} * twoOverPiBits[first + 2 - j] + carry;
        product[j] = static_cast<std::uint32_t>(partial);
        carry = partial >> 32;
    }
    product[4] = static_cast<std::uint32_t>(carry);
    // The product's binary point lies this many bits above its lowest bit.
    const int point = 32 * (first + 3) - s;
    unsigned quadrant = wordAt(product, point) & 3u;
    const std::uint64_t fraction = (std::uint64_t{wordAt(product, point - 32)} << 32) | wordAt(product, point - 64);
    const std::uint32_t below = wordAt(product, point - 96);
    // A fraction of one half or more is taken as a negative one from the next quadrant up.
    if (fraction >> 63 != 0) {
        ++quadrant;
    }
    const double turns = static_cast<double>(static_cast<std::int64_t>(fraction)) * 0x1p-64 +
                         static_cast<double>(below) * 0x1p-96;
    return Reduced{turns * halfPi, quadrant & 3u};
}

Reduced reduce(float radians) {
    const float magnitude = std::fabs(radians);
    if (magnitude < quarterPiOrLess) {
        return Reduced{static_cast<double>(radians), 0};
    }
    Reduced reduced = reduceLarge(magnitude);
    if (radians < 0.0f) {
        // The angle's mirror image: -(r + q * pi/2) = -r - q * pi/2, and -q is 4 - q modulo 4.
        reduced = Reduced{-reduced.r, (4u - reduced.quadrant) & 3u};
    }
    return reduced;
}

bool finite(float value) { return (std::bit_cast<std::uint32_t>(value) & 0x7F800000u) != 0x7F800000u; }

// The sine of r + quadrant * pi/2.
float sineInQuadrant(double r, unsigned quadrant) {
    switch (quadrant & 3u) {
        case 0: return static_cast<float>(sinePolynomial(r));
        case 1: return static_cast<float>(cosinePolynomial(r));
        case 2: return static_cast<float>(-sinePolynomial(r));
        default: return static_cast<float>(-cosinePolynomial(r));
    }
}

// The exact way, good for every float: the reduction above and the long polynomials. The quick way
// below hands it every argument it cannot answer for, so it is kept out of the quick way's code.
[[gnu::noinline]] float exactSine(float radians) {
    if (!finite(radians)) {
        return radians - radians;
    }
    if (radians == 0.0f) {
        return radians;  // the polynomial would turn -0 into +0
    }
    const Reduced reduced = reduce(radians);
    return sineInQuadrant(reduced.r, reduced.quadrant);
}

// cos x = sin(x + pi/2): one quadrant on.
[[gnu::noinline]] float exactCosine(float radians) {
    if (!finite(radians)) {
        return radians - radians;
    }
    const Reduced reduced = reduce(radians);
    return sineInQuadrant(reduced.r, reduced.quadrant + 1);
}

// The quick way. The aim ray's arguments are (a + d) * 0.017453292 for a camera pitch or heading a
// in degrees and d one of -10, 0 and 10, and the roll times -0.017453292; the game gives its angles
// within -180 and 180 degrees, so every argument lies within 190 degrees, 3.3162 radians, of 0, and
// the simulated world's own are within a turn or two. Below 2^20 (1,048,576 radians), far beyond
// both, the angle is reduced by Cody and Waite's method instead of the exact one: k = the nearest
// integer to x * 2/pi, and r = x - k * pi/2 with pi/2 in three parts. With |k| < 2^20 the first two
// parts' 33 bits leave k * part exact, and x - k * halfPi1 is exact too (both are multiples of
// 2^-32 and their difference lies within 1), so r is off by a few of its last bits at most, as the
// exact reduction's is; the third part leaves out less than 2^-121.
constexpr float quickLimit = 0x1p20f;
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
constexpr double halfPi1 = 0x1.921fb544p0;
constexpr double halfPi2 = 0x1.0b4611a6p-34;
constexpr double halfPi3 = 0x1.3198a2e037073p-69;
// Added to a double below 2^51, this leaves it rounded to an integer held in the low bits.
constexpr double roundingShift = 0x1.8p52;

// Shorter Taylor polynomials: within pi/4 the sine's first term left out is below 2^-36.5 of the
// result and the cosine's below 2^-40.7.
double quickSinePolynomial(double r) {
    const double z = r * r;
    return r * (1.0 + z * (s1 + z * (s2 + z * (s3 + z * (s4 + z * s5)))));
}

double quickCosinePolynomial(double r) {
    const double z = r * r;
    return 1.0 + z * (c1 + z * (c2 + z * (c3 + z * (c4 + z * (c5 + z * c6)))));
}

// A double is rounded to float by its low 29 bits (all results here are normal floats, or the
// angle itself): 0x10000000 there is a tie between two floats. The quick result and the exact
// way's differ by less than 2^-36.5 of the result, 2^16.5 units in its last place, so outside this
// many units of a tie both round alike; inside, the exact way answers (one argument in a thousand).
constexpr std::uint64_t tieMargin = 1u << 18;

bool nearTie(double y) {
    return ((std::bit_cast<std::uint64_t>(y) - (0x10000000u - tieMargin)) & 0x1FFFFFFFu) <= 2 * tieMargin;
}

// The sine of x + quadrant * pi/2 (0 for the sine, 1 for the cosine): the quick way where it
// answers, else the exact way. Inlined into each, so the quadrant is known where it is compiled.
[[gnu::always_inline]] inline float sineFromQuadrant(float radians, unsigned firstQuadrant) {
    // Infinity and NaN fail the comparison and go the exact way.
    const float magnitude = std::fabs(radians);
    if (magnitude < quickLimit) {
        unsigned quadrant = firstQuadrant;
        double r = static_cast<double>(radians);
        if (magnitude >= quarterPiOrLess) {
            const double shifted = r * twoOverPi + roundingShift;
            const double k = shifted - roundingShift;
            r = ((r - k * halfPi1) - k * halfPi2) - k * halfPi3;
            quadrant += static_cast<unsigned>(std::bit_cast<std::uint64_t>(shifted));
        }
        double y = (quadrant & 1u) != 0 ? quickCosinePolynomial(r) : quickSinePolynomial(r);
        if ((quadrant & 2u) != 0) {
            y = -y;
        }
        if (!nearTie(y)) {
            return static_cast<float>(y);
        }
    }
    return firstQuadrant == 0 ? exactSine(radians) : exactCosine(radians);
}

}  // namespace

float sineOf(float radians) { return sineFromQuadrant(radians, 0); }

float cosineOf(float radians) { return sineFromQuadrant(radians, 1); }

float squareRootOf(float value) {
    // For 0 and above, the processor's square root, exact in every build, and nothing else: written
    // out, since the compilers keep a call to the runtime's function beside their own for errno.
    if (value >= 0.0f) {
        float root;
        asm("sqrtss %1, %0" : "=x"(root) : "x"(value));
        return root;
    }
    // A NaN stays itself; a negative gives the quiet NaN, the same bits in every build.
    if (std::isnan(value)) {
        return value;
    }
    return std::numeric_limits<float>::quiet_NaN();
}
