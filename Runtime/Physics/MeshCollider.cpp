/*
 * Turns a mesh into a kit shape and keeps that shape in step with the convex and trigger settings,
 * the Transform and the attached Rigidbody. Setters and loading lead to CreateShape, which asks
 * GetCollisionMesh for a kit mesh and either builds a shape or files a deferred report; scale
 * changes go through UpdateGeometry, which edits the shape in place. GetCollisionMesh also sets
 * m_SharesCollisionMesh, which ReleaseOwned reads, so no other GetCollisionMesh call may come
 * between the two. Deleting the mesh runs Cleanup, while modifying it only sets a dirty flag.
 */
#include "Runtime/Physics/MeshCollider.h"

#include <cmath>

#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/CollisionMeshData.h"
#include "Runtime/Physics/KitConversions.h"
#include "Runtime/Physics/Rigidbody.h"

namespace {

constexpr char kConcaveTrigger[] = "Triggers on concave MeshColliders are not supported";
constexpr char kMovingBodyRefusal[] =
    "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported in Orvex 5.\n"
    "If you want to use a non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody component.";
constexpr char kTriggerRefusal[] =
    "Non-convex MeshCollider cannot be used as a trigger in Orvex 5.\n"
    "If you want to use this mesh as a trigger you have to make the MeshCollider convex.";
constexpr char kNotReadable[] =
    "This MeshCollider requires the mesh to be marked as readable in order to be usable with the given transform.";
constexpr char kScaleFailed[] = "Setting scale failed, ignoring request. Please check all scaling axes are non-zero.";

constexpr float kSkewTolerance = 0.01f;

void HandleMeshDelete(Object* receiver, int32_t, MessageData*) { static_cast<MeshCollider*>(receiver)->Cleanup(); }
// The shape is not rebuilt here; the flag lets a later SetSharedMesh call with the same ID get
// past its early return.
void HandleMeshModified(Object* receiver, int32_t, MessageData*) { static_cast<MeshCollider*>(receiver)->MarkMeshDirty(); }

void ReleaseKitMesh(const void* kitMesh) {
  IPhysics* physics = GetIPhysics();
  if (kitMesh != nullptr && physics != nullptr) physics->ReleasePhysicsObject(const_cast<void*>(kitMesh));
}

// Expands along the first row. GetCollisionMesh needs only the sign: a diagonal of (-2, 1, 1)
// gives -2, a mirrored scale.
float Determinant(const Matrix3x3f& m) {
  return m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
         m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
         m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
}

bool IsNonUniform(const Transform& transform) {
  Vector3f position;
  Quaternionf rotation;
  return (transform.GetPositionRotationAndScaleBits(position, rotation) & kNonUniformScaleTransform) != 0;
}

}  // namespace

MeshCollider::MeshCollider(MemLabel label, CreationMode mode) : Collider(label, mode) {}

MeshCollider::~MeshCollider() {
  // A collider destroyed without its release step must not leave the manager a dangling report.
  if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->UnlinkDeferredReport(m_Report);
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(MeshCollider)

void MeshCollider::InitializeClass() {
  GameObject::RegisterMessageHandler(kClassIDMeshCollider, Messages::kOnDidModifyMeshDelete, &HandleMeshDelete,
                                     kClassIDMesh);
  GameObject::RegisterMessageHandler(kClassIDMeshCollider, Messages::kOnDidModifyMesh, &HandleMeshModified,
                                     kMessageParamNone);
}

void MeshCollider::ReleaseBeforeDestroy() {
  // The user node and the report are members that outside lists may still link to, so both are
  // taken out before the object goes away.
  m_MeshUser.Clear();
  if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->UnlinkDeferredReport(m_Report);
  Super::ReleaseBeforeDestroy();
}

void MeshCollider::Reset() {
  Super::Reset();
  GameObject* gameObject = GetGameObjectPtr();
  // An already assigned mesh is kept; only an empty slot takes over the MeshFilter's mesh.
  if (gameObject != nullptr && m_Mesh.GetInstanceID() == 0) {
    if (auto* filter = gameObject->QueryComponent<MeshFilter>()) {
      const int32_t mesh = filter->GetSharedMesh();
      if (mesh != 0) {
        m_Mesh.SetInstanceID(mesh);
        if (gameObject->IsActive()) CreateShape(nullptr);
      }
    }
  }
  m_Convex = false;
  m_MeshDirty = true;
}

void MeshCollider::AfterLoad(int mode) {
  if (m_Shape != nullptr) {
    // Loading writes m_Convex and m_Mesh directly, so an existing shape may no longer match them.
    // Its geometry type reveals a convexity change, and SetConvex then rebuilds it.
    if (m_Convex != (m_Shape->getGeometryType() == kit3d::GeometryType::kConvexMesh)) SetConvex(m_Convex);
    // The shape is tested again because the rebuild above may have ended without one.
    // SetSharedMesh does nothing when m_BuiltFromMesh already equals the loaded mesh and the dirty
    // flag is clear.
    if (m_Shape != nullptr) SetSharedMesh(m_Mesh.GetInstanceID());
  }
  Super::AfterLoad(mode);
}

Mesh* MeshCollider::ResolveMesh() const { return m_Mesh.Get(); }

void MeshCollider::SetConvex(bool convex) {
  // Together with the check in SetIsTrigger, this keeps the setters from producing a concave
  // trigger. Loaded values pass through neither setter, so CreateShape checks the combination
  // again.
  if (!convex && GetIsTrigger()) {
    ORVEX_LOG_ERROR_OBJECT(kConcaveTrigger, GetInstanceID());
    return;
  }
  m_Convex = convex;
  if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive()) CreateShape(nullptr);
}

