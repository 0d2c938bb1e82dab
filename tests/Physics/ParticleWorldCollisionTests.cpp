// The particle collision module in world mode against the real physics kit: particles falling among box
// colliders swept every frame, their bounces, damping, kills and "OnParticleCollision" pairs run against
// tests/Particles/particle_model.py (which finds the boxes' faces by its own slab test); and the same
// world stepped in jobs, for the thread checker.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "Particles/ParticleModelSupport.h"
#include "Particles/ParticleTestSupport.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Physics/PrimitiveColliders.h"

namespace {

using namespace particles_test;

// Every "OnParticleCollision" a transform's game object receives: (receiver, argument) game objects.
std::vector<std::pair<int32_t, int32_t>>& ParticleMessagesHeard() {
  // The list is a function-local static because the message handler is a free function with no
  // fixture to reach. It outlives each test, so SetUp and every frame of the test clear it first.
  static std::vector<std::pair<int32_t, int32_t>> heard;
  return heard;
}

// The cast to Component relies on the handler being registered for transforms only. A missing game
// object is recorded as ID 0 instead of being dropped, so the list keeps one entry per message and
// the test can match neighbouring entries.
void HearParticleCollision(Object* receiver, int32_t, MessageData* data) {
  auto* from = static_cast<Component*>(receiver)->GetGameObjectPtr();
  auto* other = static_cast<GameObject*>(data->pointerValue);
  ParticleMessagesHeard().push_back({from != nullptr ? from->GetInstanceID() : 0, other != nullptr ? other->GetInstanceID() : 0});
}

class ParticleWorldCollision : public ::testing::Test {
 protected:
  void SetUp() override {
    // This has to be read before ParticleSystem::InitializeClass runs. A manager that already
    // exists is neither initialized here nor cleaned up in TearDown.
    m_OwnsManager = GetParticleSystemManagerPtr() == nullptr;
    GameObject::InitializeMessageIdentifiers();
    Rigidbody::InitializeClass();
    Collider::InitializeClass();
    if (m_OwnsManager) ParticleSystem::InitializeClass();
    GameObject::RegisterMessageHandler(kClassIDTransform, Messages::kOnParticleCollision, &HearParticleCollision,
                                       Messages::kOnParticleCollision.parameterType);
    GameObject::InitializeMessageHandlers();
    ParticleMessagesHeard().clear();
  }
  void TearDown() override {
    // Objects go in reverse order of creation, so a system is destroyed before the boxes made
    // ahead of it, and all of them go before CleanupClass.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
    if (m_OwnsManager) ParticleSystem::CleanupClass();
    GameObject::InitializeMessageIdentifiers();
    GameObject::InitializeMessageHandlers();
  }
  GameObject& Object(const char* name, const Vector3f& position) {
    GameObject* object = CreateGameObject(name);
    object->GetTransform()->SetLocalPosition(position);
    object->Activate();
    m_Objects.push_back(object);
    return *object;
  }
  // A box collider; the case learns its centre, half extents and instance ID.
  void AddBox(ModelCase& c, const Vector3f& centre, const Vector3f& size) {
    // The object keeps its default rotation and scale, so the case can describe the box by centre
    // and half size alone. The floor, centre y -1 and size 12 by 1 by 12, gets half extents 6,
    // 0.5, 6 and a top face at y -0.5.
    GameObject& object = Object("box", centre);
    auto* box = static_cast<BoxCollider*>(AddComponent(object, kClassIDBoxCollider, nullptr, nullptr));
    box->SetSize(size);
    const int32_t id = box->GetInstanceID();
    // A float holds every integer up to 2^24 exactly, while 16777217 would round to 16777216 and
    // name another body. The fatal assertion leaves only AddBox, before the box is recorded in the
    // case.
    ASSERT_LT(std::abs(id), 1 << 24) << "the model reads IDs as floats";
    c.collision.boxes.push_back({centre.x, centre.y, centre.z, size.x * 0.5f, size.y * 0.5f, size.z * 0.5f,
                                 static_cast<float>(id)});
  }
  ParticleSystem& MakeSystem(const ModelCase& c) {
    GameObject& object = Object(c.name, Vector3f(c.position[0], c.position[1], c.position[2]));
    auto* system = static_cast<ParticleSystem*>(AddComponent(object, kClassIDParticleSystem, nullptr, nullptr));
    system->StopAndClear();
    system->Settings().playOnAwake = false;
    Configure(*system, c);
    return *system;
  }
  // Both halves of the update run in one call, so whatever the test reads after Frame belongs to a
  // finished frame.
  static void Frame(float dt) {
    GetParticleSystemManagerPtr()->BeginUpdateAll(dt);
    GetParticleSystemManagerPtr()->EndUpdateAll();
  }

