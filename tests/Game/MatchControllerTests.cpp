// The match controller and the overlay on the program's own managed code: 22 players on their rigs, the
// ball, the control records and the game data; the engine's draws are scripted where a case needs them.
// Goals and the ball leaving play, the clock's periods, stoppage and shoot-out, the restart set-ups, the
// play steps' limits, the overlay's texts and markers, and a whole match whose kick-off is never taken,
// logged for the independent model of the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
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
#include "vm/Runtime.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "OrvexEngine.UI.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/Transform/RectTransform.h"

namespace {

using game_test::FrameTime;
using V2 = OrvexEngine_Vector2_t;
using V3 = OrvexEngine_Vector3_t;
using Controller = Game_Match_MatchController_o;
using Player = Game_Match_PlayerCharacter_o;
using Record = Game_Match_PlayerControlsEntry_o;

// ---------------------------------------------------------------------------------------------------
// The engine's draws: scripted fractions first (a fraction u of Range(a, b) gives a + u x (b - a)), the
// generator's own draws after; every draw made is recorded as the fraction it was.

struct Draws {
  std::deque<float> scripted;
  std::vector<float> made;
  int32_t count = 0;
};
// One object behind a function, since the hooks are plain function pointers and cannot carry the
// fixture. It outlives a test, so SetUp puts a fresh one in its place, and a test that scripts
// fractions row by row does the same between rows.
Draws& TheDraws() {
  static Draws draws;
  return draws;
}

// The front of the script goes first, and the generator answers once the script is empty. A
// fraction that a case scripts but does not use stays in the queue and would answer the next draw,
// whatever that draw is for.
float Fraction() {
  Draws& d = TheDraws();
  float u;
  if (!d.scripted.empty()) {
    u = d.scripted.front();
    d.scripted.pop_front();
  } else {
    u = RandomFloatDraw(GetGlobalRandomState());
  }
  d.made.push_back(u);
  ++d.count;
  return u;
}
// The engine's form of a range: f x min + (1 - f) x max for one draw f; a scripted fraction u is f = 1 - u.
float HookRange(float lo, float hi) {
  // A fraction of 0 gives lo, 1 gives hi and 0.5 the middle: for Range(-1, 1) and u = 1, f is 0
  // and the result is 0 x -1 + 1 x 1 = 1.
  const float u = Fraction();
  const float f = 1.0f - u;
  return f * lo + (1.0f - f) * hi;
}
// Takes from the same queue as HookRange, so the scripted fractions must stand in the order of the
// draws, whichever of the two calls makes them.
float HookValue() { return Fraction(); }

struct Played {
  AudioClip* clip;
  // -1 when the source had no native object; a real source's own volume is recorded otherwise.
  float volume;
};
std::vector<Played>& Plays() {
  static std::vector<Played> plays;
  return plays;
}
// Stands in for the engine's Play: nothing sounds, and the clip the source holds at that moment is
// noted. A later change of the source's clip therefore does not alter what was recorded.
void RecordPlay(OrvexEngine_AudioSource_o* source, uint64_t) {
  auto* native = static_cast<AudioSource*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(source)));
  Plays().push_back({native != nullptr ? native->GetClip() : nullptr, native != nullptr ? native->GetVolume() : -1.0f});
}
// The rigs' animators are bare components with no controller, so the calls that drive them are
// replaced by functions that do nothing. Setting and resetting a trigger take the same arguments
// and share this one.
void Ignore2(OrvexEngine_Animator_o*, TravikString*) {}
void Ignore3i(OrvexEngine_Animator_o*, TravikString*, int32_t) {}
void Ignore3b(OrvexEngine_Animator_o*, TravikString*, bool) {}
void IgnorePlay(OrvexEngine_Animator_o*, int32_t, int32_t, float) {}
// The returned state is value-initialised, so its fields read as zero for whoever asks what the
// animator is playing.
OrvexEngine_AnimatorStateInfo_t NoState(OrvexEngine_Animator_o*, int32_t) { return OrvexEngine_AnimatorStateInfo_t{}; }

// Every kick the decisions make.
struct Kick {
  int32_t form, kicker;
  float x, z, power;
};
std::vector<Kick>& Kicks() {
  static std::vector<Kick> kicks;
  return kicks;
}
void RecordKick(int32_t form, int32_t kicker, float x, float z, float power) { Kicks().push_back({form, kicker, x, z, power}); }

// Finds a System class of the core library by its name; the fixture uses it for the element types
// of the arrays it makes, such as Int32, Single and Boolean.
TravikClass* Corlib(const char* name) { return travik_class_from_name(travik_get_corlib(), "System", name); }

