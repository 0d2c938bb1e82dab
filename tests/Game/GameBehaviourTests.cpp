// The game's built behaviours on the program's own managed code: the goal net's ripple frame by frame, the
// animation variant chooser's three branches, and the character rig's two switches with a ragdoll dropped
// onto the ground under its joints.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Game.h"
#include "GameScripts.h"
#include "OrvexEngine.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics/CharacterJoint.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Settings/TimeManager.h"
#include "TravikApi.h"
#include "tests/Objects/ObjectTestHelpers.h"
#include "vm/Exception.h"

namespace {

using V3 = OrvexEngine_Vector3_t;

// The time manager on a clock the test moves: each Step is one 60 Hz frame.
double gClock = 0.0;
double Clock() { return gClock; }

// Scope guard for the time manager slot. Keep one alive at a time: instances share gClock, and the
// destructor puts null in the slot, not whatever was there before.
class FrameTime {
 public:
  FrameTime() {
    // gClock outlives each test, so it goes back to zero before the new manager is given the
    // clock; otherwise an earlier test's time would carry over.
    gClock = 0.0;
    m_Time.SetClock(&Clock);
    m_Time.ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, &m_Time);
    // The frames after a reset start from a fixed delta; run until the clock's own steps show.
    for (int i = 0; i < 8 && std::fabs(m_Time.GetDeltaTime() - 1.0f / 60.0f) > 1e-6f; ++i) Step();
    // The loop above also ends after eight steps without a match, and this check turns that case
    // into a test failure.
    EXPECT_NEAR(1.0f / 60.0f, m_Time.GetDeltaTime(), 1e-6f);
  }
  ~FrameTime() { SetManagerInContext(kManagerSlotTimeManager, nullptr); }
  void Step() {
    // The sum is kept in double, so adding 1/60 many times drifts far less than it would in float.
    gClock += 1.0 / 60.0;
    m_Time.Update();
  }

 private:
  TimeManager m_Time{kMemBaseObject, CreationMode::Register};
};

// ---------------------------------------------------------------------------------------------------
// The goal net's ripple.

struct Net {
  // Raw pointers into objects made through the GameScripts passed to MakeNet; this struct frees
  // nothing.
  Game_Match_NetWobble_o* wobble;
  Game_Match_Ball_o* ball;
  std::vector<Transform*> parts;  // shifted A, B; height A, B; width A to D
};

// Builds a goal at x = goalX with its eight net parts and a ball. The sign of goalX matters: the
// mirror test expects opposite sideways shifts for 45.375 and -45.375.
Net MakeNet(GameScripts& scripts, float goalX) {
  Net net;
  GameObject& goal = scripts.Object("Goal", nullptr, Vector3f(goalX, 0, 0));
  net.wobble = scripts.Attach<Game_Match_NetWobble_o>(goal, "Game.Match", "NetWobble");
  // This order fixes the indexes the tests use in parts: 0 and 1 are shifted sideways, 2 and 3
  // change height, 4 to 7 change width.
  OrvexEngine_Transform_o** slots[] = {&net.wobble->shiftedA, &net.wobble->shiftedB, &net.wobble->heightA, &net.wobble->heightB,
                                       &net.wobble->widthA,   &net.wobble->widthB,   &net.wobble->widthC,  &net.wobble->widthD};
  int i = 0;
  for (OrvexEngine_Transform_o** slot : slots) {
    GameObject& part = scripts.Object("GoalNetPart", &goal, Vector3f(0.5f * static_cast<float>(i), 1.0f + i, -2.0f));
    // The x scale differs from part to part so that a mixed-up slot shows. Part 4 rests at (5, 2,
    // 0.5), part 5 at (6, 2, 0.5); the expected widths below start from these values.
    part.GetTransform()->SetLocalScale(Vector3f(1.0f + i, 2.0f, 0.5f));
    *slot = GameScripts::Wrapper<OrvexEngine_Transform_o>(part.GetTransform());
    net.parts.push_back(part.GetTransform());
    ++i;
  }
  GameObject& ball = scripts.Object("Ball");
  net.ball = scripts.Attach<Game_Match_Ball_o>(ball, "Game.Match", "Ball");
  // Start is called by hand, and only now, so that the slots and the parts' poses are final when
  // it runs.
  Game_Match_NetWobble_Start(net.wobble, nullptr);
  return net;
}

// Calls the hit handler directly, with no collision involved. The ball's horizontalSpeed has to be
// written first, since the strength of the hit comes from it: speed 10 gives a target of 0.1.
void Hit(Net& net, float speed) {
  net.ball->horizontalSpeed = speed;
  Game_Match_NetWobble_OnBallHit(net.wobble, net.ball, nullptr);
}

