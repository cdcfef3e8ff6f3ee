// The transformation sequence through the real loop: its waits on the virtual clock, the natives of
// each direction in order, the model slots, and what happens when the model does not switch.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/simSteps.h"
#include "tests/support/traceQueries.h"
#include "tests/support/transformFixture.h"

using Native = sim::Native;

namespace {

// The upper 32 bits of both values are non-zero, 1 here and 0xFFFFFFFF in the second. A written
// hash clears them, so a restore that put back just the low 32 bits would fail the comparison.
constexpr std::uint64_t firstSlotBefore = 0x000000010000002Aull;  // the default world's contents
constexpr std::uint64_t secondSlotBefore = 0xFFFFFFFF00000007ull;

// These helpers read the recorded trace after the frames have run. The parameterised suites
// further down derive from this class to share them.
class TransformationTest : public TransformTest {
protected:
    // The script-global pointers asked for since a mark, as their indices in order.
    // The indexes of the global pointers asked for, from the events' arguments.
    std::vector<std::uint32_t> globalsAskedSince(std::size_t from) const {
        // `from` is a position in the trace's records, taken with mark() before the toggle under
        // test. Order and repeats are kept, so comparing with a whole list also proves how often
        // each global was asked for.
        std::vector<std::uint32_t> asked;
        const auto& records = sim::trace().records;
        for (std::size_t i = from; i < records.size(); ++i) {
            if (records[i].is(sim::Event::globalPtr)) {
                asked.push_back(records[i].argUnsigned(0));
            }
        }
        return asked;
    }

    // The tick of the sequence's first native: the toggle frame's first call.
    std::uint32_t startTick(std::uint64_t frame) const {
        // Elapsed times are measured from this tick, so `frame` has to be the one beginToggle() or
        // toggleFully() returned. An empty frame is reported and gives 0, because front() on an
        // empty vector is undefined and a fatal ASSERT cannot be used in a function that returns a
        // value.
        const auto calls = callsInFrame(frame);
        if (calls.empty()) {
            ADD_FAILURE() << "no native call in frame " << frame;
            return 0;
        }
        return calls.front()->tick;
    }

    // The last call of a native; a blank record, and a failure, when there was none.
    const sim::TraceRecord& lastCall(Native name) const {
        // The result is a reference, so the blank record must outlive the call. Being static, it
        // lets a test with a missing native go on to its other checks after the failure is noted.
        static const sim::TraceRecord none;
        const auto calls = sim::named(sim::trace(), name);
        if (calls.empty()) {
            ADD_FAILURE() << "no call of " << sim::nativeRow(name).wrapper;
            return none;
        }
        return *calls.back();
    }

    // The unsigned conversion fills the upper half with zeros: 0x80000001 becomes
    // 0x0000000080000001. Passing through a signed type would give 0xFFFFFFFF80000001 instead.
    static std::uint64_t zeroExtended(std::uint32_t hash) { return hash; }
};

// Compared as a whole list, so a test that expects it requires each global to be asked for exactly
// once, first slot before second.
const std::vector<std::uint32_t> bothModelGlobals = {40, 1935630};

}  // namespace

