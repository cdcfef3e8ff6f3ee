// The counter display.
#include "combat/bulletCounter.h"

#include <charconv>

#include "combat/combatNatives.h"
#include "state/scriptState.h"

namespace {
// The game may read the text after the draw call returns, so it lives as long as the library and is
// rewritten each frame: any 32-bit value takes at most 11 characters and the terminator.
char counterText[12];
}  // namespace

void formatDecimal(std::int32_t value, char* buffer) {
    // Plain digits, a '-' for a negative value, nothing else; 11 characters at most.
    const std::to_chars_result written = std::to_chars(buffer, buffer + 11, value);
    *written.ptr = '\0';
}

void drawBulletCounter() {
    const std::int32_t value = scriptState.bulletCount;
    setTextScale(1.0f, 1.0f);
    setTextColour(255, 255, 255, 255);
    formatDecimal(value, counterText);
    const char* gameText = literalText(counterText);
    drawText(gameText, 0.9f, 0.1f);
}
