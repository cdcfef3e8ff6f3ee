// The JSON line reader under report: what each kind of value reads as, escapes included, and the
// mistakes it refuses with the character they are at.
#include <gtest/gtest.h>

#include <string>

#include "sim/record/jsonLine.h"

namespace {

TEST(JsonLine, ReadsEveryKindOfValueAndKeepsNumbersAsWritten) {
    std::string error;
    const auto value = sim::parseJsonLine(
        R"({"n":-1.5e3,"t":true,"f":false,"z":null,"s":"a\"\\\/\n\t\u0001\u00e9\u20ac\ud83d\ude00","l":[1,[2],{}]})",
        error);
    // Stops the test here on a failure, since the lines below read through value.
    ASSERT_TRUE(value) << error;
    EXPECT_EQ(value->field("n")->text, "-1.5e3");
    EXPECT_TRUE(value->field("t")->boolean);
    EXPECT_FALSE(value->field("f")->boolean);
    EXPECT_TRUE(value->field("z")->isNull());
    EXPECT_EQ(value->field("s")->text, "a\"\\/\n\t\x01\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(value->field("l")->items.size(), 3u);
    // A field that is not there gives a null pointer, unlike "z", which is there and holds a JSON
    // null.
    EXPECT_EQ(value->field("missing"), nullptr);
}

TEST(JsonLine, RefusesMistakesNamingWhereTheyAre) {
    const struct {
        const char* line;
        // A part of the expected message, so a row may leave out the position. In the first row
        // the closing brace is the eighth character, counting from 1.
        const char* error;
    } cases[] = {
        {R"({"a":1,})", "a field name missing at character 8"},
        {R"({"a":1 "b":2})", "a ',' or '}' missing at character 8"},
        {R"({"a":1,"a":2})", "a field given twice"},
        {R"(["unterminated)", "a string that does not end"},
        {R"("\x")", "an unknown escape \\x"},
        {R"("\u12G4")", "a \\u escape with a character that is no hex digit at character 7"},
        {R"("\u-123")", "a \\u escape with a character that is no hex digit at character 5"},
        {R"("\u0x12")", "a \\u escape with a character that is no hex digit at character 6"},
        {R"("\u12")", "a \\u escape cut short"},
        {"\"a\tb\"", "a control character inside a string"},
        {R"(-)", "a number without digits"},
        {R"(1e)", "a number whose exponent has no digits"},
        {R"({} x)", "more after the value"},
        {R"(nope)", "an unknown word"},
        {"[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]", "nesting deeper than 16"},
    };
    for (const auto& c : cases) {
        // A fresh string for each row, so a message left by the row before cannot satisfy the
        // search.
        std::string error;
        EXPECT_FALSE(sim::parseJsonLine(c.line, error)) << c.line;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.line << ": " << error;
    }
}

}  // namespace
