// The trace's byte forms.
#include "diagnostic/traceBytes.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

ByteBuffer::~ByteBuffer() { std::free(data); }

void ByteBuffer::swap(ByteBuffer& other) {
    std::swap(data, other.data);
    std::swap(size, other.size);
    std::swap(capacity, other.capacity);
    std::swap(failed, other.failed);
}

bool ByteBuffer::grow(std::size_t total) {
    std::size_t grown = capacity < 4096 ? 4096 : capacity;
    while (grown < total) {
        grown *= 2;
    }
    void* moved = std::realloc(data, grown);
    if (moved == nullptr) {
        failed = true;
        return false;
    }
    data = static_cast<std::uint8_t*>(moved);
    capacity = grown;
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

void ByteBuffer::text(const char* value, std::size_t longest) {
    if (value == nullptr) {
        byte(0);
        return;
    }
    std::size_t length = 0;
    while (length < longest && value[length] != '\0') {
        ++length;
    }
    varint(length + 1);
    raw(value, length);
}

void ByteBuffer::raw(const void* from, std::size_t count) {
    if (count == 0 || !reserve(size + count)) {
        return;
    }
    std::memcpy(data + size, from, count);
    size += count;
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
    if (length - 1 > size - at) {
        failed = true;
        return {};
    }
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
    for (std::size_t t = 1; t < 8; ++t) {
        for (std::size_t i = 0; i < 256; ++i) {
            tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xFF];
        }
    }
    return tables;
}

constexpr CrcTables crc = crcTables();

}  // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t previous) {
    std::uint32_t value = previous ^ 0xFFFFFFFFu;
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
    return value ^ 0xFFFFFFFFu;
}
