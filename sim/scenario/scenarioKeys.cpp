// The names a scenario file gives keys, and the names the timeline prints for them.
#include "sim/scenario/scenarioKeys.h"

#include <algorithm>
#include <charconv>

#include "sim/record/printableText.h"
#include "sim/scenario/scenarioCursor.h"

namespace sim {
namespace {

// Turns the key names of a scenario into Windows virtual-key codes and codes back into display
// text. Both directions look in one small table first and then work out letters, digits and
// function keys by arithmetic, so those need no rows. The table's names must be lower case,
// because the name looked up is lowered before it is compared.
struct NamedKey {
    const char* name;     // as a scenario writes it
    const char* display;  // as the timeline prints it
    unsigned long code;
};

constexpr NamedKey namedKeys[] = {
    {"lmb", "the left mouse button", 0x01},
    {"rmb", "the right mouse button", 0x02},
    {"mmb", "the middle mouse button", 0x04},
    {"backspace", "Backspace", 0x08},
    {"tab", "Tab", 0x09},
    {"enter", "Enter", 0x0D},
    {"shift", "Shift", 0x10},
    {"ctrl", "Ctrl", 0x11},
    {"alt", "Alt", 0x12},
    {"escape", "Escape", 0x1B},
    {"space", "Space", 0x20},
};

}  // namespace

std::optional<unsigned long> keyCodeOfName(const std::string& name) {
    const std::string key = lower(name);
    for (const NamedKey& named : namedKeys) {
        if (key == named.name) return named.code;
    }
    // A single digit is the key with that digit, not a code: "7" gives 0x37, while "07" reaches
    // the decimal branch and gives 7.
    if (key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= '0' && key[0] <= '9'))) {
        return static_cast<unsigned long>(std::toupper(static_cast<unsigned char>(key[0])));
    }
    // The size test leaves a lone "f" to the letter branch above. "f5" gives 0x70 + 5 - 1 = 0x74;
    // "f13" or "f5x" falls through to no key.
    if (key.size() >= 2 && key[0] == 'f') {
        unsigned long n = 0;
        const auto [end, status] = std::from_chars(key.data() + 1, key.data() + key.size(), n);
        if (status == std::errc{} && end == key.data() + key.size() && n >= 1 && n <= 12) return 0x70 + n - 1;
    }
    if (key.size() >= 2 && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        unsigned long code = 0;
        const auto [end, status] = std::from_chars(key.data(), key.data() + key.size(), code);
        // The whole text must be read and fit in a byte, so "300" or a number too big for the type
        // names no key.
        if (status == std::errc{} && end == key.data() + key.size() && code < 0x100) return code;
        return std::nullopt;
    }
    if (key.starts_with("0x") && key.size() > 2) {
        unsigned long code = 0;
        // from_chars takes no "0x" prefix even in base 16, so reading starts after it.
        const auto [end, status] = std::from_chars(key.data() + 2, key.data() + key.size(), code, 16);
        if (status == std::errc{} && end == key.data() + key.size() && code < 0x100) return code;
    }
    return std::nullopt;
}

std::vector<std::string_view> keyNames() {
    std::vector<std::string_view> names;
    for (const NamedKey& named : namedKeys) names.emplace_back(named.name);
    return names;
}

std::string keyNameOfCode(unsigned long code) {
    for (const NamedKey& named : namedKeys) {
        if (code == named.code) return named.display;
    }
    // Codes of letters and digits equal their upper-case ASCII characters, so the code is itself
    // the text.
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return std::string(1, static_cast<char>(code));
    if (code >= 0x70 && code <= 0x7B) return "F" + std::to_string(code - 0x70 + 1);
    return "key " + hexText(code, 2);
}

}  // namespace sim
