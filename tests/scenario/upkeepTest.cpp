// The marks of the transformed state kept up frame by frame, and taken away in every untransformed
// frame: body and muzzle flames, light, invincibility, the mount's flag and the per-frame ped flag.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/traceQueries.h"
#include "tests/support/transformFixture.h"

using Native = sim::Native;

namespace {

// Shared helpers for the tests below. They keep no state of their own: each one reads the trace at
// the moment of the call, so the same helper gives a later answer after more frames or another
// toggle.
class UpkeepTest : public TransformTest {
protected:
    // The calls of a frame after the first one named `after`, at most `count` of them.
    std::vector<const sim::TraceRecord*> callsAfter(std::uint64_t frame, sim::Native after, std::size_t count) const {
        // Works on one frame only: it finds the first call that matches the marker and copies what
        // follows, so calls made earlier in that frame never reach the comparison. A marker that
        // is absent gives an empty list, which then fails the caller's check on names or size.
        const auto calls = callsInFrame(frame);
        auto it = std::find_if(calls.begin(), calls.end(), [after](const sim::TraceRecord* c) { return c->is(after); });
        if (it == calls.end()) {
            return {};
        }
        // Step past the marker itself, so that index 0 of the result is the call right after it.
        ++it;
        // The count is cut to what the frame still holds. With 26 asked for and 10 left, 10 come
        // back, and the iterator never passes the end.
        const auto end = it + static_cast<std::ptrdiff_t>(std::min(count, static_cast<std::size_t>(calls.end() - it)));
        return std::vector<const sim::TraceRecord*>(it, end);
    }

    // Searches the whole trace and takes the latest fade-in. After one full toggle that is the way
    // in's, after two the way out's, so call it straight after the toggle it is meant for.
    std::uint64_t lastFadeInFrame() const {
        const auto fadeIns = sim::named(sim::trace(), Native::fadeInScreen);
        if (fadeIns.empty()) {
            // Records a failure without leaving the test, since the fatal assertions cannot be
            // used in a function that returns a value. The 0 only lets the caller go on.
            ADD_FAILURE() << "no fade-in yet";
            return 0;
        }
        return fadeIns.back()->frame;
    }

    // Narrows the first result slot to the signed 32-bit form in which the script state keeps its
    // handles, so the two can be compared directly. A record without a result makes at() throw.
    static int handleResult(const sim::TraceRecord* call) { return static_cast<std::int32_t>(call->result.at(0)); }

    // Each flame start since a mark, by the entity it burns on.
    std::vector<int> flameEntitiesSince(std::size_t from) const {
        // Entities are kept in call order with repeats, so comparing with {player, weapon} checks
        // three things at once: who burns, that each flame was started once, and that the body
        // flame came before the muzzle flame.
        std::vector<int> entities;
        for (const sim::TraceRecord* call : callsNamedSince(from, Native::startFireOnBone)) {
            entities.push_back(call->argInt(1));
        }
        return entities;
    }

    // May be called in the middle of a test: settings written while transformed take effect in the
    // frames run afterwards, with no new startGame().
    void writeSettings(const std::string& settings) { sim::putFile("Cinderhoof.ini", settingsText("", settings)); }
};

// The 26 calls of one upkeep pass when no flame is live, the player is not yet invincible, no
// mount exists and no weapon is out. Order matters, and the first test picks calls out by
// position: 6 starts the fire, 9 reads the bone, 14 gives invincibility, 22 asks for a weapon and
// 25 sets the frame flag. Inserting a call here shifts those numbers.
const std::vector<Native> upkeepWithoutMountOrWeapon = {
    Native::loopedEffectExists, Native::hashOfName,
    Native::effectAssetReady,   Native::effectAssetReady,
    Native::selectEffectAsset,  Native::playerPed,
    Native::startFireOnBone,    Native::setEffectFloat,  // body flame
    Native::playerPed,          Native::pedBonePosition,
    Native::drawOrangeLight,  // light
    Native::playerIndex,        Native::playerIsInvincible,
    Native::playerIndex,        Native::makePlayerInvincible,  // invincibility
    Native::playerPed,          Native::pedMountA,
    Native::playerPed,          Native::pedMountB,
    Native::entityExists,       Native::entityExists,
    Native::playerPed,          Native::pedHasWeaponOut,
    Native::loopedEffectExists,  // muzzle, unarmed
    Native::playerPed,          Native::setPedFrameFlag};

// The shortest clean-up: only questions, no changes. Both flame handles are not live, so nothing
// is stopped; the player is not invincible, so nothing is cleared; and neither mount exists, so no
// flag is written.
const std::vector<Native> cleanUpWithoutMount = {
    Native::loopedEffectExists, Native::loopedEffectExists, Native::playerIndex, Native::playerIsInvincible,
    Native::playerPed,          Native::pedMountA,          Native::playerPed,   Native::pedMountB,
    Native::entityExists,       Native::entityExists};

}  // namespace