// Builds the match by hand from real managed objects on real engine components. SetUp makes the
// controller, game data, ball and 22 players for each test; a test then calls StartState for the
// score, sounds, camera, overlay and kits, and may call Clear to move the players out of the way.
// No engine loop runs: a test sets the fields, calls one step of the controller and reads the
// fields back.
class ControllerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The scripting runtime has to be up before calls can be registered with it, and the fixture's
    // own GameScripts does not exist yet at this point. The registrations are made once here and
    // serve the suite's tests.
    GameScripts start;
    ScriptingAddInternalCall("OrvexEngine.AudioSource::Play", reinterpret_cast<const void*>(&RecordPlay));
    ScriptingAddInternalCall("OrvexEngine.Animator::SetTriggerString", reinterpret_cast<const void*>(&Ignore2));
    ScriptingAddInternalCall("OrvexEngine.Animator::ResetTriggerString", reinterpret_cast<const void*>(&Ignore2));
    ScriptingAddInternalCall("OrvexEngine.Animator::SetIntegerString", reinterpret_cast<const void*>(&Ignore3i));
    ScriptingAddInternalCall("OrvexEngine.Animator::SetBoolString", reinterpret_cast<const void*>(&Ignore3b));
    ScriptingAddInternalCall("OrvexEngine.Animator::Play", reinterpret_cast<const void*>(&IgnorePlay));
    ScriptingAddInternalCall("OrvexEngine.Animator::GetCurrentAnimatorStateInfo", reinterpret_cast<const void*>(&NoState));
    // Both forms of the engine's random draw end in Fraction, which is what lets a test script
    // them.
    ScriptingAddInternalCall("OrvexEngine.Random::Range", reinterpret_cast<const void*>(&HookRange));
    ScriptingAddInternalCall("OrvexEngine.Random::get_value", reinterpret_cast<const void*>(&HookValue));
  }

  void SetUp() override {
    // The recorders are statics that still hold the last test's entries, so they are emptied
    // before the world is built and can make draws of its own.
    TheDraws() = Draws{};
    Plays().clear();
    Kicks().clear();
    game_match::gKickObserver = &RecordKick;
    // A fixed seed, set before MakeWorld, makes the unscripted draws the same in each run and
    // independent of the tests that ran before.
    SeedGlobalRandomState(GetGlobalRandomState(), 20270101u);
    MakeWorld();
  }
  void TearDown() override {
    game_match::gKickObserver = nullptr;
    // TearDown comes before the fixture's members are destroyed, so the objects go while the
    // scripting runtime and physics are still there.
    for (Object* object : m_Objects) DestroySingleObject(object);
  }

  // Notes an object produced outside the GameScripts helper, so that TearDown destroys it, and
  // hands the same pointer back so the call can wrap the creation.
  template <class T>
  T* Made(T* object) {
    m_Objects.push_back(object);
    return object;
  }
  static TravikObject* W(Object* object) { return GetScriptingWrapperForObject(object); }
  // Each call gives a new, empty clip. Played tells sounds apart by the clip's identity alone, so
  // a sound that a test counts needs a clip of its own.
  OrvexEngine_AudioClip_o* Clip() {
    auto* clip = Made(static_cast<AudioClip*>(ProduceObject(kClassIDAudioClip, 0, kMemBaseObject, CreationMode::Register)));
    return reinterpret_cast<OrvexEngine_AudioClip_o*>(W(clip));
  }

  // Wires the controller, the game data, the control records, the ball and the players together.
  // The distance table and the ball come before the players, whose start-up is run as each one is
  // made.
  void MakeWorld() {
    GameObject& controller = scripts.Object("MatchController");
    c = scripts.Attach<Controller>(controller, "Game.Match", "MatchController");
    controller.Activate();
    GameObject& data = scripts.Object("GameData");
    gameData = scripts.Attach<Game_Shell_GameData_o>(data, "Game.Shell", "GameData");
    data.Activate();
    Game_Shell_GameData_CreatePlayerSlots(gameData, nullptr);
    // No local player by default; the cases then run on the computer's side of the rules.
    gameData->ComputerOnly = true;
    gameData->MatchLevel = 3;
    GameObject& controls = scripts.Object("PlayerControls");
    c->controls = scripts.Attach<Game_Match_PlayerControls_o>(controls, "Game.Match", "PlayerControls");
    auto** records = static_cast<Record**>(TravikArrayElements(c->controls->Records));
    for (int i = 0; i < 5; ++i) {
      records[i] = reinterpret_cast<Record*>(travik_object_new(scripts.Class("Game.Match", "PlayerControlsEntry")));
      // Records 0 to 3 carry the local players' numbers 0 to 3; the fifth carries -1, no local
      // player. CurrentIndex 4 below selects that fifth one.
      records[i]->PlayerNumber = i < 4 ? i : -1;
    }
    c->controls->CurrentIndex = 4;
    MakeBall();
    c->gameData = gameData;
    c->controlledPlayers = Ints(5, -1);
    c->slotVectors = travik_array_new(scripts.Class("OrvexEngine", "Vector2", "OrvexEngine"), 5);
    // The sides are numbered 1 and 2 and index these arrays directly, so they have three entries
    // and entry 0 belongs to no side. The same holds for the counts below and for the score.
    c->teamSkill = Floats(3, 0.5f);
    c->teamSkillB = Floats(3, 0.5f);
    c->teamSkillC = Floats(3, 0.5f);
    for (TravikArray** counts : {&c->shotCounts, &c->passCounts, &c->receptionCounts, &c->cornerCounts, &c->penaltyCounts}) *counts = Ints(3, 0);
    // No player is -1 and not 0, because 0 is a real index: the keeper of side 1.
    c->ballHolder = c->receiver = c->lastKicker = c->lastToucher = c->lastPasser = c->tappedPlayer = -1;
    // With -1, side 1 attacks towards +x and side 2 towards -x; 1 is the state after the change of
    // ends.
    c->sideSign = -1;
    c->shotClip = Clip();
    BuildDistanceTable();
    c->players = travik_array_new(scripts.Class("Game.Match", "PlayerCharacter"), 22);
    for (int i = 0; i < 22; ++i) {
      // Within each eleven, number 0 gets role 1, 1 to 4 role 2, 5 to 8 role 3, and 9 and 10 role
      // 4. Player 20 is 20 % 11 = 9, so role 4, the counterpart of player 9.
      const int role = i % 11 == 0 ? 1 : (i % 11 <= 4 ? 2 : (i % 11 <= 8 ? 3 : 4));
      players[i] = MakePlayer(i, role);
      // The controller reads the managed array; the fixture's own array holds the same pointers
      // for the tests.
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
    // A true two-dimensional managed array, not an array of arrays: its cells lie in one block,
    // row after row, which is what lets the loop below fill it through a single pointer.
    c->distanceTable = travik::vm::Array::NewMultiDimensional(travik_array_class_get(Corlib("Single"), 2), lengths, nullptr);
    float* cells = static_cast<float*>(TravikArrayElements(c->distanceTable));
    for (int i = 0; i < 450; ++i)
      for (int j = 0; j < 450; ++j) {
        const float x = static_cast<float>(i) * 0.1f, z = static_cast<float>(j) * 0.1f;
        // Cell [30, 40] stands at 30 x 450 + 40 = 13540 and holds the length of (3, 4), which is
        // 5. The last cell of each axis stands for 44.9.
        cells[i * 450 + j] = std::sqrt(x * x + z * z);
      }
  }

  void MakeBall() {
    GameObject& effect = scripts.Object("BounceEffect");
    AddComponent(effect, kClassIDParticleSystem, nullptr, nullptr);
    effect.Activate();
    // The height equals the collider's radius set below, so the ball rests on the ground at height
    // 0.
    GameObject& object = scripts.Object("Ball", nullptr, Vector3f(0, 0.25f, 0));
    ballBody = static_cast<Rigidbody*>(AddComponent(object, kClassIDRigidbody, nullptr, nullptr));
    static_cast<SphereCollider*>(AddComponent(object, kClassIDSphereCollider, nullptr, nullptr))->SetRadius(0.25f);
    auto* shader = Made(static_cast<Shader*>(ProduceObject(kClassIDShader, 0, kMemBaseObject, CreationMode::Register)));
    shader->Reset();
    // The smallest shader that gives the ball's material a _Color property to be tinted through;
    // it draws nothing.
    shader->SetScript(EngineString("Shader \"Test/Tint\" { Properties { _Color (\"Tint\", Color) = (1, 1, 1, 1) } SubShader { Pass { } } }"));
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(object, kClassIDMeshRenderer, nullptr, nullptr));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(Made(Material::CreateMaterial(shader, 0))->GetInstanceID(), 0);
    ball = scripts.Attach<Game_Match_Ball_o>(object, "Game.Match", "Ball");
    OrvexEngine_Transform_o** slots[] = {&ball->shadowA, &ball->shadowB, &ball->thirdMarker};
    for (auto** slot : slots) *slot = GameScripts::Wrapper<OrvexEngine_Transform_o>(scripts.Object("BallShadow").GetTransform());
    ball->kickClip = Clip();
    ball->bodyClip = Clip();
    // The shadows and clips are in place before the object wakes. With no engine loop to do it,
    // the start-up is then called by hand.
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
    // The marker's shadow gets a behaviour that points back at the marker, its parent.
    scripts.Attach<Game_Match_GroundMarker_o>(shadow, "Game.Match", "GroundMarker")->marker =
        GameScripts::Wrapper<OrvexEngine_Transform_o>(marker.GetTransform());
    GameObject& ring = scripts.Object("Ring", object);
    AddComponent(ring, kClassIDSpriteRenderer, nullptr, nullptr);
    GameObject& arrow = scripts.Object("Arrow", object);
    AddComponent(arrow, kClassIDSpriteRenderer, nullptr, nullptr);
    GameObject& physicsChild = scripts.Object("PhysicsChild", object);
    auto* capsule = AddComponent(physicsChild, kClassIDCapsuleCollider, nullptr, nullptr);
    GameObject& body = scripts.Object("Body", object);
    // Filled by slot number in the loop and handed to the rig's named fields afterwards.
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
    // The order of this list decides what each slot number means. Slots 6 and 8 have to stay the
    // two forearms, since the loop above places just those two apart from the body.
    OrvexEngine_Rigidbody_o** slots[11] = {&rig->pelvis,       &rig->leftThigh,    &rig->leftShin,    &rig->rightThigh,
                                           &rig->rightShin,    &rig->leftUpperArm, &rig->leftForearm, &rig->rightUpperArm,
                                           &rig->rightForearm, &rig->head,         &rig->chest};
    for (int slot = 0; slot < 11; ++slot) *slots[slot] = bodies[slot];
    rig->FootA = GameScripts::Wrapper<OrvexEngine_Transform_o>(footA.GetTransform());
    rig->FootB = GameScripts::Wrapper<OrvexEngine_Transform_o>(footB.GetTransform());
    // The animator sits on the player's root object, not on the body that carries the rig.
    rig->Animator = GameScripts::Wrapper<OrvexEngine_Animator_o>(object->QueryComponent<Animator>());
    Player* p = scripts.Attach<Player>(*object, "Game.Match", "PlayerCharacter");
    p->outfieldModel = rig;
    p->marker = GameScripts::Wrapper<OrvexEngine_Transform_o>(marker.GetTransform());
    p->ringObject = GameScripts::Wrapper<OrvexEngine_Transform_o>(ring.GetTransform());
    p->arrow = GameScripts::Wrapper<OrvexEngine_Transform_o>(arrow.GetTransform());
    p->physicsChild = GameScripts::Wrapper<OrvexEngine_Component_o>(capsule);
    // The index is the player's place in the array of 22 and fixes his side: 0 to 10 are side 1,
    // 11 to 21 side 2, with the keepers at 0 and 11.
    p->index = index;
    p->team = index < 11 ? 1 : 2;
    p->role = role;
    p->baseSpeed = 1;
    p->active = true;
    // Walks down the whole tree with an explicit stack and switches each child on. The root
    // follows last, when the fields are filled, so that the player's wake-up finds his parts wired
    // and switched on.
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
    // Kept so that StartState can find the player's animator again.
    objects[index] = object;
    return p;
  }

  // Everybody off the pitch's centre, in lines far from the ball (50 apart from anything asked of a case).
  void Clear() {
    for (int i = 0; i < 22; ++i) {
      // Each side stands in a line along x, 8 apart, from -40 to 40. Player 7 comes to (16, -24)
      // and player 18, his counterpart, to (16, 24).
      Place(i, -40.0f + static_cast<float>(i % 11) * 8.0f, i < 11 ? -24.0f : 24.0f);
      Player* p = players[i];
      Game_Match_PlayerCharacter_ResetState(p, nullptr);
      // Set to zero here as well, after ResetState, so that no case depends on which of these
      // fields the reset covers.
      p->positioningTimer = 0;
      p->pressingTime = 0;
      p->nearBallTime = 0;
      p->speed = 0;
      p->direction = V2{0, 0};
    }
  }
  void Place(int i, float x, float z) {
    // Position, target and home agree, so the player stands where he belongs and has nowhere to
    // go; a case that needs them apart changes one afterwards. Only the managed fields are
    // written, not the object's transform.
    players[i]->position = V3{x, 0, z};
    players[i]->target = V3{x, 0, z};
    players[i]->homePosition = V3{x, 0, z};
  }
  void BallAt(float x, float y, float z) { Game_Match_Ball_ResetAt(ball, x, y, z, nullptr); }
  void Script(std::initializer_list<float> fractions) {
    // Appends behind what is already waiting, so two calls in a row play out one after the other.
    for (float f : fractions) TheDraws().scripted.push_back(f);
  }
  Record* RecordAt(int i) { return static_cast<Record**>(TravikArrayElements(c->controls->Records))[i]; }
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
  float Distance(float x1, float z1, float x2, float z2) { return Game_Match_MatchController_LookupDistance(c, x1, z1, x2, z2, nullptr); }

  // The physics module has to be up before the components are made and to last until they are
  // gone. Declared first among the fixture's data members, it is constructed first and destroyed
  // last.
  struct PhysicsModuleScope {
    PhysicsModuleScope() { InitializePhysicsModule(nullptr); }
    ~PhysicsModuleScope() { CleanupPhysicsModule(nullptr); }
  } module;
  // The controller's own state as its start-up leaves it, on the fixture's players and ball.
  void StartState() {
    // Tests call this first, before they place players or set fields, because it overwrites part
    // of what MakeWorld set. Sides index these arrays, so again entry 0 is spare.
    c->score = Ints(3, 0);
    c->possession = Ints(3, 0);
    c->scoredFlags = travik_array_new(Corlib("Boolean"), 3);
    c->playerCount = 22;
    c->clockRate = 90.0f / 3.0f;
    c->celebratingPlayer = -1;
    c->matchCamera = MakeCamera();
    // With a single entry, whichever whistle the controller picks is this one, and Played(whistle)
    // counts them together.
    c->whistleClips = travik_array_new(scripts.Class("OrvexEngine", "AudioClip", "OrvexEngine"), 1);
    static_cast<OrvexEngine_AudioClip_o**>(TravikArrayElements(c->whistleClips))[0] = whistle = Clip();
    // This clip and the near miss are also kept in the fixture, so a test can ask for them by name
    // without reading them back from the controller.
    c->finalWhistleClip = finalWhistle = Clip();
    c->nearMissClip = nearMiss = Clip();
    c->crowdReactionClip = Clip();
    c->crowdCelebrationClip = Clip();
    c->fiveASideClip = Clip();
    c->chantClipA = Clip();
    c->chantClipB = Clip();
    // Replaces the -1 of MakeWorld: the five entries now name player 9, side 1's forward.
    for (int i = 0; i < 5; ++i) Controlled(i) = 9;
    auto* competition = reinterpret_cast<Game_Shell_Competition_o*>(travik_object_new(scripts.Class("Game.Shell", "Competition")));
    gameData->CurrentCompetition = competition;
    gameData->LocalPlayerCount = 1;
    c->overlay = MakeOverlay();
    // The two teams the kits come from, and each player's animator as his wake-up takes it.
    for (Game_Shell_Team_o** team : {&gameData->FirstTeam, &gameData->SecondTeam}) {
      GameObject& object = scripts.Object("Team");
      *team = scripts.Attach<Game_Shell_Team_o>(object, "Game.Shell", "Team");
    }
    for (int i = 0; i < 22; ++i)
      players[i]->animator = GameScripts::Wrapper<OrvexEngine_Animator_o>(objects[i]->QueryComponent<Animator>());
    // Each rig's renderer holds the kit's materials.
    auto* shader = Made(static_cast<Shader*>(ProduceObject(kClassIDShader, 0, kMemBaseObject, CreationMode::Register)));
    shader->Reset();
    shader->SetScript(EngineString("Shader \"Test/Kit\" { Properties { _Color (\"Tint\", Color) = (1, 1, 1, 1) } SubShader { Pass { } } }"));
    for (Player* p : players) {
      // From the managed rig back to its native behaviour, whose game object is the body: the
      // renderer has to sit there, beside the rig.
      auto* rigBehaviour = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(p->outfieldModel)));
      auto* renderer = static_cast<MeshRenderer*>(AddComponent(rigBehaviour->GetGameObject(), kClassIDMeshRenderer, nullptr, nullptr));
      renderer->SetMaterialCount(5);
      // A separate material for each place, so that colouring one part of the kit cannot change
      // another part or another player.
      for (int m = 0; m < 5; ++m) renderer->SetMaterial(Made(Material::CreateMaterial(shader, 0))->GetInstanceID(), m);
      p->outfieldModel->Renderer = GameScripts::Wrapper<OrvexEngine_Renderer_o>(renderer);
    }
    // The keepers wear their one rig as the keeper's body.
    for (Player* keeper : {players[0], players[11]}) {
      if (keeper->outfieldModel == nullptr) continue;
      // Has to follow the renderer loop, which goes through outfieldModel for the keepers too.
      // From here on a keeper has no outfield model, and his renderer is reached through
      // keeperModel.
      keeper->keeperModel = keeper->outfieldModel;
      keeper->outfieldModel = nullptr;
    }
    // The game data's accessor answers the fixture's.
    TravikClass* dataBase = travik_class_get_parent(scripts.Class("Game.Shell", "GameData"));
    // The instance is held in the statics of the singleton's closed base class, not in those of
    // GameData itself. The base has to be initialised before its static fields can be written.
    travik::vm::Class::Init(dataBase);
    static_cast<Game_Shell_Singleton_1_System_Object_StaticFields*>(dataBase->staticFields)->s_Instance = reinterpret_cast<TravikObject*>(gameData);
  }
  // Besides returning the camera, this fills the controller's holder and two anchors, so calling
  // it for its result alone would still change the controller.
  Game_Match_MatchCamera_o* MakeCamera() {
    GameObject& holder = scripts.Object("CameraHolder");
    // The camera hangs below a holder, and the controller is given both: the holder as an object
    // and the camera as a behaviour.
    GameObject& lens = scripts.Object("MatchCamera", &holder);
    AddComponent(lens, kClassIDCamera, nullptr, nullptr);
    auto* camera = scripts.Attach<Game_Match_MatchCamera_o>(lens, "Game.Match", "MatchCamera");
    camera->normalHeight = 16;
    camera->normalDistance = 26;
    holder.Activate();
    c->cameraHolder = GameScripts::Wrapper<OrvexEngine_GameObject_o>(&holder);
    c->cameraAnchorA = GameScripts::Wrapper<OrvexEngine_GameObject_o>(&scripts.Object("CameraAnchorA"));
    c->cameraAnchorB = GameScripts::Wrapper<OrvexEngine_GameObject_o>(&scripts.Object("CameraAnchorB"));
    return camera;
  }
  // The overlay with its scoreboard and six goal markers a side; no panels.
  Game_Shell_MatchHud_o* MakeOverlay() {
    GameObject& object = scripts.Object("MatchHud");
    auto* hud = scripts.Attach<Game_Shell_MatchHud_o>(object, "Game.Shell", "MatchHud");
    GameObject& board = scripts.Object("Scoreboard");
    hud->Scoreboard = GameScripts::Wrapper<OrvexEngine_Component_o>(board.GetTransform());
    // The two rows themselves come from the overlay's constructor, already six long; only their
    // entries are filled here.
    for (TravikArray* markers : {hud->GoalMarkers1, hud->GoalMarkers2})
      for (int k = 0; k < 6; ++k) {
        GameObject& marker = scripts.Object("Marker");
        AddComponent(marker, kClassIDRectTransform, nullptr, nullptr);
        AddComponent(marker, kClassIDCanvasRenderer, nullptr, nullptr);
        static_cast<OrvexEngine_UI_Image_o**>(TravikArrayElements(markers))[k] =
            AttachUi<OrvexEngine_UI_Image_o>(marker, "Image");
      }
    // Two distinct, empty sprites. The tests compare which one a marker shows, never what it looks
    // like.
    hud->MarkerSpriteOn = Sprite();
    hud->MarkerSpriteOff = Sprite();
    hud->Match = c;
    object.Activate();
    return hud;
  }
  // A component of the UI assembly's class on the game object (the scripts' helper reaches the game's).
  template <class Managed>
  Managed* AttachUi(GameObject& gameObject, const char* className) {
    // The script object binds the behaviour to the managed class. It is noted in uiScripts at
    // once, since it must outlive the component and nothing else destroys it.
    MonoScript* script = CreateMonoScriptForClass(scripts.Class("OrvexEngine.UI", className, "OrvexEngine.UI"));
    uiScripts.scripts.push_back(script);
    auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
    gameObject.AddComponentInternal(behaviour);
    // Giving the behaviour its script comes after it is on its game object; the managed instance
    // is asked for only after that.
    behaviour->SetScript(PPtr<MonoScript>(script));
    // EXPECT and not ASSERT: the fatal form returns without a value and cannot stand in a function
    // that returns a pointer.
    EXPECT_NE(nullptr, behaviour->GetInstance()) << className;
    return reinterpret_cast<Managed*>(behaviour->GetInstance());
  }
  OrvexEngine_Sprite_o* Sprite() {
    auto* sprite = Made(static_cast<Object*>(ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register)));
    return reinterpret_cast<OrvexEngine_Sprite_o*>(W(sprite));
  }
  Game_Match_MatchGlobals_StaticFields* Globals() {
    TravikClass* klass = scripts.Class("Game.Match", "MatchGlobals");
    // Run before the fields are handed out, so that the class's initial values cannot be written
    // later over what a test has set.
    travik::vm::Runtime::RunStaticConstructor(klass);
    return static_cast<Game_Match_MatchGlobals_StaticFields*>(klass->staticFields);
  }
  int32_t Score(int side) { return static_cast<int32_t*>(TravikArrayElements(c->score))[side]; }
  // Counts the recorded plays of one clip by comparing managed wrappers. Inside the fixture this
  // name hides the struct of the same name, which is why the loop takes its entries by auto.
  int Played(OrvexEngine_AudioClip_o* clip) {
    int n = 0;
    for (const auto& p : Plays()) n += reinterpret_cast<TravikObject*>(W(p.clip)) == reinterpret_cast<TravikObject*>(clip);
    return n;
  }
  OrvexEngine_AudioClip_o* whistle = nullptr;
  OrvexEngine_AudioClip_o* finalWhistle = nullptr;
  OrvexEngine_AudioClip_o* nearMiss = nullptr;
  // The UI classes' scripts go after every object that uses them.
  struct UiScripts {
    std::vector<MonoScript*> scripts;
    // Runs after GameScripts is destroyed, because uiScripts is declared before it and members go
    // in reverse order. Moving the declaration below scripts would destroy the scripts first.
    ~UiScripts() {
      for (MonoScript* script : scripts) DestroySingleObject(script);
    }
  } uiScripts;
  // The order of these members matters: physics and its message table exist before the scripts and
  // their objects are made, and go after them.
  physics_test::ScopedPhysics physics;
  physics_test::ScopedPhysicsMessageTable messages{[] { MonoBehaviour::InitializeClass(); }};
  GameScripts scripts;
  FrameTime time;
  // Emptied by TearDown, not by a destructor: the vector only holds the pointers.
  std::vector<Object*> m_Objects;
  Controller* c = nullptr;
  Game_Shell_GameData_o* gameData = nullptr;
  Game_Match_Ball_o* ball = nullptr;
  Rigidbody* ballBody = nullptr;
  // Plain pointers for the tests' convenience; the controller's managed array refers to the same
  // players.
  Player* players[22] = {};
  GameObject* objects[22] = {};
};

