// The statements that change the settings file: `settings` (none, a directory in its place, a failing
// status query, or its whole text in '|' lines) and `setting` (one key written), read and played.
#include "sim/platform/iniFile.h"
#include "sim/platform/simFiles.h"
#include "sim/scenario/scenarioRunState.h"
#include "sim/scenario/scenarioStatement.h"

namespace sim {
namespace {

void readSettings(Line& line) {
    Cursor& in = line.in;
    if (in.accept("none")) {
        line.add({"there is no settings file", [](ScenarioRun&) { removePath(settingsFile); }});
    } else if (in.accept("directory")) {
        line.add({"a directory takes the settings file's place", [](ScenarioRun&) { putDirectory(settingsFile); }});
    } else if (in.accept("status")) {
        const auto code = static_cast<std::uint32_t>(in.whole("a Windows error code", 1, 0xFFFFFFFF));
        line.add({"querying the settings file now fails with error " + std::to_string(code),
                  [code](ScenarioRun&) { failStatus(settingsFile, code); }});
    } else if (!in.atEnd()) {
        in.error("expected 'none', 'directory', 'status CODE', or nothing (then '|' lines with the file's text) "
                 "after 'settings' but found " +
                 in.found() + nearestWordHint(in.peek(), {"none", "directory", "status"}));
    } else {
        // The lines are filled in after the statement is read, from the '|' lines under it.
        line.reading.pendingSettings = std::make_shared<std::vector<std::string>>();
        line.add({"the settings file is rewritten", [lines = line.reading.pendingSettings](ScenarioRun&) {
                      std::string text;
                      for (const std::string& one : *lines) {
                          text += one + "\r\n";  // as a Windows editor saves it
                      }
                      putFile(settingsFile, text);
                  }});
    }
}

// setting [Section] Key = value: one key written as the game's profile writer would.
void readSetting(Line& line) {
    const SettingText setting = readSettingText(line.in, "setting");
    noteUnknownSetting(line, setting);
    line.add({"the settings file now says [" + setting.section + "] " + setting.key + "=" + setting.value,
              [setting](ScenarioRun& run) {
                  if (isDirectory(settingsFile)) {
                      run.fail("cannot edit the settings file: a directory is in its place");
                      return;
                  }
                  putFile(settingsFile, iniWriteString(fileText(settingsFile).value_or(""), setting.section,
                                                       setting.key, setting.value));
              }});
}

constexpr StatementRow rows[] = {
    {"settings", false, false, readSettings},
    {"setting", false, false, readSetting},
};

}  // namespace

std::span<const StatementRow> settingStatements() { return rows; }

}  // namespace sim
