// Bullet absorption through the real loop: which peds count, the roll of the calendar second, the
// cap, and what the host's ped list can throw at the scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sim/host/simHost.h"
#include "tests/support/combatScenes.h"
#include "tests/support/traceQueries.h"

using Native = sim::Native;

namespace {

// Calendar seconds whose roll was worked out by hand from the generator (state = state * 214013 +
// 2531011 modulo 2^32, seeded with the second; a draw is bits 16 to 30 of the new state): the first
// draw modulo 100 is the roll, 0 to 74 winning; the second draw modulo 5, plus 1, is the gain.
constexpr std::int64_t secondGaining3 = 1'765'000'120;   // draws 20400 and 31132: roll 0, gain 3
constexpr std::int64_t secondGaining5 = 1'765'000'123;   // draws 20409 and 30609: roll 9, gain 5
constexpr std::int64_t lastWinningRoll = 1'765'000'112;  // draws 20374 and 10680: roll 74, gain 1
constexpr std::int64_t firstLosingRoll = 1'765'000'143;  // draw 20475: roll 75, nothing
constexpr std::int64_t losingSecond = 1'765'000'113;     // draw 20377: roll 77, nothing

class AbsorptionTest : public CombatTest {
protected:
    Vec3 playerAt() { return player().position; }

    // A ped aiming at the player whose last bullet landed this far from the player.
    sim::Entity& addShooterAt(float dx, float dy, float dz) {
        return addShooter(world(), offset(playerAt(), dx, dy, dz), world().player);
    }

    std::int32_t countAfterOneFrame() {
        sim::runFrames(1);
        return scriptState.bulletCount;
    }
};

}  // namespace

