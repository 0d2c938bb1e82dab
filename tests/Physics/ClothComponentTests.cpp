// The cloth component: its setters' checks and messages, why a cloth cannot be built, and a cloth on a
// skinned renderer stepped by the late-frame hook, whose drawn vertices are the solver's particles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Platform/Physics3D/KitCloth.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Settings/TimeManager.h"

// Named: the tests of this folder may share a unit.
namespace cloth_component_test {

using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;

// Ten vertices a side give 100 vertices, 81 cells and 162 triangles, and at 0.1 spacing the grid
// spans 0.9 along x and z. The tests derive their expected counts from this, so a change here
// moves them all together.
constexpr int kSide = 10;
constexpr float kSpacing = 0.1f;
// The distance that the free particles may move from their skinned positions. The hang test needs
// it above 0.2, since it expects the lowest vertex to pass that depth.
constexpr float kFree = 0.3f;

// Ties the module's set-up and clean-up to a scope, so that a failed assertion that leaves a test
// early still cleans up.
class ScopedPhysicsModule {
 public:
  ScopedPhysicsModule() { InitializePhysicsModule(nullptr); }
  ~ScopedPhysicsModule() { CleanupPhysicsModule(nullptr); }
};

// A time manager on a clock the test moves, in its slot while in scope.
class ScopedTime {
 public:
  // The clock starts at 100 and is installed before the reset, so the reset reads the test's
  // clock. The lambda captures nothing and can reach s_Now because that is static.
  ScopedTime() : time(kMemBaseObject, CreationMode::Register) {
    s_Now = 100.0;
    time.SetClock([] { return s_Now; });
    time.ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, &time);
  }
  // The slot is emptied in the destructor's body, which runs before the member is destroyed, so
  // the slot does not keep a pointer to a dead manager.
  ~ScopedTime() { SetManagerInContext(kManagerSlotTimeManager, nullptr); }
  // Moves the clock first and updates second: the update has to find the new time to see the
  // seconds that passed.
  void Advance(double seconds) {
    s_Now += seconds;
    time.Update();
  }
  TimeManager time;

 private:
  // Shared by all instances, as the clock function has no instance to read from. The constructor
  // sets it again, so one test's time does not leak into the next.
  static inline double s_Now = 0.0;
};

