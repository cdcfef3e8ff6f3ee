// The key state table and the keyboard handler that fills it.
#include "input/keyStateTable.h"

#include "platform/platform.h"

KeyStateTable keyStateTable{};

namespace {

void lockRecord(std::uint32_t key) { platformTakeLock(keyStateTable.busy[key]); }

void unlockRecord(std::uint32_t key) { platformReleaseLock(keyStateTable.busy[key]); }

// Windows are measured as time elapsed since the stamp, unsigned, so a stamp taken just before the
// tick count wraps past 2^32 still opens a full window. Both sides read the tick count while they
// hold the record, so a query never sees a stamp newer than its own reading (which would look like
// almost 2^32 ms old).
bool withinWindow(std::uint32_t now, std::uint32_t stamp, std::uint32_t window) { return now - stamp < window; }

}  // namespace

// The host's seven values: key code, repeat count, scan code, extended, with Alt, was down before, is
// up now. Only the last three are kept.
void keyboardHandler(unsigned long key, unsigned short, unsigned char, int, int isWithAlt, int wasDownBefore,
                     int isUpNow) {
    if (key >= keyTableSize) {
        return;
    }
    const auto index = static_cast<std::uint32_t>(key);
    lockRecord(index);
    keyStateTable.records[index] = KeyRecord{platformTickCount(), isWithAlt, wasDownBefore, isUpNow};
    unlockRecord(index);
}

bool isKeyHeld(std::uint32_t key) {
    if (key >= keyTableSize) {
        return false;
    }
    lockRecord(key);
    const KeyRecord record = keyStateTable.records[key];
    const std::uint32_t now = platformTickCount();
    unlockRecord(key);
    return withinWindow(now, record.tick, heldWindowMs) && record.released == 0;
}

bool wasKeyJustReleased(std::uint32_t key) {
    if (key >= keyTableSize) {
        return false;
    }
    lockRecord(key);
    const std::uint32_t now = platformTickCount();
    KeyRecord& record = keyStateTable.records[key];
    const bool justReleased = withinWindow(now, record.tick, releaseWindowMs) && record.released != 0;
    if (justReleased) {
        record = KeyRecord{};
    }
    unlockRecord(key);
    return justReleased;
}

KeyRecord readKeyRecord(std::uint32_t key) {
    if (key >= keyTableSize) {
        return KeyRecord{};
    }
    lockRecord(key);
    const KeyRecord record = keyStateTable.records[key];
    unlockRecord(key);
    return record;
}
