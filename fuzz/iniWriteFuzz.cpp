// Fuzzes the settings-file writer against the reader: after writing a value into any file text, the
// value reads back as it would from a file holding nothing else, a second identical write changes no
// reading, and no other key reads differently.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sim/platform/iniFile.h"

namespace {

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1a'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b) {
    a = trimmed(a);
    b = trimmed(b);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A name the profile functions can take and a file can hold on one line: no line break, no NUL,
// nothing that would end a section header or split a key from its value, and not blank.
std::string name(FuzzedDataProvider& input, std::string_view forbidden) {
    std::string result;
    for (const char c : input.ConsumeRandomLengthString(24)) {
        if (c != '\0' && c != '\r' && c != '\n' && forbidden.find(c) == std::string_view::npos) result += c;
    }
    return trimmed(result).empty() ? std::string("k") : result;
}

std::string value(FuzzedDataProvider& input) {
    std::string result;
    for (const char c : input.ConsumeRandomLengthString(40)) {
        if (c != '\0' && c != '\r' && c != '\n') result += c;
    }
    return result;
}

// A "[]" header: Windows writes its keys back without it, so they join the section before. That is
// the system's behaviour, not the writer's fault; the other-keys check leaves such files alone.
bool hasNamelessHeader(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t close = line.find(']');
        if (!line.empty() && line.front() == '[' && close != std::string_view::npos &&
            trimmed(line.substr(1, close - 1)).empty()) {
            return true;
        }
    }
    return false;
}

// The text in C escapes, so that a failure shows exactly what was written.
std::string shown(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += std::string("\\") + c;
        } else if (u >= 0x20 && u < 0x7F) {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
            out += escaped;
        }
    }
    return "\"" + out + "\"";
}

struct Case {
    std::string section, key, value, text, after;
};

// UTF-8's byte-order mark anywhere but at the very start. Windows drops a line's leading blanks when
// it writes the file back, so such a mark can end up first in the file, where the next read takes it
// for the encoding and the line after it for a section header: again the system's way, not a fault.
bool hasStrayByteOrderMark(std::string_view text) {
    return text.find("\xEF\xBB\xBF", text.starts_with("\xEF\xBB\xBF") ? 3 : 0) != std::string_view::npos;
}

[[noreturn]] void broken(const Case& c, const char* what, const std::string& detail) {
    std::fprintf(stderr, "iniWriteString: %s%s\n  section %s, key %s, value %s\n  before %s\n  after  %s\n", what,
                 detail.c_str(), shown(c.section).c_str(), shown(c.key).c_str(), shown(c.value).c_str(),
                 shown(c.text).c_str(), shown(c.after).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = name(input, "]");
    const std::string key = name(input, "=[]");
    const std::string written = value(input);
    const std::string otherSection = input.ConsumeRandomLengthString(24);
    const std::string otherKey = input.ConsumeRandomLengthString(24);
    const auto fallback = input.ConsumeIntegral<std::int32_t>();
    const std::string text = input.ConsumeRemainingBytesAsString();

    const std::string after = sim::iniWriteString(text, section, key, written);
    const Case current{section, key, written, text, after};
    if (hasStrayByteOrderMark(text)) {
        return 0;
    }
    const std::string alone = "[" + section + "]\r\n" + key + "=" + written + "\r\n";
    const std::uint32_t readBack = sim::iniReadInt(after, section, key, fallback);
    const std::uint32_t expected = sim::iniReadInt(alone, section, key, fallback);
    if (readBack != expected) {
        broken(current, "the written value does not read back: ",
               std::to_string(readBack) + " instead of " + std::to_string(expected));
    }
    // A second identical write may tidy the text (a created name or a value with trailing blanks is
    // kept as given the first time, and trimmed when the file is read back in), but no reading may
    // change.
    const std::string again = sim::iniWriteString(after, section, key, written);
    if (sim::iniReadInt(again, section, key, fallback) != expected) {
        broken(current, "writing the same value twice changed what it reads as: ", shown(again));
    }
    if (!(sameName(otherSection, section) && sameName(otherKey, key)) && !hasNamelessHeader(text)) {
        const std::uint32_t before = sim::iniReadInt(text, otherSection, otherKey, fallback);
        for (const std::string* now : {&after, &again}) {
            const std::uint32_t reads = sim::iniReadInt(*now, otherSection, otherKey, fallback);
            if (reads != before) {
                broken(current, "another key reads differently after the write: ",
                       shown(otherSection) + "/" + shown(otherKey) + " reads " + std::to_string(reads) +
                           " instead of " + std::to_string(before));
            }
        }
    }
    return 0;
}
