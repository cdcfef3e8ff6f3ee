// The scenario reader's word-by-word cursor over one line.
#include "sim/scenario/scenarioCursor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <type_traits>

#include "sim/scenario/scenarioError.h"

namespace sim {

// Takes one scenario line apart from the front: text_ is a view that shrinks as words are taken,
// while peek only drops the blanks before the next word. The number and time readers take their
// text through word and then parse it to its last character, so a partly valid word is refused.
// Points go through tuple, which reads the part in brackets with a second cursor. Failures end in
// Cursor::error, which throws, so the code after a failed test can count on the test having
// passed. A cursor owns neither the file name nor the line, and both must outlive it.
std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// For text of nothing but blanks, `first` becomes the length, the last position found wraps round
// to 0 and the count underflows to a huge number; substr cuts that to what is left, which is
// nothing. For "  ab " the count is 3 + 1 - 2 = 2.
std::string trimmed(std::string_view text) {
    const std::size_t first = std::min(text.find_first_not_of(" \t"), text.size());
    return std::string(text.substr(first, text.find_last_not_of(" \t") + 1 - first));
}

// A stream's default of six significant digits, without trailing zeros: 2.5 stays "2.5", but
// 1000000 becomes "1e+06". Good for messages, not for values to be read back exactly.
std::string formatNumber(double value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string formatVec(Vec3 v) {
    return "(" + formatNumber(v.x) + ", " + formatNumber(v.y) + ", " + formatNumber(v.z) + ")";
}

std::string wordList(const std::vector<std::string_view>& words) {
    std::string result;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // The first word is tested before the last, so a list of one word gets no " or ".
        result += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + ("'" + std::string(words[i]) + "'");
    }
    return result;
}

std::size_t editDistance(std::string_view a, std::string_view b, bool swapIsOneEdit) {
    // Three rows rather than the whole table (the swap looks two rows back), so that the memory
    // grows with the second word's length alone, the accepted word's: a typed one may be megabytes long.
    std::vector<std::size_t> twoBack(b.size() + 1);
    std::vector<std::size_t> previous(b.size() + 1);
    std::vector<std::size_t> current(b.size() + 1);
    // Row zero: turning an empty word into the first j letters of b takes j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // The three choices are dropping a letter of a, adding one of b, or replacing one,
            // which is free when the letters already agree.
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // "ab" to "ba" costs 2 by the steps above; here, at i = 2 and j = 2, it becomes
            // twoBack[0] + 1 = 1. The tests on i and j keep the indexes in range and leave twoBack
            // unread until it holds a real row.
            if (swapIsOneEdit && i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], twoBack[j - 2] + 1);
            }
        }
        // After both swaps `previous` is the row just filled, `twoBack` the one before it, and
        // `current` a stale row to overwrite. The result is therefore read from `previous`, which
        // also gives b's length when a is empty.
        std::swap(twoBack, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

namespace {

// "from 1 to 179", for the errors that state a number's accepted range.
std::string rangeText(double low, double high) {
    // Ten digits write the world limit as 1000000 where formatNumber would say 1e+06. Two numbers
    // of that precision fit the buffer with room to spare.
    char text[64];
    std::snprintf(text, sizeof text, "from %.10g to %.10g", low, high);
    return text;
}

// A hint offers a word at most this many edits away, and only for a typed word of reasonable
// length: a line may hold a megabyte in one word, which no accepted word is near.
constexpr std::size_t mostEdits = 2;
constexpr std::size_t longestHinted = 200;

}  // namespace

std::string nearestWordHint(std::string_view word, const std::vector<std::string_view>& words) {
    if (word.size() > longestHinted) return "";
    const std::string typed = lower(word);
    std::string_view best;
    std::size_t bestDistance = 0;
    for (const std::string_view candidate : words) {
        // Words whose lengths differ by more than the edits allowed cannot be near.
        const std::size_t apart = std::max(typed.size(), candidate.size()) - std::min(typed.size(), candidate.size());
        if (apart > mostEdits) continue;
        const std::size_t distance = editDistance(typed, lower(candidate), true);
        // Only a strictly smaller distance replaces the best, so among equally near words the
        // first in the list wins.
        if (best.empty() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    // A third of the word's letters, at least one and at most two, may be wrong.
    const std::size_t allowed = std::clamp<std::size_t>(best.size() / 3, 1, mostEdits);
    // The limit depends on the length of the accepted word: "pres" is one edit from "press" (5 / 3
    // = 1) and gets a hint, "presto" is two away and gets none. With no candidate left, `best` is
    // empty and the distance means nothing, so that is tested first.
    if (best.empty() || bestDistance == 0 || bestDistance > allowed)
        return "";  // nothing close, or an exact match in another case
    return " (did you mean '" + std::string(best) + "'?)";
}

// Callers may quote a typed word whole, however long, since the detail is shortened here for all
// of them.
void Cursor::error(const std::string& what) const {
    throw ScenarioError(printable(file_) + ":" + std::to_string(line_) + ": " + printable(shortened(what)));
}

std::string Cursor::choice(const std::string& context, const std::vector<std::string_view>& words,
                           const std::string& noun) {
    // The typed word is lowered but `words` is not, so the accepted words must be given in lower
    // case. The word is taken only once it has matched.
    std::string next = lower(peek());
    if (next.empty()) {
        error("expected " + wordList(words) + " after '" + context + "' but the line ends");
    }
    if (std::find(words.begin(), words.end(), next) != words.end()) {
        word(context);
        return next;
    }
    if (!noun.empty()) {
        error("unknown " + noun + " '" + next + "': expected " + wordList(words) + nearestWordHint(next, words));
    }
    error("expected " + wordList(words) + " after '" + context + "' but found '" + next + "'" +
          nearestWordHint(next, words));
}

bool Cursor::atEnd() {
    skipBlanks();
    return text_.empty();
}

std::string Cursor::peek() {
    skipBlanks();
    const std::size_t end = std::min(text_.find_first_of(" \t"), text_.size());
    return std::string(text_.substr(0, end));
}

std::string Cursor::word(const std::string& expected) {
    std::string next = peek();
    if (next.empty()) {
        error("expected " + expected + " but the line ends");
    }
    // peek has left text_ starting at this very word, so dropping its length takes exactly that
    // word.
    text_.remove_prefix(next.size());
    return next;
}

// `expected` must be in lower case, as only the typed side is lowered. A mismatch takes nothing,
// which lets callers try one word after another and lets require quote the word it met.
bool Cursor::accept(std::string_view expected) {
    if (lower(peek()) != expected) {
        return false;
    }
    word(std::string(expected));
    return true;
}

void Cursor::require(std::string_view expected) {
    if (!accept(expected)) {
        error("expected '" + std::string(expected) + "' but found " + found());
    }
}

double Cursor::number(const std::string& expected, double low, double high) {
    const std::string text = word(expected + ", " + rangeText(low, high));
    double value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", and a NaN would pass both range tests because its
    // comparisons are false; isfinite stops it. The test on `end` refuses "12abc".
    if (status != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) || value < low ||
        value > high) {
        error("expected " + expected + ", a number " + rangeText(low, high) + ", but found '" + text + "'");
    }
    return value;
}

namespace {

// A whole number within [low, high], in decimal or, for an unsigned one, also in hex after 0x.
template <class Integer>
Integer readWhole(Cursor& in, const std::string& expected, Integer low, Integer high) {
    const std::string range = "from " + std::to_string(low) + " to " + std::to_string(high);
    const std::string text = in.word(expected + ", a whole number " + range);
    // A bare "0x" is too short to count as hex, is read as decimal and fails at the x.
    const bool hex = std::is_unsigned_v<Integer> && text.size() > 2 && text[0] == '0' &&
                     (text[1] == 'x' || text[1] == 'X');
    // from_chars does not accept the 0x prefix itself, so it has to be stepped over.
    const char* begin = text.data() + (hex ? 2 : 0);
    Integer value = 0;
    const auto [end, status] = std::from_chars(begin, text.data() + text.size(), value, hex ? 16 : 10);
    // Overflow shows in `status` instead of wrapping round, and a minus sign is refused for an
    // unsigned type, so "-1" cannot turn into a huge number.
    if (status != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
        in.error("expected " + expected + ", a whole number " + range + ", but found '" + text + "'");
    }
    return value;
}

}  // namespace

std::uint64_t Cursor::whole(const std::string& expected, std::uint64_t low, std::uint64_t high) {
    return readWhole(*this, expected, low, high);
}

std::int64_t Cursor::signedWhole(const std::string& expected, std::int64_t low, std::int64_t high) {
    return readWhole(*this, expected, low, high);
}

std::uint32_t Cursor::time(const std::string& expected, std::uint32_t lowMs, std::uint32_t highMs) {
    auto timeText = [](std::uint32_t ms) {
        return ms % 1000 == 0 ? std::to_string(ms / 1000) + "s" : std::to_string(ms) + "ms";
    };
    const std::string range = "a time from " + timeText(lowMs) + " to " + timeText(highMs) +
                              " in whole milliseconds, like 2.5s or 1200ms" +
                              (highMs == longestRunMs ? " (a run lasts at most 86400s, a day of game time)" : "");
    const std::string text = word(expected + " (" + range + ")");
    const std::string unit = lower(text);
    // "ms" must be tested first, since it ends with "s" too.
    const bool ms = unit.ends_with("ms");
    const bool s = !ms && unit.ends_with("s");
    // Read as the decimal it is written as, digits and one point: 16.1s is 16100 ms exactly, which
    // no binary fraction of a second would promise.
    const std::string_view number = std::string_view(text).substr(0, text.size() - (ms ? 2 : s ? 1 : 0));
    // Without a point, `point` is the length, so `whole` is the entire number and `fraction` is
    // empty.
    const std::size_t point = std::min(number.find('.'), number.size());
    const std::string_view whole = number.substr(0, point);
    const std::string_view fraction = number.substr(std::min(point + 1, number.size()));
    constexpr std::string_view digit = "0123456789";
    // Beyond the unit's whole milliseconds (three decimals of a second, none of a millisecond) only
    // zeros may follow.
    const std::size_t kept = std::min<std::size_t>(fraction.size(), s ? 3 : 0);
    // ".5s" and "2.s" are accepted, a lone "." is not. A second point lands in `fraction`, where
    // the digit test refuses it.
    const bool wellFormed = (ms || s) && whole.size() + fraction.size() > 0 &&
                            whole.find_first_not_of(digit) == std::string_view::npos &&
                            fraction.find_first_not_of(digit) == std::string_view::npos &&
                            fraction.substr(kept).find_first_not_of('0') == std::string_view::npos;
    // Whole milliseconds in digits: a second's three decimals after its whole, zeros for those not written.
    const std::string digits = std::string(whole) + std::string(fraction.substr(0, kept)) +
                               std::string(s ? 3 - kept : 0, '0');
    std::uint64_t milliseconds = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), milliseconds);  // 0 when there are none
    // On overflow from_chars leaves the value at 0, which would pass a lower limit of 0. At most
    // 12 digits before the point make at most 15 in all, which always fit.
    if (!wellFormed || whole.size() > 12 || milliseconds < lowMs || milliseconds > highMs) {
        error("expected " + expected + ", " + range + ", but found '" + text + "'");
    }
    return static_cast<std::uint32_t>(milliseconds);
}

