// The mesh collider: which kit mesh it uses under which scale, the combinations it refuses and how they
// are reported, the readable-mesh retry, and that no cooked kit mesh outlives its use.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Platform/Physics3D/KitMeshes.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"

namespace {

using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;

constexpr char kMovingBody[] =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Orvex 5.\n"
    "If you want to use a non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody component.";
constexpr char kTrigger[] =
    "Non-convex MeshCollider cannot be used as a trigger in Orvex 5.\n"
    "If you want to use this mesh as a trigger you have to make the MeshCollider convex.";
constexpr char kConcaveTrigger[] = "Triggers on concave MeshColliders are not supported";
constexpr char kNotReadable[] =
    "This MeshCollider requires the mesh to be marked as readable in order to be usable with the given transform.";

void RegisterMeshCollider() { MeshCollider::InitializeClass(); }

class ScopedPhysicsModule {
 public:
  ScopedPhysicsModule() { InitializePhysicsModule(nullptr); }
  ~ScopedPhysicsModule() { CleanupPhysicsModule(nullptr); }
};

class MeshColliderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (GameObject* gameObject : objects) DestroyObjectImmediate(gameObject, true);
    for (Mesh* mesh : meshes) DestroySingleObject(mesh);
  }
  Mesh& Cube(const char* name = "Cube") {
    auto* mesh = static_cast<Mesh*>(ProduceObject(kClassIDMesh, 0, kMemBaseObject, CreationMode::Register));
    meshes.push_back(mesh);
    mesh->SetName(name);
    std::vector<Vector3f> v;
    for (int i = 0; i < 8; ++i) v.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    mesh->SetVertices(v.data(), uint32_t(v.size()));
    const int32_t faces[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                             2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    mesh->SetSubMeshCount(1, false);
    EXPECT_TRUE(mesh->SetTriangles(faces, 36, 0));
    return *mesh;
  }
  GameObject* Object(const char* name, Transform* parent = nullptr) {
    GameObject* gameObject = CreateGameObject(name);
    if (parent != nullptr)
      gameObject->GetTransform()->SetParent(parent, false);
    else
      objects.push_back(gameObject);
    gameObject->Activate();
    return gameObject;
  }
  MeshCollider* AddCollider(GameObject& gameObject, Mesh& mesh, bool convex = false) {
    auto* collider = static_cast<MeshCollider*>(AddComponent(gameObject, kClassIDMeshCollider, nullptr, nullptr));
    if (convex) collider->SetConvex(true);
    collider->SetSharedMesh(mesh.GetInstanceID());
    return collider;
  }
  // A child turned about Z under a parent stretched along Y: a skewed world scale.
  GameObject* Skewed(const char* name) {
    GameObject* parent = Object("Stretched");
    parent->GetTransform()->SetLocalScale({1, 3, 1});
    GameObject* child = Object(name, parent->GetTransform());
    const float half = 0.3926991f;  // 45 degrees
    child->GetTransform()->SetLocalRotation(Quaternionf(0, 0, std::sin(half), std::cos(half)));
    return child;
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& r : reports.Reports()) out.push_back(r.message);
    return out;
  }

  physics_test::ScopedPhysicsMessageTable messages{&RegisterMeshCollider};
  ScopedJobSystem jobs{0};
  ReportRecorder reports;
  ScopedPhysics physics;
  ScopedPhysicsModule module;
  std::vector<GameObject*> objects;
  std::vector<Mesh*> meshes;
};

