// A match frame of the bodies: 22 player characters running for their targets and the free ball, each
// through its script's update, against the same per-frame arithmetic written natively on the same engine
// objects (the transforms, bodies, sprites and material the scripts read and write): pairs of medians,
// ours over the peer's (aim: at most 1.5), and the managed heap bytes a frame takes once warm.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FrameClock.h"
#include "Game.h"
#include "GameScripts.h"
#include "OrvexEngine.h"
#include "Physics/PhysicsTestSupport.h"
#include "RatioReporter.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/Foundation/Math/RotationOrder.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "TravikApi.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "vm/Runtime.h"
#include "vm/String.h"

namespace {

// MakePlayer splits the players at index 11 and lays out rows by index % 11, so this number stands
// for two full sides of eleven; another value needs those tests changed with it.
constexpr int kPlayers = 22;
// One sample times this many frames together, so the cost of reading the clock is spread thin over
// them.
constexpr int kFramesPerSample = 60;
// Degrees in a radian: atan2 results are multiplied by it, and angles are divided by it before
// EulerToQuaternion, which works in radians here.
constexpr float kDegrees = 57.29578f;

template <class Managed>
Managed* W(Object* object) {
  return GameScripts::Wrapper<Managed>(object);
}

// One player as the peer sees him: his engine objects and the numbers his update keeps.
struct NativePlayer {
  Transform* self = nullptr;
  Transform* model = nullptr;
  Transform* marker = nullptr;
  Transform* footA = nullptr;
  Transform* footB = nullptr;
  Rigidbody* upper = nullptr;
  SpriteRenderer* ring = nullptr;
  SpriteRenderer* arrow = nullptr;
  // The position is kept here and written out to the transform once a frame. home and away are the
  // two ends of the run, and target holds one of them.
  Vector3f position, target, home, away, direction;
  // speed is in units per frame, not per second: it is added to the position without the delta
  // time. facing and targetAngle are in degrees.
  float speed = 0, facing = 0, targetAngle = 0, actionTimer = 0, positioningTimer = 0, blinkTimer = 0;
  int animState = -1;
  bool moving = false;
};

// The transforms and the body are the very ones the script's ball uses, while the material is the
// peer's own, so the two colour fades do not feed into each other.
struct NativeBall {
  Transform* self = nullptr;
  Transform* shadowA = nullptr;
  Transform* shadowB = nullptr;
  Rigidbody* body = nullptr;
  Material* material = nullptr;
  int32_t colourId = 0;
  Quaternionf restA, restB;
  ColorRGBAf tint{1, 1, 1, 1};
  float timeSinceKick = 0, horizontalSpeed = 0;
  // Predicted ground positions a sixtieth of a second apart; the first is where the ball is now,
  // so the last lies 59 steps ahead.
  std::array<Vector3f, 60> path{};
  Vector3f lastPosition;
};

struct World {
  // Members are constructed in the order they are declared, so this wrapper starts the physics
  // module before the physics scope, the message table and the scripts below it. Keep it first.
  struct PhysicsModuleScope {
    PhysicsModuleScope() { InitializePhysicsModule(nullptr); }
  } module;
  physics_test::ScopedPhysics physics;
  physics_test::ScopedPhysicsMessageTable messages{[] { MonoBehaviour::InitializeClass(); }};
  GameScripts scripts;
  game_test::FrameTime time;
  Game_Match_Ball_o* ball = nullptr;
  Game_Match_MatchController_o* controller = nullptr;
  // players[i] and native[i] are the same runner. MakePlayer appends to both, and Retarget and the
  // check in Get() rely on the shared index.
  std::vector<Game_Match_PlayerCharacter_o*> players;
  std::vector<NativePlayer> native;
  NativeBall nativeBall;

