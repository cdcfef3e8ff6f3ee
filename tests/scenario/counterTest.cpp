// The bullet counter on screen: drawn in every transformed frame and in no other, showing the
// count after that frame's absorption and spitting, as plain white decimal text at 0.9, 0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "combat/bulletCounter.h"
#include "tests/support/combatScenes.h"
#include "tests/support/traceQueries.h"

using Native = sim::Native;

namespace {

// Runs the plug-in frame by frame in the simulated host and compares what it drew, taken from the
// world's texts or the call trace, with the bullet count expected for that frame. Scenes transform
// the player first, then set the count directly or change it by spitting or absorbing, and then
// run the frames under test. Trace records pile up from frame to frame, so call counts mean
// something only from a known starting frame. The digit conversion is tested apart, on a bare
// buffer.
class CounterTest : public CombatTest {
protected:
    // Every frame from first to last, both included.
    static std::set<std::uint64_t> framesBetween(std::uint64_t first, std::uint64_t last) {
        std::set<std::uint64_t> frames;
        for (std::uint64_t frame = first; frame <= last; ++frame) {
            frames.insert(frame);
        }
        return frames;
    }
};

}  // namespace

TEST(FormatDecimal, WritesPlainDigitsWithASignOnlyWhenNegative) {
    struct Case {
        std::int32_t value;
        const char* text;
    };
    // INT_MIN is the hard case: its magnitude does not fit in 32 signed bits, so simply negating
    // it would overflow. It is also the longest text, 11 characters and the terminator, which
    // fills exactly 12 bytes.
    const Case cases[] = {{0, "0"},
                          {7, "7"},
                          {1000, "1000"},
                          {-3, "-3"},
                          {-1000, "-1000"},
                          {INT_MAX, "2147483647"},
                          {INT_MIN, "-2147483648"}};
    for (const Case& c : cases) {
        // Four bytes more than the longest text needs; filled with #, bytes 12 to 15 show any
        // write past the end.
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        formatDecimal(c.value, buffer);
        EXPECT_STREQ(buffer, c.text);
        for (std::size_t i = 12; i < sizeof buffer; ++i) {
            EXPECT_EQ(buffer[i], '#') << c.text << ": written past 12 bytes at " << i;
        }
    }
}

TEST_F(CounterTest, ShowsTheCountAsWhiteTextAtTheTopRight) {
    transform();
    for (const auto& [count, text] : std::map<std::int32_t, std::string>{{0, "0"}, {7, "7"}, {1000, "1000"}}) {
        scriptState.bulletCount = count;
        // Leaves only the coming frame's calls in the trace, so the single literalText and the
        // order below belong to one drawing.
        sim::trace().records.clear();
        sim::runFrames(1);
        ASSERT_EQ(world().texts.size(), 1u) << text;
        const sim::DrawnText& drawn = world().texts[0];
        EXPECT_EQ(drawn.text, text);
        // The comparison is exact, so the f matters: the double 0.9 differs from the float 0.9f.
        EXPECT_EQ(drawn.x, 0.9f);
        EXPECT_EQ(drawn.y, 0.1f);
        EXPECT_EQ(drawn.scaleX, 1.0f);
        EXPECT_EQ(drawn.scaleY, 1.0f);
        EXPECT_EQ(drawn.red, 255);
        EXPECT_EQ(drawn.green, 255);
        EXPECT_EQ(drawn.blue, 255);
        EXPECT_EQ(drawn.alpha, 255);
        const auto made = named(trace(), Native::literalText);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->argInt(0), 10);
        EXPECT_EQ(made[0]->texts.at(1), "LITERAL_STRING");
        // Scale and colour are set before every draw.
        const std::vector<Native> order = {Native::setTextScale, Native::setTextColour, Native::literalText,
                                           Native::drawText};
        // Comparing the whole filtered list checks the order and also that each of the four calls
        // is made just once.
        std::vector<Native> seen;
        for (const Native name : nativesOf(trace())) {
            if (std::find(order.begin(), order.end(), name) != order.end()) {
                seen.push_back(name);
            }
        }
        EXPECT_EQ(seen, order);
    }
}

