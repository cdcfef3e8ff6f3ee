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

}  // namespace

float sineOf(float radians) {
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
float cosineOf(float radians) {
    if (!finite(radians)) {
        return radians - radians;
    }
    const Reduced reduced = reduce(radians);
    return sineInQuadrant(reduced.r, reduced.quadrant + 1);
}

float squareRootOf(float value) {
    // For 0 and above std::sqrt is the processor's square root, exact in every build; the runtime's
    // own function, whose NaN differs between builds, is reached only for the rest.
    if (std::isnan(value)) {
        return value;
    }
    if (value < 0.0f) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return std::sqrt(value);
}
