// The line-by-line comparison of a call log with the approved one, and its report.
#include "sim/report/callLogCheck.h"

#include <istream>
#include <ostream>

#include "sim/record/printableText.h"
#include "sim/report/callLog.h"

namespace sim {
namespace {

// Compares two logs in step: each line of the run pulls the next approved line through
// nextApproved until the first pair that differs. After that the run's lines are only counted,
// with the first few kept, and the approved side has already read its own few ahead. finish must
// follow the last line, because it notices an approved log that goes on longer and completes the
// count that report prints.
constexpr std::size_t linesShown = 6;      // from the first difference on, on either side
constexpr std::size_t longestShown = 300;  // bytes of one line: an approved log may be any file

// A line as the report shows it: bytes that do not print escaped as the scenario reader does, and cut short.
std::string shown(const std::string& line) { return printable(clipped(line, longestShown)); }

void showLines(std::ostream& out, const char* side, const std::string& heading, bool gap, const std::string& before,
               const std::vector<std::string>& from, bool endedEarly) {
    out << "  " << side << ":\n";
    if (!heading.empty()) {
        out << "      " << shown(heading) << '\n';
    }
    if (gap) {
        out << "      ...\n";
    }
    if (!before.empty()) {
        out << "      " << shown(before) << '\n';
    }
    for (std::size_t i = 0; i < from.size(); ++i) {
        out << (i == 0 ? "    > " : "      ") << shown(from[i]) << '\n';
    }
    // When no line is left on this side, the end marker itself takes the ">" that points at the
    // difference.
    if (endedEarly) {
        out << (from.empty() ? "    > " : "      ") << "(the log ends here)\n";
    }
}

}  // namespace

CallLogCheck::CallLogCheck(std::istream& approved) : approved_(approved) {}

bool CallLogCheck::nextApproved(std::string& text) {
    while (std::getline(approved_, text)) {
        ++approvedLineNumber_;
        // Stripped before the emptiness test, so a line holding only a carriage return counts as
        // blank.
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        if (!text.empty() && text[0] != '#') {
            ++approvedLines_;
            return true;
        }
    }
    return false;
}

void CallLogCheck::line(const std::string& text) {
    ++runLines_;
    if (differs_) {
        if (runFrom_.size() < linesShown) {
            runFrom_.push_back(text);
        }
        return;
    }
    std::string expected;
    if (nextApproved(expected) && expected == text) {
        if (isCallLogHeading(text)) {
            heading_ = text;
            lineBefore_.clear();
            linesSinceHeading_ = 0;
        } else {
            lineBefore_ = text;
            ++linesSinceHeading_;
        }
        return;
    }
    runFrom_.push_back(text);
    differ(approved_ ? &expected : nullptr);
}

// The logs part at the approved log's line `expected`, or at its end: that line and those after it,
// as many as the report shows.
void CallLogCheck::differ(const std::string* expected) {
    differs_ = true;
    differenceLine_ = approvedLineNumber_ + (expected != nullptr ? 0 : 1);
    if (expected == nullptr) return;
    approvedFrom_.push_back(*expected);
    std::string next;
    while (approvedFrom_.size() < linesShown && nextApproved(next)) {
        approvedFrom_.push_back(next);
    }
}

void CallLogCheck::finish() {
    std::string rest;
    if (!differs_ && nextApproved(rest)) differ(&rest);
    while (nextApproved(rest)) {
    }
}

void CallLogCheck::report(std::ostream& out, const std::string& approvedName) const {
    if (!differs_) {
        return;
    }
    out << "first difference at line " << differenceLine_ << " of " << approvedName;
    if (!heading_.empty()) {
        out << ", after \"" << shown(heading_) << "\"";
    }
    out << ":\n";
    // A single shared line since the heading is lineBefore_ itself, so nothing is left out; with
    // three, two are, and "..." stands for them.
    const bool gap = linesSinceHeading_ > 1;
    // Fewer kept lines than the limit means that side ran out, which is what earns it the end
    // marker.
    showLines(out, "approved", heading_, gap, lineBefore_, approvedFrom_, approvedFrom_.size() < linesShown);
    showLines(out, "this run", heading_, gap, lineBefore_, runFrom_, runFrom_.size() < linesShown);
    out << "  (the approved log has " << approvedLines_ << " lines, this run's " << runLines_ << ")\n";
}

}  // namespace sim