TEST(NetWobble, AHitAtSpeedTenRipplesFromRestAndSettlesInAboutThirteenFrames) {
  GameScripts scripts;
  FrameTime time;
  Net net = MakeNet(scripts, 45.375f);
  // A phase other than zero, so that the check after the hit proves the hit itself restarts the
  // wave.
  net.wobble->phase = 2.0f;
  Hit(net, 10.0f);
  EXPECT_FLOAT_EQ(0.1f, net.wobble->target);
  EXPECT_EQ(0.0f, net.wobble->phase);
  // Strength climbs by up to 0.1 a frame and stops at the target, so this single update takes it
  // from 0 to the full 0.1.
  Game_Match_NetWobble_Update(net.wobble, nullptr);
  EXPECT_NEAR(0.1f, net.wobble->strength, 1e-6f);
  int decaying = 0;
  std::vector<Vector3f> before;
  // Each pass saves the positions before it updates, so after the loop `before` holds the pose
  // from just ahead of the update that brought strength to zero. The limit of 100 ends the loop if
  // the strength never fades.
  while (net.wobble->strength > 0.0f && decaying < 100) {
    before.clear();
    for (Transform* part : net.parts) before.push_back(part->GetLocalPosition());
    Game_Match_NetWobble_Update(net.wobble, nullptr);
    ++decaying;
  }
  // Nothing here clears the target by hand: the behaviour drops it to zero itself once reached,
  // which is what lets the decay begin.
  EXPECT_EQ(0.0f, net.wobble->target);
  // 0.1 at 0.008 a frame: gone in the thirteenth frame.
  EXPECT_EQ(13, decaying);
  // At rest the parts stay where the last moving frame put them, not back at their rest pose.
  const float phaseAtRest = net.wobble->phase;
  // Equal positions mean that the update which ended the ripple moved no part.
  for (size_t i = 0; i < net.parts.size(); ++i) EXPECT_EQ(before[i], net.parts[i]->GetLocalPosition()) << i;
  EXPECT_NE(Vector3f(2.0f, 2.0f, 0.5f), net.parts[4]->GetLocalScale());
  // One more update at rest must leave the phase alone, which shows that the wave stands still
  // while strength is zero.
  Game_Match_NetWobble_Update(net.wobble, nullptr);
  EXPECT_EQ(phaseAtRest, net.wobble->phase);
  EXPECT_EQ(0.0f, net.wobble->strength);
}

// The impact is speed / 100, held to 0.15. An impact above the current target replaces it;
// otherwise the target grows by 0.05, up to the same cap. Four hits at speed 1 give 0.01, 0.06,
// 0.11 and then 0.15 in place of 0.16.
TEST(NetWobble, HitsSetTheTargetByImpactOrBuildItUpToItsCap) {
  struct Case {
    std::vector<float> speeds;
    float target;
  };
  const Case cases[] = {
      {{30.0f}, 0.15f},                  // capped
      {{80.0f}, 0.15f},                  // capped
      {{5.0f}, 0.05f},                   // the impact
      {{1.0f, 1.0f}, 0.06f},             // a weaker second hit adds 0.05
      {{1.0f, 1.0f, 1.0f}, 0.11f},       //
      {{1.0f, 1.0f, 1.0f, 1.0f}, 0.15f}, // up to the cap
      {{12.0f, 13.0f}, 0.13f},           // a harder hit takes its impact
  };
  for (const Case& c : cases) {
    GameScripts scripts;
    // A new net for each case, so the first hit meets a target of zero. No update runs between the
    // hits, hence no FrameTime here.
    Net net = MakeNet(scripts, 45.375f);
    for (float speed : c.speeds) Hit(net, speed);
    EXPECT_NEAR(c.target, net.wobble->target, 1e-6f) << c.speeds.size() << " hits from " << c.speeds[0];
  }
}

