// The trace's byte forms, shared by the recorder and its readers: LEB128 varints, zigzag for signed
// values, little-endian fixed fields and the CRC-32 that guards each block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Writes value as a varint at p and returns the byte after it; the caller has made room for ten.
// The recorder writes several for every call the plug-in makes, so the lengths a trace is mostly
// made of take roads of their own: one byte (small numbers), two (handles) and five (a float's bits,
// any 32-bit number of 2^28 or more), the last with its first four bytes spread out of the value in
// one 32-bit word (each step moves the upper half of every group up, leaving 7 bits a byte) rather
// than a byte at a time. Any other length goes a byte at a time.
inline std::uint8_t* putVarint(std::uint8_t* p, std::uint64_t value) {
    if (value < 0x80) {
        *p = static_cast<std::uint8_t>(value);
        return p + 1;
    }
    if (value < 0x4000) {
        p[0] = static_cast<std::uint8_t>(value | 0x80);
        p[1] = static_cast<std::uint8_t>(value >> 7);
        return p + 2;
    }
    if ((value >> 28) - 1 < 0x7F) {  // 2^28 <= value < 2^35: five bytes
        std::uint32_t low = static_cast<std::uint32_t>(value) & 0x0FFFFFFFu;
        low = (low & 0x3FFFu) | ((low & 0x0FFFC000u) << 2);      // two groups of 14 bits, 16 apart
        low = (low & 0x007F007Fu) | ((low & 0x3F803F80u) << 1);  // four groups of 7 bits, 8 apart
        low |= 0x80808080u;                                      // each followed by another
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(low >> 8),
                                       static_cast<std::uint8_t>(low >> 16), static_cast<std::uint8_t>(low >> 24)};
        std::memcpy(p, bytes, sizeof bytes);
        p[4] = static_cast<std::uint8_t>(value >> 28);
        return p + 5;
    }
    while (value >= 0x80) {
        *p++ = static_cast<std::uint8_t>(value | 0x80);
        value >>= 7;
    }
    *p++ = static_cast<std::uint8_t>(value);
    return p;
}

// A signed value as the varint carries it: zigzag, so that small negative numbers stay short.
inline std::uint64_t zigzag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

// Appends to a byte buffer that keeps its storage between frames, so recording allocates only while
// the largest frame so far grows. It throws nothing: when memory runs out it drops what does not fit
// and says so in failed, and the recorder then stops. It is kept as pointers, where the next byte
// goes and where the storage ends, because the recorder writes through the first for every call the
// plug-in makes and asks the room left before each record: each is then one load, one compare.
struct ByteBuffer {
    std::uint8_t* data = nullptr;   // the first byte
    std::uint8_t* end = nullptr;    // past the last byte written: where the next goes
    std::uint8_t* limit = nullptr;  // past the storage
    bool failed = false;

    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer();

    std::size_t size() const { return static_cast<std::size_t>(end - data); }
    std::size_t room() const { return static_cast<std::size_t>(limit - end); }
    void clear() { end = data; }
    // Lets the storage go: empty, no room, not failed.
    void release();
    void swap(ByteBuffer& other);
    // Room for count more bytes. Inline when there is room already, as on nearly every call.
    bool reserve(std::size_t count) { return room() >= count || grow(count); }
    bool grow(std::size_t count);
    void byte(std::uint8_t value) {
        if (end < limit || grow(1)) {
            *end++ = value;
        }
    }
    // Inline: the recorder writes several for every call the plug-in makes.
    void varint(std::uint64_t value) {
        if (reserve(10)) {
            // Through a local pointer: a store through a byte pointer could change end itself, so
            // the compiler would read it back after every byte.
            end = putVarint(end, value);
        }
    }
    void signedVarint(std::int64_t value) { varint(zigzag(value)); }
    // A byte and a varint, room made once for both: the record of a clock read.
    void byteAndVarint(std::uint8_t first, std::uint64_t value) {
        if (reserve(11)) {
            std::uint8_t* p = end;
            *p = first;
            end = putVarint(p + 1, value);
        }
    }
    void fixed32(std::uint32_t value);
    void fixed64(std::uint64_t value);
    // A text: its length plus one, then its bytes; a null pointer is a lone 0.
    void text(const char* value, std::size_t longest);
    void raw(const void* from, std::size_t count);
};

// Reads what ByteBuffer wrote; any read past the end or malformed varint sets failed and yields 0.
struct ByteReader {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    bool failed = false;

    bool atEnd() const { return at >= size; }
    std::uint8_t byte();
    std::uint64_t varint();
    std::int64_t signedVarint();
    std::uint32_t fixed32();
    std::uint64_t fixed64();
    // The text and whether it was a null pointer.
    std::string_view text(bool& isNull);
};

// The CRC-32 of the bytes; given the CRC of the bytes before them, that of the whole run, so that a
// reader can sum a block in pieces.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size, std::uint32_t previous = 0);
