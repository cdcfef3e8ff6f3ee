// Reading one line of a scenario file word by word, with errors that name the file, the line and
// what was expected there.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/vec3.h"
#include "sim/record/printableText.h"

namespace sim {

std::string lower(std::string_view text);
// The text without the blanks and tabs at either end.
std::string trimmed(std::string_view text);

// A day of game time: it plays in a few minutes at 20 ms a frame, in flat memory.
constexpr std::uint32_t longestRunMs = 86'400'000;
// The farthest a coordinate or a distance in a scenario may reach, in world units either way: far
// beyond any map, and well inside what a float holds.
constexpr double worldLimit = 1'000'000;

std::string formatNumber(double value);
std::string formatVec(Vec3 v);

// "'a', 'b' or 'c'", for messages that list the accepted words.
std::string wordList(const std::vector<std::string_view>& words);

// How many single-letter edits turn one word into the other (Levenshtein's distance), for "did you
// mean"; a swap of two neighbouring letters counts as one edit if asked, else as two.
std::size_t editDistance(std::string_view a, std::string_view b, bool swapIsOneEdit);

// " (did you mean 'press'?)" when one of the words is a likely typo of `word`, otherwise empty.
std::string nearestWordHint(std::string_view word, const std::vector<std::string_view>& words);

class Cursor {
public:
    Cursor(const std::string& file, int line, std::string_view text) : file_(file), line_(line), text_(text) {}

    [[noreturn]] void error(const std::string& what) const;

    bool atEnd();
    // The next word without taking it; empty at the end of the line.
    std::string peek();
    std::string word(const std::string& expected);
    // Takes the next word when it is `expected` (compared in lower case).
    bool accept(std::string_view expected);
    void require(std::string_view expected);
    // Takes the next word, in lower case, which must be one of `words`: otherwise an error that
    // lists them all, offers the nearest, and names what came before (`context`, e.g. "fault
    // projection") or, when given, the kind of word expected (`noun`, e.g. "fault").
    std::string choice(const std::string& context, const std::vector<std::string_view>& words,
                       const std::string& noun = "");
    // A number within [low, high]; the error states the range.
    double number(const std::string& expected, double low, double high);
    // A whole number within [low, high], in decimal or with a 0x prefix in hex.
    std::uint64_t whole(const std::string& expected, std::uint64_t low, std::uint64_t high);
    std::int64_t signedWhole(const std::string& expected, std::int64_t low, std::int64_t high);
    // "2.5s" or "1200ms" (units in any case): whole milliseconds from the start of the run, within
    // [lowMs, highMs] (at most a day).
    std::uint32_t time(const std::string& expected, std::uint32_t lowMs = 0, std::uint32_t highMs = longestRunMs);
    // "(x, y, z)", each number within [low, high]: world units unless told otherwise.
    Vec3 vector(const std::string& expected, double low = -worldLimit, double high = worldLimit);
    // "(x, y)": a point on the screen in fractions of it, from 0 to 1.
    std::pair<float, float> screenPoint(const std::string& expected);
    // One word, or a text in double quotes that may hold blanks.
    std::string text(const std::string& expected);
    // The rest of the line, without its trailing blanks.
    std::string rest();
    void end();
    // The next word quoted, or "the end of the line", for messages.
    std::string found();
    int line() const { return line_; }
    const std::string& file() const { return file_; }

private:
    void skipBlanks();
    // "(a, b, ...)": a number for each name (two or three), each within [low, high].
    std::vector<double> tuple(const std::string& expected, std::initializer_list<const char*> names, double low,
                              double high);

    const std::string& file_;
    int line_;
    std::string_view text_;
};

}  // namespace sim
