// The transformation sequence through the real loop: its waits on the virtual clock, the natives of
// each direction in order, the model slots, and what happens when the model does not switch.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/transformFixture.h"

namespace {

constexpr std::uint64_t firstSlotBefore = 0x000000010000002Aull;  // the default world's contents
constexpr std::uint64_t secondSlotBefore = 0xFFFFFFFF00000007ull;

class TransformationTest : public TransformTest {
protected:
    // The script-global pointers asked for since a mark, as their indices in order.
    std::vector<std::string> globalsAskedSince(std::size_t from) const {
        std::vector<std::string> asked;
        const auto& records = sim::trace().records;
        for (std::size_t i = from; i < records.size(); ++i) {
            if (records[i].kind == "event" && records[i].name == "globalPtr") {
                asked.push_back(records[i].detail);
            }
        }
        return asked;
    }

    // The tick of the sequence's first native: the toggle frame's first call.
    std::uint32_t startTick(std::uint64_t frame) const {
        const auto calls = callsInFrame(frame);
        if (calls.empty()) {
            ADD_FAILURE() << "no native call in frame " << frame;
            return 0;
        }
        return calls.front()->tick;
    }

    // The last call of a name; a blank record, and a failure, when there was none.
    const sim::TraceRecord& lastCall(const std::string& name) const {
        static const sim::TraceRecord none;
        const auto calls = sim::trace().named(name);
        if (calls.empty()) {
            ADD_FAILURE() << "no call of " << name;
            return none;
        }
        return *calls.back();
    }

    static std::uint64_t zeroExtended(std::uint32_t hash) { return hash; }
};

const std::vector<std::string> bothModelGlobals = {"getGlobalPtr(40)", "getGlobalPtr(1935630)"};

}  // namespace

TEST_F(TransformationTest, WayInWaitsDictionaryFramesThen2500_2500_2000_2500ms) {
    world().animDictionaries[dictionary].loadFrames = 3;
    startGame();
    const std::uint64_t start = beginToggle();
    sim::runFrames(50);
    EXPECT_TRUE(scriptState.transformed) << "set at the start of the way in, before any wait";
    finishSequence();

    const std::uint32_t t0 = startTick(start);
    EXPECT_EQ(lastCall("playTransformAnim").frame, start + 3) << "three frames spent loading the dictionary";
    EXPECT_EQ(lastCall("playTransformAnim").tick - t0, 3 * sim::frameMs());
    EXPECT_EQ(lastCall("fadeOutScreen").tick - lastCall("playTransformAnim").tick, 2500u);
    EXPECT_EQ(lastCall("stopPedTasks").tick - lastCall("fadeOutScreen").tick, 2500u);
    EXPECT_EQ(lastCall("postSwitchIn").tick - lastCall("stopPedTasks").tick, 2000u);
    EXPECT_EQ(lastCall("pedMaxHealth").tick - lastCall("postSwitchIn").tick, 2500u);
    EXPECT_EQ(lastCall("fadeInScreen").tick - t0, 3 * sim::frameMs() + 9500u);

    // The fade-in is not waited for: the upkeep follows it in the same frame.
    const auto fadeInFrame = callsInFrame(lastCall("fadeInScreen").frame);
    const auto fadeIn = std::find_if(fadeInFrame.begin(), fadeInFrame.end(),
                                     [](const sim::TraceRecord* call) { return call->name == "fadeInScreen"; });
    ASSERT_NE(fadeIn + 1, fadeInFrame.end());
    EXPECT_EQ((*(fadeIn + 1))->name, "loopedEffectExists");
}

