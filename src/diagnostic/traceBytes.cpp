// The trace's byte forms.
#include "diagnostic/traceBytes.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#endif

// Packs numbers, texts and raw bytes into a growing buffer and reads them back, each reader method
// undoing the writer method of the same name. Neither side reports errors call by call: failed
// stays set once raised, so a caller can make a run of calls and check it afterwards. crc32 stands
// apart from both and sums any byte range. The buffer's storage comes from realloc, hence the free
// here.
ByteBuffer::~ByteBuffer() { std::free(data); }

void ByteBuffer::release() {
    std::free(data);
    data = nullptr;
    end = nullptr;
    limit = nullptr;
    failed = false;
}

void ByteBuffer::swap(ByteBuffer& other) {
    std::swap(data, other.data);
    std::swap(end, other.end);
    std::swap(limit, other.limit);
    std::swap(failed, other.failed);
}

bool ByteBuffer::grow(std::size_t count) {
    const std::size_t used = size();
    const std::size_t capacity = static_cast<std::size_t>(limit - data);
    std::size_t grown = capacity < 4096 ? 4096 : capacity;
    while (grown - used < count) {
        grown *= 2;
    }
    void* moved = std::realloc(data, grown);
    if (moved == nullptr) {
        failed = true;
        return false;
    }
    data = static_cast<std::uint8_t*>(moved);
    end = data + used;
    limit = data + grown;
    return true;
}

void ByteBuffer::fixed32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void ByteBuffer::fixed64(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        byte(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

namespace {

// Copies count bytes, at most 32, as two copies of a fixed width that overlap as they must: the
// compiler makes each a load and a store, where the C library's copy is a call and a choice of
// ways. The recorder writes several short texts (a setting's section and key) every frame.
void copyShort(std::uint8_t* to, const char* from, std::size_t count) {
    if (count >= 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + count - 16, from + count - 16, 16);
    } else if (count >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + count - 8, from + count - 8, 8);
    } else if (count >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + count - 4, from + count - 4, 4);
    } else if (count > 0) {
        to[0] = static_cast<std::uint8_t>(from[0]);
        to[count / 2] = static_cast<std::uint8_t>(from[count / 2]);
        to[count - 1] = static_cast<std::uint8_t>(from[count - 1]);
    }
}

}  // namespace

void ByteBuffer::text(const char* value, std::size_t longest) {
    if (value == nullptr) {
        byte(0);
        return;
    }
    // Measured once, by the C library's scan, which reads no further than the end it finds.
    const std::size_t length = strnlen(value, longest);
    if (!reserve(10 + length)) {
        return;
    }
    std::uint8_t* p = putVarint(end, length + 1);
    if (length <= 32) {
        copyShort(p, value, length);
    } else {
        std::memcpy(p, value, length);
    }
    end = p + length;
}

void ByteBuffer::raw(const void* from, std::size_t count) {
    if (count == 0 || !reserve(count)) {
        return;
    }
    std::memcpy(end, from, count);
    end += count;
}

std::uint8_t ByteReader::byte() {
    if (at >= size) {
        failed = true;
        return 0;
    }
    return data[at++];
}

std::uint64_t ByteReader::varint() {
    std::uint64_t value = 0;
    // Seven bits a byte, lowest first: AC 02 gives 0x2C + (2 << 7) = 300.
    for (int shift = 0; shift < 64; shift += 7) {
        const std::uint8_t next = byte();
        if (failed) {
            return 0;
        }
        value |= static_cast<std::uint64_t>(next & 0x7F) << shift;
        if ((next & 0x80) == 0) {
            return value;
        }
    }
    failed = true;  // more than ten bytes: not a varint this writer makes
    return 0;
}

std::int64_t ByteReader::signedVarint() {
    const std::uint64_t value = varint();
    // The second operand is 0 for an even value and all ones for an odd one, so 4 gives 2 and 3
    // gives -2.
    return static_cast<std::int64_t>((value >> 1) ^ (~(value & 1) + 1));
}

std::uint32_t ByteReader::fixed32() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(byte()) << (8 * i);
    }
    return value;
}

std::uint64_t ByteReader::fixed64() {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value |= static_cast<std::uint64_t>(byte()) << (8 * i);
    }
    return value;
}

std::string_view ByteReader::text(bool& isNull) {
    const std::uint64_t length = varint();
    isNull = length == 0;
    if (failed || length == 0) {
        return {};
    }
    // Compared by subtraction because a damaged length could make at + length wrap; at never
    // passes size.
    if (length - 1 > size - at) {
        failed = true;
        return {};
    }
    // The view points into the reader's data, so it lasts only as long as those bytes do.
    const std::string_view value(reinterpret_cast<const char*>(data + at), length - 1);
    at += length - 1;
    return value;
}

