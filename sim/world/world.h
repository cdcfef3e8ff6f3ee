// The simulated game world: the player and other peds, mounts and weapons, the camera, geometry for
// ray tests, streaming, effects, the model globals, and what the game drew or fired this frame.
// Tests and scenarios set it up directly; the native handlers act on it as the game would.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/vec3.h"
#include "sim/record/printableText.h"

namespace sim {

// Other: something the game hands out a handle for that is none of the three (a piece of the map, a
// pickup); the entity type tests all answer no for it.
enum class EntityKind { Ped, Vehicle, Object, Other };

struct PlayedAnim {
    std::string name;
    int durationMs = 0;
};

struct Entity {
    int handle = 0;
    EntityKind kind = EntityKind::Ped;
    std::uint32_t model = 0;
    Vec3 position{};
    bool dead = false;
    float speed = 0;
    // Peds
    int health = 100;
    int maxHealth = 100;
    int target = 0;                  // the ped this ped is aiming at, 0 for none
    std::optional<Vec3> lastImpact;  // where its last bullet landed
    bool shooting = false;           // reported as shooting this frame
    bool triggerHeld = false;        // shoots in every frame while set
    int lastMount = 0;
    int mount = 0;
    bool armed = false;
    int weaponObject = 0;
    std::optional<PlayedAnim> anim;
    std::map<int, bool> configFlags;
    // Reset flags set this frame, each once: cleared at the start of every frame. A vector, which
    // keeps its room from frame to frame, so that setting them allocates nothing.
    std::vector<int> frameFlags;
    std::map<int, bool> combatAttributes;
    bool canRagdoll = true;
    // Peds that shoot at their target on their own: one shot every this many ms, landing within
    // `spread` of the target's position (0 for none).
    std::uint32_t fireEveryMs = 0;
    float spread = 0;
    std::uint32_t lastShotTick = 0;
    // Objects (a weapon): bone indices by name.
    std::map<std::string, int, std::less<>> bones;  // found by the plug-in's texts as they come
    // Ray tests see an entity as a sphere around its position.
    float radius = 0.5f;
};

struct ModelInfo {
    std::string name;
    bool inImage = true;  // passes the first check
    bool valid = true;    // passes the second check
    bool takes = true;    // the game really switches the player to it
    int maxHealth = 0;    // the maximum health of a ped switched to this model; 0 keeps the old ped's
};

struct AnimDictionary {
    int loadFrames = 2;  // frames between the request and being loaded; -1 never loads
    bool loaded = false;
    bool requested = false;
    std::uint64_t requestFrame = 0;
};

struct LoopedEffect {
    int handle = 0;
    std::string name;
    int entity = 0;
    int bone = 0;
    float alpha = 1.0f;
    bool live = true;
};

struct Light {
    Vec3 position{};
    int red = 0, green = 0, blue = 0;
    float range = 0, intensity = 0;
};

struct Box {
    Vec3 min{};
    Vec3 max{};
    std::string name;
    int entity = 0;  // the handle a ray test reports for a hit on it; 0 for plain map geometry, and it
                     // need not name a live entity
};

struct Camera {
    Vec3 position{0, 0, 2};
    Vec3 rotation{};  // pitch (up positive), roll, heading (0 looks along +y, 90 along -x), degrees
    // How far the rendered view is turned from the rotation the game reports, in the same order and
    // units, as camera shake turns it: the screen's centre then lies off the reported line of sight.
    Vec3 renderedTurn{};
    float verticalFovDegrees = 50.0f;
    float aspect = 16.0f / 9.0f;
};

struct ShapeTest {
    bool hit = false;
    Vec3 endPoint{};
    Vec3 normal{};
    int entity = 0;
};

struct Explosion {
    Vec3 position{};
    int type = 0;
    float damageScale = 0;
    bool audible = false;
    bool invisible = false;
    float cameraShake = 0;
};

struct Bullet {
    Vec3 from{};
    Vec3 to{};
    std::uint32_t tick = 0;
};

struct DrawnText {
    std::string text;
    float x = 0, y = 0;
    float scaleX = 0, scaleY = 0;
    int red = 0, green = 0, blue = 0, alpha = 0;
};

// Faults a test can switch on.
struct Faults {
    bool projectionFails = false;
    std::optional<int> pedCountOverride;  // what worldGetAllPeds answers (0, negative, over capacity)
    // The halves of the answers' slots a 32-bit answer leaves unused hold junk, as the game may
    // leave them, rather than zero (sim/natives/answerPadding.h).
    bool junkPadding = false;
};

struct World {
    std::map<int, Entity> entities;
    int nextHandle = 1000;
    int player = 0;    // the player's current ped handle
    int playerId = 0;  // what PLAYER_ID answers
    bool playerInvincible = false;
    std::set<int> formerPlayerPeds;  // handles the player had before a model switch