// ---------------------------------------------------------------------------------------------------
// Goals and the ball leaving play.

TEST_F(ControllerTest, TheBallsPlaceAgainstTheLinesAndTheLastTouchDecideGoalsAndRestarts) {
  StartState();
  struct Case {
    const char* what;
    float x, y, z;
    int toucher;  // the last kicker
    int sideSign;
    bool fiveASide;
    // As the rows show, kinds 1 and 2 are a goal kick of side 1 or 2, 10 and 11 a corner, and 20
    // and 21 a throw-in. The side named is the one that gets the ball, not the one that put it
    // out.
    int goalSide, restartKind, score1, score2;
  };
  // The rows stand on both sides of each limit. The post at 3.75 and the bar at 3.0 still count as
  // inside, 3.76 and 3.01 do not; a ball exactly on the goal line at 45.375 or the touch line at
  // 25.25 is still in play. The goal belongs to the side attacking that end, so an own goal by
  // player 20 scores for side 1.
  const Case cases[] = {
      {"inside the post, under the bar", 46.0f, 3.0f, 3.75f, 9, -1, false, 1, 0, 1, 0},
      {"behind the goal's back", 47.31f, 1.0f, 0.0f, 9, -1, false, 0, 2, 0, 0},
      {"wide of the post, side 2 last", 46.0f, 1.0f, 3.76f, 20, -1, false, 0, 10, 0, 0},
      {"over the bar", 46.0f, 3.01f, 0.0f, 9, -1, false, 0, 2, 0, 0},
      {"own goal of side 2 into side 1's target", 46.0f, 0.5f, 0.0f, 20, -1, false, 1, 0, 1, 0},
      {"side 2's target, side 2 last", -47.31f, 1.0f, 0.0f, 20, -1, false, 0, 1, 0, 0},
      {"side 2's target, side 1 last", -46.0f, 1.0f, 5.0f, 9, -1, false, 0, 11, 0, 0},
      {"side 2 scores after the change of ends", 46.0f, 1.0f, 0.0f, 20, 1, false, 2, 0, 0, 1},
      {"on the goal line", 45.375f, 1.0f, 0.0f, 9, -1, false, 0, 0, 0, 0},
      {"on the touch line", 10.0f, 0.5f, 25.25f, 9, -1, false, 0, 0, 0, 0},
      {"over the touch line, side 1 last", 10.0f, 0.5f, 25.26f, 9, -1, false, 0, 21, 0, 0},
      {"over the far touch line, side 2 last", 10.0f, 0.5f, -25.26f, 20, -1, false, 0, 20, 0, 0},
      {"five a side: behind the goal", 47.31f, 1.0f, 0.0f, 9, -1, true, 0, 0, 0, 0},
      {"five a side: over the touch line", 0.0f, 0.5f, 26.0f, 9, -1, true, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each row starts in open play, with nothing pending from the row before.
    c->goalSide = c->restartKind = c->breakCounter = c->throwInKind = 0;
    static_cast<int32_t*>(TravikArrayElements(c->score))[1] = static_cast<int32_t*>(TravikArrayElements(c->score))[2] = 0;
    c->lastKicker = k.toucher;
    c->sideSign = k.sideSign;
    c->isFiveASide = k.fiveASide;
    // Not zero, so that the check below can see the timer being restarted.
    c->restartTimer = 3.0f;
    BallAt(k.x, k.y, k.z);
    Game_Match_MatchController_CheckGoal(c, nullptr);
    EXPECT_EQ(k.goalSide, c->goalSide);
    EXPECT_EQ(k.restartKind, c->restartKind);
    EXPECT_EQ(k.score1, Score(1));
    EXPECT_EQ(k.score2, Score(2));
    // The last kicker is taken over as the last toucher even in the rows where the ball stays in
    // play.
    EXPECT_EQ(k.toucher, c->lastToucher);
    if (k.goalSide != 0 || k.restartKind != 0) {
      // A goal and a restart share this part: the timer starts again and the place where the ball
      // went out is kept for the set-up that follows.
      EXPECT_EQ(0.0f, c->restartTimer);
      EXPECT_NEAR(k.x, c->restartSpot.x, 1e-4f);
      EXPECT_NEAR(k.z, c->restartSpot.z, 1e-4f);
      EXPECT_TRUE(players[3]->walkFlag);
    }
  }
}

TEST_F(ControllerTest, AShootOutGoalCountsForTheTakingSideAndAMissStaysInPlay) {
  StartState();
  c->shootOutCount = 3;
  // The end does not decide here: sideSign is still -1, so +x is the goal side 1 attacks, and yet
  // the goal counts for side 2, whose kick it is.
  c->penaltyTeam = 2;
  c->period = 7;
  c->lastKicker = 20;
  BallAt(46.0f, 1.0f, 0.0f);
  Game_Match_MatchController_CheckGoal(c, nullptr);
  EXPECT_EQ(2, c->goalSide);
  EXPECT_EQ(1, Score(2));
  // Cleared by hand, since the goal of the first kick would otherwise still be pending.
  c->goalSide = 0;
  // Beyond the goal's back, a place that gives a goal kick or a corner in ordinary play. In the
  // shoot-out it leaves no restart.
  BallAt(47.5f, 1.0f, 0.0f);
  Game_Match_MatchController_CheckGoal(c, nullptr);
  EXPECT_EQ(0, c->restartKind);
  EXPECT_EQ(0, c->goalSide);
}

// ---------------------------------------------------------------------------------------------------
// The clock.

TEST_F(ControllerTest, PeriodsEndAtTheirMarksPlusStoppageDrawnOnceWhenTheMarkIsReached) {
  StartState();
  struct Case {
    const char* what;
    int period;
    float elapsedMinutes;
    int stoppage;
    float draw;  // the fraction of the stoppage draw, when one is made
    bool mustHaveWinner;
    int score1, score2;
    // The stoppage is drawn only when a mark is reached with none set yet. breakAfter 1 means the
    // period has ended, phaseAfter 1 that the whole match has.
    int stoppageAfter, breakAfter, phaseAfter;
    // Minutes as the clock shows them after a period ends: it is set back to the mark plus
    // stoppage, so 47.2 with 2 minutes of stoppage becomes 47.0.
    float elapsedAfter;  // minutes; negative: unchanged
    bool finalWhistle;
  };
  // The marks are 45, 90, 105 and 120 minutes. A draw at the two ends of its range shows the
  // limits: 1 to 4 minutes in the first half, 2 to 5 in the second, 1 to 2 in extra time's first
  // half. A period with stoppage set ends at the sum, as 120 + 2 = 122 in the last rows, and only
  // then do the score and mustHaveWinner decide whether play goes on.
  const Case cases[] = {
      {"first half before 45", 1, 44.9f, 0, 0, false, 0, 0, 0, 0, 0, -1, false},
      {"first half at 45 draws 1", 1, 45.0f, 0, 0.0f, false, 0, 0, 1, 0, 0, -1, false},
      {"first half at 45 draws 4", 1, 45.0f, 0, 1.0f, false, 0, 0, 4, 0, 0, -1, false},
      {"first half just before its end", 1, 46.9f, 2, 0, false, 0, 0, 2, 0, 0, -1, false},
      {"first half ends at 45 + 2 exactly", 1, 47.2f, 2, 0, false, 0, 0, 2, 1, 0, 47.0f, false},
      {"second half at 90 draws 2", 2, 90.0f, 0, 0.0f, false, 0, 0, 2, 0, 0, -1, false},
      {"second half at 90 draws 5", 2, 90.0f, 0, 1.0f, false, 0, 0, 5, 0, 0, -1, false},
      {"a won match ends", 2, 93.0f, 3, 0, true, 1, 0, 3, 1, 1, 93.0f, true},
      {"a drawn match without a winner to find ends", 2, 93.0f, 3, 0, false, 1, 1, 3, 1, 1, 93.0f, true},
      {"a drawn knock-out match goes on", 2, 93.0f, 3, 0, true, 1, 1, 3, 1, 0, 93.0f, false},
      {"extra time's first half draws 1", 3, 105.0f, 0, 0.0f, true, 0, 0, 1, 0, 0, -1, false},
      {"extra time's first half draws 2", 3, 105.0f, 0, 1.0f, true, 0, 0, 2, 0, 0, -1, false},
      {"after extra time's first half play goes on whatever the score", 3, 106.0f, 1, 0, true, 2, 0, 1, 1, 0, 106.0f, false},
      {"a won extra time ends", 4, 122.0f, 2, 0, true, 2, 1, 2, 1, 1, 122.0f, true},
      {"a drawn extra time goes to the shoot-out", 4, 122.0f, 2, 0, true, 1, 1, 2, 1, 0, 122.0f, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Plays().clear();
    // Rows with stoppage already set draw nothing and leave their fraction behind; without the
    // fresh object it would answer the next row's draw.
    TheDraws() = Draws{};
    Script({k.draw});
    c->period = k.period;
    c->kickOffTaken = 1;
    c->breakCounter = 0;
    c->matchPhase = 0;
    c->stoppageMinutes = k.stoppage;
    c->mustHaveWinner = k.mustHaveWinner;
    c->kickOffTeam = 1;  // a pending restart: the clock counts real time
    static_cast<int32_t*>(TravikArrayElements(c->score))[1] = k.score1;
    static_cast<int32_t*>(TravikArrayElements(c->score))[2] = k.score2;
    // The clock counts 3600 units to the minute, 60 to the second: 45 minutes are 162000.
    Globals()->elapsedTime = k.elapsedMinutes * 3600.0f;
    Game_Match_MatchController_UpdateClock(c, nullptr);
    EXPECT_EQ(k.stoppageAfter, c->stoppageMinutes);
    EXPECT_EQ(k.breakAfter, c->breakCounter);
    EXPECT_EQ(k.phaseAfter, c->matchPhase);
    if (k.elapsedAfter >= 0) {
      EXPECT_FLOAT_EQ(k.elapsedAfter * 3600.0f, Globals()->elapsedTime);
      // A period's end also drops the pending kick-off set above.
      EXPECT_EQ(0, c->kickOffTeam);
      // An end plays exactly one of the two sounds: the final whistle when the match is over, the
      // ordinary one when another period follows.
      EXPECT_EQ(k.finalWhistle ? 1 : 0, Played(finalWhistle));
      EXPECT_EQ(k.finalWhistle ? 0 : 1, Played(whistle));
    } else if (k.breakAfter == 0) {
      // One frame of real time.
      EXPECT_NEAR((k.elapsedMinutes * 3600.0f + 1.0f) / 3600.0f, Globals()->elapsedTime / 3600.0f, 1e-5f);
    }
  }
}

TEST_F(ControllerTest, TheShootOutIsDecidedOnlyWhenOneSideCanNoLongerBeCaught) {
  StartState();
  struct Case {
    // The number of kicks taken so far, this one included; side 1 takes the odd ones.
    int kick, score1, score2;
    bool decided;
  };
  // Up to ten kicks, a side has lost when its remaining kicks cannot make up the gap. At kick 6
  // and 3 to 0, side 2 has two left and can reach only 2: decided. At kick 5 it still has three
  // and could draw level. After ten, a lead counts only when both have kicked equally often: 5 to
  // 4 is open at kick 11 and decided at kick 12.
  const Case cases[] = {
      {5, 3, 0, false}, {6, 3, 0, true},  {6, 2, 0, false}, {7, 3, 1, false}, {8, 3, 2, false}, {8, 4, 2, true},
      {9, 4, 1, true},  {9, 3, 2, false}, {10, 4, 4, false}, {10, 5, 4, true}, {11, 5, 4, false}, {11, 6, 4, false},
      {12, 5, 4, true}, {12, 5, 5, false}, {14, 6, 7, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "kick " << k.kick << " at " << k.score1 << " to " << k.score2);
    Plays().clear();
    // The shoot-out goes on counting in the period, one for each kick.
    c->period = 5 + k.kick;
    c->shootOutCount = k.kick;
    c->penaltyTeam = 1;
    c->penaltyPhase = 3;
    c->breakCounter = 0;
    c->matchPhase = 0;
    c->goalSide = 1;
    // Set so that the check below sees it cleared, whether or not the kick decides.
    ball->frameHit = true;
    static_cast<int32_t*>(TravikArrayElements(c->score))[1] = k.score1;
    static_cast<int32_t*>(TravikArrayElements(c->score))[2] = k.score2;
    Game_Match_MatchController_UpdateClock(c, nullptr);
    EXPECT_EQ(k.decided ? 1 : 0, c->matchPhase);
    // The count falls back to zero once the shoot-out is decided and stays as it is otherwise.
    EXPECT_EQ(k.decided ? 0 : k.kick, c->shootOutCount);
    EXPECT_EQ(k.decided ? 1 : 0, Played(finalWhistle));
    EXPECT_FALSE(ball->frameHit);
  }
}

TEST_F(ControllerTest, TheMatchPhaseDecidesTheWinnerAndHandsOverTwoSecondsLater) {
  StartState();
  gameData->ComputerOnly = true;
  // Side 1 keeps its 0, so the winner to be found is side 2.
  static_cast<int32_t*>(TravikArrayElements(c->score))[2] = 2;
  c->matchPhase = 1;
  c->restartTimer = 0;
  Game_Match_MatchController_UpdateMatchPhase(c, nullptr);
  EXPECT_EQ(2, c->matchPhase);
  EXPECT_EQ(2, c->winner);
  // The limit itself: at exactly two seconds the phase has not moved on yet.
  c->restartTimer = 2.0f;
  Game_Match_MatchController_UpdateMatchPhase(c, nullptr);
  EXPECT_EQ(2, c->matchPhase);
}

// ---------------------------------------------------------------------------------------------------
// The restart set-ups.

TEST_F(ControllerTest, TheKickOffGoesToTheSideThatConcededOrByTheEndsBeforeAnyGoal) {
  StartState();
  struct Case {
    const char* what;
    int goalSide, sideSign;
    bool tutorial;
    int team, holder;
    float holderX;
  };
  // The side that conceded kicks off; before any goal it is the side attacking +x. The taker is
  // the side's number 9, so 9 or 9 + 11 = 20, and he stands 1.25 inside his own half: side 1
  // attacking +x waits at -1.25, after the change of ends at 1.25. The tutorial row would go to
  // side 2 by its goal, and goes to side 1.
  const Case cases[] = {
      {"no goal, side 1 attacks +x", 0, -1, false, 1, 9, -1.25f},
      {"no goal, side 1 attacks -x", 0, 1, false, 2, 20, -1.25f},
      {"side 2 scored, whatever the ends", 2, 1, false, 1, 9, 1.25f},
      {"side 1 scored", 1, -1, false, 2, 20, 1.25f},
      {"the tutorial always starts with side 1", 1, -1, true, 1, 9, -1.25f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c->goalSide = k.goalSide;
    c->sideSign = k.sideSign;
    c->isTutorial = k.tutorial;
    // Not zero, so that the set-up is seen to clear it.
    c->timer4 = 5.0f;
    Game_Match_MatchController_ResetForKickOff(c, nullptr);
    EXPECT_EQ(k.team, c->kickOffTeam);
    EXPECT_EQ(k.holder, c->ballHolder);
    EXPECT_EQ(k.holder, c->lastKicker);
    EXPECT_EQ(-1, c->receiver);
    EXPECT_NEAR(k.holderX, players[k.holder]->target.x, 1e-5f);
    EXPECT_EQ(0.0f, players[k.holder]->target.z);
    EXPECT_EQ(0, c->goalSide);
    EXPECT_EQ(0.0f, c->timer4);
    EXPECT_NEAR(0.0f, Game_Match_Ball_GetPositionX(ball, nullptr), 1e-5f);
  }
}

TEST_F(ControllerTest, TheCelebrationVariantIsZeroForHalfOfTheDraws) {
  StartState();
  // Random.Range(-1, 3) over the integers: -1 and 0 give 0, 1 and 2 themselves.
  int counts[3] = {};
  // Of 400 draws about 200 should give 0 and about 100 each of the others. The standard deviations
  // are 10 and 8.7, so the tolerances of 45 and 40 allow more than four of them.
  for (int i = 0; i < 400; ++i) {
    Game_Match_MatchController_ResetForKickOff(c, nullptr);
    // Fatal, because the value is the index into counts on the next lines.
    ASSERT_GE(c->celebrationVariant, 0);
    ASSERT_LE(c->celebrationVariant, 2);
    ++counts[c->celebrationVariant];
  }
  EXPECT_NEAR(200, counts[0], 45);
  EXPECT_NEAR(100, counts[1], 40);
  EXPECT_NEAR(100, counts[2], 40);
}

TEST_F(ControllerTest, ARestartSetUpPutsTheBallAndTheTakerOnTheirSpots) {
  StartState();
  Clear();
  struct Case {
    const char* what;
    int restartKind;
    float spotX, spotZ;
    int sideSign;
    float ballX, ballZ;
    int taker;
    float takerX, takerZ;
  };
  // The ball goes to the half where it went out: a spot at z 3 gives +6 for a goal kick and +24.5
  // for a corner, a negative one the mirror image. The keeper takes the goal kick, 4.5 behind the
  // ball. A corner falls to number 7 on the positive side and number 5 on the negative, so to 11 +
  // 7 = 18 for side 2.
  const Case cases[] = {
      {"goal kick of side 2", 2, 46, 3, -1, 40, 6, 11, 44.5f, 5.4f},
      {"goal kick of side 1, after the change of ends", 1, 46, -2, 1, 40, -6, 0, 44.5f, -5.4f},
      {"corner of side 1 on the positive side", 10, 46, 3, -1, 44.5f, 24.5f, 7, 45.5f, 26.95f},
      {"corner of side 1 on the negative side", 10, 46, -3, -1, 44.5f, -24.5f, 5, 45.5f, -26.95f},
      {"corner of side 2", 11, -46, 3, -1, -44.5f, 24.5f, 18, -45.5f, 26.95f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c->restartKind = k.restartKind;
    c->restartSpot = V3{k.spotX, 0, k.spotZ};
    c->sideSign = k.sideSign;
    // Both cleared, so that the value checked below can only come from this row's set-up.
    c->goalKickTeam = c->cornerKind = 0;
    // Kinds 1 and 2 are the goal kicks; the other rows are corners.
    if (k.restartKind <= 2)
      Game_Match_MatchController_SetupGoalKick(c, nullptr);
    else
      Game_Match_MatchController_SetupCorner(c, nullptr);
    EXPECT_NEAR(k.ballX, Game_Match_Ball_GetPositionX(ball, nullptr), 1e-4f);
    EXPECT_NEAR(k.ballZ, Game_Match_Ball_GetPositionZ(ball, nullptr), 1e-4f);
    EXPECT_EQ(k.taker, c->ballHolder);
    EXPECT_NEAR(k.takerX, players[k.taker]->target.x, 1e-4f);
    EXPECT_NEAR(k.takerZ, players[k.taker]->target.z, 1e-4f);
    // The set-up hands the pending kind on: restartKind falls to 0, and the same number appears in
    // the field of the restart now being taken. Otherwise the restart would be set up again.
    EXPECT_EQ(k.restartKind, k.restartKind <= 2 ? c->goalKickTeam : c->cornerKind);
    EXPECT_EQ(0, c->restartKind);
    EXPECT_EQ(-1, c->celebratingPlayer);
  }
}

TEST_F(ControllerTest, AThrowInIsTakenByTheNearestOfNumbersOneToSevenFromTwentyEightAndAHalf) {
  StartState();
  Clear();
  // Side 2 throws (side 1 touched last) at X = 30 on the positive touch line; number 13 stands nearest.
  Place(13, 29, 27);
  Place(14, 31, 27);  // as near: the lower number keeps it
  Place(6, -10, 0);   // side 1's reference midfielder
  players[6]->homePosition = V3{-10, 0, 0};
  c->restartKind = 21;
  c->restartSpot = V3{30, 0, 25.3f};
  Game_Match_MatchController_SetupThrowIn(c, nullptr);
  EXPECT_EQ(13, c->ballHolder);
  EXPECT_EQ(21, c->throwInKind);
  EXPECT_NEAR(30.0f, players[13]->target.x, 1e-5f);
  // The taker's place is 1.5 behind the ball, which is at 28.5.
  EXPECT_NEAR(30.0f, players[13]->target.z, 1e-5f);
  EXPECT_NEAR(30.0f, Game_Match_Ball_GetPositionX(ball, nullptr), 1e-4f);
  EXPECT_NEAR(28.5f, Game_Match_Ball_GetPositionZ(ball, nullptr), 1e-4f);
}

TEST_F(ControllerTest, AMatchPenaltyPutsTheCentralPlayersTwentyFiveAndAHalfFromTheCentreLine) {
  StartState();
  Clear();
  c->penaltyAwarded = 2;  // side 2 conceded: side 1 takes it at the goal it attacks, +x
  c->sideSign = -1;
  // Players 7, 18 and 2 start well short of the places expected below, so that the set-up has to
  // move their targets.
  Place(7, 10, 3);
  Place(18, 10, 12);
  Place(2, 10, 3);  // a defender of the taking side
  Game_Match_MatchController_SetupPenalty(c, nullptr);
  EXPECT_EQ(1, c->penaltyTeam);
  EXPECT_EQ(0, c->penaltyAwarded);
  // Each of these places has a random spread of up to 0.45 either way. The taking side's
  // midfielder stands at 25.5, the defending side's at 29.0, and the taking side's defender
  // further back at 20.0.
  EXPECT_GE(players[7]->target.x, 25.5f - 0.45f);
  EXPECT_LE(players[7]->target.x, 25.5f + 0.45f);
  EXPECT_GE(players[18]->target.x, 29.0f - 0.45f);
  EXPECT_LE(players[18]->target.x, 29.0f + 0.45f);
  EXPECT_GE(players[2]->target.x, 20.0f - 0.45f);
  EXPECT_LE(players[2]->target.x, 20.0f + 0.45f);
  // The taker and the keeper have no spread: the taker waits 4 behind the ball at 35, the keeper
  // of side 2 stands at 44 before his goal.
  EXPECT_EQ(31.0f, players[9]->target.x);
  EXPECT_EQ(44.0f, players[11]->target.x);
  EXPECT_NEAR(35.0f, Game_Match_Ball_GetPositionX(ball, nullptr), 1e-4f);
  EXPECT_EQ(9, c->ballHolder);
}

TEST_F(ControllerTest, PlacingAtHomeMovesTheTargetOnlyWhenItIsMoreThanFiveAway) {
  StartState();
  Clear();
  struct Case {
    const char* what;
    int index;
    float targetX, targetZ;
    float drawX, drawZ;  // fractions of the two jitter draws
    float expectX, expectZ;
  };
  // Home at (10, 0): an outfield jitter of 2.5 x Range(-1, 1); a fraction of 0.5 is no jitter.
  const Case cases[] = {
      {"within five in both axes stays", 3, 14.9f, 4.9f, 0.5f, 0.5f, 14.9f, 4.9f},
      {"beyond five in x moves", 3, 15.1f, 0.0f, 0.5f, 0.5f, 10.0f, 0.0f},
      {"beyond five in z moves with the jitter", 3, 10.0f, -8.0f, 1.0f, 0.0f, 12.5f, -2.5f},
      {"a keeper moves without jitter", 0, 20.0f, 0.0f, 1.0f, 1.0f, 10.0f, 0.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    players[k.index]->homePosition = V3{10, 0, 0};
    players[k.index]->target = V3{k.targetX, 0, k.targetZ};
    // Rows that stay, and the keeper's, need not use up their fractions; the rest must not reach
    // the next row.
    TheDraws() = Draws{};
    Script({k.drawX, k.drawZ});
    Game_Match_MatchController_PlaceAtHome(c, k.index, nullptr);
    EXPECT_NEAR(k.expectX, players[k.index]->target.x, 1e-4f);
    EXPECT_NEAR(k.expectZ, players[k.index]->target.z, 1e-4f);
  }
}

// ---------------------------------------------------------------------------------------------------
// The play steps' limits.

TEST_F(ControllerTest, TheCameraLeadStaysWithinTwelveAndAKeeperNeverCarriesTheBallOverHisLine) {
  StartState();
  Clear();
  c->lastKicker = 20;
  // A hundred updates take the lead to its limit and then show that it does not pass it.
  for (int i = 0; i < 100; ++i) Game_Match_MatchController_UpdateCamera(c, nullptr);
  EXPECT_EQ(-12.0f, c->cameraOffset);
  // Now a side 1 player who runs towards +x, the end his side attacks: the lead swings over to the
  // other limit.
  c->lastKicker = 9;
  players[9]->direction = V2{1, 0};
  for (int i = 0; i < 100; ++i) Game_Match_MatchController_UpdateCamera(c, nullptr);
  EXPECT_EQ(12.0f, c->cameraOffset);
  struct Case {
    float z;
    float expectX;
  };
  // At z 0 and 3 the keeper is between his posts, and the ball is held back at 44.55, in front of
  // the line at 45.375. At 5 he is wide of the goal and nothing holds it back; -1 marks that row.
  const Case cases[] = {{0.0f, 44.55f}, {3.0f, 44.55f}, {5.0f, -1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "z " << k.z);
    // Player 11 is the keeper of side 2, who defends the +x goal while sideSign is -1. Facing 0 is
    // towards +x, so the reach would take the ball over his own line.
    Place(11, 45.4f, k.z);
    players[11]->facingAngle = 0;
    players[11]->moving = 1;
    BallAt(45.4f, 0.25f, k.z);
    c->ballHolder = 11;
    c->touchPhase = 3.14159265f / 2;  // the longest reach, 1.2
    Game_Match_MatchController_UpdateBallHold(c, nullptr);
    // (ball x + holder x + 1.2) / 2 = 46.0 before the clamp.
    EXPECT_NEAR(k.expectX >= 0 ? k.expectX : 46.0f, ball->holdPosition.x, 1e-3f);
    EXPECT_EQ(0.375f, ball->holdHeight);
  }
}

// ---------------------------------------------------------------------------------------------------
// The overlay's goal markers.

TEST_F(ControllerTest, AGoalMarkerOfTheSixthPlaceOrLaterSharesTheSixthMarker) {
  StartState();
  Game_Shell_MatchHud_o* hud = c->overlay;
  // The sprite laid over a marker's own image is what tells its state; null means that the marker
  // shows nothing.
  auto marker = [&](TravikArray* markers, int k) {
    return OrvexEngine_UI_Image_get_overrideSprite(static_cast<OrvexEngine_UI_Image_o**>(TravikArrayElements(markers))[k], nullptr);
  };
  // Hidden first, so that the check below sees the marker call bring the scoreboard up by itself.
  Game_Shell_MatchHud_SetScoreboardVisible(hud, false, nullptr);
  // Kicks are numbered from 0, so number 9 is a side's tenth and falls on the last marker, index
  // 5.
  Game_Shell_MatchHud_ShowGoalMarker(hud, 2, false, 9, nullptr);
  EXPECT_EQ(hud->MarkerSpriteOff, marker(hud->GoalMarkers2, 5));
  EXPECT_TRUE(OrvexEngine_GameObject_get_activeSelf(
      OrvexEngine_Component_get_gameObject(hud->Scoreboard, nullptr), nullptr));
  Game_Shell_MatchHud_ShowGoalMarker(hud, 1, true, 2, nullptr);
  EXPECT_EQ(hud->MarkerSpriteOn, marker(hud->GoalMarkers1, 2));
  // A kick with a marker of its own leaves the other side's row as it was.
  EXPECT_EQ(hud->MarkerSpriteOff, marker(hud->GoalMarkers2, 5));
  Game_Shell_MatchHud_ShowGoalMarker(hud, 1, true, 7, nullptr);
  EXPECT_EQ(hud->MarkerSpriteOn, marker(hud->GoalMarkers1, 5));
  // When side 1 takes a kick that shares the sixth marker, the other side's sixth is cleared: it
  // showed the round before.
  EXPECT_EQ(nullptr, marker(hud->GoalMarkers2, 5));
}

// The game's match scene gives the overlay no marker images (its constructor's rows stay empty): a
// shoot-out kick's marker then marks nothing, and the kick's step goes on, where it raised at every kick
// and the shoot-out never ended.
TEST_F(ControllerTest, AGoalMarkerWithoutItsImagesMarksNothingAndRaisesNothing) {
  StartState();
  Game_Shell_MatchHud_o* hud = c->overlay;
  TravikClass* imageClass = scripts.Class("OrvexEngine.UI", "Image", "OrvexEngine.UI");
  struct Case {
    const char* what;
    bool rows;  // rows of empty entries (as the constructor makes them) or no rows at all
    int32_t team, number;
  };
  const Case cases[] = {{"empty rows, side 1", true, 1, 0}, {"empty rows, side 2 past the sixth", true, 2, 8},
                        {"empty rows, side 1 past the sixth", true, 1, 7}, {"no rows", false, 1, 6}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    hud->GoalMarkers1 = k.rows ? travik_array_new(imageClass, 6) : nullptr;
    hud->GoalMarkers2 = k.rows ? travik_array_new(imageClass, 6) : nullptr;
    Game_Shell_MatchHud_SetScoreboardVisible(hud, false, nullptr);
    std::string raised;
    // A managed exception comes through as a C++ one. Caught here, it is reported by its class
    // name and the remaining rows still run.
    try {
      Game_Shell_MatchHud_ShowGoalMarker(hud, k.team, true, k.number, nullptr);
    } catch (const TravikExceptionWrapper& e) {
      raised = e.exception->klass->name;
    }
    EXPECT_EQ("", raised);
    // The scoreboard comes up in each row, which shows that the call did its work although there
    // was no marker to set.
    EXPECT_TRUE(OrvexEngine_GameObject_get_activeSelf(OrvexEngine_Component_get_gameObject(hud->Scoreboard, nullptr), nullptr));
  }
}

// ---------------------------------------------------------------------------------------------------
// A whole match whose kick-off is never taken: nobody takes part (all stand on the bench line), so the
// restart waits for ever and the clock counts real time through both halves, their stoppage and the
// break, to the final whistle and the end panel. Each frame's whistles and changes of the clock's state
// go into a log that the independent model of the clock replays.

struct MatchLog {
  std::vector<std::string> lines;
  void Add(int frame, const char* what, float elapsed, int value = 0) {
    char line[128];
    // One event to a line: the frame, the event, the clock and the new value. Nine significant
    // digits are enough to give back a float exactly, so the model reads the very value the
    // controller had.
    std::snprintf(line, sizeof(line), "%d %s %.9g %d", frame, what, static_cast<double>(elapsed), value);
    lines.push_back(line);
  }
};

TEST_F(ControllerTest, AMatchWhoseKickOffIsNeverTakenRunsToItsEndAsTheModelOfTheClockSays) {
  StartState();
  // The end flow's neighbours: the panel manager, the pause panel and the application manager's review.
  GameObject& managerObject = scripts.Object("MenuRoot");
  auto* manager = scripts.Attach<Game_Shell_PanelManager_o>(managerObject, "Game.Shell", "PanelManager");
  GameObject& pauseObject = scripts.Object("PausePanel");
  auto* pause = scripts.Attach<Game_Shell_PausePanel_o>(pauseObject, "Game.Shell", "PausePanel");
  // The animator is a field of the panel's base class, reached through a cast because the
  // generated structs do not inherit from one another.
  reinterpret_cast<Game_Shell_UiPanel_o*>(pause)->animator =
      GameScripts::Wrapper<OrvexEngine_Animator_o>(AddComponent(pauseObject, kClassIDAnimator, nullptr, nullptr));
  c->overlay->Panels = manager;
  c->overlay->PausePanel = pause;
  GameObject& appObject = scripts.Object("AppManager");
  auto* app = scripts.Attach<Game_Shell_AppManager_o>(appObject, "Game.Shell", "AppManager");
  TravikClass* appClass = scripts.Class("Game.Shell", "AppManager");
  auto* appStatics = static_cast<Game_Shell_AppManager_StaticFields*>(appClass->staticFields);
  appStatics->s_Config = reinterpret_cast<Game_Shell_AppConfig_o*>(travik_object_new(scripts.Class("Game.Shell", "AppConfig")));
  // The singleton's closed base keeps the instance: one that never woke.
  TravikClass* appBase = travik_class_get_parent(appClass);
  travik::vm::Class::Init(appBase);
  auto* appSingleton = static_cast<Game_Shell_Singleton_1_System_Object_StaticFields*>(appBase->staticFields);
  appSingleton->s_Instance = reinterpret_cast<TravikObject*>(app);
  auto* review = static_cast<Game_Shell_ReviewPrompt_StaticFields*>(scripts.Class("Game.Shell", "ReviewPrompt")->staticFields);

  // Text rather than numbers, because each seed also names its log file and the failing trace.
  const char* const seeds[] = {"7", "1234"};
  TemporaryFolder folder("orvex_match_clock_");
  for (const char* seed : seeds) {
    SCOPED_TRACE(std::string("seed ") + seed);
    // The stoppage is drawn from the generator, so each seed gives a match of its own length that
    // can be repeated.
    SeedGlobalRandomState(GetGlobalRandomState(), static_cast<uint32_t>(std::atoi(seed)));
    TheDraws() = Draws{};
    Plays().clear();
    // Both seeds run on the same world, so what the first match leaves behind is put back by hand:
    // the end flow's results here, and the score's companions, the periods and the phase, below.
    review->LastDeferred = false;
    manager->Current = nullptr;
    pause->MatchOver = false;
    // With no active player nobody can take the kick-off, which keeps the restart pending through
    // the whole match.
    for (Player* p : players) p->active = false;
    gameData->ComputerOnly = true;
    c->severalLocalPlayers = true;  // keeps the tournament's records out of the end
    // The match stays at 0 to 0; without this it would go on into extra time.
    c->mustHaveWinner = false;
    c->period = c->stoppageMinutes = c->breakCounter = c->matchPhase = c->kickOffTaken = c->goalSide = 0;
    c->sequenceStep = 0;
    Globals()->paused = false;
    // These four are what the team set-up relies on. A missing one stops the test here with a
    // clear message.
    ASSERT_EQ(gameData, Game_Shell_GameData_FindCurrent(nullptr, nullptr));
    ASSERT_NE(nullptr, players[0]->animator);
    ASSERT_NE(nullptr, gameData->FirstTeam);
    ASSERT_NE(nullptr, gameData->KitVariants);
    Game_Match_MatchController_SetupTeams(c, nullptr);
    c->sequenceStep = 0;
    Game_Match_MatchController_ResetForKickOff(c, nullptr);
    // At four frames a second, 90 minutes with the longest stoppage of 4 + 5 make 5940 seconds, or
    // 23760 frames. The limit of 40000 leaves room for the break and still ends a match that
    // hangs.
    constexpr double kFrame = 0.25;
    MatchLog log;
    int whistles = 0, finals = 0;
    // The values last logged. An event is written only when the controller's value differs from
    // these, and the comparison is then brought up to date.
    int period = c->period, stoppage = 0, breaking = 0, phase = 0, taken = 0;
    int frame = 0;
    for (; frame < 40000 && c->matchPhase != 3; ++frame) {
      time.Step(kFrame);
      char dt[64];
      // The frame time is logged as the engine gives it, not as kFrame, so that the model adds up
      // the same numbers as the controller.
      std::snprintf(dt, sizeof(dt), "%d dt %.9g 0", frame, static_cast<double>(OrvexEngine_Time_get_deltaTime(nullptr, nullptr)));
      log.lines.push_back(dt);
      // The engine's order within a frame: the late update sees what the update has done.
      Game_Match_MatchController_Update(c, nullptr);
      Game_Match_MatchController_LateUpdate(c, nullptr);
      const float elapsed = Globals()->elapsedTime;
      // The assignment inside the call does two things: it passes the new count to the log and
      // remembers it for the next frame.
      if (Played(whistle) != whistles) log.Add(frame, "whistle", elapsed, whistles = Played(whistle));
      if (Played(finalWhistle) != finals) log.Add(frame, "final", elapsed, finals = Played(finalWhistle));
      if (c->kickOffTaken != taken) log.Add(frame, "taken", elapsed, taken = c->kickOffTaken);
      if (c->stoppageMinutes != stoppage) log.Add(frame, "stoppage", elapsed, stoppage = c->stoppageMinutes);
      // Only the start and the end of the break are events; the counter's steps in between are not
      // logged.
      if ((c->breakCounter != 0) != (breaking != 0)) log.Add(frame, "break", elapsed, breaking = c->breakCounter != 0);
      if (c->period != period) log.Add(frame, "period", elapsed, period = c->period);
      if (c->matchPhase != phase) log.Add(frame, "phase", elapsed, phase = c->matchPhase);
    }
    // Fatal, since the end flow's checks and the log make sense only for a match that came to its
    // end; the frame count tells a hang from a failure at the start.
    ASSERT_EQ(3, c->matchPhase) << "after " << frame << " frames";
    EXPECT_EQ(2, c->period);
    EXPECT_EQ(1, c->kickOffTeam == 0 ? 1 : 0) << "the kick-off was never taken, and the end cleared it";
    // The end flow: the pause panel current in its match-over form, the review asked in its deferred form.
    EXPECT_EQ(reinterpret_cast<Game_Shell_UiPanel_o*>(pause), manager->Current);
    EXPECT_TRUE(pause->MatchOver);
    EXPECT_TRUE(review->LastDeferred);
    const std::string path = folder / (std::string("clock_") + seed + ".log");
    {
      // The stream lives in a block of its own, so the log is flushed and closed before the model
      // opens it.
      std::ofstream out(path);
      for (const std::string& line : log.lines) out << line << "\n";
    }
    // The model's error output is sent into the same pipe, so a failing run shows its reason in
    // the test's message.
    const std::string command = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Game/match_clock_model.py " + path + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(nullptr, pipe);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) output += buffer;
    // The pipe has been read to its end, so the script can finish; an exit status of 0 means that
    // the model agrees with the log.
    EXPECT_EQ(0, pclose(pipe)) << output;
  }
  // These statics outlive the test, and the objects they point to do not.
  appSingleton->s_Instance = nullptr;
  appStatics->s_Config = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// The overlay's per-frame texts and the replay button.

TEST_F(ControllerTest, TheOverlayShowsTheClockByMinutesAndSecondsAndTheReplayButtonAfterSixtyFrames) {
  StartState();
  Game_Shell_MatchHud_o* hud = c->overlay;
  auto text = [&](const char* name) {
    GameObject& object = scripts.Object(name);
    AddComponent(object, kClassIDRectTransform, nullptr, nullptr);
    AddComponent(object, kClassIDCanvasRenderer, nullptr, nullptr);
    return AttachUi<OrvexEngine_UI_Text_o>(object, "Text");
  };
  hud->ClockText = text("ClockText");
  hud->ScoreTexts = travik_array_new(scripts.Class("OrvexEngine.UI", "Text", "OrvexEngine.UI"), 2);
  for (int k = 0; k < 2; ++k) static_cast<OrvexEngine_UI_Text_o**>(TravikArrayElements(hud->ScoreTexts))[k] = text("Score");
  // Values no real score or clock can have, so that the first update finds a difference and writes
  // the texts.
  hud->ShownScore1 = hud->ShownScore2 = hud->ShownClock = -1;
  GameObject& managerObject = scripts.Object("MenuRoot");
  hud->Panels = scripts.Attach<Game_Shell_PanelManager_o>(managerObject, "Game.Shell", "PanelManager");
  GameObject& button = scripts.Object("ReplayButton");
  button.Activate();
  hud->ReplayButton = GameScripts::Wrapper<OrvexEngine_Component_o>(button.GetTransform());
  GameObject& replayObject = scripts.Object("ReplaySystem");
  auto* replay = scripts.Attach<Game_Match_ReplaySystem_o>(replayObject, "Game.Match", "ReplaySystem");
  replay->capacity = 600;
  Globals()->replaySystem = replay;
  Globals()->paused = false;
  // An input facade that reads no device: no pause press.
  GameObject& inputObject = scripts.Object("GameInput");
  auto* input = scripts.Attach<Game_Match_GameInput_o>(inputObject, "Game.Match", "GameInput");
  input->disabled = true;
  TravikClass* inputBase = travik_class_get_parent(scripts.Class("Game.Match", "GameInput"));
  travik::vm::Class::Init(inputBase);
  auto* inputSingleton = static_cast<Game_Shell_Singleton_1_System_Object_StaticFields*>(inputBase->staticFields);
  // As with the game data, the instance belongs to the closed base class, which is initialised
  // first.
  inputSingleton->s_Instance = reinterpret_cast<TravikObject*>(input);
  gameData->ComputerOnly = true;
  auto shown = [](OrvexEngine_UI_Text_o* t) {
    TravikString* s = OrvexEngine_UI_Text_get_text(t, nullptr);
    std::string out;
    // Each character is cut down to one byte, enough for the digits, colon and plus sign shown
    // here. A missing string comes out empty.
    for (int32_t i = 0; s != nullptr && i < s->length; ++i) out += static_cast<char>(TravikStringChars(s)[i]);
    return out;
  };
  struct ClockCase {
    float elapsed;
    int stoppage;
    const char* text;
  };
  // 60 units make a second and 3600 a minute, both rounded down: 45 x 3600 + 61 is 45 minutes and
  // 61 units, so 45:01, and 3599.9 is still 0:59. Stoppage is added only when it is not zero.
  const ClockCase clocks[] = {{0, 0, "0:00"}, {3599, 0, "0:59"}, {3600, 0, "1:00"}, {45 * 3600 + 61, 0, "45:01"}, {45 * 3600 + 61, 3, "45:01 +3"},
                              {3599.9f, 0, "0:59"}};
  for (const ClockCase& k : clocks) {
    SCOPED_TRACE(k.text);
    Globals()->elapsedTime = k.elapsed;
    c->stoppageMinutes = k.stoppage;
    Game_Shell_MatchHud_Update(hud, nullptr);
    EXPECT_EQ(k.text, shown(hud->ClockText));
  }
  // Side 2's goals appear in the second text: the texts count from 0, the sides from 1.
  static_cast<int32_t*>(TravikArrayElements(c->score))[2] = 3;
  Game_Shell_MatchHud_Update(hud, nullptr);
  EXPECT_EQ("0", shown(static_cast<OrvexEngine_UI_Text_o**>(TravikArrayElements(hud->ScoreTexts))[0]));
  EXPECT_EQ("3", shown(static_cast<OrvexEngine_UI_Text_o**>(TravikArrayElements(hud->ScoreTexts))[1]));
  struct ReplayCase {
    bool enabled;
    int32_t writeIndex;
    bool wrapped;
    bool shown;
  };
  // The newest frame is the one before the write index, or the ring's last once it wrapped.
  const ReplayCase replays[] = {{true, 61, false, false}, {true, 62, false, true}, {false, 62, false, false}, {true, 0, true, true}, {false, 0, true, false}};
  for (const ReplayCase& k : replays) {
    SCOPED_TRACE(testing::Message() << "write index " << k.writeIndex << (k.enabled ? "" : ", replays off"));
    gameData->CurrentCompetition->ReplayEnabled = k.enabled;
    replay->writeIndex = k.writeIndex;
    replay->wrapped = k.wrapped;
    Game_Shell_MatchHud_Update(hud, nullptr);
    EXPECT_EQ(k.shown, button.IsActive());
  }
  // While the replay viewer has frozen the match nothing changes.
  Globals()->paused = true;
  // Would read 2:00 if the overlay still followed the clock; the 0:59 checked below is left from
  // the last clock row.
  Globals()->elapsedTime = 7200;
  Game_Shell_MatchHud_Update(hud, nullptr);
  EXPECT_EQ("0:59", shown(hud->ClockText));
  Globals()->paused = false;
  // The static outlives this test's input object, so it is cleared by hand.
  inputSingleton->s_Instance = nullptr;
}

TEST_F(ControllerTest, ThePauseActionIsIgnoredWhileAnotherPanelHasStoppedTimeAndThePauseMenuOverAnOverlayPanel) {
  StartState();
  Game_Shell_MatchHud_o* hud = c->overlay;
  GameObject& managerObject = scripts.Object("MenuRoot");
  auto* manager = scripts.Attach<Game_Shell_PanelManager_o>(managerObject, "Game.Shell", "PanelManager");
  hud->Panels = manager;
  // Attaches the class asked for but returns it as the common base panel; the callers cast it to
  // the type of the overlay's field. Each panel gets an animator of its own.
  auto panel = [&](const char* name, const char* className) {
    GameObject& object = scripts.Object(name);
    auto* p = scripts.Attach<Game_Shell_UiPanel_o>(object, "Game.Shell", className);
    p->animator = GameScripts::Wrapper<OrvexEngine_Animator_o>(AddComponent(object, kClassIDAnimator, nullptr, nullptr));
    return p;
  };
  hud->PausePanel = reinterpret_cast<Game_Shell_PausePanel_o*>(panel("PausePanel", "PausePanel"));
  hud->ReplayPanel = reinterpret_cast<Game_Shell_ReplayPanel_o*>(panel("ReplayPanel", "ReplayPanel"));
  hud->ResultPanel = panel("ResultPanel", "PopupPanel");
  hud->CupResultPanel = reinterpret_cast<Game_Shell_CupResultPanel_o*>(panel("CupResultPanel", "CupResultPanel"));
  // The replay viewer is open with time stopped: the pause action changes nothing.
  manager->Current = reinterpret_cast<Game_Shell_UiPanel_o*>(hud->ReplayPanel);
  // Stopped time together with another current panel is the case in which the pause action has to
  // be ignored.
  time.SetTimeScale(0);
  Game_Shell_MatchHud_TogglePause(hud, nullptr);
  EXPECT_EQ(reinterpret_cast<Game_Shell_UiPanel_o*>(hud->ReplayPanel), manager->Current);
  // Time runs again, so the cases below test the current panel alone.
  time.SetTimeScale(1);
  // Over any overlay panel the pause menu does not open; over none it does, without a screen name when asked.
  for (Game_Shell_UiPanel_o* current : {hud->ResultPanel, reinterpret_cast<Game_Shell_UiPanel_o*>(hud->CupResultPanel),
                                        reinterpret_cast<Game_Shell_UiPanel_o*>(hud->ReplayPanel)}) {
    manager->Current = current;
    Game_Shell_MatchHud_OpenPauseMenu(hud, true, nullptr);
    EXPECT_EQ(current, manager->Current);
  }
  manager->Current = nullptr;
  // A name is set beforehand, so that the null checked below must have been written by the call.
  reinterpret_cast<Game_Shell_UiPanel_o*>(hud->PausePanel)->ScreenName = travik_string_new("before");
  Game_Shell_MatchHud_OpenPauseMenu(hud, true, nullptr);
  EXPECT_EQ(reinterpret_cast<Game_Shell_UiPanel_o*>(hud->PausePanel), manager->Current);
  EXPECT_EQ(nullptr, reinterpret_cast<Game_Shell_UiPanel_o*>(hud->PausePanel)->ScreenName);
}

}  // namespace