TEST_F(TransformationTest, WayInStoresTheModelFirstThenSwitchesToCinderHoofAndPreparesTheNewPed) {
    world().animDictionaries[dictionary].loadFrames = 1;
    world().models[hashOf("cinder_hoof")].maxHealth = 900;
    startGame();
    const int oldPed = world().player;
    player().health = 120;
    const std::size_t from = mark();
    const auto calls = sequenceCalls(toggleFully());
    const std::vector<std::string> expected = {
        "playerPed",         "entityModel",  // the model is kept first
        "animDictLoaded",    "loadAnimDict",    "animDictLoaded", "animDictLoaded", "playerPed",
        "playTransformAnim", "releaseAnimDict", "fadeOutScreen",  "playerPed",      "stopPedTasks",
        "hashOfName",        "modelKnown",      "modelUsable",    "playerPed",      "postSwitchIn",
        "entityModel",       "playerPed",       "pedMaxHealth",   "playerPed",      "setPedHealth",
        "playerPed",         "setPedTrait",     "playerPed",      "setPedOption",   "fadeInScreen"};
    ASSERT_EQ(namesOf(calls), expected);
    EXPECT_EQ(scriptState.savedModel, hashOf("player_zero"));
    EXPECT_EQ(globalsAskedSince(from), bothModelGlobals) << "the first model slot's global, then the second's";

    const int newPed = world().player;
    ASSERT_NE(newPed, oldPed) << "the game gave the player a new ped";
    const auto byName = [&calls](const std::string& name) {
        return *std::find_if(calls.begin(), calls.end(),
                             [&name](const sim::TraceRecord* c) { return c->name == name; });
    };
    EXPECT_EQ(byName("stopPedTasks")->args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(oldPed), 0, 0}));
    EXPECT_EQ(byName("hashOfName")->argText(0), "cinder_hoof");
    EXPECT_EQ(byName("modelKnown")->argUnsigned(0), hashOf("cinder_hoof"));
    EXPECT_EQ(byName("modelUsable")->argUnsigned(0), hashOf("cinder_hoof"));
    EXPECT_EQ(byName("postSwitchIn")->args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(newPed), 0, 1}));
    EXPECT_EQ(byName("setPedHealth")->args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(newPed), 900, 0}));
    EXPECT_EQ(byName("setPedTrait")->args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(newPed), 38, 1}));
    EXPECT_EQ(byName("setPedOption")->args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(newPed), 0}));

    // The slots keep the new model, zero-extended (its hash has the top bit set).
    EXPECT_EQ(firstSlot(), zeroExtended(hashOf("cinder_hoof")));
    EXPECT_EQ(secondSlot(), zeroExtended(hashOf("cinder_hoof")));
    EXPECT_EQ(player().model, hashOf("cinder_hoof"));
    EXPECT_EQ(player().health, 900) << "healed to the new ped's maximum";
    EXPECT_TRUE(player().combatAttributes.at(38));
    EXPECT_FALSE(player().canRagdoll);
    ASSERT_EQ(world().fades.size(), 2u);
    EXPECT_TRUE(world().fades[0].out);
    EXPECT_EQ(world().fades[0].durationMs, 2500);
    EXPECT_FALSE(world().fades[1].out);
    EXPECT_EQ(world().fades[1].durationMs, 5000);
    EXPECT_EQ(trace().count("fadeOut"), 1u);
    EXPECT_EQ(trace().count("fadeIn"), 1u);
    EXPECT_TRUE(scriptState.transformed);
}

TEST_F(TransformationTest, TheAnimationGetsItsThirteenArgumentsAndPlaysOnThePlayerUntilTheTasksAreCleared) {
    startGame();
    beginToggle();
    ASSERT_TRUE(sim::runUntil([] { return sim::trace().count("playTransformAnim") == 1; }, 10));
    const sim::TraceRecord anim = lastCall("playTransformAnim");
    ASSERT_EQ(anim.args.size(), 13u);
    EXPECT_EQ(anim.argInt(0), world().player);
    EXPECT_EQ(anim.argText(1), dictionary);
    EXPECT_EQ(anim.argText(2), "cry_loop_captive_dead_captor");
    EXPECT_EQ(anim.argFloat(3), 8.0f);
    EXPECT_EQ(anim.argFloat(4), 3.0f);
    EXPECT_EQ(anim.args[5], 5000u);
    EXPECT_EQ(anim.args[6], 2u);
    for (const std::size_t zero : {7u, 8u, 9u, 10u, 12u}) {
        EXPECT_EQ(anim.args[zero], 0u) << "argument " << zero + 1;
    }
    EXPECT_NE(anim.args[11], 0u) << "a pointer to an empty text, not a null pointer";
    EXPECT_EQ(anim.argText(11), "");

    sim::runFrames(1);
    ASSERT_TRUE(player().anim.has_value()) << "the animation plays while the sequence waits";
    EXPECT_EQ(player().anim->name, "cry_loop_captive_dead_captor");
    EXPECT_EQ(player().anim->durationMs, 5000);
    EXPECT_FALSE(world().animDictionaries[dictionary].loaded) << "released at once while the animation plays";
    ASSERT_TRUE(sim::runUntil([] { return sim::trace().count("stopPedTasks") == 1; }, 300));
    EXPECT_EQ(lastCall("stopPedTasks").tick - anim.tick, 5000u);
    EXPECT_FALSE(player().anim.has_value()) << "the tasks were cleared before the switch";
    finishSequence();
}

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
    const std::vector<std::string> expected = {"fadeOutScreen", "modelKnown",   "modelUsable", "playerPed",
                                               "postSwitchOut", "entityModel",  "playerPed",   "pedMaxHealth",
                                               "playerPed",     "setPedHealth", "playerPed",   "setPedTrait",
                                               "playerPed",     "setPedOption", "fadeInScreen"};
    ASSERT_EQ(namesOf(calls), expected) << "no animation on the way out";
    EXPECT_EQ(globalsAskedSince(from), bothModelGlobals);

    const std::uint32_t t0 = startTick(start);
    EXPECT_EQ(calls[0]->args[0], 5000u);
    EXPECT_EQ(lastCall("modelKnown").tick - t0, 5000u);
    EXPECT_EQ(lastCall("postSwitchOut").tick - t0, 7000u);
    EXPECT_EQ(lastCall("fadeInScreen").tick - t0, 9500u);

    const int ped = world().player;
    EXPECT_EQ(lastCall("modelKnown").argUnsigned(0), hashOf("player_zero"));
    EXPECT_EQ(lastCall("postSwitchOut").args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(ped), 1}));
    EXPECT_EQ(lastCall("setPedOption").args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(ped), 1}));
    EXPECT_EQ(lastCall("setPedTrait").args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(ped), 38, 1}));
    EXPECT_EQ(player().model, hashOf("player_zero"));
    EXPECT_EQ(player().health, player().maxHealth);
    EXPECT_TRUE(player().canRagdoll);
    EXPECT_EQ(firstSlot(), zeroExtended(hashOf("player_zero")));
    EXPECT_EQ(secondSlot(), zeroExtended(hashOf("player_zero")));
    EXPECT_EQ(scriptState.savedModel, hashOf("player_zero")) << "the way out does not change it";
    EXPECT_FALSE(scriptState.transformed);
    EXPECT_EQ(world().fades.back().durationMs, 5000);
    EXPECT_FALSE(world().fades.back().out);
}