// The scoped members are built in the order declared and destroyed in reverse, so the module is
// cleaned up while the physics still stands and the job system outlives both. TearDown runs before
// any of them goes, which is what lets it destroy components and step the hook.
class ClothComponentTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateBehaviourManagers(); }
  // The kit cloths go with their components, before the kit; the emptied cloth scene goes with the next
  // late-frame step.
  void TearDown() override {
    // Objects go before the meshes, because their renderers refer to those meshes by instance ID.
    for (GameObject* gameObject : objects) DestroyObjectImmediate(gameObject, true);
    for (Mesh* mesh : meshes) DestroySingleObject(mesh);
    // With every cloth gone, this one call is what releases the scene; without it the expectation
    // below would find the empty scene still there.
    PhysicsLateFrameHook();
    EXPECT_EQ(Cloth::GetExistingClothScene(), nullptr);
    DestroyBehaviourManagers();
  }
  // A flat grid in the x-z plane, two triangles a cell; degenerate adds one triangle (5, 5, 9).
  Mesh& Grid(bool degenerate = false) {
    // Makes and records a mesh of one submesh. Vertex i lies at column i % 10 and row i / 10,
    // which the tests use to work back from an index to a rest position.
    auto* mesh = static_cast<Mesh*>(ProduceObject(kClassIDMesh, 0, kMemBaseObject, CreationMode::Register));
    meshes.push_back(mesh);
    std::vector<Vector3f> v;
    for (int z = 0; z < kSide; ++z)
      for (int x = 0; x < kSide; ++x) v.push_back({x * kSpacing, 0.0f, z * kSpacing});
    mesh->SetVertices(v.data(), uint32_t(v.size()));
    std::vector<int32_t> t;
    for (int z = 0; z + 1 < kSide; ++z)
      for (int x = 0; x + 1 < kSide; ++x) {
        // For x = 2 and z = 1 the corners are a = 12, b = 13, c = 22 and d = 23, giving the
        // triangles (12, 13, 22) and (13, 23, 22). They share the edge b-c and wind the same way.
        const int32_t a = z * kSide + x, b = a + 1, c = a + kSide, d = c + 1;
        t.insert(t.end(), {a, b, c, b, d, c});
      }
    // Vertex 5 appears twice, so the triangle has no area. It adds three indices, 489 instead of
    // 486, and no vertex.
    if (degenerate) t.insert(t.end(), {5, 5, 9});
    mesh->SetSubMeshCount(1, false);
    // An EXPECT, as the fatal ASSERT macros can only be used in functions that return void.
    EXPECT_TRUE(mesh->SetTriangles(t.data(), uint32_t(t.size()), 0));
    return *mesh;
  }
  // Creates an active object and leaves its destruction to TearDown. A test must not destroy it
  // itself, or TearDown would use a dangling pointer.
  GameObject& Object(const char* name) {
    GameObject* gameObject = CreateGameObject(name);
    objects.push_back(gameObject);
    gameObject->Activate();
    return *gameObject;
  }
  SkinnedMeshRenderer& AddRenderer(GameObject& gameObject, Mesh* mesh) {
    auto* renderer =
        static_cast<SkinnedMeshRenderer*>(AddComponent(gameObject, kClassIDSkinnedMeshRenderer, nullptr, nullptr));
    if (mesh != nullptr) renderer->SetMesh(mesh->GetInstanceID());
    return *renderer;
  }
  // Adding the component already tries to build the cloth, so a renderer with its mesh has to be
  // in place first if the test wants a kit cloth straight away.
  Cloth& AddCloth(GameObject& gameObject) {
    return *static_cast<Cloth*>(AddComponent(gameObject, kClassIDCloth, nullptr, nullptr));
  }
  ScopedJobSystem jobs{1};
  ScopedPhysics physics;
  ScopedPhysicsModule module;
  ScopedTime time;
  std::vector<GameObject*> objects;
  std::vector<Mesh*> meshes;
};

