// The JSON line parser (objects, arrays, strings with their escapes, numbers, true, false, null),
// and the quoted form of a text it reads back.
#include "sim/record/jsonLine.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <ostream>

namespace sim {

// Walks a line once, left to right, with a Parser whose position the reading methods move forward.
// value picks the type by the first character; objects and arrays go through items, whose callback
// calls value again one level deeper. The first mistake sets the error text, and a false then
// travels up through the callers to parseJsonLine, which drops the half-built tree.
// writeJsonString goes the other way and escapes what string would refuse or misread. field looks
// a name up in an object's finished fields.
const JsonValue* JsonValue::field(const std::string& name) const {
    const auto found = fields.find(name);
    return found != fields.end() ? &found->second : nullptr;
}

namespace {

// Nesting deeper than any trace line needs is refused, so a hostile file cannot exhaust the stack.
constexpr int maxDepth = 16;

// The position never passes line.size(), which literal relies on: std::string::compare throws for
// a start beyond the end. The line is held by reference, so it must outlive the parser.
struct Parser {
    const std::string& line;
    std::size_t at = 0;
    std::string error;

    bool fail(const std::string& what) {
        // Keeps the first message only. Positions count from 0 inside the parser and from 1 in the
        // message.
        if (error.empty()) error = what + " at character " + std::to_string(at + 1);
        return false;
    }
    // A '\n' is not skipped, so a line passed in with its '\n' still at the end is refused as
    // having more after the value.
    void skipSpace() {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
    }
    bool literal(const char* word) {
        const std::string text(word);
        // compare shortens its range at the line's end, so a cut word such as "tru" compares
        // unequal and nothing is read past the end.
        if (line.compare(at, text.size(), text) != 0) return fail("an unknown word");
        at += text.size();
        return true;
    }

    bool hexDigits(unsigned& code) {
        if (at + 4 > line.size()) return fail("a \\u escape cut short");
        const char* const first = line.data() + at;
        // For an unsigned number from_chars takes neither a sign nor a "0x", and it stops at the
        // first wrong character, so only an end four places on proves four digits.
        const auto [end, result] = std::from_chars(first, first + 4, code, 16);
        if (result != std::errc{} || end != first + 4) {
            // Told just after the first character that is no hex digit.
            at += static_cast<std::size_t>(end - first) + 1;
            return fail("a \\u escape with a character that is no hex digit");
        }
        at += 4;
        return true;
    }

    // A lead byte that says how many bytes follow (none below 0x80), then six bits a byte.
    static void appendUtf8(std::string& out, unsigned code) {
        constexpr unsigned lead[] = {0x00, 0xC0, 0xE0, 0xF0};
        // U+20AC needs two following bytes: the lead is 0xE0 | 0x2 = 0xE2, then come 0x82 and
        // 0xAC.
        const unsigned following = code < 0x80 ? 0 : code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
        out += static_cast<char>(lead[following] | code >> (6 * following));
        for (unsigned i = following; i > 0; --i) out += static_cast<char>(0x80u | (code >> (6 * (i - 1)) & 0x3Fu));
    }

    // Expects the position on the opening quote and leaves it after the closing one. The contents
    // are appended, so out must come in empty.
    bool string(std::string& out) {
        ++at;  // the opening quote
        while (at < line.size()) {
            const char c = line[at++];
            if (c == '"') return true;
            // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed,
            // and be refused here.
            if (static_cast<unsigned char>(c) < 0x20) return fail("a control character inside a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the line's last character leaves the loop and is told as a string
            // that does not end.
            if (at >= line.size()) break;
            const char e = line[at++];
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    unsigned code = 0;
                    if (!hexDigits(code)) return false;
                    if (code >= 0xD800 && code < 0xDC00 && line.compare(at, 2, "\\u") == 0) {
                        at += 2;
                        unsigned low = 0;
                        if (!hexDigits(low)) return false;
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    appendUtf8(out, code);
                    break;
                }
                default: return fail("an unknown escape \\" + std::string(1, e));
            }
        }
        return fail("a string that does not end");
    }