// The test checks each wait as the tick difference between the natives on either side of it, then
// the total: 2500 + 2500 + 2000 + 2500 = 9500 ms on top of the three loading frames.
TEST_F(TransformationTest, WayInWaitsDictionaryFramesThen2500_2500_2000_2500ms) {
    world().animDictionaries[dictionary].loadFrames = 3;
    startGame();
    const std::uint64_t start = beginToggle();
    sim::runFrames(50);
    EXPECT_TRUE(scriptState.transformed) << "set at the start of the way in, before any wait";
    finishSequence();

    // The first native runs in the toggle frame, before the dictionary wait, so the loading frames
    // count towards times measured from t0.
    const std::uint32_t t0 = startTick(start);
    EXPECT_EQ(lastCall(Native::playTransformAnim).frame, start + 3) << "three frames spent loading the dictionary";
    EXPECT_EQ(lastCall(Native::playTransformAnim).tick - t0, 3 * sim::frameMs());
    EXPECT_EQ(lastCall(Native::fadeOutScreen).tick - lastCall(Native::playTransformAnim).tick, 2500u);
    EXPECT_EQ(lastCall(Native::stopPedTasks).tick - lastCall(Native::fadeOutScreen).tick, 2500u);
    EXPECT_EQ(lastCall(Native::postSwitchIn).tick - lastCall(Native::stopPedTasks).tick, 2000u);
    EXPECT_EQ(lastCall(Native::pedMaxHealth).tick - lastCall(Native::postSwitchIn).tick, 2500u);
    EXPECT_EQ(lastCall(Native::fadeInScreen).tick - t0, 3 * sim::frameMs() + 9500u);

    // The fade-in is not waited for: the upkeep follows it in the same frame.
    const auto fadeInFrame = callsInFrame(lastCall(Native::fadeInScreen).frame);
    const auto fadeIn = std::find_if(fadeInFrame.begin(), fadeInFrame.end(),
                                     [](const sim::TraceRecord* call) { return call->is(Native::fadeInScreen); });
    // The next line dereferences the call after the fade-in, so the test must stop here if the
    // fade-in was the frame's last call.
    ASSERT_NE(fadeIn + 1, fadeInFrame.end());
    EXPECT_TRUE((*(fadeIn + 1))->is(Native::loopedEffectExists));
}