TEST(NetWobble, TheGoalsMirrorTheSidewaysShiftButNotTheStretch) {
  GameScripts scripts;
  FrameTime time;
  Net plus = MakeNet(scripts, 45.375f);
  Net minus = MakeNet(scripts, -45.375f);
  for (Net* net : {&plus, &minus}) {
    // Strength 0.2, phase pi/2: a = 0.2 for this frame.
    net->wobble->strength = 0.2f;
    // The target lies above the strength so that the next update grows it, 0.2 + 0.1 = 0.3,
    // instead of letting it decay. It is written directly because hits alone stop at 0.15.
    net->wobble->target = 0.3f;
    // At a phase of pi/2 the sine is 1, so the swing equals the strength and the expected values
    // need no further factor.
    net->wobble->phase = 1.5707963f;
  }
  // These are world positions, so each goal is compared with its own rest position to take the
  // 45.375 offset out of the result.
  const Vector3f restPlus = plus.parts[0]->GetPosition(), restMinus = minus.parts[0]->GetPosition();
  Game_Match_NetWobble_Update(plus.wobble, nullptr);
  Game_Match_NetWobble_Update(minus.wobble, nullptr);
  // The strength grew by 0.1 first: a = 0.3.
  EXPECT_NEAR(0.3f, plus.parts[0]->GetPosition().x - restPlus.x, 1e-5f);
  EXPECT_NEAR(-0.3f, minus.parts[0]->GetPosition().x - restMinus.x, 1e-5f);
  // Both nets were built with the same rest scales, so equal scales here mean equal stretch,
  // whichever side the goal is on.
  for (size_t i = 2; i < 8; ++i) EXPECT_EQ(plus.parts[i]->GetLocalScale(), minus.parts[i]->GetLocalScale()) << i;
  // d = 5a = 1.5: heights in y, widths in x.
  EXPECT_NEAR(2.0f + 1.5f, plus.parts[2]->GetLocalScale().y, 1e-5f);
  // Part 4 rests at a width of 5, so the stretch of 1.5 brings it to 6.5.
  EXPECT_NEAR(1.0f + 4 + 1.5f, plus.parts[4]->GetLocalScale().x, 1e-5f);
}

TEST(NetWobble, ALargeNegativeSwingShrinksThePartsByHalfAtMost) {
  GameScripts scripts;
  FrameTime time;
  Net net = MakeNet(scripts, 45.375f);
  net.wobble->strength = 0.35f;
  // With the target at zero the update takes the decay path, 0.35 - 0.008 = 0.342, before the
  // swing is worked out.
  net.wobble->target = 0.0f;
  // At -pi/2 the sine is -1, the deepest inward swing this strength can give.
  net.wobble->phase = -1.5707963f;
  Game_Match_NetWobble_Update(net.wobble, nullptr);
  // a = -(0.35 - 0.008): 5a is below -0.5, so the change is -0.5.
  EXPECT_NEAR(2.0f - 0.5f, net.parts[3]->GetLocalScale().y, 1e-5f);
  // Five times the swing is -1.71. Held to -0.5, part 5 goes from 6 to 5.5, and part 3 above from
  // 2 to 1.5 in height instead of 0.29.
  EXPECT_NEAR(1.0f + 5 - 0.5f, net.parts[5]->GetLocalScale().x, 1e-5f);
}

// ---------------------------------------------------------------------------------------------------
// The animation variant chooser, with the animator's integer parameter written to a stand-in.

std::vector<std::pair<std::string, int32_t>>& Written() {
  // A function-level static, because the recorder is registered as a plain function pointer and
  // has no object to keep its calls in.
  static std::vector<std::pair<std::string, int32_t>> written;
  return written;
}

// Takes the place of the animator's internal call. The registration casts it to an untyped
// pointer, so nothing checks this parameter list against what the managed side passes; keep the
// two in step.
void RecordSetInteger(OrvexEngine_Animator_o*, TravikString* name, int32_t value) {
  std::string text;
  // Each character is narrowed to char, so only ASCII parameter names come through unchanged.
  for (int32_t i = 0; i < name->length; ++i) text += static_cast<char>(TravikStringChars(name)[i]);
  Written().emplace_back(text, value);
}

// player and controller stay null in a scene made without a player; check before using them.
struct VariantScene {
  Game_Match_RandomVariantBehaviour_o* behaviour;
  OrvexEngine_Animator_o* animator;
  Game_Match_PlayerCharacter_o* player = nullptr;
  Game_Match_MatchController_o* controller = nullptr;
};

// The behaviour is never handed the player. The one link between them in this scene is the game
// object they share through the animator, so the player component has to sit on the animator's own
// object.
VariantScene MakeVariantScene(GameScripts& scripts, bool withPlayer, int variants) {
  VariantScene scene;
  GameObject& character = scripts.Object("Character");
  auto* animator = static_cast<Animator*>(AddComponent(character, kClassIDAnimator, nullptr, nullptr));
  scene.animator = GameScripts::Wrapper<OrvexEngine_Animator_o>(animator);
  if (withPlayer) {
    scene.player = scripts.Attach<Game_Match_PlayerCharacter_o>(character, "Game.Match", "PlayerCharacter");
    GameObject& match = scripts.Object("MatchController");
    scene.controller = scripts.Attach<Game_Match_MatchController_o>(match, "Game.Match", "MatchController");
    scene.player->matchController = scene.controller;
  }
  auto* behaviour = reinterpret_cast<Game_Match_RandomVariantBehaviour_o*>(
      travik_object_new(scripts.Class("Game.Match", "RandomVariantBehaviour")));
  behaviour->ParameterName = travik_string_new("HoldVariant");
  // Only the length is set. With three variants the test expects 0, 1 and 2, so the value written
  // is a position in the array and not an element of it.
  behaviour->Variants = travik_array_new(travik_class_from_name(travik_get_corlib(), "System", "Int32"), variants);
  scene.behaviour = behaviour;
  return scene;
}