// Runs each setter through a table: the value set, the value read back and the message expected.
// No mesh is given, so this covers the component's own fields without a built cloth.
TEST_F(ClothComponentTest, SettersReportAndReplaceValuesOutOfRange) {
  Cloth& cloth = AddCloth(Object("Cloth"));
  // The lambdas in the table capture nothing and so convert to these plain function pointers. The
  // integer solver frequency passes through float both ways, which is exact for the small values
  // used.
  struct Case {
    const char* name;
    void (*set)(Cloth&, float);
    float (*get)(const Cloth&);
    float value;
    float stored;
    const char* message;  // null: accepted silently
  };
  const Case cases[] = {
      {"friction", [](Cloth& c, float v) { c.SetFriction(v); }, [](const Cloth& c) { return c.GetFriction(); }, 1.5f,
       1.0f, "value must be smaller than or equal to 1"},
      {"friction", [](Cloth& c, float v) { c.SetFriction(v); }, [](const Cloth& c) { return c.GetFriction(); }, -0.2f,
       0.0f, "value must be greater than or equal to 0"},
      {"bending", [](Cloth& c, float v) { c.SetBendingStiffness(v); },
       [](const Cloth& c) { return c.GetBendingStiffness(); }, 1.0f, 1.0f, nullptr},
      {"bending", [](Cloth& c, float v) { c.SetBendingStiffness(v); },
       [](const Cloth& c) { return c.GetBendingStiffness(); }, 0.0f, 0.0f, nullptr},
      {"stretching", [](Cloth& c, float v) { c.SetStretchingStiffness(v); },
       [](const Cloth& c) { return c.GetStretchingStiffness(); }, 1.0f, 1.0f, nullptr},
      {"stretching", [](Cloth& c, float v) { c.SetStretchingStiffness(v); },
       [](const Cloth& c) { return c.GetStretchingStiffness(); }, 2.0f, 1.0f, "value must be smaller than or equal to 1"},
      {"damping", [](Cloth& c, float v) { c.SetDamping(v); }, [](const Cloth& c) { return c.GetDamping(); }, 3.0f,
       1.0f, "value must be smaller than or equal to 1"},
      {"mass scale", [](Cloth& c, float v) { c.SetCollisionMassScale(v); },
       [](const Cloth& c) { return c.GetCollisionMassScale(); }, -1.0f, 0.0f, "value must be greater than or equal to 0"},
      {"mass scale", [](Cloth& c, float v) { c.SetCollisionMassScale(v); },
       [](const Cloth& c) { return c.GetCollisionMassScale(); }, 7.0f, 7.0f, nullptr},
      {"sleep", [](Cloth& c, float v) { c.SetSleepThreshold(v); }, [](const Cloth& c) { return c.GetSleepThreshold(); },
       -0.5f, 0.0f, "value must be greater than or equal to 0"},
      {"solver", [](Cloth& c, float v) { c.SetSolverFrequency(uint32_t(v)); },
       [](const Cloth& c) { return float(c.GetSolverFrequency()); }, 0.0f, 1.0f,
       "value must be greater than or equal to 1"},
  };
  for (const Case& c : cases) {
    // A new recorder for each case, so that the count below covers this one call and not the
    // reports of earlier rows.
    ReportRecorder reports;
    c.set(cloth, c.value);
    EXPECT_EQ(c.get(cloth), c.stored) << c.name << " " << c.value;
    const std::vector<physics_test::Report> seen = reports.Reports();
    if (c.message == nullptr) {
      EXPECT_TRUE(seen.empty()) << c.name << " " << c.value;
    } else {
      // Fatal, because the next lines read the first element and an empty list would be indexed
      // out of range.
      ASSERT_EQ(seen.size(), 1u) << c.name << " " << c.value;
      EXPECT_EQ(seen[0].message, c.message);
      // The mode is a set of flags, so the error bits are masked out and compared rather than the
      // whole value.
      EXPECT_EQ(seen[0].mode & kLogModeError, kLogModeError);
    }
  }
  {
    // Zero stiffness is reported and replaced by a positive one.
    ReportRecorder reports;
    // Kept out of the table because the replacement is checked only as positive, not as an exact
    // number. Bending stiffness differs: its row above accepts 0 silently.
    cloth.SetStretchingStiffness(0.0f);
    EXPECT_EQ(reports.Count("value must be greater than 0"), 1);
    EXPECT_GT(cloth.GetStretchingStiffness(), 0.0f);
  }
  // Reset puts the scalars back and keeps the lists.
  cloth.GetCoefficients().push_back({0.5f, 0.25f});
  cloth.Reset();
  EXPECT_EQ(cloth.GetFriction(), 0.5f);
  EXPECT_EQ(cloth.GetSolverFrequency(), 120u);
  EXPECT_EQ(cloth.GetWorldVelocityScale(), 0.5f);
  EXPECT_EQ(cloth.GetCoefficients().size(), 1u);
}