TEST_F(TransformationTest, ASecondToggleWhileTheSequencePlaysIsNotSeen) {
    startGame();
    beginToggle();
    sim::runFrames(50);
    beginToggle();
    finishSequence();
    sim::runFrames(20);
    EXPECT_TRUE(scriptState.transformed);
    EXPECT_EQ(trace().count("playTransformAnim"), 1u);
    EXPECT_EQ(trace().count("fadeOutScreen"), 1u);
    EXPECT_EQ(trace().count("fadeInScreen"), 1u);
}

namespace {

// A model that fails either check is never written: no slot is touched, the 2000 ms wait and the
// post-switch step drop out, and the closing steps still run.
struct FailedCheck {
    const char* name;
    bool known;
    bool usable;
    std::vector<std::string> checksMade;
};

void PrintTo(const FailedCheck& testCase, std::ostream* out) { *out << testCase.name; }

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
    std::vector<std::string> expected = {"hashOfName"};
    expected.insert(expected.end(), GetParam().checksMade.begin(), GetParam().checksMade.end());
    for (const char* closing : {"playerPed", "pedMaxHealth", "playerPed", "setPedHealth", "playerPed", "setPedTrait",
                                "playerPed", "setPedOption", "fadeInScreen"}) {
        expected.push_back(closing);
    }
    const auto hashCall = std::find_if(calls.begin(), calls.end(),
                                       [](const sim::TraceRecord* c) { return c->name == "hashOfName"; });
    ASSERT_NE(hashCall, calls.end());
    EXPECT_EQ(namesOf(std::vector<const sim::TraceRecord*>(hashCall, calls.end())), expected);
    EXPECT_TRUE(globalsAskedSince(from).empty());
    EXPECT_EQ(firstSlot(), firstSlotBefore);
    EXPECT_EQ(secondSlot(), secondSlotBefore);

    EXPECT_EQ(lastCall("fadeInScreen").tick - lastCall("stopPedTasks").tick, 2500u) << "no 2000 ms wait";
    EXPECT_EQ(lastCall("fadeInScreen").tick - startTick(start), 2 * sim::frameMs() + 7500u);
    EXPECT_EQ(world().player, ped);
    EXPECT_EQ(player().model, hashOf("player_zero"));
    EXPECT_EQ(player().health, 600);
    EXPECT_TRUE(player().combatAttributes.at(38));
    EXPECT_FALSE(player().canRagdoll);
    EXPECT_TRUE(scriptState.transformed);
}

