/*
 * Replaces the engine calls for draws, sounds and animator states with hooks that answer from
 * shared static records, and builds a complete match around the real decision code. The fixture
 * clears those records, seeds the generator and then makes the controller, game data, ball and 22
 * players for each test; cases change the world through its small helpers. On top of it a second
 * fixture plays whole frames, writes what the ball holder saw, drew and did as text, and hands
 * that text to a Python model that checks it. The hooks are registered once per suite, before a
 * test's world exists, since the scripts reach them by name.
 */
#pragma once
// The players' decisions' world for tests and benchmarks: 22 players on their rigs, the ball, the control
// records and the game data, placed on fixed positions; the engine's draws are scripted where a case needs
// them and recorded as the engine's draws f; and a stretch of computer play stepped as the match's players
// step does it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "FrameClock.h"
#include "Game.h"
#include "GameScripts.h"
#include "Managed/Game/Match/MatchDecisions.h"
#include "OrvexEngine.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Foundation/Utilities/GlobalRandomState.h"
#include "Runtime/Mono/Bindings/TimeBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "TravikApi.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "vm/Array.h"


namespace decision_test {

using game_test::FrameTime;
using V2 = OrvexEngine_Vector2_t;
using V3 = OrvexEngine_Vector3_t;
using Controller = Game_Match_MatchController_o;
using Player = Game_Match_PlayerCharacter_o;
using Record = Game_Match_PlayerControlsEntry_o;

// ---------------------------------------------------------------------------------------------------
// The engine's draws: scripted answers first (u is what Range(0, 1) or value answers), the generator's
// own draws after; every draw is recorded as the engine's draw f of the call.

struct Draws {
  std::deque<float> scripted;
  std::vector<float> made;
  int32_t count = 0;
};
// One instance for the process, because the hooks are plain functions without a fixture to hold
// state. SetUp replaces it with an empty one.
Draws& TheDraws() {
  static Draws draws;
  return draws;
}

// The engine's draw f of one call: a scripted fraction, or the generator's own. Recorded as f.
float EngineDraw(bool range) {
  Draws& d = TheDraws();
  float f;
  if (!d.scripted.empty()) {
    // A scripted u is what Range(0, 1) or value answers: Range(0, 1) is 1 - f, value is f.
    f = range ? 1.0f - d.scripted.front() : d.scripted.front();
    d.scripted.pop_front();
  } else {
    // Once the script runs dry the draws come from the global generator, which SetUp seeds, so
    // they repeat from run to run.
    f = RandomFloatDraw(GetGlobalRandomState());
  }
  d.made.push_back(f);
  ++d.count;
  return f;
}
// The engine's form of a range: f x min + (1 - f) x max.
float HookRange(float lo, float hi) {
  // f weighs the lower bound: f = 1 gives lo and f = 0 gives hi.
  const float f = EngineDraw(true);
  return f * lo + (1.0f - f) * hi;
}
float HookValue() { return EngineDraw(false); }

struct Played {
  AudioClip* clip;
  float volume;
};
std::vector<Played>& Plays() {
  static std::vector<Played> plays;
  return plays;
}
// Notes the clip and volume at the moment of the call and starts no sound. A wrapper without a
// native source is still recorded, as a null clip with volume -1, so the number of plays stays
// right.
void RecordPlay(OrvexEngine_AudioSource_o* source, uint64_t) {
  auto* native = static_cast<AudioSource*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(source)));
  Plays().push_back({native != nullptr ? native->GetClip() : nullptr, native != nullptr ? native->GetVolume() : -1.0f});
}
// The animator as the players drive it: the state last played or triggered holds for 0.6 s of the test's
// clock (a clip's length), then the animator has left it.
struct PlayedState {
  int32_t hash;
  double since;
};
// Keyed by the address of the managed animator. The map is emptied in SetUp because an address
// from one test may turn up again in another.
std::map<const void*, PlayedState>& States() {
  static std::map<const void*, PlayedState> states;
  return states;
}
// Stores the hash of the trigger's name as if it were a state, so a triggered animation reads back
// from CurrentState just like one started with HookPlay.
void HookTrigger(OrvexEngine_Animator_o* animator, TravikString* name) {
  States()[animator] = {OrvexEngine_Animator_StringToHash(nullptr, name, nullptr), game_test::gClock};
}
// Swallows its call. It stands in for ResetTriggerString, so resetting a trigger does not end the
// 0.6 s of the state that trigger started.
void Ignore2(OrvexEngine_Animator_o*, TravikString*) {}
void Ignore3i(OrvexEngine_Animator_o*, TravikString*, int32_t) {}
void Ignore3b(OrvexEngine_Animator_o*, TravikString*, bool) {}
// Layer and start time are ignored, and playing the same state again restarts its 0.6 s.
void HookPlay(OrvexEngine_Animator_o* animator, int32_t hash, int32_t, float) { States()[animator] = {hash, game_test::gClock}; }
OrvexEngine_AnimatorStateInfo_t CurrentState(OrvexEngine_Animator_o* animator, int32_t) {
  OrvexEngine_AnimatorStateInfo_t info{};
  auto it = States().find(animator);
  // A state played at clock 2.0 is reported at 2.5 and no longer at 2.7. After that, or for an
  // animator never played, the zeroed info goes back, so m_Name is 0.
  if (it != States().end() && game_test::gClock - it->second.since < 0.6) info.m_Name = it->second.hash;
  return info;
}

