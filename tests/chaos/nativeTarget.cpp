// The native target: the simulator's in-memory game folder, keys delivered at once, and the
// plug-in's own record and heap use in plain view.
#include "tests/chaos/nativeTarget.h"

#include "input/settings.h"
#include "sim/host/pluginState.h"
#include "sim/platform/iniFile.h"
#include "sim/platform/simFiles.h"
#include "state/scriptState.h"
#include "tests/chaos/countingAllocator.h"

namespace chaos {
namespace {

// Joins the chaos run to the simulator in the same process. Settings operations become changes to
// one path in the in-memory folder, key messages go straight to the host, and the plug-in's state
// and allocation counts are read directly. A run starts from reset, which must come before load so
// that the plug-in meets a fresh host, folder and state.
class NativeTarget : public Target {
public:
    void reset(const sim::HostConfig& config) override {
        sim::resetHost(config);
        sim::resetFiles();
        sim::resetPluginState();
        // Comes last, so that counting starts after the other resets have done their work.
        chaos::resetPluginAllocations();
    }
    void load() override { sim::loadPlugin(); }
    void unload() override {
        sim::unloadPlugin();
        sim::resetHost();
        sim::resetFiles();
    }

    void writeSettings(const std::string& text) override { sim::putFile(settingsPath, text); }
    void truncateSettings() override { sim::putFile(settingsPath, ""); }
    // The in-memory folder swaps a file's contents in one step, as a rename does.
    void replaceSettingsByRename(const std::string& text) override { sim::putFile(settingsPath, text); }
    void removeSettings() override { sim::removePath(settingsPath); }
    void settingsDirectory() override { sim::putDirectory(settingsPath); }
    bool failSettingsStatus(std::uint32_t code) override {
        sim::failStatus(settingsPath, code);
        return true;
    }
    // False tells editEvents that no lock was taken, so it schedules no release.
    bool lockSettings(bool) override { return false; }
    std::uint32_t setting(const char* section, const char* key, std::int32_t fallback) override {
        const std::optional<std::string> text = sim::fileText(settingsPath);
        // A missing file gives the fallback, converted to unsigned: -1 becomes 4294967295.
        return text ? sim::iniReadInt(*text, section, key, fallback) : static_cast<std::uint32_t>(fallback);
    }

    void postKeyMessage(const sim::KeyMessage& message) override { sim::sendKeyMessage(message); }
    void settleKeys() override {}

    std::optional<PluginRecord> pluginRecord() const override {
        return PluginRecord{scriptState.transformed, scriptState.bulletCount, scriptState.bodyFlame,
                            scriptState.muzzleFlame};
    }
    // True switches on the heap check in runOneFrame and the memory measurement in quietTail.
    bool countsAllocations() const override { return true; }
    std::uint64_t pluginAllocations() const override { return chaos::pluginAllocations(); }
    std::size_t firstPluginAllocationSize() const override { return chaos::firstPluginAllocationSize(); }
    std::int64_t liveAllocations() const override { return chaos::liveAllocations(); }
    std::int64_t liveBytes() const override { return chaos::liveBytes(); }
};

}  // namespace

Target& nativeTarget() {
    // Built on the first call and shared by every later one, so the reference stays valid until
    // the program exits.
    static NativeTarget target;
    return target;
}

}  // namespace chaos