TEST_F(AbsorptionTest, ACountingPedAddsTheGainOfTheCalendarSecondsRoll) {
    struct Case {
        std::int64_t second;
        std::int32_t gain;
    };
    const Case cases[] = {
        {secondGaining3, 3},
        {secondGaining5, 5},
        {lastWinningRoll, 1},
        {firstLosingRoll, 0},
        {losingSecond, 0},
        // Only the low 32 bits of the calendar second seed the generator.
        {(std::int64_t{1} << 32) + secondGaining3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("second " + std::to_string(c.second));
        clearPluginState();
        ASSERT_NO_FATAL_FAILURE(transformForSecond(c.second));
        addShooterAt(0.2f, -0.3f, 0.0f);
        EXPECT_EQ(countAfterOneFrame(), c.gain);
        EXPECT_EQ(countAfterOneFrame(), 2 * c.gain) << "nothing remembers a counted impact";
        unloadGame();
    }
}

TEST_F(AbsorptionTest, PedsCountingInTheSameFrameAllGetTheSameRoll) {
    struct Case {
        std::int64_t second;
        std::int32_t rise;
    };
    for (const Case& c : {Case{secondGaining3, 6}, Case{firstLosingRoll, 0}}) {
        SCOPED_TRACE("second " + std::to_string(c.second));
        clearPluginState();
        ASSERT_NO_FATAL_FAILURE(transformForSecond(c.second));
        addShooterAt(0.0f, 0.0f, 0.0f);
        addShooterAt(-0.5f, 0.5f, 0.1f);
        EXPECT_EQ(countAfterOneFrame(), c.rise);
        unloadGame();
    }
}

TEST_F(AbsorptionTest, AnImpactExactlyOneUnitAwayCountsAndOneJustBeyondDoesNot) {
    ASSERT_NO_FATAL_FAILURE(transformForSecond(secondGaining3));
    // A position whose neighbours one unit away are exact in 32-bit floats.
    player().position = Vec3{12.5f, -40.25f, 3.0f};
    addShooterAt(1.0f, 0.0f, 0.0f);
    addShooterAt(0.0f, -1.0f, 0.0f);
    addShooterAt(0.0f, 0.0f, 1.0f);
    // One step of float precision further out than exactly one unit.
    addShooterAt(1.0f, 0.0f, 0.0f).lastImpact->x = std::nextafter(13.5f, 100.0f);
    addShooterAt(0.0f, 0.0f, -1.0f).lastImpact->z = std::nextafter(2.0f, -100.0f);
    addShooterAt(0.8f, 0.8f, 0.0f);
    EXPECT_EQ(countAfterOneFrame(), 3 * 3) << "the three at exactly 1.0 count, the rest do not";
}

// Only a distance greater than one unit passes a ped over, so an impact the game reports as not a
// number still counts.
TEST_F(AbsorptionTest, AnImpactThatIsNotANumberIsNotFurtherThanOneUnit) {
    ASSERT_NO_FATAL_FAILURE(transformForSecond(secondGaining3));
    addShooterAt(0.0f, 0.0f, 0.0f).lastImpact->x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(countAfterOneFrame(), 3);
}

TEST_F(AbsorptionTest, TheCountStopsAt1000) {
    ASSERT_NO_FATAL_FAILURE(transformForSecond(secondGaining5));
    scriptState.bulletCount = 998;
    addShooterAt(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(countAfterOneFrame(), 1000);
    EXPECT_EQ(countAfterOneFrame(), 1000) << "a winning roll at 1000 leaves it there";
    addShooterAt(0.0f, 0.0f, 0.0f);
    scriptState.bulletCount = 991;
    EXPECT_EQ(countAfterOneFrame(), 1000) << "two peds of five each from 991";
}

TEST_F(AbsorptionTest, OnlyLivePedsAimingAtThePlayerCount) {
    ASSERT_NO_FATAL_FAILURE(transformForSecond(secondGaining3));
    addShooterAt(0.0f, 0.0f, 0.0f);  // counts
    addShooterAt(0.0f, 0.0f, 0.0f).dead = true;
    sim::Entity& bystander = sim::addEntity(world(), sim::EntityKind::Ped, sim::gameHash("cs_bandit_01"),
                                            Vec3{30, 30, 1});
    addShooterAt(0.0f, 0.0f, 0.0f).target = bystander.handle;
    addShooterAt(0.0f, 0.0f, 0.0f).target = 0;
    EXPECT_EQ(countAfterOneFrame(), 3);
}

TEST_F(AbsorptionTest, APedThatFailsATestCostsNoFurtherQueries) {
    ASSERT_NO_FATAL_FAILURE(transformForSecond(secondGaining3));
    const int counting = addShooterAt(0.0f, 0.0f, 0.0f).handle;
    sim::Entity& deadPed = addShooterAt(0.0f, 0.0f, 0.0f);
    deadPed.dead = true;
    const int dead = deadPed.handle;
    const int aimingElsewhere = addShooterAt(0.0f, 0.0f, 0.0f).handle;
    sim::findEntity(world(), aimingElsewhere)->target = dead;
    sim::Entity& quietPed = addShooterAt(0.0f, 0.0f, 0.0f);
    quietPed.lastImpact.reset();
    const int quiet = quietPed.handle;
    const int farOff = addShooterAt(3.0f, 0.0f, 0.0f).handle;

    sim::trace().records.clear();
    sim::runFrames(1);
    // The per-ped queries each ped received, in order; the position query is about the player.
    std::map<int, std::vector<Native>> queries;
    int lastPed = 0;
    for (const sim::TraceRecord& record : sim::trace().records) {
        if (record.is(Native::isPedExcluded) || record.is(Native::pedLinkedPed) || record.is(Native::pedImpactPoint)) {
            lastPed = record.argInt(0);
            queries[lastPed].push_back(record.native);
        } else if (record.is(Native::entityPosition) && lastPed != 0) {
            EXPECT_EQ(record.argInt(0), world().player);
            EXPECT_EQ(record.argInt(1), 1);
            EXPECT_EQ(record.argInt(2), 1);
            queries[lastPed].push_back(record.native);
        }
    }
    using Names = std::vector<Native>;
    EXPECT_EQ(queries[counting],
              (Names{Native::isPedExcluded, Native::pedLinkedPed, Native::pedImpactPoint, Native::entityPosition}));
    EXPECT_EQ(queries[dead], (Names{Native::isPedExcluded}));
    EXPECT_EQ(queries[aimingElsewhere], (Names{Native::isPedExcluded, Native::pedLinkedPed}));
    EXPECT_EQ(queries[quiet], (Names{Native::isPedExcluded, Native::pedLinkedPed, Native::pedImpactPoint}));
    EXPECT_EQ(queries[farOff],
              (Names{Native::isPedExcluded, Native::pedLinkedPed, Native::pedImpactPoint, Native::entityPosition}));
    EXPECT_EQ(scriptState.bulletCount, 3);
}

// The scan asks for the player's ped afresh for every ped that is not excluded, just before asking
// whom that ped is linked to (and again before the player's position), never once for the whole scan.
TEST_F(AbsorptionTest, ThePlayersPedIsAskedForAfreshJustBeforeEachLinkQuery) {
    ASSERT_NO_FATAL_FAILURE(transformForSecond(secondGaining3));
    const int counting = addShooterAt(0.0f, 0.0f, 0.0f).handle;
    sim::Entity& deadPed = addShooterAt(0.0f, 0.0f, 0.0f);
    deadPed.dead = true;
    const int dead = deadPed.handle;
    sim::Entity& elsewhere = addShooterAt(0.0f, 0.0f, 0.0f);
    elsewhere.target = dead;
    const int aimingElsewhere = elsewhere.handle;
    sim::Entity& quietPed = addShooterAt(0.0f, 0.0f, 0.0f);
    quietPed.lastImpact.reset();
    const int quiet = quietPed.handle;

    sim::trace().records.clear();
    sim::runFrames(1);
    // The scan's native calls: from the host's ped list up to the first call of a later step.
    const std::vector<Native> scanNames{Native::isPedExcluded, Native::playerPed, Native::pedLinkedPed,
                                        Native::pedImpactPoint, Native::entityPosition};
    std::vector<const sim::TraceRecord*> scan;
    bool listed = false;
    for (const sim::TraceRecord& record : trace().records) {
        if (record.kind == sim::RecordKind::event && record.is(sim::Event::worldGetAllPeds)) {
            listed = true;
        } else if (listed && record.kind == sim::RecordKind::native) {
            if (std::find(scanNames.begin(), scanNames.end(), record.native) == scanNames.end()) {
                break;
            }
            scan.push_back(&record);
        }
    }
    ASSERT_TRUE(listed);
    ASSERT_FALSE(scan.empty());
    ASSERT_TRUE(scan.front()->is(Native::isPedExcluded));

    // Each scanned ped's calls, in order, from its exclusion test up to the next ped's.
    std::vector<std::pair<int, std::vector<Native>>> perPed;
    for (const sim::TraceRecord* record : scan) {
        if (record->is(Native::isPedExcluded)) {
            perPed.emplace_back(record->argInt(0), std::vector<Native>{});
        }
        perPed.back().second.push_back(record->native);
        if (record->is(Native::playerPed)) {
            EXPECT_EQ(record->resultInt(0), world().player);
        }
        if (record->is(Native::pedLinkedPed)) {
            EXPECT_EQ(record->argInt(0), perPed.back().first) << "the link query is about the scanned ped";
        }
    }
    using Names = std::vector<Native>;
    std::map<int, Names> byPed(perPed.begin(), perPed.end());
    ASSERT_EQ(byPed.size(), perPed.size()) << "each ped is scanned once";
    EXPECT_EQ(byPed[counting], (Names{Native::isPedExcluded, Native::playerPed, Native::pedLinkedPed,
                                      Native::pedImpactPoint, Native::playerPed, Native::entityPosition}));
    EXPECT_EQ(byPed[dead], (Names{Native::isPedExcluded}));
    EXPECT_EQ(byPed[aimingElsewhere], (Names{Native::isPedExcluded, Native::playerPed, Native::pedLinkedPed}));
    EXPECT_EQ(byPed[quiet],
              (Names{Native::isPedExcluded, Native::playerPed, Native::pedLinkedPed, Native::pedImpactPoint}));
    // Every other ped the host lists (the player's own among them) follows the same rule.
    int passed = 0;
    for (const auto& [ped, names] : perPed) {
        if (names.size() > 1) {
            ++passed;
            EXPECT_EQ((Names{names[0], names[1], names[2]}),
                      (Names{Native::isPedExcluded, Native::playerPed, Native::pedLinkedPed}))
                << "ped " << ped;
        }
    }
    EXPECT_GE(passed, 3);
    EXPECT_EQ(scriptState.bulletCount, 3);
}

TEST_F(AbsorptionTest, AHostCountOfZeroOrBelowScansNoPed) {
    ASSERT_NO_FATAL_FAILURE(transformForSecond(secondGaining3));
    addShooterAt(0.0f, 0.0f, 0.0f);
    for (const int reported : {0, -1, INT_MIN}) {
        world().faults.pedCountOverride = reported;
        sim::trace().records.clear();
        EXPECT_EQ(countAfterOneFrame(), 0) << reported;
        EXPECT_EQ(countOf(trace(), Native::isPedExcluded), 0u) << reported;
    }
    world().faults.pedCountOverride.reset();
    EXPECT_EQ(countAfterOneFrame(), 3) << "the same ped counts once the host lists it";
}

TEST_F(AbsorptionTest, AHostCountAbove1024ReadsOnlyTheHandlesTheBufferHolds) {
    ASSERT_NO_FATAL_FAILURE(transformForSecond(secondGaining3));
    while (world().entities.size() < 1500) {
        sim::addEntity(world(), sim::EntityKind::Ped, sim::gameHash("cs_bandit_01"), Vec3{40, 40, 1});
    }
    std::vector<int> listed(2000);
    const int total = sim::listPeds(world(), listed.data(), static_cast<int>(listed.size()));
    ASSERT_GT(total, 1100);
    // The last handle the buffer holds counts; the first one beyond it would count too.
    for (const std::size_t index : {std::size_t{1023}, std::size_t{1024}}) {
        sim::Entity& ped = *sim::findEntity(world(), listed[index]);
        ped.target = world().player;
        ped.lastImpact = playerAt();
    }
    for (const int reported : {total, 5000}) {
        world().faults.pedCountOverride = reported;
        scriptState.bulletCount = 0;
        sim::trace().records.clear();
        EXPECT_EQ(countAfterOneFrame(), 3) << reported;
        const auto scanned = named(trace(), Native::isPedExcluded);
        ASSERT_EQ(scanned.size(), 1024u) << reported;
        for (std::size_t i = 0; i < scanned.size(); ++i) {
            ASSERT_EQ(scanned[i]->argInt(0), listed[i]) << "in the host's order, index " << i;
        }
    }
}

TEST_F(AbsorptionTest, APedFiringAtThePlayerCountsInTheFramesItsImpactLandsWithinOneUnit) {
    ASSERT_NO_FATAL_FAILURE(transformForSecond(secondGaining3));
    sim::Entity& gunman = addShooter(world(), Vec3{}, world().player);
    gunman.lastImpact.reset();
    gunman.fireEveryMs = sim::frameMs();  // a shot every frame
    gunman.spread = 2.0f;
    const int gunmanHandle = gunman.handle;
    int closeFrames = 0;
    int wideFrames = 0;
    for (int frame = 0; frame < 40; ++frame) {
        const std::int32_t before = scriptState.bulletCount;
        sim::runFrames(1);
        const sim::Entity& shooter = *sim::findEntity(world(), gunmanHandle);
        ASSERT_TRUE(shooter.lastImpact.has_value());
        const Vec3 impact = *shooter.lastImpact;
        const Vec3 at = playerAt();
        const float dx = impact.x - at.x;
        const float dy = impact.y - at.y;
        const float dz = impact.z - at.z;
        EXPECT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), 2.0f + 1e-4f) << "a shot lands within the spread";
        const bool close = (dy * dy + dx * dx) + dz * dz <= 1.0f;
        (close ? closeFrames : wideFrames) += 1;
        EXPECT_EQ(scriptState.bulletCount - before, close ? 3 : 0) << "frame " << frame;
    }
    EXPECT_GT(closeFrames, 0);
    EXPECT_GT(wideFrames, 0);
}

TEST_F(AbsorptionTest, TheCountIsKeptWhileUntransformedAndCarriedIntoTheNextTransformation) {
    ASSERT_NO_FATAL_FAILURE(transformForSecond(secondGaining3));
    scriptState.bulletCount = 42;
    toggle();
    ASSERT_FALSE(scriptState.transformed);
    addShooterAt(0.0f, 0.0f, 0.0f);
    sim::trace().records.clear();
    sim::runFrames(60);
    EXPECT_EQ(scriptState.bulletCount, 42);
    EXPECT_EQ(countOf(trace(), Native::isPedExcluded), 0u) << "no scan while untransformed";

    for (auto& [handle, entity] : world().entities) {
        entity.lastImpact.reset();
    }
    toggle();
    const auto drawn = drawnCounterTexts();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front().second, "42") << "the next transformation starts from the kept count";
}
