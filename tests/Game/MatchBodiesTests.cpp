// The match bodies on the program's own managed code: the ball's kicks, per-frame step and contacts, and
// the replay recorder's ring. Sounds are seen through the audio source's play call, which the tests
// record in place of the mixer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Game.h"
#include "FrameClock.h"
#include "GameScripts.h"
#include "OrvexEngine.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "OrvexEngine.UI.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Settings/InputManager.h"
#include "Platform/Host/GameControllers.h"
#include "Classes/iPhone_Sensors.h"
#include <SDL2/SDL.h>
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Camera/SpriteRenderer.h"
#include "TravikApi.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "vm/Runtime.h"

namespace {

using game_test::FrameTime;
using V3 = OrvexEngine_Vector3_t;
using Colour = OrvexEngine_Color_t;

// An absolute margin for velocities. The largest speed tested with it is 43, where neighbouring
// floats lie about 4e-6 apart, so rounding over a few operations stays well inside it.
constexpr float kTolerance = 1e-4f;

// ---------------------------------------------------------------------------------------------------
// Sounds: every play of an audio source, with its clip and volume at the moment.

struct Played {
  // The pointer is kept for comparing identities only. The record owns nothing; the clips belong
  // to the fixture that made them.
  AudioClip* clip;
  float volume;
};

// The list is a function's static, so it exists from the first call on and is shared by all tests
// of the process. The fixture's SetUp empties it, and tests empty it again just before the step
// whose sounds they count.
std::vector<Played>& Plays() {
  static std::vector<Played> plays;
  return plays;
}

// The screen's size the scripts read.
int32_t gScreenWidth = 1600;
// The tests write these two values directly. The next script call that asks for the screen's size
// reads them through the two functions below, so a test changes the screen without any window.
int32_t gScreenHeight = 900;
int32_t ScreenWidth() { return gScreenWidth; }
int32_t ScreenHeight() { return gScreenHeight; }

// Stands in for the engine's play call, so it is handed the managed source and must find the
// native one through the cached pointer. Clip and volume are copied at once, because the same
// source may be given another volume for its next sound.
void RecordPlay(OrvexEngine_AudioSource_o* source, uint64_t) {
  auto* native = static_cast<AudioSource*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(source)));
  // A managed source without a native object is still recorded, as a null clip at volume -1. The
  // play is then counted and shows up in a comparison instead of vanishing.
  Plays().push_back({native != nullptr ? native->GetClip() : nullptr, native != nullptr ? native->GetVolume() : -1.0f});
}

// The animator as the player character drives it: every trigger, reset, parameter and play it is given,
// and the current state the test names.
struct AnimatorCalls {
  // One line per call in the order made: "trigger Run", "reset Idle", "int CelebrationVariant 0",
  // "bool DiveMirror 1" or "play <hash> <layer>". Tests compare these texts whole, so a change to
  // a hook's wording must be made in the expectations too.
  std::vector<std::string> calls;
  // The tests write this by hand to say which state the animator is in. No hook changes it, so a
  // play or trigger recorded above does not move the animator to another state.
  std::string current;
  void Clear() { calls.clear(); }
  // Looks for the whole text and not a part of it, anywhere in the list. Order and repeats are
  // left to the tests that compare the entire vector.
  bool Has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
};
AnimatorCalls& Calls() {
  static AnimatorCalls calls;
  return calls;
}
// Narrows each 16-bit unit to one char, which fits the ASCII names used by the animator calls and
// the pads. Null gives an empty text.
std::string Text(TravikString* s) {
  std::string out;
  for (int32_t i = 0; s != nullptr && i < s->length; ++i) out += static_cast<char>(TravikStringChars(s)[i]);
  return out;
}
// The hash comes from the engine's own function and not from a copy of its formula, so the numbers
// agree with those the player's code passes to Play and compares with the current state.
int32_t Hash(const std::string& name) { return OrvexEngine_Animator_StringToHash(nullptr, travik_string_new(name.c_str()), nullptr); }
void HookSetTrigger(OrvexEngine_Animator_o*, TravikString* name) { Calls().calls.push_back("trigger " + Text(name)); }
void HookResetTrigger(OrvexEngine_Animator_o*, TravikString* name) { Calls().calls.push_back("reset " + Text(name)); }
void HookSetInteger(OrvexEngine_Animator_o*, TravikString* name, int32_t value) {
  Calls().calls.push_back("int " + Text(name) + " " + std::to_string(value));
}
void HookSetBool(OrvexEngine_Animator_o*, TravikString* name, bool value) {
  Calls().calls.push_back("bool " + Text(name) + (value ? " 1" : " 0"));
}
// Play receives only the number of the state, from which the name can't be read back. The number
// is therefore recorded as it is, and Played below turns an expected name into the same text.
void HookPlay(OrvexEngine_Animator_o*, int32_t hash, int32_t layer, float) {
  Calls().calls.push_back("play " + std::to_string(hash) + " " + std::to_string(layer));
}
// All fields start at zero and only the name's hash is filled, computed anew on each call. A test
// can therefore change the current state between two frames and the next question sees it.
OrvexEngine_AnimatorStateInfo_t HookCurrentState(OrvexEngine_Animator_o*, int32_t) {
  OrvexEngine_AnimatorStateInfo_t info{};
  info.m_Name = Hash(Calls().current);
  return info;
}
// Builds the text HookPlay records for that state on layer 0. From here on the plain name Played
// means this function and hides the struct of the same name, which would have to be written as
// "struct Played".
std::string Played(const std::string& name) { return "play " + std::to_string(Hash(name)) + " 0"; }

// The base of the fixtures below. It puts recording functions in place of the sound, screen and
// animator calls, owns the native objects made through Made, and holds the physics, script and
// clock scopes for the length of one test.
class MatchTest : public ::testing::Test {
 protected:
  // Runs once per suite. Nothing in this fixture puts the engine's own calls back afterwards, so
  // the recording functions stay in place for what follows in the process. A derived fixture that
  // declares its own version must call this one itself.
  static void SetUpTestSuite() {
    // Lives to the end of the function, so a script world exists while the calls are registered.
    // Each test then gets a world of its own from the scripts member.
    GameScripts start;
    ScriptingAddInternalCall("OrvexEngine.AudioSource::Play", reinterpret_cast<const void*>(&RecordPlay));
    ScriptingAddInternalCall("OrvexEngine.Screen::get_width", reinterpret_cast<const void*>(&ScreenWidth));
    ScriptingAddInternalCall("OrvexEngine.Screen::get_height", reinterpret_cast<const void*>(&ScreenHeight));
    ScriptingAddInternalCall("OrvexEngine.Animator::SetTriggerString", reinterpret_cast<const void*>(&HookSetTrigger));
    ScriptingAddInternalCall("OrvexEngine.Animator::ResetTriggerString", reinterpret_cast<const void*>(&HookResetTrigger));
    ScriptingAddInternalCall("OrvexEngine.Animator::SetIntegerString", reinterpret_cast<const void*>(&HookSetInteger));
    ScriptingAddInternalCall("OrvexEngine.Animator::SetBoolString", reinterpret_cast<const void*>(&HookSetBool));
    ScriptingAddInternalCall("OrvexEngine.Animator::Play", reinterpret_cast<const void*>(&HookPlay));
    ScriptingAddInternalCall("OrvexEngine.Animator::GetCurrentAnimatorStateInfo", reinterpret_cast<const void*>(&HookCurrentState));
  }
  // The recorded sounds, animator calls and screen size are process-wide, so each test has to
  // start by resetting them. The size goes back to 1600 x 900, a 16:9 screen like the aspect the
  // camera fixture sets.
  void SetUp() override {
    Plays().clear();
    Calls().Clear();
    Calls().current.clear();
    gScreenWidth = 1600;
    gScreenHeight = 900;
    // The materials alive before the test are noted by ID. TearDown treats whatever is not in this
    // list as made during the test.
    m_MaterialsBefore = MaterialIDs();
  }
  void TearDown() override {
    // The fixture's own objects go first and the materials are looked up afterwards. A material
    // made through Made is then already gone from the second list and is not destroyed twice.
    for (Object* object : m_Objects) DestroySingleObject(object);
    // A renderer's own material copies outlive it as assets do (until an unload): the test's go with it.
    for (int32_t id : MaterialIDs())
      if (std::find(m_MaterialsBefore.begin(), m_MaterialsBefore.end(), id) == m_MaterialsBefore.end())
        DestroySingleObject(PPtr<Object>(id).Get());
  }
  // IDs are kept and not pointers, since a pointer in the earlier list could belong to an object
  // that has been destroyed meanwhile, while an ID can still be compared and resolved.
  static std::vector<int32_t> MaterialIDs() {
    dynamic_array<Object*> found;
    Object::FindObjectsOfType(kClassIDMaterial, found, false);
    std::vector<int32_t> ids;
    for (Object* object : found) ids.push_back(object->GetInstanceID());
    return ids;
  }

  // Hands the object to the fixture, which destroys it in TearDown, and returns it with its own
  // type so that the call can wrap the creation. An object passed here must not be destroyed by
  // the test as well.
  template <class T>
  T* Made(T* object) {
    m_Objects.push_back(object);
    return object;
  }

  // The clip has no samples and needs none: the play call is recorded and not mixed, and tests ask
  // only which clip it was.
  AudioClip* Clip() {
    return Made(static_cast<AudioClip*>(ProduceObject(kClassIDAudioClip, 0, kMemBaseObject, CreationMode::Register)));
  }

  // The shader declares a _Color property so that the material has a colour for the scripts to set
  // and read. Shader and material are both registered for TearDown, and each call makes a new
  // pair, so no two slots share a colour by accident.
  Material* TintMaterial() {
    auto* shader = Made(static_cast<Shader*>(ProduceObject(kClassIDShader, 0, kMemBaseObject, CreationMode::Register)));
    shader->Reset();
    shader->SetScript(EngineString("Shader \"Test/Tint\" { Properties { _Color (\"Tint\", Color) = (1, 1, 1, 1) } SubShader { Pass { } } }"));
    return Made(Material::CreateMaterial(shader, 0));
  }

  // The managed object that stands for a native one, untyped. Callers cast it to the script type
  // of the field they fill.
  static TravikObject* W(Object* object) { return GetScriptingWrapperForObject(object); }

  // The static constructor runs before the fields are handed out. Otherwise the first script use
  // of the class could run it later and overwrite what the test had written.
  static Game_Match_MatchGlobals_StaticFields* Globals(GameScripts& scripts) {
    TravikClass* klass = scripts.Class("Game.Match", "MatchGlobals");
    travik::vm::Runtime::RunStaticConstructor(klass);
    return static_cast<Game_Match_MatchGlobals_StaticFields*>(klass->staticFields);
  }

  // The physics module's side of the scripts: the collision records the messages pass.
  struct PhysicsModuleScope {
    PhysicsModuleScope() { InitializePhysicsModule(nullptr); }
    ~PhysicsModuleScope() { CleanupPhysicsModule(nullptr); }
  } module;
  // Members are built in the order of declaration and destroyed in reverse. The script world
  // therefore goes before the message table, the table before the physics, and the physics module
  // is the last of these to be cleaned up. Moving one of them changes that order.
  physics_test::ScopedPhysics physics;
  physics_test::ScopedPhysicsMessageTable messages{[] { MonoBehaviour::InitializeClass(); }};
  GameScripts scripts;
  FrameTime time;
  // Filled by Made and destroyed in the order of creation.
  std::vector<Object*> m_Objects;
  std::vector<int32_t> m_MaterialsBefore;
};

// ---------------------------------------------------------------------------------------------------
// The ball.

struct BallScene {
  // A bundle of plain pointers that owns nothing. Body, renderer, ball and markers are new for
  // each MakeBall; the controller, effect, competition and replay recorder are the fixture's and
  // are the same in all bundles of a test.
  GameObject* object = nullptr;
  Game_Match_Ball_o* ball = nullptr;
  Rigidbody* body = nullptr;
  MeshRenderer* renderer = nullptr;
  Transform* shadowA = nullptr;
  Transform* shadowB = nullptr;
  Transform* marker = nullptr;
  ParticleSystem* effect = nullptr;
  Game_Match_MatchController_o* controller = nullptr;
  Game_Shell_Competition_o* competition = nullptr;
  Game_Match_ReplaySystem_o* replay = nullptr;
  AudioClip* kick = nullptr;
  AudioClip* bounce = nullptr;
  AudioClip* frame = nullptr;
  AudioClip* net = nullptr;
};

// Adds what a ball looks for around it. The surroundings are made once per test in SetUp, while
// balls come from MakeBall, which table tests call once per row.
class BallTest : public MatchTest {
 protected:
  // The ball at `at` with its markers, the match controller, the bounce effect, the game data with a
  // replay-recording competition and the replay recorder of the match state; the ball has started.
  void SetUp() override {
    // The base comes first: it clears the recorded calls and notes the existing materials before
    // anything here can make one.
    MatchTest::SetUp();
    GameObject& controller = scripts.Object("MatchController");
    m_Controller = scripts.Attach<Game_Match_MatchController_o>(controller, "Game.Match", "MatchController");
    // Throughout these fixtures a component is attached to an inactive object and the object
    // activated afterwards. Fields that the scripts read on waking therefore have to be filled
    // between the two calls.
    controller.Activate();
    GameObject& effect = scripts.Object("BounceEffect");
    m_Effect = static_cast<ParticleSystem*>(AddComponent(effect, kClassIDParticleSystem, nullptr, nullptr));
    // The effect and the controller must be in the scene before MakeBall, since the ball's Start
    // is expected to have found them itself.
    effect.Activate();
    GameObject& data = scripts.Object("GameData");
    auto* gameData = scripts.Attach<Game_Shell_GameData_o>(data, "Game.Shell", "GameData");
    m_Competition = reinterpret_cast<Game_Shell_Competition_o*>(travik_object_new(scripts.Class("Game.Shell", "Competition")));
    // The flag lets played sounds go into the replay recorder too. It is on by default here
    // because the kick table reads volumes back from that recorder.
    m_Competition->ReplayEnabled = true;
    gameData->CurrentCompetition = m_Competition;
    data.Activate();
    GameObject& replay = scripts.Object("ReplaySystem");
    m_Replay = scripts.Attach<Game_Match_ReplaySystem_o>(replay, "Game.Match", "ReplaySystem");
    replay.Activate();
    // The ball reaches the recorder through this static field. It is set again for each test,
    // because the recorder it points to is made anew.
    Globals(scripts)->replaySystem = m_Replay;
    Globals(scripts)->paused = false;
  }

  // The ball at `at` with its markers; it has started. The match controller, the bounce effect, the game
  // data with a replay-recording competition and the match state's replay recorder are the test's.
  BallScene MakeBall(const Vector3f& at) {
    BallScene s;
    s.controller = m_Controller;
    s.effect = m_Effect;
    s.competition = m_Competition;
    s.replay = m_Replay;
    // The controller outlives a single ball within a test, so a restart left over from an earlier
    // row would hide the next ball. Both values go back to zero for every ball made.
    m_Controller->restartKind = 0;
    m_Controller->restartTimer = 0;
    s.object = &scripts.Object("Ball", nullptr, at);
    s.body = static_cast<Rigidbody*>(AddComponent(*s.object, kClassIDRigidbody, nullptr, nullptr));
    auto* sphere = static_cast<SphereCollider*>(AddComponent(*s.object, kClassIDSphereCollider, nullptr, nullptr));
    // With the usual start height of 0.25 the sphere just touches the ground plane at y = 0.
    sphere->SetRadius(0.25f);
    s.renderer = static_cast<MeshRenderer*>(AddComponent(*s.object, kClassIDMeshRenderer, nullptr, nullptr));
    s.renderer->SetMaterialCount(1);
    // The ball changes its material's colour for the fade and the tint, so the slot needs a
    // material with a colour property.
    s.renderer->SetMaterial(TintMaterial()->GetInstanceID(), 0);
    s.ball = scripts.Attach<Game_Match_Ball_o>(*s.object, "Game.Match", "Ball");
    // The two arrays run side by side: entry i of the first receives the native transform for the
    // test, entry i of the second is the script field that gets the wrapper of the same transform.
    Transform** markers[] = {&s.shadowA, &s.shadowB, &s.marker};
    OrvexEngine_Transform_o** slots[] = {&s.ball->shadowA, &s.ball->shadowB, &s.ball->thirdMarker};
    for (int i = 0; i < 3; ++i) {
      GameObject& marker = scripts.Object("BallShadow");
      // A quarter turn about x, with 0.7071068 as the sine and cosine of 45 degrees. It differs
      // from the identity, so a test can tell that Start took this rotation and that a held ball's
      // markers return to it.
      marker.GetTransform()->SetRotation(Quaternionf(0.7071068f, 0, 0, 0.7071068f));
      *markers[i] = marker.GetTransform();
      *slots[i] = GameScripts::Wrapper<OrvexEngine_Transform_o>(marker.GetTransform());
    }
    // Four separate clips, so that comparing pointers tells which of the ball's sounds was played.
    s.kick = Clip();
    s.bounce = Clip();
    s.frame = Clip();
    s.net = Clip();
    s.ball->kickClip = reinterpret_cast<OrvexEngine_AudioClip_o*>(W(s.kick));
    s.ball->bounceClip = reinterpret_cast<OrvexEngine_AudioClip_o*>(W(s.bounce));
    s.ball->frameClip = reinterpret_cast<OrvexEngine_AudioClip_o*>(W(s.frame));
    s.ball->netClip = reinterpret_cast<OrvexEngine_AudioClip_o*>(W(s.net));
    // All components, markers and clips are in place by now. Start is then called by hand, because
    // these tests run no player loop that would do it on the first frame.
    s.object->Activate();
    Game_Match_Ball_Start(s.ball, nullptr);
    return s;
  }

  Game_Match_MatchController_o* m_Controller = nullptr;
  ParticleSystem* m_Effect = nullptr;
  Game_Shell_Competition_o* m_Competition = nullptr;
  Game_Match_ReplaySystem_o* m_Replay = nullptr;

  // The body's velocity and not the ball's own record of it, so the expectations see what the
  // physics would use.
  static Vector3f Velocity(const BallScene& s) { return s.body->GetVelocity(); }
  // A view straight into the managed array. It is valid while the ball keeps that array, and the
  // caller must stay below its length of 60.
  static const V3* Path(const BallScene& s) { return static_cast<const V3*>(TravikArrayElements(s.ball->predictedPath)); }
  // Asks through the script call, so it sees the material the renderer uses after the ball's code
  // has changed it, which may be the renderer's own copy and not the one set in MakeBall.
  static Colour MaterialColour(const BallScene& s) {
    return OrvexEngine_Material_get_color(
        OrvexEngine_Renderer_get_material(GameScripts::Wrapper<OrvexEngine_Renderer_o>(s.renderer), nullptr), nullptr);
  }
  // The collision record of a contact with a collider on an object of that name.
  OrvexEngine_Collision_o* ContactWith(const char* name, GameObject* parent = nullptr) {
    // The other object is never activated, so the physics has no part in it. The handler is called
    // directly and finds the name, and with a parent the net's owner, by way of the collider.
    GameObject& other = scripts.Object(name, parent);
    auto* box = static_cast<BoxCollider*>(AddComponent(other, kClassIDBoxCollider, nullptr, nullptr));
    auto* collision = reinterpret_cast<OrvexEngine_Collision_o*>(travik_object_new(scripts.Class("OrvexEngine", "Collision", "OrvexEngine")));
    // Only the collider is filled in the record. The other fields keep the zero values of a new
    // object.
    collision->m_Collider = GameScripts::Wrapper<OrvexEngine_Collider_o>(box);
    return collision;
  }
};

TEST_F(BallTest, StartTakesTheBodyTheControllerTheEffectAndTheMarkersRestRotations) {
  BallScene s = MakeBall(Vector3f(0, 0.25f, 0));
  EXPECT_EQ(GameScripts::Wrapper<OrvexEngine_Rigidbody_o>(s.body), s.ball->body);
  EXPECT_EQ(s.controller, s.ball->matchController);
  EXPECT_EQ(GameScripts::Wrapper<OrvexEngine_ParticleSystem_o>(s.effect), s.ball->bounceEffect);
  ASSERT_NE(nullptr, s.ball->predictedPath);
  // One entry per frame of a second at 60 frames, so the valid indices are 0 to 59.
  EXPECT_EQ(60u, s.ball->predictedPath->length);
  // Two different components of two different markers are sampled. The markers were all turned
  // alike, so either value shows that the rotation was taken from the marker.
  EXPECT_NEAR(0.7071068f, s.ball->restShadowA.x, 1e-6f);
  EXPECT_NEAR(0.7071068f, s.ball->restThirdMarker.w, 1e-6f);
}