// Compares the calls behind the fade-in with the full expected list, then checks arguments by
// position, and last looks at the simulated world to see that the calls had their effect.
TEST_F(UpkeepTest, TheUpkeepStartsTheBodyFlameUnderTheFadeInInTheSameIterationAsTheWayIn) {
    startGame();
    toggleFully();
    const std::uint64_t frame = lastFadeInFrame();
    const auto calls = callsAfter(frame, Native::fadeInScreen, upkeepWithoutMountOrWeapon.size());
    // Must be fatal: everything below indexes into this list and would read past its end if the
    // frame were shorter.
    ASSERT_EQ(namesOf(calls), upkeepWithoutMountOrWeapon);

    const int ped = world().player;
    EXPECT_EQ(calls[0]->argInt(0), 0) << "the handle from load, which is not live";
    EXPECT_EQ(calls[1]->texts.at(0), "core");
    EXPECT_EQ(calls[2]->argUnsigned(0), hashOf("core"));
    EXPECT_EQ(calls[4]->texts.at(0), "core");
    const sim::TraceRecord& fire = *calls[6];
    ASSERT_EQ(fire.args.size(), 13u);
    EXPECT_EQ(fire.texts.at(0), "fire_wrecked_car_vent");
    EXPECT_EQ(fire.argInt(1), ped);
    // Zero-based arguments 2 to 7 of the fire call. The 90.0 at i = 4 is therefore argument 6,
    // which the failure message counts from one and reports as 7.
    const float placement[] = {0.0f, 0.0f, 0.0f, 0.0f, 90.0f, 0.0f};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(fire.argFloat(2 + i), placement[i]) << "argument " << 3 + i;
    }
    // The raw slot is compared here; further down the same number is checked as the bone stored on
    // the running effect, which shows that it arrived as the bone.
    EXPECT_EQ(fire.args[8], 117u);
    EXPECT_EQ(fire.argFloat(9), 0.7f);
    EXPECT_EQ(fire.args[10], 0u);
    EXPECT_EQ(fire.args[11], 0u);
    EXPECT_EQ(fire.args[12], 0u);
    EXPECT_EQ(scriptState.bodyFlame, handleResult(&fire));
    EXPECT_EQ(calls[7]->argInt(0), scriptState.bodyFlame);
    EXPECT_EQ(calls[7]->argFloat(1), 0.35f);

    const sim::LoopedEffect& flame = effect(scriptState.bodyFlame);
    EXPECT_TRUE(flame.live);
    EXPECT_EQ(flame.entity, ped);
    EXPECT_EQ(flame.bone, 117);
    EXPECT_EQ(flame.alpha, 0.35f);
    // Equal ticks mean that no wait lies between the fade-in and the flame, so the flame does not
    // wait for the fade to finish.
    EXPECT_EQ(fire.tick, named(trace(), Native::fadeInScreen).back()->tick) << "started as the 5000 ms fade-in begins";

    EXPECT_EQ(calls[9]->argInt(0), ped);
    EXPECT_EQ(calls[9]->args[1], 57278u);
    EXPECT_EQ(calls[22]->args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(ped), 0xFFFFFFFFull}))
        << "any kind of weapon: -1, zero-extended";
    EXPECT_EQ(calls[14]->args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(world().playerId), 1}));
    EXPECT_EQ(calls[25]->args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(ped), 245, 1}));

    // What the game shows in the frame after: the light at the chest bone, invincibility, flag 245.
    ASSERT_EQ(world().lights.size(), 1u);
    const sim::Light& light = world().lights[0];
    const Vec3 chest = sim::bonePosition(player(), 57278);
    EXPECT_EQ(light.position.x, chest.x);
    EXPECT_EQ(light.position.y, chest.y);
    EXPECT_EQ(light.position.z, chest.z);
    EXPECT_EQ(std::vector<int>({light.red, light.green, light.blue}), std::vector<int>({229, 78, 22}));
    EXPECT_EQ(light.range, 2.0f);
    EXPECT_EQ(light.intensity, 1.0f);
    EXPECT_TRUE(world().playerInvincible);
    // Counted rather than merely found, so a flag that piled up from frame to frame would be
    // noticed as well.
    EXPECT_EQ(std::count(player().frameFlags.begin(), player().frameFlags.end(), 245), 1);
}

