// The game's answers about the camera, ray tests, shooting, impacts, explosions, bullets and text.
#include <algorithm>
#include <string_view>
#include <utility>

#include "sim/record/runRecord.h"
#include "sim/world/handlerSupport.h"
#include "sim/world/nativeHandlers.h"

namespace sim {

// Answers camera, ray test, shooting and text natives from the World, and records explosions,
// bullets and drawn texts there. A ray test takes two calls in one frame: handleStartShapeTest
// computes and stores the answer, and handleShapeTestResult hands it out and removes it, while
// updateWorld reports those left unread. Text relies on state set earlier: scale and colour stay
// as last set, and handleDrawText accepts only a pointer that handleLiteralText returned in the
// same frame.
void handleCameraPosition(NativeContext& call) { call.returnVec(call.world.camera.position); }

void handleCameraRotation(NativeContext& call) {
    if (call.i(0) != 2) {
        call.violation("cameraRotation asked for rotation order " + std::to_string(call.i(0)) + " instead of 2");
    }
    // Leaves out renderedTurn, which the projection adds, so this can differ from the view that
    // handleWorldToScreen uses.
    call.returnVec(call.world.camera.rotation);
}

void handleWorldToScreen(NativeContext& call) {
    float screenX = 0;
    float screenY = 0;
    if (call.world.faults.projectionFails || !projectToScreen(call.world.camera, call.point(0), screenX, screenY)) {
        return;  // the outputs are left as they were
    }
    // Each output is an 8-byte slot with the float in its low half.
    *call.slots(3) = std::bit_cast<std::uint32_t>(screenX);
    *call.slots(4) = std::bit_cast<std::uint32_t>(screenY);
    call.returnBool(true);
}

void handleAddExplosion(NativeContext& call) {
    const Explosion explosion{call.point(0), call.i(3), call.f(4), call.b(5), call.b(6), call.f(7)};
    call.world.explosions.push_back(explosion);
    if (trace().enabled) {
        traceEvent(Event::explosion,
                   "explosion of type " + std::to_string(explosion.type) + " at " + describe(explosion.position));
    }
}

void handleStartShapeTest(NativeContext& call) {
    const int handle = call.world.nextShapeTest++;
    call.world.shapeTests.emplace_back(handle, traceSegment(call.world, call.point(0), call.point(3), call.i(7)));
    call.returnInt(handle);
}

void handleShapeTestResult(NativeContext& call) {
    // In the order of their handles, which only grow: the one asked for is found by halves.
    std::vector<std::pair<int, ShapeTest>>& started = call.world.shapeTests;
    const auto found = std::lower_bound(started.begin(), started.end(), call.i(0),
                                        [](const auto& test, int handle) { return test.first < handle; });
    if (found == started.end() || found->first != call.i(0)) {
        return;  // an unknown test: nothing written, status 0
    }
    const ShapeTest test = found->second;
    started.erase(found);
    std::vector<ShapeTest>& answers = call.world.shapeTestAnswers;
    if (answers.size() == World::shapeTestAnswersKept) answers.erase(answers.begin());  // a few dozen moved
    // Room for all that are kept from the first answer on, so that the list never grows in a frame.
    if (answers.capacity() < World::shapeTestAnswersKept) answers.reserve(World::shapeTestAnswersKept);
    answers.push_back(test);
    *call.slots(1) = test.hit ? 1u : 0u;
    NativeContext::writeVec(call.slots(2), test.endPoint);
    NativeContext::writeVec(call.slots(3), test.normal);
    *call.slots(4) = static_cast<std::uint32_t>(test.entity);
    call.returnInt(2);  // the test is complete
}

void handleIsPedShooting(NativeContext& call) {
    if (const Entity* ped = entityArg(call, 0)) {
        call.returnBool(ped->shooting);
    }
}

void handlePedImpactPoint(NativeContext& call) {
    const Entity* ped = entityArg(call, 0);
    // lastImpact is empty until a shot lands. Reading does not clear it, so the same point is
    // answered again until another replaces it.
    if (ped == nullptr || !ped->lastImpact) {
        return;
    }
    NativeContext::writeVec(call.slots(1), *ped->lastImpact);
    call.returnBool(true);
}

void handleShootBullet(NativeContext& call) {
    const Bullet bullet{call.point(0), call.point(3), call.world.tick};
    call.world.bullets.push_back(bullet);
    if (trace().enabled) {
        traceEvent(Event::bullet, "bullet from " + describe(bullet.from) + " to " + describe(bullet.to));
    }
}

void handleSetTextScale(NativeContext& call) { call.world.textScale = Vec3{call.f(0), call.f(1), 0.0f}; }

void handleSetTextColour(NativeContext& call) {
    for (int i = 0; i < 4; ++i) {
        call.world.textColour[i] = call.i(static_cast<std::size_t>(i));
    }
}

// The game makes its own text from the literal and hands back a pointer to it.
void handleLiteralText(NativeContext& call) {
    if (call.i(0) != 10 || call.argCount != 3 || call.s(1) == nullptr ||
        std::string_view(call.s(1)) != "LITERAL_STRING" || call.s(2) == nullptr) {
        call.violation("literalText expects 10, \"LITERAL_STRING\" and one text");
        return;
    }
    World& world = call.world;
    // A spare text is filled again, its room kept; only a frame with more texts than any before makes one.
    if (world.spareGameTexts.empty()) {
        world.gameTexts.push_back(std::make_unique<std::string>(call.s(2)));
    } else {
        world.gameTexts.push_back(std::move(world.spareGameTexts.back()));
        world.spareGameTexts.pop_back();
        *world.gameTexts.back() = call.s(2);
    }
    call.returnWhole(reinterpret_cast<std::uintptr_t>(call.world.gameTexts.back()->c_str()));
}

void handleDrawText(NativeContext& call) {
    const char* text = call.s(0);
    if (std::none_of(call.world.gameTexts.begin(), call.world.gameTexts.end(),
                     [text](const auto& gameText) { return gameText->c_str() == text; })) {
        call.violation("drawText got a text that literalText did not hand out this frame");
        return;
    }
    World& world = call.world;
    world.texts.push_back(DrawnText{text, call.f(1), call.f(2), world.textScale.x, world.textScale.y,
                                    world.textColour[0], world.textColour[1], world.textColour[2],
                                    world.textColour[3]});
}

}  // namespace sim
