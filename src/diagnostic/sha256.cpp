// SHA-256 as FIPS 180-4 defines it.
#include "diagnostic/sha256.h"

#include <cstdio>
#include <cstring>

namespace {

// Hashes a byte stream of any length in 64-byte blocks, with all running state in the caller's
// Sha256State. sha256Begin comes first, then any number of sha256Add calls, whose chunk boundaries
// do not affect the result, then sha256End once. The end pads through sha256Add itself and so uses
// the state up: another digest needs a new sha256Begin. sha256OfFile runs this whole sequence over
// one file.
constexpr std::uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// bits must lie between 1 and 31, since a shift by 32 is undefined; the callers pass constants
// from 2 to 25.
std::uint32_t rotateRight(std::uint32_t value, int bits) { return (value >> bits) | (value << (32 - bits)); }

void compress(Sha256State& state, const std::uint8_t* block) {
    std::uint32_t w[64];
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint8_t* word = block + 4 * i;
        // Words are big-endian: 61 62 63 80 becomes 0x61626380. The casts come before the shifts
        // because a byte would otherwise be promoted to signed int, too narrow for 0x80 << 24.
        w[i] = (static_cast<std::uint32_t>(word[0]) << 24) | (static_cast<std::uint32_t>(word[1]) << 16) |
               (static_cast<std::uint32_t>(word[2]) << 8) | static_cast<std::uint32_t>(word[3]);
    }
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state.h[0], b = state.h[1], c = state.h[2], d = state.h[3];
    std::uint32_t e = state.h[4], f = state.h[5], g = state.h[6], h = state.h[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + choice + roundConstants[i] + w[i];
        const std::uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + majority;
        // The order matters: each variable is copied onward before it is overwritten, so e takes
        // the old d, and a comes last.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // The block's result is added to the previous state rather than replacing it, which chains
    // each block to those before it.
    state.h[0] += a;
    state.h[1] += b;
    state.h[2] += c;
    state.h[3] += d;
    state.h[4] += e;
    state.h[5] += f;
    state.h[6] += g;
    state.h[7] += h;
}

}  // namespace

void sha256Begin(Sha256State& state) {
    constexpr std::uint32_t initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(state.h, initial, sizeof initial);
    state.filled = 0;
    state.totalBytes = 0;
}

void sha256Add(Sha256State& state, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    state.totalBytes += size;
    while (size > 0) {
        // filled is below 64 here, so every pass takes at least one byte. With 60 bytes held and
        // 10 arriving, 4 complete the block and 6 start the next.
        const std::size_t take = size < 64 - state.filled ? size : 64 - state.filled;
        std::memcpy(state.block + state.filled, bytes, take);
        state.filled += take;
        bytes += take;
        size -= take;
        if (state.filled == 64) {
            compress(state, state.block);
            state.filled = 0;
        }
    }
}

Sha256 sha256End(Sha256State& state) {
    // Taken before the padding, because sha256Add counts the padding bytes in totalBytes too.
    const std::uint64_t bits = state.totalBytes * 8;
    const std::uint8_t one = 0x80;
    sha256Add(state, &one, 1);
    const std::uint8_t zero = 0;
    // Stops with eight bytes left for the length. A 60-byte message has 61 bytes after the 0x80,
    // so three zeros finish that block and 56 more go into another.
    while (state.filled != 56) {
        sha256Add(state, &zero, 1);
    }
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i) {
        length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    }
    // These eight bytes fill the block, so the last compress runs inside this call and state.h is
    // final afterwards.
    sha256Add(state, length, 8);
    Sha256 digest{};
    for (std::size_t i = 0; i < 8; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            digest[4 * i + j] = static_cast<std::uint8_t>(state.h[i] >> (24 - 8 * j));
        }
    }
    return digest;
}

bool sha256OfFile(const char* path, Sha256& digest) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    Sha256State state{};
    sha256Begin(state);
    std::uint8_t chunk[16384];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        sha256Add(state, chunk, got);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before the file is closed.
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    // digest is overwritten even after a read error, so callers must go by the return value; a
    // failed open leaves it untouched.
    digest = sha256End(state);
    return ok;
}
