// The plug-in's sine, cosine and square root against the C library's sinf, cosf and sqrtf, for
// callgrind to count (tools/bench runs it once a function and range, toggling on the function):
// each is called on the same spread of arguments over a range.
#include <math.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "combat/floatFunctions.h"

namespace {

struct Range {
    const char* name;
    double low;
    double high;
};

constexpr double quarterPi = 0.78539816339744831;
constexpr double pi = 3.14159265358979324;
// The ranges the calls are spread over: the angles needing no reduction, a turn either way (where
// the aim ray's angles lie), and large angles.
const Range ranges[] = {{"quarter", -quarterPi, quarterPi}, {"turn", -pi, pi}, {"large", 1e3, 1e6}};

struct Function {
    const char* name;
    float (*function)(float);
    bool ofSize;  // a square root, taken of the angle's size
};

// The C library's own functions are called through a pointer, as ours are, so that none is inlined.
const Function functions[] = {{"sineOf", sineOf, false},
                              {"sinf", ::sinf, false},
                              {"cosineOf", cosineOf, false},
                              {"cosf", ::cosf, false},
                              {"squareRootOf", squareRootOf, true},
                              {"sqrtf", ::sqrtf, true}};

int usage() {
    std::fprintf(stderr, "usage: cinderhoof_float_bench FUNCTION RANGE CALLS\n"
                         "  FUNCTION: sineOf, sinf, cosineOf, cosf, squareRootOf or sqrtf;"
                         " RANGE: quarter (-pi/4 to pi/4), turn (-pi to pi) or large (1e3 to 1e6);"
                         " CALLS: 1 or more\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        return usage();
    }
    const Function* function = nullptr;
    for (const Function& f : functions) {
        if (std::strcmp(argv[1], f.name) == 0) {
            function = &f;
        }
    }
    const Range* range = nullptr;
    for (const Range& r : ranges) {
        if (std::strcmp(argv[2], r.name) == 0) {
            range = &r;
        }
    }
    const long calls = std::strtol(argv[3], nullptr, 10);
    if (function == nullptr || range == nullptr || calls < 1) {
        return usage();
    }
    // Evenly spread, the ends left out.
    std::vector<float> arguments(static_cast<std::size_t>(calls));
    for (long i = 0; i < calls; ++i) {
        const double at = range->low +
                          (range->high - range->low) * (static_cast<double>(i) + 0.5) / static_cast<double>(calls);
        arguments[static_cast<std::size_t>(i)] = static_cast<float>(function->ofSize ? std::fabs(at) : at);
    }
    std::uint32_t mixed = 0;
    for (const float x : arguments) {
        mixed += std::bit_cast<std::uint32_t>(function->function(x));
    }
    std::printf("%s over %s: %ld calls, results summed to %08x\n", function->name, range->name, calls,
                static_cast<unsigned>(mixed));
    return 0;
}