// Three failures, each in its own block with its own recorder: no renderer, a mesh without
// triangles, and a cloth with every particle pinned. The first two are met while building from
// scratch, the last on a rebuild.
TEST_F(ClothComponentTest, AClothThatCannotBeBuiltSaysWhyAndStaysWithoutKitCloth) {
  constexpr char kNoRenderer[] = "Cannot initialize Cloth: Missing SkinnedMeshRenderer component";
  constexpr char kNoMesh[] = "Cannot initialize Cloth: Unable to extract collision mesh";
  constexpr char kAllFixed[] = "All cloth particles are fixed so the Cloth component is not initialized";
  {
    // Adding a cloth adds its renderer too: only a cloth without a game object has none.
    auto* cloth = static_cast<Cloth*>(ProduceObject(kClassIDCloth, 0, kMemBaseObject, CreationMode::Register));
    ReportRecorder reports;
    cloth->Create();
    EXPECT_EQ(reports.Count(kNoRenderer), 1);
    EXPECT_EQ(cloth->GetKitCloth(), nullptr);
    // This cloth belongs to no game object, so TearDown would not reach it.
    DestroySingleObject(cloth);
  }
  {
    GameObject& gameObject = Object("Empty mesh");
    // Vertices without triangles: nothing to extract.
    auto* empty = static_cast<Mesh*>(ProduceObject(kClassIDMesh, 0, kMemBaseObject, CreationMode::Register));
    meshes.push_back(empty);
    const Vector3f points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    empty->SetVertices(points, 3);
    AddRenderer(gameObject, empty);
    ReportRecorder reports;
    Cloth& cloth = AddCloth(gameObject);
    // Adding the component may try to build more than once, so the count is kept as a baseline and
    // the later check asks for exactly one more.
    const int built = reports.Count(kNoMesh);
    EXPECT_GE(built, 1);
    EXPECT_EQ(cloth.GetKitCloth(), nullptr);
    EXPECT_EQ(cloth.GetMeshVertexCount(), 0u);
    // The count stays 0, so every skin update builds and reports again.
    std::vector<Vector3f> none(1);
    // One element is enough to pass a valid pointer; the mesh behind this cloth still yields no
    // particles.
    cloth.SetUpSkinnedBuffers(none.data(), nullptr, nullptr, sizeof(Vector3f));
    EXPECT_EQ(reports.Count(kNoMesh), built + 1);
  }
  {
    GameObject& gameObject = Object("Pinned");
    AddRenderer(gameObject, &Grid());
    Cloth& cloth = AddCloth(gameObject);
    ASSERT_NE(cloth.GetKitCloth(), nullptr);
    // A maximum distance of 0 pins a particle. The records exist because the first build filled
    // them, hence the fatal check before this loop.
    for (ClothConstrainCoefficients& c : cloth.GetCoefficients()) c = {0.0f, 0.0f};
    ReportRecorder reports;
    // Changed records take effect on a build, and switching the component off and on forces one.
    cloth.SetEnabled(false);
    cloth.SetEnabled(true);
    EXPECT_EQ(reports.Count(kAllFixed), 1);
    // Unlike the setters' reports, this one carries no error bits: a fully pinned cloth is
    // reported, but not as an error.
    EXPECT_EQ(reports.Reports()[0].mode & kLogModeError, 0);
    EXPECT_EQ(cloth.GetKitCloth(), nullptr);
  }
}

// Follows one cloth through build, disable, enable and release of the scene. No two grid vertices
// coincide, so welding must leave all 100 as particles.
TEST_F(ClothComponentTest, BuildingWeldsDropsDegenerateTrianglesAndFreesUnconstrainedParticles) {
  GameObject& gameObject = Object("Cloth");
  SkinnedMeshRenderer& renderer = AddRenderer(gameObject, &Grid(true));
  Cloth& cloth = AddCloth(gameObject);
  ASSERT_NE(cloth.GetKitCloth(), nullptr);
  EXPECT_EQ(renderer.GetCloth(), &cloth);
  EXPECT_EQ(cloth.GetParticleCount(), uint32_t(kSide * kSide));
  // 2 x 9 x 9 x 3 = 486 indices: the extra triangle (5, 5, 9) would have made it 489.
  EXPECT_EQ(cloth.GetTriangles().size(), size_t(2 * (kSide - 1) * (kSide - 1) * 3));
  ASSERT_EQ(cloth.GetCoefficients().size(), size_t(kSide * kSide));
  // The largest float stands for no limit on the distance. Index 7 is just one of the records that
  // the build filled in.
  EXPECT_EQ(cloth.GetCoefficients()[7].maxDistance, 3.4028235e38f);
  EXPECT_FALSE(cloth.HasFixedParticles());
  EXPECT_EQ(Cloth::GetExistingClothScene()->getNbCloths(), 1u);
  // Disabling releases the kit cloth and the renderer's link; enabling builds a new one and fades in.
  cloth.SetEnabled(false);
  EXPECT_EQ(cloth.GetKitCloth(), nullptr);
  EXPECT_EQ(renderer.GetCloth(), nullptr);
  EXPECT_EQ(Cloth::GetExistingClothScene()->getNbCloths(), 0u);
  cloth.SetEnabled(true);
  ASSERT_NE(cloth.GetKitCloth(), nullptr);
  EXPECT_EQ(renderer.GetCloth(), &cloth);
  // The weight starts again at 0 after enabling, so the drawn vertices do not jump to the
  // simulated ones.
  EXPECT_EQ(cloth.GetBlendWeight(), 0.0f);
  // The late-frame hook releases the scene once it holds no cloth.
  cloth.SetEnabled(false);
  // The scene outlives its last cloth until this call, which is why it was still there to be asked
  // for a count of 0 above.
  PhysicsLateFrameHook();
  EXPECT_EQ(Cloth::GetExistingClothScene(), nullptr);
}