// Two halves: first nothing is disturbed, and only the one-frame marks are renewed; then the flame
// and the invincibility are taken away behind the script's back, and a single frame has to restore
// both.
TEST_F(UpkeepTest, MarksTheGameTakesAwayComeBackOnTheNextFrame) {
    startGame();
    toggleFully();
    const int firstFlame = scriptState.bodyFlame;
    std::size_t from = mark();
    sim::runFrames(5);
    EXPECT_TRUE(callsNamedSince(from, Native::startFireOnBone).empty()) << "a live flame is left running";
    EXPECT_TRUE(callsNamedSince(from, Native::makePlayerInvincible).empty()) << "nothing is called while invincible";
    EXPECT_EQ(callsNamedSince(from, Native::drawOrangeLight).size(), 5u) << "the light lasts one frame";
    EXPECT_EQ(callsNamedSince(from, Native::setPedFrameFlag).size(), 5u);

    sim::endEffect(world(), firstFlame);
    world().playerInvincible = false;
    // A fresh mark, so that the count below covers the one repairing frame and not the five quiet
    // ones.
    from = mark();
    sim::runFrames(1);
    const auto restarts = callsNamedSince(from, Native::startFireOnBone);
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0]->argInt(1), world().player);
    // The restart has to store the new handle. Were the dead one kept, the next frame would find
    // it not live and start yet another flame.
    EXPECT_NE(scriptState.bodyFlame, firstFlame);
    EXPECT_TRUE(effect(scriptState.bodyFlame).live);
    EXPECT_EQ(effect(scriptState.bodyFlame).alpha, 0.35f);
    EXPECT_TRUE(world().playerInvincible);
}

TEST_F(UpkeepTest, AnEffectAssetThatIsNotReadyHoldsTheRestOfTheFrameUntilItIs) {
    // With -1 the asset stays unready for as long as this entry stands, so the script remains in
    // its waiting loop until the test changes the value.
    world().effectAssetReadyFrames[hashOf("core")] = -1;
    startGame();
    toggleFully();
    const std::uint64_t fadeInFrame = lastFadeInFrame();
    const auto readsBefore = sim::profileReadCount();
    sim::runFrames(20);
    // Begins one frame after the fade-in, because that frame also holds the calls of the way in.
    // From then on each frame must consist of a single readiness question: the script is held
    // inside the iteration and does not start a new one.
    for (std::uint64_t frame = fadeInFrame + 1; frame <= sim::hostFrame(); ++frame) {
        ASSERT_EQ(namesOf(callsInFrame(frame)), std::vector<Native>{Native::effectAssetReady}) << "frame " << frame;
    }
    EXPECT_TRUE(world().lights.empty());
    EXPECT_EQ(sim::profileReadCount(), readsBefore) << "no setting read and no key tested while waiting";

    // Ready from the next host frame on, so the single frame run below is the one in which the
    // wait ends.
    world().effectAssetReadyFrames[hashOf("core")] = static_cast<int>(sim::hostFrame() + 1);
    sim::runFrames(1);
    // The iteration goes on from the middle. There is no new flame check and no new hash of the
    // name, since both were done before the wait; the first question ends the wait and the second
    // one comes before the asset is selected.
    const std::vector<Native> resumed = {Native::effectAssetReady, Native::effectAssetReady, Native::selectEffectAsset,
                                         Native::playerPed,        Native::startFireOnBone,  Native::setEffectFloat,
                                         Native::playerPed,        Native::pedBonePosition,  Native::drawOrangeLight};
    const auto calls = callsInFrame(sim::hostFrame());
    // Guards the slice below, which takes resumed.size() elements from the front. Later calls of
    // the frame are left out of the comparison.
    ASSERT_GE(calls.size(), resumed.size());
    EXPECT_EQ(namesOf(std::vector<const sim::TraceRecord*>(
                  calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(resumed.size()))),
              resumed);
    EXPECT_TRUE(effect(scriptState.bodyFlame).live);
    EXPECT_EQ(world().lights.size(), 1u);
    EXPECT_GT(sim::profileReadCount(), readsBefore) << "the rest of that iteration ran";
}

