// Making settings texts from the plug-in's own table of settings and the random stream.
#include "tests/chaos/settingsTexts.h"

#include <cstdio>

#include "input/settings.h"
#include "sim/platform/iniFile.h"

namespace chaos {
namespace {

// A negative value prints as its 32-bit pattern, so the text is at most ten characters and its
// terminator; 71 gives 0x47.
std::string hexText(std::int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

std::string randomValue(Random& random) {
    const std::string hold = hexText(defaultHoldKey);
    const std::string press = hexText(defaultPressKey);
    const std::string spit = hexText(defaultSpitKey);
    // Cases 0 to 4 come up once in nine draws each; the other four draws give a decimal from 0 to
    // 299.
    switch (random.below(9)) {
        case 0: return random.pick<std::string>({"0", "1", "2", "-1", "0x0", "00"});
        case 1:
            // The default keys and a neighbour, in hex and in decimal.
            return random.pick<std::string>({hold, press, spit, "0x10", std::to_string(defaultHoldKey),
                                             std::to_string(defaultPressKey), std::to_string(defaultSpitKey), "16"});
        case 2: return random.pick<std::string>({"255", "0xFF", "0x100", "300", "4294967295", "99999999999"});
        case 3:
            // The default keys spelt in ways the reader does not take.
            return random.pick<std::string>({"0X54", "0b1010100", "0o124", "+0x54", " 84", "\"84\"", "'0x47'"});
        case 4: return random.pick<std::string>({"", "x", "0x", "-", "84abc", "=84", "0x54 ; comment"});
        default: return std::to_string(random.below(300));
    }
}

}  // namespace

std::string defaultSettingsText() { return sim::defaultSettingsFile(); }

std::string randomValidSettings(Random& random) {
    // Mostly the usual keys, so that toggles and spitting keep happening.
    const bool usualKeys = random.below(4) != 0;
    std::string settingsPart = "[Settings]\r\n";
    std::string controlsPart = "[Controls]\r\n";
    for (const SettingRow& row : settingTable) {
        if (random.below(6) == 0) {
            continue;  // missing: read as its default
        }
        const bool control = std::string(row.section) == "Controls";
        // Drawn even when the default replaces it below, so the random stream moves on alike in
        // both cases; skipping the draw would change what a seed gives from here on.
        std::string value = randomValue(random);
        if (control && usualKeys) {
            value = defaultText(row).text;
        }
        (control ? controlsPart : settingsPart) += std::string(row.key) + "=" + value + "\r\n";
    }
    return random.below(2) == 0 ? settingsPart + controlsPart : controlsPart + settingsPart;
}

std::string randomGarbage(Random& random) {
    std::string text;
    const std::uint32_t length = random.below(200);
    // The literal is split because C is a hex digit: joined up, \xBFC would be read as one escape.
    const char alphabet[] = "[]=\r\n\t ;#0x1Fg\"'\x1a\xEF\xBB\xBF"
                            "ControlsSettingsHold KeyPress";
    for (std::uint32_t i = 0; i < length; ++i) {
        // One byte in four is arbitrary, zero included; the minus one keeps the literal's own
        // terminator out of the rest.
        text += random.below(4) == 0 ? static_cast<char>(random.below(256))
                                     : alphabet[random.below(sizeof alphabet - 1)];
    }
    return text;
}

std::string randomSettings(Random& random) {
    // The second draw happens only when the first misses, so garbage and the defaults get a
    // quarter each and valid files half.
    return random.below(4) == 0   ? randomGarbage(random)
           : random.below(3) == 0 ? defaultSettingsText()
                                  : randomValidSettings(random);
}

std::string shown(const std::string& text) {
    std::string printable;
    for (const char c : text.substr(0, 60)) {
        // Through unsigned char, or a byte such as 0xEF would turn negative where char is signed
        // and print as FFFFFFEF.
        const auto byte = static_cast<unsigned char>(c);
        // A backslash is escaped too, as \x5C, so an escape in the log cannot be mistaken for text
        // of the file.
        if (byte >= 0x20 && byte < 0x7F && c != '\\') {
            printable += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            printable += escaped;
        }
    }
    std::string described = "(";
    return described.append(std::to_string(text.size())).append(" bytes): ").append(printable);
}

}  // namespace chaos