// Reads a position out of the renderer's raw bytes: vertex i starts at i times the stride, with
// its position first. The copy avoids reading a float vector through a byte pointer that may not
// be aligned for it.
Vector3f VertexAt(const SkinnedMeshRenderer& renderer, uint32_t i) {
  Vector3f v;
  std::memcpy(&v, renderer.GetSkinnedVertices().data() + size_t(i) * size_t(renderer.GetSkinnedVertexStride()), sizeof v);
  return v;
}

TEST_F(ClothComponentTest, ASkinnedRenderersDrawnVerticesAreTheSolversParticles) {
  GameObject& gameObject = Object("Cloth");
  SkinnedMeshRenderer& renderer = AddRenderer(gameObject, &Grid());
  Cloth& cloth = AddCloth(gameObject);
  ASSERT_NE(cloth.GetKitCloth(), nullptr);
  // The first ten particles, the row at z = 0, are pinned; the other 90 may move 0.3 from their
  // skinned positions.
  for (int p = 0; p < kSide * kSide; ++p) cloth.GetCoefficients()[p] = {p < kSide ? 0.0f : kFree, 3.4028235e38f};
  // The rebuild picks up the records just written and restarts the fade-in, so the first frames
  // below are blended.
  cloth.SetEnabled(false);
  cloth.SetEnabled(true);
  ASSERT_NE(cloth.GetKitCloth(), nullptr);
  EXPECT_TRUE(cloth.HasFixedParticles());

  // Maps a mesh vertex to its particle. The loop goes through it rather than assuming that both
  // are in the same order.
  const std::vector<uint16_t> remap(cloth.GetVertexRemap().begin(), cloth.GetVertexRemap().end());
  ASSERT_EQ(remap.size(), size_t(kSide * kSide));
  float lowest = 0.0f;
  // 90 frames of 1/60 s make 1.5 s, enough for the fade-in to end and the free part to fall. Each
  // frame moves the clock before the late update and the hook.
  for (int frame = 0; frame < 90; ++frame) {
    time.Advance(1.0 / 60.0);
    GetLateBehaviourManager().Update();
    PhysicsLateFrameHook();
    ASSERT_EQ(renderer.GetSkinnedVertices().size(), size_t(renderer.GetSkinnedVertexStride()) * remap.size());
    // While the weight is below 1 the drawn vertices are a blend and do not equal the particles,
    // so those frames are not compared.
    if (cloth.GetBlendWeight() != 1.0f) continue;
    kit3d::ClothParticle* particles = cloth.GetKitCloth()->lockParticleData();
    ASSERT_NE(particles, nullptr);
    for (uint32_t i = 0; i < remap.size(); ++i) {
      const Vector3f v = VertexAt(renderer, i);
      const kit3d::Vec3& p = particles[remap[i]].pos;
      // Exact equality on purpose: at full weight the positions are to be the solver's own floats,
      // so no tolerance is allowed.
      ASSERT_TRUE(v.x == p.x && v.y == p.y && v.z == p.z) << "frame " << frame << " vertex " << i;
    }
    // Pairs with the lock above and comes before the next frame steps the cloth.
    cloth.GetKitCloth()->unlockParticleData();
  }
  // Without this the test could pass having compared nothing, since each frame below full weight
  // is skipped.
  ASSERT_EQ(cloth.GetBlendWeight(), 1.0f);
  ASSERT_FALSE(renderer.GetSkinnedVertices().empty());
  // The fixed edge stays on its skinned positions, the rest hangs within its distance.
  for (uint32_t i = 0; i < remap.size(); ++i) {
    // For i = 37 the column is 7 and the row 3, so the rest position is (0.7, 0, 0.3).
    const Vector3f rest((i % kSide) * kSpacing, 0.0f, (i / kSide) * kSpacing);
    const Vector3f v = VertexAt(renderer, i);
    const float d = Magnitude(v - rest);
    if (i < uint32_t(kSide))
      EXPECT_LT(d, 1e-5f) << i;
    else
      EXPECT_LE(d, kFree + 1e-3f) << i;
    lowest = std::min(lowest, v.y);
  }
  // A lower bound on the sag, so that a cloth that never moved, and so kept within every distance,
  // still fails.
  EXPECT_LT(lowest, -0.2f);
  // The stored bounds are the drawn vertices'.
  const AABB& box = renderer.GetStoredAABB();
  EXPECT_NEAR(box.GetMin().y, lowest, 1e-5f);
}