// Runs one state entry and returns the integer it wrote, or -1 if it wrote none. The record is
// cleared first, so the count of one covers this call alone.
int32_t Enter(const VariantScene& scene) {
  Written().clear();
  Game_Match_RandomVariantBehaviour_OnStateEnter(scene.behaviour, scene.animator, OrvexEngine_AnimatorStateInfo_t{}, 0, nullptr);
  EXPECT_EQ(1u, Written().size());
  // A failed EXPECT does not stop the function, so the empty record is tested again here and below
  // before its first entry is read.
  EXPECT_EQ("HoldVariant", Written().empty() ? "" : Written()[0].first);
  return Written().empty() ? -1 : Written()[0].second;
}

class RandomVariant : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. The scripting set-up made here ends with this
  // function, yet the registration must hold for the tests, which each create their own
  // GameScripts.
  static void SetUpTestSuite() {
    GameScripts start;
    ScriptingAddInternalCall("OrvexEngine.Animator::SetIntegerString", reinterpret_cast<const void*>(&RecordSetInteger));
  }
};

// The override wins first and gives 8, even for a keeper. Next, a keeper (role 1) with the ball in
// play gives 9. Everything else, including a missing player, falls to the random choice.
TEST_F(RandomVariant, ChoosesEightNineOrARandomVariantInThatOrder) {
  GameScripts scripts;
  struct Case {
    const char* what;
    bool player;
    bool override;
    int role;
    bool ballInPlay;
    int expected;  // -1: random
  };
  const Case cases[] = {
      {"no player", false, false, 0, true, -1},
      {"override", true, true, 2, true, 8},
      {"keeper with the override", true, true, 1, true, 8},
      {"keeper in open play", true, false, 1, true, 9},
      {"keeper at a set piece", true, false, 1, false, -1},
      {"outfield player in open play", true, false, 3, true, -1},
  };
  for (const Case& c : cases) {
    VariantScene scene = MakeVariantScene(scripts, c.player, 3);
    if (c.player) {
      scene.player->VariantOverride = c.override;
      scene.player->role = c.role;
      // A corner is enough to stand for a set piece here; the next test goes through the other
      // states one by one.
      if (!c.ballInPlay) scene.controller->cornerKind = 10;
    }
    // A set serves both kinds of case: a fixed branch must leave one value after 200 entries, a
    // random one must show all three. With even odds, the chance of missing a given variant is
    // (2/3)^200, about 6e-36.
    std::set<int32_t> seen;
    for (int i = 0; i < 200; ++i) seen.insert(Enter(scene));
    if (c.expected >= 0)
      EXPECT_EQ(std::set<int32_t>{c.expected}, seen) << c.what;
    else
      EXPECT_EQ((std::set<int32_t>{0, 1, 2}), seen) << c.what;
  }
}

TEST_F(RandomVariant, EachSetPieceOrRestartTakesTheKeeperOutOfOpenPlay) {
  GameScripts scripts;
  VariantScene scene = MakeVariantScene(scripts, true, 1);
  scene.player->role = 1;
  // Pointers to members let one loop raise each field in turn on the same controller. A new state
  // that stops open play needs an entry here to be covered.
  int32_t Game_Match_MatchController_o::*const states[] = {
      &Game_Match_MatchController_o::kickOffTeam,  &Game_Match_MatchController_o::goalKickTeam,
      &Game_Match_MatchController_o::cornerKind,   &Game_Match_MatchController_o::throwInKind,
      &Game_Match_MatchController_o::penaltyAwarded, &Game_Match_MatchController_o::penaltyTeam,
      &Game_Match_MatchController_o::shootOutCount, &Game_Match_MatchController_o::restartKind,
      &Game_Match_MatchController_o::goalSide};
  // The baseline: with no state raised the keeper gets 9, so a later 0 can only come from the
  // field just set.
  EXPECT_EQ(9, Enter(scene));
  for (auto state : states) {
    scene.controller->*state = 1;
    // One variant only: the random branch gives 0.
    EXPECT_EQ(0, Enter(scene));
    // The field is cleared before the next one is tried, and the return to 9 shows that it alone
    // caused the change.
    scene.controller->*state = 0;
    EXPECT_EQ(9, Enter(scene));
  }
}

// ---------------------------------------------------------------------------------------------------
// The character rig.

