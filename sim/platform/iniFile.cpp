// Reading and writing settings-file text with the quirks of Wine 8's profile functions: the file is
// loaded into sections of keys, looked up case-insensitively, and written back whole.
#include "sim/platform/iniFile.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "input/settings.h"

namespace sim {
namespace {

constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";

struct IniKey {
    std::string name;
    std::optional<std::string> value;  // none for a line without '=' (comments end up here too)
};

struct IniSection {
    std::string name;
    std::vector<IniKey> keys;
};

// Ctrl-Z counts as a blank: old editors left it at the end of text files.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '\x1a'; }

std::string_view trimStart(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view trim(std::string_view s) {
    s = trimStart(s);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first section is nameless and holds whatever comes before the first header, so the list is
// never empty. Blank lines are dropped; a '[' line without ']' is an ordinary key line.
std::vector<IniSection> parse(std::string_view text) {
    if (text.starts_with(utf8Bom)) text.remove_prefix(utf8Bom.size());
    std::vector<IniSection> sections(1);
    while (!text.empty()) {
        const std::size_t end = std::min(text.find_first_of("\r\n"), text.size());
        const std::string_view line = trim(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (line.empty()) continue;

        const std::size_t close = line.find(']');
        if (line.front() == '[' && close != std::string_view::npos) {
            sections.push_back({std::string(trim(line.substr(1, close - 1))), {}});
            continue;
        }
        const std::size_t equals = line.find('=');
        IniKey key{std::string(trim(line.substr(0, equals))), std::nullopt};
        if (equals != std::string_view::npos) key.value = std::string(trim(line.substr(equals + 1)));

        // A run of lines with nothing before '=' keeps only its first line.
        std::vector<IniKey>& keys = sections.back().keys;
        if (key.name.empty() && !keys.empty() && keys.back().name.empty()) continue;
        keys.push_back(std::move(key));
    }
    return sections;
}

// The first section or key of the name, ASCII letters matched in either case: keys in a later
// section of the same name are invisible.
template <typename Named>
Named* findNamed(std::vector<Named>& list, std::string_view name) {
    const auto found = std::ranges::find_if(list, [name](const Named& item) {
        return std::ranges::equal(item.name, name, {}, lowerAscii, lowerAscii);
    });
    return found == list.end() ? nullptr : &*found;
}

// What lands in GetPrivateProfileIntA's 30-character buffer: at most 29 characters, with a pair of
// matching quotes (' or ") removed. The closing quote is dropped by cutting the last character
// only when the quoted text fits whole, so a value of exactly 29 characters between quotes loses
// its last digit instead.
std::string profileBuffer(std::string_view value) {
    constexpr std::size_t bufferChars = 30;
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    if (quoted) value.remove_prefix(1);
    std::string text(value.substr(0, bufferChars - 1));
    if (quoted && value.size() <= bufferChars) text.pop_back();
    return text;
}

std::uint32_t digitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
    if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A' + 10);
    return 36;  // above every base
}

// RtlUnicodeStringToInteger with base 0. Only lowercase prefixes select a base ("0X54" is 0), a
// leading zero alone does not make octal ("012" is 12), and overflow wraps silently.
std::uint32_t toInteger(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::uint32_t base = 10;
    if (text.size() >= 2 && text[0] == '0') {
        if (text[1] == 'x') base = 16;
        if (text[1] == 'o') base = 8;
        if (text[1] == 'b') base = 2;
        if (base != 10) text.remove_prefix(2);
    }
    std::uint32_t total = 0;
    for (const char c : text) {
        const std::uint32_t digit = digitValue(c);
        if (digit >= base) break;
        total = total * base + digit;
    }
    return negative ? 0u - total : total;
}

std::string render(const std::vector<IniSection>& sections, bool withBom) {
    std::string out(withBom ? utf8Bom : std::string_view());
    for (const IniSection& section : sections) {
        // A nameless section, the leading one or a "[]", is written without a header.
        if (!section.name.empty()) out += "[" + section.name + "]\r\n";
        for (const IniKey& key : section.keys) {
            out += key.name;
            if (key.value) out += "=" + *key.value;
            out += "\r\n";
        }
    }
    return out;
}

}  // namespace

std::uint32_t iniReadInt(std::string_view fileText, std::string_view section, std::string_view key,
                         std::int32_t fallback) {
    std::vector<IniSection> sections = parse(fileText);
    const IniKey* found = nullptr;
    if (IniSection* inSection = findNamed(sections, trim(section))) found = findNamed(inSection->keys, trim(key));
    const std::string text = found && found->value ? profileBuffer(*found->value) : std::string();
    if (text.empty()) return static_cast<std::uint32_t>(fallback);
    return toInteger(text);
}

std::string iniWriteString(std::string_view fileText, std::string_view section, std::string_view key,
                           std::string_view value) {
    std::vector<IniSection> sections = parse(fileText);
    value = trimStart(value);
    // Names are looked up without their surrounding blanks, but a section or key that has to be
    // created keeps the trailing ones: Wine writes "[Controls ]" for " Controls ".
    IniSection* target = findNamed(sections, trim(section));
    if (!target) target = &sections.emplace_back(IniSection{std::string(trimStart(section)), {}});
    IniKey* entry = findNamed(target->keys, trim(key));
    // Setting the value a key already has leaves the file untouched, untidy spacing and all.
    if (entry && entry->value == value) return std::string(fileText);
    if (!entry) entry = &target->keys.emplace_back(IniKey{std::string(trimStart(key)), {}});
    entry->value = std::string(value);
    return render(sections, fileText.starts_with(utf8Bom));
}

std::string defaultSettingsFile() {
    std::string text;
    for (const SettingRow& row : settingTable) {
        text = iniWriteString(text, row.section, row.key, defaultText(row).text);
    }
    return text;
}

}  // namespace sim
