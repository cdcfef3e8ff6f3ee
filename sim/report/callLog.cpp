// The call log's lines: how each call and event reads, and the folding of frames that did the same.
#include "sim/report/callLog.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <utility>

#include "sim/record/printableText.h"

namespace sim {
namespace {

// Beyond this many line pairs an entry is written in full rather than compared with an earlier one.
constexpr std::size_t maxDiffCells = std::size_t{1} << 20;
constexpr std::size_t entriesCompared = 4;

// A text argument in double quotes; quotes, backslashes and bytes that do not print are escaped,
// so a line never breaks and never carries an invisible character.
std::string quoted(const std::string& text) {
    std::string result = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            result += '\\';
            result += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
            result += escaped;
        } else {
            result += c;
        }
    }
    return result + "\"";
}

// The shortest text that reads back as the same float: exact, and 0.1 stays "0.1".
std::string floatText(std::uint64_t slot) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(slot));
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc{} ? std::string(buffer, end) : std::string("?");
}

// The arguments in the natives table's letters. An out-pointer's address differs from run to run,
// so it reads "&out1", "&out2" in the order of first appearance within the call: the same pointer
// passed twice shows as the same name, and a null one as "null".
std::string nativeLine(const TraceRecord& record) {
    const char* types = record.argTypes != nullptr ? record.argTypes : "";
    const std::size_t fixed = std::strcspn(types, ".");
    std::vector<std::uint64_t> pointers;
    std::string line = std::string(record.name()) + "(";
    for (std::size_t i = 0; i < record.args.size(); ++i) {
        const std::uint64_t slot = record.args[i];
        const char type = i < fixed ? types[i] : '.';
        const std::string& text = i < record.texts.size() ? record.texts[i] : std::string();
        if (i > 0) {
            line += ", ";
        }
        switch (type) {
            case 'f': line += floatText(slot); break;
            case 'u': line += hexText(static_cast<std::uint32_t>(slot), 8); break;
            case 'b':
                line += static_cast<std::uint32_t>(slot) == 0   ? "false"
                        : static_cast<std::uint32_t>(slot) == 1 ? "true"
                                                                : std::to_string(static_cast<std::uint32_t>(slot));
                break;
            case 's':
            case '.': line += slot == 0 ? std::string("null") : quoted(text); break;
            case 'p':
            case 'v': {
                if (slot == 0) {
                    line += "null";
                    break;
                }
                const auto index = static_cast<std::size_t>(std::find(pointers.begin(), pointers.end(), slot) -
                                                            pointers.begin());
                if (index == pointers.size()) {
                    pointers.push_back(slot);
                }
                line += "&out" + std::to_string(index + 1);
                break;
            }
            default:  // 'i' and 'e': signed 32-bit values, as the game reads them
                line += std::to_string(static_cast<std::int32_t>(static_cast<std::uint32_t>(slot)));
        }
    }
    return line + ")";
}

// "frame 7", "frames 8-57": how a heading names its frames, and an entry told against it names them.
std::string framesText(std::uint64_t firstFrame, std::uint64_t lastFrame) {
    if (firstFrame == lastFrame) return "frame " + std::to_string(firstFrame);
    return "frames " + std::to_string(firstFrame) + "-" + std::to_string(lastFrame);
}

}  // namespace

std::optional<std::vector<std::string>> changesFrom(const std::vector<std::string>& before,
                                                    const std::vector<std::string>& after) {
    const std::size_t n = before.size();
    const std::size_t m = after.size();
    if (n * m > maxDiffCells) {
        return std::nullopt;
    }
    // common[i][j]: the longest common run of lines of before[i..] and after[j..].
    std::vector<std::uint32_t> common((n + 1) * (m + 1), 0);
    const auto at = [m](std::size_t i, std::size_t j) { return i * (m + 1) + j; };
    for (std::size_t i = n; i-- > 0;) {
        for (std::size_t j = m; j-- > 0;) {
            common[at(i, j)] = before[i] == after[j] ? common[at(i + 1, j + 1)] + 1
                                                     : std::max(common[at(i + 1, j)], common[at(i, j + 1)]);
        }
    }
    std::vector<std::string> hunks;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && before[i] == after[j]) {
            ++i;
            ++j;
            continue;
        }
        hunks.push_back("  @ line " + std::to_string(i + 1));
        std::vector<std::string> added;
        while ((i < n || j < m) && !(i < n && j < m && before[i] == after[j])) {
            if (j == m || (i < n && common[at(i + 1, j)] >= common[at(i, j + 1)])) {
                hunks.push_back("  - " + before[i++].substr(2));
            } else {
                added.push_back("  + " + after[j++].substr(2));
            }
        }
        hunks.insert(hunks.end(), added.begin(), added.end());
    }
    return hunks;
}