// The colliders handed to the kit: distinct spheres first, a pair of one collider with itself one sphere
// and no capsule, a pair with a missing member only the other sphere, then two spheres per capsule.
TEST_F(ClothComponentTest, SpherePairsAndCapsulesBecomeTheKitsSpheresAndCapsules) {
  GameObject& gameObject = Object("Cloth");
  AddRenderer(gameObject, &Grid());
  Cloth& cloth = AddCloth(gameObject);
  // Places a sphere collider on an object of its own and hands back a reference by instance ID,
  // the form that the cloth's lists store.
  auto sphere = [this](const char* name, const Vector3f& at, float radius) {
    GameObject& holder = Object(name);
    holder.GetTransform()->SetPosition(at);
    auto* collider = static_cast<SphereCollider*>(AddComponent(holder, kClassIDSphereCollider, nullptr, nullptr));
    collider->SetRadius(radius);
    return SphereColliderRef(collider->GetInstanceID());
  };
  const SphereColliderRef a = sphere("A", {1, 0, 0}, 0.5f), b = sphere("B", {0, 2, 0}, 0.25f);
  GameObject& capsuleHolder = Object("Capsule");
  capsuleHolder.GetTransform()->SetPosition({0, 0, 3});
  auto* capsule = static_cast<CapsuleCollider*>(AddComponent(capsuleHolder, kClassIDCapsuleCollider, nullptr, nullptr));
  capsule->SetRadius(0.2f);
  capsule->SetHeight(2.0f);
  // Direction 0 lays the capsule along x, so its two end spheres differ in x alone.
  capsule->SetDirection(0);
  cloth.GetSphereColliders().push_back({a, a});
  cloth.GetSphereColliders().push_back({a, b});
  // B is already in the list from the pair before, so this pair adds neither a sphere nor a
  // capsule. The distinct spheres stay A and B, and the capsule's two ends bring the count to 4.
  cloth.GetSphereColliders().push_back({SphereColliderRef(0), b});
  cloth.GetCapsuleColliders().push_back(CapsuleColliderRef(capsule->GetInstanceID()));
  // The colliders were added after the first build, so the cloth is built again to take them in.
  cloth.SetEnabled(false);
  cloth.SetEnabled(true);
  ASSERT_NE(cloth.GetKitCloth(), nullptr);
  // Fatal, as the loop below indexes four spheres.
  ASSERT_EQ(cloth.GetCollisionSphereCount(), 4u);
  const kit3d::ClothSphere* spheres = cloth.GetCollisionSpheres();
  struct Expected {
    Vector3f centre;
    float radius;
  };
  // The capsule's ends lie half its inner length (2 - 2 x 0.2) either side of its centre along x.
  const Expected expected[] = {{{1, 0, 0}, 0.5f}, {{0, 2, 0}, 0.25f}, {{0.8f, 0, 3}, 0.2f}, {{-0.8f, 0, 3}, 0.2f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(spheres[i].pos.x, expected[i].centre.x, 1e-5f) << i;
    EXPECT_NEAR(spheres[i].pos.y, expected[i].centre.y, 1e-5f) << i;
    EXPECT_NEAR(spheres[i].pos.z, expected[i].centre.z, 1e-5f) << i;
    EXPECT_NEAR(spheres[i].radius, expected[i].radius, 1e-6f) << i;
  }
  EXPECT_EQ(cloth.GetKitCloth()->getNbCollisionSpheres(), 4u);
  // The pair (a, b) and the capsule.
  EXPECT_EQ(cloth.GetKitCloth()->getNbCollisionCapsules(), 2u);
}

// A root scaled by 2 doubles the motion radii; swapping the renderer's mesh rebuilds the cloth at the next
// skin update and starts its particle records afresh.
TEST_F(ClothComponentTest, ScaleWidensMotionRadiiAndANewMeshRebuilds) {
  GameObject& gameObject = Object("Cloth");
  gameObject.GetTransform()->SetLocalScale({2, 2, 2});
  SkinnedMeshRenderer& renderer = AddRenderer(gameObject, &Grid());
  Cloth& cloth = AddCloth(gameObject);
  // Particle 0 is pinned and the others get 2.0, so a doubled radius is 4 while the pinned one
  // stays at 0 x 2 = 0.
  for (int p = 0; p < kSide * kSide; ++p) cloth.GetCoefficients()[p] = {p == 0 ? 0.0f : 2.0f, 3.4028235e38f};
  cloth.SetEnabled(false);
  cloth.SetEnabled(true);
  ASSERT_NE(cloth.GetKitCloth(), nullptr);
  std::vector<Vector3f> vertices(size_t(kSide * kSide), Vector3f(0, 0, 0));
  // The constraints are read back after a skin update, with the skinned positions handed in here.
  cloth.SetUpSkinnedBuffers(vertices.data(), nullptr, nullptr, sizeof(Vector3f));
  std::vector<kit3d::ClothParticleMotionConstraint> motion(size_t(kSide * kSide));
  ASSERT_EQ(cloth.GetKitCloth()->getNbMotionConstraints(), uint32_t(kSide * kSide));
  ASSERT_TRUE(cloth.GetKitCloth()->getMotionConstraints(motion.data()));
  EXPECT_EQ(motion[0].radius, 0.0f);
  EXPECT_EQ(motion[1].radius, 4.0f);
  EXPECT_EQ(motion[kSide * kSide - 1].radius, 4.0f);

  // This grid also has 100 vertices, so the rebuild cannot depend on a different vertex count.
  Mesh& other = Grid(true);
  renderer.SetMesh(other.GetInstanceID());
  cloth.SetUpSkinnedBuffers(vertices.data(), nullptr, nullptr, sizeof(Vector3f));
  ASSERT_NE(cloth.GetKitCloth(), nullptr);
  ASSERT_EQ(cloth.GetCoefficients().size(), size_t(kSide * kSide));
  // Record 1 held 2.0 for the old mesh; the largest float shows that it was made anew. Likewise
  // the pin on particle 0 is gone below.
  EXPECT_EQ(cloth.GetCoefficients()[1].maxDistance, 3.4028235e38f);
  EXPECT_FALSE(cloth.HasFixedParticles());
}

// Particle records replaced after the build (as a load may do) by fewer constrain nothing past their end,
// and vertices written once are not written again until the renderer hands in others.
TEST_F(ClothComponentTest, RecordsAndBuffersReplacedAfterTheBuildAreNotReadPastOrWrittenTwice) {
  GameObject& gameObject = Object("Cloth");
  AddRenderer(gameObject, &Grid());
  Cloth& cloth = AddCloth(gameObject);
  ASSERT_NE(cloth.GetKitCloth(), nullptr);
  dynamic_array<ClothConstrainCoefficients> few(kMemTempAlloc);
  // One record for 100 particles: index 0 gets a radius of 0.5, and from index 1 on the motion
  // constraints must fall back to the largest float.
  few.push_back({0.5f, 0.0f});
  cloth.GetCoefficients() = std::move(few);
  std::vector<Vector3f> vertices(size_t(kSide * kSide), Vector3f(0, 0, 0));
  cloth.SetUpSkinnedBuffers(vertices.data(), vertices.data(), nullptr, sizeof(Vector3f));
  std::vector<kit3d::ClothParticleMotionConstraint> motion(size_t(kSide * kSide));
  ASSERT_TRUE(cloth.GetKitCloth()->getMotionConstraints(motion.data()));
  EXPECT_EQ(motion[0].radius, 0.5f);
  EXPECT_EQ(motion[1].radius, 3.4028235e38f);
  cloth.CompleteSimulation();
  // Assigning the same number of elements keeps the vector's storage, so the pointer handed in
  // earlier stays valid. The sevens are a marker that a second write would overwrite.
  vertices.assign(vertices.size(), Vector3f(7, 7, 7));
  cloth.CompleteSimulation();
  EXPECT_EQ(vertices[0], Vector3f(7, 7, 7));
}

// The cloth scene goes with the kit it was made of: the next kit's first cloth makes a new one.
TEST(ClothScene, GoesWithThePhysicsClass) {
  CreateBehaviourManagers();
  ScopedJobSystem jobs{1};
  // Made in the first round and used again in the second, so it has to outlive the first round's
  // physics and is destroyed after the loop.
  Mesh* mesh = nullptr;
  for (int round = 0; round < 2; ++round) {
    // Declared inside the loop, so that the physics is torn down at the end of each round and made
    // afresh for the next.
    ScopedPhysics physics;
    if (mesh == nullptr) {
      mesh = static_cast<Mesh*>(ProduceObject(kClassIDMesh, 0, kMemBaseObject, CreationMode::Register));
      const Vector3f points[4] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
      mesh->SetVertices(points, 4);
      const int32_t triangles[6] = {0, 1, 2, 1, 3, 2};
      mesh->SetSubMeshCount(1, false);
      ASSERT_TRUE(mesh->SetTriangles(triangles, 6, 0));
    }
    GameObject* gameObject = CreateGameObject("Cloth");
    gameObject->Activate();
    static_cast<SkinnedMeshRenderer*>(AddComponent(*gameObject, kClassIDSkinnedMeshRenderer, nullptr, nullptr))
        ->SetMesh(mesh->GetInstanceID());
    auto* cloth = static_cast<Cloth*>(AddComponent(*gameObject, kClassIDCloth, nullptr, nullptr));
    EXPECT_NE(cloth->GetKitCloth(), nullptr) << round;
    ASSERT_NE(Cloth::GetExistingClothScene(), nullptr) << round;
    // A count of 1 in the second round shows a scene holding just the new cloth.
    EXPECT_EQ(Cloth::GetExistingClothScene()->getNbCloths(), 1u) << round;
    // The emptied scene would wait for the next late-frame step; the kit goes first.
    DestroyObjectImmediate(gameObject, true);
  }
  // This test does not call the late-frame hook, so the scene can only have gone with the physics.
  EXPECT_EQ(Cloth::GetExistingClothScene(), nullptr);
  DestroySingleObject(mesh);
  DestroyBehaviourManagers();
}

}  // namespace cloth_component_test