  // The order matters: the ball has to exist before the controller is given it, and the
  // controller's fields are filled in before the first player is made and started.
  World() {
    GameObject& controllerObject = scripts.Object("MatchController");
    controller = scripts.Attach<Game_Match_MatchController_o>(controllerObject, "Game.Match", "MatchController");
    controllerObject.Activate();
    GameObject& effect = scripts.Object("BounceEffect");
    AddComponent(effect, kClassIDParticleSystem, nullptr, nullptr);
    effect.Activate();
    GameObject& data = scripts.Object("GameData");
    auto* gameData = scripts.Attach<Game_Shell_GameData_o>(data, "Game.Shell", "GameData");
    auto* competition = reinterpret_cast<Game_Shell_Competition_o*>(travik_object_new(scripts.Class("Game.Shell", "Competition")));
    gameData->CurrentCompetition = competition;
    data.Activate();
    TravikClass* globalsClass = scripts.Class("Game.Match", "MatchGlobals");
    // Run before the write below, so that the class's own initialisers cannot run later and
    // overwrite paused.
    travik::vm::Runtime::RunStaticConstructor(globalsClass);
    static_cast<Game_Match_MatchGlobals_StaticFields*>(globalsClass->staticFields)->paused = false;
    MakeBall();
    GameObject& controls = scripts.Object("PlayerControls");
    auto* records = scripts.Attach<Game_Match_PlayerControls_o>(controls, "Game.Match", "PlayerControls");
    auto** entries = static_cast<Game_Match_PlayerControlsEntry_o**>(TravikArrayElements(records->Records));
    for (int i = 0; i < 5; ++i) {
      entries[i] = reinterpret_cast<Game_Match_PlayerControlsEntry_o*>(travik_object_new(scripts.Class("Game.Match", "PlayerControlsEntry")));
      // A new object holds zero, which is also the first player's index; -1 matches none of the
      // indexes 0 to 21 that MakePlayer hands out. The controlled players get the same value
      // further down.
      entries[i]->PlayerNumber = -1;
    }
    Game_Shell_GameData_CreatePlayerSlots(gameData, nullptr);
    // Set after the slots are created, so the count ends at zero whatever that call leaves in it:
    // both sides are computer players.
    gameData->LocalPlayerCount = 0;
    controller->ball = ball;
    controller->controls = records;
    controller->gameData = gameData;
    controller->controlledPlayers = travik_array_new(travik_class_from_name(travik_get_corlib(), "System", "Int32"), 5);
    for (int i = 0; i < 5; ++i) static_cast<int32_t*>(TravikArrayElements(controller->controlledPlayers))[i] = -1;
    controller->passPreview = -1;
    controller->sideSign = -1;
    for (int i = 0; i < kPlayers; ++i) MakePlayer(i);
  }

  // Each call builds a new shader from the text and a new material on it, which is how the
  // script's ball and the peer's get separate colours. The property name must stay the one
  // MakeBall looks up for colourId.
  Material* TintMaterial() {
    auto* shader = static_cast<Shader*>(ProduceObject(kClassIDShader, 0, kMemBaseObject, CreationMode::Register));
    shader->Reset();
    shader->SetScript(EngineString("Shader \"Bench/Tint\" { Properties { _Color (\"Tint\", Color) = (1, 1, 1, 1) } SubShader { Pass { } } }"));
    return Material::CreateMaterial(shader, 0);
  }