// The ped starts at 120 health and the new model's maximum is 900, so the healing and the source
// of its value both show in the result.
TEST_F(TransformationTest, WayInStoresTheModelFirstThenSwitchesToCinderHoofAndPreparesTheNewPed) {
    world().animDictionaries[dictionary].loadFrames = 1;
    world().models[hashOf("cinder_hoof")].maxHealth = 900;
    startGame();
    const int oldPed = world().player;
    player().health = 120;
    const std::size_t from = mark();
    const auto calls = sequenceCalls(toggleFully());
    // With loadFrames at 1 the dictionary is asked about three times: before the request, right
    // after it, and once more after one frame of waiting. The player's ped is fetched anew before
    // each group of calls, since the switch replaces it and a handle kept from before would name
    // the old one.
    const std::vector<Native> expected = {
        Native::playerPed,      Native::entityModel,  // the model is kept first
        Native::animDictLoaded, Native::loadAnimDict,      Native::animDictLoaded,  Native::animDictLoaded,
        Native::playerPed,      Native::playTransformAnim, Native::releaseAnimDict, Native::fadeOutScreen,
        Native::playerPed,      Native::stopPedTasks,      Native::hashOfName,      Native::modelKnown,
        Native::modelUsable,    Native::playerPed,         Native::postSwitchIn,    Native::entityModel,
        Native::playerPed,      Native::pedMaxHealth,      Native::playerPed,       Native::setPedHealth,
        Native::playerPed,      Native::setPedTrait,       Native::playerPed,       Native::setPedOption,
        Native::fadeInScreen};
    // This has to be a fatal check: byName below dereferences its search result without testing
    // for the end, and relies on the names it is given being in this list.
    ASSERT_EQ(namesOf(calls), expected);
    EXPECT_EQ(scriptState.savedModel, hashOf("player_zero"));
    EXPECT_EQ(globalsAskedSince(from), bothModelGlobals) << "the first model slot's global, then the second's";

    const int newPed = world().player;
    // The argument checks below tell old and new ped apart by handle, so they would prove nothing
    // if the two were equal.
    ASSERT_NE(newPed, oldPed) << "the game gave the player a new ped";
    const auto byName = [&calls](Native name) {
        return *std::find_if(calls.begin(), calls.end(), [name](const sim::TraceRecord* c) { return c->is(name); });
    };
    // The tasks are cleared on the old ped, before the switch. Handles go through uint32_t because
    // the trace holds 64-bit unsigned arguments, and widening a negative int directly would set
    // the upper half.
    EXPECT_EQ(byName(Native::stopPedTasks)->args,
              (std::vector<std::uint64_t>{static_cast<std::uint32_t>(oldPed), 0, 0}));
    EXPECT_EQ(byName(Native::hashOfName)->texts.at(0), "cinder_hoof");
    EXPECT_EQ(byName(Native::modelKnown)->argUnsigned(0), hashOf("cinder_hoof"));
    EXPECT_EQ(byName(Native::modelUsable)->argUnsigned(0), hashOf("cinder_hoof"));
    EXPECT_EQ(byName(Native::postSwitchIn)->args,
              (std::vector<std::uint64_t>{static_cast<std::uint32_t>(newPed), 0, 1}));
    // 900 is the maximum given to cinder_hoof above, so the maximum was read after the switch and
    // from the new ped.
    EXPECT_EQ(byName(Native::setPedHealth)->args,
              (std::vector<std::uint64_t>{static_cast<std::uint32_t>(newPed), 900, 0}));
    EXPECT_EQ(byName(Native::setPedTrait)->args,
              (std::vector<std::uint64_t>{static_cast<std::uint32_t>(newPed), 38, 1}));
    EXPECT_EQ(byName(Native::setPedOption)->args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(newPed), 0}));

    // The slots keep the new model, zero-extended (its hash has the top bit set).
    EXPECT_EQ(firstSlot(), zeroExtended(hashOf("cinder_hoof")));
    EXPECT_EQ(secondSlot(), zeroExtended(hashOf("cinder_hoof")));
    EXPECT_EQ(player().model, hashOf("cinder_hoof"));
    EXPECT_EQ(player().health, 900) << "healed to the new ped's maximum";
    EXPECT_TRUE(player().combatAttributes.at(38));
    EXPECT_FALSE(player().canRagdoll);
    // One call of each fade means the lastCall lookups below describe the sequence's sole fade-out
    // and fade-in.
    ASSERT_EQ(countOf(trace(), Native::fadeOutScreen), 1u);
    ASSERT_EQ(countOf(trace(), Native::fadeInScreen), 1u);
    EXPECT_EQ(lastCall(Native::fadeOutScreen).argInt(0), 2500);
    EXPECT_EQ(lastCall(Native::fadeInScreen).argInt(0), 5000);
    EXPECT_LT(lastCall(Native::fadeOutScreen).tick, lastCall(Native::fadeInScreen).tick);
    EXPECT_EQ(countOf(trace(), sim::Event::fadeOut), 1u);
    EXPECT_EQ(countOf(trace(), sim::Event::fadeIn), 1u);
    EXPECT_TRUE(scriptState.transformed);
}