TEST_F(CounterTest, IsDrawnInEveryTransformedFrameAndInNoOther) {
    startGame();
    sim::runFrames(10);
    toggle();
    // The way in ends, and the loop's first transformed frame runs, in the frame of its fade-in; the
    // way out begins with its fade-out in a frame that no longer draws.
    const std::uint64_t firstTransformed = named(trace(), Native::fadeInScreen).back()->frame;
    sim::runFrames(30);
    toggle();
    const std::uint64_t wayOutBegan = named(trace(), Native::fadeOutScreen).back()->frame;
    sim::runFrames(10);

    const auto drawFrames = framesOf(Native::drawText);
    // The way out's first frame is excluded: a start at 300 and a way out at 335 would give 35
    // draws, in frames 300 to 334. The count catches a second draw within a frame, which the set
    // below would hide, and the set catches draws in wrong frames.
    EXPECT_EQ(drawFrames.size(), wayOutBegan - firstTransformed) << "exactly once per frame";
    EXPECT_EQ(std::set<std::uint64_t>(drawFrames.begin(), drawFrames.end()),
              framesBetween(firstTransformed, wayOutBegan - 1));
    EXPECT_EQ(countOf(trace(), Native::setTextScale), drawFrames.size());
    EXPECT_EQ(countOf(trace(), Native::literalText), drawFrames.size());
}

TEST_F(CounterTest, ShowsTheCountAfterThisFramesSpit) {
    aimAtWall(world());
    transform();
    holdSpitKeyWith(5);
    // With a shot every 120 ms and frames of 20 ms, five shots fall in frames 1, 7, 13, 19 and 25.
    // The remaining frames hold the key with nothing left to spit, and the text must stay at 0.
    sim::runFrames(40);

    ASSERT_EQ(world().bullets.size(), 5u);
    std::map<std::uint64_t, int> spatBy;  // bullets spat up to and including each frame
    const auto bulletFrames = framesOf(Native::shootBullet);
    for (const auto& drawn : drawnCounterTexts()) {
        const std::uint64_t frame = drawn.first;
        // Bullets of the same frame are included, so a counter drawn before the spitting would be
        // one too high in each frame that shoots.
        const auto spat = std::count_if(bulletFrames.begin(), bulletFrames.end(),
                                        [frame](std::uint64_t f) { return f <= frame; });
        EXPECT_EQ(drawn.second, std::to_string(5 - spat)) << "frame " << frame;
    }
    EXPECT_EQ(drawnCounterTexts().front().second, "4") << "the first frame spat and shows 4";
}

TEST_F(CounterTest, ShowsTheCountAfterThisFramesAbsorption) {
    // A fatal assertion inside a helper leaves only the helper, so the macro is needed to end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(transformForSecond(1'765'000'120));  // a winning second with a gain of 3
    addShooter(world(), player().position, world().player);
    sim::trace().records.clear();
    // The rolls are seeded from the calendar second, so these frames must all stay within it. One
    // shooter then adds 3 a frame, and the texts run 3, 6, up to 30.
    sim::runFrames(10);
    int frames = 0;
    for (const auto& [frame, text] : drawnCounterTexts()) {
        ++frames;
        EXPECT_EQ(text, std::to_string(3 * frames)) << "frame " << frame;
    }
    // Without this the loop would pass even if nothing had been drawn.
    EXPECT_EQ(frames, 10);
}

TEST_F(CounterTest, TheTextHandedToTheGameIsOneBufferRewrittenEveryFrame) {
    aimAtWall(world());
    transform();
    // Enough bullets to last: 200 frames hold about 34 shots, so the text keeps changing to the
    // end.
    holdSpitKeyWith(1000);
    sim::runFrames(200);

    const auto made = named(trace(), Native::literalText);
    ASSERT_EQ(made.size(), 200u);
    std::set<std::string> texts;
    for (const sim::TraceRecord* record : made) {
        EXPECT_EQ(record->args[2], made.front()->args[2]) << "the same storage in frame " << record->frame;
        texts.insert(record->texts.at(2));
    }
    EXPECT_GT(texts.size(), 10u) << "and its contents follow the count";
    // The traced argument is the address the plug-in passed, turned back into a pointer. Reading
    // it here requires storage that outlives the frame, which a local buffer in the drawing code
    // would not provide.
    const char* storage = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(made.front()->args[2]));
    EXPECT_STREQ(storage, std::to_string(scriptState.bulletCount).c_str()) << "still readable after the frame";
}