// The outfield body of the player (Content/Game/player.desc): part, parent, joint position, box centre
// offset and size, mass, and the twist (low, high) and swing limits of its joint.
struct PartSpec {
  // Joint positions are measured from the body's origin in the upright pose, the box offset from
  // the part's own joint. Angles are in degrees. Slots count from 1, so slot n is row n - 1.
  const char* name;
  int parent;  // slot, 0 for the body
  Vector3f joint, offset, size;
  float mass;
  float low, high, swing1, swing2;
};
// The row order must match the list of rig fields in MakeRig. The pelvis hangs from the body
// itself and gets no joint, so its limits are not read.
const PartSpec kParts[11] = {
    {"Pelvis", 0, {0, 0.95f, 0}, {0, 0, 0}, {0.32f, 0.2f, 0.2f}, 12, 0, 0, 0, 0},
    {"LeftThigh", 1, {-0.1f, 0.9f, 0}, {0, -0.21f, 0}, {0.14f, 0.42f, 0.14f}, 8, -20, 70, 30, 15},
    {"LeftShin", 2, {-0.1f, 0.48f, 0}, {0, -0.22f, 0}, {0.12f, 0.44f, 0.12f}, 4, -90, 0, 10, 5},
    {"RightThigh", 1, {0.1f, 0.9f, 0}, {0, -0.21f, 0}, {0.14f, 0.42f, 0.14f}, 8, -20, 70, 30, 15},
    {"RightShin", 4, {0.1f, 0.48f, 0}, {0, -0.22f, 0}, {0.12f, 0.44f, 0.12f}, 4, -90, 0, 10, 5},
    {"LeftUpperArm", 11, {-0.24f, 1.42f, 0}, {0, -0.14f, 0}, {0.1f, 0.28f, 0.1f}, 2.5f, -70, 10, 80, 40},
    {"LeftForearm", 6, {-0.24f, 1.14f, 0}, {0, -0.13f, 0}, {0.09f, 0.26f, 0.09f}, 1.5f, -90, 0, 10, 5},
    {"RightUpperArm", 11, {0.24f, 1.42f, 0}, {0, -0.14f, 0}, {0.1f, 0.28f, 0.1f}, 2.5f, -70, 10, 80, 40},
    {"RightForearm", 8, {0.24f, 1.14f, 0}, {0, -0.13f, 0}, {0.09f, 0.26f, 0.09f}, 1.5f, -90, 0, 10, 5},
    {"Head", 11, {0, 1.55f, 0}, {0, 0.11f, 0}, {0.2f, 0.22f, 0.2f}, 5, -40, 25, 25, 40},
    {"Chest", 1, {0, 1.05f, 0}, {0, 0.2f, 0}, {0.36f, 0.4f, 0.2f}, 20, -20, 20, 20, 20},
};
// Parents before children.
const int kOrder[11] = {1, 2, 3, 4, 5, 11, 6, 7, 8, 9, 10};

// Both maps are keyed by slot, 1 to 11. Reading a missing slot with [] adds a null entry instead
// of failing.
struct RigScene {
  Game_Shell_CharacterRig_o* rig = nullptr;
  GameObject* body = nullptr;
  Animator* animator = nullptr;
  std::map<int, GameObject*> parts;
  std::map<int, Rigidbody*> bodies;
};

// The body at `at`, inactive, with its rig's slots filled but for `empty`.
RigScene MakeRig(GameScripts& scripts, const Vector3f& at, int empty = 0) {
  RigScene scene;
  scene.body = &scripts.Object("Body", nullptr, at);
  // The chest is slot 11 but carries both arms and the head, so plain numeric order would look up
  // a parent not yet made and get null for it.
  for (int slot : kOrder) {
    const PartSpec& spec = kParts[slot - 1];
    GameObject* parent = spec.parent == 0 ? scene.body : scene.parts[spec.parent];
    const Vector3f parentJoint = spec.parent == 0 ? Vector3f(0, 0, 0) : kParts[spec.parent - 1].joint;
    // The table's positions are turned into offsets from the parent's joint: the left shin gets
    // (-0.1, 0.48, 0) - (-0.1, 0.9, 0) = (0, -0.42, 0).
    GameObject& part = scripts.Object(spec.name, parent, spec.joint - parentJoint);
    auto* box = static_cast<BoxCollider*>(AddComponent(part, kClassIDBoxCollider, nullptr, nullptr));
    box->SetSize(spec.size);
    box->SetCenter(spec.offset);
    auto* body = static_cast<Rigidbody*>(AddComponent(part, kClassIDRigidbody, nullptr, nullptr));
    body->SetMass(spec.mass);
    if (spec.parent != 0) {
      // Reset comes before the setters, because defaults applied later would replace the limits.
      // Twist turns about x, which bends knees and elbows forwards and back.
      auto* joint = static_cast<CharacterJoint*>(AddComponent(part, kClassIDCharacterJoint, nullptr, nullptr));
      joint->Reset();
      joint->SetAxis(Vector3f(1, 0, 0));
      joint->SetSwingAxis(Vector3f(0, 0, 1));
      joint->SetLowTwistLimit(SoftJointLimit{spec.low, 0, 0});
      joint->SetHighTwistLimit(SoftJointLimit{spec.high, 0, 0});
      joint->SetSwing1Limit(SoftJointLimit{spec.swing1, 0, 0});
      joint->SetSwing2Limit(SoftJointLimit{spec.swing2, 0, 0});
      // The parent's body is already in the map thanks to the build order.
      joint->SetConnectedBody(PPtr<Rigidbody>(scene.bodies[spec.parent]));
    }
    // Active itself: the body's activation wakes it.
    part.SetActive(true);
    scene.parts[slot] = &part;
    scene.bodies[slot] = body;
  }
  scene.animator = static_cast<Animator*>(AddComponent(*scene.body, kClassIDAnimator, nullptr, nullptr));
  scene.rig = scripts.Attach<Game_Shell_CharacterRig_o>(*scene.body, "Game.Shell", "CharacterRig");
  // Same order as the table rows, since slot n fills entry n - 1. The default `empty` of 0 matches
  // no slot, so all eleven are filled. The caller activates the body later, once it has made its
  // own changes.
  OrvexEngine_Rigidbody_o** slots[11] = {&scene.rig->pelvis,       &scene.rig->leftThigh,     &scene.rig->leftShin,
                                         &scene.rig->rightThigh,   &scene.rig->rightShin,     &scene.rig->leftUpperArm,
                                         &scene.rig->leftForearm,  &scene.rig->rightUpperArm, &scene.rig->rightForearm,
                                         &scene.rig->head,         &scene.rig->chest};
  for (int slot = 1; slot <= 11; ++slot)
    *slots[slot - 1] = slot == empty ? nullptr : GameScripts::Wrapper<OrvexEngine_Rigidbody_o>(scene.bodies[slot]);
  scene.rig->Animator = GameScripts::Wrapper<OrvexEngine_Animator_o>(scene.animator);
  return scene;
}