    std::map<std::uint32_t, ModelInfo> models;
    std::uint32_t switchDelayMs = 500;  // how long the game takes to switch after the slots change
    std::optional<std::uint32_t> pendingModel;
    std::uint32_t pendingSince = 0;

    std::map<int, std::unique_ptr<std::uint64_t[]>> globals;

    // Found by the plug-in's texts as they come (std::less<>), with no string made for the search.
    std::map<std::string, AnimDictionary, std::less<>> animDictionaries;
    std::map<std::uint32_t, int> effectAssetReadyFrames;  // asset hash -> frame it becomes ready; -1 never
    std::string selectedAsset;
    std::map<int, LoopedEffect> effects;
    int nextEffectHandle = 1;

    Camera camera;
    std::optional<float> groundZ = 0.0f;  // the ground plane; none for an open void
    std::vector<Box> boxes;
    // Started and not yet read, in the order of their handles: the plug-in reads each in the frame
    // it starts it, so there are one or two, and a vector that keeps its room starts them without
    // allocating.
    std::vector<std::pair<int, ShapeTest>> shapeTests;
    // The results read so far, in order, the last shapeTestAnswersKept of them: the plug-in casts a
    // ray in every frame it shoots or spits, and a test looks only at the last few.
    static constexpr std::size_t shapeTestAnswersKept = 64;
    // A vector, not a deque: a deque allocates as it is built, and the host builds the world inside
    // its own first use, which the chaos run's counting allocator asks about.
    std::vector<ShapeTest> shapeTestAnswers;
    int nextShapeTest = 1;

    std::vector<Explosion> explosions;
    std::vector<Bullet> bullets;
    std::vector<Light> lights;     // this frame's
    std::vector<DrawnText> texts;  // this frame's
    Vec3 textScale{};
    int textColour[4] = {};
    std::vector<std::unique_ptr<std::string>> gameTexts;  // texts handed out by literalText, this frame's
    // Last frames' texts, kept for literalText to fill again: a frame's texts allocate nothing once
    // the first frames have made as many as a frame uses.
    std::vector<std::unique_ptr<std::string>> spareGameTexts;

    Faults faults;
    std::uint64_t frame = 0;
    std::uint32_t tick = 0;
    std::uint32_t shotSeed = 12345;  // for the spread of peds' shots
};

// The models the simulated game knows: the player's two (Arthur's and John's), the plug-in's, the
// horse's, the revolver's and the bandits'. A scenario names another only after bringing it in.
std::vector<std::string_view> defaultModelNames();

// A world with the player (model "player_zero") standing at the origin, the models the plug-in
// uses, the animation dictionary loading in two frames and the effect asset "core" ready at once.
void setUpDefaultWorld(World& world);

// The game's hash of a name (lower-cased one-at-a-time hash).
std::uint32_t gameHash(const std::string& name);

Entity& addEntity(World& world, EntityKind kind, std::uint32_t model, Vec3 position);
Entity* findEntity(World& world, int handle);
Entity& playerEntity(World& world);

// Start of a frame: clears the frame's drawings and reset flags, lets streaming, the model switch and
// shooting peds move on.
void updateWorld(World& world, std::uint64_t frame, std::uint32_t tick);

// The game ends a looped effect on its own (a flame burns out): its handle stops being live.
void endEffect(World& world, int handle);

// What worldGetAllPeds writes: up to capacity ped handles, and the count it answers.
int listPeds(World& world, int* handles, int capacity);

std::uint64_t* globalSlots(World& world, int index);

// Where a bone of an entity is in the world.
Vec3 bonePosition(const Entity& entity, int bone);

// The camera's projection of a world point to screen fractions (0.5, 0.5 the centre, y down);
// false behind the camera or off screen.
bool projectToScreen(const Camera& camera, Vec3 point, float& screenX, float& screenY);

// The first thing the segment from..to meets, passing over one entity (and what it holds or rides).
ShapeTest traceSegment(World& world, Vec3 from, Vec3 to, int passedOver);

// The two model slots' indices.
constexpr int firstModelGlobal = 40;
constexpr int firstModelSlot = 39;
constexpr int secondModelGlobal = 1935630;
constexpr int secondModelSlot = 2;

}  // namespace sim
