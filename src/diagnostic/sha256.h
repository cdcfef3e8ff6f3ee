// SHA-256, for the DLL's fingerprint at the head of a trace and the replay's check of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using Sha256 = std::array<std::uint8_t, 32>;

struct Sha256State {
    std::uint32_t h[8];
    std::uint8_t block[64];
    std::size_t filled;
    std::uint64_t totalBytes;
};

void sha256Begin(Sha256State& state);
void sha256Add(Sha256State& state, const void* data, std::size_t size);
Sha256 sha256End(Sha256State& state);

// The SHA-256 of a whole file; false when it cannot be read.
bool sha256OfFile(const char* path, Sha256& digest);