INSTANTIATE_TEST_SUITE_P(Models, FailedCheckTest,
                         ::testing::Values(FailedCheck{"unknown", false, true, {"modelKnown"}},
                                           FailedCheck{"unusable", true, false, {"modelKnown", "modelUsable"}},
                                           FailedCheck{"neither", false, false, {"modelKnown"}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

namespace {

// The slots are written and the game does not switch within the 2000 ms: both slots get their
// earlier 64-bit contents back, high halves and all.
struct MissedSwitch {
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
    ASSERT_TRUE(sim::runUntil([] { return sim::trace().count("modelUsable") == 1; }, 400));
    EXPECT_EQ(firstSlot(), zeroExtended(hashOf("cinder_hoof"))) << "written while the game gets its chance";
    EXPECT_EQ(secondSlot(), zeroExtended(hashOf("cinder_hoof")));
    finishSequence();

    EXPECT_EQ(globalsAskedSince(from), bothModelGlobals);
    EXPECT_EQ(firstSlot(), firstSlotBefore);
    EXPECT_EQ(secondSlot(), secondSlotBefore);
    EXPECT_EQ(lastCall("postSwitchIn").argInt(0), ped);
    EXPECT_EQ(lastCall("entityModel").argInt(0), ped);
    EXPECT_EQ(lastCall("setPedOption").args, (std::vector<std::uint64_t>{static_cast<std::uint32_t>(ped), 0}));
    EXPECT_TRUE(scriptState.transformed);
    sim::runForMs(5000);
    EXPECT_EQ(world().player, ped) << "with the slots restored the game never switches";
    EXPECT_EQ(player().model, hashOf("player_zero"));
}

INSTANTIATE_TEST_SUITE_P(Switches, MissedSwitchTest,
                         ::testing::Values(MissedSwitch{"neverTakes", false, 500},
                                           MissedSwitch{"takesTooLate", true, 2500}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(TransformationTest, TheWayOutAfterAFailedWayInWritesAndVerifiesTheKeptModel) {
    world().models[hashOf("cinder_hoof")].inImage = false;
    startGame();
    const int ped = world().player;
    toggleFully();
    const std::size_t from = mark();
    toggleFully();

    EXPECT_EQ(scriptState.savedModel, hashOf("player_zero"));
    EXPECT_EQ(lastCall("modelKnown").argUnsigned(0), hashOf("player_zero"));
    EXPECT_EQ(globalsAskedSince(from), bothModelGlobals);
    EXPECT_EQ(lastCall("postSwitchOut").argInt(0), ped);
    EXPECT_EQ(firstSlot(), zeroExtended(hashOf("player_zero"))) << "the model matches, so the slots keep it";
    EXPECT_EQ(secondSlot(), zeroExtended(hashOf("player_zero")));
    EXPECT_EQ(world().player, ped);
    EXPECT_FALSE(scriptState.transformed);
}

TEST_F(TransformationTest, ADictionaryAlreadyLoadedIsNeitherRequestedNorWaitedFor) {
    world().animDictionaries[dictionary].loaded = true;
    startGame();
    const std::uint64_t start = beginToggle();
    const std::vector<std::string> expected = {"playerPed", "entityModel",       "animDictLoaded",
                                               "playerPed", "playTransformAnim", "releaseAnimDict"};
    EXPECT_EQ(namesOf(callsInFrame(start)), expected);
    EXPECT_EQ(world().animDictionaries[dictionary].requests, 0);
    finishSequence();
}

TEST_F(TransformationTest, ADictionaryThatNeverLoadsHoldsTheLoopInTheSequence) {
    world().animDictionaries[dictionary].loadFrames = -1;
    startGame();
    const std::uint64_t start = beginToggle();
    const auto readsBefore = sim::profileReadCount();
    sim::runFrames(200);
    beginToggle();  // no key test runs to see it
    sim::runFrames(200);

    EXPECT_EQ(world().animDictionaries[dictionary].requests, 1) << "requested once, then only waited for";
    for (std::uint64_t frame = start + 1; frame <= sim::hostFrame(); ++frame) {
        ASSERT_EQ(namesOf(callsInFrame(frame)), std::vector<std::string>{"animDictLoaded"}) << "frame " << frame;
    }
    EXPECT_EQ(sim::profileReadCount(), readsBefore) << "no setting read, so no key test and no upkeep";
    EXPECT_TRUE(scriptState.transformed);

    // The wait has no limit of its own: once the game loads the dictionary, the sequence goes on.
    world().animDictionaries[dictionary].loadFrames = 0;
    finishSequence();
    EXPECT_EQ(trace().count("playTransformAnim"), 1u);
}