// The kick forms: the ball at the origin, the velocity each form gives.
TEST_F(BallTest, EachKickFormGivesTheVelocityOfItsFormula) {
  // Speed is measured along +x because each target lies on the x axis and the ball starts at x =
  // 0, so the target's x is also the distance.
  struct Case {
    const char* what;
    std::function<void(Game_Match_Ball_o*)> kick;
    float speed, lift;  // along +x
    float volume;       // of the kick sound; 0 for none
  };
  // The Kick rows fit speed = 20 x power + 0.9 x distance - 0.75 x lift: power 1 at 20 gives 20 +
  // 18 - 7.5 = 30.5, and the chip gives 9 - 6 = 3. The second flag asks for the sound, which is
  // why only the first Kick row expects a volume. The drives give 30 x power as speed, and the
  // cross lifts fit 24 + 0.1 x distance: 28 at 40 and 24.1 at 1.
  const Case cases[] = {
      {"power 1 at 20", [](auto* b) { Game_Match_Ball_Kick(b, false, true, 20, 0, 1, nullptr); }, 30.5f, 10, 0.25f},
      {"power 0 at 10", [](auto* b) { Game_Match_Ball_Kick(b, false, false, 10, 0, 0, nullptr); }, 9, 0, 0},
      {"chip, power 0 at 10", [](auto* b) { Game_Match_Ball_Kick(b, true, false, 10, 0, 0, nullptr); }, 3, 8, 0},
      // Distance taken as 25: lift 5 + 10, speed 20 + 22.5 - 11.25.
      {"power 1 at 40", [](auto* b) { Game_Match_Ball_Kick(b, false, false, 40, 0, 1, nullptr); }, 31.25f, 15, 0},
      // 17 is clamped to 15 before the distance adds 5: 40 + 18 - 15.
      {"power 2 at 20", [](auto* b) { Game_Match_Ball_Kick(b, false, false, 20, 0, 2, nullptr); }, 43, 20, 0},
      {"drive, low and high", [](auto* b) { Game_Match_Ball_DriveKick(b, true, true, 10, 0, 1, nullptr); }, 30, 10, 30},
      {"drive, neither", [](auto* b) { Game_Match_Ball_DriveKick(b, false, false, 10, 0, 0.5f, nullptr); }, 15, 15, 15},
      {"loft, power 1", [](auto* b) { Game_Match_Ball_LoftKick(b, 10, 0, 1, nullptr); }, 18, 28, 0.25f},
      {"cross at 40", [](auto* b) { Game_Match_Ball_CrossKick(b, 40, 0, nullptr); }, 35, 28, 0.25f},
      {"cross at 1", [](auto* b) { Game_Match_Ball_CrossKick(b, 1, 0, nullptr); }, 5, 24.1f, 0.25f},
  };
  for (const Case& c : cases) {
    BallScene s = MakeBall(Vector3f(0, 0.25f, 0));
    // Everything a kick has to clear is set to something else first: the hold, both contact flags,
    // the time and the kinematic switch. With the values of a fresh ball the expectations below
    // would pass even if the kick left them alone.
    s.ball->holdPosition = V3{1, 1, 1};
    s.ball->frameHit = s.ball->bounced = true;
    s.ball->timeSinceKick = 3;
    s.body->SetIsKinematic(true);
    // Cleared after the ball is made, so the list holds just what the kick itself plays.
    Plays().clear();
    c.kick(s.ball);
    EXPECT_NEAR(c.speed, Velocity(s).x, kTolerance) << c.what;
    EXPECT_NEAR(c.lift, Velocity(s).y, kTolerance) << c.what;
    EXPECT_NEAR(0, Velocity(s).z, kTolerance) << c.what;
    EXPECT_FALSE(s.body->GetIsKinematic()) << c.what;
    EXPECT_EQ(0, s.ball->timeSinceKick) << c.what;
    EXPECT_FALSE(s.ball->frameHit || s.ball->bounced) << c.what;
    EXPECT_EQ(0, s.ball->holdPosition.x) << c.what;
    // Entry i is i frames ahead, so the last one is 59 frames away and not 60: at 30.5 a second
    // that is 30.5 / 60 x 59 = 29.99.
    EXPECT_NEAR(c.speed / 60.0f * 59.0f, Path(s)[59].x, 1e-3f) << c.what;
    // The test for exactly zero is fine here, because 0 is the table's mark for a silent kick and
    // not a computed number.
    if (c.volume == 0) {
      EXPECT_TRUE(Plays().empty()) << c.what;
    } else {
      // An ASSERT, since the next lines index the first play and would read past an empty list.
      ASSERT_EQ(1u, Plays().size()) << c.what;
      EXPECT_EQ(s.kick, Plays()[0].clip) << c.what;
      // The volume as the ball passed it (the source itself keeps at most 1).
      const float* volumes = static_cast<const float*>(TravikArrayElements(s.replay->frameVolumes));
      // The write index never moves in this test, so each sounding row overwrites the same slot of
      // the shared recorder and the value read belongs to this row's kick.
      EXPECT_FLOAT_EQ(c.volume, volumes[s.replay->writeIndex]) << c.what;
      // A drive passes 30 as its volume and the source holds 1, while 0.25 goes through unchanged.
      // This is why the recorder is asked as well: the source alone could not tell 30 from 15.
      EXPECT_FLOAT_EQ(std::min(1.0f, c.volume), Plays()[0].volume) << c.what;
    }
  }
}

TEST_F(BallTest, AKickAtTheBallsOwnSpotHasOnlyItsLift) {
  // The target equals the ball's own x and z, so the distance is zero and there is no direction to
  // normalise. The direction must come out as zero, which leaves only the lift of 5 x power.
  BallScene s = MakeBall(Vector3f(3, 0.25f, -4));
  Game_Match_Ball_Kick(s.ball, false, false, 3, -4, 1, nullptr);
  EXPECT_EQ(Vector3f(0, 5, 0), Velocity(s));
  EXPECT_EQ(0, s.ball->direction.x);
  EXPECT_EQ(0, s.ball->direction.z);
}

TEST_F(BallTest, KicksAimAlongTheDirectionToTheTarget) {
  BallScene s = MakeBall(Vector3f(1, 0.25f, 2));
  // 12 across and 16 along: distance 20, speed 30.5.
  Game_Match_Ball_Kick(s.ball, false, false, 13, 18, 1, nullptr);
  // The offset of 12 and 16 is a 3-4-5 triangle of length 20, so the unit direction is (0.6, 0.8).
  // The speed of 30.5 is that of the table's kick with power 1 over a distance of 20.
  EXPECT_NEAR(30.5f * 0.6f, Velocity(s).x, kTolerance);
  EXPECT_NEAR(30.5f * 0.8f, Velocity(s).z, kTolerance);
  EXPECT_NEAR(0.6f, s.ball->direction.x, 1e-6f);
  // The stored direction is flat, although the velocity of this kick has a lift.
  EXPECT_EQ(0, s.ball->direction.y);
}

TEST_F(BallTest, ThePredictedPathIsTheStraightGroundTrackOfSixtyFrames) {
  BallScene s = MakeBall(Vector3f(1, 2, 3));
  // At 60 frames a second the velocity 6 moves 0.1 a frame and -12 moves -0.2. The upward 5 must
  // not show in the track.
  Game_Match_Ball_SetVelocity(s.ball, 6, 5, -12, nullptr);
  for (int i = 0; i < 60; ++i) {
    // Entry 0 is where the ball is now, entry 59 the place 59 frames on. Each y is exactly 0
    // although the ball is at height 2, so the path is a track on the ground.
    EXPECT_NEAR(1 + 0.1f * i, Path(s)[i].x, 1e-4f) << i;
    EXPECT_EQ(0, Path(s)[i].y) << i;
    EXPECT_NEAR(3 - 0.2f * i, Path(s)[i].z, 1e-4f) << i;
  }
}

TEST_F(BallTest, SoundsAreRecordedForTheReplayOnlyWithTheCompetitionsFlag) {
  // The order matters: both passes share one recorder, so the pass without the flag has to come
  // while its source count is still 0. The sound itself is heard in both passes.
  for (bool flag : {false, true}) {
    BallScene s = MakeBall(Vector3f(0, 0.25f, 0));
    Plays().clear();
    s.competition->ReplayEnabled = flag;
    // The method belongs to the class and not to one ball, hence the null in front. It finds the
    // recorder and the competition by itself.
    Game_Match_Ball_PlayKickSound(nullptr, s.ball->kickClip, 0.5f, nullptr);
    EXPECT_EQ(flag ? 1 : 0, s.replay->audioCount);
    ASSERT_EQ(1u, Plays().size());
    EXPECT_FLOAT_EQ(0.5f, Plays()[0].volume);
  }
}

TEST_F(BallTest, AHeldBallClimbsTowardItsHoldHeightAndSpinsWithItsMove) {
  BallScene s = MakeBall(Vector3f(0, 0.25f, 0));
  // The move of a held ball is the difference between the hold position and the last one, so this
  // fixes the first frame's move at 0.1 along x.
  s.ball->lastPosition = V3{0, 0, 0};
  s.ball->holdPosition = V3{0.1f, 0.5f, 0};
  s.ball->holdHeight = 1.4f;
  // From the hold's y of 0.5 each frame climbs 0.2. At 1.3 another step would give 1.5, above the
  // hold height of 1.4, and the height is expected to stay.
  const float expected[] = {0.7f, 0.9f, 1.1f, 1.3f, 1.3f, 1.3f};
  for (float y : expected) {
    time.Step();
    Game_Match_Ball_Update(s.ball, nullptr);
    EXPECT_NEAR(y, s.object->GetTransform()->GetPosition().y, 1e-5f);
    // Holding makes the body kinematic, so that the physics does not pull the ball out of the
    // place the script gives it.
    EXPECT_TRUE(s.body->GetIsKinematic());
    // The first frame's move was 0.1 along x; the later ones none.
    EXPECT_NEAR(y == 0.7f ? 1.0f : 0.0f, s.ball->direction.x, 1e-6f);
  }
  // The markers lie under it, turned back to their start rotation.
  EXPECT_NEAR(0.05f, s.shadowA->GetPosition().y, 1e-6f);
  // The first marker's height is fixed near the ground and the second is checked for following in
  // x. The ball has climbed to 1.3 meanwhile, so neither height comes from the ball.
  EXPECT_NEAR(0.1f, s.shadowB->GetPosition().x, 1e-6f);
  EXPECT_NEAR(0.7071068f, s.shadowA->GetRotation().x, 1e-6f);
  // The first frame's move turned it -15 degrees about z.
  const Quaternionf r = s.object->GetTransform()->GetRotation();
  // A move of 0.1 turns the ball 15 degrees, and a quaternion holds the sine of half the angle,
  // hence 7.5 degrees. The sign is negative because rolling toward +x is a negative turn about z.
  EXPECT_NEAR(0, r.x, 1e-6f);
  EXPECT_NEAR(-std::sin(7.5f * 3.14159265f / 180.0f), r.z, 1e-5f);
  // A free ball again: not kinematic.
  s.ball->holdPosition = V3{0, 0, 0};
  // A hold position of all zeros means that nobody holds the ball, and the same update then gives
  // the body back to the physics.
  Game_Match_Ball_Update(s.ball, nullptr);
  EXPECT_FALSE(s.body->GetIsKinematic());
}

// A ball held for seconds spins by a world-space turn every frame, each reading the rotation the last one
// stored: without the setter's normalising, the rounding grew threefold a frame until the pose, the body's
// kinematic target and its velocity were no numbers (the moves and starts below all went there).
TEST_F(BallTest, ABallHeldForTenSecondsKeepsAUnitRotationAndFiniteVelocity) {
  // The fixed step equals the length of a frame, so one FixedUpdate per Step keeps physics and
  // script time together.
  time.SetFixedStep(1.0f / 60.0f);
  struct Case {
    const char* what;
    V3 step;           // the hold's move each frame
    Quaternionf start; // the ball's rotation when the hold starts
  };
  // The starts are unit quaternions, for example 0.09 + 0.25 + 0.01 + 0.65 = 1 in the third row,
  // so any length other than 1 later on arises during the hold.
  const Case cases[] = {
      {"a dribble along x", {0.12f, 0, 0}, Quaternionf(0, 0, 0, 1)},
      {"a dribble along z", {0, 0, -0.09f}, Quaternionf(0, 0, 0, 1)},
      {"a diagonal dribble from a turned ball", {0.05f, 0, 0.07f}, Quaternionf(0.3f, 0.5f, -0.1f, 0.8062258f)},
      {"a keeper's slow walk", {0.004f, 0, -0.003f}, Quaternionf(0, 0.7071068f, 0, 0.7071068f)},
      {"standing still after a turn", {0, 0, 0}, Quaternionf(0.2f, 0.1f, 0.3f, 0.9273618f)},
  };
  for (const Case& c : cases) {
    BallScene s = MakeBall(Vector3f(0, 0.375f, 0));
    s.object->GetTransform()->SetRotation(c.start);
    s.ball->lastPosition = V3{0, 0.375f, 0};
    V3 hold{0.001f, 0.375f, 0};
    // The hold height equals the hold's own y, so the ball has nothing to climb and just moves and
    // spins.
    s.ball->holdHeight = 0.375f;
    // Ten seconds of 60 frames. The hold moves first, then the ball's update places it, and the
    // physics step after that takes the new pose as the kinematic target.
    for (int frame = 1; frame <= 600; ++frame) {
      hold = V3{hold.x + c.step.x, hold.y, hold.z + c.step.z};
      s.ball->holdPosition = hold;
      time.Step();
      Game_Match_Ball_Update(s.ball, nullptr);
      physics.manager->FixedUpdate();
      const Quaternionf r = s.object->GetTransform()->GetRotation();
      const float norm = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
      const Vector3f v = s.body->GetVelocity();
      const Vector3f p = s.object->GetTransform()->GetPosition();
      // The comparisons are written as "not less than" on purpose: a value that is no number fails
      // every comparison, so the negated form catches it where "greater than" would let it pass.
      // The sum of the three components is finite only if none of them is infinite or no number.
      if (!(std::fabs(norm - 1.0f) < 1e-4f) || !std::isfinite(v.x + v.y + v.z) || !(std::fabs(hold.x - p.x) < 1e-3f) ||
          !(std::fabs(hold.z - p.z) < 1e-3f)) {
        ADD_FAILURE() << c.what << ", frame " << frame << ": rotation length " << norm << ", velocity " << v.x << " " << v.y << " "
                      << v.z << ", position " << p.x << " " << p.z;
        // One report per row is enough. Once the rotation has gone wrong, the remaining frames of
        // the row would repeat the same failure.
        break;
      }
    }
    EXPECT_TRUE(s.body->GetIsKinematic()) << c.what;
  }
}

TEST_F(BallTest, AFreeBallBelowThePitchIsPutBackWithItsVelocityKept) {
  BallScene s = MakeBall(Vector3f(2, -0.5f, 1));
  // A downward velocity makes the point: only the position is corrected, from y = -0.5 to 0, and
  // the body keeps falling speed and direction as they were.
  s.body->SetVelocity(Vector3f(1, -2, 0));
  Game_Match_Ball_Update(s.ball, nullptr);
  EXPECT_EQ(Vector3f(2, 0, 1), s.object->GetTransform()->GetPosition());
  EXPECT_EQ(Vector3f(1, -2, 0), s.body->GetVelocity());
}

// Fade by speed and the tint toward red above 50.
TEST_F(BallTest, TheMaterialFadesInWithSpeedAndEasesTowardTheTint) {
  // The alphas fit (speed - 2) / 20 held between 0 and 1: 10 gives 0.4 and 22 gives 1. The red
  // begins strictly above 50, so the row at exactly 50 stays white.
  struct Case {
    float speed;
    float alpha;
    bool red;
  };
  const Case cases[] = {{0, 0, false}, {2, 0, false}, {10, 0.4f, false}, {22, 1, false}, {50, 1, false}, {60, 1, true}};
  for (const Case& c : cases) {
    BallScene s = MakeBall(Vector3f(0, 5, 0));
    // The factors 0.6 and 0.8 make the horizontal length equal to the speed while both x and z
    // take part in it. A fade that looked at one axis alone would miss the expected values.
    s.body->SetVelocity(Vector3f(c.speed * 0.6f, 0, c.speed * 0.8f));
    auto* material = OrvexEngine_Renderer_get_material(GameScripts::Wrapper<OrvexEngine_Renderer_o>(s.renderer), nullptr);
    // Starts from plain white, so that one update shows a single step of the easing.
    OrvexEngine_Material_set_color(material, Colour{1, 1, 1, 1}, nullptr);
    Game_Match_Ball_Update(s.ball, nullptr);
    EXPECT_NEAR(c.speed, s.ball->horizontalSpeed, 1e-4f);
    const Colour colour = MaterialColour(s);
    EXPECT_NEAR(c.alpha, colour.a, 1e-5f) << c.speed;
    // From white, 8 % of the way toward (0.9, 0.3, 0.3).
    EXPECT_NEAR(c.red ? 1 - 0.08f * 0.7f : 1.0f, colour.g, 1e-5f) << c.speed;
    // Green moves 8 % of its 0.7 distance, to 0.944, and red 8 % of 0.1, to 0.992. Both are
    // checked, because a wrong target colour could match in one channel.
    EXPECT_NEAR(c.red ? 1 - 0.08f * 0.1f : 1.0f, colour.r, 1e-5f) << c.speed;
  }
}

TEST_F(BallTest, APendingRestartHidesTheBallAfterThreeQuartersOfASecond) {
  BallScene s = MakeBall(Vector3f(0, 5, 0));
  s.body->SetVelocity(Vector3f(30, 0, 0));
  s.controller->restartKind = 2;
  // At exactly 0.75 the ball still shows and at 0.76 it is gone, so the comparison is strict. The
  // speed of 30 gives full alpha by itself, so the later 0 can only come from the restart.
  s.controller->restartTimer = 0.75f;
  Game_Match_Ball_Update(s.ball, nullptr);
  EXPECT_EQ(1, MaterialColour(s).a);
  s.controller->restartTimer = 0.76f;
  Game_Match_Ball_Update(s.ball, nullptr);
  EXPECT_EQ(0, MaterialColour(s).a);
}

TEST_F(BallTest, WhilePausedTheUpdateDoesNothing) {
  BallScene s = MakeBall(Vector3f(0, -1, 0));
  // Two things would change in a running update: the clock has moved on, so the time since the
  // kick would grow, and the ball is below the pitch, so it would be lifted to 0.
  Globals(scripts)->paused = true;
  time.Step();
  Game_Match_Ball_Update(s.ball, nullptr);
  EXPECT_EQ(0, s.ball->timeSinceKick);
  EXPECT_EQ(-1, s.object->GetTransform()->GetPosition().y);
  // The flag is static and of these fixtures only the ball's SetUp resets it, so it is put back
  // here and not left for a test of another fixture.
  Globals(scripts)->paused = false;
}

TEST_F(BallTest, PausingHidesAndFreezesTheBallAndTheEndRestoresBoth) {
  BallScene s = MakeBall(Vector3f(0, 1, 0));
  // Sets the state that the end of the pause has to bring back, so that the last expectation does
  // not depend on how Start left the body.
  s.body->SetIsKinematic(false);
  Game_Match_Ball_SetPaused(s.ball, true, nullptr);
  EXPECT_FALSE(s.renderer->GetEnabled());
  EXPECT_TRUE(s.body->GetIsKinematic());
  Game_Match_Ball_SetPaused(s.ball, false, nullptr);
  EXPECT_TRUE(s.renderer->GetEnabled());
  EXPECT_FALSE(s.body->GetIsKinematic());
}

// The contact handler by the other object's name, time since the kick and speeds.
TEST_F(BallTest, ContactsPlayTheirSoundsByNameAndTestTheHardBounce) {
  // The contact handler reads three inputs besides the name: the time since the kick, the body's
  // vertical speed and the ball's noted horizontal speed. Each row sets them all.
  struct Case {
    const char* name;
    float sinceKick, vy, horizontal;
    int clip;  // 0 none, 1 kick, 2 bounce, 3 frame, 4 net
    float volume;
    bool frameHit, bounced, effect;
  };
  // The frame's volume fits a tenth of the horizontal speed with the source's limit of 1: 12 gives
  // 1 and 4 gives 0.4. The ground's is a tenth of the falling speed, so -8 gives 0.8. A ground
  // contact 0.1 s after the kick, or at a falling speed of 5, does nothing at all.
  const Case cases[] = {
      {"GoalFrameLeft", 0, 0, 12, 3, 1, true, false, false},
      {"GoalFrameBar", 0, 0, 4, 3, 0.4f, true, false, false},
      {"PitchGround", 0.5f, -8, 20, 2, 0.8f, false, true, true},
      // At 10 or below: the sound and the flag, no effect and no slowing.
      {"PitchGround", 0.5f, -8, 10, 2, 0.8f, false, true, false},
      {"PitchGround", 0.1f, -8, 20, 0, 0, false, false, false},
      {"PitchGround", 0.5f, -5, 20, 0, 0, false, false, false},
      {"Boundary", 0.5f, 0, 5, 4, 0.5f, false, false, false},
      {"Tree", 0.5f, -8, 20, 0, 0, false, false, false},
  };
  for (const Case& c : cases) {
    BallScene s = MakeBall(Vector3f(4, 0.25f, 2));
    s.ball->timeSinceKick = c.sinceKick;
    s.ball->horizontalSpeed = c.horizontal;
    // The velocity from before the contact, kept apart from the body's own (7, vy, 3). The hard
    // bounce slows this one: 20 x 0.6 = 12 along x, where 0.6 of the body's 7 would be 4.2.
    s.ball->lastHorizontalVelocity = OrvexEngine_Vector2_t{c.horizontal, 5};
    s.body->SetVelocity(Vector3f(7, c.vy, 3));
    Plays().clear();
    Game_Match_Ball_OnCollisionEnter(s.ball, ContactWith(c.name), nullptr);
    // Indexed by the row's clip number; entry 0 is a filler for the rows that expect silence and
    // take the other branch.
    AudioClip* const clips[] = {nullptr, s.kick, s.bounce, s.frame, s.net};
    if (c.clip == 0) {
      EXPECT_TRUE(Plays().empty()) << c.name << " " << c.vy;
    } else {
      ASSERT_EQ(1u, Plays().size()) << c.name;
      EXPECT_EQ(clips[c.clip], Plays()[0].clip) << c.name;
      EXPECT_NEAR(c.volume, Plays()[0].volume, 1e-6f) << c.name;
    }
    EXPECT_EQ(c.frameHit, s.ball->frameHit) << c.name;
    EXPECT_EQ(c.bounced, s.ball->bounced) << c.name;
    if (c.effect) {
      // The effect is moved to the ball's x and z but down to the ground at y = 0.
      EXPECT_EQ(Vector3f(4, 0, 2), s.effect->GetGameObject().GetTransform()->GetPosition());
      EXPECT_NEAR(c.horizontal * 0.6f, Velocity(s).x, 1e-5f);
      // 5 x 0.6 = 3. The body's z was 3 beforehand as well, so it is the x expectation above that
      // tells the two sources of the velocity apart.
      EXPECT_NEAR(3.0f, Velocity(s).z, 1e-5f);
      EXPECT_NEAR(c.vy, Velocity(s).y, 1e-5f);
    } else {
      // Without the hard bounce the handler must leave the body's velocity exactly as it was, even
      // in the row where the bounce flag is set.
      EXPECT_EQ(Vector3f(7, c.vy, 3), Velocity(s)) << c.name;
    }
  }
}

TEST_F(BallTest, ANetContactShakesTheNetOfItsParent) {
  BallScene s = MakeBall(Vector3f(46, 1, 0));
  GameObject& goal = scripts.Object("Goal");
  // The wobble sits on the goal, the parent of the object that is touched, so the handler has to
  // go one step up from the collider to find it.
  auto* wobble = scripts.Attach<Game_Match_NetWobble_o>(goal, "Game.Match", "NetWobble");
  s.ball->horizontalSpeed = 12;
  Game_Match_Ball_OnCollisionEnter(s.ball, ContactWith("GoalNetBack", &goal), nullptr);
  ASSERT_EQ(1u, Plays().size());
  EXPECT_EQ(s.net, Plays()[0].clip);
  EXPECT_NEAR(0.6f, Plays()[0].volume, 1e-6f);
  // At a speed of 12 the net is pushed to 0.12, while the volume of the same contact is 0.6: the
  // two follow the speed with different factors.
  EXPECT_NEAR(0.12f, wobble->target, 1e-6f);
}