// Goes through one muzzle flame's life: started on the weapon's bone, stopped once when the weapon
// is put away, and replaced by a flame with a new handle when it is drawn again.
TEST_F(UpkeepTest, HolsteringStopsTheMuzzleFlameOnThatFrameAndDrawingStartsANewOne) {
    startGame();
    const int weapon = giveWeapon();
    const std::size_t from = mark();
    toggleFully();

    ASSERT_EQ(flameEntitiesSince(from), (std::vector<int>{world().player, weapon}));
    ASSERT_EQ(callsNamedSince(from, Native::entityBoneIndex).size(), 1u);
    // The records are copied, not pointed to, so the values stay good whatever later frames add to
    // the trace. The last fire start is the muzzle's, as the check on the entity order has just
    // shown.
    const sim::TraceRecord muzzleStart = *callsNamedSince(from, Native::startFireOnBone).back();
    const sim::TraceRecord boneQuery = *callsNamedSince(from, Native::entityBoneIndex).back();
    const auto weaponQueries = callsNamedSince(from, Native::heldWeaponEntity);
    ASSERT_FALSE(weaponQueries.empty());
    EXPECT_EQ(weaponQueries.back()->args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(world().player), 0}));
    EXPECT_EQ(boneQuery.argInt(0), weapon);
    EXPECT_EQ(boneQuery.texts.at(1), "gun_muzzle");
    // All six placement values are zero here, unlike the body flame with its 90.0.
    for (std::size_t i = 2; i < 8; ++i) {
        EXPECT_EQ(muzzleStart.argFloat(i), 0.0f) << "argument " << i + 1;
    }
    EXPECT_EQ(muzzleStart.argInt(8), 14) << "the muzzle bone's index on the weapon";
    EXPECT_EQ(muzzleStart.argFloat(9), 0.1f);
    EXPECT_EQ(callsNamedSince(from, Native::setEffectFloat).size(), 1u) << "no float is set on the muzzle flame";
    const int muzzle = scriptState.muzzleFlame;
    EXPECT_EQ(muzzle, handleResult(&muzzleStart));
    EXPECT_EQ(effect(muzzle).entity, weapon);
    // Still at 1.0 because the only float set since the mark was the body flame's 0.35.
    EXPECT_EQ(effect(muzzle).alpha, 1.0f);

    player().armed = false;
    std::size_t now = mark();
    sim::runFrames(1);
    const auto stops = callsNamedSince(now, Native::stopLoopedEffect);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0]->args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(muzzle), 0}));
    EXPECT_FALSE(effect(muzzle).live);
    EXPECT_EQ(scriptState.muzzleFlame, muzzle) << "the stopped handle stays stored";
    // The mark is not renewed, so the count spans four holstered frames and must still be one: the
    // stored handle is asked about each time, but only a live flame is stopped.
    sim::runFrames(3);
    EXPECT_EQ(callsNamedSince(now, Native::stopLoopedEffect).size(), 1u)
        << "a flame that is not live is not stopped again";

    player().armed = true;
    now = mark();
    sim::runFrames(1);
    // Only the weapon appears, because the body flame ran on through the holstering and needed no
    // restart.
    EXPECT_EQ(flameEntitiesSince(now), std::vector<int>{weapon});
    EXPECT_NE(scriptState.muzzleFlame, muzzle);
    EXPECT_TRUE(effect(scriptState.muzzleFlame).live);
}

// The upkeep asks whether the stored flame is live, not which weapon it burns on. Changing weapons
// without holstering therefore leaves the flame behind on the old one, and the new weapon gets a
// flame only once the old flame has ended.
TEST_F(UpkeepTest, ALiveMuzzleFlameStaysOnTheOldWeaponUntilTheGameEndsIt) {
    startGame();
    const int oldWeapon = giveWeapon();
    toggleFully();
    const int muzzle = scriptState.muzzleFlame;
    const int newWeapon = giveWeapon();
    std::size_t from = mark();
    sim::runFrames(5);
    EXPECT_TRUE(flameEntitiesSince(from).empty());
    EXPECT_TRUE(callsNamedSince(from, Native::stopLoopedEffect).empty());
    EXPECT_TRUE(effect(muzzle).live);
    EXPECT_EQ(effect(muzzle).entity, oldWeapon);

    world().entities.erase(oldWeapon);  // the game ends the flame with its weapon
    from = mark();
    sim::runFrames(1);
    EXPECT_FALSE(effect(muzzle).live);
    EXPECT_EQ(flameEntitiesSince(from), std::vector<int>{newWeapon});
}