TEST_F(TransformationTest, TheAnimationGetsItsThirteenArgumentsAndPlaysOnThePlayerUntilTheTasksAreCleared) {
    startGame();
    beginToggle();
    ASSERT_TRUE(sim::runUntil([] { return sim::countOf(sim::trace(), Native::playTransformAnim) == 1; }, 10));
    // Taken by value, so the record stays usable whatever happens to the trace's storage while
    // later frames add to it.
    const sim::TraceRecord anim = lastCall(Native::playTransformAnim);
    ASSERT_EQ(anim.args.size(), 13u);
    EXPECT_EQ(anim.argInt(0), world().player);
    EXPECT_EQ(anim.texts.at(1), dictionary);
    EXPECT_EQ(anim.texts.at(2), "cry_loop_captive_dead_captor");
    EXPECT_EQ(anim.argFloat(3), 8.0f);
    EXPECT_EQ(anim.argFloat(4), 3.0f);
    EXPECT_EQ(anim.args[5], 5000u);
    EXPECT_EQ(anim.args[6], 2u);
    // Indexes count from 0 and the message from 1, so index 7 is reported as argument 8. Index 11
    // is left out because it holds a text pointer, checked separately below.
    for (const std::size_t zero : {7u, 8u, 9u, 10u, 12u}) {
        EXPECT_EQ(anim.args[zero], 0u) << "argument " << zero + 1;
    }
    EXPECT_NE(anim.args[11], 0u) << "a pointer to an empty text, not a null pointer";
    EXPECT_EQ(anim.texts.at(11), "");

    sim::runFrames(1);
    ASSERT_TRUE(player().anim.has_value()) << "the animation plays while the sequence waits";
    EXPECT_EQ(player().anim->name, "cry_loop_captive_dead_captor");
    EXPECT_EQ(player().anim->durationMs, 5000);
    EXPECT_FALSE(world().animDictionaries[dictionary].loaded) << "released at once while the animation plays";
    ASSERT_TRUE(sim::runUntil([] { return sim::countOf(sim::trace(), Native::stopPedTasks) == 1; }, 300));
    // The two 2500 ms waits, one before the fade-out and one after it, add up to the animation's
    // 5000 ms duration. Changing either wait without the duration would break that match.
    EXPECT_EQ(lastCall(Native::stopPedTasks).tick - anim.tick, 5000u);
    EXPECT_FALSE(player().anim.has_value()) << "the tasks were cleared before the switch";
    finishSequence();
}

// The way in runs to its end first, and the mark is taken after it, so the globals counted belong
// to the way out alone.
TEST_F(TransformationTest, WayOutWaits5000_2000_2500msAndSwitchesBackToTheSavedModel) {
    startGame();
    toggleFully();
    player().health = 77;
    const std::size_t from = mark();
    const std::uint64_t start = beginToggle();
    sim::runFrames(400);
    EXPECT_TRUE(scriptState.transformed) << "cleared only as the last step of the way out";
    finishSequence();

    const auto calls = sequenceCalls(start);
    // Unlike the way in, no name is hashed and the current model is not read at the start: the
    // saved hash goes straight to the two checks. The single entityModel call comes after the
    // switch and verifies it.
    const std::vector<Native> expected = {
        Native::fadeOutScreen, Native::modelKnown,  Native::modelUsable,  Native::playerPed,    Native::postSwitchOut,
        Native::entityModel,   Native::playerPed,   Native::pedMaxHealth, Native::playerPed,    Native::setPedHealth,
        Native::playerPed,     Native::setPedTrait, Native::playerPed,    Native::setPedOption, Native::fadeInScreen};
    ASSERT_EQ(namesOf(calls), expected) << "no animation on the way out";
    EXPECT_EQ(globalsAskedSince(from), bothModelGlobals);

    const std::uint32_t t0 = startTick(start);
    EXPECT_EQ(calls[0]->args[0], 5000u);
    // The times add up from the fade-out: checks at 5000, the post-switch step at 5000 + 2000 =
    // 7000, and the fade-in at 7000 + 2500 = 9500.
    EXPECT_EQ(lastCall(Native::modelKnown).tick - t0, 5000u);
    EXPECT_EQ(lastCall(Native::postSwitchOut).tick - t0, 7000u);
    EXPECT_EQ(lastCall(Native::fadeInScreen).tick - t0, 9500u);

    const int ped = world().player;
    EXPECT_EQ(lastCall(Native::modelKnown).argUnsigned(0), hashOf("player_zero"));
    EXPECT_EQ(lastCall(Native::postSwitchOut).args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(ped), 1}));
    // The option is 1 here and 0 on the way in, which is what gives the ped its ragdoll back. The
    // trait is set to 1 in both directions.
    EXPECT_EQ(lastCall(Native::setPedOption).args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(ped), 1}));
    EXPECT_EQ(lastCall(Native::setPedTrait).args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(ped), 38, 1}));
    EXPECT_EQ(player().model, hashOf("player_zero"));
    EXPECT_EQ(player().health, player().maxHealth);
    EXPECT_TRUE(player().canRagdoll);
    EXPECT_EQ(firstSlot(), zeroExtended(hashOf("player_zero")));
    EXPECT_EQ(secondSlot(), zeroExtended(hashOf("player_zero")));
    EXPECT_EQ(scriptState.savedModel, hashOf("player_zero")) << "the way out does not change it";
    EXPECT_FALSE(scriptState.transformed);
    EXPECT_EQ(lastCall(Native::fadeInScreen).argInt(0), 5000);
    EXPECT_GT(lastCall(Native::fadeInScreen).tick, lastCall(Native::fadeOutScreen).tick) << "the last fade is in";
}

