// The settings file: created with defaults at start-up when it is missing, then read afresh every
// time a setting is needed, so an edit made while the game runs takes effect at the next read.
#pragma once

#include <cstddef>
#include <cstdint>

// Relative to the game's working directory at the moment of each call.
constexpr const char* settingsPath = "./Cinderhoof.ini";

// Why the start-up existence test failed, when it failed for a reason other than absence.
struct StartupError {
    const char* operation;  // "exists"
    std::uint32_t code;     // the Windows error code
    char message[256];      // the system's text for that code
    const char* path;
};

// The six settings: where each lives in the file and its default, which a new file is written with
// and every read falls back on.
enum class Setting : std::uint8_t { muzzleFire, hoovesFire, fireAmmo, holdKey, pressKey, spitBullets };

namespace settingNames {
constexpr const char* settings = "Settings";
constexpr const char* controls = "Controls";
constexpr const char* muzzleFire = "Muzzle Fire";
constexpr const char* hoovesFire = "Hooves Fire";
constexpr const char* fireAmmo = "Fire Ammo";
constexpr const char* holdKey = "Hold Key";
constexpr const char* pressKey = "Press Key";
constexpr const char* spitBullets = "Spit Bullets";
}  // namespace settingNames

struct SettingRow {
    const char* section;
    const char* key;
    std::int32_t defaultValue;
    Setting name;
    bool keyCode;  // a virtual-key code, written in hex ("0x11"); otherwise a switch, written as is
};

// In the order a new file lists them, so it reads "Settings" before "Controls".
constexpr SettingRow settingTable[] = {
    {settingNames::settings, settingNames::muzzleFire, 1, Setting::muzzleFire, false},
    {settingNames::settings, settingNames::hoovesFire, 1, Setting::hoovesFire, false},
    {settingNames::settings, settingNames::fireAmmo, 1, Setting::fireAmmo, false},
    {settingNames::controls, settingNames::holdKey, 0x11, Setting::holdKey, true},          // Ctrl
    {settingNames::controls, settingNames::pressKey, 0x47, Setting::pressKey, true},        // G
    {settingNames::controls, settingNames::spitBullets, 0x54, Setting::spitBullets, true},  // T
};

constexpr const SettingRow& settingRow(Setting name) { return settingTable[static_cast<std::size_t>(name)]; }

// Each default under a name of its own, for code that needs one alone.
constexpr std::int32_t defaultSwitch = settingRow(Setting::muzzleFire).defaultValue;
constexpr std::int32_t defaultHoldKey = settingRow(Setting::holdKey).defaultValue;
constexpr std::int32_t defaultPressKey = settingRow(Setting::pressKey).defaultValue;
constexpr std::int32_t defaultSpitKey = settingRow(Setting::spitBullets).defaultValue;

// Writes the six defaults when the file is absent. False on a start-up error: nothing was written
// and the script must not enter its loop; the error is left in startupError.
bool ensureSettingsFile();

// One profile read of an integer setting; no caching.
std::uint32_t readSetting(Setting name);
std::uint32_t readSetting(const char* section, const char* key, std::int32_t fallback);

// The last start-up error, for whoever wants to look (nothing is logged or shown to the player).
extern StartupError startupError;

// A key code read from the file is used only below 255; anything else switches its key test off.
constexpr bool usableKeyCode(std::uint32_t code) { return code < 255; }
