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

// The settings: where each lives in the file and its default, which a new file is written with
// and every read falls back on.
enum class Setting : std::uint8_t { muzzleFire, hoovesFire, fireAmmo, holdKey, pressKey, spitBullets };

struct SettingRow {
    const char* section;
    const char* key;
    std::int32_t defaultValue;
    Setting name;
    bool keyCode;  // a virtual-key code, written in hex ("0x11"); otherwise a switch, written as is
};

// The one table of settings, in the order a new file lists them, so it reads "Settings" before
// "Controls". Everything else is made from it: the defaults file, the recorder's key settings, the
// tests' expectations, and the release check's Cinderhoof.ini (cmake/checkRelease.cmake reads these
// rows, one a line, as written here).
// clang-format off
constexpr SettingRow settingTable[] = {
    {"Settings", "Muzzle Fire", 1, Setting::muzzleFire, false},
    {"Settings", "Hooves Fire", 1, Setting::hoovesFire, false},
    {"Settings", "Fire Ammo", 1, Setting::fireAmmo, false},
    {"Controls", "Hold Key", 0x11, Setting::holdKey, true},          // Ctrl
    {"Controls", "Press Key", 0x47, Setting::pressKey, true},        // G
    {"Controls", "Spit Bullets", 0x54, Setting::spitBullets, true},  // T
};
// clang-format on

constexpr const SettingRow& settingRow(Setting name) { return settingTable[static_cast<std::size_t>(name)]; }

// Each default under a name of its own, for code that needs one alone.
constexpr std::int32_t defaultSwitch = settingRow(Setting::muzzleFire).defaultValue;
constexpr std::int32_t defaultHoldKey = settingRow(Setting::holdKey).defaultValue;
constexpr std::int32_t defaultPressKey = settingRow(Setting::pressKey).defaultValue;
constexpr std::int32_t defaultSpitKey = settingRow(Setting::spitBullets).defaultValue;

// The text a new file holds for a setting: "0x11" for a key code (below 256), "1" for a switch (0 or 1).
struct DefaultText {
    char text[8];
};

constexpr DefaultText defaultText(const SettingRow& row) {
    constexpr const char* digits = "0123456789ABCDEF";
    const auto value = static_cast<std::uint32_t>(row.defaultValue);
    if (row.keyCode) {
        return DefaultText{{'0', 'x', digits[(value >> 4) & 0xFu], digits[value & 0xFu], '\0'}};
    }
    return DefaultText{{digits[value % 10], '\0'}};
}

// Writes the defaults when the file is absent. False on a start-up error: nothing was written
// and the script must not enter its loop; the error is left in startupError.
bool ensureSettingsFile();

// One profile read of an integer setting; no caching.
std::uint32_t readSetting(Setting name);
std::uint32_t readSetting(const char* section, const char* key, std::int32_t fallback);

// The last start-up error, for whoever wants to look (nothing is logged or shown to the player).
extern StartupError startupError;

// A key code read from the file is used only below 255; anything else switches its key test off.
constexpr bool usableKeyCode(std::uint32_t code) { return code < 255; }
