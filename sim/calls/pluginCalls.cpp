// Reading the plug-in's calls, record by record.
#include "sim/calls/pluginCalls.h"

#include <charconv>
#include <cmath>

#include "combat/bulletAbsorption.h"
#include "combat/fireAmmo.h"
#include "platform/platform.h"
#include "transform/upkeep.h"

namespace sim {
namespace {

// The three coordinates sit in consecutive argument slots, so a caller passes only the slot of x:
// bulletSpat passes 3 and gets slots 3, 4 and 5.
Vec3 argPoint(const TraceRecord& record, std::size_t first) {
    return Vec3{record.argFloat(first), record.argFloat(first + 1), record.argFloat(first + 2)};
}

// Both the storing of a read setting and its later lookup build their key here, so the two must
// keep the same form. Names are joined as they stand, which makes the lookup sensitive to case and
// blanks.
std::string settingName(const std::string& section, const std::string& key) { return section + "/" + key; }

// What the game answered of the player, kept for whoever tells of it (the player's ped and model,
// its mounts and weapon), whatever else the record means.
void readPlayerAnswers(const TraceRecord& record, PluginReading& now) {
    if (record.kind != RecordKind::native || record.result.empty()) return;
    if (record.is(Native::playerPed)) {
        now.player = record.resultInt(0);
    } else if (record.is(Native::entityModel) && record.argInt(0) == now.player) {
        now.playerModel = record.resultUnsigned(0);
    } else if (record.is(Native::pedMountB) && record.argInt(0) == now.player) {
        now.mount = record.resultInt(0);
    } else if (record.is(Native::pedMountA) && record.argInt(0) == now.player) {
        now.lastMount = record.resultInt(0);
    } else if (record.is(Native::heldWeaponEntity) && record.argInt(0) == now.player) {
        now.weaponObject = record.resultInt(0);
    }
}

PluginDeed nativeDeed(const TraceRecord& record, PluginReading& now) {
    using Kind = PluginDeed::Kind;
    PluginDeed deed;
    // Every answer read here is of a 32-bit type: the low half of its slot.
    const auto result = [&record]() { return record.resultUnsigned(0); };
    switch (record.native) {
        case Native::animDictLoaded:
            deed.kind = Kind::dictionaryWait;
            deed.on = result() == 0;
            if (now.sequence != Sequence::none) break;
            // Only the way in asks for the dictionary, first of all it does with the game.
            now.sequence = Sequence::wayIn;
            now.transformed = true;
            deed.step = SequenceStep::wayInBegins;
            break;
        case Native::effectAssetReady: return PluginDeed{.kind = Kind::effectAssetWait, .on = result() == 0};
        case Native::playTransformAnim: deed.kind = Kind::animationPlayed; break;
        case Native::fadeOutScreen:
        case Native::fadeInScreen:
            deed.kind = Kind::fade;
            deed.on = record.native == Native::fadeOutScreen;
            deed.value = record.argInt(0);
            if (!deed.on) {
                if (now.sequence == Sequence::wayBack) now.transformed = false;
                now.sequence = Sequence::none;
                deed.step = SequenceStep::ends;
            } else if (now.sequence == Sequence::none) {
                now.sequence = Sequence::wayBack;
                deed.step = SequenceStep::wayBackBegins;
            }
            break;
        case Native::startFireOnBone: {
            // The flames differ in size only.
            const float scale = record.argFloat(9);
            const bool body = std::fabs(scale - bodyFlameScale) < std::fabs(scale - muzzleFlameScale);
            (body ? now.bodyFlame : now.muzzleFlame) = record.resultInt(0);
            return PluginDeed{
                .kind = Kind::flameLit, .body = body, .handle = record.resultInt(0), .entity = record.argInt(1)};
        }
        case Native::drawOrangeLight: return PluginDeed{.kind = Kind::lightDrawn, .at = argPoint(record, 0)};
        case Native::literalText: {
            if (record.texts.empty()) break;
            const std::string& text = record.texts.back();
            std::int32_t drawn = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), drawn);
            if (text.empty() || error != std::errc{} || end != text.data() + text.size()) break;
            now.counter = drawn;
            return PluginDeed{.kind = Kind::counterDrawn, .value = drawn};
        }
        case Native::addExplosion:
            return PluginDeed{.kind = Kind::explosion,
                              .fireAmmo = record.argInt(3) == fireAmmoExplosionType,
                              .value = record.argInt(3),
                              .at = argPoint(record, 0)};
        case Native::shootBullet: return PluginDeed{.kind = Kind::bulletSpat, .at = argPoint(record, 3)};
        case Native::setPedFlag:
            if (record.argInt(1) != burningHoovesFlag) break;
            return PluginDeed{.kind = Kind::hooves, .on = record.argUnsigned(2) != 0, .handle = record.argInt(0)};
        case Native::playerIsInvincible: deed.kind = Kind::invincibilityAsked; break;
        case Native::modelKnown:
        case Native::modelUsable:
            return PluginDeed{.kind = Kind::modelChecked,
                              .on = result() != 0,
                              .model = record.argUnsigned(0),
                              .usability = record.native == Native::modelUsable};
        case Native::hashOfName:
            // The names the plug-in hashed are the models it knows by name.
            if (record.result.empty() || record.texts.empty()) break;
            now.modelNames[result()] = record.texts[0];
            return PluginDeed{.kind = Kind::nameHashed, .model = result()};
        case Native::makePlayerInvincible:
            return PluginDeed{.kind = Kind::invincibility, .on = record.argUnsigned(1) != 0};
        default: break;
    }
    return deed;
}

}  // namespace