TEST_F(UpkeepTest, AWeaponEntityThatDoesNotExistStartsNoFlame) {
    startGame();
    // Adding an entity and erasing it gives a handle that was really issued but no longer refers
    // to anything, a different case from plain 0.
    const int gone = sim::addEntity(world(), sim::EntityKind::Object, hashOf("w_revolver_cattleman01"), Vec3{}).handle;
    world().entities.erase(gone);
    player().armed = true;
    const std::size_t from = mark();
    toggleFully();
    // Both kinds of bad handle are held for three frames each. The mark was set before the toggle,
    // so the body flame's own start belongs in the expected list.
    for (const int missing : {0, gone}) {
        player().weaponObject = missing;
        sim::runFrames(3);
    }
    EXPECT_EQ(flameEntitiesSince(from), std::vector<int>{world().player}) << "the body flame only";
    // The existence check comes before the bone lookup, so not even the bone is asked for.
    EXPECT_TRUE(callsNamedSince(from, Native::entityBoneIndex).empty());

    const int weapon = giveWeapon();
    const std::size_t now = mark();
    sim::runFrames(1);
    EXPECT_EQ(flameEntitiesSince(now), std::vector<int>{weapon}) << "asked afresh every frame";
}

// The weapon is made without the muzzle bone, so the lookup gives -1. The script hands that
// straight to the fire call, and the simulated game still starts a live flame.
TEST_F(UpkeepTest, AMissingMuzzleBoneIndexIsPassedOnUnchecked) {
    startGame();
    const int weapon = giveWeapon(false);
    const std::size_t from = mark();
    toggleFully();
    const auto starts = callsNamedSince(from, Native::startFireOnBone);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1]->argInt(1), weapon);
    EXPECT_EQ(starts[1]->args[8], 0x00000000FFFFFFFFull) << "-1, zero-extended";
    EXPECT_TRUE(effect(scriptState.muzzleFlame).live);
}

// With the switch off, neither holstering nor drawing touches a flame that is already burning. The
// clean-up does not look at the switch, so the way out still stops it.
TEST_F(UpkeepTest, MuzzleFireAtZeroLeavesTheMuzzleFlameAloneUntilTheWayOutStopsIt) {
    startGame();
    giveWeapon();
    toggleFully();
    const int muzzle = scriptState.muzzleFlame;
    writeSettings("Muzzle Fire=0\r\n");
    // Three frames unarmed, where the muzzle step would have stopped the flame, then three frames
    // armed.
    player().armed = false;
    const std::size_t from = mark();
    sim::runFrames(3);
    player().armed = true;
    sim::runFrames(3);
    EXPECT_TRUE(callsNamedSince(from, Native::pedHasWeaponOut).empty()) << "the muzzle step is skipped whole";
    EXPECT_TRUE(callsNamedSince(from, Native::stopLoopedEffect).empty());
    EXPECT_TRUE(flameEntitiesSince(from).empty());
    EXPECT_TRUE(effect(muzzle).live);

    toggleFully();
    const auto stops = callsNamedSince(from, Native::stopLoopedEffect);
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(stops.back()->argInt(0), muzzle);
    EXPECT_EQ(stops.back()->frame, lastFadeInFrame()) << "by the clean-up of the way out's iteration";
    EXPECT_FALSE(effect(muzzle).live);
}

TEST_F(UpkeepTest, HoovesFireAtZeroNeitherSetsNorClearsTheMountFlagUntilTheWayOut) {
    const int horse = addHorse();
    player().mount = horse;
    startGame();
    toggleFully();
    EXPECT_TRUE(entity(horse).configFlags.at(207));

    writeSettings("Hooves Fire=0\r\n");
    const std::size_t from = mark();
    // The flag is forced to each value in turn, and the frames must leave it as it was. True comes
    // last on purpose: the flag is then still set when the way out begins, so finding it false
    // afterwards proves a real clearing.
    for (const bool byTheGame : {false, true}) {
        entity(horse).configFlags[207] = byTheGame;
        sim::runFrames(3);
        EXPECT_EQ(entity(horse).configFlags.at(207), byTheGame);
    }
    // Not even the mounts are asked for, so the switch is tested before the step's first call.
    EXPECT_TRUE(callsNamedSince(from, Native::pedMountA).empty());
    EXPECT_TRUE(callsNamedSince(from, Native::setPedFlag).empty());

    toggleFully();
    EXPECT_FALSE(entity(horse).configFlags.at(207)) << "cleared by the clean-up after the way out";
}

