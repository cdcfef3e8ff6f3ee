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

bool ByteBuffer::reserve(std::size_t total) {
    if (total <= capacity) {
        return true;
    }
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

void ByteBuffer::varint(std::uint64_t value) {
    if (capacity - size < 10 && !reserve(size + 10)) {
        return;
    }
    while (value >= 0x80) {
        data[size++] = static_cast<std::uint8_t>(value | 0x80);
        value >>= 7;
    }
    data[size++] = static_cast<std::uint8_t>(value);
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

constexpr std::array<std::uint32_t, 256> crcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        }
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> crcValues = crcTable();

}  // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc = crcValues[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}