// The extra 20 frames after the sequence give a toggle that had been remembered time to act. It
// would start the way out and add a second fade-out call.
TEST_F(TransformationTest, ASecondToggleWhileTheSequencePlaysIsNotSeen) {
    startGame();
    beginToggle();
    sim::runFrames(50);
    beginToggle();
    finishSequence();
    sim::runFrames(20);
    EXPECT_TRUE(scriptState.transformed);
    EXPECT_EQ(countOf(trace(), Native::playTransformAnim), 1u);
    EXPECT_EQ(countOf(trace(), Native::fadeOutScreen), 1u);
    EXPECT_EQ(countOf(trace(), Native::fadeInScreen), 1u);
}

namespace {

// A model that fails either check is never written: no slot is touched, the 2000 ms wait and the
// post-switch step drop out, and the closing steps still run.
struct FailedCheck {
    // `known` and `usable` feed the simulated model's inImage and valid flags. `checksMade` lists
    // the checks expected to run, which is shorter when the first one fails.
    const char* name;
    bool known;
    bool usable;
    std::vector<Native> checksMade;
};

// GoogleTest finds this overload through the argument's type and uses it in failure messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const FailedCheck& testCase, std::ostream* out) { *out << testCase.name; }

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one inherited from the fixture.
class FailedCheckTest : public TransformationTest, public ::testing::WithParamInterface<FailedCheck> {};

}  // namespace

TEST_P(FailedCheckTest, LeavesTheSlotsAloneSkipsTheSwitchAndStillFlips) {
    sim::ModelInfo& model = world().models[hashOf("cinder_hoof")];
    model.inImage = GetParam().known;
    model.valid = GetParam().usable;
    startGame();
    const int ped = world().player;
    player().health = 120;
    const std::size_t from = mark();
    const std::uint64_t start = toggleFully();

    const auto calls = sequenceCalls(start);
    // The expected list is built in three parts: the name hash, the checks this case reaches, and
    // the closing steps shared by all cases. There is no post-switch native and no model check
    // between them.
    std::vector<Native> expected = {Native::hashOfName};
    expected.insert(expected.end(), GetParam().checksMade.begin(), GetParam().checksMade.end());
    for (const Native closing :
         {Native::playerPed, Native::pedMaxHealth, Native::playerPed, Native::setPedHealth, Native::playerPed,
          Native::setPedTrait, Native::playerPed, Native::setPedOption, Native::fadeInScreen}) {
        expected.push_back(closing);
    }
    // The comparison starts at the name hash, so the dictionary, animation and fade calls before
    // it do not matter here.
    const auto hashCall = std::find_if(calls.begin(), calls.end(),
                                       [](const sim::TraceRecord* c) { return c->is(Native::hashOfName); });
    ASSERT_NE(hashCall, calls.end());
    EXPECT_EQ(namesOf(std::vector<const sim::TraceRecord*>(hashCall, calls.end())), expected);
    // The slot pointers are not even asked for, so the checks come before any access to the
    // globals.
    EXPECT_TRUE(globalsAskedSince(from).empty());
    EXPECT_EQ(firstSlot(), firstSlotBefore);
    EXPECT_EQ(secondSlot(), secondSlotBefore);

    EXPECT_EQ(lastCall(Native::fadeInScreen).tick - lastCall(Native::stopPedTasks).tick, 2500u) << "no 2000 ms wait";
    // 7500 is the full 9500 ms less the skipped 2000. The two frames are the dictionary's loading
    // time, which this test leaves at its default.
    EXPECT_EQ(lastCall(Native::fadeInScreen).tick - startTick(start), 2 * sim::frameMs() + 7500u);
    EXPECT_EQ(world().player, ped);
    EXPECT_EQ(player().model, hashOf("player_zero"));
    // The closing steps still act on the unchanged ped: its health rises from 120 to its own
    // maximum.
    EXPECT_EQ(player().health, 600);
    EXPECT_TRUE(player().combatAttributes.at(38));
    EXPECT_FALSE(player().canRagdoll);
    // The flag flips although the model did not change, so the next toggle runs the way out.
    EXPECT_TRUE(scriptState.transformed);
}

