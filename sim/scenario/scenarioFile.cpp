// The scenario file's reader: one statement per line, read through the table of statements that
// the families of statements (timeStatements.cpp, keyStatements.cpp, settingStatements.cpp,
// worldStatements.cpp, pedStatements.cpp, expectStatements.cpp) make of their rows; what each
// statement reads and does lives in its family's file. docs/scenario-language.md describes them.
#include "sim/scenario/scenarioFile.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string_view>

#include "sim/record/inputFile.h"
#include "sim/scenario/scenarioStatement.h"

namespace sim {

namespace {

// Every statement a line may start with, family by family.
const std::vector<const StatementRow*>& statementTable() {
    static const std::vector<const StatementRow*> table = [] {
        std::vector<const StatementRow*> rows;
        for (const std::span<const StatementRow> family : {timeStatements(), settingStatements(), keyStatements(),
                                                           worldStatements(), pedStatements(), expectStatements()}) {
            for (const StatementRow& row : family) rows.push_back(&row);
        }
        return rows;
    }();
    return table;
}

void readStatement(Cursor& in, Reading& reading) {
    std::optional<std::uint32_t> at;
    std::optional<std::uint32_t> until;
    const bool always = in.accept("always");
    if (always) {
        // Nothing to read here: the check covers every frame of the run.
    } else if (in.accept("at")) {
        at = in.time("the time after 'at'");
    } else if (in.accept("from")) {
        at = in.time("the time a span check starts, after 'from'");
        in.require("to");
        until = in.time("the time a span check ends, after 'to'");
        if (*until < *at) {
            in.error("a span check ends after it starts: 'from " + std::to_string(*at) + "ms to " +
                     std::to_string(*until) + "ms' runs backwards; swap the two times");
        }
    }
    Line line{in, reading, at, lower(in.word("a statement")), until, always};
    if ((always || until) && line.head != "expect") {
        in.error(std::string("'") + (always ? "always" : "from ... to ...") +
                 "' goes only before 'expect', which it checks at every frame, e.g. '" +
                 (always ? "always expect not invincible" : "from 11s to 14s expect transformed") + "'");
    }
    if (line.head == "repeat") {
        in.error("'repeat N' goes first on a line, and once, e.g. 'repeat 10 at {n}s tap g'");
    }
    for (const StatementRow* statement : statementTable()) {
        if (line.head == statement->head) {
            if (statement->setupOnly && at) {
                in.error("'" + line.head + "' sets up the whole run and takes no 'at'");
            }
            // A set-up statement comes once, unless its row says otherwise (`model`).
            if (statement->setupOnly && !statement->severalTimes) {
                if (reading.repeating) {
                    in.error("'" + line.head + "' sets up the whole run once: it cannot be repeated");
                }
                const auto [earlier, first] = reading.setupLines.emplace(line.head, in.line());
                if (!first) {
                    in.error("'" + line.head + "' was already given on line " + std::to_string(earlier->second) +
                             ": it sets up the whole run once; keep one of the two");
                }
            }
            statement->read(line);
            // Every statement reads its line to the end: what is left over is a mistake.
            in.end();
            return;
        }
    }
    std::vector<std::string_view> heads;
    for (const StatementRow* statement : statementTable()) heads.push_back(statement->head);
    in.error("unknown statement '" + line.head + "': expected one of " + wordList(heads) +
             nearestWordHint(line.head, heads));
}

// "{n}", "{n*2.5}", "{n*2+10}", "{n-1}": the repetition's number (from 1) times a step plus an
// offset, written as a decimal with no more digits after its point than the step and the offset.
std::string placeholderValue(Cursor& in, std::string_view inside, std::uint64_t n) {
    const auto refuse = [&in, inside] {
        in.error("'{" + std::string(inside) + "}' is not a repetition's number: write {n}, {n*STEP}, {n+OFFSET} or " +
                 "{n*STEP+OFFSET}, e.g. 'repeat 100 ped bandit{n} position ({n*2}, 40, 0)'");
    };
    std::size_t at = 1;
    std::size_t decimals = 0;
    const auto decimal = [&]() -> long double {
        const std::size_t start = at;
        while (at < inside.size() && ((inside[at] >= '0' && inside[at] <= '9') || inside[at] == '.')) ++at;
        const std::string_view digits = inside.substr(start, at - start);
        const std::size_t point = digits.find('.');
        if (digits.empty() || digits == "." || digits.size() > 16 ||
            std::count(digits.begin(), digits.end(), '.') > 1) {
            refuse();
        }
        if (point != std::string_view::npos) decimals = std::max(decimals, digits.size() - point - 1);
        return std::stold(std::string(digits));
    };
    long double step = 1;
    long double offset = 0;
    if (at < inside.size() && inside[at] == '*') {
        ++at;
        step = decimal();
    }
    if (at < inside.size() && (inside[at] == '+' || inside[at] == '-')) {
        const bool minus = inside[at++] == '-';
        offset = minus ? -decimal() : decimal();
    }
    if (at != inside.size()) refuse();
    // Rounded to its decimals first, so that a value just below zero is written 0, not -0.0.
    const long double scale = std::pow(10.0L, static_cast<long double>(decimals));
    long double value = std::round((static_cast<long double>(n) * step + offset) * scale) / scale;
    if (value == 0) value = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*Lf", static_cast<int>(decimals), value);
    return text;
}

// The line of one repetition: each placeholder replaced by its value.
std::string repetitionOf(Cursor& in, const std::string& line, std::uint64_t n) {
    std::string result;
    std::size_t from = 0;
    for (std::size_t open = line.find("{n"); open != std::string::npos; open = line.find("{n", from)) {
        const std::size_t close = line.find('}', open);
        if (close == std::string::npos) {
            in.error("a '{n' opens a repetition's number that the line does not close with '}'");
        }
        result.append(line, from, open - from);
        result += placeholderValue(in, std::string_view(line).substr(open + 1, close - open - 1), n);
        from = close + 1;
    }
    return result + line.substr(from);
}

// What the repeat lines of one file may make in all: far more than any scene of the game holds,
// and few enough that a short file cannot ask the reader for millions of statements.
constexpr std::uint64_t mostRepeated = 100'000;
// And the bytes they may make in all: a long line repeated that often would ask for gigabytes.
constexpr std::uint64_t mostRepeatedBytes = 16u << 20u;

// `repeat N LINE`: the line read N times over, {n} counting the repetitions from 1. A mistake names
// the repetition it was found in.
void readLine(Cursor& in, Reading& reading) {
    if (!in.accept("repeat")) {
        readStatement(in, reading);
        return;
    }
    const std::uint64_t times = in.whole("how many times the line repeats", 1, mostRepeated);
    if (reading.repeated + times > mostRepeated) {
        in.error("the file's repeat lines would make " + std::to_string(reading.repeated + times) +
                 " lines in all, more than the " + std::to_string(mostRepeated) +
                 " a file may make so: a scene of the game holds a few hundred peds; repeat fewer times");
    }
    reading.repeated += times;
    const std::string line = in.rest();
    reading.repeatedBytes += times * (line.size() + 1);
    if (reading.repeatedBytes > mostRepeatedBytes) {
        in.error("the file's repeat lines would make " + std::to_string(reading.repeatedBytes) +
                 " bytes of lines in all, more than the " + std::to_string(mostRepeatedBytes) +
                 " a file may make so: repeat a shorter line, or fewer times");
    }
    if (line.find("{n") == std::string::npos) {
        in.error("a repeated line says the same thing every time unless it holds {n}, the repetition's number, "
                 "e.g. 'repeat 100 ped bandit{n} position ({n*2}, 40, 0)'");
    }
    const std::string place = printable(in.file()) + ":" + std::to_string(in.line()) + ": ";
    for (std::uint64_t n = 1; n <= times; ++n) {
        const std::string text = repetitionOf(in, line, n);
        Cursor repetition(in.file(), in.line(), text);
        try {
            reading.repeating = true;
            readStatement(repetition, reading);
            reading.repeating = false;
            // Only the last copy would take the '|' lines below: each copy must say all it writes.
            if (reading.pendingSettings) {
                repetition.error("a settings block, which takes the '|' lines below it, cannot be repeated: "
                                 "repeat 'setting [Section] Key = value' lines instead");
            }
        } catch (const ScenarioError& error) {
            std::string message = error.what();
            if (message.starts_with(place)) {
                message.insert(place.size(), "in repetition " + std::to_string(n) + " of " + std::to_string(times) +
                                                 " (n = " + std::to_string(n) + "): ");
            }
            throw ScenarioError(message);
        }
    }
}

// Notepad's "Unicode" and "Unicode big endian": UTF-16 after its byte-order mark, as UTF-8. A file
// that is not whole UTF-16 is refused, saying what it claims to be.
std::string fromUtf16(std::string_view bytes, bool bigEndian, const std::string& fileName) {
    const auto refuse = [&fileName](const std::string& why) {
        throw ScenarioError(printable(fileName) + ": the file starts as UTF-16 (Notepad's \"Unicode\") but " + why +
                            ": save it as UTF-8 and run again");
    };
    if (bytes.size() % 2 != 0) refuse("ends in half a character");
    const auto unit = [&bytes, bigEndian](std::size_t at) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<std::uint32_t>(bigEndian ? first << 8u | second : second << 8u | first);
    };
    std::string text;
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        std::uint32_t code = unit(at);
        if (code >= 0xD800 && code <= 0xDFFF) {
            const std::uint32_t low = at + 3 < bytes.size() ? unit(at + 2) : 0;
            if (code > 0xDBFF || low < 0xDC00 || low > 0xDFFF) {
                refuse("holds half of a character pair at byte " + std::to_string(at + 2));
            }
            code = 0x10000 + ((code - 0xD800) << 10u) + (low - 0xDC00);
            at += 2;
        }
        // In UTF-8: a lead byte that says how many bytes follow (none below 0x80), then six bits a byte.
        constexpr std::uint32_t lead[] = {0x00, 0xC0, 0xE0, 0xF0};
        const unsigned following = code < 0x80 ? 0 : code < 0x800 ? 1 : code < 0x10000 ? 2 : 3;
        text += static_cast<char>(lead[following] | code >> (6 * following));
        for (unsigned i = following; i > 0; --i) text += static_cast<char>(0x80u | (code >> (6 * (i - 1)) & 0x3Fu));
    }
    return text;
}

}  // namespace