// A kick flies over a pitch box until its first bounce; the frames go to the numpy model of the physics
// step (ball_flight_model.py), which checks the flight, the bounce's kept speed and the predicted track.
TEST_F(BallTest, AKickedBallFliesAndBouncesAsTheBallisticModelSays) {
  // Fixed step and frame are both a sixtieth, so the trace below has one physics step per numbered
  // frame.
  time.SetFixedStep(1.0f / 60.0f);
  GameObject& pitch = scripts.Object("PitchGround");
  auto* ground = static_cast<BoxCollider*>(AddComponent(pitch, kClassIDBoxCollider, nullptr, nullptr));
  // The box is 1 thick and its centre lies 0.5 below the object, so its top face is the plane y =
  // 0 that the ball's code takes for the pitch.
  ground->SetSize(Vector3f(200, 1, 100));
  ground->SetCenter(Vector3f(0, -0.5f, 0));
  pitch.Activate();
  BallScene s = MakeBall(Vector3f(0, 1, 0));
  // Mass and the absence of drag are set openly, so that the flight is free of damping the model
  // would have to know about.
  s.body->SetMass(0.45f);
  s.body->SetDrag(0);
  s.body->SetAngularDrag(0);
  // A lively ball: it leaves the pitch upward after the contact, as the match ball does.
  auto* lively = Made(static_cast<PhysicMaterial*>(ProduceObject(kClassIDPhysicMaterial, 0, kMemBaseObject, CreationMode::Register)));
  lively->Reset();
  // The fields are written directly, as if loaded, and AfterLoad is called after them. The
  // collider is given the material only when it is complete.
  lively->m_Bounciness = 0.8f;
  lively->m_BounceCombine = 3;
  lively->AfterLoad(0);
  s.object->QueryComponent<Collider>()->SetMaterial(PPtr<PhysicMaterialReference>(lively->GetInstanceID()));
  Game_Match_Ball_Kick(s.ball, false, false, 20, 0, 1, nullptr);
  // The folder lasts to the end of the test, so the trace is still there when the model program
  // opens it.
  TemporaryFolder folder("orvex_ball_flight_");
  ASSERT_TRUE(folder.IsValid());
  const std::string tracePath = folder.Path() + "/trace.txt";
  {
    // The inner block closes the stream at its end, which writes out everything buffered before
    // the model program reads the file.
    std::ofstream trace(tracePath);
    // Nine significant digits are enough to bring a float back exactly, so the text adds no
    // rounding of its own to the comparison.
    trace.precision(9);
    const V3* path = Path(s);
    // The path was predicted at the kick and is written before the first step, so the frames that
    // follow can be held against it.
    for (int i = 0; i < 60; ++i) trace << "path " << path[i].x << " " << path[i].y << " " << path[i].z << "\n";
    // The limit of 240 frames, four seconds, ends the loop if no bounce ever comes. The assertion
    // after the block then reports where the ball was.
    for (int frame = 1; frame <= 240 && !s.ball->bounced; ++frame) {
      time.Step();
      physics.manager->FixedUpdate();
      // Read between the physics step and the ball's update, so each line shows the physics result
      // before the script can touch it. The frame of the bounce is still written, with 1 as its
      // last number, because the flag is tested only at the top of the loop.
      const Vector3f p = s.object->GetTransform()->GetPosition();
      const Vector3f v = s.body->GetVelocity();
      trace << "frame " << frame << " " << p.x << " " << p.y << " " << p.z << " " << v.x << " " << v.y << " " << v.z << " "
            << (s.ball->bounced ? 1 : 0) << "\n";
      Game_Match_Ball_Update(s.ball, nullptr);
    }
  }
  ASSERT_TRUE(s.ball->bounced) << "ball at " << s.object->GetTransform()->GetPosition().y;
  // The end of the command joins the error output to the normal one, so a failure of the model
  // program itself shows up in the test's message.
  const std::string command = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                              "/Game/ball_flight_model.py " + tracePath + " 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // All output has been read before the pipe is closed. The result is 0 only when the program
  // ended normally with status 0, so its exit status is its verdict.
  EXPECT_EQ(0, pclose(pipe)) << output;
}

// ---------------------------------------------------------------------------------------------------
// The replay recorder.

class ReplayTest : public MatchTest {
 protected:
  // A recorder with a single tracked object, apart from any ball. The object's x position serves
  // as the frame's number, so a look at it tells which frame is being shown.
  void SetUp() override {
    MatchTest::SetUp();
    GameObject& object = scripts.Object("ReplaySystem");
    replay = scripts.Attach<Game_Match_ReplaySystem_o>(object, "Game.Match", "ReplaySystem");
    object.Activate();
    GameObject& tracked = scripts.Object("Tracked");
    target = tracked.GetTransform();
    // The number after the transform says what is recorded for it. In the tests below 3 follows
    // the position, 7 also brings back the rigid body's motion, and 19 is used for the sprite.
    Game_Match_ReplaySystem_Track(replay, GameScripts::Wrapper<OrvexEngine_Transform_o>(target), 3, nullptr);
  }
  // Frames numbered from 0: frame n has the tracked object at x = n, match time n / 10 and length n / 100.
  void Record(int from, int count) {
    for (int n = from; n < from + count; ++n) {
      target->SetPosition(Vector3f(static_cast<float>(n), 0, 0));
      // The frame is written at the current index and only then does the index move on. A sound
      // recorded before a call of Record therefore belongs to the first frame of that call.
      Game_Match_ReplaySystem_RecordFrame(replay, n / 10.0f, n / 100.0f, nullptr);
      Game_Match_ReplaySystem_AdvanceWriteIndex(replay, nullptr);
    }
  }
  float Shown() { return target->GetPosition().x; }
  // A new clip on every call, so two calls give two distinct clips. A test that wants the same
  // clip twice has to keep the first result.
  OrvexEngine_AudioClip_o* ManagedClip() { return reinterpret_cast<OrvexEngine_AudioClip_o*>(W(Clip())); }

  Game_Match_ReplaySystem_o* replay = nullptr;
  Transform* target = nullptr;
};

TEST_F(ReplayTest, TenFramesPlayForwardToTheirLastAndSeekStopsAtTheWriteIndex) {
  // Frames 0 to 9 fill the first ten places and the write index stands at 10, on the first unused
  // one. With no wrap, the last and the newest frame are both 9.
  Record(0, 10);
  EXPECT_EQ(9, Game_Match_ReplaySystem_GetLastFrameIndex(replay, nullptr));
  EXPECT_EQ(9, Game_Match_ReplaySystem_GetNewestFrameIndex(replay, nullptr));
  Game_Match_ReplaySystem_PreparePlayback(replay, nullptr);
  EXPECT_EQ(10, replay->writeIndex);
  Game_Match_ReplaySystem_Seek(replay, 8, nullptr);
  EXPECT_EQ(8, Shown());
  // False means that playback moved: from 8 to 9. At 9 the next call answers true and stays there,
  // so true marks the end of the recording and not a successful step.
  EXPECT_FALSE(Game_Match_ReplaySystem_StepForward(replay, false, nullptr));
  EXPECT_EQ(9, Game_Match_ReplaySystem_get_PlaybackIndex(replay, nullptr));
  EXPECT_EQ(9, Shown());
  float duration = -1;
  // At the last frame the answer is true and the length 0. One step back, at frame 8, it is false
  // and the length is that frame's own 8 / 100.
  EXPECT_TRUE(Game_Match_ReplaySystem_TryGetNextFrameTime(replay, &duration, nullptr));
  EXPECT_EQ(0, duration);
  EXPECT_TRUE(Game_Match_ReplaySystem_StepForward(replay, false, nullptr));
  EXPECT_EQ(9, Game_Match_ReplaySystem_get_PlaybackIndex(replay, nullptr));
  Game_Match_ReplaySystem_StepBack(replay, nullptr);
  EXPECT_EQ(8, Shown());
  EXPECT_FALSE(Game_Match_ReplaySystem_TryGetNextFrameTime(replay, &duration, nullptr));
  EXPECT_FLOAT_EQ(0.08f, duration);
  EXPECT_FLOAT_EQ(0.8f, Game_Match_ReplaySystem_GetCurrentFrameTime(replay, nullptr));
  // A target far beyond the recording stops at the write index, 10, which is one place past the
  // last recorded frame, 9.
  Game_Match_ReplaySystem_Seek(replay, 1000, nullptr);
  EXPECT_EQ(10, Game_Match_ReplaySystem_get_PlaybackIndex(replay, nullptr));
  Game_Match_ReplaySystem_Rewind(replay, nullptr);
  EXPECT_EQ(0, Shown());
}

TEST_F(ReplayTest, SevenHundredFramesPlayBackOldestFirstFromTheHundredAndFirst) {
  OrvexEngine_AudioClip_o* clip = ManagedClip();
  for (int n = 0; n < 700; ++n) {
    // The sound comes before Record, so it is filed with frame 650 and not with the one after it.
    if (n == 650) Game_Match_ReplaySystem_RecordSound(replay, clip, 0.7f, nullptr);
    Record(n, 1);
  }
  EXPECT_TRUE(replay->wrapped);
  EXPECT_EQ(600, Game_Match_ReplaySystem_GetNewestFrameIndex(replay, nullptr));
  Game_Match_ReplaySystem_PreparePlayback(replay, nullptr);
  // Preparing turns the ring into a straight list with the oldest kept frame first: frame 100 goes
  // to place 0 and frame n to n - 100. The times show it, with 100 / 10 = 10.0 at place 0 and 699
  // / 10 = 69.9 at place 599.
  EXPECT_EQ(599, replay->writeIndex);
  EXPECT_TRUE(replay->wrapped);
  EXPECT_FLOAT_EQ(10.0f, Game_Match_ReplaySystem_GetFrameTime(replay, 0, nullptr));
  EXPECT_FLOAT_EQ(69.9f, Game_Match_ReplaySystem_GetFrameTime(replay, 599, nullptr));
  Game_Match_ReplaySystem_Rewind(replay, nullptr);
  EXPECT_EQ(100, Shown());
  Plays().clear();
  int steps = 0;
  // Each false answer has moved one frame, so 599 steps lead from frame 100 to 699, and the call
  // that answers true is not counted. The assertion inside stops the loop at the first frame out
  // of order.
  while (!Game_Match_ReplaySystem_StepForward(replay, true, nullptr)) {
    ++steps;
    ASSERT_EQ(100 + steps, Shown());
  }
  EXPECT_EQ(599, steps);
  EXPECT_EQ(699, Shown());
  // The one sound, on its frame's new place (650 - 100), heard once on the way.
  const auto* audio = static_cast<OrvexEngine_AudioSource_o* const*>(TravikArrayElements(replay->frameAudio));
  // The slot must have moved along with its frame in the preparation: recorded at 650, it is now
  // at 550.
  EXPECT_NE(nullptr, audio[550]);
  // The last step repeats frame 599 with its (empty) audio slot.
  EXPECT_EQ(1u, Plays().size());
  // The expectation before does not stop the test, so an empty list is possible here and must not
  // be indexed.
  EXPECT_FLOAT_EQ(0.7f, Plays().empty() ? 0 : Plays()[0].volume);
}

TEST_F(ReplayTest, PreparingABufferThatHasNotWrappedChangesNothing) {
  Record(0, 5);
  // Kept to compare the array itself and not its contents: an unwrapped recording is already in
  // order, so preparing it must not even replace the array.
  TravikArray* before = replay->frameTimes;
  Game_Match_ReplaySystem_PreparePlayback(replay, nullptr);
  EXPECT_EQ(before, replay->frameTimes);
  EXPECT_EQ(5, replay->writeIndex);
  Game_Match_ReplaySystem_Seek(replay, 3, nullptr);
  EXPECT_EQ(3, Shown());
}

TEST_F(ReplayTest, OneSourcePerDistinctClipAndOneSoundPerFrame) {
  OrvexEngine_AudioClip_o* a = ManagedClip();
  OrvexEngine_AudioClip_o* b = ManagedClip();
  // The same clip at two volumes in two frames. The count of 1 afterwards means that both frames
  // share one source, so the volume has to be kept per frame.
  Game_Match_ReplaySystem_RecordSound(replay, a, 0.5f, nullptr);
  Record(0, 1);
  Game_Match_ReplaySystem_RecordSound(replay, a, 0.25f, nullptr);
  Record(1, 1);
  EXPECT_EQ(1, replay->audioCount);
  // A second sound in one frame replaces the first; volume 0 and a missing clip record nothing.
  Game_Match_ReplaySystem_RecordSound(replay, a, 0.3f, nullptr);
  // This takes the place of the 0.3 just recorded for the frame. The two calls after it, with
  // volume 0 and without a clip, must leave it standing, hence 0.9 for frame 2 and a count of two
  // sources.
  Game_Match_ReplaySystem_RecordSound(replay, b, 0.9f, nullptr);
  Game_Match_ReplaySystem_RecordSound(replay, b, 0.0f, nullptr);
  Game_Match_ReplaySystem_RecordSound(replay, nullptr, 1.0f, nullptr);
  Record(2, 1);
  EXPECT_EQ(2, replay->audioCount);
  const float expected[] = {0.5f, 0.25f, 0.9f};
  for (int i = 0; i < 3; ++i) {
    Plays().clear();
    // Seek only moves to the frame; the sound is played by the separate call after it. The list is
    // cleared first so that each frame's volume stands alone.
    Game_Match_ReplaySystem_Seek(replay, i, nullptr);
    Game_Match_ReplaySystem_PlayFrameAudio(replay, nullptr);
    ASSERT_EQ(1u, Plays().size()) << i;
    EXPECT_FLOAT_EQ(expected[i], Plays()[0].volume) << i;
  }
  // Frame 3, after the write index moved on, has no sound.
  Plays().clear();
  // Place 3 is where the write index now stands. No frame has been recorded there, and seeking to
  // it is still allowed.
  Game_Match_ReplaySystem_Seek(replay, 3, nullptr);
  Game_Match_ReplaySystem_PlayFrameAudio(replay, nullptr);
  EXPECT_TRUE(Plays().empty());
}

TEST_F(ReplayTest, PhysicsStateTouchesTheRigidBodyOnlyWithItsFlag) {
  GameObject& plain = scripts.Object("Plain");
  auto* plainBody = static_cast<Rigidbody*>(AddComponent(plain, kClassIDRigidbody, nullptr, nullptr));
  GameObject& ball = scripts.Object("Ball");
  auto* ballBody = static_cast<Rigidbody*>(AddComponent(ball, kClassIDRigidbody, nullptr, nullptr));
  plain.Activate();
  ball.Activate();
  Game_Match_ReplaySystem_Track(replay, GameScripts::Wrapper<OrvexEngine_Transform_o>(plain.GetTransform()), 3, nullptr);
  Game_Match_ReplaySystem_Track(replay, GameScripts::Wrapper<OrvexEngine_Transform_o>(ball.GetTransform()), 7, nullptr);
  // Both bodies get the same motion, so any difference after the restore comes from the numbers
  // they were tracked with.
  for (Rigidbody* body : {plainBody, ballBody}) {
    body->GetGameObject().GetTransform()->SetPosition(Vector3f(1, 2, 3));
    body->SetVelocity(Vector3f(4, 5, 6));
    body->SetAngularVelocity(Vector3f(0, 1, 0));
  }
  Game_Match_ReplaySystem_SavePhysicsState(replay, nullptr);
  // Everything is overwritten between saving and restoring. The plain body's later velocity of
  // zero is what this loop put there, which shows that the restore left it alone.
  for (Rigidbody* body : {plainBody, ballBody}) {
    body->GetGameObject().GetTransform()->SetPosition(Vector3f(9, 9, 9));
    body->SetVelocity(Vector3f(0, 0, 0));
    body->SetAngularVelocity(Vector3f(0, 0, 0));
  }
  Game_Match_ReplaySystem_RestorePhysicsState(replay, nullptr);
  EXPECT_EQ(Vector3f(1, 2, 3), plain.GetTransform()->GetPosition());
  EXPECT_EQ(Vector3f(1, 2, 3), ball.GetTransform()->GetPosition());
  EXPECT_EQ(Vector3f(0, 0, 0), plainBody->GetVelocity());
  EXPECT_EQ(Vector3f(4, 5, 6), ballBody->GetVelocity());
  EXPECT_EQ(Vector3f(0, 1, 0), ballBody->GetAngularVelocity());
}

TEST_F(ReplayTest, ASpriteTrackRecordsItsRendererState) {
  GameObject& ring = scripts.Object("Ring");
  auto* sprite = static_cast<SpriteRenderer*>(AddComponent(ring, kClassIDSpriteRenderer, nullptr, nullptr));
  ring.Activate();
  Game_Match_ReplaySystem_Track(replay, GameScripts::Wrapper<OrvexEngine_Transform_o>(ring.GetTransform()), 19, nullptr);
  // The two frames differ in the renderer's switch alone. Seeking back and forth must therefore
  // set that switch, since the position is the same in both.
  sprite->SetEnabled(true);
  Record(0, 1);
  sprite->SetEnabled(false);
  Record(1, 1);
  Game_Match_ReplaySystem_Seek(replay, 0, nullptr);
  EXPECT_TRUE(sprite->GetEnabled());
  Game_Match_ReplaySystem_Seek(replay, 1, nullptr);
  EXPECT_FALSE(sprite->GetEnabled());
}

// ---------------------------------------------------------------------------------------------------
// The match camera, looking straight down from (0, 10, 0): it sees about a unit around the origin.

class CameraTest : public MatchTest {
 protected:
  // A camera that looks along -y from a height of 10, with the four edge markers parked far
  // outside its view. Tests bring a marker into view only when they are about blocking.
  void SetUp() override {
    MatchTest::SetUp();
    GameObject& object = scripts.Object("MatchCamera", nullptr, Vector3f(0, 10, 0));
    // The square root of a half in x and w is a turn of 90 degrees about x, which tips the forward
    // axis straight down.
    object.GetTransform()->SetRotation(Quaternionf(std::sqrt(0.5f), 0, 0, std::sqrt(0.5f)));
    // The shape of the tests' screen, which the projection takes in the player from its window.
    static_cast<Camera*>(AddComponent(object, kClassIDCamera, nullptr, nullptr))->SetAspect(16.0f / 9.0f);
    view = scripts.Attach<Game_Match_MatchCamera_o>(object, "Game.Match", "MatchCamera");
    // The start position is written here to match the object's place. ResetView brings the camera
    // back to it, which is how table rows start from the same point.
    view->startPosition = OrvexEngine_Vector3_t{0, 10, 0};
    transform = object.GetTransform();
    // The order of the slots fixes the meaning of the markers array: 0 is -x, 1 is +x, 2 is -z and
    // 3 is +z.
    OrvexEngine_GameObject_o** slots[] = {&view->markerMinusX, &view->markerPlusX, &view->markerMinusZ, &view->markerPlusZ};
    for (int i = 0; i < 4; ++i) {
      // Placed at x = 500 to 800, apart from one another and well out of the small area the camera
      // sees.
      GameObject& marker = scripts.Object("EdgeMarker", nullptr, Vector3f(500.0f + 100.0f * i, 0, 0));
      // AddComponent returns the general component type, so the filter is fetched again through
      // its object to get it with its own type. All four markers share one mesh.
      AddComponent(marker, kClassIDMeshFilter, nullptr, nullptr)->GetGameObject().QueryComponent<MeshFilter>()->SetSharedMesh(Plate());
      AddComponent(marker, kClassIDMeshRenderer, nullptr, nullptr);
      marker.Activate();
      markers[i] = &marker;
      *slots[i] = GameScripts::Wrapper<OrvexEngine_GameObject_o>(&marker);
    }
    object.Activate();
    // Start is called after the markers and the camera component are in place, since nothing else
    // in these tests would start the script.
    Game_Match_MatchCamera_Start(view, nullptr);
    ball = &scripts.Object("Ball");
    ball->Activate();
  }
  // Hands the camera its target and offsets; the move itself comes with the next Update. Tests can
  // thus look at the stored values, such as the height, before anything moves.
  void Follow(const Vector3f& at, float lateral, float height, float distance) {
    ball->GetTransform()->SetPosition(at);
    Game_Match_MatchCamera_Frame(view, GameScripts::Wrapper<OrvexEngine_GameObject_o>(ball), lateral, height, distance, nullptr);
  }
  // A small plate on the ground: the marker's bounds.
  Mesh* Plate() {
    // Made once and then shared. The mesh is registered with the fixture on its first use, so a
    // second registration would destroy it twice.
    if (m_Plate != nullptr) return m_Plate;
    m_Plate = Made(static_cast<Mesh*>(ProduceObject(kClassIDMesh, 0, kMemBaseObject, CreationMode::Register)));
    // A flat square 0.4 wide around the marker's origin. It gives the marker a real extent, so its
    // bounds can be tested against the view.
    const Vector3f positions[4] = {{-0.2f, 0, -0.2f}, {0.2f, 0, -0.2f}, {0.2f, 0, 0.2f}, {-0.2f, 0, 0.2f}};
    const int32_t triangles[6] = {0, 1, 2, 2, 3, 0};
    m_Plate->SetVertices(positions, 4);
    EXPECT_TRUE(m_Plate->SetTriangles(triangles, 6, 0));
    return m_Plate;
  }
  float FieldOfView() { return transform->GetGameObject().QueryComponent<Camera>()->GetFov(); }

  Game_Match_MatchCamera_o* view = nullptr;
  Transform* transform = nullptr;
  GameObject* markers[4] = {};
  GameObject* ball = nullptr;
  Mesh* m_Plate = nullptr;
};

TEST_F(CameraTest, TheFieldOfViewFollowsTheScreensShape) {
  struct Case {
    int32_t width, height;
    float view;
  };
  // The shape and not the size decides: below 1.35 the view is 11.5 and from 1.35 on 11, as 1079 /
  // 800 = 1.349 and 1080 / 800 show. It is still 11 at 1.5 and has become 10 at 1.6.
  const Case cases[] = {{1024, 768, 11.5f}, {1079, 800, 11.5f}, {1080, 800, 11}, {1500, 1000, 11}, {1600, 1000, 10}, {1920, 1080, 10}};
  for (const Case& c : cases) {
    gScreenWidth = c.width;
    gScreenHeight = c.height;
    Game_Match_MatchCamera_Update(view, nullptr);
    EXPECT_EQ(c.view, FieldOfView()) << c.width << "x" << c.height;
  }
}