// The second check runs only when the first passes, so "neither" expects the same single call as
// "unknown". The cases' names become part of the test names, which GoogleTest requires to be
// unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Models, FailedCheckTest,
                         ::testing::Values(FailedCheck{"unknown", false, true, {Native::modelKnown}},
                                           FailedCheck{
                                               "unusable", true, false, {Native::modelKnown, Native::modelUsable}},
                                           FailedCheck{"neither", false, false, {Native::modelKnown}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

namespace {

// The slots are written and the game does not switch within the 2000 ms: both slots get their
// earlier 64-bit contents back, high halves and all.
struct MissedSwitch {
    // `takes` says whether the simulated game accepts the model at all, and `switchDelayMs` how
    // long it needs before switching. Either one can make the switch miss the 2000 ms wait.
    const char* name;
    bool takes;
    std::uint32_t switchDelayMs;
};

void PrintTo(const MissedSwitch& testCase, std::ostream* out) { *out << testCase.name; }

class MissedSwitchTest : public TransformationTest, public ::testing::WithParamInterface<MissedSwitch> {};

}  // namespace

TEST_P(MissedSwitchTest, GivesBothSlotsTheirEarlierContentsBackAndStillFlips) {
    world().models[hashOf("cinder_hoof")].takes = GetParam().takes;
    world().switchDelayMs = GetParam().switchDelayMs;
    startGame();
    const int ped = world().player;
    const std::size_t from = mark();
    beginToggle();
    // Stopping at the second check catches the slots between write and restore: they are filled in
    // the same frame as the checks, before the 2000 ms wait begins.
    ASSERT_TRUE(sim::runUntil([] { return sim::countOf(sim::trace(), Native::modelUsable) == 1; }, 400));
    EXPECT_EQ(firstSlot(), zeroExtended(hashOf("cinder_hoof"))) << "written while the game gets its chance";
    EXPECT_EQ(secondSlot(), zeroExtended(hashOf("cinder_hoof")));
    finishSequence();

    // Each slot is written twice, with the hash and then with its old contents, yet each global is
    // asked for once. The restore therefore works through the pointers obtained for the first
    // write.
    EXPECT_EQ(globalsAskedSince(from), bothModelGlobals);
    EXPECT_EQ(firstSlot(), firstSlotBefore);
    EXPECT_EQ(secondSlot(), secondSlotBefore);
    EXPECT_EQ(lastCall(Native::postSwitchIn).argInt(0), ped);
    // The sequence's last model query is the check after the wait. It reads the same ped, finds
    // the old model, and that mismatch leads to the restore.
    EXPECT_EQ(lastCall(Native::entityModel).argInt(0), ped);
    EXPECT_EQ(lastCall(Native::setPedOption).args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(ped), 0}));
    EXPECT_TRUE(scriptState.transformed);
    // Another 5000 ms goes well past the 2500 ms delay of the late case, so a switch still pending
    // would show up here.
    sim::runForMs(5000);
    EXPECT_EQ(world().player, ped) << "with the slots restored the game never switches";
    EXPECT_EQ(player().model, hashOf("player_zero"));
}