// Members are built in order and destroyed in reverse, so physics exists before the message table
// and goes after it, for each test anew.
class CharacterRig : public ::testing::Test {
 protected:
  physics_test::ScopedPhysics physics;
  physics_test::ScopedPhysicsMessageTable messages{[] { MonoBehaviour::InitializeClass(); }};
};

TEST_F(CharacterRig, AfterWakeUpEveryPartIsKinematicWithItsColliderOffAndTheAnimatorOn) {
  GameScripts scripts;
  RigScene scene = MakeRig(scripts, Vector3f(0, 0, 0));
  // Switched off beforehand, so that finding it on afterwards proves the wake-up did it.
  scene.animator->SetEnabled(false);
  scene.body->Activate();
  EXPECT_TRUE(scene.rig->AnimationActive);
  EXPECT_FALSE(scene.rig->RagdollActive);
  EXPECT_TRUE(scene.animator->GetEnabled());
  // These two stop the test on failure, since the code after them relies on the array.
  ASSERT_NE(nullptr, scene.rig->Parts);
  ASSERT_EQ(11u, scene.rig->Parts->length);
  for (int slot = 1; slot <= 11; ++slot) {
    EXPECT_TRUE(scene.bodies[slot]->GetIsKinematic()) << slot;
    EXPECT_FALSE(scene.parts[slot]->QueryComponent<Collider>()->GetEnabled()) << slot;
  }
  // The four parts the player moves by name.
  EXPECT_EQ(GameScripts::Wrapper<OrvexEngine_Rigidbody_o>(scene.bodies[1]), Game_Shell_CharacterRig_get_RootBody(scene.rig, nullptr));
  // The limb bodies are the two shins, slots 3 and 5. Comparing pointers works because the wrapper
  // of a native object is the same one each time.
  EXPECT_EQ(GameScripts::Wrapper<OrvexEngine_Rigidbody_o>(scene.bodies[3]), Game_Shell_CharacterRig_get_LimbBodyA(scene.rig, nullptr));
  EXPECT_EQ(GameScripts::Wrapper<OrvexEngine_Rigidbody_o>(scene.bodies[5]), Game_Shell_CharacterRig_get_LimbBodyB(scene.rig, nullptr));
  EXPECT_EQ(GameScripts::Wrapper<OrvexEngine_Rigidbody_o>(scene.bodies[11]), Game_Shell_CharacterRig_get_UpperBody(scene.rig, nullptr));
}