// One frame of following from (0, 10, 0): the step is 3.5 % of the way to the wanted point, per 60 Hz frame.
TEST_F(CameraTest, FollowingEasesTowardThePointOverTheTarget) {
  // The wanted point is (0.9 x + lateral, height + 0.3 y, 0.6 z + distance). For the ball at (20,
  // 2, 5) that is (18, 6 + 0.6, 3 + 10). A ball below the ground counts as y = 0, so the height
  // stays 6.
  struct Case {
    const char* what;
    Vector3f ball;
    float lateral, height, distance;
    double frame;
    Vector3f wanted;  // with m.x, m.z zeroed where blocked
  };
  const Case cases[] = {
      {"a ball at (20, 2, 5)", {20, 2, 5}, 0, 6, 10, 1.0 / 60, {18, 6.6f, 13}},
      {"a ball below the ground", {20, -1, 5}, 0, 6, 10, 1.0 / 60, {18, 6, 13}},
      {"a lateral offset", {20, 2, 5}, 3, 6, 10, 1.0 / 60, {21, 6.6f, 13}},
      {"at 30 frames a second", {20, 2, 5}, 0, 6, 10, 1.0 / 30, {18, 6.6f, 13}},
  };
  for (const Case& c : cases) {
    // The rows share one camera, so each goes back to (0, 10, 0) before it measures a single step.
    Game_Match_MatchCamera_ResetView(view, nullptr);
    gScreenWidth = 1920;
    gScreenHeight = 1080;
    Game_Match_MatchCamera_Update(view, nullptr);  // field of view 10: the height is as given
    Follow(c.ball, c.lateral, c.height, c.distance);
    // The clock is set to the row's frame length only after the view has settled, so just the
    // second update uses it.
    time.Step(c.frame);
    Game_Match_MatchCamera_Update(view, nullptr);
    const Vector3f moved = transform->GetPosition();
    // At 30 frames a second the frame factor is 2: twice the step, the same easing per second.
    const float factor = static_cast<float>(c.frame * 60.0);
    // For the first row x becomes 18 x 0.035 = 0.63 and y becomes 10 - 3.4 x 0.035 = 9.881. At 30
    // frames a second both distances double.
    const Vector3f expected = Vector3f(0, 10, 0) + (c.wanted - Vector3f(0, 10, 0)) * (0.035f * factor);
    EXPECT_NEAR(expected.x, moved.x, 1e-4f) << c.what;
    EXPECT_NEAR(expected.y, moved.y, 1e-4f) << c.what;
    EXPECT_NEAR(expected.z, moved.z, 1e-4f) << c.what;
  }
}

TEST_F(CameraTest, AWiderViewRaisesTheFollowHeight) {
  gScreenWidth = 1024;
  gScreenHeight = 768;
  // The update comes first because the height handed over by Follow is adjusted by the field of
  // view, which only an update brings in line with the screen.
  Game_Match_MatchCamera_Update(view, nullptr);
  Follow(Vector3f(0, 0, 0), 0, 6, 10);
  // A 4:3 screen has the view 11.5, and the height rises from 6 to 7.5, which here equals the
  // view's excess over 10.
  EXPECT_FLOAT_EQ(7.5f, view->height);
  EXPECT_EQ(nullptr, view->shotTarget);
}

TEST_F(CameraTest, DifferencesInsideTheDeadZoneDoNotMoveTheCamera) {
  Game_Match_MatchCamera_Update(view, nullptr);  // field of view 10: the height is as given
  // The limit lies on the squared distance, at 0.05: 0.22 squared is 0.0484 and stays, 0.23
  // squared is 0.0529 and moves.
  for (float d : {0.2f, 0.22f, 0.23f}) {
    Game_Match_MatchCamera_ResetView(view, nullptr);
    // Wanted x is 0.9 t.x; height 10 keeps y.
    Follow(Vector3f(d / 0.9f, 0, 0), 0, 10, 0);
    Game_Match_MatchCamera_Update(view, nullptr);
    // The same sum as in the camera's rule, so the expectation follows the values of the loop and
    // need not be written out for each.
    const bool moves = d * d > 0.05f;
    EXPECT_EQ(moves, transform->GetPosition().x != 0) << d;
  }
}

TEST_F(CameraTest, AShotFlightStartsSlowlyAndFollowingEndsIt) {
  GameObject& anchor = scripts.Object("CameraAnchorA", nullptr, Vector3f(-58, 8, 0));
  anchor.Activate();
  Game_Match_MatchCamera_FocusShot(view, GameScripts::Wrapper<OrvexEngine_Transform_o>(anchor.GetTransform()), nullptr);
  // The first update of a flight does not move the camera: the time is still 0 when it is used and
  // grows to 0.01 afterwards. The second goes 0.01 x 0.05 = 0.0005 of the way, which from x = 0
  // toward -58 is -0.029.
  Game_Match_MatchCamera_Update(view, nullptr);
  EXPECT_EQ(Vector3f(0, 10, 0), transform->GetPosition());
  EXPECT_NEAR(0.01f, view->shotTime, 1e-6f);
  Game_Match_MatchCamera_Update(view, nullptr);
  // 0.01 x 0.05 of the way.
  EXPECT_NEAR(-58 * 0.0005f, transform->GetPosition().x, 1e-5f);
  EXPECT_NEAR(10 - 2 * 0.0005f, transform->GetPosition().y, 1e-5f);
  // Following and flying exclude each other: the new target drops the shot's anchor at once,
  // before any update. ResetView after it clears the followed target and restores the place and
  // the rotation.
  Follow(Vector3f(0, 0, 0), 0, 6, 10);
  EXPECT_EQ(nullptr, view->shotTarget);
  Game_Match_MatchCamera_ResetView(view, nullptr);
  EXPECT_EQ(Vector3f(0, 10, 0), transform->GetPosition());
  EXPECT_EQ(nullptr, view->followTarget);
  EXPECT_NEAR(std::sqrt(0.5f), transform->GetRotation().x, 1e-5f);
}

TEST_F(CameraTest, AnEdgeMarkerInViewBlocksPanningTowardItOnly) {
  // Where the camera looks: the +x and the +z edges are in view.
  markers[1]->GetTransform()->SetPosition(Vector3f(0.5f, 0, 0));
  // With marker 1 at +x and marker 3 at +z in view, moves toward larger x and larger z are
  // blocked, and the opposite ones are free.
  markers[3]->GetTransform()->SetPosition(Vector3f(0, 0, 0.5f));
  gScreenWidth = 1920;
  gScreenHeight = 1080;
  Game_Match_MatchCamera_Update(view, nullptr);
  struct Case {
    Vector3f ball;
    bool movesX, movesZ;
  };
  // Wanted (0.9 x, 6 + 0.3 y, 10 + 0.6 z) from (0, 10, 0).
  const Case cases[] = {{{20, 2, 5}, false, false}, {{-20, 2, 5}, true, false}, {{20, 2, -30}, false, true}, {{-20, 2, -30}, true, true}};
  // Ball (20, 2, 5) wants (18, 6.6, 13), so both axes are blocked. With z = -30 the wanted z is 10
  // - 18 = -8, away from the marker, and the camera may move along z.
  for (const Case& c : cases) {
    Game_Match_MatchCamera_ResetView(view, nullptr);
    // With a height of 6 the wanted y lies below the camera's 10 in all rows, so the camera must
    // sink even in the row where both ground axes are blocked.
    Follow(c.ball, 0, 6, 10);
    Game_Match_MatchCamera_Update(view, nullptr);
    const Vector3f moved = transform->GetPosition();
    EXPECT_EQ(c.movesX, moved.x != 0) << c.ball.x << " " << c.ball.z;
    EXPECT_EQ(c.movesZ, moved.z != 0) << c.ball.x << " " << c.ball.z;
    // Height is never blocked.
    EXPECT_LT(moved.y, 10.0f);
  }
}

// ---------------------------------------------------------------------------------------------------
// Kit colours and the small visuals.

class KitTest : public MatchTest {
 protected:
  // A rig whose renderer has that many materials, each with its own colour slot.
  Game_Shell_CharacterRig_o* Body(int materials) {
    GameObject& object = scripts.Object("Body");
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(object, kClassIDMeshRenderer, nullptr, nullptr));
    renderer->SetMaterialCount(materials);
    // Every slot gets a material of its own. With a shared one, painting one slot would colour the
    // others too and the expectations about untouched slots would mean nothing.
    for (int i = 0; i < materials; ++i) renderer->SetMaterial(TintMaterial()->GetInstanceID(), i);
    auto* rig = scripts.Attach<Game_Shell_CharacterRig_o>(object, "Game.Shell", "CharacterRig");
    rig->Renderer = GameScripts::Wrapper<OrvexEngine_Renderer_o>(renderer);
    return rig;
  }
  static std::vector<Colour> Colours(Game_Shell_CharacterRig_o* rig) {
    // Asks through the script call, so the colours are those of the materials the kit code has
    // painted.
    TravikArray* materials = OrvexEngine_Renderer_get_materials(rig->Renderer, nullptr);
    std::vector<Colour> out;
    for (uint32_t i = 0; i < materials->length; ++i)
      out.push_back(OrvexEngine_Material_get_color(static_cast<OrvexEngine_Material_o**>(TravikArrayElements(materials))[i], nullptr));
    return out;
  }
  // The two main colours are all that most tests need. The other kit colours keep the values of
  // the new component unless a test sets them.
  Game_Shell_Team_o* TeamOf(Colour mainA, Colour mainB) {
    GameObject& object = scripts.Object("Team");
    auto* team = scripts.Attach<Game_Shell_Team_o>(object, "Game.Shell", "Team");
    team->kitMainA = mainA;
    team->kitMainB = mainB;
    return team;
  }
};

// Adds up the differences of the four channels, alpha included, so small deviations in several
// channels count together against the limit.
bool Same(Colour a, Colour b) { return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) + std::fabs(a.a - b.a) < 1e-6f; }

TEST_F(KitTest, TheKitGoesOnThreeMaterialsFromTheSecondOrForABigKeeperBodyTheThird) {
  struct Case {
    int materials;
    bool keeper;
    int base;
  };
  // The third material is the first painted one only for a keeper whose body has more than four; a
  // keeper with four and all outfield players start at the second. With base 2 of six materials,
  // 2, 3 and 4 are painted and 0, 1 and 5 are left.
  const Case cases[] = {{6, true, 2}, {5, true, 2}, {4, true, 1}, {6, false, 1}, {4, false, 1}};
  // The marker colour is painted on all slots first and differs from the three kit colours, so a
  // slot the code did not touch can be recognised.
  const Colour first{1, 0, 0, 1}, second{0, 1, 0, 1}, third{0, 0, 1, 1}, marked{0.5f, 0.25f, 0.125f, 1};
  for (const Case& c : cases) {
    Game_Shell_CharacterRig_o* rig = Body(c.materials);
    TravikArray* materials = OrvexEngine_Renderer_get_materials(rig->Renderer, nullptr);
    for (uint32_t i = 0; i < materials->length; ++i)
      OrvexEngine_Material_set_color(static_cast<OrvexEngine_Material_o**>(TravikArrayElements(materials))[i], marked, nullptr);
    Game_Match_KitColouring_SetMaterialColours(nullptr, rig, c.keeper, first, second, third, nullptr);
    const std::vector<Colour> colours = Colours(rig);
    for (int i = 0; i < c.materials; ++i) {
      // The order on the body is not the order of the arguments: the base slot takes the second
      // colour, the next one the first, and the third colour comes last.
      const Colour expected = i == c.base ? second : i == c.base + 1 ? first : i == c.base + 2 ? third : marked;
      EXPECT_TRUE(Same(expected, colours[i])) << c.materials << (c.keeper ? " keeper" : " outfield") << " material " << i;
    }
  }
}

TEST_F(KitTest, BlackColoursArePaintedAsGreys) {
  Game_Shell_CharacterRig_o* rig = Body(4);
  const Colour black{0, 0, 0, 1};
  // The three colours are the same black, so the different greys come from the place they are
  // painted on: the first colour turns into 0.2, the second and third into 0.3.
  Game_Match_KitColouring_SetMaterialColours(nullptr, rig, false, black, black, black, nullptr);
  const std::vector<Colour> colours = Colours(rig);
  EXPECT_TRUE(Same(Colour{0.3f, 0.3f, 0.3f, 1}, colours[1]));  // second
  EXPECT_TRUE(Same(Colour{0.2f, 0.2f, 0.2f, 1}, colours[2]));  // first
  EXPECT_TRUE(Same(Colour{0.3f, 0.3f, 0.3f, 1}, colours[3]));  // third
}

TEST_F(KitTest, AccentAndShadeColoursAnswerTheTeamsMainColours) {
  // The table asks two questions of the same team: is one of its main colours red, and is one of
  // them white. Either main colour is enough, and the last row answers yes to both.
  struct Case {
    Colour mainA, mainB;
    bool blueAccent, darkShade;
  };
  // A grey that is neither red nor white, so that in most rows only one of the two colours can
  // decide.
  const Colour grey{0.5f, 0.5f, 0.5f, 1};
  const Case cases[] = {
      {{0.8f, 0.2f, 0.2f, 1}, grey, true, false},
      {{0.7f, 0.2f, 0.2f, 1}, grey, false, false},  // not red: the tests are strict
      {grey, {0.9f, 0.1f, 0.29f, 1}, true, false},
      {grey, {0.9f, 0.9f, 0.85f, 1}, false, true},
      {{0.8f, 0.9f, 0.9f, 1}, grey, false, false},  // not white
      {{1, 1, 1, 1}, {1, 0, 0, 1}, true, true},
  };
  for (const Case& c : cases) {
    Game_Shell_Team_o* team = TeamOf(c.mainA, c.mainB);
    Colour a, b, d;
    // The first of the three results is the deeper one, with 0.75 in its channel, and the other
    // two are the same full colour. A red team gets blue, any other gets red, so the accent stands
    // out from the kit.
    Game_Match_PlayerCharacter_PickAccentColours(nullptr, team, &a, &b, &d, nullptr);
    EXPECT_TRUE(Same(c.blueAccent ? Colour{0, 0, 0.75f, 1} : Colour{0.75f, 0, 0, 1}, a)) << c.mainA.r << " " << c.mainB.r;
    EXPECT_TRUE(Same(c.blueAccent ? Colour{0, 0, 1, 1} : Colour{1, 0, 0, 1}, b));
    EXPECT_TRUE(Same(b, d));
    // A white team gets the dark pair of 0.2 and 0.3, any other gets the light pair of 0.75 and 1.
    Game_Match_PlayerCharacter_PickShadeColours(nullptr, team, &a, &b, &d, nullptr);
    EXPECT_TRUE(Same(c.darkShade ? Colour{0.2f, 0.2f, 0.2f, 1} : Colour{0.75f, 0.75f, 0.75f, 1}, a)) << c.mainB.b;
    EXPECT_TRUE(Same(c.darkShade ? Colour{0.3f, 0.3f, 0.3f, 1} : Colour{1, 1, 1, 1}, b));
    EXPECT_TRUE(Same(b, d));
  }
}

TEST_F(KitTest, TheSignSlidesASecondAfterStartThenEveryThreeSecondsAndStopsWithTheGame) {
  GameObject& object = scripts.Object("Sign");
  auto* renderer = static_cast<MeshRenderer*>(AddComponent(object, kClassIDMeshRenderer, nullptr, nullptr));
  renderer->SetMaterialCount(1);
  Material* material = TintMaterial();
  renderer->SetMaterial(material->GetInstanceID(), 0);
  auto* scroller = scripts.Attach<Game_Match_TextureScroller_o>(object, "Game.Match", "TextureScroller");
  EXPECT_EQ(1.0f, scroller->speed);
  Game_Match_TextureScroller_Start(scroller, nullptr);
  // The scroller holds the very material that was set, not a copy, so the expectation can compare
  // wrappers.
  EXPECT_EQ(GameScripts::Wrapper<OrvexEngine_Material_o>(material), scroller->material);
  // Frames of an eighth of a second, exact in binary.
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      // Multiples of an eighth add up without rounding, so the waits and offsets below can reach
      // their limits exactly and be compared with EXPECT_EQ.
      time.Step(0.125);
      Game_Match_TextureScroller_Update(scroller, nullptr);
    }
  };
  frames(8);  // 1 s: the wait is at 0, not yet below
  EXPECT_FALSE(scroller->scrolling);
  // The ninth frame takes the wait below 0. The slide begins and the wait is set to 3 s for the
  // next one.
  frames(1);
  EXPECT_TRUE(scroller->scrolling);
  EXPECT_FLOAT_EQ(3.0f, scroller->waitTimer);
  // Two frames of 0.125 s at speed 1 give an offset of 0.25.
  frames(2);
  EXPECT_EQ(0.25f, scroller->offset);
  // Paused: the slide holds.
  time.SetTimeScale(0);
  // With the time scale at 0 the slide adds nothing, so it runs on game time, unlike the wait.
  frames(3);
  EXPECT_EQ(0.25f, scroller->offset);
  time.SetTimeScale(1);
  // The offset reaches 0.5, where the slide ends and the direction flag turns over, so the next
  // slide goes back to 0.
  frames(2);
  EXPECT_EQ(0.5f, scroller->offset);
  EXPECT_FALSE(scroller->scrolling);
  EXPECT_FALSE(scroller->towardHalf);
  // The wait of 3 s runs in real time even while paused.
  time.SetTimeScale(0);
  // 24 frames are again 3 s and leave the wait at 0, not below it. That all 24 are needed shows
  // that the seven frames spent in the slide did not count toward this wait.
  frames(24);
  EXPECT_FALSE(scroller->scrolling);
  frames(1);
  EXPECT_TRUE(scroller->scrolling);
  time.SetTimeScale(1);
  // Four frames of 0.125 take the offset from 0.5 back to 0, and the flag turns over once more.
  frames(4);
  EXPECT_EQ(0.0f, scroller->offset);
  EXPECT_TRUE(scroller->towardHalf);
}

TEST_F(KitTest, TheGroundMarkerLiesFlatUnderItsObject) {
  GameObject& object = scripts.Object("Player", nullptr, Vector3f(3, 1.5f, -2));
  object.GetTransform()->SetRotation(Quaternionf(0, 0.5f, 0, std::sqrt(0.75f)));
  GameObject& marker = scripts.Object("Marker");
  auto* ground = scripts.Attach<Game_Match_GroundMarker_o>(object, "Game.Match", "GroundMarker");
  // The marker is a separate object and not a child, so its place comes from the script's update
  // alone. It takes the object's x and z and a fixed height of 0.1, whatever the object's own
  // height.
  ground->marker = GameScripts::Wrapper<OrvexEngine_Transform_o>(marker.GetTransform());
  Game_Match_GroundMarker_Update(ground, nullptr);
  EXPECT_EQ(Vector3f(3, 0.1f, -2), marker.GetTransform()->GetPosition());
  // Euler (90, 0.5, 0): flat, turned half a degree.
  const OrvexEngine_Quaternion_t expected = OrvexEngine_Quaternion_Euler(nullptr, 90, 0.5f, 0, nullptr);
  const Quaternionf r = marker.GetTransform()->GetRotation();
  EXPECT_NEAR(expected.x, r.x, 1e-6f);
  EXPECT_NEAR(expected.y, r.y, 1e-6f);
  EXPECT_NEAR(expected.w, r.w, 1e-6f);
}

// ---------------------------------------------------------------------------------------------------
// The player character: one player on his rig, with the ball, the match controller's control records and
// the game data of one local player who moves him.

constexpr int32_t kIdle = 0, kRun = 1, kWalk = 2, kKick = 3, kPowerShot = 4, kGetUp = 6, kStepBack = 8, kDive = 9, kJump = 11,
                  kCelebrate = 12;

// Builds on the ball's fixture, since a player needs a ball, a controller and the game data. The
// controller is wired by hand here, as no match is running that would do it.
class PlayerTest : public BallTest {
 protected:
  void SetUp() override {
    BallTest::SetUp();
    // Ten units along +x from the origin where the players stand, so that "toward the ball" is the
    // angle 0 in the tests.
    ballScene = MakeBall(Vector3f(10, 0.25f, 0));
    // The match controller's wiring of the players.
    GameObject& controls = scripts.Object("PlayerControls");
    m_Controls = scripts.Attach<Game_Match_PlayerControls_o>(controls, "Game.Match", "PlayerControls");
    auto** records = static_cast<Game_Match_PlayerControlsEntry_o**>(TravikArrayElements(m_Controls->Records));
    for (int i = 0; i < 5; ++i) {
      records[i] = reinterpret_cast<Game_Match_PlayerControlsEntry_o*>(travik_object_new(scripts.Class("Game.Match", "PlayerControlsEntry")));
      // Records 0 to 3 belong to players of that number; the fifth has no player, which its -1
      // says.
      records[i]->PlayerNumber = i < 4 ? i : -1;
    }
    // Finds the game data that the ball's SetUp has already activated, so the competition and the
    // player slots sit on the same object.
    m_Data = reinterpret_cast<Game_Shell_GameData_o*>(Game_Shell_GameData_FindCurrent(nullptr, nullptr));
    Game_Shell_GameData_CreatePlayerSlots(m_Data, nullptr);
    m_Data->LocalPlayerCount = 1;
    // A 1 marks the slot as taken by a human. With the player count of 1, record 0 is the only one
    // a person moves.
    Slots(m_Data->PlayerSlots)[0] = 1;
    m_Controller->ball = ballScene.ball;
    m_Controller->controls = m_Controls;
    m_Controller->gameData = m_Data;
    m_Controller->controlledPlayers = travik_array_new(travik_class_from_name(travik_get_corlib(), "System", "Int32"), 5);
    // -1 stands for "controls nobody". Player indices start at 0, so the zeros of a new array
    // would give all five records player 0.
    for (int i = 0; i < 5; ++i) Slots(m_Controller->controlledPlayers)[i] = -1;
    m_Controller->passPreview = -1;
    m_Controller->sideSign = -1;
  }
  // A raw view of a managed array of 32-bit integers. Neither the type nor the length is checked,
  // so it fits only such arrays and valid indices.
  static int32_t* Slots(TravikArray* array) { return static_cast<int32_t*>(TravikArrayElements(array)); }
  Game_Match_PlayerControlsEntry_o* Record(int i) {
    return static_cast<Game_Match_PlayerControlsEntry_o**>(TravikArrayElements(m_Controls->Records))[i];
  }