PluginDeed PluginCalls::read(const TraceRecord& record) {
    readPlayerAnswers(record, now_);
    // The model read right after a post-switch step is the switch's check.
    if (record.kind == RecordKind::native) {
        const bool checksSwitch = afterPostSwitch_ && record.is(Native::entityModel);
        afterPostSwitch_ = record.is(Native::postSwitchIn) || record.is(Native::postSwitchOut);
        if (checksSwitch) return PluginDeed{.kind = PluginDeed::Kind::switchChecked, .model = record.resultUnsigned(0)};
    }
    if (record.is(Native::pedImpactPoint)) {
        // The plug-in asks for the player's position next, to see whether the impact is near.
        impactAsked_.reset();
        if (record.resultUnsigned(0) != 0 && !record.outs.empty() && record.outs[0].size() == 3) {
            impactAsked_ = Vec3{record.outFloat(0, 0), record.outFloat(0, 1), record.outFloat(0, 2)};
        }
        return {};
    }
    if (record.is(Native::entityPosition) && impactAsked_ && record.result.size() >= 3) {
        const float dx = impactAsked_->x - record.resultFloat(0);
        const float dy = impactAsked_->y - record.resultFloat(1);
        const float dz = impactAsked_->z - record.resultFloat(2);
        impactAsked_.reset();
        PluginDeed deed;
        if (!(dx * dx + dy * dy + dz * dz > impactRadiusSquared)) deed.kind = PluginDeed::Kind::impactRoll;
        return deed;
    }
    if (record.is(Native::isPedShooting)) {
        // Fire ammo asks whether the player shoots and, when the game says yes, casts the aim ray.
        shotUnanswered_ = record.argInt(0) == now_.player && record.resultUnsigned(0) != 0;
        return {};
    }
    if (record.is(Native::startShapeTest)) {
        const PluginDeed deed{.kind = PluginDeed::Kind::aimRayCast, .fireAmmo = shotUnanswered_};
        shotUnanswered_ = false;
        rayUnanswered_ = deed.fireAmmo;
        return deed;
    }
    if (record.is(Native::shapeTestResult)) {
        // The plug-in reads each ray's test once, at once: the first reading after a cast is its answer.
        if (!rayUnanswered_) return {};
        const PluginDeed deed{
            .kind = PluginDeed::Kind::aimRayAnswered, .on = record.outUnsigned(0, 0) != 0, .fireAmmo = *rayUnanswered_};
        rayUnanswered_.reset();
        return deed;
    }
    if (record.kind == RecordKind::native) return nativeDeed(record, now_);
    if (record.is(Event::fileStatus) && !record.args.empty()) {
        now_.settingsStatus = static_cast<std::uint32_t>(record.args[0]);
        now_.settingsPath = record.texts.empty() ? std::string() : record.texts[0];
    } else if (record.is(Event::profileRead) && record.args.size() > 1 && record.texts.size() > 1) {
        now_.settingsRead[settingName(record.texts[0], record.texts[1])] = static_cast<std::uint32_t>(record.args[1]);
    }
    return {};
}

std::uint32_t PluginCalls::setting(const char* section, const char* key, std::int32_t fallback) const {
    const auto found = now_.settingsRead.find(settingName(section, key));
    // The fallback is returned for a setting that no record has read yet, converted to unsigned:
    // -1 comes back as 4294967295.
    return found != now_.settingsRead.end() ? found->second : static_cast<std::uint32_t>(fallback);
}

std::string PluginCalls::startupStop() const {
    // The plug-in's script returns only when the settings file's status query fails for a reason
    // other than its absence.
    if (now_.settingsStatus == 0) return "the script returned";
    char message[256];
    platformErrorMessage(now_.settingsStatus, message, sizeof message);
    return "the settings file " + now_.settingsPath + " could not be looked at (error " +
           std::to_string(now_.settingsStatus) + ": " + message +
           "), so the keys do nothing until the game starts again";
}

}  // namespace sim
