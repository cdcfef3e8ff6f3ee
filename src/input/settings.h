// The settings file: created with defaults at start-up when it is missing, then read afresh every
// time a setting is needed, so an edit made while the game runs takes effect at the next read.
#pragma once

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

// Writes the six defaults when the file is absent. False on a start-up error: nothing was written
// and the script must not enter its loop; the error is left in startupError.
bool ensureSettingsFile();

// One profile read of an integer setting; no caching.
std::uint32_t readSetting(const char* section, const char* key, std::int32_t fallback);

// The last start-up error, for whoever wants to look (nothing is logged or shown to the player).
extern StartupError startupError;

// The settings the plug-in reads, with the defaults it writes and falls back on.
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

constexpr std::int32_t defaultSwitch = 1;
constexpr std::int32_t defaultHoldKey = 0x11;   // Ctrl
constexpr std::int32_t defaultPressKey = 0x47;  // G
constexpr std::int32_t defaultSpitKey = 0x54;   // T

// A key code read from the file is used only below 255; anything else switches its key test off.
constexpr bool usableKeyCode(std::uint32_t code) { return code < 255; }