  struct PlayerScene {
    Game_Match_PlayerCharacter_o* player = nullptr;
    Game_Shell_CharacterRig_o* rig = nullptr;
    GameObject* object = nullptr;
    Transform* marker = nullptr;
    Transform* arrow = nullptr;
    SpriteRenderer* ring = nullptr;
    SpriteRenderer* arrowSprite = nullptr;
    std::vector<Rigidbody*> parts;
  };

  // A player with index `index` on an eleven-part rig of boxes, awake and started.
  PlayerScene MakePlayer(int index, int role = 3) {
    // Builds the whole hierarchy while it is inactive, fills the script's fields, then wakes it
    // and calls Start. The order matters, because waking and starting read those fields.
    PlayerScene p;
    p.object = &scripts.Object("Player");
    AddComponent(*p.object, kClassIDRigidbody, nullptr, nullptr);
    AddComponent(*p.object, kClassIDAnimator, nullptr, nullptr);
    GameObject& marker = scripts.Object("Marker", p.object);
    GameObject& shadow = scripts.Object("MarkerShadow", &marker);
    // The shadow is a child of the marker and its script is pointed back at that marker, which it
    // then lays on the ground.
    scripts.Attach<Game_Match_GroundMarker_o>(shadow, "Game.Match", "GroundMarker")->marker =
        GameScripts::Wrapper<OrvexEngine_Transform_o>(marker.GetTransform());
    GameObject& ring = scripts.Object("Ring", p.object);
    p.ring = static_cast<SpriteRenderer*>(AddComponent(ring, kClassIDSpriteRenderer, nullptr, nullptr));
    GameObject& arrow = scripts.Object("Arrow", p.object);
    p.arrowSprite = static_cast<SpriteRenderer*>(AddComponent(arrow, kClassIDSpriteRenderer, nullptr, nullptr));
    // The scale is taken as the arrow's base when the player wakes. The expected scales in the
    // arrow's test are changes to these 5 and 4.
    arrow.GetTransform()->SetLocalScale(Vector3f(5, 4, 1));
    GameObject& physicsChild = scripts.Object("PhysicsChild", p.object);
    auto* capsule = AddComponent(physicsChild, kClassIDCapsuleCollider, nullptr, nullptr);
    // The body: eleven boxes, the chest (the upper body) at 1.25, two feet at 0.1.
    GameObject& body = scripts.Object("Body", p.object);
    OrvexEngine_Rigidbody_o* bodies[11];
    for (int slot = 0; slot < 11; ++slot) {
      // Slot 10, the chest, is put higher than the other ten parts. A fall watches the chest's
      // height, so its start has to be that of a standing body.
      GameObject& part = scripts.Object("Part", &body, Vector3f(0, slot == 10 ? 1.25f : 0.95f, 0));
      static_cast<BoxCollider*>(AddComponent(part, kClassIDBoxCollider, nullptr, nullptr))->SetSize(Vector3f(0.2f, 0.2f, 0.2f));
      auto* rb = static_cast<Rigidbody*>(AddComponent(part, kClassIDRigidbody, nullptr, nullptr));
      bodies[slot] = GameScripts::Wrapper<OrvexEngine_Rigidbody_o>(rb);
      p.parts.push_back(rb);
    }
    GameObject& footA = scripts.Object("FootA", &body, Vector3f(-0.1f, 0.1f, 0));
    GameObject& footB = scripts.Object("FootB", &body, Vector3f(0.1f, 0.1f, 0));
    p.rig = scripts.Attach<Game_Shell_CharacterRig_o>(body, "Game.Shell", "CharacterRig");
    // The order must match the loop above: slot 0 is the pelvis and slot 10 the chest. The parts
    // vector keeps the same order.
    OrvexEngine_Rigidbody_o** slots[11] = {&p.rig->pelvis,       &p.rig->leftThigh,     &p.rig->leftShin,  &p.rig->rightThigh,
                                           &p.rig->rightShin,    &p.rig->leftUpperArm,  &p.rig->leftForearm, &p.rig->rightUpperArm,
                                           &p.rig->rightForearm, &p.rig->head,          &p.rig->chest};
    for (int slot = 0; slot < 11; ++slot) *slots[slot] = bodies[slot];
    p.rig->FootA = GameScripts::Wrapper<OrvexEngine_Transform_o>(footA.GetTransform());
    p.rig->FootB = GameScripts::Wrapper<OrvexEngine_Transform_o>(footB.GetTransform());
    p.rig->Animator = GameScripts::Wrapper<OrvexEngine_Animator_o>(p.object->QueryComponent<Animator>());
    p.player = scripts.Attach<Game_Match_PlayerCharacter_o>(*p.object, "Game.Match", "PlayerCharacter");
    // Only the outfield body is set. A test that needs the keeper's or the alternative bodies adds
    // them after the player has started.
    p.player->outfieldModel = p.rig;
    p.player->marker = GameScripts::Wrapper<OrvexEngine_Transform_o>(marker.GetTransform());
    p.player->ringObject = GameScripts::Wrapper<OrvexEngine_Transform_o>(ring.GetTransform());
    p.player->arrow = GameScripts::Wrapper<OrvexEngine_Transform_o>(arrow.GetTransform());
    p.player->physicsChild = GameScripts::Wrapper<OrvexEngine_Component_o>(capsule);
    p.player->index = index;
    // Indices 0 to 10 are the first team, those from 11 on the second.
    p.player->team = index < 11 ? 1 : 2;
    p.player->role = role;
    p.player->baseSpeed = 1;
    p.player->active = true;
    p.marker = marker.GetTransform();
    p.arrow = arrow.GetTransform();
    // Children active themselves: the player's activation wakes them.
    std::vector<Transform*> open{p.object->GetTransform()};
    while (!open.empty()) {
      // An explicit stack walks the tree below the player, whose own object is left for the
      // activation that follows. Since the root is still inactive, switching the children on here
      // does not wake them yet.
      Transform* t = open.back();
      open.pop_back();
      for (int i = 0; i < t->GetChildCount(); ++i) {
        t->GetChild(i).GetGameObject().SetActive(true);
        open.push_back(&t->GetChild(i));
      }
    }
    p.object->Activate();
    Game_Match_PlayerCharacter_Start(p.player, nullptr);
    // Written after Start, so whatever Start leaves in the field, the tests turn by 10 degrees a
    // call.
    p.player->turnRate = 10;
    return p;
  }
  // Moves the clock and then runs the player's update alone. No physics step is taken, so bodies
  // keep the velocity they are given and do not fall.
  void Frame(PlayerScene& p, double seconds = 1.0 / 60.0) {
    time.Step(seconds);
    Game_Match_PlayerCharacter_Update(p.player, nullptr);
  }

  BallScene ballScene;
  Game_Match_PlayerControls_o* m_Controls = nullptr;
  Game_Shell_GameData_o* m_Data = nullptr;
};

TEST_F(PlayerTest, AwakeTakesTheBallTheControllerTheSpritesAndTurnsThePhysicsChildOff) {
  PlayerScene p = MakePlayer(3);
  EXPECT_EQ(ballScene.ball, p.player->ball);
  EXPECT_EQ(m_Controller, p.player->matchController);
  EXPECT_EQ(m_Controls, p.player->controls);
  EXPECT_EQ(GameScripts::Wrapper<OrvexEngine_SpriteRenderer_o>(p.ring), p.player->ring);
  EXPECT_NE(nullptr, p.player->markerChild);
  // No animation state has been set yet by waking and starting, so the first one a test asks for
  // counts as a change.
  EXPECT_EQ(-1, p.player->animState);
  EXPECT_EQ(p.rig, p.player->model);
  // The player's own body is moved by the script; the loose bodies are the rig's parts, which a
  // fall lets go.
  EXPECT_TRUE(p.object->QueryComponent<Rigidbody>()->GetIsKinematic());
  EXPECT_EQ(Vector3f(5, 4, 1), Vector3f(p.player->arrowBaseScale.x, p.player->arrowBaseScale.y, p.player->arrowBaseScale.z));
}

TEST_F(PlayerTest, ARunnerEasesUpToHisSpeedAndLandsOnTheTarget) {
  PlayerScene p = MakePlayer(3);
  p.player->target = V3{1, 0, 0};
  // Each frame the speed covers a fifth of what is missing to 0.18: 0.036, then 0.036 + 0.144 / 5
  // = 0.0648, then 0.0648 + 0.1152 / 5 = 0.08784.
  const float expected[] = {0.036f, 0.0648f, 0.08784f, 0.106272f};
  float x = 0;
  for (float speed : expected) {
    Frame(p);
    // The new speed is added in the same frame in which it was reached, so x is the sum of the
    // speeds so far.
    x += speed;
    EXPECT_NEAR(speed, p.player->speed, 1e-6f);
    EXPECT_NEAR(x, p.player->position.x, 1e-5f);
    EXPECT_EQ(1, p.player->moving);
    EXPECT_EQ(0, p.player->actionTimer);
    EXPECT_EQ(kRun, p.player->animState);
  }
  EXPECT_TRUE(Calls().Has(Played("Run")));
  // The body follows the position as it stood before this frame's step.
  EXPECT_NEAR(x - expected[3], p.object->GetTransform()->GetPosition().x, 1e-5f);
  // 0.4 from the target at speed 0.436: the step would pass it, so he lands on it and then stops there.
  p.player->position = V3{0.6f, 0, 0};
  // The easing applies here as well: 0.5 + (0.18 - 0.5) / 5 = 0.436, which is more than the 0.4
  // that remain, so the step would overshoot.
  p.player->speed = 0.5f;
  Frame(p);
  EXPECT_EQ(1.0f, p.player->position.x);
  // The stop comes one frame after the landing, when he is found standing on his target.
  Frame(p);
  EXPECT_EQ(0, p.player->speed);
  EXPECT_EQ(0, p.player->moving);
  EXPECT_EQ(kIdle, p.player->animState);
}

TEST_F(PlayerTest, TheStepFactorFollowsPressingSprintAndWalk) {
  struct Case {
    float pressing;
    bool sprint, walk;
    float factor;
    int32_t state;
  };
  // The ordinary factor is 0.18. Pressing or walking lowers it to 0.1 and the sprint brings it
  // back, also for a walker, who then runs. Only the walk without a sprint has its own animation.
  const Case cases[] = {{0, false, false, 0.18f, kRun}, {1, false, false, 0.1f, kRun}, {1, true, false, 0.18f, kRun},
                        {0, false, true, 0.1f, kWalk},  {0, true, true, 0.18f, kRun}};
  for (const Case& c : cases) {
    PlayerScene p = MakePlayer(3);
    p.player->target = V3{0, 0, 5};
    p.player->pressingTime = c.pressing;
    p.player->sprintFlag = c.sprint;
    p.player->walkFlag = c.walk;
    Frame(p);
    // The first frame from rest reaches a fifth of the factor: 0.036 or 0.02.
    EXPECT_NEAR(c.factor / 5, p.player->speed, 1e-6f) << c.pressing << c.sprint << c.walk;
    EXPECT_EQ(c.state, p.player->animState);
    // A pressing player faces the ball at (10, 0); a plain runner his target at (0, 5).
    EXPECT_NEAR(c.pressing != 0 ? 0.0f : -90.0f, p.player->targetAngle, 0.5f);
  }
}

TEST_F(PlayerTest, APlayerAQuarterFromHisTargetStands) {
  PlayerScene p = MakePlayer(3);
  // The distance left is within what counts as having arrived, so he neither takes a step nor
  // keeps his speed of 0.1.
  p.player->target = V3{0.25f, 0, 0};
  p.player->speed = 0.1f;
  Frame(p);
  EXPECT_EQ(0, p.player->position.x);
  EXPECT_EQ(0, p.player->speed);
  EXPECT_EQ(kIdle, p.player->animState);
}

TEST_F(PlayerTest, ThePitchClampFreesZUntilPlayHasStartedAndHoldsTheKeeperInHisArea) {
  PlayerScene p = MakePlayer(3);
  // With this flag set he is not expected to walk to his target, so a change of position in this
  // test comes from the clamp alone.
  p.player->holdFlag = true;
  p.player->position = V3{60, 0, 40};
  p.player->target = V3{0, 0, 40};
  Frame(p);
  // The limit in x holds from the start, while z = 40 is let through until the kick-off has been
  // taken.
  EXPECT_EQ(53, p.player->position.x);
  EXPECT_EQ(40, p.player->position.z);
  m_Controller->kickOffTaken = 1;
  Frame(p);
  EXPECT_EQ(31, p.player->position.z);
  // The target is held inside the pitch together with the position; otherwise he would go on
  // pulling outward from the line.
  EXPECT_EQ(31, p.player->target.z);
  // A running break frees z again, so 35 stays where it is.
  m_Controller->breakCounter = 3;
  p.player->position.z = 35;
  Frame(p);
  EXPECT_EQ(35, p.player->position.z);
  PlayerScene keeper = MakePlayer(0, 1);
  keeper.player->holdFlag = true;
  keeper.player->position = V3{53, 0, 0};
  keeper.player->target = V3{50, 0, 0};
  Frame(keeper);
  // The keeper's target is drawn back from 50 to 44.325, while his position at 53 is left alone:
  // his area limits where he is going, not where he stands.
  EXPECT_NEAR(44.325f, keeper.player->target.x, 1e-5f);
  EXPECT_EQ(53, keeper.player->position.x);
}

TEST_F(PlayerTest, TurningTakesTheShortWayThroughOneEighty) {
  PlayerScene p = MakePlayer(3);
  p.player->facingAngle = 170;
  p.player->targetAngle = -170;
  Game_Match_PlayerCharacter_TurnToFacing(p.player, nullptr);
  // From 170 the step of 10 reaches 180, which is stored as -180, and the next step goes on to
  // -170. Turning the other way would have led through 0 over 340 degrees.
  EXPECT_FLOAT_EQ(-180, p.player->facingAngle);
  Game_Match_PlayerCharacter_TurnToFacing(p.player, nullptr);
  EXPECT_FLOAT_EQ(-170, p.player->facingAngle);
  // Within one step: straight onto the target.
  p.player->targetAngle = -165;
  Game_Match_PlayerCharacter_TurnToFacing(p.player, nullptr);
  EXPECT_FLOAT_EQ(-165, p.player->facingAngle);
  const OrvexEngine_Quaternion_t r =
      OrvexEngine_Transform_get_rotation(OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(p.rig), nullptr), nullptr);
  // The rig's model is a quarter turn off the facing angle, so -165 shows as -75 degrees, and w is
  // the cosine of half of that. The cosine is the same for both signs, so this checks the amount
  // of the turn.
  EXPECT_NEAR(std::cos((-165.0f + 90.0f) / 2 * 3.14159265f / 180), r.w, 1e-5f);
}

TEST_F(PlayerTest, ActionStartsCancelTheRunningActionButNotThemselves) {
  PlayerScene p = MakePlayer(3);
  ballScene.object->GetTransform()->SetPosition(Vector3f(10, 1.5f, 0));
  // The dive takes its height from the ball at that moment, which is why the ball was lifted to
  // 1.5 first.
  Game_Match_PlayerCharacter_StartDive(p.player, 0, nullptr);
  EXPECT_EQ(1, p.player->dive);
  EXPECT_NEAR(1.5f, p.player->diveHeight, 1e-6f);
  Game_Match_PlayerCharacter_StartPass(p.player, nullptr);
  EXPECT_EQ(0, p.player->dive);
  EXPECT_EQ(1, p.player->pass);
  p.player->actionTimer = 0.3f;
  // Starting a pass during a pass changes nothing: the timer of 0.3 would be back at 0 if the
  // action had begun anew.
  Game_Match_PlayerCharacter_StartPass(p.player, nullptr);
  EXPECT_EQ(0.3f, p.player->actionTimer);
  EXPECT_FALSE(Game_Match_PlayerCharacter_CanAct(p.player, nullptr));
  // A power shot multiplies the speed after its start.
  Game_Match_PlayerCharacter_ClearActions(p.player, nullptr);
  p.player->speed = 0.2f;
  Game_Match_PlayerCharacter_StartShot(p.player, true, nullptr);
  EXPECT_EQ(2, p.player->shot);
  // 0.2 x 1.25 = 0.25. The 2 in the shot field marks the power shot, as opposed to an ordinary
  // one.
  EXPECT_NEAR(0.25f, p.player->speed, 1e-6f);
  EXPECT_EQ(kPowerShot, p.player->animState);
  // Without the hop, an evade always steps back, five units against the direction.
  Game_Match_PlayerCharacter_ClearActions(p.player, nullptr);
  // The evade has more than one form, and without the hop one of them must come up every time, so
  // the start is repeated 20 times. Position and direction are reset in each pass, as the evade
  // turns the direction round.
  for (int i = 0; i < 20; ++i) {
    Game_Match_PlayerCharacter_ClearActions(p.player, nullptr);
    p.player->position = V3{0, 0, 0};
    p.player->direction = OrvexEngine_Vector2_t{1, 0};
    Game_Match_PlayerCharacter_StartEvade(p.player, false, nullptr);
    ASSERT_EQ(2, p.player->evade);
    EXPECT_EQ(-5, p.player->target.x);
    EXPECT_EQ(-1, p.player->direction.x);
  }
  EXPECT_EQ(kStepBack, p.player->animState);
}

TEST_F(PlayerTest, ExactlyOneActionRunsInItsOrderAndEndsWhenTheAnimatorLeavesItsState) {
  PlayerScene p = MakePlayer(3);
  p.player->target = V3{20, 0, 0};
  Game_Match_PlayerCharacter_StartPass(p.player, nullptr);
  // A wait is set too: the pass, earlier in the order, runs and the wait does not end.
  p.player->waitTime = 1;
  p.player->speed = 0.1f;
  p.player->direction = OrvexEngine_Vector2_t{1, 0};
  // The action lasts as long as the animator reports its state. The test holds that state by name
  // and can so decide in which frame the pass ends.
  Calls().current = "Kick";
  Frame(p);
  EXPECT_NEAR(0.1f, p.player->position.x, 1e-6f);
  // A running pass moves him by his speed along his direction and then takes 5 % off: 0.1 becomes
  // 0.095.
  EXPECT_NEAR(0.095f, p.player->speed, 1e-6f);
  EXPECT_EQ(1, p.player->pass);
  EXPECT_EQ(1, p.player->waitTime);
  Calls().current = "Idle";
  Frame(p);
  EXPECT_EQ(0, p.player->pass);
  // The end of the pass clears the other actions as well, so the wait that never got its turn is
  // gone too.
  EXPECT_EQ(0, p.player->waitTime);
  EXPECT_EQ(kIdle, p.player->animState);
}

// Flying for at most 5 s (2 for a keeper), lying 0.5 s, then getting up until the animator leaves the get-up.
TEST_F(PlayerTest, AFallFliesLiesAndGetsUp) {
  // Both kinds of player go through the same stages; they differ only in how long they may fly.
  for (int role : {3, 1}) {
    // The keeper is index 0 with role 1. A new player is made for each pass, since a fall leaves
    // its traces in the rig.
    PlayerScene p = MakePlayer(role == 1 ? 0 : 3, role);
    p.player->fallClip = reinterpret_cast<OrvexEngine_AudioClip_o*>(W(Clip()));
    ballScene.body->SetVelocity(Vector3f(0, 0, 1));
    Game_Match_PlayerCharacter_KnockDown(p.player, nullptr);
    EXPECT_EQ(1, p.player->fallen);
    EXPECT_TRUE(p.rig->RagdollActive);
    ASSERT_FALSE(Plays().empty());
    EXPECT_EQ(1.0f, Plays().back().volume);
    // Thrown along the ball's path: the ball at (10, 0) moving +z; toward (10, 10).
    EXPECT_NEAR(std::sqrt(0.5f), p.player->direction.x, 1e-5f);
    // The throw is 25 along the flat direction and 120 upward, given here to the pelvis. No
    // physics step runs, so it can be read back unchanged.
    EXPECT_EQ(Vector3f(std::sqrt(0.5f) * 25, 120, std::sqrt(0.5f) * 25), p.parts[0]->GetVelocity());
    EXPECT_NEAR(0.33f, p.player->speed, 1e-6f);
    // A second knock while fallen does nothing.
    p.player->actionTimer = 0.2f;
    Game_Match_PlayerCharacter_KnockDown(p.player, nullptr);
    EXPECT_EQ(0.2f, p.player->actionTimer);
    p.player->actionTimer = 0;
    const float flying = role == 1 ? 2.0f : 5.0f;
    int frames = 0;
    // The count of 400 frames, 50 s, keeps the test from running on forever if the flight never
    // ended.
    while (p.player->fallen == 1 && frames < 400) {
      Frame(p, 0.125);
      ++frames;
    }
    // The chest never drops here (no physics step), so the time ends the flight: the frame past the limit.
    EXPECT_EQ(static_cast<int>(flying / 0.125f) + 1, frames) << role;
    EXPECT_EQ(2, p.player->fallen);
    // Two quarters make exactly the 0.5 s of lying. He is still down then, so the limit has to be
    // passed and not just reached.
    Frame(p, 0.25);
    Frame(p, 0.25);
    EXPECT_EQ(2, p.player->fallen);
    // The animator is told to be in the get-up before the frame that starts it. Otherwise the
    // player's code would take it as finished already.
    Calls().current = "GetUpFront";
    Frame(p, 0.125);
    EXPECT_EQ(0, p.player->fallen);
    EXPECT_EQ(1, p.player->gettingUp);
    EXPECT_FALSE(p.rig->RagdollActive);
    EXPECT_EQ(kGetUp, p.player->animState);
    // More than half a second passes without a change: getting up has no time limit here and ends
    // when the animator reports another state.
    for (int i = 0; i < 5; ++i) Frame(p, 0.125);
    EXPECT_EQ(1, p.player->gettingUp);
    Calls().current = "Idle";
    Frame(p, 0.125);
    EXPECT_EQ(0, p.player->gettingUp);
    EXPECT_EQ(kIdle, p.player->animState);
  }
}