std::uint64_t frameAt(std::uint32_t timeMs, std::uint32_t frameMs) {
    const std::uint64_t frame = (static_cast<std::uint64_t>(timeMs) + frameMs - 1) / frameMs;
    return std::max<std::uint64_t>(frame, 1);
}

// The length given by `run`, or else one second more than the latest time on any line, up to
// longestRunMs. A last line at 12 s gives 13000 ms.
std::uint32_t Scenario::runLengthMs() const {
    if (lengthMs) {
        return *lengthMs;
    }
    std::uint32_t last = 0;
    // Lines without a time count as 0, so they do not lengthen the run.
    for (const ScenarioAction& action : actions) last = std::max(last, action.timeMs.value_or(0));
    for (const ScenarioExpectation& expectation : expectations) {
        // A span check counts with its end, so the worked-out run does not stop in the middle of
        // it.
        last = std::max({last, expectation.timeMs.value_or(0), expectation.untilMs.value_or(0)});
    }
    return std::min(last + 1000, longestRunMs);
}

Scenario parseScenario(const std::string& bytes, const std::string& fileName) {
    const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    // Without its mark, UTF-16 text shows as a zero byte beside every letter; no scenario holds one.
    if (!utf16 && bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0')) {
        throw ScenarioError(printable(fileName) +
                            ": the file looks like UTF-16 without a byte-order mark (a zero byte beside each "
                            "letter): save it as UTF-8 and run again");
    }
    const std::string text = utf16 ? fromUtf16(std::string_view(bytes).substr(2), bytes[0] == '\xFE', fileName) : bytes;
    Scenario scenario;
    scenario.fileName = fileName;
    Reading reading{scenario, nullptr, nullptr, {}, {}, {}, 0};
    // Notepad starts a UTF-8 file with a byte-order mark.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    std::string_view rest = text;
    if (rest.starts_with(byteOrderMark)) rest.remove_prefix(byteOrderMark.size());
    int number = 0;
    while (!rest.empty()) {
        // Lines end in "\n" (Linux), "\r\n" (Windows) or a lone "\r" (old Mac editors): every form is a line end.
        const std::size_t end = std::min(rest.find_first_of("\r\n"), rest.size());
        std::string raw(rest.substr(0, end));
        rest.remove_prefix(std::min(end + (rest.substr(end).starts_with("\r\n") ? 2 : 1), rest.size()));
        ++number;
        const std::size_t first = raw.find_first_not_of(" \t");
        if (first != std::string::npos && raw[first] == '|') {
            if (!reading.pendingSettings) {
                Cursor(fileName, number, raw)
                    .error("a '|' line belongs under a 'settings' statement, which gives the "
                           "settings file's text one '|' line at a time");
            }
            const std::string_view content = std::string_view(raw).substr(first + 1);
            reading.pendingSettings->push_back(std::string(content.starts_with(' ') ? content.substr(1) : content));
            continue;
        }
        // A '#' starts a comment wherever it stands, except in a '|' line, which is the settings
        // file's own text, and inside a quoted text.
        bool quoted = false;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '"') quoted = !quoted;
            if (raw[i] == '#' && !quoted) {
                raw.erase(i);
                break;
            }
        }
        Cursor in(fileName, number, raw);
        // Blank and comment lines leave a settings block open: its '|' lines may go on below them.
        if (in.atEnd()) continue;
        reading.pendingSettings = nullptr;
        readLine(in, reading);
    }
    if (scenario.lengthMs) {
        auto checkWithinRun = [&scenario, &fileName](int line, std::optional<std::uint32_t> timeMs) {
            if (timeMs && *timeMs > *scenario.lengthMs) {
                Cursor(fileName, line, "")
                    .error("this line's time " + std::to_string(*timeMs) + "ms lies after the end of the run (" +
                           std::to_string(*scenario.lengthMs) + "ms): lengthen 'run'");
            }
        };
        for (const ScenarioAction& action : scenario.actions) checkWithinRun(action.line, action.timeMs);
        for (const ScenarioExpectation& e : scenario.expectations) {
            checkWithinRun(e.line, e.timeMs);
            checkWithinRun(e.line, e.untilMs);
        }
    }
    return scenario;
}

