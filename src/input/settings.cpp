// Creating and reading the settings file.
#include "input/settings.h"

#include <iterator>

#include "platform/platform.h"

StartupError startupError{};

namespace {

constexpr bool tableInOrder() {
    for (std::size_t i = 0; i < std::size(settingTable); ++i) {
        if (static_cast<std::size_t>(settingTable[i].name) != i) {
            return false;
        }
    }
    return true;
}
static_assert(tableInOrder(), "settingRow finds a setting by its place in the table");

// The default file writes a key code's default as two hex digits and a switch's as one digit.
constexpr bool defaultsWritable() {
    for (const SettingRow& row : settingTable) {
        if (row.defaultValue < 0 || row.defaultValue > (row.keyCode ? 0xFF : 9)) return false;
    }
    return true;
}
static_assert(defaultsWritable(), "a key code's default must fit two hex digits, a switch's one digit");

// The failures of the status query that mean "not there": file not found, path not found, bad
// network path, invalid name, directory name invalid.
bool meansAbsent(std::uint32_t code) { return code == 2 || code == 3 || code == 53 || code == 123 || code == 267; }

}  // namespace

bool ensureSettingsFile() {
    const std::uint32_t status = platformFileStatus(settingsPath);
    if (status == 0) {
        // Present, whatever it is: a file, a directory, a link. Missing keys are not filled in.
        return true;
    }
    if (!meansAbsent(status)) {
        startupError.operation = "exists";
        startupError.code = status;
        platformErrorMessage(status, startupError.message, sizeof startupError.message);
        startupError.path = settingsPath;
        return false;
    }
    for (const SettingRow& row : settingTable) {
        // A failed write goes unnoticed: the reads then fall back on the same defaults.
        platformWriteProfileString(row.section, row.key, defaultText(row).text, settingsPath);
    }
    return true;
}

std::uint32_t readSetting(Setting name) {
    const SettingRow& row = settingRow(name);
    return readSetting(row.section, row.key, row.defaultValue);
}

std::uint32_t readSetting(const char* section, const char* key, std::int32_t fallback) {
    return platformReadProfileInt(section, key, fallback, settingsPath);
}