namespace {

// "Muzzle Fire" and "Hooves Fire" read through the profile rules: missing or empty counts as 1.
struct SwitchText {
    // One settings text drives both switches, and `on` is the result expected of both. In the
    // nonzero case 7 and -1 both count as on; only 0 turns a step off.
    const char* name;
    const char* settings;
    bool on;
};

// GoogleTest finds this through the argument's namespace and prints the case name in failures
// instead of the struct's raw bytes, so it has to stay in the same namespace as the struct.
void PrintTo(const SwitchText& testCase, std::ostream* out) { *out << testCase.name; }

// WithParamInterface adds only GetParam(). The test base comes once, through UpkeepTest, so its
// helpers remain usable.
class SwitchTextTest : public UpkeepTest, public ::testing::WithParamInterface<SwitchText> {};

}  // namespace

TEST_P(SwitchTextTest, DecidesTheMuzzleFlameAndTheMountFlag) {
    // Written before startGame(), so the switches already hold when the first transformation
    // begins.
    writeSettings(GetParam().settings);
    const int horse = addHorse();
    player().lastMount = horse;
    startGame();
    const int weapon = giveWeapon();
    const std::size_t from = mark();
    toggleFully();
    const auto entities = flameEntitiesSince(from);
    EXPECT_EQ(std::count(entities.begin(), entities.end(), weapon), GetParam().on ? 1 : 0);
    EXPECT_EQ(entity(horse).configFlags[207], GetParam().on);
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Settings, SwitchTextTest,
                         ::testing::Values(SwitchText{"missing", "", true},
                                           SwitchText{"empty", "Muzzle Fire=\r\nHooves Fire=\r\n", true},
                                           SwitchText{"nonzero", "Muzzle Fire=7\r\nHooves Fire=-1\r\n", true},
                                           SwitchText{"zero", "Muzzle Fire=0\r\nHooves Fire=0\r\n", false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

namespace {

// Which mount gets flag 207: the last mount when it exists, else the current one, else none.
enum class Mount { None, First, Second, Gone };

// `last` and `current` are what the two mount natives are set up to report; `flagged` is the horse
// expected to be chosen from them.
struct MountCase {
    const char* name;
    Mount last;
    Mount current;
    Mount flagged;
};

void PrintTo(const MountCase& testCase, std::ostream* out) { *out << testCase.name; }

class MountRuleTest : public UpkeepTest, public ::testing::WithParamInterface<MountCase> {
protected:
    // Filled in by the test body, because horses can only be added to a running fixture's world.
    // handleOf() gives 0 for all of them until then.
    int first = 0;
    int second = 0;
    int gone = 0;

    // None becomes 0, the handle for no mount, while Gone gives a nonzero handle whose entity has
    // been erased. The rule must pass over both.
    int handleOf(Mount mount) const {
        switch (mount) {
            case Mount::First: return first;
            case Mount::Second: return second;
            case Mount::Gone: return gone;
            case Mount::None: break;
        }
        return 0;
    }

    // Checks both living horses, so a flag on the wrong one is caught too. When the expected mount
    // is None, neither horse matches and both are held to `onOther`: in the case "neither",
    // (false, true) means both flags are still set.
    void expectFlags(bool onFlagged, bool onOther) {
        for (const Mount horse : {Mount::First, Mount::Second}) {
            const bool expected = horse == GetParam().flagged ? onFlagged : onOther;
            EXPECT_EQ(entity(handleOf(horse)).configFlags[207], expected)
                << (horse == Mount::First ? "first" : "second");
        }
    }
};

}  // namespace

TEST_P(MountRuleTest, TheFlagGoesToTheLastMountWhenItExistsElseToTheCurrentOne) {
    first = addHorse();
    second = addHorse();
    gone = addHorse();
    world().entities.erase(gone);
    player().lastMount = handleOf(GetParam().last);
    player().mount = handleOf(GetParam().current);
    // Both flags start set, so that the clean-up's clearing shows, and shows on which horse.
    for (const int horse : {first, second}) {
        entity(horse).configFlags[207] = true;
    }
    startGame();
    expectFlags(false, true);  // the clean-up of the first frame clears it on one mount only

    toggleFully();
    // The toggle has already run upkeep and may have set a flag. Resetting both makes the result
    // below the work of the next frame alone.
    for (const int horse : {first, second}) {
        entity(horse).configFlags[207] = false;
    }
    const std::size_t from = mark();
    sim::runFrames(1);
    expectFlags(true, false);
    const auto sets = callsNamedSince(from, Native::setPedFlag);
    if (GetParam().flagged == Mount::None) {
        EXPECT_TRUE(sets.empty());
    } else {
        ASSERT_EQ(sets.size(), 1u);
        EXPECT_EQ(sets[0]->args,
                  (std::vector<std::uint64_t>{static_cast<std::uint32_t>(handleOf(GetParam().flagged)), 207, 1}));
    }
}

// "lastGone" tells existence from a mere nonzero handle: the last mount's handle is not 0, yet the
// flag has to go to the second horse.
INSTANTIATE_TEST_SUITE_P(Mounts, MountRuleTest,
                         ::testing::Values(MountCase{"both", Mount::First, Mount::Second, Mount::First},
                                           MountCase{"lastOnly", Mount::First, Mount::None, Mount::First},
                                           MountCase{"currentOnly", Mount::None, Mount::Second, Mount::Second},
                                           MountCase{"lastGone", Mount::Gone, Mount::Second, Mount::Second},
                                           MountCase{"neither", Mount::Gone, Mount::None, Mount::None}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The choice of mount is made anew in each frame and not remembered from the transformation, so
// one frame after the last mount is erased the current one carries the flag.
TEST_F(UpkeepTest, AMountThatDisappearsBetweenFramesHandsTheFlagToTheOther) {
    const int last = addHorse();
    const int current = addHorse();
    player().lastMount = last;
    player().mount = current;
    startGame();
    toggleFully();
    EXPECT_TRUE(entity(last).configFlags[207]);
    EXPECT_FALSE(entity(current).configFlags[207]);

    world().entities.erase(last);
    sim::runFrames(1);
    EXPECT_TRUE(entity(current).configFlags[207]);
}

TEST_F(UpkeepTest, AMountNeitherNativeReturnsAtTheCleanUpKeepsTheFlag) {
    const int horse = addHorse();
    player().lastMount = horse;
    startGame();
    toggleFully();
    ASSERT_TRUE(entity(horse).configFlags[207]);
    player().lastMount = 0;  // the player walked away; the horse is still in the world
    // Marked before the way out, so the empty list below covers the way out's own clean-up and the
    // five frames after it. The script stores no handle of the horse it flagged; it can clear only
    // a mount that the natives still report.
    const std::size_t from = mark();
    toggleFully();
    sim::runFrames(5);
    EXPECT_TRUE(entity(horse).configFlags[207]);
    EXPECT_TRUE(callsNamedSince(from, Native::setPedFlag).empty());
}

// startGame() leaves the trace at a frame in which the clean-up has already run. Both flame
// handles are still 0 there, and they are asked about all the same.
TEST_F(UpkeepTest, TheCleanUpRunsFromTheFirstFrameAfterLoad) {
    startGame();
    const auto calls = callsInFrame(sim::hostFrame());
    ASSERT_EQ(namesOf(calls), cleanUpWithoutMount);
    EXPECT_EQ(calls[0]->argInt(0), 0);
    EXPECT_EQ(calls[1]->argInt(0), 0);
}

TEST_F(UpkeepTest, InvincibilityGivenByAnythingElseIsClearedOnTheNextFrame) {
    // An index other than 0, so that the argument check below cannot pass on a default value.
    world().playerId = 3;
    startGame();
    std::size_t from = mark();
    sim::runFrames(3);
    // The clearing call depends on the question before it: a player who is not invincible costs no
    // call.
    EXPECT_TRUE(callsNamedSince(from, Native::makePlayerInvincible).empty());

    world().playerInvincible = true;
    from = mark();
    sim::runFrames(1);
    EXPECT_FALSE(world().playerInvincible);
    const auto clears = callsNamedSince(from, Native::makePlayerInvincible);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0]->args, (std::vector<std::uint64_t>{3, 0}));
}

TEST_F(UpkeepTest, TheMountFlagIsClearedInEveryUntransformedFrame) {
    const int horse = addHorse();
    player().mount = horse;
    startGame();
    sim::runFrames(4);
    const auto clears = named(trace(), Native::setPedFlag);
    // One clear from the frame startGame() runs and four from the frames after it. The flag is
    // written without first asking whether it is set, unlike invincibility.
    ASSERT_EQ(clears.size(), 5u);
    for (const sim::TraceRecord* clear : clears) {
        EXPECT_EQ(clear->args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(horse), 207, 0}));
    }
    entity(horse).configFlags[207] = true;
    sim::runFrames(1);
    EXPECT_FALSE(entity(horse).configFlags[207]);
}

TEST_F(UpkeepTest, TheWayOutsIterationStopsBothFlamesWhenTheyAreLive) {
    // The switch never takes, so the body flame's ped lives on into the way out.
    world().models[hashOf("cinder_hoof")].takes = false;
    startGame();
    giveWeapon();
    toggleFully();
    const int body = scriptState.bodyFlame;
    const int muzzle = scriptState.muzzleFlame;
    ASSERT_TRUE(effect(body).live);
    ASSERT_TRUE(effect(muzzle).live);

    toggleFully();
    // Eight calls reach just past the invincibility step. Compared with the quiet clean-up, each
    // flame question is now followed by a stop and the invincibility question by a clear.
    const auto calls = callsAfter(lastFadeInFrame(), Native::fadeInScreen, 8);
    const std::vector<Native> expected = {Native::loopedEffectExists, Native::stopLoopedEffect,
                                          Native::loopedEffectExists, Native::stopLoopedEffect,
                                          Native::playerIndex,        Native::playerIsInvincible,
                                          Native::playerIndex,        Native::makePlayerInvincible};
    ASSERT_EQ(namesOf(calls), expected);
    EXPECT_EQ(calls[1]->args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(body), 0}));
    EXPECT_EQ(calls[3]->args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(muzzle), 0}));
    EXPECT_EQ(calls[7]->argInt(1), 0);
    EXPECT_FALSE(effect(body).live);
    EXPECT_FALSE(effect(muzzle).live);
    EXPECT_FALSE(world().playerInvincible);
    EXPECT_EQ(scriptState.bodyFlame, body) << "a stop leaves the handles in place";
    EXPECT_EQ(scriptState.muzzleFlame, muzzle);
}