std::vector<double> Cursor::tuple(const std::string& expected, std::initializer_list<const char*> names, double low,
                                  double high) {
    std::string form;
    for (const char* name : names) form += (form.empty() ? "(" : ", ") + std::string(name);
    form += ")";
    skipBlanks();
    const std::size_t close = text_.find(')');
    if (text_.empty() || text_.front() != '(' || close == std::string_view::npos) {
        error("expected " + expected + " written as " + form + " but found " + found());
    }
    std::string inside(text_.substr(1, close - 1));
    text_.remove_prefix(close + 1);
    // Commas become blanks, so "(1,2,3)" and "(1 2 3)" read the same.
    std::replace(inside.begin(), inside.end(), ',', ' ');
    // The inner cursor carries the same file and line, so its errors point to the right place. It
    // looks into `inside`, which must stay alive and unchanged while it is used.
    Cursor parts(file_, line_, inside);
    std::vector<double> numbers;
    for (const char* name : names)
        numbers.push_back(parts.number("the " + std::string(name) + " of " + expected, low, high));
    if (!parts.atEnd()) {
        error(expected + " has more than " + (names.size() == 3 ? "three" : "two") + " numbers");
    }
    return numbers;
}

Vec3 Cursor::vector(const std::string& expected, double low, double high) {
    const std::vector<double> n = tuple(expected, {"x", "y", "z"}, low, high);
    // Within the default limits the narrowing cannot overflow, but near a million a float moves in
    // steps of 1/16 unit.
    return Vec3{static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])};
}