TEST_F(MeshColliderTest, ScaleChoosesSharedOrCookedMesh) {
  struct Case {
    const char* name;
    Vector3f scale;
    bool skewed;
    bool convex;
    bool shared;
    kit3d::Vec3 meshScale;
  };
  const Case cases[] = {
      {"uniform", {2, 2, 2}, false, false, true, {2, 2, 2}},
      {"non-uniform without rotation", {1, 2, 3}, false, false, true, {1, 2, 3}},
      {"convex non-uniform", {1, 2, 3}, false, true, true, {1, 2, 3}},
      {"mirrored", {-1, 2, 3}, false, false, false, {1, 1, 1}},
      {"skewed parent", {1, 1, 1}, true, false, false, {1, 1, 1}},
      {"skewed convex", {1, 1, 1}, true, true, false, {1, 1, 1}},
  };
  Mesh& mesh = Cube();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* gameObject = c.skewed ? Skewed(c.name) : Object(c.name);
    if (!c.skewed) gameObject->GetTransform()->SetLocalScale(c.scale);
    MeshCollider* collider = AddCollider(*gameObject, mesh, c.convex);
    ASSERT_NE(collider->GetShape(), nullptr);
    const kit3d::Geometry& geometry = collider->GetShape()->getGeometry();
    EXPECT_EQ(geometry.type, c.convex ? kit3d::GeometryType::kConvexMesh : kit3d::GeometryType::kTriangleMesh);
    EXPECT_EQ(collider->SharesCollisionMesh(), c.shared);
    EXPECT_EQ(geometry.mesh == mesh.GetSharedCollisionMesh(c.convex), c.shared);
    EXPECT_FLOAT_EQ(geometry.size.x, c.meshScale.x);
    EXPECT_FLOAT_EQ(geometry.size.y, c.meshScale.y);
    EXPECT_FLOAT_EQ(geometry.size.z, c.meshScale.z);
  }
  // The cooked triangles carry the skew: a corner lies where the Transform puts it, less the rotation.
  GameObject* skewed = Skewed("corner");
  MeshCollider* collider = AddCollider(*skewed, mesh);
  ASSERT_NE(collider->GetShape(), nullptr);
  const auto* cooked = static_cast<const kit3d::TriangleMesh*>(collider->GetShape()->getGeometry().mesh);
  const Matrix3x3f m = skewed->GetTransform()->GetWorldScaleMatrix3x3();
  bool found = false;
  for (uint32_t i = 0; i < cooked->getNbVertices(); ++i) {
    const kit3d::Vec3 p = cooked->getVertices()[i];
    const Vector3f e = m.MultiplyVector3(Vector3f(0.5f, 0.5f, 0.5f));
    found |= std::fabs(p.x - e.x) < 1e-5f && std::fabs(p.y - e.y) < 1e-5f && std::fabs(p.z - e.z) < 1e-5f;
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(MeshColliderTest, RefusalsAreReportedOnceAtTheNextFixedStep) {
  Mesh& mesh = Cube("Rock");
  GameObject* moving = Object("Moving");
  Rigidbody* body = static_cast<Rigidbody*>(AddComponent(*moving, kClassIDRigidbody, nullptr, nullptr));
  MeshCollider* onBody = AddCollider(*moving, mesh);
  EXPECT_EQ(onBody->GetShape(), nullptr);
  onBody->ForceRecreate();  // a second refusal before the step keeps one entry

  GameObject* triggerObject = Object("Trigger");
  MeshCollider* trigger = AddCollider(*triggerObject, mesh, true);
  ASSERT_NE(trigger->GetShape(), nullptr);
  trigger->Collider::SetIsTrigger(true);  // as a loaded file may have it
  trigger->SetConvex(false);              // refused: a trigger stays convex
  EXPECT_TRUE(trigger->GetConvex());
  EXPECT_NE(trigger->GetShape(), nullptr);
  EXPECT_EQ(reports.Count(kConcaveTrigger), 1);
  // Forcing the loaded combination: non-convex with the trigger flag.
  GameObject* loaded = Object("Loaded");
  MeshCollider* loadedTrigger = static_cast<MeshCollider*>(AddComponent(*loaded, kClassIDMeshCollider, nullptr, nullptr));
  loadedTrigger->Collider::SetIsTrigger(true);
  loadedTrigger->SetSharedMesh(mesh.GetInstanceID());
  EXPECT_EQ(loadedTrigger->GetShape(), nullptr);

  EXPECT_EQ(reports.Count(std::string(kMovingBody) + " Scene hierarchy path \"Moving\" Mesh asset path \"\" Mesh name \"Rock\""), 0);
  physics.manager->FixedUpdate();
  physics.manager->FixedUpdate();
  EXPECT_EQ(reports.Count(std::string(kMovingBody) + " Scene hierarchy path \"Moving\" Mesh asset path \"\" Mesh name \"Rock\""), 1);
  EXPECT_EQ(reports.Count(std::string(kTrigger) + " Scene hierarchy path \"Loaded\" Mesh asset path \"\" Mesh name \"Rock\""), 1);

  // A shape made after all takes the collider out of the list before the step reports it.
  body->SetIsKinematic(true);
  onBody->ForceRecreate();
  ASSERT_NE(onBody->GetShape(), nullptr);
  EXPECT_EQ(onBody->GetShape()->getGeometryType(), kit3d::GeometryType::kTriangleMesh);
  body->SetIsKinematic(false);
  onBody->ForceRecreate();
  EXPECT_EQ(onBody->GetShape(), nullptr);
  body->SetIsKinematic(true);
  onBody->ForceRecreate();
  physics.manager->FixedUpdate();
  EXPECT_EQ(reports.Count(std::string(kMovingBody) + " Scene hierarchy path \"Moving\" Mesh asset path \"\" Mesh name \"Rock\""), 1);

  // A refused collider destroyed before the step leaves nothing behind in the list.
  GameObject* doomed = Object("Doomed");
  AddComponent(*doomed, kClassIDRigidbody, nullptr, nullptr);
  AddCollider(*doomed, mesh);
  objects.erase(std::find(objects.begin(), objects.end(), doomed));
  DestroyObjectImmediate(doomed, true);
  physics.manager->FixedUpdate();
  for (const std::string& e : Errors()) EXPECT_EQ(e.find("\"Doomed\""), std::string::npos) << e;
}

TEST_F(MeshColliderTest, ConcaveTriggerIsRefusedEitherWay) {
  Mesh& mesh = Cube();
  MeshCollider* concave = AddCollider(*Object("Concave"), mesh);
  concave->SetIsTrigger(true);
  EXPECT_FALSE(concave->GetIsTrigger());
  MeshCollider* convex = AddCollider(*Object("Convex"), mesh, true);
  convex->SetIsTrigger(true);
  EXPECT_TRUE(convex->GetIsTrigger());
  EXPECT_EQ(reports.Count(kConcaveTrigger), 1);
}

TEST_F(MeshColliderTest, UnreadableMeshUnderSkewRetriesOnEachMove) {
  Mesh& mesh = Cube();
  mesh.m_IsReadable = false;
  GameObject* skewed = Skewed("Skewed");
  MeshCollider* collider = AddCollider(*skewed, mesh);
  EXPECT_EQ(collider->GetShape(), nullptr);
  EXPECT_EQ(reports.Count(kNotReadable), 1);
  skewed->GetTransform()->SetLocalPosition({1, 0, 0});
  EXPECT_EQ(reports.Count(kNotReadable), 2);
  EXPECT_EQ(collider->GetShape(), nullptr);
  // Turned back square, the shared mesh serves and the next move makes the shape.
  skewed->GetTransform()->SetLocalRotation(Quaternionf(0, 0, 0, 1));
  EXPECT_NE(collider->GetShape(), nullptr);
  EXPECT_TRUE(collider->SharesCollisionMesh());
}

TEST_F(MeshColliderTest, MeshWithoutPrimitivesGivesNoShapeAndNoMessage) {
  auto* mesh = static_cast<Mesh*>(ProduceObject(kClassIDMesh, 0, kMemBaseObject, CreationMode::Register));
  meshes.push_back(mesh);
  const Vector3f v[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh->SetVertices(v, 3);
  mesh->SetSubMeshCount(2, false);
  MeshCollider* collider = AddCollider(*Object("Empty"), *mesh);
  EXPECT_EQ(collider->GetShape(), nullptr);
  physics.manager->FixedUpdate();
  EXPECT_TRUE(Errors().empty());
}

// Every cooked kit mesh is freed once nothing uses it, whatever path the collider took.
TEST_F(MeshColliderTest, NoCookedMeshOutlivesItsUse) {
  const uint32_t before = kit3d::GetLiveMeshCount();
  {
    Mesh& mesh = Cube();
    GameObject* parent = Object("Parent");
    parent->GetTransform()->SetLocalScale({1, 3, 1});
    GameObject* child = Object("Child", parent->GetTransform());
    MeshCollider* collider = AddCollider(*child, mesh);
    const Quaternionf turned(0, 0, std::sin(0.3926991f), std::cos(0.3926991f));
    // A turn alone leaves the geometry as it is; the scale changes after it choose the kit mesh.
    for (int i = 0; i < 5; ++i) {
      child->GetTransform()->SetLocalRotation(turned);
      child->GetTransform()->SetLocalScale({1, 1.5f, 1});
      ASSERT_NE(collider->GetShape(), nullptr);
      EXPECT_FALSE(collider->SharesCollisionMesh());
      child->GetTransform()->SetLocalScale({1, 1.25f, 1});  // skewed again: a new cooked mesh in its place
      EXPECT_FALSE(collider->SharesCollisionMesh());
      child->GetTransform()->SetLocalRotation(Quaternionf(0, 0, 0, 1));
      child->GetTransform()->SetLocalScale({1, 1, 1});
      EXPECT_TRUE(collider->SharesCollisionMesh());
      child->GetTransform()->SetLocalScale({-1, 2, 1});  // mirrored: cooked again
      EXPECT_FALSE(collider->SharesCollisionMesh());
      child->GetTransform()->SetLocalScale({1, 1, 1});
      EXPECT_TRUE(collider->SharesCollisionMesh());
    }
    // The shared meshes and at most the live shape's own.
    EXPECT_LE(kit3d::GetLiveMeshCount(), before + 2);
    // Refusals of cooked meshes: skewed on a moving body, again and again.
    child->GetTransform()->SetLocalRotation(turned);
    child->GetTransform()->SetLocalScale({1, 1.5f, 1});
    AddComponent(*parent, kClassIDRigidbody, nullptr, nullptr);
    for (int i = 0; i < 5; ++i) collider->ForceRecreate();
    EXPECT_EQ(collider->GetShape(), nullptr);
    for (int i = 0; i < 5; ++i) child->GetTransform()->SetLocalPosition({float(i), 0, 0});
    EXPECT_LE(kit3d::GetLiveMeshCount(), before + 1);
    // Convex and cooked, then the mesh deleted under the shape.
    collider->SetConvex(true);
    ASSERT_NE(collider->GetShape(), nullptr);
    meshes.clear();
    DestroySingleObject(&mesh);
    EXPECT_EQ(collider->GetShape(), nullptr);
    EXPECT_EQ(kit3d::GetLiveMeshCount(), before);
    AddCollider(*Object("Other"), Cube("Other"))->GetShape();
    child->GetTransform()->SetLocalPosition({9, 0, 0});
  }
  for (GameObject* gameObject : objects) DestroyObjectImmediate(gameObject, true);
  objects.clear();
  for (Mesh* mesh : meshes) DestroySingleObject(mesh);
  meshes.clear();
  EXPECT_EQ(kit3d::GetLiveMeshCount(), before);
}

// Switching the body's kind makes its concave mesh colliders again: a moving body refuses them, a
// kinematic one takes them, a child's collider on the body included.
TEST_F(MeshColliderTest, SwitchingTheBodysKindRemakesItsConcaveColliders) {
  Mesh& mesh = Cube("Rock");
  GameObject* moving = Object("Moving");
  auto* body = static_cast<Rigidbody*>(AddComponent(*moving, kClassIDRigidbody, nullptr, nullptr));
  MeshCollider* onBody = AddCollider(*moving, mesh);
  MeshCollider* onChild = AddCollider(*Object("Child", moving->GetTransform()), mesh);
  MeshCollider* convex = AddCollider(*Object("Convex", moving->GetTransform()), mesh, true);
  ASSERT_EQ(onBody->GetShape(), nullptr);
  ASSERT_EQ(onChild->GetShape(), nullptr);
  ASSERT_NE(convex->GetShape(), nullptr);
  for (int round = 0; round < 2; ++round) {
    body->SetIsKinematic(true);
    ASSERT_NE(onBody->GetShape(), nullptr) << round;
    EXPECT_EQ(onBody->GetShape()->getGeometryType(), kit3d::GeometryType::kTriangleMesh);
    EXPECT_NE(onChild->GetShape(), nullptr) << round;
    EXPECT_NE(convex->GetShape(), nullptr) << round;
    body->SetIsKinematic(false);
    EXPECT_EQ(onBody->GetShape(), nullptr) << round;
    EXPECT_EQ(onChild->GetShape(), nullptr) << round;
    EXPECT_NE(convex->GetShape(), nullptr) << round;
  }
}

// A mesh collider added beside a mesh filter takes the filter's mesh, and only when it has none.
TEST_F(MeshColliderTest, ResetTakesTheMeshFiltersMesh) {
  Mesh& mesh = Cube("Filtered");
  GameObject* gameObject = Object("Filtered");
  auto* filter = static_cast<MeshFilter*>(AddComponent(*gameObject, kClassIDMeshFilter, nullptr, nullptr));
  filter->SetSharedMesh(mesh.GetInstanceID());
  auto* collider = static_cast<MeshCollider*>(AddComponent(*gameObject, kClassIDMeshCollider, nullptr, nullptr));
  EXPECT_EQ(collider->GetSharedMesh(), mesh.GetInstanceID());
  ASSERT_NE(collider->GetShape(), nullptr);
  EXPECT_FALSE(collider->GetConvex());
  // A collider with a mesh of its own keeps it.
  Mesh& other = Cube("Other");
  collider->SetSharedMesh(other.GetInstanceID());
  collider->Reset();
  EXPECT_EQ(collider->GetSharedMesh(), other.GetInstanceID());
  // Without a filter the mesh stays empty.
  auto* bare = static_cast<MeshCollider*>(AddComponent(*Object("Bare"), kClassIDMeshCollider, nullptr, nullptr));
  EXPECT_EQ(bare->GetSharedMesh(), 0);
}

}  // namespace
