// One line of JSON, as the simulator's trace files hold them, read and written: a small strict
// parser whose numbers keep their text, so that a reader converts each to the width it needs
// without rounding, and the quoted form of a text.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct JsonValue {
    enum class Type : std::uint8_t { null, boolean, number, text, array, object };
    Type type = Type::null;
    bool boolean = false;
    std::string text;  // a string's contents, or a number as written
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> fields;

    bool isNull() const { return type == Type::null; }
    // A field of an object, or null when the object lacks it.
    const JsonValue* field(const std::string& name) const;
};

// Parses a whole line; on a mistake, nothing, and `error` says what and at which character.
std::optional<JsonValue> parseJsonLine(const std::string& line, std::string& error);

// A text as a JSON string, quoted and escaped.
void writeJsonString(std::ostream& out, const std::string& text);

}  // namespace sim