std::optional<std::string> callLogLine(const TraceRecord& record) {
    if (record.kind == RecordKind::native) {
        return nativeLine(record);
    }
    const auto text = [&record](std::size_t i) { return i < record.texts.size() ? record.texts[i] : std::string(); };
    // The event's first number as a 32-bit value, signed or not; "?" when it carries none.
    const auto number = [&record](bool asSigned) {
        if (record.args.empty()) return std::string("?");
        const auto value = static_cast<std::uint32_t>(record.args[0]);
        return asSigned ? std::to_string(static_cast<std::int32_t>(value)) : std::to_string(value);
    };
    switch (record.event) {
        case Event::wait:
            if (record.args.empty()) return std::nullopt;
            return "wait " + number(false) + " ms";
        case Event::profileRead: return "readSetting [" + text(0) + "] " + text(1) + ", default " + number(true);
        case Event::profileWrite: return "writeSetting [" + text(0) + "] " + text(1) + " = " + quoted(text(2));
        case Event::fileStatus: return "fileStatus(" + quoted(text(0)) + ") -> " + number(false);
        case Event::globalPtr: return record.detail;  // "getGlobalPtr(40)"
        case Event::worldGetAllPeds: return std::string(record.name()) + ": " + record.detail;
        case Event::violation: return "VIOLATION: " + record.detail;
        default: return std::nullopt;
    }
}

std::string callLogHeading(std::uint64_t firstFrame, std::uint64_t lastFrame, std::uint32_t frameMs) {
    const auto time = [frameMs](std::uint64_t frame) {
        const std::uint64_t ms = frame * frameMs;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%llu.%03llu", static_cast<unsigned long long>(ms / 1000),
                      static_cast<unsigned long long>(ms % 1000));
        return std::string(buffer);
    };
    if (firstFrame == lastFrame) {
        return framesText(firstFrame, lastFrame) + " at " + time(firstFrame) + " s";
    }
    return framesText(firstFrame, lastFrame) + " at " + time(firstFrame) + "-" + time(lastFrame) + " s (" +
           std::to_string(lastFrame - firstFrame + 1) + " frames)";
}

bool isCallLogHeading(const std::string& line) { return !line.empty() && line[0] != ' ' && line[0] != '#'; }

CallLog::CallLog(std::uint32_t frameMs, LineOut out) : frameMs_(frameMs), out_(std::move(out)) {}

void CallLog::record(const TraceRecord& record) {
    std::optional<std::string> line = callLogLine(record);
    if (!line) {
        return;
    }
    if (frame_ && frame_->firstFrame != record.frame) {
        closeFrame();
    }
    if (!frame_) {
        frame_ = Entry{record.frame, record.frame, {}};
    }
    addLine(std::move(*line));
}

// The same call again straight after itself counts up instead of taking a line.
void CallLog::addLine(std::string line) {
    if (lastRepeats_ > 0 && line == lastLine_) {
        ++lastRepeats_;
        return;
    }
    flushRepeats();
    lastLine_ = std::move(line);
    lastRepeats_ = 1;
}

void CallLog::flushRepeats() {
    if (lastRepeats_ > 0) {
        frame_->lines.push_back("  " + lastLine_ + (lastRepeats_ > 1 ? "  x" + std::to_string(lastRepeats_) : ""));
        lastRepeats_ = 0;
    }
}

void CallLog::closeFrame() {
    flushRepeats();
    Entry frame = std::move(*frame_);
    frame_.reset();
    if (pending_ && pending_->lastFrame + 1 == frame.firstFrame && pending_->lines == frame.lines) {
        pending_->lastFrame = frame.firstFrame;
        return;
    }
    if (pending_) {
        writeEntry(*pending_);
    }
    pending_ = std::move(frame);
}

// An entry much like one of the few written before it is written as the changes to that one, in
// hunks that name the line of that entry where they start: a frame that drew another number on the
// counter takes five lines instead of sixty, and the frames after a shot read "as" those before it.
void CallLog::writeEntry(const Entry& entry) {
    const Entry* base = nullptr;
    std::vector<std::string> bestChanges;
    for (auto candidate = recent_.rbegin(); candidate != recent_.rend(); ++candidate) {
        std::optional<std::vector<std::string>> changes = changesFrom(candidate->lines, entry.lines);
        if (changes && changes->size() * 2 < entry.lines.size() &&
            (base == nullptr || changes->size() < bestChanges.size())) {
            base = &*candidate;
            bestChanges = std::move(*changes);
        }
    }
    const std::string heading = callLogHeading(entry.firstFrame, entry.lastFrame, frameMs_);
    if (base == nullptr) {
        out_(heading);
    } else {
        out_(heading + ": as " + framesText(base->firstFrame, base->lastFrame) + (bestChanges.empty() ? "" : " but"));
    }
    const std::vector<std::string>& lines = base == nullptr ? entry.lines : bestChanges;
    for (const std::string& line : lines) {
        out_(line);
    }
    linesWritten_ += 1 + lines.size();

    if (recent_.size() == entriesCompared) {
        recent_.pop_front();
    }
    recent_.push_back(entry);
}

void CallLog::finish() {
    if (frame_) {
        closeFrame();
    }
    if (pending_) {
        writeEntry(*pending_);
        pending_.reset();
    }
}

}  // namespace sim