std::vector<std::string> statementForms() {
    std::vector<std::string> forms;
    for (const StatementRow* statement : statementTable()) forms.emplace_back(statement->head);
    for (const std::string_view word : expectationWords()) forms.push_back("expect " + std::string(word));
    return forms;
}

// Reads the whole file into memory and passes it to parseScenario. Every way this can fail is
// raised as a ScenarioError naming the path.
Scenario loadScenarioFile(const std::string& path) {
    const std::string shown = printable(path);
    // Looked at before opening, so each case gets its own message and the reader does not hang on
    // a pipe that nobody writes to.
    switch (inputKind(path)) {
        case InputKind::missing: throw ScenarioError(shown + ": there is no such scenario file: check the path");
        case InputKind::directory:
            throw ScenarioError(shown + ": is a directory, not a scenario file: name a file inside it");
        case InputKind::special:
            throw ScenarioError(shown + ": is not a regular file (a device, a pipe or a socket): name a scenario file");
        case InputKind::regular: break;
    }
    // Binary, so that line ends and UTF-16 bytes arrive unchanged; parseScenario deals with both.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (file) text << file.rdbuf();
    // Only the state of `file` is tested. Copying an empty file sets the fail bit on `text` and
    // not on `file`, so an empty scenario file is accepted as empty text.
    if (!file || file.bad()) {
        throw ScenarioError(shown + ": cannot read the scenario file: check its permissions");
    }
    // Gets the path as given rather than `shown`, because the messages made further down escape
    // the name themselves.
    return parseScenario(text.str(), path);
}

}  // namespace sim