TEST_F(CharacterRig, RagdollKeepsTheVelocitiesAndLeavingItStillsTheParts) {
  GameScripts scripts;
  RigScene scene = MakeRig(scripts, Vector3f(0, 0, 0));
  scene.body->Activate();
  Game_Shell_CharacterRig_EnableRagdoll(scene.rig, nullptr);
  EXPECT_TRUE(scene.rig->RagdollActive);
  EXPECT_FALSE(scene.rig->AnimationActive);
  EXPECT_FALSE(scene.animator->GetEnabled());
  for (int slot = 1; slot <= 11; ++slot) {
    EXPECT_FALSE(scene.bodies[slot]->GetIsKinematic()) << slot;
    EXPECT_TRUE(scene.parts[slot]->QueryComponent<Collider>()->GetEnabled()) << slot;
    // The speed depends on the slot, so velocities swapped between parts would show as well as
    // lost ones.
    scene.bodies[slot]->SetVelocity(Vector3f(1.0f * slot, 2.0f, 0));
    scene.bodies[slot]->SetAngularVelocity(Vector3f(0, 0.5f, 0));
  }
  // Switching to ragdoll again changes no velocity.
  Game_Shell_CharacterRig_EnableRagdoll(scene.rig, nullptr);
  // Exact comparison is fine: no physics step runs between setting the values and reading them.
  for (int slot = 1; slot <= 11; ++slot) {
    EXPECT_EQ(Vector3f(1.0f * slot, 2.0f, 0), scene.bodies[slot]->GetVelocity()) << slot;
    EXPECT_EQ(Vector3f(0, 0.5f, 0), scene.bodies[slot]->GetAngularVelocity()) << slot;
  }
  Game_Shell_CharacterRig_DisableRagdoll(scene.rig, nullptr);
  EXPECT_TRUE(scene.animator->GetEnabled());
  for (int slot = 1; slot <= 11; ++slot) {
    EXPECT_TRUE(scene.bodies[slot]->GetIsKinematic()) << slot;
    EXPECT_FALSE(scene.parts[slot]->QueryComponent<Collider>()->GetEnabled()) << slot;
    // Zero velocity matters as much as the kinematic flag: otherwise the next ragdoll could start
    // with motion left from this one.
    EXPECT_EQ(Vector3f(0, 0, 0), scene.bodies[slot]->GetVelocity()) << slot;
    EXPECT_EQ(Vector3f(0, 0, 0), scene.bodies[slot]->GetAngularVelocity()) << slot;
  }
}

TEST_F(CharacterRig, BothSwitchesSkipAnEmptySlot) {
  GameScripts scripts;
  RigScene scene = MakeRig(scripts, Vector3f(0, 0, 0), /*empty=*/7);
  // Set against what the wake-up does to the other parts, so an unchanged flag shows that the left
  // forearm was passed over.
  scene.bodies[7]->SetIsKinematic(false);
  scene.body->Activate();
  // The empty slot keeps its place as a null entry, so the later parts keep their indexes.
  EXPECT_EQ(nullptr, static_cast<OrvexEngine_Rigidbody_o**>(TravikArrayElements(scene.rig->Parts))[6]);
  EXPECT_FALSE(scene.bodies[7]->GetIsKinematic());
  EXPECT_TRUE(scene.parts[7]->QueryComponent<Collider>()->GetEnabled());
  Game_Shell_CharacterRig_EnableRagdoll(scene.rig, nullptr);
  EXPECT_FALSE(scene.bodies[6]->GetIsKinematic());
  EXPECT_TRUE(scene.rig->RagdollActive);
}

TEST_F(CharacterRig, AttachPlacesACopyFirstUnderTheParentOnTheAnimatorWithTheRigsAvatar) {
  GameScripts scripts;
  RigScene prefab = MakeRig(scripts, Vector3f(0, 0, 0));
  // Waking the prefab fills its own Parts array, which gives the comparison with the copy's array
  // something to differ from.
  prefab.body->Activate();
  auto* avatar = static_cast<Avatar*>(ProduceObject(kClassIDAvatar, 0, kMemBaseObject, CreationMode::Register));
  prefab.rig->Avatar = GameScripts::Wrapper<OrvexEngine_Avatar_o>(avatar);
  GameObject& player = scripts.Object("Player");
  // An existing child, so that index 0 for the copy means it was moved to the front and not merely
  // that it was alone.
  scripts.Object("Marker", &player);
  player.Activate();
  auto* animator = static_cast<Animator*>(AddComponent(player, kClassIDAnimator, nullptr, nullptr));
  GameObject& ball = scripts.Object("Ball");
  // A live managed object of an unrelated type, so the listener check is tested with something
  // other than null.
  auto* notAListener = scripts.Attach<Game_Match_Ball_o>(ball, "Game.Match", "Ball");
  const Vector3f at(3, 0, 4);
  Game_Shell_CharacterRig_o* copy = Game_Shell_CharacterRig_Attach(
      prefab.rig, GameScripts::Wrapper<OrvexEngine_GameObject_o>(&player), reinterpret_cast<TravikObject*>(notAListener),
      GameScripts::Wrapper<OrvexEngine_Animator_o>(animator), OrvexEngine_Vector3_t{at.x, at.y, at.z},
      OrvexEngine_Quaternion_t{0, 0, 0, 1}, nullptr);
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(prefab.rig, copy);
  auto* copyBehaviour = ScriptingObjectToNative<MonoBehaviour>(reinterpret_cast<ScriptingObjectPtr>(copy));
  Transform* copyTransform = copyBehaviour->GetGameObject().GetTransform();
  EXPECT_EQ(player.GetTransform(), copyTransform->GetParent());
  EXPECT_EQ(0, copyTransform->GetSiblingIndex());
  EXPECT_EQ(at, copyTransform->GetPosition());
  EXPECT_EQ(avatar, animator->GetAvatar());
  EXPECT_TRUE(animator->GetEnabled());
  EXPECT_EQ(GameScripts::Wrapper<OrvexEngine_Animator_o>(animator), copy->Animator);
  // A listener that does not implement the part listener is none.
  EXPECT_EQ(nullptr, copy->PartListener);
  // The copy woke with its own parts.
  ASSERT_NE(nullptr, copy->Parts);
  EXPECT_NE(prefab.rig->Parts, copy->Parts);
  EXPECT_TRUE(copy->AnimationActive);
  // The test produced the avatar itself, outside the script helper, so it destroys it too.
  DestroySingleObject(avatar);
}

