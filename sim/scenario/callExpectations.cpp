// Expectations of calls with their arguments: the pattern read from the line by the native's
// argument letters, and a watch on the trace's records that counts the calls it matches.
#include "sim/scenario/callExpectations.h"

#include <algorithm>

#include "sim/host/simHost.h"
#include "sim/natives/nativeTable.h"
#include "sim/record/trace.h"
#include "sim/scenario/scenarioRunState.h"
#include "sim/world/world.h"

namespace sim {
namespace {

// One argument as written: `_` takes any value, `player` the player's ped as it is at the call.
struct Argument {
    // The kind selects which of the value fields below holds the wanted value; a default Argument
    // is `any` and leaves them unread. Letters `i`, `u`, `b` and `e` share `whole`, so matches()
    // needs the letter as well as the kind to compare it.
    enum class Kind { any, number, whole, text, player } kind = Kind::any;
    double number = 0;
    // 64 bits wide, so that it holds both the negative values of `i` and `e` and the upper half of
    // the `u` range without wrapping.
    std::int64_t whole = 0;
    std::string text;
    std::string written;  // as the description shows it
};

// Filled by readPattern() and only read afterwards. With a trailing '.' there can be more
// arguments than letters, so indexing letters by argument position needs a bounds check.
struct CallPattern {
    Native native{};
    std::string letters;  // one per argument, a trailing '.' taking further texts
    std::vector<Argument> arguments;
};

// An argument slot of the record as its letter reads it: 32-bit kinds are the slot's low half.
bool matches(const TraceRecord& record, const CallPattern& pattern) {
    // Every argument is given, as many as the call made: a native's further texts too.
    if (record.args.size() != pattern.arguments.size()) return false;
    for (std::size_t i = 0; i < pattern.arguments.size(); ++i) {
        const Argument& wanted = pattern.arguments[i];
        // Further arguments have no letter of their own and read as texts. With letters "is." and
        // four arguments, index 2 lands on the '.' and index 3 is past the end; both become 's'.
        const char letter = i < pattern.letters.size() && pattern.letters[i] != '.' ? pattern.letters[i] : 's';
        switch (wanted.kind) {
            case Argument::Kind::any: break;
            case Argument::Kind::number:
                // The wanted value is narrowed to float before the exact comparison. A value such
                // as 0.1 differs as a double from its float form, so without the cast it would
                // never equal the slot.
                if (record.argFloat(i) != static_cast<float>(wanted.number)) return false;
                break;
            case Argument::Kind::whole:
                // Booleans compare by truth, not by value: a slot holding 2 matches `true`.
                if (letter == 'b' && (record.argUnsigned(i) != 0) != (wanted.whole != 0)) return false;
                if (letter == 'u' && record.argUnsigned(i) != static_cast<std::uint32_t>(wanted.whole)) return false;
                if ((letter == 'i' || letter == 'e') && record.argInt(i) != wanted.whole) return false;
                break;
            case Argument::Kind::text:
                // Texts are indexed by the argument's position, not by counting texts. A record
                // with no text at that position is a mismatch, not an empty text.
                if (i >= record.texts.size() || record.texts[i] != wanted.text) return false;
                break;
            case Argument::Kind::player:
                if (record.argInt(i) != world().player) return false;
                break;
        }
    }
    return true;
}

// A call as the messages show it, its arguments by their letters as the call log writes them, the
// player's ped as `player`.
std::string callText(const TraceRecord& record, const CallPattern& pattern) {
    std::string text = std::string(nativeRow(pattern.native).wrapper) + "(";
    for (std::size_t i = 0; i < record.args.size(); ++i) {
        const char letter = i < pattern.letters.size() && pattern.letters[i] != '.' ? pattern.letters[i] : 's';
        text += i == 0 ? "" : ", ";
        switch (letter) {
            case 'f': text += formatNumber(record.argFloat(i)); break;
            case 'u': text += std::to_string(record.argUnsigned(i)); break;
            case 'b': text += record.argUnsigned(i) != 0 ? "true" : "false"; break;
            case 's': text += "\"" + (i < record.texts.size() ? record.texts[i] : "") + "\""; break;
            case 'e': text += record.argInt(i) == world().player ? "player" : std::to_string(record.argInt(i)); break;
            case 'i': text += std::to_string(record.argInt(i)); break;
            // Out-pointer slots print as `_`, the one form readArgument() accepts for them.
            default: text += "_";
        }
    }
    return text + ")";
}

// The calls of the native from a frame on: how many matched, and a few of those that did not.
struct CallTally {
    CallPattern pattern;
    std::uint64_t since = 0;  // the first frame counted
    std::uint64_t matched = 0;
    std::string firstMatch;  // as the first call matched was made
    // Distinct texts of calls that did not match, in the order first seen.
    std::vector<std::string> others;
    bool moreOthers = false;

