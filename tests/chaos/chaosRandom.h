// The chaos run's random stream: splitmix64, small, fast and the same on every compiler, so a seed
// replays anywhere.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace chaos {

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
    int between(int low, int high) { return low + static_cast<int>(below(static_cast<std::uint32_t>(high - low + 1))); }
    // Chances are given in parts per million, so rare events can be rare enough.
    bool chance(std::uint32_t perMillion) { return below(1'000'000) < perMillion; }
    float uniform(float low, float high) {
        return low + (high - low) * static_cast<float>(next() >> 40) / static_cast<float>(1u << 24);
    }
    template <typename T>
    T pick(std::initializer_list<T> choices) {
        return *(choices.begin() + below(static_cast<std::uint32_t>(choices.size())));
    }

private:
    std::uint64_t state_;
};

}  // namespace chaos
