// What a chaos run drives: the plug-in linked into the simulator (nativeTarget.cpp), or the shipped
// Cinderhoof.asi under Wine on the stand-in host (WineTarget in tests/wine/wineProgram.cpp). The event stream and
// the invariants are the same for both; the game folder, the ways keys arrive and what can be seen
// of the plug-in's own record differ.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/host/simHost.h"

namespace chaos {

// The plug-in's own record, where a target can read it.
struct PluginRecord {
    bool transformed = false;
    std::int32_t bulletCount = 0;
    int bodyFlame = 0;
    int muzzleFlame = 0;
};

class Target {
public:
    virtual ~Target() = default;

    // A fresh host with this clock, an empty game folder and a plug-in that has never run.
    virtual void reset(const sim::HostConfig& config) = 0;
    virtual void load() = 0;
    virtual void unload() = 0;

    // The settings file, edited the ways a player's editor does it.
    virtual void writeSettings(const std::string& text) = 0;  // rewritten whole, in place
    virtual void truncateSettings() = 0;                      // emptied, to be written later
    virtual void replaceSettingsByRename(const std::string& text) = 0;
    virtual void removeSettings() = 0;     // the file or directory goes
    virtual void settingsDirectory() = 0;  // a directory in its place
    // Faults only some targets can make; false when this one cannot.
    virtual bool failSettingsStatus(std::uint32_t code) = 0;  // the status query fails
    virtual bool lockSettings(bool locked) = 0;               // opened by another process, no sharing
    // What the file holds for one setting now, read as the plug-in would.
    virtual std::uint32_t setting(const char* section, const char* key, std::int32_t fallback) = 0;

    // A keyboard message the window hands over at a moment of its own choosing: on the stand-in,
    // whenever its window thread gets to it, concurrently with the frame; natively at once.
    virtual void postKeyMessage(const sim::KeyMessage& message) = 0;
    // Waits until every posted message has been handled.
    virtual void settleKeys() = 0;

    // The plug-in's record, when the target can read it, to check the trace's account against.
    virtual std::optional<PluginRecord> pluginRecord() const = 0;
    // Heap use: whether it is counted at all, the plug-in's own allocations since the last reset
    // (and the size of the first) and the live blocks of the process.
    virtual bool countsAllocations() const = 0;
    virtual std::uint64_t pluginAllocations() const = 0;
    virtual std::size_t firstPluginAllocationSize() const = 0;
    virtual std::int64_t liveAllocations() const = 0;
    virtual std::int64_t liveBytes() const = 0;
};

}  // namespace chaos