TEST_F(PlayerTest, AnimationStatesTriggerAndPlayByTheirNames) {
  PlayerScene p = MakePlayer(3);
  // Making a player may already have used the animator, so the list is emptied before the calls
  // are compared as a whole.
  Calls().Clear();
  Game_Match_PlayerCharacter_SetAnimState(p.player, kRun, 0, nullptr);
  EXPECT_EQ((std::vector<std::string>{"reset Idle", "reset Run", "reset Walk", "int CelebrationVariant 0", "trigger Run", Played("Run")}),
            Calls().calls);
  Calls().Clear();
  // Asking for the state he is in makes no calls at all. Without that, a state set in each frame
  // would start its animation again and again.
  Game_Match_PlayerCharacter_SetAnimState(p.player, kRun, 0, nullptr);
  EXPECT_TRUE(Calls().calls.empty());
  // Idle is only triggered, while Run is triggered and played at once, as the list before shows.
  Game_Match_PlayerCharacter_SetAnimState(p.player, kIdle, 0, nullptr);
  EXPECT_EQ((std::vector<std::string>{"reset Idle", "reset Run", "reset Walk", "int CelebrationVariant 0", "trigger Idle"}), Calls().calls);
  struct Case {
    int32_t state, variant;
    std::vector<std::string> after;  // past the three resets and the variant's reset
  };
  // The variant means something different per state: for getting up it picks the back or the
  // front, for a dive the mirroring, for a celebration the number in its name. A jump has a
  // trigger and no direct play.
  const Case cases[] = {
      {kGetUp, 1, {"trigger GetUpBack", Played("GetUpBack")}},
      {kGetUp, 0, {"trigger GetUpFront", Played("GetUpFront")}},
      {kDive, 0, {"bool DiveMirror 0", "trigger Dive", Played("Dive")}},
      {kDive, 1, {"bool DiveMirror 1", "trigger Dive", Played("Dive")}},
      {kJump, 0, {"trigger Jump"}},
      {kCelebrate, 2, {"int CelebrationVariant 2", Played("Celebrate2")}},
  };
  for (const Case& c : cases) {
    // Goes back to idle between rows, because the two get-ups and the two dives share a state and
    // the second would otherwise count as no change.
    Game_Match_PlayerCharacter_SetAnimState(p.player, kIdle, 0, nullptr);
    Calls().Clear();
    Game_Match_PlayerCharacter_SetAnimState(p.player, c.state, c.variant, nullptr);
    // The four calls are the three resets and the variant's reset. The size is asserted first,
    // since the next line steps over four entries.
    ASSERT_EQ(4 + c.after.size(), Calls().calls.size()) << c.state;
    EXPECT_EQ(c.after, std::vector<std::string>(Calls().calls.begin() + 4, Calls().calls.end())) << c.state;
  }
  Calls().current = "Kick";
  EXPECT_TRUE(Game_Match_PlayerCharacter_IsInAnimState(p.player, kKick, nullptr));
  EXPECT_FALSE(Game_Match_PlayerCharacter_IsInAnimState(p.player, kPowerShot, nullptr));
}

// Rings and arrows of the humans' players by control record, and the arrow's stretch.
TEST_F(PlayerTest, RingsAndArrowsShowTheControllingRecordAndItsAim) {
  PlayerScene a = MakePlayer(3);
  PlayerScene b = MakePlayer(5);
  // Record 0 controls player 3 and record 1 player 5, both by humans, as their slots are taken.
  Slots(m_Controller->controlledPlayers)[0] = 3;
  Slots(m_Controller->controlledPlayers)[1] = 5;
  Slots(m_Data->PlayerSlots)[1] = 1;
  for (int players : {2, 1}) {
    m_Data->LocalPlayerCount = players;
    Game_Match_PlayerCharacter_UpdateIndicators(a.player, nullptr);
    Game_Match_PlayerCharacter_UpdateIndicators(b.player, nullptr);
    EXPECT_TRUE(a.ring->GetEnabled());
    EXPECT_TRUE(a.arrowSprite->GetEnabled());
    const ColorRGBAf ra = a.ring->GetColor(), rb = b.ring->GetColor();
    if (players == 2) {
      // With two people the rings carry the colour of the record, red for the first and blue for
      // the second, at an alpha of 0.4. A person alone gets white, since there is nobody to be
      // told apart from.
      EXPECT_EQ(ColorRGBAf(1, 0, 0, 0.4f), ra);
      EXPECT_EQ(ColorRGBAf(0, 0, 1, 0.4f), rb);
      EXPECT_EQ(ColorRGBAf(0, 0, 1, 1), b.arrowSprite->GetColor());
    } else {
      EXPECT_EQ(ColorRGBAf(1, 1, 1, 0.4f), ra);
      EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), a.arrowSprite->GetColor());
    }
  }
  EXPECT_NEAR(0.01f, a.marker->GetPosition().y, 1e-6f);
  // A computer-moved player's ring shows only for the pass preview, pulsing.
  Slots(m_Data->PlayerSlots)[1] = 0;
  Game_Match_PlayerCharacter_UpdateIndicators(b.player, nullptr);
  EXPECT_FALSE(b.ring->GetEnabled());
  EXPECT_FALSE(b.arrowSprite->GetEnabled());
  m_Controller->passPreview = 5;
  // The timer is set by hand so that the pulse has a known value: sin(20 x 0.1) x 0.4 + 0.4 is
  // about 0.76. The pulse therefore swings between 0 and 0.8.
  b.player->blinkTimer = 0.1f;
  Game_Match_PlayerCharacter_UpdateIndicators(b.player, nullptr);
  EXPECT_TRUE(b.ring->GetEnabled());
  EXPECT_NEAR(std::sin(2.0f) * 0.4f + 0.4f, b.ring->GetColor().a, 1e-5f);
  // The arrow: straight across (stick (1, 0): yaw 0) keeps its length; up the screen (0, 1) is across the
  // pitch and 2.5 shorter; full charge adds 4 in x and takes 4 in y.
  struct Case {
    OrvexEngine_Vector2_t stick;
    float charge;
    int pressed;
    Vector3f scale;
  };
  // The stretch fits 6 per unit of charge with a limit of 4: a charge of 0.5 gives 3, so (5, 4)
  // becomes (8, 1), and 0.67 would give 4.02 and is held at 4. With no button pressed the charge
  // has no effect.
  const Case cases[] = {{{0, 0}, 0, 0, {5, 4, 1}},       {{1, 0}, 0, 0, {5, 4, 1}},       {{0, 1}, 0, 0, {2.5f, 4, 1}},
                        {{1, 0}, 0.67f, 0, {5, 4, 1}},   {{1, 0}, 0.67f, 5, {9, 0, 1}},  {{1, 0}, 0.5f, 3, {8, 1, 1}}};
  for (const Case& c : cases) {
    Record(0)->Direction = c.stick;
    Record(0)->Charge = c.charge;
    Record(0)->Button1 = c.pressed;
    Game_Match_PlayerCharacter_UpdateIndicators(a.player, nullptr);
    const Vector3f scale = a.arrow->GetLocalScale();
    EXPECT_NEAR(c.scale.x, scale.x, 1e-4f) << c.stick.x << " " << c.stick.y << " " << c.charge;
    EXPECT_NEAR(c.scale.y, scale.y, 1e-4f) << c.stick.x << " " << c.stick.y << " " << c.charge;
  }
  // A kick-off hides every arrow.
  m_Controller->kickOffTeam = 1;
  // The kick-off takes away the arrow only; the ring stays, so the person still sees which player
  // is his.
  Game_Match_PlayerCharacter_UpdateIndicators(a.player, nullptr);
  EXPECT_FALSE(a.arrowSprite->GetEnabled());
  EXPECT_TRUE(a.ring->GetEnabled());
}

// ---------------------------------------------------------------------------------------------------
// Input: the windowing library's virtual game controllers through the host's controllers and the engine's
// joysticks, the kit and the facade over them, and the control records.

float gCanvasScale = 1.0f;
// Answers for every canvas, so a canvas without a native object behind it can be used.
float CanvasScale(OrvexEngine_Canvas_o*) { return gCanvasScale; }
std::vector<OrvexEngine_Touch_t>& ScriptedTouches() {
  static std::vector<OrvexEngine_Touch_t> touches;
  return touches;
}
int32_t TouchCount() { return static_cast<int32_t>(ScriptedTouches().size()); }
// The index is not checked. It stays in range as long as the caller first asks for the count,
// which comes from the same list.
void TouchAt(int32_t index, OrvexEngine_Touch_t* out) { *out = ScriptedTouches()[static_cast<size_t>(index)]; }

int gConnected = 0;
int gDisconnected = 0;
int gReady = 0;
// The three counters have the shape of a parameterless managed event without a target, so their
// address can be put straight into a delegate.
void CountConnected(TravikObject*, const MethodInfo*) { ++gConnected; }
void CountDisconnected(TravikObject*, const MethodInfo*) { ++gDisconnected; }
void CountReady(TravikObject*, const MethodInfo*) { ++gReady; }

// Feeds virtual pads through the whole chain: the windowing library, the host's controller list,
// the engine's axes, the kit and the facade. The kit, the events and the configuration are static,
// so SetUp makes them new and TearDown lets them go.
class InputTest : public MatchTest {
 protected:
  static void SetUpTestSuite() {
    // The framework calls only the most derived version of this static function, so the base's
    // recording calls have to be registered from here.
    MatchTest::SetUpTestSuite();
    ScriptingAddInternalCall("OrvexEngine.Canvas::get_scaleFactor", reinterpret_cast<const void*>(&CanvasScale));
    ScriptingAddInternalCall("OrvexEngine.Input::get_touchCount", reinterpret_cast<const void*>(&TouchCount));
    ScriptingAddInternalCall("OrvexEngine.Input::INTERNAL_CALL_GetTouch", reinterpret_cast<const void*>(&TouchAt));
  }
  void SetUp() override {
    MatchTest::SetUp();
    ASSERT_TRUE(HostGameControllers::Instance().Enable()) << SDL_GetError();
    ResetJoysticksForTesting();
    // An assertion, because pads are numbered by their place in the list: a leftover one would
    // shift the numbers of all that follow.
    ASSERT_TRUE(NoControllers()) << "controllers of an earlier test are still there";
    m_Input = static_cast<InputManager*>(ProduceObject(kClassIDInputManager, 0, kMemBaseObject, CreationMode::Register));
    // The engine finds the input manager through this slot. TearDown empties the slot before it
    // destroys the manager, so that the slot never points to a dead object.
    SetManagerInContext(kManagerSlotInputManager, m_Input);
    // The kit's axes as the game's data declares them.
    for (int n = 1; n <= 4; ++n) {
      for (int a = 0; a < 2; ++a) {
        // Gives the names KitJoystick1X, KitJoystick1Y and so on up to 4. The joystick number
        // below counts from 1 like the name, while the players in the tests count from 0.
        InputAxis& axis = m_Input->GetAxes().emplace_back(std::string("KitJoystick") + std::to_string(n) + (a == 0 ? "X" : "Y"));
        axis.type = InputAxis::kJoystickAxis;
        axis.axis = a;
        axis.joyNum = n;
        // No dead zone and a sensitivity of 1, so the stick's value arrives as it is. Cutting off
        // small values is then seen to be the work of the control records.
        axis.dead = 0;
        axis.sensitivity = 1;
      }
    }
    // The kit is the process's: a fresh one for each test.
    TravikClass* kit = scripts.Class("Game.Match", "InputKit");
    travik::vm::Runtime::RunStaticConstructor(kit);
    auto* statics = static_cast<Game_Match_InputKit_StaticFields*>(kit->staticFields);
    // Without its players the kit makes new ones when it is next used, with the maps and pads of
    // this test.
    statics->players = nullptr;
    statics->listenerCount = 0;
    TravikClass* facade = scripts.Class("Game.Match", "GameInput");
    travik::vm::Runtime::RunStaticConstructor(facade);
    m_Events = static_cast<Game_Match_GameInput_StaticFields*>(facade->staticFields);
    gConnected = gDisconnected = gReady = 0;
    // The events are set before any facade exists, so the ready event of the very first one is
    // counted.
    m_Events->ControllerConnected = Delegate(&CountConnected);
    m_Events->ControllerDisconnected = Delegate(&CountDisconnected);
    m_Events->Ready = Delegate(&CountReady);
    ScriptedTouches().clear();
    gCanvasScale = 1.0f;
    // The build configuration the facade reads its mouse and keyboard switches from.
    m_AppStatics = static_cast<Game_Shell_AppManager_StaticFields*>(scripts.Class("Game.Shell", "AppManager")->staticFields);
    config = reinterpret_cast<Game_Shell_AppConfig_o*>(travik_object_new(scripts.Class("Game.Shell", "AppConfig")));
    Game_Shell_AppConfig_ctor(config, nullptr);
    // Flag 4 is the mouse switch and flag 5 the keyboard switch, as the test of the switches
    // further down shows. Both are on by default here.
    config->flag4 = config->flag5 = true;
    m_AppStatics->s_Config = config;
  }
  void TearDown() override {
    // The static fields are emptied while the script world still exists, so they do not keep
    // pointing at this test's objects.
    m_AppStatics->s_Config = nullptr;
    m_Events->ControllerConnected = m_Events->ControllerDisconnected = m_Events->Ready = nullptr;
    while (!m_Pads.empty()) Unplug();
    EXPECT_TRUE(NoControllers());
    SetManagerInContext(kManagerSlotInputManager, nullptr);
    DestroySingleObject(m_Input);
    MatchTest::TearDown();
  }
  Game_Match_InputEvent_o* Delegate(void (*function)(TravikObject*, const MethodInfo*)) {
    auto* d = reinterpret_cast<Game_Match_InputEvent_o*>(travik_object_new(scripts.Class("Game.Match", "InputEvent")));
    // Only the function pointer is filled. The counters use neither of their arguments, so the
    // delegate needs no target.
    reinterpret_cast<System_Delegate_o*>(d)->methodPointer = reinterpret_cast<void*>(function);
    return d;
  }
  // The host's list empty once the library has taken every detach in (a few updates at most).
  static bool NoControllers() {
    // A detach reaches the host's list through its update, possibly not in the first one. The loop
    // stops as soon as the list is empty and gives up after 20 updates.
    for (int i = 0; i < 20 && OrvexGetJoystickCount() > 0; ++i) OrvexUpdateJoysticks();
    return OrvexGetJoystickCount() == 0;
  }
  // The newest pad away.
  void Unplug() {
    SDL_Joystick* joystick = m_Pads.back().second;
    // The instance number has to be read before the pad is closed, as the pointer may not be used
    // after that.
    const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    // Device indices move as devices go: the pad's own by its instance.
    for (int device = 0; device < SDL_NumJoysticks(); ++device)
      if (SDL_JoystickGetDeviceInstanceID(device) == instance) {
        EXPECT_EQ(0, SDL_JoystickDetachVirtual(device)) << SDL_GetError();
      }
    m_Pads.pop_back();
  }
  SDL_Joystick* Pad(const char* name) {
    // Zeroed first, so the fields that are not set, among them the callbacks, are empty.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // All axes and buttons of a game controller are declared, so the library's names for them can
    // be used as indices in the tests.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    EXPECT_NE(nullptr, joystick) << SDL_GetError();
    // The joystick is kept open for the test to set its values. The device index stored beside it
    // is the one at the time of attaching and may change later, which is why Unplug searches by
    // instance.
    m_Pads.emplace_back(device, joystick);
    return joystick;
  }
  // One frame: the host reads the controllers, the engine its axes, the game runs, the frame ends.
  void Frame(const std::function<void()>& game = [] {}) {
    // The order is that of a real frame: the host reads the pads, the engine turns them into axes,
    // the clock moves, and the game asks. What the game checks must be inside the function passed
    // in, because EndFrame closes the frame's input.
    OrvexUpdateJoysticks();
    m_Input->Update();
    time.Step();
    game();
    m_Input->EndFrame();
  }
  Game_Match_GameInput_o* Facade(bool disabled = false) {
    GameObject& object = scripts.Object("GameInput");
    auto* input = scripts.Attach<Game_Match_GameInput_o>(object, "Game.Match", "GameInput");
    // Set before the activation, since a disabled facade must not even subscribe, and subscribing
    // happens as it wakes.
    input->disabled = disabled;
    object.Activate();
    return input;
  }
  static TravikString* Action(const char* name) { return travik_string_new(name); }

  InputManager* m_Input = nullptr;
  Game_Match_GameInput_StaticFields* m_Events = nullptr;
  Game_Shell_AppManager_StaticFields* m_AppStatics = nullptr;
  Game_Shell_AppConfig_o* config = nullptr;
  std::vector<std::pair<int, SDL_Joystick*>> m_Pads;
};

TEST_F(InputTest, AllPlayersAnswerAButtonTogetherButNoAxis) {
  SDL_Joystick* first = Pad("First Pad");
  SDL_Joystick* second = Pad("Second Pad");
  // One frame before the facade is made, so that both pads are already in the engine's list when
  // the kit hands them out.
  Frame();
  Game_Match_GameInput_o* input = Facade();
  EXPECT_EQ(1, gReady);
  // There are always four players; the pads only decide which of them have a controller. Players
  // count from 0, so index 1 is the second and index 2 has none.
  EXPECT_EQ(4, Game_Match_GameInput_get_PlayerCount(input, nullptr));
  EXPECT_EQ(2, Game_Match_GameInput_GetJoystickCount(input, nullptr));
  EXPECT_TRUE(Game_Match_GameInput_HasController(input, 1, nullptr));
  EXPECT_FALSE(Game_Match_GameInput_HasController(input, 2, nullptr));
  SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTX, 16384);
  SDL_JoystickSetVirtualAxis(first, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  Frame([&] {
    // The index -1 asks all players together. It works for buttons only: the axis asked the same
    // way below answers 0 although the second stick is pushed.
    EXPECT_TRUE(Game_Match_GameInput_GetButtonDown(input, Action("Shoot"), -1, nullptr));
    EXPECT_FALSE(Game_Match_GameInput_GetButtonDown(input, Action("Shoot"), 0, nullptr));
    EXPECT_TRUE(Game_Match_GameInput_GetButtonDown(input, Action("Shoot"), 1, nullptr));
    EXPECT_TRUE(Game_Match_GameInput_GetButton(input, Action("Join"), 1, nullptr));
    EXPECT_EQ(0.0f, Game_Match_GameInput_GetAxis(input, Action("MoveHorizontal"), -1, nullptr));
    EXPECT_NEAR(16384.0f / 32767.0f, Game_Match_GameInput_GetAxis(input, Action("MoveHorizontal"), 1, nullptr), 1e-5f);
    // The stick up is the vertical action's positive side.
    EXPECT_EQ(1.0f, Game_Match_GameInput_GetAxis(input, Action("MoveVertical"), 0, nullptr));
    // Index 4 is past the four players and reads as 0 instead of failing.
    EXPECT_EQ(0.0f, Game_Match_GameInput_GetAxis(input, Action("MoveVertical"), 4, nullptr));
  });
  // Nothing has changed on the pads since the last frame, so the press is over and only the
  // holding remains.
  Frame([&] {
    EXPECT_FALSE(Game_Match_GameInput_GetButtonDown(input, Action("Shoot"), -1, nullptr));
    EXPECT_TRUE(Game_Match_GameInput_GetButton(input, Action("Shoot"), -1, nullptr));
  });
  SDL_JoystickSetVirtualButton(second, SDL_CONTROLLER_BUTTON_A, 0);
  SDL_JoystickSetVirtualAxis(second, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  Frame([&] {
    EXPECT_TRUE(Game_Match_GameInput_GetButtonUp(input, Action("Shoot"), -1, nullptr));
    // An axis pushed fully to its negative side counts as a button too. The first player's stick
    // has not moved in x, so his answer is no.
    EXPECT_TRUE(Game_Match_GameInput_GetNegativeButtonDown(input, Action("MoveHorizontal"), 1, nullptr));
    EXPECT_FALSE(Game_Match_GameInput_GetNegativeButton(input, Action("MoveHorizontal"), 0, nullptr));
  });
  // The joystick switch of the second player's maps: he reads nothing.
  Game_Match_GameInput_SetJoystickMaps(input, true, false, 1, nullptr);
  // The second stick is still held at full left, so the 0 comes from the switched-off maps and not
  // from a stick at rest.
  Frame([&] { EXPECT_EQ(0.0f, Game_Match_GameInput_GetAxis(input, Action("MoveHorizontal"), 1, nullptr)); });
}

TEST_F(InputTest, ADisabledFacadeAnswersNothingAndSubscribesNothing) {
  Pad("A Pad");
  Frame();
  Game_Match_GameInput_o* input = Facade(true);
  EXPECT_EQ(0, Game_Match_GameInput_GetJoystickCount(input, nullptr));
  EXPECT_FALSE(Game_Match_GameInput_IsControllerConnected(input, nullptr));
  EXPECT_EQ(nullptr, Game_Match_GameInput_GetFirstControllerName(input, nullptr));
  EXPECT_EQ(0, gReady);
  TravikClass* kit = scripts.Class("Game.Match", "InputKit");
  // The kit was reset in SetUp, so a count of 0 means that the disabled facade added no listener
  // of its own.
  EXPECT_EQ(0, static_cast<Game_Match_InputKit_StaticFields*>(kit->staticFields)->listenerCount);
}

TEST_F(InputTest, AControllerConnectedAfterStartIsToldOnceAndItsPlayerFetched) {
  Frame();
  Game_Match_GameInput_o* input = Facade();
  EXPECT_FALSE(Game_Match_GameInput_IsControllerConnected(input, nullptr));
  EXPECT_FALSE(Game_Match_GameInput_HasController(input, 0, nullptr));
  Pad("Late Pad");
  // The question itself notices the new pad and raises the event. It is asked in two frames to
  // show that the second one does not report the pad again.
  Frame([&] { Game_Match_GameInput_IsControllerConnected(input, nullptr); });
  Frame([&] { Game_Match_GameInput_IsControllerConnected(input, nullptr); });
  EXPECT_EQ(1, gConnected);
  EXPECT_TRUE(Game_Match_GameInput_HasController(input, 0, nullptr));
  TravikString* name = Game_Match_GameInput_GetFirstControllerName(input, nullptr);
  EXPECT_EQ("[extended,wired] joystick 1 by Late Pad", Text(name));
  Unplug();
  // The library may take several updates to report the pad as gone, so frames run until the event
  // has come, at most 20.
  for (int i = 0; i < 20 && gDisconnected == 0; ++i) Frame([&] { Game_Match_GameInput_IsControllerConnected(input, nullptr); });
  EXPECT_EQ(1, gDisconnected);
  // Shut down and asked again: it starts again.
  Game_Match_GameInput_Shutdown(input, nullptr);
  EXPECT_FALSE(input->initialised);
  EXPECT_TRUE(Game_Match_GameInput_EnsurePlayers(input, nullptr));
  // The second ready event shows that the shut-down facade really started anew and did not just
  // answer yes.
  EXPECT_EQ(2, gReady);
}

// The control records of two local players over the kit, record 0 with its on-screen controls.
class ControlsTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    GameObject& data = scripts.Object("GameData");
    m_Data = scripts.Attach<Game_Shell_GameData_o>(data, "Game.Shell", "GameData");
    Game_Shell_GameData_CreatePlayerSlots(m_Data, nullptr);
    // Two people, so records 0 and 1 are both read from the kit.
    m_Data->LocalPlayerCount = 2;
    data.Activate();
    // On this screen the right-hand button zones begin at x = 600 and the stick lies on the left.
    gScreenWidth = 1000;
    gScreenHeight = 500;
    GameObject& object = scripts.Object("PlayerControls");
    controls = scripts.Attach<Game_Match_PlayerControls_o>(object, "Game.Match", "PlayerControls");
    // A canvas of the scripts only, with no native object. The scale is the one thing asked of it,
    // and that call is answered by the function above.
    controls->TouchCanvas = reinterpret_cast<OrvexEngine_Canvas_o*>(travik_object_new(scripts.Class("OrvexEngine", "Canvas", "OrvexEngine")));
    // The stick's base of 100 pixels at (150, 150); button A 100 high with its centre at y = 100.
    controls->StickBase = Control("StickBase", Vector3f(150, 150, 0), 100, 100);
    controls->StickKnob = Control("StickKnob", Vector3f(150, 150, 0), 40, 40);
    controls->ButtonA = Control("ButtonA", Vector3f(900, 100, 0), 100, 100);
    controls->ButtonB = Control("ButtonB", Vector3f(900, 250, 0), 100, 100);
    // The records are created after the on-screen controls are set.
    Game_Match_PlayerControls_CreateEntries(controls, nullptr);
    m_Facade = Facade();
  }
  OrvexEngine_GameObject_o* Control(const char* name, const Vector3f& at, float width, float height) {
    // The component names end with a null pointer, which closes the variable argument list. A
    // RectTransform named there takes the place of the plain transform, so the cast two lines on
    // is valid.
    GameObject* object = CreateGameObjectWithHideFlags(name, false, 0, "RectTransform", nullptr);
    m_Controls.push_back(object);
    auto* rect = static_cast<RectTransform*>(object->GetTransform());
    rect->SetSizeDelta(Vector2f(width, height));
    rect->SetPosition(at);
    return GameScripts::Wrapper<OrvexEngine_GameObject_o>(object);
  }
  void TearDown() override {
    // These objects were not made through the script world, so they are destroyed here, before the
    // base takes the rest apart.
    for (GameObject* object : m_Controls) DestroyObjectImmediate(object, true);
    InputTest::TearDown();
  }
  Game_Match_PlayerControlsEntry_o* Record(int i) {
    return static_cast<Game_Match_PlayerControlsEntry_o**>(TravikArrayElements(controls->Records))[i];
  }
  void Update() {
    // The records are updated inside the frame, while presses and releases of this frame can still
    // be seen.
    Frame([&] { Game_Match_PlayerControls_Update(controls, nullptr); });
  }

  Game_Match_PlayerControls_o* controls = nullptr;
  Game_Shell_GameData_o* m_Data = nullptr;
  Game_Match_GameInput_o* m_Facade = nullptr;
  std::vector<GameObject*> m_Controls;
};