// Every kick the decisions make.
struct Kick {
  int32_t form, kicker;
  float x, z, power;
};
std::vector<Kick>& Kicks() {
  static std::vector<Kick> kicks;
  return kicks;
}
// Matches the signature of gKickObserver, which points here from SetUp to TearDown.
void RecordKick(int32_t form, int32_t kicker, float x, float z, float power) { Kicks().push_back({form, kicker, x, z, power}); }

// Finds a System class such as Int32 or Single, used as the element type of the arrays the fixture
// builds.
TravikClass* Corlib(const char* name) { return travik_class_from_name(travik_get_corlib(), "System", name); }

// Members are constructed before SetUp runs and destroyed after TearDown, so the physics and
// scripting members exist for as long as the world built from them.
class DecisionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    GameScripts start;
    // The casts to const void* drop the types, so the compiler cannot check a hook against its
    // script method: parameters and return type have to be kept equal by hand. The registrations
    // outlive the local start and serve the later tests' own scripts member.
    ScriptingAddInternalCall("OrvexEngine.AudioSource::Play", reinterpret_cast<const void*>(&RecordPlay));
    ScriptingAddInternalCall("OrvexEngine.Animator::SetTriggerString", reinterpret_cast<const void*>(&HookTrigger));
    ScriptingAddInternalCall("OrvexEngine.Animator::ResetTriggerString", reinterpret_cast<const void*>(&Ignore2));
    ScriptingAddInternalCall("OrvexEngine.Animator::SetIntegerString", reinterpret_cast<const void*>(&Ignore3i));
    ScriptingAddInternalCall("OrvexEngine.Animator::SetBoolString", reinterpret_cast<const void*>(&Ignore3b));
    ScriptingAddInternalCall("OrvexEngine.Animator::Play", reinterpret_cast<const void*>(&HookPlay));
    ScriptingAddInternalCall("OrvexEngine.Animator::GetCurrentAnimatorStateInfo", reinterpret_cast<const void*>(&CurrentState));
    ScriptingAddInternalCall("OrvexEngine.Random::Range", reinterpret_cast<const void*>(&HookRange));
    ScriptingAddInternalCall("OrvexEngine.Random::get_value", reinterpret_cast<const void*>(&HookValue));
  }

  void SetUp() override {
    // The records are cleared and the generator seeded before MakeWorld, which runs the Start
    // methods of the ball and players. Draws or sounds made there repeat from run to run but
    // remain in the records, so a case that counts should compare with the size it began with.
    TheDraws() = Draws{};
    States().clear();
    Plays().clear();
    Kicks().clear();
    game_match::gKickObserver = &RecordKick;
    SeedGlobalRandomState(GetGlobalRandomState(), 20270101u);
    MakeWorld();
  }
  void TearDown() override {
    game_match::gKickObserver = nullptr;
    // Covers what went through Made, such as clips, the shader and the material; the game objects
    // come from scripts and are not in this list.
    for (Object* object : m_Objects) DestroySingleObject(object);
  }

  template <class T>
  T* Made(T* object) {
    m_Objects.push_back(object);
    return object;
  }
  static TravikObject* W(Object* object) { return GetScriptingWrapperForObject(object); }
  // A clip without sound data is enough here, since RecordPlay compares nothing but which clip
  // object was played.
  OrvexEngine_AudioClip_o* Clip() {
    auto* clip = Made(static_cast<AudioClip*>(ProduceObject(kClassIDAudioClip, 0, kMemBaseObject, CreationMode::Register)));
    return reinterpret_cast<OrvexEngine_AudioClip_o*>(W(clip));
  }

  // The controller comes first because the later steps, MakeBall and BuildDistanceTable among
  // them, store their results in c.
  void MakeWorld() {
    GameObject& controller = scripts.Object("MatchController");
    c = scripts.Attach<Controller>(controller, "Game.Match", "MatchController");
    controller.Activate();
    GameObject& data = scripts.Object("GameData");
    gameData = scripts.Attach<Game_Shell_GameData_o>(data, "Game.Shell", "GameData");
    data.Activate();
    Game_Shell_GameData_CreatePlayerSlots(gameData, nullptr);
    gameData->CurrentCompetition = reinterpret_cast<Game_Shell_Competition_o*>(travik_object_new(scripts.Class("Game.Shell", "Competition")));
    gameData->ComputerOnly = true;
    gameData->MatchLevel = 3;
    GameObject& controls = scripts.Object("PlayerControls");
    c->controls = scripts.Attach<Game_Match_PlayerControls_o>(controls, "Game.Match", "PlayerControls");
    auto** records = static_cast<Record**>(TravikArrayElements(c->controls->Records));
    for (int i = 0; i < 5; ++i) {
      records[i] = reinterpret_cast<Record*>(travik_object_new(scripts.Class("Game.Match", "PlayerControlsEntry")));
      // Records 0 to 3 carry their own number and the fifth carries -1. CurrentIndex 4 then
      // selects that fifth record, the one without a player.
      records[i]->PlayerNumber = i < 4 ? i : -1;
    }
    c->controls->CurrentIndex = 4;
    MakeBall();
    c->gameData = gameData;
    c->controlledPlayers = Ints(5, -1);
    c->slotVectors = travik_array_new(scripts.Class("OrvexEngine", "Vector2", "OrvexEngine"), 5);
    c->teamSkill = Floats(3, 0.5f);
    c->teamSkillB = Floats(3, 0.5f);
    c->teamSkillC = Floats(3, 0.5f);
    // Players have team 1 or 2, so three entries let the team number be the index directly; the
    // same holds for the skill arrays above.
    for (TravikArray** counts : {&c->shotCounts, &c->passCounts, &c->receptionCounts, &c->cornerCounts, &c->penaltyCounts}) *counts = Ints(3, 0);
    // -1 stands for nobody, since 0 is a valid player index.
    c->ballHolder = c->receiver = c->lastKicker = c->lastToucher = c->lastPasser = c->tappedPlayer = -1;
    c->sideSign = -1;
    c->shotClip = Clip();
    BuildDistanceTable();
    c->players = travik_array_new(scripts.Class("Game.Match", "PlayerCharacter"), 22);
    for (int i = 0; i < 22; ++i) {
      // Counted within the side: 0 is role 1, 1 to 4 role 2, 5 to 8 role 3, 9 and 10 role 4.
      // Player 13 has 13 % 11 = 2 and so role 2. LineUp's rows rely on this order.
      const int role = i % 11 == 0 ? 1 : (i % 11 <= 4 ? 2 : (i % 11 <= 8 ? 3 : 4));
      players[i] = MakePlayer(i, role);
      static_cast<Player**>(TravikArrayElements(c->players))[i] = players[i];
    }
  }

  TravikArray* Ints(int n, int32_t value) {
    TravikArray* a = travik_array_new(Corlib("Int32"), n);
    for (int i = 0; i < n; ++i) static_cast<int32_t*>(TravikArrayElements(a))[i] = value;
    return a;
  }
  TravikArray* Floats(int n, float value) {
    TravikArray* a = travik_array_new(Corlib("Single"), n);
    for (int i = 0; i < n; ++i) static_cast<float*>(TravikArrayElements(a))[i] = value;
    return a;
  }
  // Cell [i, j] = the length of (i x 0.1, j x 0.1).
  void BuildDistanceTable() {
    const int32_t lengths[] = {450, 450};
    c->distanceTable = travik::vm::Array::NewMultiDimensional(travik_array_class_get(Corlib("Single"), 2), lengths, nullptr);
    float* cells = static_cast<float*>(TravikArrayElements(c->distanceTable));
    for (int i = 0; i < 450; ++i)
      for (int j = 0; j < 450; ++j) {
        const float x = static_cast<float>(i) * 0.1f, z = static_cast<float>(j) * 0.1f;
        // Rows follow i: cell [30, 40] sits at 30 x 450 + 40 = 13540 and holds the length of (3,
        // 4), 5. PlayAndModel writes these cells out raw, so size and order are also part of the
        // table file the model gets.
        cells[i * 450 + j] = std::sqrt(x * x + z * z);
      }
  }

  void MakeBall() {
    GameObject& effect = scripts.Object("BounceEffect");
    AddComponent(effect, kClassIDParticleSystem, nullptr, nullptr);
    effect.Activate();
    // The centre is at 0.25, the same as the collider's radius set below, so the ball just touches
    // a ground whose top is at 0.
    GameObject& object = scripts.Object("Ball", nullptr, Vector3f(0, 0.25f, 0));
    ballBody = static_cast<Rigidbody*>(AddComponent(object, kClassIDRigidbody, nullptr, nullptr));
    static_cast<SphereCollider*>(AddComponent(object, kClassIDSphereCollider, nullptr, nullptr))->SetRadius(0.25f);
    auto* shader = Made(static_cast<Shader*>(ProduceObject(kClassIDShader, 0, kMemBaseObject, CreationMode::Register)));
    shader->Reset();
    shader->SetScript(EngineString("Shader \"Test/Tint\" { Properties { _Color (\"Tint\", Color) = (1, 1, 1, 1) } SubShader { Pass { } } }"));
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(object, kClassIDMeshRenderer, nullptr, nullptr));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(Made(Material::CreateMaterial(shader, 0))->GetInstanceID(), 0);
    ball = scripts.Attach<Game_Match_Ball_o>(object, "Game.Match", "Ball");
    OrvexEngine_Transform_o** slots[] = {&ball->shadowA, &ball->shadowB, &ball->thirdMarker};
    // Each of the three fields gets a transform of its own. They and the clips are filled before
    // Activate and Start, so both find a complete ball.
    for (auto** slot : slots) *slot = GameScripts::Wrapper<OrvexEngine_Transform_o>(scripts.Object("BallShadow").GetTransform());
    // Two separate clips, so a case can tell from Plays() which of the two sounded.
    ball->kickClip = Clip();
    ball->bodyClip = Clip();
    object.Activate();
    Game_Match_Ball_Start(ball, nullptr);
    c->ball = ball;
  }

  // A player on an eleven-part rig of boxes, awake and started, standing at rest at the origin.
  Player* MakePlayer(int index, int role) {
    GameObject* object = &scripts.Object("Player");
    AddComponent(*object, kClassIDRigidbody, nullptr, nullptr);
    AddComponent(*object, kClassIDAnimator, nullptr, nullptr);
    GameObject& marker = scripts.Object("Marker", object);
    GameObject& shadow = scripts.Object("MarkerShadow", &marker);
    // The marker script sits on the shadow object and refers to the shadow's parent.
    scripts.Attach<Game_Match_GroundMarker_o>(shadow, "Game.Match", "GroundMarker")->marker =
        GameScripts::Wrapper<OrvexEngine_Transform_o>(marker.GetTransform());
    GameObject& ring = scripts.Object("Ring", object);
    AddComponent(ring, kClassIDSpriteRenderer, nullptr, nullptr);
    GameObject& arrow = scripts.Object("Arrow", object);
    AddComponent(arrow, kClassIDSpriteRenderer, nullptr, nullptr);
    GameObject& physicsChild = scripts.Object("PhysicsChild", object);
    auto* capsule = AddComponent(physicsChild, kClassIDCapsuleCollider, nullptr, nullptr);
    GameObject& body = scripts.Object("Body", object);
    OrvexEngine_Rigidbody_o* bodies[11];
    for (int slot = 0; slot < 11; ++slot) {
      // The forearms (slots 6 and 8) hold the hands: at 1.0 high, 0.3 to each side.
      const Vector3f at = slot == 6 ? Vector3f(0.2f, 1.0f, -0.3f) : (slot == 8 ? Vector3f(0.2f, 1.0f, 0.3f) : Vector3f(0, 0.95f, 0));
      GameObject& part = scripts.Object("Part", &body, at);
      static_cast<BoxCollider*>(AddComponent(part, kClassIDBoxCollider, nullptr, nullptr))->SetSize(Vector3f(0.2f, 0.2f, 0.2f));
      bodies[slot] = GameScripts::Wrapper<OrvexEngine_Rigidbody_o>(AddComponent(part, kClassIDRigidbody, nullptr, nullptr));
    }
    GameObject& footA = scripts.Object("FootA", &body, Vector3f(-0.1f, 0.1f, 0));
    GameObject& footB = scripts.Object("FootB", &body, Vector3f(0.1f, 0.1f, 0));
    auto* rig = scripts.Attach<Game_Shell_CharacterRig_o>(body, "Game.Shell", "CharacterRig");
    OrvexEngine_Rigidbody_o** slots[11] = {&rig->pelvis,       &rig->leftThigh,    &rig->leftShin,    &rig->rightThigh,
                                           &rig->rightShin,    &rig->leftUpperArm, &rig->leftForearm, &rig->rightUpperArm,
                                           &rig->rightForearm, &rig->head,         &rig->chest};
    for (int slot = 0; slot < 11; ++slot) *slots[slot] = bodies[slot];
    rig->FootA = GameScripts::Wrapper<OrvexEngine_Transform_o>(footA.GetTransform());
    rig->FootB = GameScripts::Wrapper<OrvexEngine_Transform_o>(footB.GetTransform());
    // The rig uses the animator on the player's root object; the wrapper's address is also the key
    // its states get in States().
    rig->Animator = GameScripts::Wrapper<OrvexEngine_Animator_o>(object->QueryComponent<Animator>());
    Player* p = scripts.Attach<Player>(*object, "Game.Match", "PlayerCharacter");
    p->outfieldModel = rig;
    p->marker = GameScripts::Wrapper<OrvexEngine_Transform_o>(marker.GetTransform());
    p->ringObject = GameScripts::Wrapper<OrvexEngine_Transform_o>(ring.GetTransform());
    p->arrow = GameScripts::Wrapper<OrvexEngine_Transform_o>(arrow.GetTransform());
    p->physicsChild = GameScripts::Wrapper<OrvexEngine_Component_o>(capsule);
    p->index = index;
    p->team = index < 11 ? 1 : 2;
    p->role = role;
    p->baseSpeed = 1;
    p->active = true;
    p->fallClip = Clip();
    // Walks the tree with an explicit stack and switches on the descendants, but not the root. The
    // root is activated last, when the rig and the script's fields are already filled.
    std::vector<Transform*> open{object->GetTransform()};
    while (!open.empty()) {
      Transform* t = open.back();
      open.pop_back();
      for (int i = 0; i < t->GetChildCount(); ++i) {
        t->GetChild(i).GetGameObject().SetActive(true);
        open.push_back(&t->GetChild(i));
      }
    }
    object->Activate();
    Game_Match_PlayerCharacter_Start(p, nullptr);
    // Set after Start, so this value stands whatever Start did.
    p->turnRate = 10;
    objects[index] = object;
    return p;
  }

  // Everybody off the pitch's centre, in lines far from the ball (50 apart from anything asked of a case).
  void Clear() {
    for (int i = 0; i < 22; ++i) {
      // Spreads a side from x = -40 to 40 in steps of 8. Player 13 is number 2 of the second side
      // and lands at (-24, 24).
      Place(i, -40.0f + static_cast<float>(i % 11) * 8.0f, i < 11 ? -24.0f : 24.0f);
      Player* p = players[i];
      Game_Match_PlayerCharacter_ResetState(p, nullptr);
      // Written after ResetState, so these zeros hold regardless of what the reset leaves.
      p->positioningTimer = 0;
      p->pressingTime = 0;
      p->nearBallTime = 0;
      p->speed = 0;
      p->direction = V2{0, 0};
      p->sprintFlag = false;
    }
    for (TravikArray* counts : {c->shotCounts, c->passCounts, c->receptionCounts, c->cornerCounts, c->penaltyCounts})
      for (int team = 0; team < 3; ++team) static_cast<int32_t*>(TravikArrayElements(counts))[team] = 0;
  }
  // Position, target and home are the same point, which leaves the player no distance to cover.
  // Just the script's fields are written here, not the object's transform.
  void Place(int i, float x, float z) {
    players[i]->position = V3{x, 0, z};
    players[i]->target = V3{x, 0, z};
    players[i]->homePosition = V3{x, 0, z};
  }
  void BallAt(float x, float y, float z) { Game_Match_Ball_ResetAt(ball, x, y, z, nullptr); }
  // Appends to what is still waiting. The fractions are taken one per draw, in call order, by
  // whichever code draws next.
  void Script(std::initializer_list<float> fractions) {
    for (float f : fractions) TheDraws().scripted.push_back(f);
  }
  Record* RecordAt(int i) { return static_cast<Record**>(TravikArrayElements(c->controls->Records))[i]; }
  // Like the two accessors below, returns a reference into the managed array's storage, so
  // assigning to it changes the game's state at once. The index is not checked.
  int32_t& Slot(int i) { return static_cast<int32_t*>(TravikArrayElements(gameData->PlayerSlots))[i]; }
  int32_t& Controlled(int i) { return static_cast<int32_t*>(TravikArrayElements(c->controlledPlayers))[i]; }
  V2& StopPoint(int i) { return static_cast<V2*>(TravikArrayElements(c->slotVectors))[i]; }
  static int32_t Count(TravikArray* counts, int team) { return static_cast<int32_t*>(TravikArrayElements(counts))[team]; }
  // One local player on side 1, moving player `index`.
  void HumanOn(int index) {
    gameData->ComputerOnly = false;
    Slot(0) = 1;
    Controlled(0) = index;
  }
  // Asks the controller's own lookup instead of computing a root, so a case measures distance the
  // way that method does.
  float Distance(float x1, float z1, float x2, float z2) { return Game_Match_MatchController_LookupDistance(c, x1, z1, x2, z2, nullptr); }

  // Being the first member it is constructed first and destroyed last: the physics module is up
  // before physics and scripts and is cleaned up after both.
  struct PhysicsModuleScope {
    PhysicsModuleScope() { InitializePhysicsModule(nullptr); }
    ~PhysicsModuleScope() { CleanupPhysicsModule(nullptr); }
  } module;
  physics_test::ScopedPhysics physics;
  physics_test::ScopedPhysicsMessageTable messages{[] { MonoBehaviour::InitializeClass(); }};
  GameScripts scripts;
  FrameTime time;
  std::vector<Object*> m_Objects;
  Controller* c = nullptr;
  Game_Shell_GameData_o* gameData = nullptr;
  Game_Match_Ball_o* ball = nullptr;
  Rigidbody* ballBody = nullptr;
  // Indexed by player number, in step with objects and with the controller's managed players
  // array.
  Player* players[22] = {};
  GameObject* objects[22] = {};
};