    // Runs for each record handed to the watch, so the cheap tests on native and frame come before
    // any text is built.
    void see(const TraceRecord& record) {
        if (!record.is(pattern.native) || record.frame < since) return;
        if (matches(record, pattern)) {
            // The post-increment makes the test true for the first match only; later matches just
            // add to the count.
            if (matched++ == 0) firstMatch = callText(record, pattern);
            return;
        }
        std::string text = callText(record, pattern);
        // Repeats are dropped before the limit is tested, so one call made every frame takes a
        // single place and does not set moreOthers.
        if (std::find(others.begin(), others.end(), text) != others.end()) return;
        constexpr std::size_t shown = 3;
        if (others.size() < shown) {
            others.push_back(std::move(text));
        } else {
            // Reached by the fourth distinct text: three are listed and the message ends in "and
            // others".
            moreOthers = true;
        }
    }
    // Meant for a tally with no match: when only matching calls were seen, `others` is empty too
    // and the text would wrongly say there were none.
    std::string othersText() const {
        if (others.empty()) return std::string(nativeRow(pattern.native).wrapper) + " was not called there at all";
        std::string text = "its calls there were ";
        for (std::size_t i = 0; i < others.size(); ++i) text += (i == 0 ? "" : ", ") + others[i];
        return text + (moreOthers ? " and others" : "");
    }
};

// Reads one argument by its letter and rewrites `written` for most kinds, so that the description
// shows values the way callText() shows recorded ones.
Argument readArgument(const Cursor& line, const std::string& written, char letter, std::size_t place,
                      const std::string& native) {
    Argument argument;
    argument.written = written;
    // Tested before the letter, so `_` works for every kind, out-pointers included. A quoted "_"
    // keeps its quotes here and so is still read as a literal text.
    if (written == "_") return argument;
    Cursor in(line.file(), line.line(), written);
    const std::string what = "argument " + std::to_string(place + 1) + " of " + native;
    switch (letter) {
        case 'f':
            argument.kind = Argument::Kind::number;
            // The bounds lie just inside the largest finite float, about 3.4028e38, so the later
            // casts to float stay in range.
            argument.number = in.number(what + " (a float)", -3.4e38, 3.4e38);
            // Formatted after narrowing to float, as callText() formats the slot, so an expected
            // and a recorded value that are equal read alike.
            argument.written = formatNumber(static_cast<float>(argument.number));
            break;
        case 'i':
            argument.kind = Argument::Kind::whole;
            argument.whole = in.signedWhole(what + " (an integer)", INT32_MIN, INT32_MAX);
            break;
        case 'u':
            argument.kind = Argument::Kind::whole;
            if (written.starts_with('"')) {
                // A hash may be given as the name the game hashes.
                argument.whole = gameHash(in.text(what));
            } else {
                argument.whole = static_cast<std::int64_t>(in.whole(what + " (an unsigned integer or hash)", 0,
                                                                    UINT32_MAX));
            }
            break;
        case 'b':
            argument.kind = Argument::Kind::whole;
            argument.whole = [&in, &what] {
                const std::string word = in.choice(what + " (a boolean)", {"0", "1", "false", "true"});
                return word == "1" || word == "true";
            }();
            argument.written = argument.whole != 0 ? "true" : "false";
            break;
        case 'e':
            if (in.accept("player")) {
                argument.kind = Argument::Kind::player;
                argument.written = "player";
                break;
            }
            argument.kind = Argument::Kind::whole;
            argument.whole = in.signedWhole(what + " (an entity handle, or 'player')", INT32_MIN, INT32_MAX);
            break;
        case 's':
            argument.kind = Argument::Kind::text;
            argument.text = in.text(what + " (a text, one word or in double quotes)");
            argument.written = "\"" + argument.text + "\"";
            break;
        default: in.error(what + " is an out-pointer: only '_' matches it");
    }
    // The cursor covers this one argument, so this checks that nothing follows the value inside
    // it.
    in.end();
    return argument;
}

// "NAME(a, b, ...)": the arguments split at commas outside double quotes.
CallPattern readPattern(Cursor& in) {
    // The pattern takes all that remains of the line, so its closing parenthesis has to be the
    // last character.
    const std::string text = in.rest();
    const std::size_t open = text.find('(');
    // The test for '(' comes first and also covers an empty text, on which back() would be
    // undefined.
    if (open == std::string::npos || text.back() != ')') {
        in.error("expected a native and its arguments, as in 'expect call fadeOutScreen(5000)' or 'expect no call "
                 "setPedOption(player, 0)' (_ for any value), but found '" +
                 text + "'");
    }
    const std::string name = trimmed(text.substr(0, open));
    CallPattern pattern;
    pattern.native = readNative(in, name);
    const NativeRow& row = nativeRow(pattern.native);
    pattern.letters = row.argTypes;
    std::vector<std::string> written;
    std::string current;
    bool quoted = false;
    // Walks only what is between the parentheses: for `f(5000)` the size is 7 and open is 1,
    // leaving 4 characters.
    for (const char c : std::string_view(text).substr(open + 1, text.size() - open - 2)) {
        // The quote also stays in `current`, since readArgument() needs it to tell a quoted name
        // from a number.
        if (c == '"') quoted = !quoted;
        if (c == ',' && !quoted) {
            written.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last argument has no comma after it. `f()` gives no arguments, while `f(1,)` gives two,
    // the second empty.
    if (!written.empty() || current.find_first_not_of(" \t") != std::string::npos) written.push_back(current);
    const bool further = pattern.letters.ends_with('.');
    // The letters that must each have an argument: "is." gives 2, and any count from 2 up is then
    // accepted.
    const std::size_t fixed = pattern.letters.size() - (further ? 1 : 0);
    if (written.size() < fixed || (!further && written.size() > fixed)) {
        in.error(std::string(row.wrapper) + " takes " + std::to_string(fixed) + (further ? " or more" : "") +
                 (fixed == 1 && !further ? " argument (" : " arguments (") +
                 (fixed == 0 ? "none" : pattern.letters.substr(0, fixed)) +
                 ": f float, i integer, u unsigned or hash, b boolean, e entity, s text, p and v out-pointers), "
                 "but the line gives " +
                 std::to_string(written.size()) + "; write _ for any value");
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
        pattern.arguments.push_back(readArgument(in, trimmed(written[i]), i < fixed ? pattern.letters[i] : 's', i,
                                                 row.wrapper));
    }
    return pattern;
}

std::string patternText(const CallPattern& pattern) {
    std::string text = std::string(nativeRow(pattern.native).wrapper) + "(";
    for (std::size_t i = 0; i < pattern.arguments.size(); ++i) {
        text += (i == 0 ? "" : ", ") + pattern.arguments[i].written;
    }
    return text + ")";
}

}  // namespace

Check readCallExpectation(Line& line, const std::string&, bool negated) {
    const CallPattern pattern = readPattern(line.in);
    // Shared by the set-up step, the record watch and the check, which all run after this function
    // has returned.
    const auto tally = std::make_shared<CallTally>();
    // Counted from the line's own frame, or the span's first; from the start without a time.
    const std::optional<std::uint32_t> sinceMs = line.always ? std::nullopt : line.at;
    line.addAtSetUp({"", [tally, pattern, sinceMs](ScenarioRun& run) {
                         *tally = CallTally{};
                         tally->pattern = pattern;
                         // Without a time the count starts at frame 0, so no call is left out.
                         tally->since = sinceMs ? frameAt(*sinceMs, run.scenario->frameMs) : 0;
                         run.recordWatches.emplace_back([tally](const TraceRecord& record) { tally->see(record); });
                     }});
    const std::string call = patternText(pattern);
    if (negated) {
        // An empty string means the expectation holds. The count only grows during a run, so once
        // this check fails it keeps failing, whichever moment of a span it is asked at.
        return {"no call " + call, [tally](ScenarioRun&) -> std::string {
                    if (tally->matched == 0) return "";
                    return "it was called as " + tally->firstMatch +
                           (tally->matched == 1 ? "" : " (" + std::to_string(tally->matched) + " such calls)");
                }};
    }
    Check check{"call " + call, [tally](ScenarioRun&) -> std::string {
                    return tally->matched > 0 ? "" : "no such call was made: " + tally->othersText();
                }};
    // Without a span or `always`, the caller places the check as the line says.
    if (!line.until && !line.always) return check;
    // Met by one call anywhere in its range: checked once, at the range's end.
    if (line.until) check.description += " from " + formatNumber(*line.at / 1000.0) + " s";
    // Placed at the end of the range because a call may still come until then; checked on every
    // frame, it would fail before the first match.
    line.expect(std::move(check), line.until, std::nullopt, false);
    return {};
}

}  // namespace sim
