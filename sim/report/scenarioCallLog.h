// A scenario's approved call log: the file next to it (showcase.txt, showcase.calls) that holds what
// the plug-in did when the log was last approved. A run writes its own log, checks it against the
// approved one, or approves it in its place.
#pragma once

#include <fstream>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "sim/report/callLog.h"
#include "sim/report/callLogCheck.h"

namespace sim {

// scenarios/showcase.txt -> showcase.txt: a path's last part, the file's own name, as a log or a
// picture names the scenario.
std::string fileNameOf(const std::string& path);

// scenarios/showcase.txt -> scenarios/showcase.calls
std::string approvedCallLogPath(const std::string& scenarioPath);

struct CallLogRequest {
    bool check = false;    // compare with the approved log
    bool approve = false;  // make this run's log the approved one, if the run passes
    bool any() const { return check || approve; }
};

class ScenarioCallLog {
public:
    // Opens what the run will need before it starts (a missing approved log is reported after the
    // run, as a failure). With --approve the new log goes to `approving` (not null then), the caller's
    // output for the approved log, which the caller puts in place only when finish() asks it to.
    void open(const std::string& scenarioPath, std::uint32_t frameMs, const CallLogRequest& request,
              std::ostream* approving);
    TraceSink* sink() { return log_.get(); }
    // After the run: finishes the log, then reports the check or the approval. An approval of a run
    // that passed calls `putInPlace`, which answers why it failed or nothing. False when the log
    // differs from the approved one, there is none, or it could not be approved.
    bool finish(bool runPassed, bool quiet, std::ostream& out, const std::function<std::string()>& putInPlace = {});

private:
    void line(const std::string& text);

    std::string scenarioPath_;
    std::string approvedPath_;
    CallLogRequest request_;
    std::unique_ptr<CallLog> log_;
    std::ifstream approvedFile_;
    std::optional<CallLogCheck> check_;
    std::ostream* approving_ = nullptr;  // the new approved log, put in place only after a run that passed
};

}  // namespace sim