// ---------------------------------------------------------------------------------------------------
// A stretch of computer play, stepped here as the match's players step does it (each player's open-play
// step and ball contest, then the chase or the press, the players' own movement, the ball and the
// physics). Every holder step is recorded with its state, the draws it made and what it did, and the
// independent model must do the same from the same state and draws.

class StretchTest : public DecisionTest {
 protected:
  void LineUp() {
    // A 4-4-2 each side; side 1 attacks +x.
    const float xs[] = {-44, -30, -30, -30, -30, -15, -15, -15, -15, -3, -3};
    const float zs[] = {0, -15, -5, 5, 15, -15, -5, 5, 15, -4, 4};
    for (int i = 0; i < 11; ++i) {
      Place(i, xs[i], zs[i]);
      // The second side is the first turned half round the centre: player 1 stands at (-30, -15)
      // and player 12 at (30, 15). Runs after Clear, which would otherwise overwrite the places
      // and directions.
      Place(i + 11, -xs[i], -zs[i]);
      players[i]->direction = V2{1, 0};
      players[i + 11]->direction = V2{-1, 0};
    }
  }

  // Has to run before the holder moves, since the model starts from these values. The order of the
  // fields is the record's format, so a change here needs the same change in the model's reader.
  void Snapshot(std::ostream& out, int holder) {
    out << "holder " << holder << " dt " << time_dt() << " level " << gameData->MatchLevel << " side " << c->sideSign << " challenge "
        << (c->isSkillChallenge ? 1 : 0) << "\n";
    out << "state " << c->possessionTime << " " << c->dribbleCooldown << " " << c->touchPhase << " " << c->lastPasser << " "
        << c->lastKicker << " " << c->receiver << " " << (c->crossFlag ? 1 : 0) << " " << c->keeperDelay << "\n";
    const float* skill = static_cast<float*>(TravikArrayElements(c->teamSkill));
    const float* skillB = static_cast<float*>(TravikArrayElements(c->teamSkillB));
    out << "skill " << skill[1] << " " << skill[2] << " " << skillB[1] << " " << skillB[2] << "\n";
    out << "ball " << Game_Match_Ball_GetPositionX(ball, nullptr) << " " << Game_Match_Ball_GetPositionY(ball, nullptr) << " "
        << Game_Match_Ball_GetPositionZ(ball, nullptr) << "\n";
    const V3* path = static_cast<const V3*>(TravikArrayElements(ball->predictedPath));
    out << "path";
    // Writes 60 points, so the predicted path must hold at least that many; the height is left
    // out.
    for (int i = 0; i < 60; ++i) out << " " << path[i].x << " " << path[i].z;
    out << "\n";
    for (int i = 0; i < 22; ++i) {
      Player* p = players[i];
      // A direction is a two-part vector whose y lies along the world's z axis.
      out << "player " << i << " " << p->team << " " << p->role << " " << (p->active ? 1 : 0) << " " << p->position.x << " "
          << p->position.z << " " << p->target.x << " " << p->target.z << " " << p->direction.x << " " << p->direction.y << " "
          << p->header << " " << p->shot << " " << p->dive << " " << p->moving << " " << p->actionTimer << " "
          << (Game_Match_PlayerCharacter_CanAct(p, nullptr) ? 1 : 0) << "\n";
    }
  }
  float time_dt() { return OrvexEngine_Time_get_deltaTime(nullptr, nullptr); }