// The rotation of `child` relative to `parent`, in degrees.
float RelativeAngle(const Transform& parent, const Transform& child) {
  // Takes the parent's rotation out, leaving the child's turn as seen from the parent.
  const Quaternionf relative = Conjugate(parent.GetRotation()) * child.GetRotation();
  // q and -q are the same rotation, so the sign is dropped and the angle stays within 0 to 180.
  // Rounding can push w just over 1, where acos gives NaN, hence the cap.
  const float w = std::min(1.0f, std::fabs(relative.w));
  // w is the cosine of half the angle: 0.866 gives 30 degrees, doubled to 60.
  return 2.0f * std::acos(w) * 57.29578f;
}

TEST_F(CharacterRig, ARagdollDroppedFromAMetreLandsWithinItsJointLimits) {
  GameScripts scripts;
  FrameTime time;
  GameObject& ground = scripts.Object("Ground");
  auto* floor = static_cast<BoxCollider*>(AddComponent(ground, kClassIDBoxCollider, nullptr, nullptr));
  floor->SetSize(Vector3f(20, 1, 20));
  // The box is 1 thick and centred at -0.5, which puts its top at y = 0, the height the checks
  // below are measured from.
  floor->SetCenter(Vector3f(0, -0.5f, 0));
  ground.Activate();
  RigScene scene = MakeRig(scripts, Vector3f(0, 1.0f, 0));
  scene.body->Activate();
  Game_Shell_CharacterRig_EnableRagdoll(scene.rig, nullptr);
  // A push, so that the body folds as it lands.
  scene.bodies[11]->SetVelocity(Vector3f(0, 0, 1.5f));
  float lowest = 10.0f;
  std::map<int, float> widest;
  // Only physics moves here; the frame clock is not stepped. Limits and joint positions are
  // checked through the whole fall, not just in the final pose.
  for (int step = 0; step < 150; ++step) {
    physics.manager->FixedUpdate();
    // Starts at 2 because the pelvis has no parent part to be measured against.
    for (int slot = 2; slot <= 11; ++slot) {
      const PartSpec& spec = kParts[slot - 1];
      const Transform& parent = *scene.parts[spec.parent]->GetTransform();
      const Transform& child = *scene.parts[slot]->GetTransform();
      widest[slot] = std::max(widest[slot], RelativeAngle(parent, child));
      // The joint holds: the child's joint point stays at its place on the parent.
      const Vector3f expected = parent.TransformPoint(spec.joint - kParts[spec.parent - 1].joint);
      EXPECT_LT(Magnitude(child.GetPosition() - expected), 0.05f) << spec.name << " step " << step;
    }
    lowest = std::min(lowest, scene.parts[1]->GetTransform()->GetPosition().y);
  }
  // It fell and lies on the ground.
  EXPECT_LT(lowest, 0.5f);
  // The pelvis must also stay above the floor's top, so falling through it does not count as
  // landing.
  EXPECT_GT(scene.parts[1]->GetTransform()->GetPosition().y, 0.0f);
  for (int slot = 2; slot <= 11; ++slot) {
    const PartSpec& spec = kParts[slot - 1];
    // The rotation the limits allow at most (twist and both swings together), with the solver's give.
    const float twist = std::max(std::fabs(spec.low), std::fabs(spec.high));
    // For the left thigh: sqrt(70² + 30² + 15²) is about 77.6, so up to 87.6 degrees is accepted.
    const float allowed = std::sqrt(twist * twist + spec.swing1 * spec.swing1 + spec.swing2 * spec.swing2) + 10.0f;
    EXPECT_LT(widest[slot], allowed) << spec.name;
  }
}

}  // namespace