namespace {

// Eight tables, so that the CRC takes eight bytes a step ("slicing by eight"): every frame's block
// is summed once as it is written.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables crcTables() {
    CrcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        }
        tables[0][i] = value;
    }
    // Table t holds the effect of a byte that is followed by t zero bytes.
    for (std::size_t t = 1; t < 8; ++t) {
        for (std::size_t i = 0; i < 256; ++i) {
            tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xFF];
        }
    }
    return tables;
}

constexpr CrcTables crc = crcTables();

// Eight bytes a step by the tables, then byte by byte, from a running value (neither inverted).
std::uint32_t crcByTables(std::uint32_t value, const std::uint8_t* data, std::size_t size) {
    while (size >= 8) {
        const std::uint32_t low =
            value ^ (static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
                     (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24));
        value = crc[7][low & 0xFF] ^ crc[6][(low >> 8) & 0xFF] ^ crc[5][(low >> 16) & 0xFF] ^ crc[4][low >> 24] ^
                crc[3][data[4]] ^ crc[2][data[5]] ^ crc[1][data[6]] ^ crc[0][data[7]];
        data += 8;
        size -= 8;
    }
    while (size-- > 0) {
        value = crc[0][(value ^ *data++) & 0xFF] ^ (value >> 8);
    }
    return value;
}

#if defined(__x86_64__) || defined(__i386__)
// On processors with the carry-less multiplication (nearly every x86 of the last fifteen years), 64
// bytes a step: the running value is folded forward over the data by multiplications with x^n mod
// the polynomial, four lanes of 16 bytes at a time, then one lane, then reduced to 32 bits (Barrett).
// The constants are those powers of x for this polynomial, bit-reflected as the CRC is.
[[gnu::target("pclmul,sse4.1")]] inline __m128i load(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// A lane carried forward by the distance `by` stands for, with the lane found there added.
[[gnu::target("pclmul,sse4.1")]] inline __m128i fold(__m128i lane, __m128i by, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, by, 0x00), _mm_clmulepi64_si128(lane, by, 0x11)),
                         next);
}

[[gnu::target("pclmul,sse4.1")]] std::uint32_t crcByFolding(std::uint32_t value, const std::uint8_t* data,
                                                            std::size_t size) {
    const __m128i foldBy4 = _mm_set_epi64x(0x1C6E41596, 0x154442BD4);
    const __m128i foldBy1 = _mm_set_epi64x(0x0CCAA009E, 0x1751997D0);
    const __m128i foldTo32 = _mm_set_epi64x(0, 0x163CD6124);
    const __m128i barrett = _mm_set_epi64x(0x1F7011641, 0x1DB710641);
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
    __m128i x1 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(value)));
    __m128i x2 = load(data + 16);
    __m128i x3 = load(data + 32);
    __m128i x4 = load(data + 48);
    data += 64;
    size -= 64;
    for (; size >= 64; data += 64, size -= 64) {
        x1 = fold(x1, foldBy4, load(data));
        x2 = fold(x2, foldBy4, load(data + 16));
        x3 = fold(x3, foldBy4, load(data + 32));
        x4 = fold(x4, foldBy4, load(data + 48));
    }
    x1 = fold(x1, foldBy1, x2);
    x1 = fold(x1, foldBy1, x3);
    x1 = fold(x1, foldBy1, x4);
    for (; size >= 16; data += 16, size -= 16) {
        x1 = fold(x1, foldBy1, load(data));
    }
    // 128 bits to 64 (with 32 zero bits appended), to 32, then the remainder.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(foldBy1, x1, 0x01));
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 4), _mm_clmulepi64_si128(_mm_and_si128(x1, low32), foldTo32, 0x00));
    __m128i t = _mm_and_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10), low32);
    t = _mm_xor_si128(_mm_clmulepi64_si128(t, barrett, 0x00), x1);
    return crcByTables(static_cast<std::uint32_t>(_mm_extract_epi32(t, 1)), data, size);
}

bool canFold() {
    // 0 not yet asked, 1 no, 2 yes: asked once, the same answer on every thread.
    static std::atomic<int> known{0};
    int answer = known.load(std::memory_order_relaxed);
    if (answer == 0) {
        unsigned a = 0;
        unsigned b = 0;
        unsigned c = 0;
        unsigned d = 0;
        answer = __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_PCLMUL) != 0 && (c & bit_SSE4_1) != 0 ? 2 : 1;
        known.store(answer, std::memory_order_relaxed);
    }
    return answer == 2;
}
#endif

}  // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t previous) {
    const std::uint32_t value = previous ^ 0xFFFFFFFFu;
#if defined(__x86_64__) || defined(__i386__)
    if (size >= 64 && canFold()) {
        return crcByFolding(value, data, size) ^ 0xFFFFFFFFu;
    }
#endif
    return crcByTables(value, data, size) ^ 0xFFFFFFFFu;
}