  // One frame; holder steps go to the record.
  void Frame(std::ostream& record, int& steps) {
    // Comes first, so that the snapshot's dt and the scripts' steps below belong to the same
    // frame.
    time.Step();
    const bool setPiece = false;
    for (int i = 0; i < 22; ++i) {
      // The holder is read afresh at each turn. If the ball changes hands within the loop, players
      // not yet visited see the new holder, so the number of holder steps need not equal the
      // number of frames.
      if (i == c->ballHolder) {
        Snapshot(record, i);
        // Marks the ends of the draw and kick records, so that just the entries added by this
        // holder's move and decision are written out below.
        const size_t drawn = TheDraws().made.size();
        const size_t kicked = Kicks().size();
        const int32_t request = Game_Match_MatchController_MoveBallHolder(c, i, nullptr);
        // The move itself can cost the player the ball, and a player who no longer holds it makes
        // no decision.
        if (i == c->ballHolder) Game_Match_MatchController_DecideBallHolder(c, i, request, nullptr);
        record << "draws";
        for (size_t d = drawn; d < TheDraws().made.size(); ++d) record << " " << TheDraws().made[d];
        record << "\n";
        for (size_t k = kicked; k < Kicks().size(); ++k)
          record << "kick " << Kicks()[k].form << " " << Kicks()[k].kicker << " " << Kicks()[k].x << " " << Kicks()[k].z << " "
                 << Kicks()[k].power << "\n";
        // Written before the cross, reception and keeper calls below, so their effects and draws
        // stay out of what the model has to reproduce.
        record << "after " << request << " " << players[i]->target.x << " " << players[i]->target.z << " " << c->dribbleCooldown << " "
               << c->ballHolder << " " << c->receiver << " " << c->lastKicker << " " << (c->crossFlag ? 1 : 0) << " " << c->keeperDelay
               << " " << players[i]->shot << " " << c->possessionTime << "\n";
        ++steps;
        if (c->crossFlag && c->receiver != -1) Game_Match_MatchController_HeadCross(c, c->receiver, nullptr);
        if (i == c->receiver) Game_Match_MatchController_ReceiveBall(c, i, nullptr);
        if (c->receiver == -1 && players[i]->role == 1) Game_Match_MatchController_WatchKeeperPath(c, i, nullptr);
      } else {
        Game_Match_MatchController_UpdatePlayer(c, i, nullptr);
      }
      Player* p = players[i];
      // A player who is down, getting up, evading, diving, passing, shooting or throwing does not
      // contest the ball. The test applies to the holder as well.
      if (!setPiece && p->fallen == 0 && p->gettingUp == 0 && p->evade == 0 && p->dive == 0 && p->pass == 0 && p->shot == 0 && p->throwState == 0)
        Game_Match_MatchController_ContestBall(c, i, nullptr);
    }
    if (c->ballHolder == -1) Game_Match_MatchController_ChaseLooseBall(c, nullptr);
    else Game_Match_MatchController_PressBallHolder(c, nullptr);
    for (Player* p : players) Game_Match_PlayerCharacter_Update(p, nullptr);
    // The hold: the ball carried just in front of its holder (put there, so the body stays free).
    if (c->ballHolder != -1) {
      Player* h = players[c->ballHolder];
      // Follows the players' update so that it uses their new positions. A holder at x = -3 facing
      // (1, 0) carries the ball at -2.4. Sideways velocity is cleared while the vertical part is
      // left to the physics.
      Game_Match_Ball_SetPositionX(ball, h->position.x + h->direction.x * 0.6f, nullptr);
      Game_Match_Ball_SetPositionZ(ball, h->position.z + h->direction.y * 0.6f, nullptr);
      Game_Match_Ball_SetVelocityX(ball, 0, nullptr);
      Game_Match_Ball_SetVelocityZ(ball, 0, nullptr);
    }
    Game_Match_Ball_Update(ball, nullptr);
    physics.manager->FixedUpdate();
    // Out of play: back to the centre, loose.
    const float bx = Game_Match_Ball_GetPositionX(ball, nullptr), bz = Game_Match_Ball_GetPositionZ(ball, nullptr);
    // A ball exactly on the limit is still in play. Holder, receiver and last kicker are
    // forgotten, because the next frame must treat the ball as loose and chase it.
    if (std::fabs(bx) > 45.375f || std::fabs(bz) > 25.25f) {
      BallAt(0, 0.25f, 0);
      ballBody->SetVelocity(Vector3f(0, 0, 0));
      c->ballHolder = c->receiver = c->lastKicker = -1;
      c->crossFlag = false;
    }
    // Last, after a possible return to the centre, because the next frame's snapshot reads this
    // path.
    Game_Match_Ball_UpdatePredictedPath(ball, nullptr);
  }

