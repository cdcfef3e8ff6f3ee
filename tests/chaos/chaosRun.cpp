// The chaos run: a seeded stream of random events, each frame's invariants, and the quiet tail that
// checks that memory stays flat once the events stop.
#include "tests/chaos/chaosRun.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>

#include "input/keyStateTable.h"
#include "input/settings.h"
#include "sim/host/simHost.h"
#include "tests/chaos/traceAccount.h"

namespace chaos {
namespace {

constexpr std::size_t recentEventCount = 40;
constexpr int maxLivingPeds = 40;
constexpr std::uint64_t tailSettleLimit = 30000;  // frames the tail may wait for a sequence to end
constexpr std::uint64_t tailWarmUp = 50;

// splitmix64: small, fast and the same on every compiler, so a seed replays anywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }
    int between(int low, int high) { return low + static_cast<int>(below(static_cast<std::uint32_t>(high - low + 1))); }
    // Chances are given in parts per million, so rare events can be rare enough.
    bool chance(std::uint32_t perMillion) { return below(1'000'000) < perMillion; }
    float uniform(float low, float high) {
        return low + (high - low) * static_cast<float>(next() >> 40) / static_cast<float>(1u << 24);
    }
    template <typename T>
    T pick(std::initializer_list<T> choices) {
        return *(choices.begin() + below(static_cast<std::uint32_t>(choices.size())));
    }

private:
    std::uint64_t state_;
};

// Where the script stopped in a frame in which it ran.
enum class Park { Loop, Sequence, AnimWait, AssetWait };

struct Slots {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    bool operator==(const Slots&) const = default;
};

std::string hex64(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(value));
    return text;
}