  // The free ball rolling at 10 across the pitch, its two shadows under it.
  void MakeBall() {
    // The centre starts one radius (0.25) above the ground, so the sphere just touches y = 0.
    GameObject& object = scripts.Object("Ball", nullptr, Vector3f(0, 0.25f, 0));
    auto* body = static_cast<Rigidbody*>(AddComponent(object, kClassIDRigidbody, nullptr, nullptr));
    static_cast<SphereCollider*>(AddComponent(object, kClassIDSphereCollider, nullptr, nullptr))->SetRadius(0.25f);
    auto* renderer = static_cast<MeshRenderer*>(AddComponent(object, kClassIDMeshRenderer, nullptr, nullptr));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(TintMaterial()->GetInstanceID(), 0);
    ball = scripts.Attach<Game_Match_Ball_o>(object, "Game.Match", "Ball");
    Transform* shadows[2] = {};
    // The script wants three markers, but only the first two are handed to the peer, since
    // PeerBall moves just those.
    for (int i = 0; i < 3; ++i) {
      GameObject& marker = scripts.Object("BallShadow");
      marker.GetTransform()->SetRotation(Quaternionf(0.7071068f, 0, 0, 0.7071068f));
      (i == 0 ? ball->shadowA : i == 1 ? ball->shadowB : ball->thirdMarker) = W<OrvexEngine_Transform_o>(marker.GetTransform());
      if (i < 2) shadows[i] = marker.GetTransform();
    }
    // The object is activated only when its components and markers are in place, and Start is then
    // called by hand. The velocity is set after that, so nothing in Start can undo it.
    object.Activate();
    Game_Match_Ball_Start(ball, nullptr);
    // The horizontal speed is sqrt(8 * 8 + 6 * 6) = 10.
    body->SetVelocity(Vector3f(8, 0, 6));
    // The peer's ball: the same objects, its own copy of the renderer's material.
    NativeBall& n = nativeBall;
    n.self = object.GetTransform();
    n.shadowA = shadows[0];
    n.shadowB = shadows[1];
    // The same quarter turn the markers were given above; PeerBall writes it back every frame.
    n.restA = n.restB = Quaternionf(0.7071068f, 0, 0, 0.7071068f);
    n.body = body;
    n.material = TintMaterial();
    // Looked up once here, so the peer's frame pays for no string or name lookup.
    n.colourId = OrvexEngine_Shader_PropertyToID(nullptr, travik::vm::String::NewUtf8("_Color"), nullptr);
    n.lastPosition = n.self->GetPosition();
  }

