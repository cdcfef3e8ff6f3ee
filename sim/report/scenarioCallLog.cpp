// Writing, checking and approving a scenario's call log around one run.
#include "sim/report/scenarioCallLog.h"

#include <ostream>

namespace sim {

// npos + 1 is 0: a path without a folder is its own name.
std::string fileNameOf(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

// The extension's dot must come after the last slash and not open the file's name. In
// "runs.d/showcase" the dot (4) is before the slash (6), so the answer is "runs.d/showcase.calls";
// in "a/.txt" the dot (2) is not past slash + 1 (2), so the whole name is kept: "a/.txt.calls".
std::string approvedCallLogPath(const std::string& scenarioPath) {
    const std::size_t slash = scenarioPath.find_last_of("/\\");
    const std::size_t dot = scenarioPath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? scenarioPath.substr(0, dot) : scenarioPath) + ".calls";
}

void ScenarioCallLog::open(const std::string& scenarioPath, std::uint32_t frameMs, const CallLogRequest& request,
                           std::ostream* approving) {
    scenarioPath_ = scenarioPath;
    approvedPath_ = approvedCallLogPath(scenarioPath);
    request_ = request;
    if (request.check) {
        approvedFile_.open(approvedPath_, std::ios::binary);
        // When the file does not open, check_ stays empty, and that is how finish() knows that
        // there is no approved log.
        if (approvedFile_) {
            check_.emplace(approvedFile_);
        }
    }
    if (request.approve) {
        approving_ = approving;
        // Comments: the check passes them over, so they may say how to renew the log.
        *approving_ << "# What the plug-in did playing " << fileNameOf(scenarioPath) << ", frame by frame (frames of "
                    << frameMs << " ms).\n"
                    << "# Its test fails on any difference. After a deliberate change: cinderhoof-sim run "
                    << fileNameOf(scenarioPath) << " --approve\n";
    }
    // The log's callback holds this object's address, so the object must stay where it is from
    // here until the log is done with.
    log_ = std::make_unique<CallLog>(frameMs, [this](const std::string& text) { line(text); });
}

// Check and approval may both be on, and then each line goes to both; the approval's opening
// comments went straight to its stream, so the check never meets them.
void ScenarioCallLog::line(const std::string& text) {
    if (check_) {
        check_->line(text);
    }
    if (approving_ != nullptr) {
        *approving_ << text << '\n';
    }
}

bool ScenarioCallLog::finish(bool runPassed, bool quiet, std::ostream& out,
                             const std::function<std::string()>& putInPlace) {
    // The log is finished first, so that any line it still hands over reaches the check and the
    // new approved log before either is judged or put in place.
    log_->finish();
    bool good = true;
    const std::string approveCommand = "cinderhoof-sim run " + scenarioPath_ + " --approve";
    if (request_.check && !check_) {
        out << scenarioPath_ << ": there is no approved call log " << approvedPath_
            << " to check the calls against: write it with\n  " << approveCommand
            << "\nthen read it through and commit it with the scenario\n";
        good = false;
    } else if (check_) {
        check_->finish();
        if (check_->matches()) {
            if (!quiet) {
                out << "calls: as in the approved log " << approvedPath_ << " (" << log_->linesWritten() << " lines)\n";
            }
        } else {
            out << scenarioPath_ << ": the plug-in's calls differ from the approved log " << approvedPath_ << '\n';
            check_->report(out, fileNameOf(approvedPath_));
            out << "If the change is deliberate, approve the new calls (tools/approve-calls renews every "
                   "scenario's, tools/approve-calls "
                << scenarioPath_ << " this one's):\n  " << approveCommand << "\nthen review them with git diff "
                << approvedPath_ << " before committing.\n";
            // Approving does not make up for this: with both asked for, a differing log makes the
            // answer false even when the new one is then put in place.
            good = false;
        }
    }
    if (request_.approve) {
        // No line may go to the caller's stream from here on, because putInPlace is the caller's
        // turn to deal with the finished file.
        approving_ = nullptr;
        // putInPlace is not called after a failed run, and the problem is then empty as well, so
        // runPassed has to be tested before the problem.
        const std::string problem = runPassed && putInPlace ? putInPlace() : std::string();
        if (!runPassed) {
            out << "not approved: the run failed (see above), so " << approvedPath_
                << " stays as it was; make the scenario pass first\n";
            good = false;
        } else if (!problem.empty()) {
            out << "not approved: " << approvedPath_ << " could not be written (" << problem
                << "), so it stays as it was: free some space or check that it is writable\n";
            good = false;
        } else {
            out << "approved: " << approvedPath_ << " now holds this run's calls (" << log_->linesWritten()
                << " lines); review them with git diff " << approvedPath_ << '\n';
        }
    }
    return good;
}

}  // namespace sim