void MeshCollider::SetSharedMesh(int32_t meshID) {
  if (meshID == m_BuiltFromMesh && !m_MeshDirty) return;
  m_Mesh = PPtr<Mesh>(meshID);
  if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive()) CreateShape(nullptr);
}

void MeshCollider::SetIsTrigger(bool trigger) {
  if (trigger && !m_Convex) {
    ORVEX_LOG_ERROR_OBJECT(kConcaveTrigger, GetInstanceID());
    return;
  }
  Super::SetIsTrigger(trigger);
}

bool MeshCollider::NeedsBakedScale() const {
  const Transform& transform = *GetGameObject().GetTransform();
  if (!IsNonUniform(transform)) return false;
  const Matrix3x3f m = transform.GetWorldScaleMatrix3x3();
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      const float value = m.Get(row, column);
      // A diagonal of (2, 1, 1) with zeros elsewhere returns false and stays a kit scale; (-2, 1,
      // 1), or an off-diagonal entry of 0.5, returns true. Off-diagonal values up to 0.01 either
      // way are tolerated.
      if (row == column ? value < 0.0f : std::fabs(value) > kSkewTolerance) return true;
    }
  return false;
}

void* MeshCollider::GetCollisionMesh(Vector3f& outScale) {
  Mesh* mesh = ResolveMesh();
  if (mesh == nullptr || mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0) return nullptr;
  const Transform& transform = *GetGameObject().GetTransform();
  const Matrix3x3f scale = transform.GetWorldScaleMatrix3x3();
  if (NeedsBakedScale()) {
    if (!mesh->m_IsReadable) {
      ORVEX_LOG_ERROR_OBJECT(kNotReadable, GetInstanceID());
      return nullptr;
    }
    IPhysics* physics = GetIPhysics();
    if (physics == nullptr) return nullptr;
    m_SharesCollisionMesh = false;
    Matrix4x4f matrix;
    matrix.SetFromMatrix3x3(scale);
    int32_t flags = kNonUniformScaleTransform;
    if (Determinant(scale) < 0.0f) flags |= kCollisionMeshFlipped;
    // The cooked mesh already contains the scale, so the shape must apply 1; passing the real
    // scale would apply it twice.
    outScale = Vector3f(1.0f, 1.0f, 1.0f);
    return physics->CreateMeshCollisionData(*mesh, m_Convex, matrix, flags);
  }
  outScale = Vector3f(scale.Get(0, 0), scale.Get(1, 1), scale.Get(2, 2));
  m_SharesCollisionMesh = true;
  return mesh->GetSharedCollisionMesh(m_Convex);
}

void MeshCollider::ReleaseOwned(const void* kitMesh) {
  if (!m_SharesCollisionMesh) ReleaseKitMesh(kitMesh);
}