  // A player on an eleven-part rig of boxes running between his home and a point across the pitch.
  void MakePlayer(int index) {
    // Rows run from -22.5 to 22.5 in steps of 4.5. Index 16 gives 16 % 11 = 5, so row 0, and with
    // x = 20 it stands on the second side.
    const float row = static_cast<float>(index % 11) * 4.5f - 22.5f;
    const Vector3f home(index < 11 ? -20.0f : 20.0f, 0, row);
    GameObject& object = scripts.Object("Player", nullptr, home);
    AddComponent(object, kClassIDRigidbody, nullptr, nullptr);
    AddComponent(object, kClassIDAnimator, nullptr, nullptr);
    GameObject& marker = scripts.Object("Marker", &object);
    GameObject& shadow = scripts.Object("MarkerShadow", &marker);
    scripts.Attach<Game_Match_GroundMarker_o>(shadow, "Game.Match", "GroundMarker")->marker = W<OrvexEngine_Transform_o>(marker.GetTransform());
    GameObject& ring = scripts.Object("Ring", &object);
    auto* ringSprite = static_cast<SpriteRenderer*>(AddComponent(ring, kClassIDSpriteRenderer, nullptr, nullptr));
    GameObject& arrow = scripts.Object("Arrow", &object);
    auto* arrowSprite = static_cast<SpriteRenderer*>(AddComponent(arrow, kClassIDSpriteRenderer, nullptr, nullptr));
    arrow.GetTransform()->SetLocalScale(Vector3f(5, 4, 1));
    GameObject& physicsChild = scripts.Object("PhysicsChild", &object);
    auto* capsule = AddComponent(physicsChild, kClassIDCapsuleCollider, nullptr, nullptr);
    GameObject& body = scripts.Object("Body", &object);
    OrvexEngine_Rigidbody_o* bodies[11];
    Rigidbody* chest = nullptr;
    // The slot numbers must agree with the slots table below, where 10 is the chest. That part
    // sits higher than the others, and its body is the one whose height PeerPlayer reads.
    for (int slot = 0; slot < 11; ++slot) {
      GameObject& part = scripts.Object("Part", &body, Vector3f(0, slot == 10 ? 1.25f : 0.95f, 0));
      static_cast<BoxCollider*>(AddComponent(part, kClassIDBoxCollider, nullptr, nullptr))->SetSize(Vector3f(0.2f, 0.2f, 0.2f));
      auto* rb = static_cast<Rigidbody*>(AddComponent(part, kClassIDRigidbody, nullptr, nullptr));
      bodies[slot] = W<OrvexEngine_Rigidbody_o>(rb);
      if (slot == 10) chest = rb;
    }
    // Both feet start 0.1 above the player's origin, the height PeerPlayer settles the lower foot
    // to, so a player standing at y = 0 begins with no correction.
    GameObject& footA = scripts.Object("FootA", &body, Vector3f(-0.1f, 0.1f, 0));
    GameObject& footB = scripts.Object("FootB", &body, Vector3f(0.1f, 0.1f, 0));
    auto* rig = scripts.Attach<Game_Shell_CharacterRig_o>(body, "Game.Shell", "CharacterRig");
    // Pairs each rig field with its slot number, so the loop below can fill all eleven; reordering
    // this list would put bodies on the wrong limbs.
    OrvexEngine_Rigidbody_o** slots[11] = {&rig->pelvis,       &rig->leftThigh,     &rig->leftShin,    &rig->rightThigh,
                                           &rig->rightShin,    &rig->leftUpperArm,  &rig->leftForearm, &rig->rightUpperArm,
                                           &rig->rightForearm, &rig->head,          &rig->chest};
    for (int slot = 0; slot < 11; ++slot) *slots[slot] = bodies[slot];
    rig->FootA = W<OrvexEngine_Transform_o>(footA.GetTransform());
    rig->FootB = W<OrvexEngine_Transform_o>(footB.GetTransform());
    rig->Animator = W<OrvexEngine_Animator_o>(object.QueryComponent<Animator>());
    auto* player = scripts.Attach<Game_Match_PlayerCharacter_o>(object, "Game.Match", "PlayerCharacter");
    player->outfieldModel = rig;
    player->marker = W<OrvexEngine_Transform_o>(marker.GetTransform());
    player->ringObject = W<OrvexEngine_Transform_o>(ring.GetTransform());
    player->arrow = W<OrvexEngine_Transform_o>(arrow.GetTransform());
    player->physicsChild = W<OrvexEngine_Component_o>(capsule);
    player->index = index;
    // Indexes 0 to 10 are team 1 and 11 to 21 team 2; the first of each team (0 and 11) gets role
    // 1, the rest role 3.
    player->team = index < 11 ? 1 : 2;
    player->role = index % 11 == 0 ? 1 : 3;
    player->baseSpeed = 1;
    player->active = true;
    // Walks the tree with an explicit stack and switches on every descendant. The player's own
    // object comes last, through Activate() below, so its parts are already on when it wakes.
    std::vector<Transform*> open{object.GetTransform()};
    while (!open.empty()) {
      Transform* t = open.back();
      open.pop_back();
      for (int i = 0; i < t->GetChildCount(); ++i) {
        t->GetChild(i).GetGameObject().SetActive(true);
        open.push_back(&t->GetChild(i));
      }
    }
    object.Activate();
    Game_Match_PlayerCharacter_Start(player, nullptr);
    // Written after Start, like the position below, so Start cannot replace it. PeerPlayer turns
    // by a fixed 10 degrees a frame, so change the two together.
    player->turnRate = 10;
    player->position.x = home.x;
    player->position.y = home.y;
    player->position.z = home.z;
    players.push_back(player);

    NativePlayer n;
    n.self = object.GetTransform();
    n.model = body.GetTransform();
    n.marker = marker.GetTransform();
    n.footA = footA.GetTransform();
    n.footB = footB.GetTransform();
    n.upper = chest;
    n.ring = ringSprite;
    n.arrow = arrowSprite;
    n.position = n.home = home;
    // The far end mirrors x and takes half of z with its sign turned: home (-20, 0, -22.5) gives
    // (20, 0, 11.25). No end of a run is ever at the origin.
    n.away = Vector3f(-home.x, 0, -home.z * 0.5f);
    n.target = n.away;
    native.push_back(n);
  }