std::string hex32(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal put in front of a string.
std::string describeSlots(const Slots& slots) {
    std::string text = "(";
    return text.append(hex64(slots.first)).append(", ").append(hex64(slots.second)).append(")");
}

std::uint32_t low32(std::uint64_t slot) { return static_cast<std::uint32_t>(slot); }

// Actions due while the script is inside its turn: each runs once the script has made a given
// number of native calls in a given frame, on the script's side, between two of its calls.
class MidFrameActions : public sim::TraceSink {
public:
    void add(std::uint64_t frame, std::uint32_t afterNatives, std::function<void()> action) {
        due_.push_back(Due{frame, afterNatives, std::move(action)});
    }

    void record(const sim::TraceRecord& record) override {
        if (record.kind != "native") {
            return;
        }
        if (record.frame != frame_) {
            frame_ = record.frame;
            natives_ = 0;
        }
        ++natives_;
        runDue([this](const Due& d) { return d.frame == frame_ && d.afterNatives <= natives_; });
    }

    // At the end of a frame: what its script turn was too short for happens now, between frames.
    void endFrame(std::uint64_t frame) {
        runDue([frame](const Due& d) { return d.frame <= frame; });
    }

    void clear() { due_.clear(); }

private:
    struct Due {
        std::uint64_t frame;
        std::uint32_t afterNatives;
        std::function<void()> action;
    };

    // An action may add others, so each is taken out before it runs.
    template <typename Predicate>
    void runDue(Predicate isDue) {
        for (;;) {
            const auto found = std::find_if(due_.begin(), due_.end(), isDue);
            if (found == due_.end()) {
                return;
            }
            std::function<void()> action = std::move(found->action);
            due_.erase(found);
            action();
        }
    }

    std::vector<Due> due_;
    std::uint64_t frame_ = 0;
    std::uint32_t natives_ = 0;
};

class ChaosRun {
public:
    ChaosRun(const RunOptions& options, Target& target) : options_(options), random_(options.seed), target_(target) {}

    RunSummary run() {
        setUp();
        const std::uint64_t tail = options_.frames >= 600 ? std::min<std::uint64_t>(2000, options_.frames / 10) : 0;
        const std::uint64_t randomFrames = options_.frames - tail;
        for (std::uint64_t i = 0; i < randomFrames && !summary_.failure; ++i) {
            throwEvents();
            runOneFrame();
        }
        if (!summary_.failure && tail > 0) {
            quietTail(tail);
        }
        finish();
        return summary_;
    }

private:
    RunOptions options_;
    Random random_;
    Target& target_;
    RunSummary summary_;
    TraceAccount account_;
    MidFrameActions midFrame_;
    std::deque<std::string> recent_;

    std::set<unsigned long> heldKeys_;
    std::vector<int> peds_;   // peds the run added and has not removed
    std::vector<int> burst_;  // a crowd of more than 1024 peds, while it stands
    std::uint64_t burstEnds_ = 0;
    std::uint64_t toggleBusyUntil_ = 0;
    int weapon_ = 0;
    int horse_ = 0;

    Park lastPark_ = Park::Loop;
    bool scribbledThisFrame_ = false;
    std::optional<Slots> keptSlots_;  // what a model switch in progress must restore if it fails
    std::uint32_t switchTarget_ = 0;
    std::size_t frameStart_ = 0;  // the index of this frame's first trace record
    bool checkingFrames_ = true;  // off in the quiet tail, whose trace is disabled
    bool quiet_ = false;          // the events have stopped

    // ---- set-up and the end of the run

    void setUp() {
        sim::HostConfig config;
        config.frameMs = random_.pick<std::uint32_t>({1, 5, 16, 16, 20, 20, 20, 33, 33, 50, 99, 100, 160});
        switch (random_.below(4)) {
            case 0: config.startTick = 0xFFFFFFFFu - random_.below(200'000); break;  // wraps soon
            case 1: config.startTick = random_.below(10'000); break;                 // just booted
            default: config.startTick = static_cast<std::uint32_t>(random_.next()); break;
        }
        config.calendarStartSeconds = 1'600'000'000 + static_cast<std::int64_t>(random_.below(400'000'000));
        target_.reset(config);
        sim::trace().sinks.push_back(&midFrame_);
        note("frame length " + std::to_string(config.frameMs) + " ms, start tick " + hex32(config.startTick) +
             ", calendar second " + std::to_string(config.calendarStartSeconds));

        switch (random_.below(10)) {
            case 0: writeSettings(randomValidSettings()); break;
            case 1: writeSettings(randomGarbage()); break;
            case 2:
                target_.settingsDirectory();
                note("the settings file is a directory");
                break;
            case 3:
                if (random_.chance(100'000)) {
                    const bool failed = target_.failSettingsStatus(random_.pick<std::uint32_t>({5, 32}));
                    note(failed ? "the settings file's status query fails at start-up"
                                : "(a failing status query at start-up: not on this target)");
                }
                break;
            default: break;  // no file: the plug-in writes its defaults
        }
        target_.load();
    }

    void finish() {
        summary_.absorptions = account_.absorptions;
        summary_.spits = account_.spits;
        if (!options_.tracePath.empty()) {
            std::ofstream out(options_.tracePath);
            sim::writeTraceJson(sim::trace(), out);
        }
        midFrame_.clear();
        target_.unload();
    }

    // ---- events

    void note(const std::string& text) {
        ++summary_.events;
        std::string line = "frame " + std::to_string(sim::hostFrame()) + ": " + text;
        if (options_.verbose) {
            std::cout << "  " << line << '\n';
        }
        recent_.push_back(std::move(line));
        if (recent_.size() > recentEventCount) {
            recent_.pop_front();
        }
    }

    // Runs fn at the start of a later frame, after the clock has moved and before the script's turn;
    // once the run has gone quiet, nothing scheduled earlier happens any more.
    void later(std::uint64_t frames, std::function<void()> fn) {
        sim::atFrame(sim::hostFrame() + frames, [this, action = std::move(fn)] {
            if (!quiet_) {
                action();
            }
        });
    }

    std::uint32_t setting(const char* section, const char* key, std::int32_t fallback) {
        return target_.setting(section, key, fallback);
    }

    // Runs fn in the next frame once the script has made a few native calls, or at the frame's end
    // when it makes fewer; once the run has gone quiet, nothing scheduled earlier happens any more.
    void midFrame(std::function<void()> fn) {
        midFrame_.add(sim::hostFrame() + 1, 1 + random_.below(24), [this, action = std::move(fn)] {
            if (!quiet_) {
                action();
            }
        });
    }

    // Now, at the start of a later frame, or in the middle of the next one.
    void atSomeMoment(std::function<void()> fn, std::uint64_t frames) {
        switch (random_.below(3)) {
            case 0: fn(); break;
            case 1: later(frames, std::move(fn)); break;
            default: midFrame(std::move(fn)); break;
        }
    }

    unsigned long randomKeyCode() {
        switch (random_.below(6)) {
            case 0: return random_.below(255);
            case 1: return random_.pick<unsigned long>({255, 256, 0x1FF, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF});
            case 2: return setting(settingNames::controls, settingNames::spitBullets, defaultSpitKey);
            case 3: return setting(settingNames::controls, settingNames::holdKey, defaultHoldKey);
            case 4: return setting(settingNames::controls, settingNames::pressKey, defaultPressKey);
            default: return random_.pick<unsigned long>({0x10, 0x11, 0x47, 0x54, 0x01, 0x00});
        }
    }

    void press(unsigned long key, const char* why) {
        heldKeys_.insert(key);
        sim::pressKey(key);
        note(std::string(why) + ": key " + hex32(key) + " down");
    }

    void release(unsigned long key, const char* why) {
        heldKeys_.erase(key);
        sim::releaseKey(key);
        note(std::string(why) + ": key " + hex32(key) + " up");
    }

    // Now, between frames (the stamp is then a whole frame old when the script looks), at the start
    // of the next frame (the stamp is as new as the script's own reading), or in the middle of the
    // next frame, while the script is between two native calls.
    void keyAction(std::function<void()> fn) { atSomeMoment(std::move(fn), 1); }

    void toggleCombination() {
        const unsigned long hold = setting(settingNames::controls, settingNames::holdKey, defaultHoldKey);
        const unsigned long pressed = setting(settingNames::controls, settingNames::pressKey, defaultPressKey);
        const std::uint64_t holdFor = 2 + random_.below(12);
        const std::uint64_t releaseAt = 1 + random_.below(static_cast<std::uint32_t>(holdFor - 1));
        note("toggle combination: hold " + hex32(hold) + " for " + std::to_string(holdFor) + " frames, release " +
             hex32(pressed) + " at frame +" + std::to_string(releaseAt));
        keyAction([this, hold] { press(hold, "toggle"); });
        press(pressed, "toggle");
        later(releaseAt, [this, pressed] { release(pressed, "toggle"); });
        later(holdFor, [this, hold] { release(hold, "toggle"); });
        toggleBusyUntil_ = sim::hostFrame() + holdFor + 1;
    }

    void keyEvents() {
        if (sim::hostFrame() > toggleBusyUntil_ && random_.chance(8000)) {
            toggleCombination();
        }
        if (random_.chance(5000)) {
            const unsigned long spit = setting(settingNames::controls, settingNames::spitBullets, defaultSpitKey);
            const std::uint64_t frames = 1 + random_.below(150);
            keyAction([this, spit] { press(spit, "spit"); });
            later(frames, [this, spit] { release(spit, "spit"); });
        }
        if (random_.chance(5000)) {
            const unsigned long key = randomKeyCode();
            keyAction([this, key] { press(key, "random press"); });
            if (random_.below(8) != 0) {
                later(1 + random_.below(300), [this, key] { release(key, "random release"); });
            }
        }
        if (random_.chance(3000)) {
            const unsigned long key = !heldKeys_.empty() && random_.below(2) == 0
                                          ? *std::next(heldKeys_.begin(),
                                                       random_.below(static_cast<std::uint32_t>(heldKeys_.size())))
                                          : randomKeyCode();
            keyAction([this, key] { release(key, "random release"); });
        }
        if (random_.chance(5000)) {
            sim::KeyMessage message;
            message.key = randomKeyCode();
            message.repeats = static_cast<unsigned short>(random_.below(65536));
            message.scanCode = static_cast<unsigned char>(random_.below(256));
            message.isExtended = random_.pick<int>({0, 1, -1, INT_MAX});
            message.isWithAlt = random_.pick<int>({0, 1, -1, INT_MIN, 12345});
            message.wasDownBefore = random_.pick<int>({0, 1, -7, INT_MAX});
            message.isUpNow = random_.pick<int>({0, 0, 1, 1, -1, 2, INT_MIN});
            note("raw key message: key " + hex32(message.key) + ", up " + std::to_string(message.isUpNow) + ", flags " +
                 std::to_string(message.isWithAlt) + " " + std::to_string(message.wasDownBefore));
            if (random_.below(4) == 0) {
                target_.postKeyMessage(message);  // whenever the window gets to it
            } else {
                keyAction([message] { sim::sendKeyMessage(message); });
            }
        }
    }

    std::string randomValue() {
        switch (random_.below(9)) {
            case 0: return random_.pick<std::string>({"0", "1", "2", "-1", "0x0", "00"});
            case 1: return random_.pick<std::string>({"0x11", "0x47", "0x54", "0x10", "17", "71", "84", "16"});
            case 2: return random_.pick<std::string>({"255", "0xFF", "0x100", "300", "4294967295", "99999999999"});
            case 3:
                return random_.pick<std::string>({"0X54", "0b1010100", "0o124", "+0x54", " 84", "\"84\"", "'0x47'"});
            case 4: return random_.pick<std::string>({"", "x", "0x", "-", "84abc", "=84", "0x54 ; comment"});
            default: return std::to_string(random_.below(300));
        }
    }

    std::string randomValidSettings() {
        const std::pair<const char*, const char*> keys[] = {
            {settingNames::settings, settingNames::muzzleFire}, {settingNames::settings, settingNames::hoovesFire},
            {settingNames::settings, settingNames::fireAmmo},   {settingNames::controls, settingNames::holdKey},
            {settingNames::controls, settingNames::pressKey},   {settingNames::controls, settingNames::spitBullets}};
        // Mostly the usual keys, so that toggles and spitting keep happening.
        const bool usualKeys = random_.below(4) != 0;
        std::string settingsPart = "[Settings]\r\n";
        std::string controlsPart = "[Controls]\r\n";
        for (const auto& [section, key] : keys) {
            if (random_.below(6) == 0) {
                continue;  // missing: read as its default
            }
            const bool control = std::string(section) == settingNames::controls;
            std::string value = randomValue();
            if (control && usualKeys) {
                value = std::string(key) == settingNames::holdKey    ? "0x11"
                        : std::string(key) == settingNames::pressKey ? "0x47"
                                                                     : "0x54";
            }
            (control ? controlsPart : settingsPart) += std::string(key) + "=" + value + "\r\n";
        }
        return random_.below(2) == 0 ? settingsPart + controlsPart : controlsPart + settingsPart;
    }

    std::string randomGarbage() {
        std::string text;
        const std::uint32_t length = random_.below(200);
        const char alphabet[] = "[]=\r\n\t ;#0x1Fg\"'\x1a\xEF\xBB\xBF"
                                "ControlsSettingsHold KeyPress";
        for (std::uint32_t i = 0; i < length; ++i) {
            text += random_.below(4) == 0 ? static_cast<char>(random_.below(256))
                                          : alphabet[random_.below(sizeof alphabet - 1)];
        }
        return text;
    }

    static std::string shown(const std::string& text) {
        std::string shown;
        for (const char c : text.substr(0, 60)) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x20 && byte < 0x7F && c != '\\') {
                shown += c;
            } else {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
                shown += escaped;
            }
        }
        std::string described = "(";
        return described.append(std::to_string(text.size())).append(" bytes): ").append(shown);
    }

    void writeSettings(const std::string& text) {
        target_.writeSettings(text);
        note("settings file rewritten " + shown(text));
    }

    std::string randomSettings() {
        return random_.below(4) == 0 ? randomGarbage() : random_.below(3) == 0 ? settingsText() : randomValidSettings();
    }

    // The edits an editor or a player makes while the plug-in reads the file, each step at a
    // moment of its own: between frames, at a frame's start, or between two reads of one frame.
    void editEvents() {
        if (random_.chance(1500)) {
            const std::string text = randomSettings();
            atSomeMoment([this, text] { writeSettings(text); }, 1);
        }
        if (random_.chance(800)) {
            const std::string text = randomSettings();
            target_.truncateSettings();
            note("settings file truncated");
            atSomeMoment([this, text] { writeSettings(text); }, 1 + random_.below(3));
        }
        if (random_.chance(800)) {
            const std::string text = randomSettings();
            atSomeMoment(
                [this, text] {
                    target_.replaceSettingsByRename(text);
                    note("settings file replaced by rename " + shown(text));
                },
                1);
        }
        if (random_.chance(600)) {
            const std::string text = randomSettings();
            target_.removeSettings();
            note("settings file briefly deleted");
            atSomeMoment([this, text] { writeSettings(text); }, 1 + random_.below(4));
        }
        if (random_.chance(400)) {
            const std::string text = randomSettings();
            target_.removeSettings();
            target_.settingsDirectory();
            note("settings file briefly replaced by a directory");
            atSomeMoment(
                [this, text] {
                    target_.removeSettings();
                    writeSettings(text);
                },
                1 + random_.below(4));
        }
        if (random_.chance(800)) {
            // Half of the new text now, the rest a moment later, as a slow writer leaves it.
            const std::string text = randomValidSettings();
            const std::string part = text.substr(0, random_.below(static_cast<std::uint32_t>(text.size()) + 1));
            writeSettings(part);
            atSomeMoment([this, text] { writeSettings(text); }, 1);
        }
        if (random_.chance(1000)) {
            // A frame's reads meet files of different sizes: the next frame rewrites it mid-turn.
            const std::string text = randomSettings();
            midFrame([this, text] { writeSettings(text); });
            note("the file will change size in the middle of the next frame");
        }
        if (random_.chance(300)) {
            if (target_.lockSettings(true)) {
                const std::uint64_t frames = 1 + random_.below(40);
                note("another process holds the settings file open, sharing nothing, for " + std::to_string(frames) +
                     " frames");
                later(frames, [this] {
                    target_.lockSettings(false);
                    note("the other process lets the settings file go");
                });
            }
        }
    }

    void settingsEvents() {
        if (random_.chance(2000)) {
            writeSettings(randomValidSettings());
        }
        if (random_.chance(500)) {
            writeSettings(randomGarbage());
        }
        if (random_.chance(500)) {
            target_.removeSettings();
            note("settings file deleted");
        }
        if (random_.chance(300)) {
            target_.removeSettings();
            target_.settingsDirectory();
            note("settings file replaced by a directory");
        }
        if (random_.chance(300)) {
            writeSettings("");
        }
        if (random_.chance(1000)) {
            writeSettings(settingsText());
        }
    }

    static std::string settingsText() {
        return "[Settings]\r\nMuzzle Fire=1\r\nHooves Fire=1\r\nFire Ammo=1\r\n[Controls]\r\nHold Key=0x11\r\nPress "
               "Key=0x47\r\nSpit Bullets=0x54\r\n";
    }

    sim::Entity* randomPed() {
        if (peds_.empty()) {
            return nullptr;
        }
        return sim::findEntity(sim::world(), peds_[random_.below(static_cast<std::uint32_t>(peds_.size()))]);
    }

    // Somewhere within 1.0 of the player, now and then exactly 1.0 away along one axis.
    Vec3 nearPlayer() {
        const Vec3 at = sim::playerEntity(sim::world()).position;
        if (random_.below(5) == 0) {
            Vec3 edge = at;
            const float sign = random_.below(2) == 0 ? -1.0f : 1.0f;
            switch (random_.below(3)) {
                case 0: edge.x += sign; break;
                case 1: edge.y += sign; break;
                default: edge.z += sign; break;
            }
            return edge;
        }
        const float r = random_.uniform(0.0f, 0.57f);  // within 1.0 on all three axes together
        return Vec3{at.x + random_.uniform(-r, r), at.y + random_.uniform(-r, r), at.z + random_.uniform(-r, r)};
    }

    Vec3 farFromPlayer() {
        const Vec3 at = sim::playerEntity(sim::world()).position;
        const float d = random_.pick<float>({1.0001f, 1.01f, 1.5f, 5.0f, 40.0f});
        return Vec3{at.x + d, at.y, at.z};
    }

    void pedEvents() {
        sim::World& world = sim::world();
        if (peds_.size() < maxLivingPeds && random_.chance(10000)) {
            const Vec3 at{random_.uniform(-30, 30), random_.uniform(-30, 30), random_.uniform(-1, 3)};
            sim::Entity& ped = sim::addEntity(world, sim::EntityKind::Ped, sim::gameHash("cs_bandit_01"), at);
            if (random_.below(2) == 0) {
                ped.target = world.player;
            }
            if (random_.below(3) == 0) {
                ped.fireEveryMs = random_.pick<std::uint32_t>({20, 100, 400, 1500});
                ped.spread = random_.pick<float>({0.0f, 0.5f, 1.0f, 2.0f, 6.0f});
            }
            peds_.push_back(ped.handle);
            note("ped " + std::to_string(ped.handle) + " appears, target " + std::to_string(ped.target) +
                 ", firing every " + std::to_string(ped.fireEveryMs) + " ms");
        }
        if (random_.chance(2000)) {
            if (sim::Entity* ped = randomPed()) {
                ped->dead = !ped->dead;
                note("ped " + std::to_string(ped->handle) + (ped->dead ? " dies" : " lives again"));
            }
        }
        if (random_.chance(2000) && !peds_.empty()) {
            const std::size_t index = random_.below(static_cast<std::uint32_t>(peds_.size()));
            world.entities.erase(peds_[index]);
            note("ped " + std::to_string(peds_[index]) + " is gone");
            peds_.erase(peds_.begin() + static_cast<std::ptrdiff_t>(index));
        }
        if (random_.chance(5000)) {
            if (sim::Entity* ped = randomPed()) {
                const int other = peds_[random_.below(static_cast<std::uint32_t>(peds_.size()))];
                ped->target = random_.pick<int>({world.player, world.player, other, 0, world.player + 3});
                note("ped " + std::to_string(ped->handle) + " targets " + std::to_string(ped->target));
            }
        }
        if (random_.chance(15000)) {
            if (sim::Entity* ped = randomPed()) {
                const bool near = random_.below(3) != 0;
                ped->lastImpact = near ? nearPlayer() : farFromPlayer();
                ped->shooting = true;
                note("ped " + std::to_string(ped->handle) + " shoots, impact " + (near ? "near" : "far"));
            }
        }
        if (random_.chance(2000)) {
            if (sim::Entity* ped = randomPed()) {
                ped->lastImpact.reset();
                note("ped " + std::to_string(ped->handle) + " has no impact point");
            }
        }
        if (burst_.empty() && random_.chance(40)) {
            for (int i = 0; i < 1030; ++i) {
                sim::Entity& ped = sim::addEntity(world, sim::EntityKind::Ped, sim::gameHash("cs_bandit_01"),
                                                  Vec3{static_cast<float>(i % 40), 50.0f, 0.0f});
                ped.target = i % 7 == 0 ? world.player : 0;
                if (i % 11 == 0) {
                    ped.lastImpact = nearPlayer();
                }
                burst_.push_back(ped.handle);
            }
            burstEnds_ = sim::hostFrame() + 5 + random_.below(30);
            note("a crowd of 1030 peds appears");
        }
        if (!burst_.empty() && sim::hostFrame() >= burstEnds_) {
            for (const int handle : burst_) {
                world.entities.erase(handle);
            }
            burst_.clear();
            note("the crowd is gone");
        }
    }

    void playerEvents() {
        sim::World& world = sim::world();
        sim::Entity& player = sim::playerEntity(world);
        if (random_.chance(3000)) {
            if (weapon_ == 0 || sim::findEntity(world, weapon_) == nullptr || random_.below(4) == 0) {
                sim::Entity& gun = sim::addEntity(world, sim::EntityKind::Object,
                                                  sim::gameHash("w_revolver_cattleman01"), player.position);
                if (random_.below(5) != 0) {
                    gun.bones["gun_muzzle"] = random_.between(0, 40);
                }
                weapon_ = gun.handle;
            }
            player.armed = !player.armed;
            player.weaponObject = random_.below(8) == 0 ? weapon_ + 3 : weapon_;  // now and then a stale handle
            note(std::string("player ") + (player.armed ? "draws" : "holsters") + " weapon " +
                 std::to_string(player.weaponObject));
        }
        if (random_.chance(1000) && weapon_ != 0) {
            world.entities.erase(weapon_);
            note("weapon " + std::to_string(weapon_) + " is gone");
            weapon_ = 0;
        }
        if (random_.chance(2000)) {
            if (horse_ == 0 || sim::findEntity(world, horse_) == nullptr) {
                horse_ = sim::addEntity(world, sim::EntityKind::Ped, sim::gameHash("a_c_horse_arabian_white"),
                                        player.position)
                             .handle;
            }
            player.mount = random_.pick<int>({0, horse_, horse_, horse_ + 3});
            player.lastMount = random_.pick<int>({0, horse_, 0});
            note("player mount " + std::to_string(player.mount) + ", last mount " + std::to_string(player.lastMount));
        }
        if (random_.chance(500) && horse_ != 0) {
            world.entities.erase(horse_);
            note("horse " + std::to_string(horse_) + " is gone");
            horse_ = 0;
        }
        if (random_.chance(4000)) {
            player.triggerHeld = !player.triggerHeld;
            note(std::string("player ") + (player.triggerHeld ? "holds" : "lets go of") + " the trigger");
        }
        if (random_.chance(2000)) {
            player.position = Vec3{random_.uniform(-20, 20), random_.uniform(-20, 20), random_.uniform(0, 5)};
            note("player moves");
        }
        if (random_.chance(2000)) {
            world.playerInvincible = true;
            note("something else makes the player invincible");
        }
        if (random_.chance(10000)) {
            sim::Camera& camera = world.camera;
            camera.position = Vec3{player.position.x + random_.uniform(-5, 5),
                                   player.position.y + random_.uniform(-5, 5),
                                   player.position.z + random_.uniform(-1, 4)};
            camera.rotation = Vec3{random_.pick<float>({random_.uniform(-89, 89), -90.0f, 90.0f, 0.0f}),
                                   random_.pick<float>({0.0f, random_.uniform(-180, 180)}), random_.uniform(-360, 360)};
            camera.verticalFovDegrees = random_.pick<float>({50.0f, random_.uniform(1, 120), 0.01f, 179.0f});
            camera.aspect = random_.pick<float>({16.0f / 9.0f, random_.uniform(0.3f, 4.0f)});
            note("camera moves");
        }
        if (random_.chance(1000)) {
            switch (random_.below(3)) {
                case 0:
                    world.groundZ = world.groundZ ? std::nullopt : std::optional<float>(0.0f);
                    note(world.groundZ ? "the ground is back" : "the ground is gone");
                    break;
                case 1: {
                    const Vec3 at{random_.uniform(-20, 20), random_.uniform(-20, 20), 0.0f};
                    world.boxes.push_back(sim::Box{at, Vec3{at.x + 2, at.y + 2, at.z + 3}, "crate", 0});
                    note("a crate stands at " + std::to_string(at.x) + ", " + std::to_string(at.y));
                    break;
                }
                default:
                    world.boxes.clear();
                    note("the crates are gone");
                    break;
            }
        }
    }

    void faultEvents() {
        sim::World& world = sim::world();
        if (random_.chance(2000)) {
            world.faults.projectionFails = !world.faults.projectionFails;
            note(std::string("projections ") + (world.faults.projectionFails ? "fail" : "work again"));
        }
        if (random_.chance(2000)) {
            if (world.faults.pedCountOverride && random_.below(2) == 0) {
                world.faults.pedCountOverride.reset();
                note("the ped count is true again");
            } else {
                world.faults.pedCountOverride = random_.pick<int>({0, -1, -1000, INT_MIN, 1024, 1025, 5000, INT_MAX});
                note("the host answers " + std::to_string(*world.faults.pedCountOverride) + " peds");
            }
        }
        if (random_.chance(5000)) {
            const int effect = random_.pick<int>({account_.record.bodyFlame, account_.record.bodyFlame,
                                                  account_.record.muzzleFlame, world.nextEffectHandle - 1});
            sim::endEffect(world, effect);
            note("the game puts out effect " + std::to_string(effect));
        }
        const std::uint32_t core = sim::gameHash("core");
        if (random_.chance(1000)) {
            if (random_.below(3) == 0) {
                world.effectAssetReadyFrames[core] = -1;
                const std::uint64_t frames = 1 + random_.below(500);
                later(frames, [this, core] {
                    sim::world().effectAssetReadyFrames[core] = 0;
                    note("the effect asset is ready again");
                });
                note("the effect asset is not ready for " + std::to_string(frames) + " frames");
            } else {
                const int frames = random_.between(1, 300);
                world.effectAssetReadyFrames[core] = static_cast<int>(sim::hostFrame()) + frames;
                note("the effect asset becomes ready in " + std::to_string(frames) + " frames");
            }
        }
        if (random_.chance(1000)) {
            auto& dictionary = world.animDictionaries.begin()->second;
            if (random_.below(3) == 0) {
                dictionary.loadFrames = -1;
                const std::uint64_t frames = 1 + random_.below(500);
                later(frames, [this] {
                    sim::world().animDictionaries.begin()->second.loadFrames = 2;
                    note("the animation dictionary loads again");
                });
                note("the animation dictionary does not load for " + std::to_string(frames) + " frames");
            } else {
                dictionary.loadFrames = random_.between(0, 60);
                note("the animation dictionary loads in " + std::to_string(dictionary.loadFrames) + " frames");
            }
        }
        if (random_.chance(2000)) {
            const char* name = random_.pick<const char*>({"cinder_hoof", "cinder_hoof", "player_zero"});
            sim::ModelInfo& model = world.models[sim::gameHash(name)];
            model.inImage = random_.below(5) != 0;
            model.valid = random_.below(5) != 0;
            model.takes = random_.below(4) != 0;
            note(std::string("model ") + name + ": known " + std::to_string(model.inImage) + ", usable " +
                 std::to_string(model.valid) + ", takes " + std::to_string(model.takes));
        }
        if (random_.chance(500)) {
            world.switchDelayMs = random_.pick<std::uint32_t>({0, 20, 500, 1999, 2000, 2500, 5000});
            note("the game takes " + std::to_string(world.switchDelayMs) + " ms to switch models");
        }
        // The game itself may write the model slots, but never in the middle of the plug-in's switch.
        // A known model in both makes the game switch the player's ped on its own, whatever the
        // script is waiting for.
        if (random_.chance(1500) && !keptSlots_) {
            Slots slots;
            if (random_.below(2) == 0) {
                slots.first = slots.second = sim::gameHash(random_.pick<const char*>({"player_zero", "cinder_hoof"}));
            } else {
                slots.first = random_.next();
                slots.second = random_.below(2) == 0 ? slots.first : random_.next();
            }
            writeSlots(slots);
            scribbledThisFrame_ = true;
            note("the game writes the model slots " + describeSlots(slots));
        }
    }

    void throwEvents() {
        scribbledThisFrame_ = false;
        keyEvents();
        settingsEvents();
        editEvents();
        pedEvents();
        playerEvents();
        faultEvents();
    }

    // ---- running a frame and checking it

    Slots readSlots() {
        sim::World& world = sim::world();
        return Slots{world.globals.at(sim::firstModelGlobal)[static_cast<std::size_t>(sim::firstModelSlot)],
                     world.globals.at(sim::secondModelGlobal)[static_cast<std::size_t>(sim::secondModelSlot)]};
    }

    void writeSlots(const Slots& slots) {
        sim::World& world = sim::world();
        world.globals.at(sim::firstModelGlobal)[static_cast<std::size_t>(sim::firstModelSlot)] = slots.first;
        world.globals.at(sim::secondModelGlobal)[static_cast<std::size_t>(sim::secondModelSlot)] = slots.second;
    }

    // What the world keeps a record of and nothing reads back: cleared every frame so that a long
    // run's memory measures the plug-in and the host, not the length of the run.
    void trimWorld() {
        sim::World& world = sim::world();
        world.explosions.clear();
        world.bullets.clear();
        world.shapeTestAnswers.clear();
        world.fades.clear();
        // A stopped effect answers as not live whether or not the world still remembers it.
        std::erase_if(world.effects, [](const auto& entry) { return !entry.second.live; });
        if (options_.tracePath.empty()) {
            sim::trace().records.clear();
        }
    }

    void fail(const std::string& invariant, const std::string& detail) {
        if (summary_.failure) {
            return;
        }
        RunFailure failure;
        failure.seed = options_.seed;
        failure.frame = sim::hostFrame();
        failure.tick = sim::hostTick();
        failure.invariant = invariant;
        failure.detail = detail;
        failure.recentEvents.assign(recent_.begin(), recent_.end());
        summary_.failure = std::move(failure);
    }

    void runOneFrame() {
        trimWorld();
        const Slots before = readSlots();
        const std::size_t violationsBefore = sim::violations().size();
        frameStart_ = sim::trace().records.size();
        sim::runFrames(1);
        midFrame_.endFrame(sim::hostFrame());
        ++summary_.framesRun;

        if (sim::violations().size() > violationsBefore) {
            fail("no simulator violation", sim::violations()[violationsBefore]);
            return;
        }
        const std::optional<PluginRecord> record = target_.pluginRecord();
        if (record && (record->bulletCount < 0 || record->bulletCount > 1000)) {
            fail("bulletCount within 0 and 1000", "bulletCount is " + std::to_string(record->bulletCount));
            return;
        }
        if (target_.countsAllocations() && target_.pluginAllocations() != 0) {
            fail("no heap allocation by the plug-in's own code",
                 std::to_string(target_.pluginAllocations()) +
                     " allocation(s) on the script thread outside the host, the first of " +
                     std::to_string(target_.firstPluginAllocationSize()) + " bytes");
            return;
        }
        if (checkingFrames_) {
            accountFrame();
            checkAccount(record);
            if (!summary_.failure) {
                checkFrame(before);
            }
        }
    }

    // The frame's native calls, in order, into the account of the plug-in's record.
    void accountFrame() {
        const auto& records = sim::trace().records;
        const std::int64_t second = sim::calendarSeconds();
        for (std::size_t i = frameStart_; i < records.size(); ++i) {
            account(account_, records[i], second);
        }
    }

    // The count its absorptions and spits add up to stays within 0 and 1000; where the target shows
    // the plug-in's own record, the account matches it.
    void checkAccount(const std::optional<PluginRecord>& record) {
        const PluginRecord& told = account_.record;
        if (told.bulletCount < 0 || told.bulletCount > 1000) {
            fail("bulletCount within 0 and 1000",
                 "the absorptions and spits add up to " + std::to_string(told.bulletCount));
            return;
        }
        if (record && (record->transformed != told.transformed || record->bulletCount != told.bulletCount ||
                       record->bodyFlame != told.bodyFlame || record->muzzleFlame != told.muzzleFlame)) {
            const auto describe = [](const PluginRecord& r) {
                return std::string(r.transformed ? "transformed" : "not transformed") + ", " +
                       std::to_string(r.bulletCount) + " bullets, flames " + std::to_string(r.bodyFlame) + " and " +
                       std::to_string(r.muzzleFlame);
            };
            fail("the native calls tell the plug-in's record",
                 "the plug-in holds " + describe(*record) + "; its calls tell " + describe(told));
        }
    }

    struct FrameCalls {
        std::size_t drawText = 0;
        std::size_t invincibleQueries = 0;
        std::size_t lights = 0;
        std::size_t natives = 0;
        std::size_t sequenceStarts = 0;
        bool globalPtr = false;
        const sim::TraceRecord* first = nullptr;
        const sim::TraceRecord* last = nullptr;
        const sim::TraceRecord* verification = nullptr;  // the entityModel right after a post-switch step
    };

    FrameCalls frameCalls() const {
        FrameCalls calls;
        const auto& records = sim::trace().records;
        bool afterPostSwitch = false;
        for (std::size_t i = frameStart_; i < records.size(); ++i) {
            const sim::TraceRecord& record = records[i];
            if (record.kind != "native") {
                calls.globalPtr = calls.globalPtr || record.name == "globalPtr";
                continue;
            }
            ++calls.natives;
            if (calls.first == nullptr) {
                calls.first = &record;
            }
            calls.last = &record;
            if (afterPostSwitch && record.name == "entityModel") {
                calls.verification = &record;
            }
            afterPostSwitch = record.name == "postSwitchIn" || record.name == "postSwitchOut";
            if (record.name == "drawText") {
                ++calls.drawText;
            } else if (record.name == "playerIsInvincible") {
                ++calls.invincibleQueries;
            } else if (record.name == "drawOrangeLight") {
                ++calls.lights;
            } else if (record.name == "fadeOutScreen") {
                ++calls.sequenceStarts;
            }
        }
        return calls;
    }

    static bool answered(const sim::TraceRecord* record, const char* name, std::uint32_t result) {
        return record != nullptr && record->name == name && !record->result.empty() &&
               low32(record->result[0]) == result;
    }

    bool effectLive(int handle) const {
        const auto found = sim::world().effects.find(handle);
        return found != sim::world().effects.end() && found->second.live;
    }

    void checkFrame(const Slots& before) {
        const FrameCalls calls = frameCalls();
        summary_.sequences += calls.sequenceStarts;
        checkModelSlots(before, calls);
        if (summary_.failure) {
            return;
        }
        const sim::ScriptWaitState wait = sim::scriptWaitState();
        const bool ran = wait.waiting && wait.sinceFrame == sim::hostFrame();
        if (!ran) {
            if (calls.natives != 0) {
                fail("natives only from the script's turn",
                     std::to_string(calls.natives) + " native call(s) in a frame the script slept through");
            }
            return;
        }
        Park park = Park::Loop;
        if (wait.ms != 0) {
            park = Park::Sequence;
        } else if (answered(calls.last, "effectAssetReady", 0)) {
            park = Park::AssetWait;
        } else if (answered(calls.last, "animDictLoaded", 0)) {
            park = Park::AnimWait;
        }
        lastPark_ = park;
        const sim::World& world = sim::world();
        const bool transformed = account_.record.transformed;
        const std::string counts = " (drawText " + std::to_string(calls.drawText) + ", playerIsInvincible " +
                                   std::to_string(calls.invincibleQueries) + ", last native " +
                                   (calls.last ? calls.last->name : std::string("none")) + ")";
        switch (park) {
            case Park::Sequence:
            case Park::AnimWait:
                if (calls.drawText != 0 || calls.invincibleQueries != 0) {
                    fail("no upkeep while a sequence plays",
                         "the frame ended inside the sequence yet ran the loop's work" + counts);
                }
                return;
            case Park::AssetWait:
                if (calls.drawText != 0 || calls.invincibleQueries > 1) {
                    fail("nothing after the upkeep while the effect asset is awaited",
                         "the frame ended waiting for the asset" + counts);
                }
                return;
            case Park::Loop: break;
        }
        ++summary_.loopFrames;
        if (transformed) {
            ++summary_.transformedFrames;
            const std::string value = std::to_string(account_.record.bulletCount);
            if (calls.drawText != 1 || world.texts.size() != 1 || world.texts.front().text != value) {
                fail("every transformed frame draws the counter",
                     "expected one drawText of \"" + value + "\", got " + std::to_string(world.texts.size()) +
                         " text(s)" +
                         (world.texts.empty() ? std::string() : " the first \"" + world.texts.front().text + "\"") +
                         counts);
                return;
            }
            if (calls.lights == 0) {
                // Only a frame that resumed from the muzzle flame's wait for the asset skips the light.
                if (!(calls.first != nullptr && calls.first->name == "effectAssetReady")) {
                    fail("every transformed frame keeps the marks up", "no light drawn" + counts);
                }
                return;
            }
            if (calls.invincibleQueries != 1 || !world.playerInvincible || !effectLive(account_.record.bodyFlame)) {
                fail("every transformed frame keeps the marks up",
                     std::string("invincible ") + (world.playerInvincible ? "yes" : "no") + ", body flame " +
                         std::to_string(account_.record.bodyFlame) +
                         (effectLive(account_.record.bodyFlame) ? " live" : " not live") + counts);
            }
            return;
        }
        if (calls.drawText != 0 || !world.texts.empty() || calls.lights != 0 || calls.invincibleQueries != 1 ||
            world.playerInvincible || effectLive(account_.record.bodyFlame) ||
            effectLive(account_.record.muzzleFlame)) {
            fail("every untransformed frame runs the clean-up",
                 std::string("invincible ") + (world.playerInvincible ? "yes" : "no") + ", body flame " +
                     (effectLive(account_.record.bodyFlame) ? "live" : "out") + ", muzzle flame " +
                     (effectLive(account_.record.muzzleFlame) ? "live" : "out") + counts);
        }
    }

    // The plug-in writes both slots when a switch begins and, when the model did not take, writes
    // their earlier 64-bit contents back; nothing else in the run touches them.
    void checkModelSlots(const Slots& before, const FrameCalls& calls) {
        const Slots now = readSlots();
        if (calls.globalPtr) {
            if (keptSlots_) {
                fail("a model switch restores the slots", "a second switch began before the first was verified");
                return;
            }
            if (now.first != now.second || (now.first >> 32) != 0) {
                fail("a model switch writes one zero-extended hash into both slots", "slots are " + describeSlots(now));
                return;
            }
            keptSlots_ = before;
            switchTarget_ = low32(now.first);
            return;
        }
        if (calls.verification != nullptr) {
            if (!keptSlots_) {
                fail("a model switch restores the slots", "a switch was verified that never wrote the slots");
                return;
            }
            const std::uint32_t model = calls.verification->result.empty() ? 0 : low32(calls.verification->result[0]);
            const Slots expected = model == switchTarget_ ? Slots{switchTarget_, switchTarget_} : *keptSlots_;
            if (now != expected) {
                fail("a failed model switch leaves both slots with their earlier 64-bit contents",
                     "the ped's model is " + hex32(model) + " for target " + hex32(switchTarget_) + ": slots are " +
                         describeSlots(now) + ", expected " + describeSlots(expected));
            }
            keptSlots_.reset();
            return;
        }
        if (now != before && !scribbledThisFrame_) {
            fail("the model slots change only in a model switch",
                 "slots went from " + describeSlots(before) + " to " + describeSlots(now));
        }
    }

    // ---- the quiet tail

    void quietTail(std::uint64_t frames) {
        note("the events stop");
        quiet_ = true;
        for (const int handle : burst_) {
            sim::world().entities.erase(handle);
        }
        burst_.clear();
        // Every key comes up, the ones raw messages left down too, so that nothing toggles or spits.
        for (const unsigned long key : std::set<unsigned long>(heldKeys_)) {
            release(key, "quiet");
        }
        target_.settleKeys();
        for (unsigned long key = 0; key < keyTableSize; ++key) {
            sim::KeyMessage up;
            up.key = key;
            up.isUpNow = 1;
            sim::sendKeyMessage(up);
        }
        sim::World& world = sim::world();
        world.faults = sim::Faults{};
        world.effectAssetReadyFrames[sim::gameHash("core")] = 0;
        world.animDictionaries.begin()->second.loadFrames = 2;
        world.switchDelayMs = 500;
        for (auto& [hash, model] : world.models) {
            model.inImage = model.valid = model.takes = true;
        }
        if (sim::scriptEnded()) {
            return;  // a start-up error: no loop to measure
        }
        // Let a sequence in progress end, still checking every frame.
        std::uint64_t settled = 0;
        while (!summary_.failure && settled < tailSettleLimit &&
               !(sim::scriptWaitState().sinceFrame == sim::hostFrame() && lastPark_ == Park::Loop)) {
            runOneFrame();
            ++settled;
        }
        if (summary_.failure || settled == tailSettleLimit) {
            if (!summary_.failure) {
                fail("the quiet tail reaches the loop",
                     "the script did not get back to its loop within " + std::to_string(tailSettleLimit) + " frames");
            }
            return;
        }
        // From here the world is steady: trimmed each frame, no trace, nothing new.
        checkingFrames_ = false;
        if (!target_.countsAllocations()) {
            // This target measures no memory: the tail still runs, watched for violations.
            for (std::uint64_t i = 0; i < frames && !summary_.failure; ++i) {
                runOneFrame();
            }
            summary_.tailChecked = !summary_.failure;
            return;
        }
        sim::trace().enabled = false;
        if (options_.tracePath.empty()) {
            sim::trace().records.clear();
        }
        for (std::uint64_t i = 0; i < tailWarmUp && !summary_.failure; ++i) {
            runOneFrame();
        }
        // Measured at frame ends, when the world is in the same state every time: neither the number
        // of live blocks nor their size may rise above where they stood.
        const std::int64_t baseline = target_.liveAllocations();
        const std::int64_t baselineBytes = target_.liveBytes();
        std::int64_t highest = baseline;
        std::int64_t highestBytes = baselineBytes;
        for (std::uint64_t i = tailWarmUp; i < frames && !summary_.failure; ++i) {
            runOneFrame();
            highest = std::max(highest, target_.liveAllocations());
            highestBytes = std::max(highestBytes, target_.liveBytes());
        }
        if (!summary_.failure && (highest > baseline || highestBytes > baselineBytes)) {
            fail("memory does not grow with frames",
                 "live allocations rose from " + std::to_string(baseline) + " (" + std::to_string(baselineBytes) +
                     " bytes) to " + std::to_string(highest) + " (" + std::to_string(highestBytes) + " bytes) over " +
                     std::to_string(frames - tailWarmUp) + " quiet frames");
        }
        summary_.tailChecked = !summary_.failure;
    }
};

}  // namespace

RunSummary runChaos(const RunOptions& options, Target& target) { return ChaosRun(options, target).run(); }

}  // namespace chaos