  // Plays a stretch of `frames` frames at each difficulty, recording every holder step, and runs the
  // independent model over the record: its output and exit status.
  std::string PlayAndModel(std::initializer_list<int> levels, int frames, int& steps, int& status) {
    time.SetFixedStep(1.0f / 60.0f);
    GameObject& pitch = scripts.Object("PitchGround");
    auto* ground = static_cast<BoxCollider*>(AddComponent(pitch, kClassIDBoxCollider, nullptr, nullptr));
    ground->SetSize(Vector3f(200, 1, 100));
    // A box 1 high centred at -0.5 has its top at 0, where the ball rests. At 200 by 100 it
    // reaches past the limits in Frame, so a ball going out still has ground under it.
    ground->SetCenter(Vector3f(0, -0.5f, 0));
    pitch.Activate();
    ballBody->SetMass(0.45f);
    TemporaryFolder folder("orvex_holder_model_");
    if (!folder.IsValid()) return "no temporary folder";
    const std::string recordPath = folder.Path() + "/stretch.txt", tablePath = folder.Path() + "/distances.bin";
    {
      std::ofstream table(tablePath, std::ios::binary);
      table.write(static_cast<const char*>(TravikArrayElements(c->distanceTable)), 450 * 450 * sizeof(float));
    }
    {
      std::ofstream record(recordPath);
      // Nine significant digits are enough to read a float back exactly, so the model starts from
      // the same numbers as the game.
      record.precision(9);
      for (int level : levels) {
        gameData->MatchLevel = level;
        for (TravikArray* skills : {c->teamSkill, c->teamSkillB, c->teamSkillC})
          for (int team = 1; team <= 2; ++team)
            static_cast<float*>(TravikArrayElements(skills))[team] = 0.3f + 0.15f * static_cast<float>(level + team);
        Clear();
        LineUp();
        BallAt(0, 0.25f, 0);
        ballBody->SetVelocity(Vector3f(0, 0, 0));
        // Player 9, a forward of side 1, starts as holder although the ball lies at the centre;
        // the end of the first frame puts it in front of him. The generator is not seeded again
        // here, so a level's draws depend on the levels played before it.
        c->ballHolder = c->lastKicker = 9;
        c->receiver = c->lastPasser = -1;
        c->possessionTime = c->dribbleCooldown = 0;
        for (int frame = 0; frame < frames; ++frame) Frame(record, steps);
      }
    }
    // Both streams were closed at the end of their blocks, so the files are complete when the
    // model opens them. 2>&1 brings Python's error messages into the returned output.
    const std::string command = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Game/holder_model.py " +
                                recordPath + " " + tablePath + " " + build_paths::kTestsSourceDir + "/../Managed/Game/Game.decl 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "the model did not start";
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    // Reading to the end first keeps the model from blocking on a full pipe. pclose waits for it
    // to finish, and the temporary folder exists until this method returns. The result is a wait
    // status, with 0 for a normal exit with code 0.
    status = pclose(pipe);
    return output;
  }
};


}  // namespace decision_test