  // As a fixture member the physics world is built before SetUp and destroyed after TearDown, so
  // it is still there while the colliders are being destroyed.
  physics_test::ScopedPhysics physics;
  std::vector<GameObject*> m_Objects;
  bool m_OwnsManager = false;
};

// Each row appends one case to a single JSON array: its settings, the particles after every frame,
// then the events and pair counts. The model runs once at the end over all rows, so its output
// covers them together.
TEST_F(ParticleWorldCollision, BouncesKillsAndMessagePairsMatchTheNumpyModel) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  struct Row {
    const char* name;
    float bounce[2], dampen[2], energy[2];
    float minKillSpeed;
  };
  const Row rows[] = {
      {"world-elastic", {1, 1}, {0, 0}, {0, 0}, 0.0f},
      {"world-random-bounce-dampen-and-kill-speed", {0.2f, 0.9f}, {0.0f, 0.4f}, {0, 0}, 2.0f},
      {"world-energy-loss", {0.8f, 0.8f}, {0.1f, 0.1f}, {0.3f, 0.6f}, 0.0f},
  };
  std::string json = "[";
  for (const Row& row : rows) {
    ModelCase c{.name = row.name};
    c.shape = kShapeSphere;
    c.radius = 0.3f;
    c.speed[0] = 1.0f;
    c.speed[1] = 5.0f;
    c.lifetime[0] = 1.5f;
    c.lifetime[1] = 3.0f;
    c.rate = 25.0f;
    c.gravityModifier = 1.0f;
    c.moveWithTransform = false;
    c.position[1] = 2.0f;
    c.dt = 0.05f;
    // 40 frames of 0.05 make 2 seconds. With lifetimes from 1.5 to 3, particles born early can die
    // of age during the run while others last to its end.
    c.frames = 40;
    c.collision.enabled = true;
    for (int k = 0; k < 2; ++k) {
      c.collision.bounce[k] = row.bounce[k];
      c.collision.dampen[k] = row.dampen[k];
      c.collision.energy[k] = row.energy[k];
    }
    c.collision.minKillSpeed = row.minKillSpeed;
    // A floor, a wall on each side and a block below the emitter: bodies of their own, one ID each.
    AddBox(c, Vector3f(0, -1, 0), Vector3f(12, 1, 12));
    AddBox(c, Vector3f(3.5f, 1, 0), Vector3f(1, 6, 12));
    AddBox(c, Vector3f(-3.5f, 1, 0), Vector3f(1, 6, 12));
    AddBox(c, Vector3f(0.2f, 0.25f, 0.4f), Vector3f(1, 0.5f, 1));
    ParticleSystem& system = MakeSystem(c);
    json += json.size() > 1 ? "," : "";
    InitialModule probe;  // the world's gravity as the initial module sees it
    probe.gravityModifier = 1.0f;
    AppendCase(json, c, probe.GetGravity(system.Settings(), system.State()));
    // These two lists are built beside the main string because the particles are written frame by
    // frame, and both lists follow only once that array is closed.
    std::string events = "[", pairs = "[";
    system.Play(true);
    const int32_t own = system.GetGameObject().GetInstanceID();
    int hits = 0;
    for (int frame = 0; frame < c.frames; ++frame) {
      ParticleMessagesHeard().clear();
      Frame(c.dt);
      if (frame) json += ",";
      AppendParticles(json, system.Particles());
      const ParticleArrays& p = system.Particles();
      // There are two event buffers, and this takes the one that is not current: with index 1
      // current, buffer 0 is read. A frame without events still adds an empty list, which keeps
      // the lists in step with the frames.
      const auto& sent = p.collisionEvents[(p.currentCollisionEvents + 1) % 2];
      events += frame ? ",[" : "[";
      for (size_t e = 0; e < sent.size(); ++e) events += (e ? "," : "") + std::to_string(sent[e].bodyInstanceID);
      events += "]";
      hits += static_cast<int>(sent.size());
      // Each pair: the system hears the body's object, then the body's object hears the system.
      int count = 0;
      for (size_t h = 0; h < ParticleMessagesHeard().size(); ++h) {
        // Only entries heard by this system start a pair. With the system as 40 and a box as 12,
        // the entries (40, 12) and (12, 40) count once: the second is checked as the neighbour and
        // then skipped here.
        if (ParticleMessagesHeard()[h].first != own) continue;
        ++count;
        // This must stop the test before the next line indexes one past the current entry.
        ASSERT_LT(h + 1, ParticleMessagesHeard().size());
        EXPECT_EQ(ParticleMessagesHeard()[h + 1], std::make_pair(ParticleMessagesHeard()[h].second, own));
      }
      pairs += (frame ? "," : "") + std::to_string(count);
    }
    // Without this check, a run in which nothing was hit could agree with the model and prove
    // nothing about collisions.
    EXPECT_GT(hits, 20) << row.name << ": the run collides";
    // The bracket closes the particle array, and the case then gets one zero wind time per frame.
    // The outer lists in events and pairs are still open and are closed two lines below.
    json += "],\"windTimes\":[";
    for (int frame = 0; frame < c.frames; ++frame) json += frame ? ",0" : "0";
    json += "],\"eventsOut\":" + events + "],\"pairsOut\":" + pairs + "]}";
  }
  json += "]";
  std::string path;
  ASSERT_TRUE(python_reference::WriteTempFile(json, &path));
  std::string output;
  const bool ok = RunModel("particle_model.py", path, &output);
  // The file is removed before the result is checked, so a failed model run leaves no temporary
  // file behind.
  unlink(path.c_str());
  EXPECT_TRUE(ok) << output;
}

}  // namespace
