// The bullet counter: white decimal text at the screen position 0.9, 0.1, every transformed frame.
#pragma once

#include <cstdint>

void drawBulletCounter();

// v in decimal into buffer (at least 12 bytes), zero-terminated; a negative value gets a '-'.
void formatDecimal(std::int32_t value, char* buffer);
