// The trace's pieces that the recorder and the replay share: the recorder's natives table held
// against data/natives-ref.tsv, the byte forms read back as written, and SHA-256 against known digests.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostic/recordedNatives.h"
#include "diagnostic/sha256.h"
#include "diagnostic/traceBytes.h"
#include "tests/support/nativesReference.h"

namespace {

// The shape the recorder must give a native, from its parameter types in the reference.
std::string shapeOf(const std::string& params) {
    // Builds one letter per parameter, split at semicolons: "int ped;float* x;..." gives "v4.".
    // Empty params give an empty shape, since the first getline already fails.
    std::string shape;
    std::stringstream split(params);
    std::string param;
    while (std::getline(split, param, ';')) {
        if (param == "...") {
            // The named pointer types must be tested before the general one: the first word of
            // "const char* text" is just "const", which would fall through to 'v', and "Vector3*"
            // would come out as '4'.
            shape += '.';
        } else if (param.rfind("const char*", 0) == 0) {
            shape += 's';
        } else if (param.rfind("Vector3*", 0) == 0) {
            shape += 'V';
        } else if (param.substr(0, param.find(' ')).find('*') != std::string::npos) {
            shape += '4';
        } else {
            shape += 'v';
        }
    }
    return shape;
}

char resultOf(const std::string& type) {
    // Types not named here, such as int or float, share the shape '1'.
    if (type == "void") return 'n';
    if (type == "Vector3") return '3';
    if (type == "const char*") return 't';
    return '1';
}

}  // namespace

TEST(RecordedNatives, EveryReferenceNativeHasItsArgumentsAndResultShapes) {
    std::size_t rows = 0;
    for (const std::vector<std::string>& columns : readNativesReference(CINDERHOOF_NATIVES_TSV)) {
        // Fatal, because the columns up to index 5 are read below; the message itself guards
        // against a row with no columns.
        ASSERT_EQ(columns.size(), 6u) << (columns.empty() ? std::string() : columns[0]);
        const int index = recordedNativeIndex(std::stoull(columns[0], nullptr, 16));
        ASSERT_GE(index, 0) << columns[2] << " is not in the recorder's table (src/diagnostic/recordedNatives.cpp)";
        const RecordedNative& row = recordedNative(static_cast<std::size_t>(index));
        EXPECT_EQ(row.arguments, shapeOf(columns[4])) << columns[2];
        EXPECT_EQ(row.result, resultOf(columns[5])) << columns[2];
        // strcspn gives the number of letters before the first '.', or the whole length when there
        // is none: "v4." and "vv" both have 2 fixed arguments.
        EXPECT_EQ(row.fixed, std::strcspn(row.arguments, ".")) << columns[2];
        ++rows;
    }
    // Without a minimum, a missing or empty reference would leave the loop unentered and the test
    // would pass having compared nothing.
    EXPECT_GE(rows, 58u) << "could not read " << CINDERHOOF_NATIVES_TSV;
    EXPECT_EQ(recordedNativeIndex(0x1234), -1);
}

TEST(TraceBytes, NumbersAndTextsReadBackAsWritten) {
    const std::vector<std::uint64_t> numbers = {0, 1, 127, 128, 300, 0xFFFFFFFFu, 0x8000000000000000ull, ~0ull};
    const std::vector<std::int64_t> signedNumbers = {0, -1, 1, -64, 64, INT64_MIN, INT64_MAX};
    ByteBuffer out;
    for (const std::uint64_t value : numbers) out.varint(value);
    for (const std::int64_t value : signedNumbers) out.signedVarint(value);
    out.text("Hold Key", 4096);
    out.text(nullptr, 4096);
    out.text("", 4096);
    out.fixed32(0xDEADBEEF);
    out.fixed64(0x0123456789ABCDEFull);
    ByteReader in{out.data, out.size(), 0, false};
    for (const std::uint64_t value : numbers) EXPECT_EQ(in.varint(), value);
    for (const std::int64_t value : signedNumbers) EXPECT_EQ(in.signedVarint(), value);
    bool isNull = false;
    EXPECT_EQ(in.text(isNull), "Hold Key");
    EXPECT_FALSE(isNull);
    EXPECT_EQ(in.text(isNull), "");
    EXPECT_TRUE(isNull);
    EXPECT_EQ(in.text(isNull), "");
    EXPECT_FALSE(isNull);
    EXPECT_EQ(in.fixed32(), 0xDEADBEEFu);
    EXPECT_EQ(in.fixed64(), 0x0123456789ABCDEFull);
    EXPECT_TRUE(in.atEnd());
    EXPECT_FALSE(in.failed);
    in.byte();
    EXPECT_TRUE(in.failed) << "a read past the end must fail";
}

