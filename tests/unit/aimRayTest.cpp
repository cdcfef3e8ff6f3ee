// The aim ray against the simulated camera: directions from angles, the probe geometry behind the
// screen-centre search, its fall-backs, and what the ray test reports. The plug-in's functions are
// called straight from the test while no script runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "combat/aimRay.h"
#include "sim/host/simHost.h"
#include "tests/support/traceQueries.h"

using Native = sim::Native;

namespace {

// Directions worked out in double precision, as the reference for the plug-in's float arithmetic.
struct Direction {
    double x;
    double y;
    double z;
};

double radians(double degrees) { return degrees * std::numbers::pi / 180.0; }

// Heading 0 is +y and a growing heading turns towards -x, so pitch 0 with heading 90 gives (-1, 0,
// 0). The fabs keeps the level part pointing along the heading once the pitch passes 90 degrees:
// pitch 100 gives the same vector as pitch 80, where a signed cosine would point it the opposite
// way.
Direction reference(double pitch, double heading) {
    const double flat = std::fabs(std::cos(radians(pitch)));
    return Direction{-std::sin(radians(heading)) * flat, std::cos(radians(heading)) * flat, std::sin(radians(pitch))};
}

Direction minus(Direction a, Direction b) { return Direction{a.x - b.x, a.y - b.y, a.z - b.z}; }
Direction plus(Direction a, Direction b) { return Direction{a.x + b.x, a.y + b.y, a.z + b.z}; }
Direction times(Direction a, double k) { return Direction{a.x * k, a.y * k, a.z * k}; }
Direction fromVec(Vec3 v) { return Direction{v.x, v.y, v.z}; }

// Dividing by both lengths means neither vector has to be normalised first, which suits a
// direction read back from a ray's float end points. Neither may be the zero vector, since the
// quotient would then have no value.
double angleBetweenDegrees(Direction a, Direction b) {
    const double dot = a.x * b.x + a.y * b.y + a.z * b.z;
    const double lengths = std::sqrt((a.x * a.x + a.y * a.y + a.z * a.z) * (b.x * b.x + b.y * b.y + b.z * b.z));
    // Rounding can leave the quotient of two nearly parallel vectors just above 1, where acos
    // returns NaN. The clamp turns that into an angle of 0.
    return std::acos(std::clamp(dot / lengths, -1.0, 1.0)) * 180.0 / std::numbers::pi;
}

void expectNear(Vec3 actual, Direction expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Compares with no tolerance at all, so it suits values that are handed on unchanged or worked out
// with the same float steps on both sides. Use expectNear when one side comes from the double
// arithmetic of Direction.
void expectSame(Vec3 actual, Vec3 expected, const std::string& what) {
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
    EXPECT_EQ(actual.z, expected.z) << what;
}

// Reads three neighbouring float arguments as a point. A projection has its point at argument 0; a
// ray test has its start at 0 and its end at 3.
Vec3 pointArg(const sim::TraceRecord& record, std::size_t first) {
    return Vec3{record.argFloat(first), record.argFloat(first + 1), record.argFloat(first + 2)};
}

// A test poses the camera, calls a plug-in function directly and then judges it twice: by what it
// returned, and by the points and rays the trace shows it asked the game about. The helpers read
// the whole trace, so they describe one search correctly only if the trace was cleared just before
// it.
class AimRayTest : public ::testing::Test {
protected:
    void SetUp() override { sim::resetHost(); }

    void TearDown() override {
        for (const std::string& violation : sim::violations()) {
            ADD_FAILURE() << "simulator violation: " << violation;
        }
        sim::resetHost();
    }

    sim::World& world() { return sim::world(); }
    sim::Camera& camera() { return sim::world().camera; }

    // Places the camera and starts a fresh trace for what the next search asks of the game.
    void pose(Vec3 position, float pitch, float roll, float heading, float fov = 50.0f) {
        // The rendered turn and the faults stay as they were, so a test that varies them has to
        // set them again for each case.
        camera().position = position;
        camera().rotation = Vec3{pitch, roll, heading};
        camera().verticalFovDegrees = fov;
        sim::trace().records.clear();
    }

    static std::vector<const sim::TraceRecord*> projections() {
        return sim::named(sim::trace(), Native::worldToScreen);
    }

    static bool answeredOnScreen(const sim::TraceRecord& record) { return record.resultUnsigned(0) != 0; }

    // Screen-relative position (0 the centre, -1 and 1 the edges) of a point under the simulated camera.
    bool relativeOnScreen(Vec3 point, double& relX, double& relY) {
        float screenX = 0;
        float screenY = 0;
        // relX and relY are left untouched when the point does not project, so callers must look
        // at the result before using them. Otherwise a screen fraction of 0.75 becomes 0.5,
        // halfway from the centre to the edge.
        if (!sim::projectToScreen(camera(), point, screenX, screenY)) {
            return false;
        }
        relX = (screenX - 0.5) * 2.0;
        relY = (screenY - 0.5) * 2.0;
        return true;
    }

    // Whether the last search measured the probe: both projections on screen, and the probe's image
    // at least 0.001 away from the base point's both across and up.
    bool probeWasMeasured() {
        // The search projects the probe first and the base point second. The size is checked
        // before projected[1] is touched, because a probe that fails to project leaves a single
        // record. Both points are then projected again here, so the verdict rests on the simulated
        // camera and not on the numbers the plug-in worked out.
        const auto projected = projections();
        double probeX = 0;
        double probeY = 0;
        double baseX = 0;
        double baseY = 0;
        return projected.size() == 2 && answeredOnScreen(*projected[0]) && answeredOnScreen(*projected[1]) &&
               relativeOnScreen(pointArg(*projected[0], 0), probeX, probeY) &&
               relativeOnScreen(pointArg(*projected[1], 0), baseX, baseY) && std::fabs(probeX - baseX) >= 0.001 &&
               std::fabs(probeY - baseY) >= 0.001;
    }

    // How far off the screen's centre, in degrees, a direction from the camera points (180 when it
    // points off screen).
    double degreesOffCentre(Direction direction) {
        const Vec3 position = camera().position;
        // The distance of 10 does not affect the angle, but rounding to float does: near
        // coordinate 3000 floats lie about 0.00024 apart, which over 10 units is about 0.0014
        // degrees, far below the 0.1 degrees the tests allow.
        const Vec3 ahead{static_cast<float>(position.x + direction.x * 10.0),
                         static_cast<float>(position.y + direction.y * 10.0),
                         static_cast<float>(position.z + direction.z * 10.0)};
        double relX = 0;
        double relY = 0;
        if (!relativeOnScreen(ahead, relX, relY)) {
            return 180.0;
        }
        const double tanHalf = std::tan(radians(camera().verticalFovDegrees / 2.0));
        // Scaling by tanHalf, and across also by the aspect, turns screen positions back into
        // offsets at distance 1 from the camera, whose arctangent is the angle. With a vertical
        // view of 90 degrees tanHalf is 1, so a point at the upper or lower edge, relY of 1 or -1,
        // lies 45 degrees off centre.
        return std::atan(std::hypot(relX * tanHalf * camera().aspect, relY * tanHalf)) * 180.0 / std::numbers::pi;
    }

    // The ray that castAimRay started, as a direction, read back from the ray test's arguments.
    static Direction castDirection() {
        // The caller must have cast exactly once since the trace was cleared. The check is an
        // EXPECT because GoogleTest's ASSERT macros return without a value and so cannot stand in
        // a function that returns one.
        const auto starts = sim::named(sim::trace(), Native::startShapeTest);
        EXPECT_EQ(starts.size(), 1u);
        const Vec3 from = pointArg(*starts.back(), 0);
        const Vec3 to = pointArg(*starts.back(), 3);
        // The ray is 20000 units long, so this division gives a vector of length 1, apart from
        // rounding.
        return Direction{(to.x - from.x) / 20000.0, (to.y - from.y) / 20000.0, (to.z - from.z) / 20000.0};
    }
};

}  // namespace

TEST(DirectionFromAngles, GivesTheUnitVectorOfAPitchAndAHeading) {
    struct Case {
        float pitch;
        float heading;
        Direction expected;
    };
    // This is the sine of 45 degrees, 0.7071. At pitch 45 and heading 45 the level part is 0.7071
    // as well, so x is -0.7071 * 0.7071 = -0.5 and y is 0.5, while z is the plain sine.
    const double half = std::sqrt(0.5);
    // Heading 450 has to give the same vector as heading 90, since no range is imposed on the
    // angles. At pitch -90 the level part vanishes, so heading 37 must leave no trace in x or y
    // beyond rounding.
    const Case cases[] = {
        {0, 0, {0, 1, 0}},    {0, 90, {-1, 0, 0}},          {0, -90, {1, 0, 0}},
        {0, 180, {0, -1, 0}}, {30, 0, {0, 0.8660254, 0.5}}, {-30, 0, {0, 0.8660254, -0.5}},
        {90, 0, {0, 0, 1}},   {-90, 37, {0, 0, -1}},        {45, 45, {-0.5, 0.5, half}},
        {0, 450, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        expectNear(directionFromAngles(c.pitch, c.heading), c.expected, 1e-6,
                   "pitch " + std::to_string(c.pitch) + " heading " + std::to_string(c.heading));
    }
}

// The function is compared with itself here, so this checks the symmetry alone; the table in the
// test above pins the actual values. Pitch 95 must equal pitch 85 at the same heading, and pitch
// -95 must equal pitch -85. The probes rely on this when a camera is within 10 degrees of straight
// up or down.
TEST(DirectionFromAngles, PitchesPast90FoldBackAlongTheHeading) {
    for (const float heading : {0.0f, 30.0f, 90.0f, -145.0f}) {
        for (const float beyond : {1.0f, 5.0f, 10.0f, 40.0f}) {
            const std::string what = "heading " + std::to_string(heading) + ", " + std::to_string(beyond) + " past";
            expectNear(directionFromAngles(90.0f + beyond, heading),
                       fromVec(directionFromAngles(90.0f - beyond, heading)), 1e-6, what + " straight up");
            expectNear(directionFromAngles(-90.0f - beyond, heading),
                       fromVec(directionFromAngles(-90.0f + beyond, heading)), 1e-6, what + " straight down");
        }
    }
}

TEST(DirectionFromAngles, AlwaysHasUnitLength) {
    // Steps of 7.5 and 22.5 add up exactly in float, so both loops really reach their last values,
    // 180 and 360.
    for (float pitch = -180.0f; pitch <= 180.0f; pitch += 7.5f) {
        for (float heading = -360.0f; heading <= 360.0f; heading += 22.5f) {
            const Vec3 d = directionFromAngles(pitch, heading);
            EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0, 1e-6) << pitch << ", " << heading;
        }
    }
}

TEST_F(AimRayTest, LookingLevelAlongPlusYCastsTwentyThousandUnitsAheadPassingOverThePlayer) {
    pose(Vec3{100.0f, -250.0f, 42.0f}, 0, 0, 0);
    castAimRay();
    const auto starts = sim::named(sim::trace(), Native::startShapeTest);
    ASSERT_EQ(starts.size(), 1u);
    expectSame(pointArg(*starts[0], 0), Vec3{100.0f, -250.0f, 42.0f}, "from");
    // The end must be y = 19750 exactly, with x and z still the camera's own. A sideways error
    // left by the screen-centre search would be multiplied by the ray's length and show up here.
    expectSame(pointArg(*starts[0], 3), Vec3{100.0f, -250.0f + 20000.0f, 42.0f}, "to");
    EXPECT_EQ(starts[0]->argInt(6), -1);
    EXPECT_EQ(starts[0]->argInt(7), world().player) << "the ray passes over the player's own ped";
    EXPECT_EQ(starts[0]->argInt(8), 7);
    // What one cast asks of the game, all within the frame.
    EXPECT_EQ(sim::countOf(sim::trace(), Native::cameraPosition), 3u);
    // One projection is for the probe and one for the base point. A single one would mean that the
    // probe missed the screen and the search fell back.
    EXPECT_EQ(sim::countOf(sim::trace(), Native::worldToScreen), 2u);
    EXPECT_EQ(sim::countOf(sim::trace(), Native::playerPed), 1u);
    EXPECT_EQ(sim::countOf(sim::trace(), Native::shapeTestResult), 1u);

    // Forgets the cast above, so that the rotation read counted below belongs to aimDirection
    // alone.
    sim::trace().records.clear();
    expectNear(aimDirection(), Direction{0, 1, 0}, 1e-7, "direction");
    EXPECT_EQ(sim::countOf(sim::trace(), Native::cameraRotation), 1u);
    EXPECT_EQ(sim::named(sim::trace(), Native::cameraRotation)[0]->argInt(0), 2);
}

// One cast asks the game in the order it is written: the cast's own camera reading, the aim
// direction's, then the screen-centre search (rotation before position, the probe's projection
// before the base point's), the player to pass over, and the ray test read back at once.
TEST_F(AimRayTest, OneCastMakesItsNativeCallsInTheWrittenOrder) {
    using Names = std::vector<Native>;
    struct Case {
        const char* name;
        float fov;
        bool vehicleAhead;
        Names expected;
    };
    // The type questions stop at the first yes: the vehicle is asked about as a ped, then as a
    // vehicle, and entityIsObject is not called. With nothing hit, entityExists is still asked but
    // no type question follows. In the narrow view the failed probe also drops the second
    // worldToScreen.
    const Case cases[] = {
        {"both projections made, a vehicle hit", 50.0f, true,
         Names{Native::cameraPosition, Native::cameraPosition, Native::cameraRotation, Native::cameraPosition,
               Native::worldToScreen, Native::worldToScreen, Native::playerPed, Native::startShapeTest,
               Native::shapeTestResult, Native::entityExists, Native::entityIsPed, Native::entityIsVehicle}},
        {"the probe off a narrow view, nothing hit", 0.5f, false,
         Names{Native::cameraPosition, Native::cameraPosition, Native::cameraRotation, Native::cameraPosition,
               Native::worldToScreen, Native::playerPed, Native::startShapeTest, Native::shapeTestResult,
               Native::entityExists}},
    };
    for (const Case& c : cases) {
        sim::resetHost();
        world().groundZ.reset();
        if (c.vehicleAhead) {
            sim::addEntity(world(), sim::EntityKind::Vehicle, sim::gameHash("cs_bandit_01"), Vec3{0.0f, 10.0f, 2.0f})
                .radius = 1.5f;
        }
        // The pose comes after the reset and the new entity, because the reset would undo the
        // camera and the trace must start empty for the exact comparison of the whole call list.
        pose(Vec3{0.0f, -5.0f, 2.0f}, 0.0f, 0.0f, 0.0f, c.fov);
        const RayHit hit = castAimRay();
        EXPECT_EQ(hit.hit, c.vehicleAhead) << c.name;
        EXPECT_EQ(sim::nativesOf(sim::trace()), c.expected) << c.name;
    }
}

TEST_F(AimRayTest, TheAimFollowsThePitchAndTheHeading) {
    struct Case {
        Vec3 rotation;
        Direction expected;
    };
    // Worked out by hand from the angles. For pitch 10 and heading -60, x is sin 60 * cos 10 =
    // 0.866 * 0.985 = 0.853, y is cos 60 * cos 10 = 0.492 and z is sin 10 = 0.174.
    const Case cases[] = {
        {{30, 0, 0}, {0, 0.8660254, 0.5}},
        {{0, 0, 90}, {-1, 0, 0}},
        {{-20, 0, 180}, {0, -0.9396926, -0.3420201}},
        {{10, 0, -60}, {0.8528685, 0.4924039, 0.1736482}},
    };
    for (const Case& c : cases) {
        pose(Vec3{100.0f, -250.0f, 42.0f}, c.rotation.x, c.rotation.y, c.rotation.z);
        // The tolerance is wider than for directionFromAngles because the aim goes through a world
        // point 10 units from the camera. Floats near 250 lie about 1.5e-5 apart, which is about
        // 1.5e-6 of a direction after dividing by 10.
        expectNear(aimDirection(), c.expected, 1e-5,
                   "pitch " + std::to_string(c.rotation.x) + " heading " + std::to_string(c.rotation.z));
    }
}

// The cast direction, over a spread of camera poses, against the simulator's own projection.
TEST_F(AimRayTest, OverManyCameraPosesTheRayPointsAtTheScreenCentreOrFallsBackToStraightAhead) {
    const Vec3 positions[] = {{100.0f, -250.0f, 42.0f}, {-3000.0f, 1200.0f, 350.0f}, {0.0f, 0.0f, 2.0f}};
    int bothProjected = 0;
    int fellBack = 0;
    for (const float fov : {0.5f, 5.0f, 50.0f, 90.0f, 130.0f}) {
        for (const float pitch : {-89.0f, -60.0f, -12.5f, 0.0f, 30.0f, 80.0f, 89.0f}) {
            for (const float heading : {0.0f, 37.0f, 90.0f, 180.0f, 271.5f, -135.0f}) {
                for (const float roll : {-180.0f, -90.0f, -33.0f, 0.0f, 20.0f, 90.0f, 180.0f}) {
                    // The two counters add up to the number of poses so far, so the position
                    // changes with every pose without a further loop. As there are 7 rolls and 3
                    // positions, a given roll meets another position at the next heading.
                    pose(positions[(bothProjected + fellBack) % 3], pitch, roll, heading, fov);
                    castAimRay();
                    const Direction cast = castDirection();
                    const auto projected = projections();
                    const std::string what = "fov " + std::to_string(fov) + " pitch " + std::to_string(pitch) +
                                             " heading " + std::to_string(heading) + " roll " + std::to_string(roll);
                    // A probe that projected but moved too little also lands in this branch. That
                    // is sound here: the view is not turned away from the reported rotation, so
                    // the base point the search returns is already at the screen's centre and
                    // meets the same limit.
                    if (projected.size() == 2 && answeredOnScreen(*projected[0]) && answeredOnScreen(*projected[1])) {
                        ++bothProjected;
                        EXPECT_LE(degreesOffCentre(cast), 0.1) << what;
                    } else {
                        ++fellBack;
                        EXPECT_LE(angleBetweenDegrees(cast, reference(pitch, heading)), 0.01) << what;
                    }
                }
            }
        }
    }
    // The loops run 5 * 7 * 6 * 7 = 1470 poses. These floors keep the test from passing with one
    // of the two branches hardly ever taken.
    EXPECT_GT(bothProjected, 1000);
    EXPECT_GT(fellBack, 100) << "the narrowest view leaves the probe off screen";
}

// With the rendered view turned a little from the reported rotation, as camera shake does, the
// screen's centre is no longer straight ahead and only the probe's measurements can find it. The
// probe is measured as one displacement, so the search is exact only where the rolled heading probe
// stays on the screen's horizontal axis: a level camera (both probes equally long), or a roll that is
// a multiple of a quarter turn. Those are the poses taken here and in the next test.
TEST_F(AimRayTest, WithTheViewTurnedByShakeTheProbeStillFindsTheScreenCentre) {
    int found = 0;
    int fellBack = 0;
    for (const Vec3 turn : {Vec3{0.5f, -0.7f, 0.4f}, Vec3{-0.3f, 0.0f, -0.6f}}) {
        for (const float fov : {1.0f, 20.0f, 50.0f, 100.0f}) {
            for (const float pitch : {-89.0f, -45.0f, 0.0f, 15.0f, 60.0f, 80.0f, 89.5f}) {
                for (const float heading : {0.0f, 55.0f, 180.0f, -100.0f}) {
                    for (const float roll : {-180.0f, -120.0f, -90.0f, -45.0f, 0.0f, 10.0f, 90.0f, 135.0f, 180.0f}) {
                        // For a roll of -90 or -180 fmod gives -0, which compares equal to 0, so
                        // negative quarter turns are kept. A tilted camera is thus tried at five
                        // of the nine rolls: -180, -90, 0, 90 and 180.
                        if (pitch != 0.0f && std::fmod(roll, 90.0f) != 0.0f) {
                            continue;
                        }
                        pose(Vec3{-40.0f, 310.0f, 25.0f}, pitch, roll, heading, fov);
                        // Set after the pose, which does not touch it. The turn moves the rendered
                        // image while the rotation given to pose stays as it is, which is why the
                        // fall-back below is still compared with reference(pitch, heading).
                        camera().renderedTurn = turn;
                        castAimRay();
                        const Direction cast = castDirection();
                        const std::string what = "turn " + std::to_string(turn.x) + " fov " + std::to_string(fov) +
                                                 " pitch " + std::to_string(pitch) + " heading " +
                                                 std::to_string(heading) + " roll " + std::to_string(roll);
                        if (probeWasMeasured()) {
                            ++found;
                            EXPECT_LE(degreesOffCentre(cast), 0.1) << what;
                        } else {
                            ++fellBack;
                            EXPECT_LE(angleBetweenDegrees(cast, reference(pitch, heading)), 0.01) << what;
                            // Shows that the turn really moved the centre away. If straight ahead
                            // were still within 0.1 degrees of it, the measured cases could pass
                            // without the probe's measurements having done anything. A direction
                            // that leaves the screen counts as 180 degrees and passes as well.
                            EXPECT_GT(degreesOffCentre(cast), 0.1) << what << ": straight ahead is off centre";
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(found, 300);
    EXPECT_GT(fellBack, 50);
}

// Away from the centre, too, the probe's measurements place the point: its image must land where it
// was asked for, or the search must give up with the base point itself.
TEST_F(AimRayTest, AScreenPositionIsFoundWhereverTheProbeMovesMeasurablyOnScreen) {
    const float screenPoints[][2] = {{0.5f, 0.0f}, {0.0f, -0.5f}, {-0.7f, 0.4f}, {0.25f, 0.8f}};
    int placed = 0;
    int gaveUp = 0;
    for (const float fov : {1.0f, 20.0f, 50.0f, 100.0f}) {
        for (const float pitch : {-80.0f, -45.0f, 0.0f, 15.0f, 60.0f, 80.0f}) {
            for (const float heading : {0.0f, 55.0f, 180.0f, -100.0f}) {
                for (const float roll : {-180.0f, -120.0f, -90.0f, -45.0f, 0.0f, 10.0f, 90.0f, 135.0f, 180.0f}) {
                    if (pitch != 0.0f && std::fmod(roll, 90.0f) != 0.0f) {
                        continue;
                    }
                    for (const auto& requested : screenPoints) {
                        pose(Vec3{-40.0f, 310.0f, 25.0f}, pitch, roll, heading, fov);
                        // The returned point is checked by a round trip: a search for (0.5, 0)
                        // must give a world point whose image lies within 0.001 of (0.5, 0).
                        const Vec3 found = screenPointToWorld(requested[0], requested[1]);
                        const std::string what = "fov " + std::to_string(fov) + " pitch " + std::to_string(pitch) +
                                                 " heading " + std::to_string(heading) + " roll " +
                                                 std::to_string(roll) + " at " + std::to_string(requested[0]) + ", " +
                                                 std::to_string(requested[1]);
                        if (!probeWasMeasured()) {
                            ++gaveUp;
                            // The base point lies 10 units straight ahead of the camera, whatever
                            // screen position was asked for. That is the same answer for each of
                            // the four requests of a pose.
                            const Direction base = plus(fromVec(camera().position),
                                                        times(reference(pitch, heading), 10.0));
                            expectNear(found, base, 1e-3, what + ": the base point");
                            continue;
                        }
                        ++placed;
                        double relX = 0;
                        double relY = 0;
                        // An ASSERT, because relX and relY would still hold their starting zeros
                        // after a failed projection and the two checks below would then compare
                        // nothing real.
                        ASSERT_TRUE(relativeOnScreen(found, relX, relY)) << what;
                        EXPECT_NEAR(relX, requested[0], 1e-3) << what;
                        EXPECT_NEAR(relY, requested[1], 1e-3) << what;
                    }
                }
            }
        }
    }
    EXPECT_GT(placed, 400);
    EXPECT_GT(gaveUp, 50) << "the narrowest view leaves the probe off screen";
}

TEST_F(AimRayTest, AProbeThatFailsToProjectGivesTheBasePointWithoutProjectingIt) {
    struct Case {
        const char* name;
        float fov;
        bool projectionFails;
    };
    const Case cases[] = {{"the probe lies outside a narrow view", 1.0f, false},
                          {"the game cannot project at all", 50.0f, true}};
    for (const Case& c : cases) {
        pose(Vec3{100.0f, -250.0f, 42.0f}, 20.0f, 15.0f, 70.0f, c.fov);
        // Assigned for both cases, since pose leaves the faults alone. The first case fails
        // through its narrow view, the second although its view is wide enough.
        world().faults.projectionFails = c.projectionFails;
        const Vec3 found = screenPointToWorld(0.3f, -0.2f);
        const auto projected = projections();
        ASSERT_EQ(projected.size(), 1u) << c.name;
        EXPECT_FALSE(answeredOnScreen(*projected[0])) << c.name;
        const Vec3 forward = directionFromAngles(20.0f, 70.0f);
        // Built in float from directionFromAngles instead of the double reference, because
        // expectSame below accepts no rounding difference.
        const Vec3 base{100.0f + 10.0f * forward.x, -250.0f + 10.0f * forward.y, 42.0f + 10.0f * forward.z};
        expectSame(found, base, c.name);
        // A single projection could also be the base point's. Its x differs from the base point's,
        // so it must be the probe's.
        EXPECT_NE(pointArg(*projected[0], 0).x, base.x) << c.name << ": the one projection asked for is the probe's";
    }
}

TEST_F(AimRayTest, AProbeThatBarelyMovesOnScreenGivesTheBasePoint) {
    struct Case {
        const char* name;
        float pitch;
        float roll;
        bool acrossTooSmall;  // otherwise only the upward shift is too small
    };
    // Looking almost straight up, turning the heading hardly moves the image while tilting the pitch
    // still does; with a quarter roll the small movement is the vertical one.
    const Case cases[] = {{"across", 89.5f, 0.0f, true}, {"up", 89.5f, 90.0f, false}};
    // At pitch 89.5 the heading probe is just 2 * sin 10 * cos 89.5 = 0.003 units long and 10
    // units away. In a 50 degree view that is about 0.003 / (10 * tan 25) = 0.00065 of half the
    // screen's height, under the limit of 0.001. The pitch probe, from 79.5 to 99.5 folded back to
    // 80.5, is about 0.017 units long and still moves the image enough.
    for (const Case& c : cases) {
        pose(Vec3{100.0f, -250.0f, 42.0f}, c.pitch, c.roll, 25.0f);
        const Vec3 found = screenPointToWorld(0.5f, -0.5f);
        const auto projected = projections();
        ASSERT_EQ(projected.size(), 2u) << c.name;
        double probeX = 0;
        double probeY = 0;
        double baseX = 0;
        double baseY = 0;
        ASSERT_TRUE(relativeOnScreen(pointArg(*projected[0], 0), probeX, probeY)) << c.name;
        ASSERT_TRUE(relativeOnScreen(pointArg(*projected[1], 0), baseX, baseY)) << c.name;
        if (c.acrossTooSmall) {
            ASSERT_LT(std::fabs(probeX - baseX), 0.001) << c.name;
        } else {
            // The shift across has to be large enough here, or the case would give up for the same
            // reason as the first one and leave the limit on the upward shift untested.
            ASSERT_GE(std::fabs(probeX - baseX), 0.001) << c.name;
            ASSERT_LT(std::fabs(probeY - baseY), 0.001) << c.name;
        }
        // Compared bit for bit with the point of the second projection: giving up returns the very
        // base point that was projected, with no correction added.
        expectSame(found, pointArg(*projected[1], 0), c.name);
    }
}

TEST_F(AimRayTest, TheProbesTurnWithTheCameraRoll) {
    struct Case {
        float pitch;
        float roll;
        float heading;
    };
    const Case cases[] = {{0.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 130.0f}, {0.0f, 90.0f, 0.0f}, {-35.0f, 90.0f, -60.0f}};
    for (const Case& c : cases) {
        pose(Vec3{100.0f, -250.0f, 42.0f}, c.pitch, c.roll, c.heading);
        // The returned point does not matter here; the test looks at the probe point that the
        // search handed to its first projection.
        screenPointToWorld(0.0f, 0.0f);
        const auto projected = projections();
        ASSERT_FALSE(projected.empty());
        const Direction forward = reference(c.pitch, c.heading);
        const Direction base = plus(fromVec(camera().position), times(forward, 10.0));
        // Each probe is the difference of two unit directions 20 degrees apart. At pitch, roll and
        // heading 0 the heading probe is (-0.347, 0, 0) and the pitch probe (0, 0, 0.347), so the
        // probe point is the camera's position plus (-0.347, 10, 0.347). With a quarter roll it is
        // plus (0.347, 10, 0.347).
        const Direction headingProbe = minus(reference(c.pitch, c.heading + 10.0),
                                             reference(c.pitch, c.heading - 10.0));
        const Direction pitchProbe = minus(reference(c.pitch + 10.0, c.heading), reference(c.pitch - 10.0, c.heading));
        // Roll 0 leaves the probes as they are, so the probe point is B + H + V. A quarter roll turns
        // the heading probe into the pitch probe and the pitch probe into minus the heading probe:
        // B + V - H.
        const Direction probe = c.roll == 0.0f ? plus(plus(base, headingProbe), pitchProbe)
                                               : minus(plus(base, pitchProbe), headingProbe);
        expectNear(pointArg(*projected[0], 0), probe, 1e-4,
                   "pitch " + std::to_string(c.pitch) + " roll " + std::to_string(c.roll));
    }
}

TEST_F(AimRayTest, AtPitch85ThePitchProbesUpperDirectionFoldsBackOntoStraightAhead) {
    pose(Vec3{100.0f, -250.0f, 42.0f}, 85.0f, 0.0f, 30.0f);
    screenPointToWorld(0.0f, 0.0f);
    const auto projected = projections();
    ASSERT_FALSE(projected.empty());
    const Direction forward = reference(85.0, 30.0);
    const Direction base = plus(fromVec(camera().position), times(forward, 10.0));
    const Direction headingProbe = minus(reference(85.0, 40.0), reference(85.0, 20.0));
    // The upper direction has pitch 95, which folds back to 85, the camera's own pitch. The probe
    // therefore spans 10 degrees instead of 20 and is about 0.174 units long instead of 0.347.
    // Measuring from an unfolded 95 would miss the tolerance.
    const Direction pitchProbe = minus(forward, reference(75.0, 30.0));
    expectNear(pointArg(*projected[0], 0), plus(plus(base, headingProbe), pitchProbe), 1e-4, "probe point");
}

TEST_F(AimRayTest, TheRayTestReportsWhatTheRayMeetsFirst) {
    struct Case {
        const char* name;
        // Sets the scene up and answers the handle the hit must keep (0 for none).
        std::function<int(sim::World&)> setUp;
        bool hit;
        Vec3 endPoint;
        Vec3 normal;
        std::size_t entityTests;  // how many of the three entity type tests the filter asks
    };
    // The face towards the camera is at y = 20, which gives the wall cases their end point (0, 20,
    // 2) and a normal pointing back along -y. The last field is the handle the wall reports when
    // hit, 0 for none.
    auto wall = [](sim::World& w, int entity) {
        w.boxes.push_back(sim::Box{Vec3{-5.0f, 20.0f, 0.0f}, Vec3{5.0f, 21.0f, 10.0f}, "wall", entity});
    };
    // Stands at y = 10 on the level line of sight, so the ray meets it at 10 minus the radius: 9.5
    // for the ped, 8.5 for the vehicle and 9.75 for the object.
    auto standing = [](sim::World& w, sim::EntityKind kind, float radius) {
        sim::Entity& entity = sim::addEntity(w, kind, sim::gameHash("cs_bandit_01"), Vec3{0.0f, 10.0f, 2.0f});
        entity.radius = radius;
        return entity.handle;
    };
    const Case cases[] = {
        {"the ground ahead and below",
         [](sim::World& w) {
             // Looking down at 45 degrees from height 10, the ray drops 10 units while moving 10
             // forward, which puts the end point at (0, 10, 0).
             w.camera = sim::Camera{Vec3{0.0f, 0.0f, 10.0f}, Vec3{-45.0f, 0.0f, 0.0f}};
             return 0;
         },
         true,
         {0.0f, 10.0f, 0.0f},
         {0.0f, 0.0f, 1.0f},
         0},
        {"a wall",
         [&](sim::World& w) {
             wall(w, 0);
             return 0;
         },
         true,
         {0.0f, 20.0f, 2.0f},
         {0.0f, -1.0f, 0.0f},
         0},
        {"a ped before the wall",
         [&](sim::World& w) {
             wall(w, 0);
             return standing(w, sim::EntityKind::Ped, 0.5f);
         },
         true,
         {0.0f, 9.5f, 2.0f},
         {0.0f, -1.0f, 0.0f},
         1},
        {"a vehicle",
         [&](sim::World& w) { return standing(w, sim::EntityKind::Vehicle, 1.5f); },
         true,
         {0.0f, 8.5f, 2.0f},
         {0.0f, -1.0f, 0.0f},
         2},
        {"an object",
         [&](sim::World& w) { return standing(w, sim::EntityKind::Object, 0.25f); },
         true,
         {0.0f, 9.75f, 2.0f},
         {0.0f, -1.0f, 0.0f},
         3},
        {"a live handle that is no ped, vehicle or object",
         [&](sim::World& w) {
             // The ray still stops at 10 - 0.5 = 9.5 and counts as a hit, but the handle is
             // dropped to 0 once the three type questions have been answered with no.
             standing(w, sim::EntityKind::Other, 0.5f);
             return 0;
         },
         true,
         {0.0f, 9.5f, 2.0f},
         {0.0f, -1.0f, 0.0f},
         3},
        {"a wall reported with a handle that is no longer live",
         [&](sim::World& w) {
             // No entity has this handle, so entityExists answers no and the type questions are
             // not asked. The hit, its end point and its normal are kept; the handle alone becomes
             // 0.
             wall(w, 4242);
             return 0;
         },
         true,
         {0.0f, 20.0f, 2.0f},
         {0.0f, -1.0f, 0.0f},
         0},
        {"the player's own ped in the line of sight, passed over",
         [&](sim::World& w) {
             wall(w, 0);
             // Puts the player between the camera at y = -5 and the wall at y = 20. An end point
             // at the wall shows that the ray went past the player.
             sim::playerEntity(w).position = Vec3{0.0f, 0.0f, 2.0f};
             return 0;
         },
         true,
         {0.0f, 20.0f, 2.0f},
         {0.0f, -1.0f, 0.0f},
         0},
        {"the open sky with no ground",
         [](sim::World& w) {
             w.groundZ.reset();
             return 0;
         },
         false,
         {},
         {},
         0},
        {"the sky above the ground",
         [](sim::World& w) {
             // From height 2 a ray rising at 30 degrees never comes down to the ground, so this
             // misses although the ground is there, unlike the case before it.
             w.camera.rotation = Vec3{30.0f, 0.0f, 0.0f};
             return 0;
         },
         false,
         {},
         {},
         0},
    };
    for (const Case& c : cases) {
        // Boxes, entities and a removed ground would otherwise carry over, and an earlier wall
        // would stop the rays of later cases.
        sim::resetHost();
        // Placed before the case's own set-up, so that a case can still replace the camera, as the
        // first one does.
        camera().position = Vec3{0.0f, -5.0f, 2.0f};
        const int kept = c.setUp(world());
        // Cleared after the set-up, so that the counts of entity questions below come from the
        // cast alone.
        sim::trace().records.clear();
        const RayHit hit = castAimRay();
        EXPECT_EQ(hit.hit, c.hit) << c.name;
        EXPECT_EQ(hit.entity, kept) << c.name;
        expectNear(hit.endPoint, fromVec(c.endPoint), 1e-3, std::string(c.name) + ": end point");
        expectNear(hit.surfaceNormal, fromVec(c.normal), 1e-4, std::string(c.name) + ": normal");
        EXPECT_EQ(sim::countOf(sim::trace(), Native::entityExists), 1u) << c.name << ": asked even for no entity";
        EXPECT_EQ(sim::countOf(sim::trace(), Native::entityIsPed) +
                      sim::countOf(sim::trace(), Native::entityIsVehicle) +
                      sim::countOf(sim::trace(), Native::entityIsObject),
                  c.entityTests)
            << c.name;
    }
}

TEST_F(AimRayTest, AResultThatTheGameNeverWroteReadsAsNoHit) {
    // No ray test was started in this test, so 777 belongs to none and the game leaves the outputs
    // unwritten. The zeros checked below must therefore come from the values the function itself
    // starts with.
    const RayHit hit = readShapeTestResult(777);
    EXPECT_EQ(hit.status, 0);
    EXPECT_FALSE(hit.hit);
    EXPECT_EQ(hit.entity, 0);
    expectSame(hit.endPoint, Vec3{}, "end point");
    expectSame(hit.surfaceNormal, Vec3{}, "normal");
}