  // Both sides give each runner who reached his target the other end of his run.
  void Retarget() {
    // Handles both sides whichever frame is running. A side that is not being stepped keeps its
    // position, so a second look at it changes nothing once its new target is set.
    for (int i = 0; i < kPlayers; ++i) {
      Game_Match_PlayerCharacter_o* p = players[static_cast<size_t>(i)];
      const NativePlayer& n = native[static_cast<size_t>(i)];
      const float dx = p->target.x - p->position.x, dz = p->target.z - p->position.z;
      // The limit is on the squared distance, so a runner turns within 1 unit of his end. The zero
      // test catches a script player who has not been given a target yet; he is sent to away
      // first.
      if (dx * dx + dz * dz < 1.0f || (p->target.x == 0 && p->target.z == 0)) {
        // True when the end he has just reached is away, so home is next. The small tolerance
        // allows for the script having rewritten its target.
        const bool towardHome = std::fabs(p->target.x - n.away.x) < 0.01f && std::fabs(p->target.z - n.away.z) < 0.01f;
        const Vector3f next = towardHome ? n.home : n.away;
        p->target.x = next.x;
        p->target.y = 0;
        p->target.z = next.z;
      }
      NativePlayer& m = native[static_cast<size_t>(i)];
      const float ex = m.target.x - m.position.x, ez = m.target.z - m.position.z;
      // An exact comparison is enough here: PeerPlayer only clamps x to 53 and zeroes y, and both
      // ends lie at x = 20 or -20 with y = 0, so the target is still a plain copy.
      if (ex * ex + ez * ez < 1.0f) m.target = (m.target == m.away) ? m.home : m.away;
    }
  }

  // The updates are called directly rather than through engine messages, so the time measured is
  // the scripts' own work plus the clock step and Retarget, which PeerFrame pays for too.
  void OursFrame() {
    time.Step();
    Retarget();
    for (Game_Match_PlayerCharacter_o* player : players) Game_Match_PlayerCharacter_Update(player, nullptr);
    Game_Match_Ball_Update(ball, nullptr);
  }

  void PeerFrame() {
    time.Step();
    Retarget();
    // Read after time.Step(), so it is this frame's delta. The ball's position is also taken once,
    // before PeerBall can lift it to the floor.
    const float dt = GetTimeManager().GetDeltaTime();
    const Vector3f ballAt = nativeBall.self->GetPosition();
    for (NativePlayer& n : native) PeerPlayer(n, dt, ballAt);
    PeerBall(dt);
  }

  // The running player's frame: timers, the pitch clamp, the transform, the turn, settling and the
  // eased step toward the target, facing the target, the marker and the ring of a computer player.
  static void PeerPlayer(NativePlayer& n, float dt, const Vector3f& ballAt) {
    n.actionTimer += dt;
    n.positioningTimer += dt;
    n.blinkTimer += dt;
    // Only x is limited; z is left as it is.
    n.position.x = std::clamp(n.position.x, -53.0f, 53.0f);
    n.target.x = std::clamp(n.target.x, -53.0f, 53.0f);
    // The transform receives the position reached at the end of the previous frame. The chest and
    // feet read below therefore belong to that position, and this frame's step shows only in the
    // next one.
    n.self->SetPosition(n.position);
    while (std::fabs(n.facing - n.targetAngle) > 180 && n.facing > 0) n.facing -= 360;
    while (std::fabs(n.facing - n.targetAngle) > 180 && n.facing < 0) n.facing += 360;
    // The loops above bring facing within half a turn of the target, so the short way round is
    // taken. From 170 toward -175, facing becomes -190, the gap is 15 and the turn goes to -180;
    // the next frame's gap of 5 is closed exactly.
    const float gap = n.targetAngle - n.facing;
    if (std::fabs(gap) >= 10) n.facing += gap > 0 ? 10 : -10;
    else n.facing = n.targetAngle;
    // targetAngle is measured from the x axis, while a yaw of zero looks along z; the 90 converts.
    // A target straight along +z gives -90, hence a yaw of 0.
    n.model->SetRotation(EulerToQuaternion(Vector3f(0, (n.facing + 90) / kDegrees, 0), kOrderZXY));
    const float upper = n.upper->GetPosition().y;
    // A chest below 0.5 is raised toward 0.5; otherwise the lower foot is brought to 0.1. Half the
    // error is removed per frame: a lower foot at 0.16 gives -0.06, so y drops by 0.03.
    const float correction = upper < 0.5f ? 0.5f - upper : 0.1f - std::min(n.footA->GetPosition().y, n.footB->GetPosition().y);
    n.position.y += correction * 0.5f;
    const float dx = n.target.x - n.position.x, dz = n.target.z - n.position.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    // The cutoff also keeps the division by distance below away from zero.
    if (distance <= 0.25f) {
      n.moving = false;
      n.speed = 0;
    } else {
      n.direction = Vector3f(dx / distance, 0, dz / distance);
      if (n.animState != 1) n.animState = 1;
      // Eases toward 0.18 units a frame, closing a fifth of the gap each time: from rest 0.036,
      // then 0.0648, and so on.
      n.speed = (0.18f + 4 * n.speed) / 5;
      n.position.x += n.direction.x * n.speed;
      n.position.z += n.direction.z * n.speed;
      if (n.speed > distance) n.position = n.target;
      n.actionTimer = 0;
      n.moving = true;
    }
    n.target.y = 0;
    const Vector3f face = n.moving ? n.target : ballAt;
    // Worked out from the position after the step, but used by the turn at the top of the next
    // frame. The minus sign is there because a positive yaw turns from z toward x, against the
    // sense of atan2.
    n.targetAngle = -std::atan2(face.z - n.position.z, face.x - n.position.x) * kDegrees;
    n.marker->SetPosition(Vector3f(n.position.x, 0.01f, n.position.z));
    // These four calls are made every frame though their values never change. They are part of the
    // work being compared, so hoisting them out would make the peer cheaper and shift the ratio.
    n.ring->SetEnabled(false);
    n.arrow->SetEnabled(false);
    n.ring->SetColor(ColorRGBAf(1, 1, 1, 1));
    n.arrow->SetColor(ColorRGBAf(1, 1, 1, 1));
  }