// The report is linked here rather than logged, and it points back at this collider, so it has to
// be unlinked before the collider dies. A new refusal overwrites the text of the earlier one.
void MeshCollider::Refuse(const char* text, Mesh& mesh) {
  m_Report.text = EngineString(text);
  m_Report.object = this;
  m_Report.note = DescribeCollisionMesh(mesh);
  if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->LinkDeferredReport(m_Report);
}

void MeshCollider::CreateShape(Rigidbody* ignore) {
  if (m_Shape != nullptr) Cleanup();
  // Recorded even when no kit mesh results, so it names the last mesh tried, not necessarily one
  // that has a shape.
  m_BuiltFromMesh = m_Mesh.GetInstanceID();
  Vector3f scale;
  void* kitMesh = GetCollisionMesh(scale);
  if (kitMesh == nullptr) return;
  // Cannot be null: GetCollisionMesh returned a kit mesh only after resolving this same mesh.
  Mesh& mesh = *ResolveMesh();
  mesh.GetObjectUsers().AddUser(m_MeshUser);
  // A refusal from an earlier attempt is withdrawn first and filed again only if this attempt is
  // refused too.
  if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->UnlinkDeferredReport(m_Report);
  if (m_Convex) {
    CreateShapeFromGeometry(kit3d::Geometry::Convex(static_cast<const kit3d::ConvexMesh*>(kitMesh), ToKit(scale)), ignore);
  } else {
    Rigidbody* body = FindAttachedRigidbody(ignore);
    // The body is tested before the trigger flag, so a concave trigger on a moving body reports
    // the body problem only.
    if (body != nullptr && !body->GetIsKinematic()) {
      Refuse(kMovingBodyRefusal, mesh);
    } else if (GetIsTrigger()) {
      Refuse(kTriggerRefusal, mesh);
    } else {
      CreateShapeFromGeometry(kit3d::Geometry::Triangles(static_cast<const kit3d::TriangleMesh*>(kitMesh), ToKit(scale)),
                              ignore);
    }
  }
  // A shape holds its own reference; a cooked mesh no shape took is nobody's.
  ReleaseOwned(kitMesh);
  m_MeshDirty = false;
}

void MeshCollider::UpdateGeometry() {
  if (m_Shape == nullptr) return;
  Vector3f scale;
  void* kitMesh = GetCollisionMesh(scale);
  if (kitMesh == nullptr) {
    ORVEX_LOG_WARNING_OBJECT(kScaleFailed, GetInstanceID());
    return;
  }
  // Starting from the shape's current geometry keeps its other fields; only mesh and scale are
  // replaced. On the null path above, the old geometry stays in use.
  kit3d::Geometry geometry = m_Shape->getGeometry();
  geometry.mesh = kitMesh;
  geometry.size = ToKit(scale);
  m_Shape->setGeometry(geometry);
  // Must follow setGeometry: from then on the shape's own reference keeps a cooked mesh alive.
  ReleaseOwned(kitMesh);
}

void MeshCollider::Cleanup() {
  m_MeshUser.Clear();
  if (PhysicsManager* manager = GetPhysicsManagerPtr()) manager->UnlinkDeferredReport(m_Report);
  Super::Cleanup();
  m_MeshDirty = false;
}

void MeshCollider::TransformChanged(int32_t mask) {
  Super::TransformChanged(mask);
  if (m_Shape == nullptr) {
    // A refused or unreadable collider tries again on every move.
    if (GetGameObject().IsActive() && GetEnabled()) CreateShape(nullptr);
    return;
  }
  if (mask & kChangedScale) UpdateGeometry();
  Rigidbody* body = GetRigidbody();
  if (body == nullptr) {
    SetStaticActorPose();
    return;
  }
  Matrix4x4f relative;
  if (CalculateRelativePose(*body->GetGameObject().GetTransform(), relative)) {
    Quaternionf rotation;
    MatrixToQuaternion(relative, rotation);
    m_Shape->setLocalPose({ToKit(NormalizeSafe(rotation)), ToKit(relative.GetPosition())});
    kit3d::RigidDynamic* actor = body->GetActor();
    if (actor != nullptr && actor->getScene() != nullptr && !body->GetIsKinematic()) actor->wakeUp();
  }
  // Mass properties depend on the shape's size and its place in the body. A collider on the body's
  // own object that merely moves changes neither, so it is skipped; one on another object may have
  // shifted.
  if ((mask & kChangedScale) != 0 || &body->GetGameObject() != &GetGameObject()) UpdateRigidbodyMass();
}