std::pair<float, float> Cursor::screenPoint(const std::string& expected) {
    const std::vector<double> n = tuple(expected, {"x", "y"}, 0, 1);
    return {static_cast<float>(n[0]), static_cast<float>(n[1])};
}

std::string Cursor::text(const std::string& expected) {
    skipBlanks();
    if (text_.empty() || text_.front() != '"') {
        return word(expected);
    }
    // There is no escape character: the next quote closes the text, so it cannot hold a quote
    // itself. Two quotes in a row give an empty text.
    const std::size_t close = text_.find('"', 1);
    if (close == std::string_view::npos) {
        error(expected + " opens a '\"' that the line does not close");
    }
    std::string result(text_.substr(1, close - 1));
    text_.remove_prefix(close + 1);
    return result;
}

std::string Cursor::rest() {
    std::string result = trimmed(text_);
    text_ = {};
    return result;
}

// Meant as the last call for a line, so that leftover words are refused instead of being ignored.
void Cursor::end() {
    if (!atEnd()) {
        error("unexpected '" + std::string(text_) + "' at the end of the line");
    }
}

std::string Cursor::found() {
    const std::string next = peek();
    return next.empty() ? "the end of the line" : "'" + next + "'";
}

// When only blanks are left the search finds nothing and the minimum drops them all. Blanks and
// tabs alone separate words; a carriage return would count as part of one.
void Cursor::skipBlanks() { text_.remove_prefix(std::min(text_.find_first_not_of(" \t"), text_.size())); }

}  // namespace sim
