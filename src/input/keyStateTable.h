// The plug-in's only view of the keyboard: the last message per key, stamped by the host's keyboard
// handler, and the two questions the script asks of it.
#pragma once

#include <atomic>
#include <cstdint>

struct KeyRecord {
    std::uint32_t tick;      // tick count when the key's last message arrived
    std::int32_t hostFlag5;  // the handler's fifth value, kept as received; nothing reads it
    std::int32_t hostFlag6;  // the handler's sixth value, kept as received; nothing reads it
    std::int32_t released;   // nonzero when the last message reported the key going up
};

constexpr std::uint32_t keyTableSize = 255;     // virtual-key codes 0 to 254; 255 is not a slot
constexpr std::uint32_t heldWindowMs = 5000;    // a key counts as held this long after a down message
constexpr std::uint32_t releaseWindowMs = 100;  // a release counts this long after the up message

// The handler may run on another thread than the script. Each record has a small lock of its own so
// that a query never sees half of one message and half of another, and so that a release arriving
// between a query's test and its clear is not wiped out. Neither side ever holds it for more than a
// few stores.
struct KeyStateTable {
    KeyRecord records[keyTableSize];
    std::atomic<bool> busy[keyTableSize];
};

extern KeyStateTable keyStateTable;

void keyboardHandler(unsigned long key, unsigned short repeats, unsigned char scanCode, int isExtended, int isWithAlt,
                     int wasDownBefore, int isUpNow);

// True while the key's last message was a down message less than 5000 ms ago. An untouched record
// counts as held while the tick count is below 5000.
bool isKeyHeld(std::uint32_t key);

// True once for an up message less than 100 ms old; a true answer clears the record.
bool wasKeyJustReleased(std::uint32_t key);

// A consistent copy of one record (all zero for a code of 255 or more).
KeyRecord readKeyRecord(std::uint32_t key);
