// Showing text from outside (a scenario's words, a call log's lines) in a message: bytes that do not
// print escaped, and a word too long to read cut short; and a point as the trace and the timeline write it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/vec3.h"

namespace sim {

// The text with every byte that does not print shown as \xNN (control bytes, bytes that are not
// part of well-formed UTF-8, and the invisible byte-order mark), so a message never carries them raw.
std::string printable(std::string_view text);

// The text with each run of bytes between blanks and quote marks longer than `longest` cut to its start and followed
// by "... (N bytes)", so that a megabyte-long word in a message stays readable. Cuts fall between
// UTF-8 characters.
std::string shortened(std::string_view text, std::size_t longest = 80);

// The whole text cut the same way when it is longer than `longest` bytes (a line of a binary file).
std::string clipped(std::string_view text, std::size_t longest);

// A point as the trace and the timeline write it: "(1.00, -2.50, 0.00)".
std::string describe(Vec3 point);
// A time as the timeline and the verdicts write it: "12.34 s".
std::string secondsText(double seconds);
// A number in hexadecimal as the messages write it, "0x1F", or with leading zeros to `digits` digits.
std::string hexText(std::uint64_t value, int digits = 0);

}  // namespace sim