TEST_F(ControlsTest, AButtonHeldThreeFramesCountsUpThenAgesItsRelease) {
  SDL_Joystick* pad = Pad("Pad");
  // One update with the button up, so that the pad is known and the next change counts as a press.
  Update();
  std::vector<int32_t> seen;
  const bool held[] = {true, true, true, false, false, false, false, false};
  for (bool h : held) {
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, h ? 1 : 0);
    Update();
    seen.push_back(Record(0)->Button1);
  }
  // Positive numbers count the frames held, negative ones the frames since the release. After -4
  // the record falls back to 0, so code that acts late can still see a release for four frames.
  EXPECT_EQ((std::vector<int32_t>{1, 2, 3, -1, -2, -3, -4, 0}), seen);
  EXPECT_EQ(1, Record(0)->ReleasedButton);
  // The charge restarted on the press frame and grew on the two held frames after it and on the release
  // frame, whose ageing comes before the kit's release.
  EXPECT_NEAR(3.0f / 60.0f, Record(0)->ReleasedCharge, 1e-5f);
}

TEST_F(ControlsTest, TheChargeGrowsPerHeldButtonAndRestartsOnAPress) {
  SDL_Joystick* pad = Pad("Pad");
  Update();
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
  Update();
  // On the press frame the charge is set to 0, whatever it was.
  EXPECT_EQ(0, Record(0)->Charge);
  Update();
  Update();
  // Two held frames after the press, with two buttons each adding a frame's time: 2 x 2 / 60. A
  // single button would have given half of that.
  EXPECT_NEAR(4.0f / 60.0f, Record(0)->Charge, 1e-5f);
}

TEST_F(ControlsTest, StickComponentsBelowAFifthAreZero) {
  SDL_Joystick* pad = Pad("Pad");
  struct Case {
    Sint16 x, y;
    float dx, dy;
    bool active;
  };
  // 4915 of 32767 is 0.15, below the limit, and 16384 is half. The limit applies to each component
  // alone, so in the first row x is dropped while y stays. Pushing the stick down gives a negative
  // y.
  const Case cases[] = {{4915, 16384, 0, -0.5f, true}, {4915, 4915, 0, 0, false}, {32767, 0, 1, 0, true}};
  for (const Case& c : cases) {
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, c.x);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, c.y);
    Update();
    EXPECT_NEAR(c.dx, Record(0)->Direction.x, 1e-4f) << c.x << " " << c.y;
    EXPECT_NEAR(c.dy, Record(0)->Direction.y, 1e-4f) << c.x << " " << c.y;
    EXPECT_EQ(c.active, Record(0)->StickActive);
  }
}

TEST_F(ControlsTest, AnOpenPanelFreezesTheFirstRecordOnlyAndASinglePlayerLeavesTheSecondAlone) {
  Pad("First");
  Pad("Second");
  // The values are written straight into the records, without any press, so the changes below are
  // only the counting itself.
  Record(0)->Button1 = 2;
  Record(1)->Button1 = -1;
  controls->PanelOpen = true;
  Update();
  EXPECT_EQ(2, Record(0)->Button1);
  EXPECT_EQ(-2, Record(1)->Button1);
  // With one person the second record is left out altogether: it stays at -2 and does not even
  // age.
  m_Data->LocalPlayerCount = 1;
  controls->PanelOpen = false;
  Update();
  EXPECT_EQ(3, Record(0)->Button1);
  EXPECT_EQ(-2, Record(1)->Button1);
  // The computer's record ages and reads nothing.
  Record(4)->Button2 = 5;
  Update();
  EXPECT_EQ(6, Record(4)->Button2);
}

TEST_F(ControlsTest, TouchesPressTheButtonZonesAndAimTheStick) {
  Game_Match_PlayerControlsEntry_o* r = Record(0);
  // Button A's top edge: 100 + 50 = 150. Zone 1 below it, zone 2 from 150 to 300, both from x = 600.
  Game_Match_PlayerControlsEntry_HandleTouch(r, 0, 700, 100, nullptr);
  // The first touch was in zone 1 and this one is in zone 2. Both buttons go to 1, and the record
  // notes that they did not come from the kit.
  Game_Match_PlayerControlsEntry_HandleTouch(r, 0, 700, 200, nullptr);
  EXPECT_EQ(1, r->Button1);
  EXPECT_EQ(1, r->Button2);
  EXPECT_FALSE(r->KitPress);
  // A touch that began in zone 1 and ends in zone 2 releases button 2 only.
  Game_Match_PlayerControlsEntry_HandleTouch(r, 3, 700, 200, nullptr);
  EXPECT_EQ(1, r->Button1);
  // The release is decided by where the touch ends and not by where it began.
  EXPECT_EQ(-1, r->Button2);
  struct Case {
    float x, y;
    float dx, dy;
  };
  // The base's centre at (150, 150), radius 50.
  const Case cases[] = {{155, 150, 0, 0}, {175, 150, 0.5f, 0}, {150, 250, 0, 1}, {180, 190, 0.6f, 0.8f}};
  // The offset from the base is divided by the radius of 50. (155, 150) gives 0.1, which is below
  // the limit and counts as 0; (150, 250) gives 2 and is held at length 1; (180, 190) is 30 and
  // 40, exactly the rim.
  for (const Case& c : cases) {
    Game_Match_PlayerControlsEntry_HandleTouch(r, 1, c.x, c.y, nullptr);
    EXPECT_NEAR(c.dx, r->Direction.x, 1e-5f) << c.x << " " << c.y;
    EXPECT_NEAR(c.dy, r->Direction.y, 1e-5f) << c.x << " " << c.y;
  }
  // The knob follows the last direction, 0.6 of the radius, drawn in by a tenth so that it stays
  // inside the base: 27.
  EXPECT_NEAR(0.6f * 50 * 0.9f, OrvexEngine_Transform_get_localPosition(
                                    OrvexEngine_GameObject_get_transform(controls->StickKnob, nullptr), nullptr).x, 1e-4f);
  Game_Match_PlayerControlsEntry_HandleTouch(r, 3, 160, 160, nullptr);
  EXPECT_EQ(0, r->Direction.x);
  // Scripted touches reach the record through the facade in its frame.
  OrvexEngine_Touch_t touch{};
  touch.m_Position = OrvexEngine_Vector2_t{700, 100};
  // Phase 3 is the end of a touch. Button 1 has been held since the first touch of the test, so
  // this releases it.
  touch.m_Phase = 3;
  ScriptedTouches().push_back(touch);
  Update();
  EXPECT_EQ(-1, r->Button1);
}

TEST_F(PlayerTest, TheKitAndBodyFollowTheTeamRoleAndVariant) {
  struct Case {
    int32_t role;
    bool altBodies;
    int32_t variant;
    int chosen;  // 0 outfield, 1 keeper, 2 alternative outfield, 3 alternative keeper
    Colour second;  // painted on the kit's first material: the kit's main colour for variants 0 and 1
  };
  const Colour mainA{0.1f, 0.2f, 0.9f, 1}, mainB{0.9f, 0.9f, 0.9f, 1};
  // Variants 0 and 1 paint the team's first and second main colour. Variant 2 is the accent, red
  // because neither main colour is red; variant 3 is the shade, dark because the second main
  // colour counts as white.
  const Case cases[] = {{3, false, 0, 0, mainA}, {1, false, 1, 1, mainB}, {2, true, 2, 2, {1, 0, 0, 1}}, {1, true, 3, 3, {0.3f, 0.3f, 0.3f, 1}}};
  for (const Case& c : cases) {
    PlayerScene p = MakePlayer(3);
    // Four bodies, each a rig with its own four materials.
    Game_Shell_CharacterRig_o* bodies[4] = {p.rig};
    GameObject* objects[4] = {};
    for (int i = 0; i < 4; ++i) {
      if (i > 0) {
        GameObject& body = scripts.Object("OtherBody", p.object);
        body.SetActive(true);
        bodies[i] = scripts.Attach<Game_Shell_CharacterRig_o>(body, "Game.Shell", "CharacterRig");
      }
      auto* rig = bodies[i];
      auto* behaviour = ScriptingObjectToNative<MonoBehaviour>(reinterpret_cast<ScriptingObjectPtr>(rig));
      objects[i] = &behaviour->GetGameObject();
      auto* renderer = static_cast<MeshRenderer*>(AddComponent(*objects[i], kClassIDMeshRenderer, nullptr, nullptr));
      // Four materials, so for the keepers too the kit begins at material 1, which is the one
      // examined at the end.
      renderer->SetMaterialCount(4);
      for (int m = 0; m < 4; ++m) renderer->SetMaterial(TintMaterial()->GetInstanceID(), m);
      rig->Renderer = GameScripts::Wrapper<OrvexEngine_Renderer_o>(renderer);
    }
    p.player->keeperModel = bodies[1];
    p.player->altOutfieldModel = bodies[2];
    p.player->altKeeperModel = bodies[3];
    GameObject& teamObject = scripts.Object("Team");
    auto* team = scripts.Attach<Game_Shell_Team_o>(teamObject, "Game.Shell", "Team");
    team->kitMainA = mainA;
    team->kitMainB = mainB;
    team->kitSecondA = team->kitSecondB = team->kitThirdA = team->kitThirdB = Colour{0.5f, 0.5f, 0.5f, 1};
    team->altBodies = c.altBodies;
    m_Data->FirstTeam = team;
    // The player's index is 3, so he is in the first team and its variant is entry 0.
    static_cast<int32_t*>(TravikArrayElements(m_Data->KitVariants))[0] = c.variant;
    // The bodies not chosen are destroyed: their objects are asked for by ID afterwards.
    int32_t ids[4];
    for (int i = 0; i < 4; ++i) ids[i] = objects[i]->GetInstanceID();
    Game_Match_PlayerCharacter_ApplyKitAndModel(p.player, c.role, nullptr);
    EXPECT_EQ(bodies[c.chosen], p.player->model) << c.chosen;
    EXPECT_EQ(c.role, p.player->role);
    EXPECT_EQ(c.altBodies, p.player->altModel);
    // The ID still resolves for the chosen body alone. A pointer kept from before could not be
    // used to ask, since its object may be gone.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(i == c.chosen, PPtr<GameObject>(ids[i]).Get() != nullptr) << i;
    TravikArray* materials = OrvexEngine_Renderer_get_materials(p.player->model->Renderer, nullptr);
    const Colour painted = OrvexEngine_Material_get_color(static_cast<OrvexEngine_Material_o**>(TravikArrayElements(materials))[1], nullptr);
    EXPECT_TRUE(Same(c.second, painted)) << c.chosen << ": " << painted.r << " " << painted.g << " " << painted.b;
    // The animator belongs to the player's object and not to a body, so it has to work again once
    // the body has been changed.
    EXPECT_TRUE(p.object->QueryComponent<Animator>()->GetEnabled());
  }
}

// The facade and the game data are singletons: the scene's own component is the instance; without one
// the accessor makes an object named like the class, and keeps answering it.
TEST_F(InputTest, TheFacadeAndTheGameDataAreTheScenesOrMadeOnce) {
  // Each row carries its accessor as a plain function, which lets two singletons of different
  // types go through the same steps.
  struct Case {
    const char* space;
    const char* name;
    TravikObject* (*find)();
  };
  const Case cases[] = {
      {"Game.Match", "GameInput", [] { return reinterpret_cast<TravikObject*>(Game_Match_GameInput_FindCurrent(nullptr, nullptr)); }},
      {"Game.Shell", "GameData", [] { return reinterpret_cast<TravikObject*>(Game_Shell_GameData_FindCurrent(nullptr, nullptr)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TravikObject* made = c.find();
    ASSERT_NE(nullptr, made);
    auto* behaviour = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(made)));
    ASSERT_NE(nullptr, behaviour);
    GameObject& holder = behaviour->GetGameObject();
    EXPECT_EQ(std::string(c.name), holder.GetName());
    // A second call must not make another object, but answer the one it made.
    EXPECT_EQ(made, c.find());
    // The made object has to go before the scene gets its own. Otherwise the accessor could go on
    // answering the first one.
    DestroyObjectImmediate(&holder, true);
    GameObject& object = scripts.Object(c.name);
    TravikObject* own = scripts.Attach<TravikObject>(object, c.space, c.name);
    object.Activate();
    EXPECT_EQ(own, c.find());
  }
}

TEST_F(InputTest, TheBuildsMouseAndKeyboardSwitchesTurnThoseMapsOffAndLeaveTheJoysticks) {
  struct Case {
    bool mouse, keyboard;
  };
  // All four combinations, so that neither switch can be taken for the other.
  for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
    SCOPED_TRACE(testing::Message() << c.mouse << c.keyboard);
    config->flag4 = c.mouse;
    config->flag5 = c.keyboard;
    // The third flag is set against the mouse switch, so that the scheme's answer below cannot be
    // confused with it.
    config->flag3 = !c.mouse;
    Game_Match_GameInput_o* input = Facade();
    ASSERT_TRUE(Game_Match_GameInput_EnsurePlayers(input, nullptr));
    EXPECT_EQ(c.mouse, Game_Match_GameInput_IsMouseInputEnabled(nullptr, nullptr));
    EXPECT_EQ(c.keyboard, Game_Match_GameInput_IsKeyboardInputEnabled(nullptr, nullptr));
    EXPECT_EQ(!c.mouse, Game_Match_GameInput_GetControlSchemeDefault(nullptr, nullptr));
    for (int i = 0; i < 4; ++i) {
      Game_Match_InputKitPlayer_o* player = static_cast<Game_Match_InputKitPlayer_o**>(TravikArrayElements(input->players))[i];
      ASSERT_NE(nullptr, player);
      EXPECT_EQ(c.mouse, player->mouseMaps) << i;
      EXPECT_EQ(c.keyboard, player->keyboardMaps) << i;
      // The joystick maps stay on in all four cases: the switches concern mouse and keyboard only.
      EXPECT_TRUE(player->joystickMaps) << i;
    }
    // The facade of this pass is removed, so the next pass makes one that reads the changed
    // configuration. The kit's players are dropped below for the same reason.
    DestroyObjectImmediate(&static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(input)))->GetGameObject(), true);
    // The kit is the process's: its players start over as a new build would make them.
    static_cast<Game_Match_InputKit_StaticFields*>(scripts.Class("Game.Match", "InputKit")->staticFields)->players = nullptr;
  }
}

// The UI side: an event system, a panel with two buttons, and the facade.
class SelectionTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    GameObject& systemObject = scripts.Object("EventSystem");
    m_System = AttachUi<OrvexEngine_EventSystems_EventSystem_o>(systemObject, "OrvexEngine.EventSystems", "EventSystem");
    systemObject.Activate();
    // An assertion, because the facade's selection goes through the current event system, and with
    // another one there the tests would look at the wrong object.
    ASSERT_EQ(m_System, OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr));
    panel = &scripts.Object("Panel");
    for (int i = 0; i < 2; ++i) {
      // The buttons are children of the panel, while the object called Other stands outside it.
      // The question with children depends on that difference.
      buttons[i] = &scripts.Object(i == 0 ? "First" : "Second", panel);
      selectables[i] = AttachUi<OrvexEngine_UI_Selectable_o>(*buttons[i], "OrvexEngine.UI", "Selectable");
      buttons[i]->Activate();
    }
    other = &scripts.Object("Other");
    panel->Activate();
    other->Activate();
    m_Facade = Facade();
  }
  template <class Managed>
  Managed* AttachUi(GameObject& object, const char* space, const char* name) {
    // The script belongs to the UI assembly, which the script world's own Attach is not told about
    // here. Adding the behaviour comes before setting the script, after which the managed instance
    // is expected to be there.
    MonoScript* script = CreateMonoScriptForClass(scripts.Class(space, name, "OrvexEngine.UI"));
    m_UiScripts.push_back(script);
    auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
    object.AddComponentInternal(behaviour);
    behaviour->SetScript(PPtr<MonoScript>(script));
    EXPECT_NE(nullptr, behaviour->GetInstance()) << name;
    return reinterpret_cast<Managed*>(behaviour->GetInstance());
  }
  void TearDown() override {
    // Destroying the panel takes its two buttons along. The script assets go after the objects
    // that use them, and the base fixture comes last.
    for (GameObject* object : {other, panel}) DestroyObjectImmediate(object, true);
    DestroyObjectImmediate(&static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(m_System)))->GetGameObject(), true);
    for (MonoScript* script : m_UiScripts) DestroySingleObject(script);
    InputTest::TearDown();
  }
  static OrvexEngine_GameObject_o* Managed(GameObject* object) { return GameScripts::Wrapper<OrvexEngine_GameObject_o>(object); }
  OrvexEngine_GameObject_o* Selected() { return Game_Match_GameInput_GetSelectedObject(nullptr, nullptr); }

  OrvexEngine_EventSystems_EventSystem_o* m_System = nullptr;
  Game_Match_GameInput_o* m_Facade = nullptr;
  GameObject* panel = nullptr;
  GameObject* other = nullptr;
  GameObject* buttons[2] = {};
  OrvexEngine_UI_Selectable_o* selectables[2] = {};
  std::vector<MonoScript*> m_UiScripts;
};

TEST_F(SelectionTest, TheSelectionIsReadSetAndTestedWithOrWithoutTheChildren) {
  EXPECT_EQ(nullptr, Selected());
  EXPECT_FALSE(Game_Match_GameInput_IsSelected(nullptr, Managed(panel), true, nullptr));
  // The second button and not the panel is selected. The panel then counts as selected with its
  // children and does not without them.
  Game_Match_GameInput_SelectUiObject(nullptr, Managed(buttons[1]), nullptr);
  EXPECT_EQ(Managed(buttons[1]), Selected());
  EXPECT_TRUE(Game_Match_GameInput_IsSelected(nullptr, Managed(panel), true, nullptr));
  EXPECT_FALSE(Game_Match_GameInput_IsSelected(nullptr, Managed(panel), false, nullptr));
  EXPECT_TRUE(Game_Match_GameInput_IsSelected(nullptr, Managed(buttons[1]), false, nullptr));
  EXPECT_FALSE(Game_Match_GameInput_IsSelected(nullptr, Managed(other), true, nullptr));
  Game_Match_GameInput_SetUiNavigationEnabled(nullptr, false, nullptr);
  EXPECT_FALSE(OrvexEngine_EventSystems_EventSystem_get_sendNavigationEvents(m_System, nullptr));
  Game_Match_GameInput_SetUiNavigationEnabled(nullptr, true, nullptr);
  EXPECT_TRUE(OrvexEngine_EventSystems_EventSystem_get_sendNavigationEvents(m_System, nullptr));
  // Without an event system nothing is selected, and the operations that set it raise.
  OrvexEngine_EventSystems_EventSystem_set_current(nullptr, nullptr, nullptr);
  EXPECT_EQ(nullptr, Selected());
  // Reading without an event system gives null, but setting needs one, and the managed exception
  // reaches the test as this wrapper.
  EXPECT_THROW(Game_Match_GameInput_SelectUiObject(nullptr, Managed(other), nullptr), TravikExceptionWrapper);
  // Puts the current event system back for what follows in this fixture.
  OrvexEngine_EventSystems_EventSystem_set_current(nullptr, m_System, nullptr);
}