    // Checks the form and copies the characters without converting them. From "-1.5e3x" it takes
    // "-1.5e3" and leaves the x for the caller to refuse.
    bool number(std::string& out) {
        const std::size_t start = at;
        if (at < line.size() && line[at] == '-') ++at;
        const std::size_t digits = at;
        while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
        if (at == digits) return fail("a number without digits");
        if (at < line.size() && line[at] == '.') {
            ++at;
            while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
        }
        if (at < line.size() && (line[at] == 'e' || line[at] == 'E')) {
            ++at;
            if (at < line.size() && (line[at] == '+' || line[at] == '-')) ++at;
            const std::size_t exponent = at;
            while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) ++at;
            if (at == exponent) return fail("a number whose exponent has no digits");
        }
        out = line.substr(start, at - start);
        return true;
    }

    // An object's fields or an array's items, from its opening bracket to its closing one, each read
    // by readItem and followed by a ',' or the close.
    template <typename ReadItem>
    bool items(char close, ReadItem readItem) {
        ++at;
        skipSpace();
        // Only here may the close come with no item before it. After a ',' another item must
        // follow, so "[1,]" fails when value meets the ']'.
        if (at < line.size() && line[at] == close) {
            ++at;
            return true;
        }
        while (true) {
            if (!readItem()) return false;
            skipSpace();
            if (at < line.size() && line[at] == ',') {
                ++at;
                continue;
            }
            if (at < line.size() && line[at] == close) {
                ++at;
                return true;
            }
            return fail(std::string("a ',' or '") + close + "' missing");
        }
    }

    bool value(JsonValue& out, int depth) {
        // The outermost value has depth 0, so 17 levels pass, 0 to 16. The test comes before any
        // recursion, which bounds the stack used.
        if (depth > maxDepth) return fail("nesting deeper than " + std::to_string(maxDepth));
        skipSpace();
        if (at >= line.size()) return fail("a value missing");
        const char c = line[at];
        if (c == '{') {
            out.type = JsonValue::Type::object;
            return items('}', [&] {
                skipSpace();
                if (at >= line.size() || line[at] != '"') return fail("a field name missing");
                std::string name;
                if (!string(name)) return false;
                skipSpace();
                if (at >= line.size() || line[at] != ':') return fail("a ':' missing after a field name");
                ++at;
                JsonValue item;
                if (!value(item, depth + 1)) return false;
                // emplace keeps the earlier field when the name exists; its false makes the repeat
                // an error instead of a silent choice between two values.
                if (!out.fields.emplace(std::move(name), std::move(item)).second) return fail("a field given twice");
                return true;
            });
        }
        if (c == '[') {
            out.type = JsonValue::Type::array;
            return items(']', [&] {
                JsonValue item;
                if (!value(item, depth + 1)) return false;
                out.items.push_back(std::move(item));
                return true;
            });
        }
        if (c == '"') {
            out.type = JsonValue::Type::text;
            return string(out.text);
        }
        if (c == 't' || c == 'f') {
            out.type = JsonValue::Type::boolean;
            // Set from the first letter alone, before literal has checked the rest; a wrong word
            // such as "trap" fails there and the value is dropped.
            out.boolean = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            out.type = JsonValue::Type::null;
            return literal("null");
        }
        // Every other first character lands here, so a stray "x" is told as a number without
        // digits.
        out.type = JsonValue::Type::number;
        return number(out.text);
    }
};

}  // namespace

std::optional<JsonValue> parseJsonLine(const std::string& line, std::string& error) {
    Parser parser{line, 0, {}};
    JsonValue value;
    if (!parser.value(value, 0)) {
        error = parser.error;
        return std::nullopt;
    }
    parser.skipSpace();
    // value stops right after the first complete value, so without this test "1 2" would pass as
    // 1. The error text is written on failure only.
    if (parser.at != line.size()) {
        parser.fail("more after the value");
        error = parser.error;
        return std::nullopt;
    }
    return value;
}

void writeJsonString(std::ostream& out, const std::string& text) {
    out << '"';
    for (const char c : text) {
        switch (c) {
            case '"': out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            case '\n': out << "\\n"; break;
            case '\r': out << "\\r"; break;
            case '\t': out << "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out << escaped;
                } else {
                    out << c;
                }
        }
    }
    out << '"';
}

}  // namespace sim
