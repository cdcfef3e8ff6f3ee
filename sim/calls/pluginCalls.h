// What the plug-in did, read from the record of its native calls and the host's events alone: the
// one place that says what a call of the plug-in's means. The timeline and its picture, the state
// shown under run --asi and the chaos run's account all read it; natively the chaos run checks its
// reading against the plug-in's own state at the end of every frame.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "host/vec3.h"
#include "sim/record/trace.h"

namespace sim {

enum class Sequence : std::uint8_t { none, wayIn, wayBack };

// The plug-in's state as its calls have told it so far.
struct PluginReading {
    bool transformed = false;  // the mode the player last asked for: flips as the way in begins and
                               // as the way back ends
    Sequence sequence = Sequence::none;
    int bodyFlame = 0;  // what starting each flame last returned
    int muzzleFlame = 0;
    std::int32_t counter = 0;          // the counter as last drawn
    std::uint32_t settingsStatus = 0;  // the last status query of the settings file
    std::string settingsPath;
    std::map<std::string, std::uint32_t> settingsRead;  // "Section/Key": the value the last read got
    // What the game last answered of the player: its ped, that ped's model, the mounts (the one
    // ridden and the last one) and the weapon object in its hand.
    int player = 0;
    std::uint32_t playerModel = 0;
    int mount = 0;
    int lastMount = 0;
    int weaponObject = 0;
    std::map<std::uint32_t, std::string> modelNames;  // each name the plug-in hashed, by the game's hash
};

// Where a record leaves the transformation sequence. "A sequence is running" means one has begun and
// not ended: PluginReading::sequence.
enum class SequenceStep : std::uint8_t {
    none,
    wayInBegins,    // the dictionary is asked for: the way in has begun, the mode is transformed
    wayBackBegins,  // the way back opens with its fade-out
    ends,           // either way ends with the fade-in; the way back flips the mode after it
};

// What one record meant: what the plug-in did (kind) and where it left the sequence (step).
struct PluginDeed {
    enum class Kind : std::uint8_t {
        none,
        dictionaryWait,   // asked whether the animation dictionary is loaded; `on` while it is not
        effectAssetWait,  // asked whether the effect asset is ready; `on` while it is not
        animationPlayed,  // the transformation animation
        fade,             // `on` out, else in; value: over how many ms
        flameLit,
        lightDrawn,
        counterDrawn,
        explosion,
        bulletSpat,
        hooves,
        invincibility,
        invincibilityAsked,  // the upkeep's question whether the player is still invincible
        impactRoll,          // a ped's last impact lies within a unit of the player: a roll decides whether
                             // its bullet is absorbed
        aimRayCast,          // the aim ray cast: fire ammo's (`fireAmmo`) after the game said the player
                             // shoots, else a spit's
        aimRayAnswered,      // the game's answer to that ray's test: `on` when it hit; `fireAmmo`: whose ray
        nameHashed,          // the plug-in hashed a name; model: the hash (the name in modelNames)
        modelChecked,        // a sequence asked about the model it switches to: known, then usable
        switchChecked,       // after a post-switch step, the player's model read back; model: the answer
    };
    Kind kind = Kind::none;
    SequenceStep step = SequenceStep::none;
    bool body = false;        // flameLit: the body's flame, not the muzzle's
    bool on = false;          // hooves, invincibility: set rather than cleared; waits, fade: see above
    bool fireAmmo = false;    // explosion: of fire ammo's type; aimRayCast, aimRayAnswered: fire ammo's ray
    int handle = 0;           // flameLit: the flame (0 when none started); hooves: the mount
    int entity = 0;           // flameLit: what it burns on
    int value = 0;            // explosion: its type; counterDrawn: the number; fade: its length in ms
    std::uint32_t model = 0;  // modelChecked: the model; `on` when the game has it (known, or usable);
                              // nameHashed: the hash
    bool usability = false;   // modelChecked: the second question, whether the model is usable
    Vec3 at{};                // explosion, light: where; bulletSpat: where the bullet was aimed
};

class PluginCalls {
public:
    PluginDeed read(const TraceRecord& record);
    // Between frames: an impact asked about and not followed by the player's position is dropped,
    // and a shot the game told of has had its ray.
    void frameEnd() {
        impactAsked_.reset();
        shotUnanswered_ = false;
    }
    const PluginReading& now() const { return now_; }
    // A trace that lost the script's start: the plug-in's state at its first kept frame, as recorded.
    void startFrom(bool transformed, std::int32_t counter) {
        now_.transformed = transformed;
        now_.counter = counter;
    }
    // A setting's value as the plug-in last read it, or its default before any read.
    std::uint32_t setting(const char* section, const char* key, std::int32_t fallback) const;
    // Why the script ended at start-up: the settings file's status query failed, or else it returned.
    std::string startupStop() const;

private:
    PluginReading now_;
    std::optional<Vec3> impactAsked_;    // the impact point of the ped the plug-in just asked about
    bool shotUnanswered_ = false;        // the game said the player shoots; fire ammo's ray comes next
    std::optional<bool> rayUnanswered_;  // an aim ray cast and its test not yet read: whether fire ammo's
    bool afterPostSwitch_ = false;       // the last native was a post-switch step
};

}  // namespace sim