TEST_F(SelectionTest, TheFirstActiveInteractableObjectIsSelected) {
  struct Case {
    bool firstActive, firstInteractable, secondInteractable, withNone;
    int chosen;  // -1: nothing
  };
  // An object is chosen when it is active and interactable. The fourth row has no such object and
  // the last one begins with an empty entry, which has to be passed over.
  const Case cases[] = {
      {true, true, true, false, 0},   {true, false, true, false, 1}, {false, true, true, false, 1},
      {false, true, false, false, -1}, {true, false, true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.firstActive << c.firstInteractable << c.secondInteractable << c.withNone);
    // Selects something outside the list first, so that the row with no choice shows the selection
    // being cleared and not merely left as it was.
    Game_Match_GameInput_SelectUiObject(nullptr, Managed(other), nullptr);
    buttons[0]->SetActive(c.firstActive);
    OrvexEngine_UI_Selectable_set_interactable(selectables[0], c.firstInteractable, nullptr);
    OrvexEngine_UI_Selectable_set_interactable(selectables[1], c.secondInteractable, nullptr);
    TravikArray* objects = travik_array_new(scripts.Class("OrvexEngine", "GameObject", "OrvexEngine"), c.withNone ? 3 : 2);
    auto** each = static_cast<OrvexEngine_GameObject_o**>(TravikArrayElements(objects));
    int at = 0;
    if (c.withNone) each[at++] = nullptr;
    each[at++] = Managed(buttons[0]);
    each[at++] = Managed(buttons[1]);
    Game_Match_GameInput_SelectFirstActive(nullptr, objects, nullptr);
    EXPECT_EQ(c.chosen < 0 ? nullptr : Managed(buttons[c.chosen]), Selected());
    // The activity is the one setting that is put back here; the two interactable switches are set
    // anew in each row.
    buttons[0]->SetActive(true);
  }
}

TEST_F(SelectionTest, ANewSelectionShowsInTheOneTrackInWhichItChanged) {
  // One call of the tracker and the selection it reports as new. The facade compares with the
  // selection it saw last, so each call counts as a frame.
  const auto track = [&] {
    Game_Match_GameInput_TrackSelection(m_Facade, nullptr);
    return m_Facade->newSelection;
  };
  EXPECT_EQ(nullptr, track());
  Game_Match_GameInput_SelectUiObject(nullptr, Managed(buttons[0]), nullptr);
  EXPECT_EQ(Managed(buttons[0]), track());
  // Nothing has changed since the last call, so the new selection is empty again: it is there for
  // a single call.
  EXPECT_EQ(nullptr, track());
  EXPECT_EQ(nullptr, track());
  Game_Match_GameInput_SelectUiObject(nullptr, Managed(buttons[1]), nullptr);
  EXPECT_EQ(Managed(buttons[1]), track());
  Game_Match_GameInput_SelectUiObject(nullptr, Managed(buttons[0]), nullptr);
  EXPECT_EQ(Managed(buttons[0]), track());
  EXPECT_EQ(Managed(buttons[0]), m_Facade->lastSelection);
  // The answer is whether a controller is there.
  EXPECT_FALSE(Game_Match_GameInput_TrackSelection(m_Facade, nullptr));
  Pad("Pad");
  Frame();
  EXPECT_TRUE(Game_Match_GameInput_TrackSelection(m_Facade, nullptr));
}

TEST_F(SelectionTest, ADeferredSelectionWaitsAFrameAndReselectsTheSelectedObject) {
  Game_Match_GameInput_SelectUiObject(nullptr, Managed(buttons[0]), nullptr);
  TravikObject* routine = Game_Match_GameInput_SelectLaterRoutine(m_Facade, Managed(buttons[1]), nullptr);
  auto* steps = reinterpret_cast<Game_Match_GameInput_SelectLaterSteps_o*>(routine);
  // The first step only waits and leaves the old selection. The second makes the new one and still
  // answers true; the third ends the routine.
  EXPECT_TRUE(Game_Match_GameInput_SelectLaterSteps_MoveNext(steps, nullptr));
  EXPECT_EQ(Managed(buttons[0]), Selected());
  EXPECT_TRUE(Game_Match_GameInput_SelectLaterSteps_MoveNext(steps, nullptr));
  EXPECT_EQ(Managed(buttons[1]), Selected());
  EXPECT_FALSE(Game_Match_GameInput_SelectLaterSteps_MoveNext(steps, nullptr));
  EXPECT_THROW(Game_Match_GameInput_SelectLaterSteps_Reset(steps, nullptr), TravikExceptionWrapper);
  // Without the wait the selection is at once; with it the facade runs the routine.
  Game_Match_GameInput_SelectUiObjectLater(m_Facade, Managed(other), false, nullptr);
  EXPECT_EQ(Managed(other), Selected());
  // With the wait the selection has not changed on return. The routine is running on the facade
  // instead, which the count below sees.
  Game_Match_GameInput_SelectUiObjectLater(m_Facade, Managed(buttons[0]), true, nullptr);
  EXPECT_EQ(Managed(other), Selected());
  auto* behaviour = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(m_Facade)));
  int running = 0;
  // The list may hold empty places, so only the entries that are there are counted.
  for (Coroutine* coroutine : behaviour->GetCoroutines()) running += coroutine != nullptr ? 1 : 0;
  EXPECT_EQ(1, running);
}

// A join slot on the first player's pad, its three indicators and the interface sounds.
class JoinSlotTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    GameObject& audioObject = scripts.Object("GameAudio");
    // The slot's clicks go to the scene's interface sounds, so these must be awake before the slot
    // is used.
    m_Audio = scripts.Attach<Game_Shell_GameAudio_o>(audioObject, "Game.Shell", "GameAudio");
    audioObject.Activate();
    GameObject& slotObject = scripts.Object("JoinSlot");
    slot = scripts.Attach<Game_Match_PlayerJoinSlot_o>(slotObject, "Game.Match", "PlayerJoinSlot");
    for (int i = 0; i < 3; ++i) {
      // Made directly, because an image needs the rect transform and the canvas renderer on its
      // object from the beginning. They are not part of the script world and TearDown removes them
      // first.
      GameObject* g = CreateGameObjectWithHideFlags(i == 0 ? "Left" : i == 1 ? "Middle" : "Right", true, 0, "RectTransform", "CanvasRenderer", nullptr);
      m_Indicators.push_back(g);
      indicators[i] = AttachUi<OrvexEngine_UI_Graphic_o>(*g, "OrvexEngine.UI", "Image");
    }
    slot->LeftIndicator = indicators[0];
    slot->MiddleIndicator = indicators[1];
    slot->RightIndicator = indicators[2];
    // Woken only after its three indicators are known.
    slotObject.Activate();
  }
  void TearDown() override {
    for (GameObject* g : m_Indicators) DestroyObjectImmediate(g, true);
    SelectionTest::TearDown();
  }
  void Update() {
    Frame([&] { Game_Match_PlayerJoinSlot_Update(slot, nullptr); });
  }
  int Clicks() {
    // Each click runs a coroutine on the sounds' object and these tests never let one finish, so
    // the number running is the number of clicks so far.
    auto* behaviour = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(m_Audio)));
    int running = 0;
    for (Coroutine* coroutine : behaviour->GetCoroutines()) running += coroutine != nullptr ? 1 : 0;
    return running;
  }
  // Which indicator shows: 0 left, 1 middle, 2 right, -1 none.
  int Shown() {
    // If more than one indicator shows, the result is 9, a value that no test expects. The mistake
    // is then reported instead of hidden behind the first one found.
    int shown = -1;
    for (int i = 0; i < 3; ++i)
      if (m_Indicators[i]->IsActive()) shown = shown == -1 ? i : 9;
    return shown;
  }

  Game_Shell_GameAudio_o* m_Audio = nullptr;
  Game_Match_PlayerJoinSlot_o* slot = nullptr;
  OrvexEngine_UI_Graphic_o* indicators[3] = {};
  std::vector<GameObject*> m_Indicators;
};

TEST_F(JoinSlotTest, TheStickStepsTheMarkerOncePerPushAndRepeatsWhileHeld) {
  SDL_Joystick* pad = Pad("Pad");
  Frame();
  struct Step {
    Sint16 stick;
    int frames;
    int side;
  };
  // From the middle: left at once and held there a second; a small push does nothing; right from the
  // left reaches the middle, held a third of a second more reaches the right.
  const Step steps[] = {{-32768, 60, 1}, {0, 1, 1}, {3000, 30, 1}, {-3000, 30, 1}, {32767, 1, 0}, {32767, 17, 0}, {32767, 2, 2},
                        {32767, 40, 2},  {0, 1, 2}, {-32768, 1, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.stick << " x " << s.frames);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, s.stick);
    for (int i = 0; i < s.frames; ++i) Update();
    EXPECT_EQ(s.side, slot->Side);
    // Turns the side's number into the indicator's place: side 1 is the left one at 0, side 0 the
    // middle one at 1.
    EXPECT_EQ(s.side == 1 ? 0 : s.side == 0 ? 1 : 2, Shown());
    EXPECT_EQ(s.side != 0, Game_Match_PlayerJoinSlot_get_IsReady(slot, nullptr));
  }
  // Moving the marker makes no sound; only joining and leaving do.
  EXPECT_EQ(0, Clicks());
  EXPECT_FALSE(Game_Match_PlayerJoinSlot_IsPlaying(slot, nullptr));
  EXPECT_NEAR(0.5f, OrvexEngine_UI_Graphic_get_color(indicators[1], nullptr).a, 1e-6f);
}

TEST_F(JoinSlotTest, JoiningLocksTheSideClicksAndBrightensTheIndicators) {
  SDL_Joystick* pad = Pad("Pad");
  Frame();
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  Update();
  // The stick is let go before the button, so the marker stays on the right and joining is the
  // only thing that happens in this frame.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
  Update();
  EXPECT_TRUE(slot->Joined);
  EXPECT_EQ(1, Clicks());
  EXPECT_TRUE(Game_Match_PlayerJoinSlot_IsPlaying(slot, nullptr));
  EXPECT_TRUE(Game_Match_PlayerJoinSlot_IsTakingPart(slot, nullptr));
  for (OrvexEngine_UI_Graphic_o* indicator : indicators) EXPECT_EQ(1.0f, OrvexEngine_UI_Graphic_get_color(indicator, nullptr).a);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32768);
  // Half a second at full left, longer than the repeat needs, must not move a player who has
  // joined.
  for (int i = 0; i < 30; ++i) Update();
  EXPECT_EQ(2, slot->Side);
  EXPECT_EQ(2, Shown());
  // Join and leave in one frame: not joined, two clicks.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
  // One frame with the stick at rest and the button up, so the next press is a new one.
  Update();
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
  // The clicks are only ever added to, so the two of this frame are counted from here.
  const int before = Clicks();
  Update();
  EXPECT_FALSE(slot->Joined);
  EXPECT_EQ(before + 2, Clicks());
  for (OrvexEngine_UI_Graphic_o* indicator : indicators) EXPECT_NEAR(0.5f, OrvexEngine_UI_Graphic_get_color(indicator, nullptr).a, 1e-6f);
}

TEST_F(JoinSlotTest, ASlotWithoutAControllerShowsNothingAndPlaysByTouch) {
  Pad("Pad");
  Frame();
  // One pad is there and it belongs to player 0. The slot of player 1 has none, so it shows no
  // indicator and counts as playing without having joined.
  slot->PlayerIndex = 1;
  for (int i = 0; i < 3; ++i) Update();
  EXPECT_EQ(-1, Shown());
  EXPECT_TRUE(Game_Match_PlayerJoinSlot_IsPlaying(slot, nullptr));
  EXPECT_FALSE(slot->Joined);
  slot->PlayerIndex = 0;
  Update();
  EXPECT_EQ(1, Shown());
  EXPECT_FALSE(Game_Match_PlayerJoinSlot_IsPlaying(slot, nullptr));
}

// A UI script component of the engine's UI assembly on the object; its script goes in scripts.
template <class Managed>
Managed* AttachUiScript(GameScripts& world, std::vector<MonoScript*>& scripts, GameObject& object, const char* space, const char* name) {
  // The same steps as the selection fixture's own helper, with the script world and the list
  // passed in, so that a fixture outside the input ones can use it. The caller has to destroy the
  // listed scripts after the objects.
  MonoScript* script = CreateMonoScriptForClass(world.Class(space, name, "OrvexEngine.UI"));
  scripts.push_back(script);
  auto* behaviour = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
  object.AddComponentInternal(behaviour);
  behaviour->SetScript(PPtr<MonoScript>(script));
  EXPECT_NE(nullptr, behaviour->GetInstance()) << name;
  return reinterpret_cast<Managed*>(behaviour->GetInstance());
}

// A row of dots: a pool with one image child, and the kit preview's body, team and interface sounds.
class KitPreviewTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    GameObject& poolObject = scripts.Object("Dots");
    pool = scripts.Attach<Game_Shell_ChildPool_o>(poolObject, "Game.Shell", "ChildPool");
    pool->SelectedColour = Colour{1, 0.5f, 0, 1};
    pool->NormalColour = Colour{0.2f, 0.2f, 0.2f, 0.5f};
    GameObject& dot = scripts.Object("Dot", &poolObject);
    // An uneven scale, so it can be seen whether the clones take over the scale of the first
    // child.
    dot.GetTransform()->SetLocalScale(Vector3f(2, 3, 1));
    AttachUiScript<OrvexEngine_UI_Graphic_o>(scripts, m_UiScripts, dot, "OrvexEngine.UI", "Image");
    dot.Activate();
    poolObject.Activate();
    m_Pool = &poolObject;
    // Not given to the base's list on purpose: TearDown destroys it last, after the objects that
    // refer to it.
    clip = static_cast<AudioClip*>(ProduceObject(kClassIDAudioClip, 0, kMemBaseObject, CreationMode::Register));
    clip->m_Length = 0.1f;
    GameObject& audioObject = scripts.Object("GameAudio");
    auto* audio = scripts.Attach<Game_Shell_GameAudio_o>(audioObject, "Game.Shell", "GameAudio");
    audio->ClickClip = GameScripts::Wrapper<OrvexEngine_AudioClip_o>(clip);
    audioObject.Activate();
    GameObject& previewObject = scripts.Object("KitPreview");
    preview = scripts.Attach<Game_Match_KitColouring_o>(previewObject, "Game.Match", "KitColouring");
    // The preview gets its dots and its body before it wakes. The team is left out, so each test
    // decides when there is one.
    preview->pageDots = pool;
    preview->model = Body(4);
    previewObject.Activate();
  }
  void TearDown() override {
    // A click that no test has collected still has its object in the scene. They all carry the
    // same name, so the search is repeated until nothing is found.
    for (GameObject* one = nullptr; (one = OneShot()) != nullptr;) DestroyObjectImmediate(one, true);
    for (MonoScript* script : m_UiScripts) DestroySingleObject(script);
    KitTest::TearDown();
    DestroySingleObject(clip);
  }
  static GameObject* OneShot() {
    auto* found = OrvexEngine_GameObject_Find(nullptr, travik_string_new("One shot audio"), nullptr);
    return found != nullptr ? static_cast<GameObject*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(found))) : nullptr;
  }
  // The clicks played so far (each sounds from an object of its own), taken away.
  int TakeClicks() {
    int clicks = 0;
    // Each object is destroyed as it is counted. Without that the search by name would find the
    // same one for ever.
    for (GameObject* one = nullptr; (one = OneShot()) != nullptr; ++clicks) DestroyObjectImmediate(one, true);
    return clicks;
  }
  // Per child: -1 hidden, 1 highlighted, 0 shown plain.
  std::vector<int> Dots() {
    std::vector<int> out;
    Transform* t = m_Pool->GetTransform();
    for (int i = 0; i < t->GetChildCount(); ++i) {
      GameObject& child = t->GetChild(i).GetGameObject();
      // A hidden child counts as -1 without a look at its colour, since only the shown ones are
      // coloured for the tests to compare.
      if (!child.IsActive()) {
        out.push_back(-1);
        continue;
      }
      auto* graphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(OrvexEngine_Component_GetComponent_Type(
          GameScripts::Wrapper<OrvexEngine_Component_o>(t->GetChild(i).GetGameObject().GetTransform()),
          reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(scripts.Class("OrvexEngine.UI", "Graphic", "OrvexEngine.UI")))),
          nullptr));
      out.push_back(Same(OrvexEngine_UI_Graphic_get_color(graphic, nullptr), pool->SelectedColour) ? 1 : 0);
    }
    return out;
  }
  OrvexEngine_EventSystems_PointerEventData_o* Pointer(float x) {
    auto* data = reinterpret_cast<OrvexEngine_EventSystems_PointerEventData_o*>(
        travik_object_new(scripts.Class("OrvexEngine.EventSystems", "PointerEventData", "OrvexEngine.UI")));
    // Only x matters for a swipe; y is the same for all pointers.
    OrvexEngine_EventSystems_PointerEventData_set_position(data, OrvexEngine_Vector2_t{x, 40}, nullptr);
    return data;
  }
  void Swipe(float from, float to) {
    // The first drag event repeats the starting point, because the preview takes a drag's
    // beginning from that event and not from the press.
    Game_Match_KitColouring_OnBeginDrag(preview, Pointer(from), nullptr);
    Game_Match_KitColouring_OnDrag(preview, Pointer(from), nullptr);
    Game_Match_KitColouring_OnDrag(preview, Pointer((from + to) / 2), nullptr);
    Game_Match_KitColouring_OnEndDrag(preview, Pointer(to), nullptr);
  }

  Game_Shell_ChildPool_o* pool = nullptr;
  Game_Match_KitColouring_o* preview = nullptr;
  GameObject* m_Pool = nullptr;
  AudioClip* clip = nullptr;
  std::vector<MonoScript*> m_UiScripts;
};

TEST_F(KitPreviewTest, ThePoolClonesItsFirstChildHighlightsTheSelectedAndHidesTheRest) {
  // The arguments are the selected place and the number wanted. One child is there, so four are
  // cloned from it.
  Game_Shell_ChildPool_EnsureChildren(pool, 2, 5, nullptr);
  EXPECT_EQ((std::vector<int>{0, 0, 1, 0, 0}), Dots());
  Transform* t = m_Pool->GetTransform();
  for (int i = 1; i < t->GetChildCount(); ++i) {
    EXPECT_EQ(Vector3f(2, 3, 1), t->GetChild(i).GetLocalScale()) << i;
    EXPECT_EQ(t, t->GetChild(i).GetParent()) << i;
  }
  // Children beyond the number wanted are hidden and kept, so a later, larger number needs no new
  // ones.
  Game_Shell_ChildPool_EnsureChildren(pool, 0, 3, nullptr);
  EXPECT_EQ((std::vector<int>{1, 0, 0, -1, -1}), Dots());
  // A row of a single dot says nothing, so with a count of 1 even the first is hidden.
  Game_Shell_ChildPool_EnsureChildren(pool, 0, 1, nullptr);
  EXPECT_EQ((std::vector<int>{-1, -1, -1, -1, -1}), Dots());
  Game_Shell_ChildPool_EnsureChildren(pool, 4, 5, nullptr);
  EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 1}), Dots());
}

TEST_F(KitPreviewTest, AKitGoesOnTheBodyAndItsDotLights) {
  Game_Match_KitColouring_Start(preview, nullptr);
  // Four dots for the four kits, with the first one lit.
  EXPECT_EQ((std::vector<int>{1, 0, 0, 0}), Dots());
  // Without a team only the dots follow.
  const std::vector<Colour> before = Colours(preview->model);
  // Without a team there is nothing to paint, and the colours noted just before must still be
  // there.
  Game_Match_KitColouring_ApplyKit(preview, 2, nullptr);
  EXPECT_EQ((std::vector<int>{0, 0, 1, 0}), Dots());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(Same(before[i], Colours(preview->model)[i])) << i;
  preview->team = TeamOf(Colour{0, 0, 1, 1}, Colour{1, 1, 0, 1});
  preview->team->kitSecondB = Colour{0, 0, 0, 1};
  preview->team->kitThirdB = Colour{0, 1, 0, 1};
  // Kit 1 takes the B colours. Material 1 gets the main one and material 2 the second, which is
  // black and is painted as the grey 0.2; material 3 gets the third.
  Game_Match_KitColouring_ApplyKit(preview, 1, nullptr);
  EXPECT_EQ((std::vector<int>{0, 1, 0, 0}), Dots());
  const std::vector<Colour> painted = Colours(preview->model);
  EXPECT_TRUE(Same(before[0], painted[0]));
  EXPECT_TRUE(Same(Colour{1, 1, 0, 1}, painted[1]));
  EXPECT_TRUE(Same(Colour{0.2f, 0.2f, 0.2f, 1}, painted[2]));
  EXPECT_TRUE(Same(Colour{0, 1, 0, 1}, painted[3]));
  // Applying a kit is silent; the click belongs to the swipe.
  EXPECT_EQ(0, TakeClicks());
}

TEST_F(KitPreviewTest, SwipesStepTheKitRoundWithAClickBeyondTheThreshold) {
  preview->team = TeamOf(Colour{0, 0, 1, 1}, Colour{1, 1, 0, 1});
  Game_Match_KitColouring_Start(preview, nullptr);
  struct Case {
    int from;
    float start, end;
    int to;
    int clicks;
  };
  // Going left steps on and going right steps back, round the four kits: from 3 to 0 and from 0 to
  // 3. The distance has to be more than 10: 100 to 90 does nothing, 100 to 89.5 does.
  const Case cases[] = {
      {3, 200, 150, 0, 1}, {0, 150, 200, 3, 1}, {1, 100, 90, 1, 0}, {1, 100, 110, 1, 0}, {1, 100, 89.5f, 2, 1}, {2, 100, 110.5f, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << ": " << c.start << " -> " << c.end);
    Game_Match_KitColouring_ApplyKit(preview, c.from, nullptr);
    Swipe(c.start, c.end);
    EXPECT_EQ(c.to, preview->kitType);
    EXPECT_EQ(c.clicks != 0, preview->swiped);
    EXPECT_FALSE(preview->dragging);
    EXPECT_EQ(c.clicks, TakeClicks());
    // The expected row has a single lit dot at the kit the swipe ended on.
    std::vector<int> dots(4, 0);
    dots[c.to] = 1;
    EXPECT_EQ(dots, Dots());
  }
  // A drag's start is its first move after a release, not the press.
  Game_Match_KitColouring_ApplyKit(preview, 0, nullptr);
  Game_Match_KitColouring_OnBeginDrag(preview, Pointer(300), nullptr);
  Game_Match_KitColouring_OnDrag(preview, Pointer(100), nullptr);
  Game_Match_KitColouring_OnDrag(preview, Pointer(300), nullptr);
  // Counted from the first move at 100, the way is 5 and too short. Counted from the press at 300
  // it would have been 195 and a step.
  Game_Match_KitColouring_OnEndDrag(preview, Pointer(105), nullptr);
  EXPECT_EQ(0, preview->kitType);
  EXPECT_EQ(0, TakeClicks());
}

}  // namespace
