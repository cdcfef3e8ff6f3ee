// Creating and reading the settings file.
#include "input/settings.h"

#include "platform/platform.h"

StartupError startupError{};

namespace {

struct DefaultValue {
    const char* section;
    const char* key;
    const char* text;
};

// Written in this order, so the file reads "Settings" before "Controls".
constexpr DefaultValue defaultValues[] = {
    {settingNames::settings, settingNames::muzzleFire, "1"},
    {settingNames::settings, settingNames::hoovesFire, "1"},
    {settingNames::settings, settingNames::fireAmmo, "1"},
    {settingNames::controls, settingNames::holdKey, "0x11"},
    {settingNames::controls, settingNames::pressKey, "0x47"},
    {settingNames::controls, settingNames::spitBullets, "0x54"},
};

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
    for (const DefaultValue& value : defaultValues) {
        // A failed write goes unnoticed: the reads then fall back on the same defaults.
        platformWriteProfileString(value.section, value.key, value.text, settingsPath);
    }
    return true;
}

std::uint32_t readSetting(const char* section, const char* key, std::int32_t fallback) {
    return platformReadProfileInt(section, key, fallback, settingsPath);
}