// A text of every length through the widths its copy takes and past them, each from a longer
// run of bytes so that a copy reading or writing past the text shows; and a text cut at its longest.
TEST(TraceBytes, TextsOfEveryLengthReadBackWhole) {
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    ByteBuffer out;
    for (std::size_t length = 0; length <= 40; ++length) {
        const std::string text = letters.substr(0, length);
        out.text(text.c_str(), 4096);
        out.byte(0xEE);  // just after the text: a copy that wrote past it changed this
    }
    out.text(letters.c_str(), 5);
    ByteReader in{out.data, out.size(), 0, false};
    bool isNull = false;
    for (std::size_t length = 0; length <= 40; ++length) {
        EXPECT_EQ(in.text(isNull), letters.substr(0, length)) << length << " letters";
        EXPECT_EQ(in.byte(), 0xEE) << "after " << length << " letters";
    }
    EXPECT_EQ(in.text(isNull), "abcde");
    EXPECT_TRUE(in.atEnd());
    EXPECT_FALSE(in.failed);
}

TEST(TraceBytes, ChecksumsAndDigestsMatchTheirStandards) {
    struct Case {
        std::string text;
        std::uint32_t crc;
        const char* sha256;
    };
    const Case cases[] = {
        {"", 0x00000000u, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", 0x352441C2u, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"123456789", 0xCBF43926u, "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225"},
        {std::string(1000, 'a'), 0x9A38DA03u, "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"},
    };
    for (const Case& c : cases) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.text.data());
        EXPECT_EQ(crc32(bytes, c.text.size()), c.crc) << c.text.size() << " bytes";
        Sha256State state{};
        sha256Begin(state);
        // In two pieces, so a block split between additions is covered.
        sha256Add(state, bytes, c.text.size() / 3);
        // 1000 bytes split into 333 and 667, so this piece starts 13 bytes into a 64-byte block.
        // The empty text adds zero bytes twice and must still give the digest of no input.
        sha256Add(state, bytes + c.text.size() / 3, c.text.size() - c.text.size() / 3);
        const Sha256 digest = sha256End(state);
        std::string hex;
        for (const std::uint8_t value : digest) {
            const char digits[] = "0123456789abcdef";
            // High half first and in lower case, to match the expected strings: 0xBA becomes "ba".
            hex += digits[value >> 4];
            hex += digits[value & 15];
        }
        EXPECT_EQ(hex, c.sha256) << c.text.size() << " bytes";
    }
}

// The CRC folds 64 bytes a step where the processor multiplies without carries and takes the rest by
// tables: every length around the lanes' edges, at every alignment, against the CRC bit by bit.
TEST(TraceBytes, ChecksumOfEveryLengthIsTheBitwiseOne) {
    auto bitwise = [](const std::uint8_t* data, std::size_t size) {
        std::uint32_t value = 0xFFFFFFFFu;
        for (std::size_t i = 0; i < size; ++i) {
            value ^= data[i];
            for (int bit = 0; bit < 8; ++bit) {
                value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
            }
        }
        return value ^ 0xFFFFFFFFu;
    };
    std::vector<std::uint8_t> bytes(4200);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    for (std::size_t size = 0; size <= 300; ++size) {
        for (std::size_t offset = 0; offset < 4; ++offset) {
            EXPECT_EQ(crc32(bytes.data() + offset, size), bitwise(bytes.data() + offset, size))
                << size << " bytes at offset " << offset;
        }
    }
    for (const std::size_t size : {1023u, 1024u, 1025u, 4096u, 4199u}) {
        EXPECT_EQ(crc32(bytes.data() + 1, size), bitwise(bytes.data() + 1, size)) << size << " bytes";
    }
}
