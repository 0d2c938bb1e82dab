#pragma once
// A collision shape made from a Mesh: its convex hull or its exact triangles. Under a scale the kit can
// express along the shape's axes (uniform, or non-uniform without skew or mirroring) the shape uses the
// mesh's own shared kit mesh with that scale; under any other scale the collider cooks a kit mesh of its
// own with the scale baked in, which it alone owns and releases whenever the shape goes, another mesh
// takes its place or no shape is made from it. Combinations the kit cannot simulate (a non-convex mesh as
// a trigger or on a moving body) make no shape and are reported once at the next fixed step.
#include "Runtime/Objects/GameObjects/UserList.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/Collider.h"

class Mesh;

class MeshCollider : public Collider {
 public:
  using Super = Collider;
  static constexpr int kStaticClassID = kClassIDMeshCollider;
  static constexpr int kSerializedVersion = 2;

  MeshCollider(MemLabel label, CreationMode mode);
  ~MeshCollider() override;
  int GetClassID() const override { return kClassIDMeshCollider; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void Reset() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  static void InitializeClass();

  void SetConvex(bool convex);
  bool GetConvex() const { return m_Convex; }
  void SetSharedMesh(int32_t meshID);
  int32_t GetSharedMesh() const { return m_Mesh.GetInstanceID(); }
  void SetIsTrigger(bool trigger) override;
  void MarkMeshDirty() { m_MeshDirty = true; }

  // The kit mesh for the current mesh and scale, and the scale the shape applies to it; null when the
  // mesh gives none. A cooked one is this collider's to release.
  void* GetCollisionMesh(Vector3f& outScale);
  // The Transform's scale is skewed or mirrored beyond what a kit mesh scale expresses.
  bool NeedsBakedScale() const;
  bool SharesCollisionMesh() const { return m_SharesCollisionMesh; }

  void CreateShape(Rigidbody* ignore) override;
  void UpdateGeometry() override;
  void Cleanup() override;
  void TransformChanged(int32_t mask) override;

 private:
  Mesh* ResolveMesh() const;
  // Releases the kit mesh when this collider cooked it.
  void ReleaseOwned(const void* kitMesh);
  void Refuse(const char* text, Mesh& mesh);

  PPtr<Mesh> m_Mesh;
  int32_t m_BuiltFromMesh = 0;
  UserListNode m_MeshUser{this};
  PhysicsDeferredReport m_Report;
  bool m_Convex = false;
  bool m_MeshDirty = true;
  bool m_SharesCollisionMesh = false;
};

template <class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(m_Convex, "m_Convex");
  transfer.Align();
  transfer.Transfer(m_Mesh, "m_Mesh");
}
