// Checking a call log against the approved one as it is written, line by line, keeping only the
// first difference and a few lines after it on either side for the report.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace sim {

class CallLogCheck {
public:
    // approved: the approved log's text; '#' comment lines and blank lines in it are passed over,
    // and a Windows line end reads as a plain one.
    explicit CallLogCheck(std::istream& approved);

    // The next line of this run's log.
    void line(const std::string& text);
    // After the run's last line: the approved log must end here too.
    void finish();

    bool matches() const { return !differs_; }
    // Where the logs part, with the entry it falls in and the lines that follow on either side.
    void report(std::ostream& out, const std::string& approvedName) const;

private:
    bool nextApproved(std::string& text);
    void differ(const std::string* expected);

    std::istream& approved_;
    std::uint64_t approvedLineNumber_ = 0;  // of the file, comments included
    std::uint64_t approvedLines_ = 0;       // of the log, comments not
    std::uint64_t runLines_ = 0;
    bool differs_ = false;
    std::uint64_t differenceLine_ = 0;  // the approved file's line number, or its end
    std::string heading_;               // the last heading both logs shared
    std::string lineBefore_;            // and the last line they shared, if not that heading
    std::uint64_t linesSinceHeading_ = 0;
    std::vector<std::string> approvedFrom_;
    std::vector<std::string> runFrom_;
};

}  // namespace sim