// The counterpart of the test above: here the switch of model takes, the first ped goes and its
// flame with it. The clean-up then finds the body handle not live and stops only the muzzle flame
// on the weapon, which survived.
TEST_F(UpkeepTest, AfterAnOrdinaryWayOutTheBodyFlameHasEndedWithItsPed) {
    startGame();
    giveWeapon();
    toggleFully();
    const int body = scriptState.bodyFlame;
    const int muzzle = scriptState.muzzleFlame;
    const std::size_t from = mark();
    toggleFully();
    EXPECT_FALSE(effect(body).live);
    const auto stops = callsNamedSince(from, Native::stopLoopedEffect);
    ASSERT_EQ(stops.size(), 1u) << "only the muzzle flame was still live";
    EXPECT_EQ(stops[0]->argInt(0), muzzle);
}

// In, out and in again. The handles read after the way out are those of ended flames, and since
// they are never reset, the second way in has to see by the existence check that they are dead
// before it starts new ones.
TEST_F(UpkeepTest, ANewTransformationStartsNewFlamesInPlaceOfTheStaleHandles) {
    startGame();
    giveWeapon();
    toggleFully();
    toggleFully();
    const int oldBody = scriptState.bodyFlame;
    const int oldMuzzle = scriptState.muzzleFlame;
    toggleFully();
    const auto calls = callsAfter(lastFadeInFrame(), Native::fadeInScreen, 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]->argInt(0), oldBody) << "the stale handle is asked about first";
    EXPECT_NE(scriptState.bodyFlame, oldBody);
    EXPECT_NE(scriptState.muzzleFlame, oldMuzzle);
    EXPECT_TRUE(effect(scriptState.bodyFlame).live);
    EXPECT_TRUE(effect(scriptState.muzzleFlame).live);
}