  // The free ball's frame: its body, the floor, the shadows, the speed, the tint and fade of its
  // material, the predicted track and the last position.
  void PeerBall(float dt) {
    NativeBall& n = nativeBall;
    n.timeSinceKick += dt;
    if (n.body->GetIsKinematic()) n.body->SetIsKinematic(false);
    Vector3f at = n.self->GetPosition();
    // Only a ball below the floor is written back; in the usual case the transform is just read.
    if (at.y < 0) {
      at.y = 0;
      n.self->SetPosition(at);
    }
    n.shadowA->SetPosition(Vector3f(at.x, 0.05f, at.z));
    n.shadowA->SetRotation(n.restA);
    n.shadowB->SetPosition(Vector3f(at.x, 0.05f, at.z));
    n.shadowB->SetRotation(n.restB);
    const Vector3f velocity = n.body->GetVelocity();
    n.horizontalSpeed = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    n.tint = n.horizontalSpeed > 50 ? ColorRGBAf(0.9f, 0.3f, 0.3f, 1) : ColorRGBAf(1, 1, 1, 1);
    ColorRGBAf colour = n.material->GetColor(n.colourId);
    // Closes 8 percent of the gap to the tint each frame: red going from 1 toward 0.9 is 0.992
    // after one frame.
    colour.r += (n.tint.r - colour.r) * 0.08f;
    colour.g += (n.tint.g - colour.g) * 0.08f;
    colour.b += (n.tint.b - colour.b) * 0.08f;
    // Alpha is set outright, not eased: zero up to a speed of 2, full from 22, and 0.05 * 10 - 0.1
    // = 0.4 at the launch speed.
    colour.a = std::clamp(0.05f * n.horizontalSpeed - 0.1f, 0.0f, 1.0f);
    n.material->SetColor(n.colourId, colour);
    n.path[0] = Vector3f(at.x, 0, at.z);
    // A straight line at constant velocity, with a fixed sixtieth of a second rather than dt. At
    // (8, 0, 6) the last point lies about 7.87 in x and 5.9 in z ahead.
    const Vector3f step(velocity.x / 60, 0, velocity.z / 60);
    for (size_t i = 1; i < n.path.size(); ++i) n.path[i] = n.path[i - 1] + step;
    n.lastPosition = n.self->GetPosition();
  }
};

World& Get() {
  // Built on the first call, which therefore also pays for the check below; later calls return the
  // same world with its runners wherever the last frame left them.
  static World* world = [] {
    auto* made = new World;  // kept for the process: the runtime does not start twice
    // These frames are both the warm-up and the test of equality. The two counts must be the same,
    // since each side advances only in its own frames.
    for (int i = 0; i < 120; ++i) made->OursFrame();
    for (int i = 0; i < 120; ++i) made->PeerFrame();
    // The peer is the same arithmetic: after as many frames its runners stand where the scripts' do.
    for (int i = 0; i < kPlayers; ++i) {
      const auto& ours = made->players[static_cast<size_t>(i)]->position;
      const Vector3f& peer = made->native[static_cast<size_t>(i)].position;
      // Only x and z are compared; the height is left out. A mismatch ends the program, because a
      // ratio against a peer doing different work would mean nothing.
      if (std::fabs(ours.x - peer.x) > 1e-3f || std::fabs(ours.z - peer.z) > 1e-3f) {
        std::fprintf(stderr, "match_bodies_bench: the peer's player %d is at (%g, %g), the script's at (%g, %g)\n", i, peer.x, peer.z, ours.x, ours.z);
        std::exit(1);
      }
    }
    return made;
  }();
  return *world;
}

// Times nine samples and returns the middle one, so a few disturbed samples do not move the
// result. The value is for kFramesPerSample frames, not one, which cancels out in a ratio.
template <class Body>
double MedianSeconds(Body body) {
  std::vector<double> times;
  for (int i = 0; i < 9; ++i) {
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFramesPerSample; ++frame) body();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Takes its own measurements instead of using the reporter's. The two sides of a pair run back to
// back, so a slow drift in the machine's speed weighs on both and mostly drops out of their ratio.
void PrintPairedRatios(const RatioReporter&) {
  World& w = Get();
  std::vector<double> ratios;
  for (int pair = 0; pair < 9; ++pair) {
    const double ours = MedianSeconds([&] { w.OursFrame(); });
    const double peer = MedianSeconds([&] { w.PeerFrame(); });
    ratios.push_back(ours / peer);
  }
  double median = 0, low = 0, high = 0;
  MedianAndRange(ratios, &median, &low, &high, nullptr);
  // The heap the scripts take per frame once warm (the state-name texts are looked up, not made).
  const uint64_t before = travik_gc_get_allocated_bytes();
  // Only script frames run between the two readings. The average hides small amounts: a single
  // 60-byte object in 600 frames shows as 0.1, and a total under 30 bytes prints as 0.0.
  for (int frame = 0; frame < 600; ++frame) w.OursFrame();
  const double perFrame = static_cast<double>(travik_gc_get_allocated_bytes() - before) / 600.0;
  std::printf("\n22 players and the ball per frame through their scripts against the same arithmetic written natively (time of ours over the peer's; aim at most 1.5)\n");
  std::printf("  %-44s median %.2f (min %.2f, max %.2f, %zu pairs)\n", "PlayerCharacter and Ball updates", median, low, high, ratios.size());
  std::printf("  %-44s %.1f bytes per frame (aim 0)\n", "managed heap once warm", perFrame);
}

// Get() stays outside the timed loop, so building the world and its 240 checking frames are not
// counted. One item is one whole frame.
void OursBench(benchmark::State& state) {
  World& w = Get();
  for (auto _ : state) w.OursFrame();
  state.SetItemsProcessed(int64_t(state.iterations()));
}

// Runs on the same world as OursBench, and carries on from the peer's own runner state.
void PeerBench(benchmark::State& state) {
  World& w = Get();
  for (auto _ : state) w.PeerFrame();
  state.SetItemsProcessed(int64_t(state.iterations()));
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before anything that calls Get(), since the world needs a running engine, and it
  // stays in scope until the ratios have been printed.
  EngineBenchmarkScope engine;
  benchmark::RegisterBenchmark("ours/players_22_and_ball", OursBench)->Unit(benchmark::kMicrosecond)->UseRealTime();
  benchmark::RegisterBenchmark("peer/native_arithmetic", PeerBench)->Unit(benchmark::kMicrosecond)->UseRealTime();
  return RunBenchmarksAndPrintRatios(argc, argv, PrintPairedRatios);
}