// neverTakes has a 500 ms delay that would fit the wait, so refusal alone causes the miss.
// takesTooLate would switch at 2500 ms, 500 ms after the slots have been checked and restored.
INSTANTIATE_TEST_SUITE_P(Switches, MissedSwitchTest,
                         ::testing::Values(MissedSwitch{"neverTakes", false, 500},
                                           MissedSwitch{"takesTooLate", true, 2500}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The way in saves the model before it checks the new one, so even a failed way in leaves a valid
// hash for the way out. The player still has that model, so the check after the wait matches
// without a new ped.
TEST_F(TransformationTest, TheWayOutAfterAFailedWayInWritesAndVerifiesTheKeptModel) {
    world().models[hashOf("cinder_hoof")].inImage = false;
    startGame();
    const int ped = world().player;
    toggleFully();
    const std::size_t from = mark();
    toggleFully();

    EXPECT_EQ(scriptState.savedModel, hashOf("player_zero"));
    EXPECT_EQ(lastCall(Native::modelKnown).argUnsigned(0), hashOf("player_zero"));
    EXPECT_EQ(globalsAskedSince(from), bothModelGlobals);
    EXPECT_EQ(lastCall(Native::postSwitchOut).argInt(0), ped);
    EXPECT_EQ(firstSlot(), zeroExtended(hashOf("player_zero"))) << "the model matches, so the slots keep it";
    EXPECT_EQ(secondSlot(), zeroExtended(hashOf("player_zero")));
    EXPECT_EQ(world().player, ped);
    EXPECT_FALSE(scriptState.transformed);
}

TEST_F(TransformationTest, ADictionaryAlreadyLoadedIsNeitherRequestedNorWaitedFor) {
    world().animDictionaries[dictionary].loaded = true;
    startGame();
    const std::uint64_t start = beginToggle();
    // With no loading wait, everything up to the animation happens in the toggle frame. The
    // dictionary is released even though the sequence did not request it.
    const std::vector<Native> expected = {Native::playerPed, Native::entityModel,       Native::animDictLoaded,
                                          Native::playerPed, Native::playTransformAnim, Native::releaseAnimDict};
    EXPECT_EQ(namesOf(callsInFrame(start)), expected);
    EXPECT_EQ(countOf(trace(), Native::loadAnimDict), 0u);
    finishSequence();
}

TEST_F(TransformationTest, ADictionaryThatNeverLoadsHoldsTheLoopInTheSequence) {
    world().animDictionaries[dictionary].loadFrames = -1;
    startGame();
    const std::uint64_t start = beginToggle();
    // Read after the toggle frame, so the settings read to notice that toggle are already counted
    // and any increase would come from the frames that follow.
    const auto readsBefore = sim::profileReadCount();
    sim::runFrames(200);
    beginToggle();  // no key test runs to see it
    sim::runFrames(200);

    EXPECT_EQ(countOf(trace(), Native::loadAnimDict), 1u) << "requested once, then only waited for";
    // The toggle frame is skipped because it also holds the opening calls and the request. From
    // the next frame on, the wait makes exactly one query per frame, and the fatal check stops at
    // the first frame that differs.
    for (std::uint64_t frame = start + 1; frame <= sim::hostFrame(); ++frame) {
        ASSERT_EQ(namesOf(callsInFrame(frame)), std::vector<Native>{Native::animDictLoaded}) << "frame " << frame;
    }
    EXPECT_EQ(sim::profileReadCount(), readsBefore) << "no setting read, so no key test and no upkeep";
    EXPECT_TRUE(scriptState.transformed);

    // The wait has no limit of its own: once the game loads the dictionary, the sequence goes on.
    world().animDictionaries[dictionary].loadFrames = 0;
    // The 400 frames already waited did not cancel anything: the sequence resumes from its wait
    // and plays the animation once, so the second toggle left no trace.
    finishSequence();
    EXPECT_EQ(countOf(trace(), Native::playTransformAnim), 1u);
}
