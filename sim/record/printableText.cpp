// Escaping and shortening outside text for messages.
#include "sim/record/printableText.h"

#include <cstdint>
#include <cstdio>

namespace sim {

// Makes outside text fit to show in a message and formats numbers, times and points the same way
// everywhere. printable decodes UTF-8 by hand and copies a character only once its whole sequence
// has passed the checks. clipped and shortened share cutAt: the first measures the whole text, the
// second each run between blanks and quote marks.
std::string printable(std::string_view text) {
    std::string result;
    auto escape = [&result](unsigned char c) {
        static const char digits[] = "0123456789ABCDEF";
        result += "\\x";
        result += digits[c >> 4];
        result += digits[c & 0xF];
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) {
                escape(c);
            } else {
                result += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // The length of a well-formed UTF-8 sequence starting here, 0 when it is not one.
        std::size_t length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        std::uint32_t codePoint = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        for (std::size_t k = 1; k < length; ++k) {
            // Past the end a 0 stands in, which is no continuation byte, so a sequence cut off by
            // the end counts as malformed.
            const auto next = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
            if ((next & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            codePoint = codePoint << 6 | (next & 0x3F);
        }
        // Finds code points written in more bytes than they need: E0 80 AF decodes to 0x2F, below
        // 0x800. Two-byte forms need no test, since leads 0xC0 and 0xC1 were refused above.
        const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
        const bool invisible = (codePoint >= 0x80 && codePoint <= 0x9F) || codePoint == 0xFEFF ||
                               (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF;
        if (length == 0 || overlong || invisible) {
            // A malformed sequence gives up one byte only, so the "A" in E2 41 is still read as
            // itself. A well-formed but unwanted one is escaped whole.
            const std::size_t count = length == 0 ? 1 : length;
            for (std::size_t k = 0; k < count; ++k) escape(static_cast<unsigned char>(text[i + k]));
            i += count;
            continue;
        }
        result.append(text.substr(i, length));
        i += length;
    }
    return result;
}

namespace {

std::string cutAt(std::string_view text, std::size_t keep) {
    // Back to the start of a UTF-8 character, so the cut leaves no half of one.
    while (keep > 0 && keep < text.size() && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    // With keep 2, "a€b" is cut back to "a... (5 bytes)"; the count is that of the uncut text.
    return std::string(text.substr(0, keep)) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace

std::string clipped(std::string_view text, std::size_t longest) {
    return text.size() <= longest ? std::string(text) : cutAt(text, longest);
}

std::string shortened(std::string_view text, std::size_t longest) {
    std::string result;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t blank = text.find_first_of(" \t\n'\"", i);
        const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
        const std::size_t length = end - i;
        // A cut run keeps half the limit, leaving room for the suffix: at 80, a run of 81 bytes
        // keeps at most 40.
        result += length <= longest ? std::string(text.substr(i, length)) : cutAt(text.substr(i, length), longest / 2);
        if (end < text.size()) result += text[end];
        // At the text's end this goes one past the size, which ends the loop.
        i = end + 1;
    }
    return result;
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string hexText(std::uint64_t value, int digits) {
    char text[24];
    // digits is a least width: 0x1F with 4 gives "0x001F", and longer values are not cut to it.
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string describe(Vec3 point) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(point.x), static_cast<double>(point.y),
                  static_cast<double>(point.z));
    return text;
}

}  // namespace sim
