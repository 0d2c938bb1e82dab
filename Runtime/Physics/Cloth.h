#pragma once
// The component that turns the mesh of the SkinnedMeshRenderer on its game object into simulated cloth:
// its settings with their checks, the kit cloth built from the mesh's welded collision vertices, the
// colliders it is kept out of, and the per-frame exchange with the renderer (the skinned pose in as the
// target and the constraints, the simulated positions and normals out into the renderer's vertices).
// The kit cloths live in a cloth scene of their own, made by the first build, stepped by the physics
// manager's late-frame step and released by it once empty. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/BehaviourManager.h"
#include "Runtime/Objects/NamedPPtr.h"
#include "Runtime/Objects/PPtr.h"

class Mesh;
class SkinnedMeshRenderer;
class Transform;
namespace kit3d {
class Cloth;
class ClothFabric;
class ClothScene;
struct ClothSphere;
}  // namespace kit3d

using CapsuleColliderRef = NamedPPtr<"PPtr<CapsuleCollider>">;
using SphereColliderRef = NamedPPtr<"PPtr<SphereCollider>">;

// One record a particle: how far it may leave its skinned position (0 or less fixes it) and how far
// behind the skinned surface its separation sphere starts. The largest finite float means no constraint.
struct ClothConstrainCoefficients {
  static constexpr float kUnconstrained = 3.4028235e38f;
  float maxDistance = kUnconstrained;
  float collisionSphereDistance = kUnconstrained;
  static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(maxDistance, "maxDistance");
    transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
  }
};

// One sphere, or two forming a tapered capsule.
struct ClothSphereColliderPair {
  SphereColliderRef first;
  SphereColliderRef second;
  static const char* GetTypeString() { return "pair"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
  }
};

class Cloth : public Behaviour {
 public:
  using Super = Behaviour;
  static constexpr int kStaticClassID = kClassIDCloth;

  Cloth(MemLabel label, CreationMode mode);
  ~Cloth() override;

  int GetClassID() const override { return kClassIDCloth; }
  void AfterLoad(int mode) override;
  void Reset() override;
  void Deactivate(int mode) override;
  void LateUpdate() override;
  void SetEnabled(bool enabled) override;
  void AddToManager() override;
  void RemoveFromManager() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // The cloth scene's share of the physics manager's late-frame step: whether the scene exists, how many
  // kit cloths it holds, its release, the skinning of the renderers with cloth scheduled and completed, and
  // its step over the frame's delta (simulate false: only the cloths' completion).
  static bool ClothSceneExists();
  static uint32_t ClothSceneCount();
  static void ReleaseClothScene();
  static void ScheduleClothSkinning();
  static void FinishClothSkinning();
  static void StepClothScene(float frameDelta, bool simulate);

  // Settings: each setter reports a value out of its range as an error, stores the nearest allowed one
  // and hands it to the kit cloth when there is one.
  void SetBendingStiffness(float value);
  void SetStretchingStiffness(float value);
  void SetUseTethers(bool value);
  void SetDamping(float value);
  void SetFriction(float value);
  void SetCollisionMassScale(float value);
  void SetUseVirtualParticles(bool value);
  void SetSolverFrequency(uint32_t value);
  void SetSleepThreshold(float value);
  void SetUseGravity(bool value);
  void SetExternalAcceleration(const Vector3f& value) { m_ExternalAcceleration = value; }
  void SetRandomAcceleration(const Vector3f& value) { m_RandomAcceleration = value; }
  void SetWorldVelocityScale(float value) { m_WorldVelocityScale = value; }
  void SetWorldAccelerationScale(float value) { m_WorldAccelerationScale = value; }
  void SetUseContinuousCollision(bool value) { m_UseContinuousCollision = value; }
  float GetBendingStiffness() const { return m_BendingStiffness; }
  float GetStretchingStiffness() const { return m_StretchingStiffness; }
  bool GetUseTethers() const { return m_UseTethers; }
  bool GetUseGravity() const { return m_UseGravity; }
  float GetDamping() const { return m_Damping; }
  const Vector3f& GetExternalAcceleration() const { return m_ExternalAcceleration; }
  const Vector3f& GetRandomAcceleration() const { return m_RandomAcceleration; }
  float GetWorldVelocityScale() const { return m_WorldVelocityScale; }
  float GetWorldAccelerationScale() const { return m_WorldAccelerationScale; }
  float GetFriction() const { return m_Friction; }
  float GetCollisionMassScale() const { return m_CollisionMassScale; }
  bool GetUseContinuousCollision() const { return m_UseContinuousCollision; }
  bool GetUseVirtualParticles() const { return m_UseVirtualParticles; }
  uint32_t GetSolverFrequency() const { return m_SolverFrequency; }
  float GetSleepThreshold() const { return m_SleepThreshold; }
  dynamic_array<ClothConstrainCoefficients>& GetCoefficients() { return m_Coefficients; }
  dynamic_array<CapsuleColliderRef>& GetCapsuleColliders() { return m_CapsuleColliders; }
  dynamic_array<ClothSphereColliderPair>& GetSphereColliders() { return m_SphereColliders; }

  // Every setting again through its setter, so stored values out of range are reported and corrected.
  void ApplyParameters();
  // Builds the kit cloth from the renderer's mesh; reports why when it cannot.
  void Create();
  // Releases the kit cloth and its fabric and forgets the renderer's link to this cloth.
  void Cleanup();
  void UpdateSleepCount(bool disable);
  // The renderer's skinned vertices and (optional) normals, stride bytes apart, in the root bone's frame:
  // the target pose and the constraints of the coming step.
  void SetUpSkinnedBuffers(void* vertices, const void* normals, const void* tangents, int32_t stride);
  // Writes the simulated positions (faded in from the skinned pose) and normals into the buffers the
  // last SetUpSkinnedBuffers handed in, once: nothing more is written until it hands in others.
  void CompleteSimulation();

  kit3d::Cloth* GetKitCloth() const { return m_KitCloth; }
  uint32_t GetParticleCount() const { return m_ParticleCount; }
  uint32_t GetMeshVertexCount() const { return m_MeshVertexCount; }
  const dynamic_array<uint16_t>& GetVertexRemap() const { return m_VertexRemap; }
  const dynamic_array<uint16_t>& GetTriangles() const { return m_Triangles; }
  bool HasFixedParticles() const { return m_HasFixedParticles; }
  float GetBlendWeight() const { return m_BlendWeight; }
  int32_t GetSleepCount() const { return m_SleepCount; }
  // The spheres last handed to the kit cloth, in the root bone's frame.
  uint32_t GetCollisionSphereCount() const;
  const kit3d::ClothSphere* GetCollisionSpheres() const;
  // The cloth scene while it exists.
  static kit3d::ClothScene* GetExistingClothScene();

 private:
  SkinnedMeshRenderer* FindRenderer() const;
  const ClothConstrainCoefficients& CoefficientsOf(uint32_t particle) const;
  Transform* RootBone() const;
  void SetupColliders();
  void UpdateColliderSpheres();
  void RecalculateNormals();
  void ApplyStretch();

  float m_StretchingStiffness = 1.0f;
  float m_BendingStiffness = 0.0f;
  bool m_UseTethers = true;
  bool m_UseGravity = true;
  float m_Damping = 0.0f;
  Vector3f m_ExternalAcceleration{0.0f, 0.0f, 0.0f};
  Vector3f m_RandomAcceleration{0.0f, 0.0f, 0.0f};
  float m_WorldVelocityScale = 0.5f;
  float m_WorldAccelerationScale = 1.0f;
  float m_Friction = 0.5f;
  float m_CollisionMassScale = 0.0f;
  bool m_UseContinuousCollision = true;
  bool m_UseVirtualParticles = true;
  uint32_t m_SolverFrequency = 120;
  float m_SleepThreshold = 0.1f;
  dynamic_array<ClothConstrainCoefficients> m_Coefficients;
  dynamic_array<CapsuleColliderRef> m_CapsuleColliders;
  dynamic_array<ClothSphereColliderPair> m_SphereColliders;

  kit3d::Cloth* m_KitCloth = nullptr;
  kit3d::ClothFabric* m_Fabric = nullptr;
  kit3d::ClothScene* m_ClothScene = nullptr;
  PPtr<Mesh> m_MeshReference;
  uint32_t m_ParticleCount = 0;
  uint32_t m_MeshVertexCount = 0;
  dynamic_array<uint16_t> m_VertexRemap;
  dynamic_array<uint16_t> m_Triangles;
  dynamic_array<Vector3f> m_ParticlePositions;
  dynamic_array<Vector3f> m_ParticleNormals;
  Vector3f m_BoundsCenter{0.0f, 0.0f, 0.0f};
  Vector3f m_BoundsExtents{0.0f, 0.0f, 0.0f};
  uint8_t* m_SkinnedVertices = nullptr;
  const uint8_t* m_SkinnedNormals = nullptr;
  int32_t m_SkinnedStride = 0;
  dynamic_array<int32_t> m_SphereColliderIDs;
  dynamic_array<kit3d::ClothSphere> m_CollisionSpheres;
  float m_BlendWeight = 0.0f;
  float m_BlendTarget = 1.0f;
  float m_BlendDuration = 0.1f;
  int32_t m_SleepCount = 0;
  bool m_PutToSleep = false;
  bool m_WakeRequest = false;
  bool m_TeleportRequest = true;
  bool m_HasFixedParticles = false;
  Vector3f m_LastRootPosition{0.0f, 0.0f, 0.0f};
  BehaviourListNode m_LateUpdateNode;
};

template <class TransferFunction>
void Cloth::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
  transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
  transfer.Transfer(m_UseTethers, "m_UseTethers");
  transfer.Transfer(m_UseGravity, "m_UseGravity");
  transfer.Align();
  transfer.Transfer(m_Damping, "m_Damping");
  transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration");
  transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration");
  transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
  transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
  transfer.Transfer(m_Friction, "m_Friction");
  transfer.Transfer(m_CollisionMassScale, "m_CollisionMassScale");
  transfer.Transfer(m_UseContinuousCollision, "m_UseContinuousCollision");
  transfer.Transfer(m_UseVirtualParticles, "m_UseVirtualParticles");
  transfer.Align();
  transfer.Transfer(m_SolverFrequency, "m_SolverFrequency");
  transfer.Transfer(m_SleepThreshold, "m_SleepThreshold");
  transfer.Transfer(m_Coefficients, "m_Coefficients");
  transfer.Align();
  transfer.Transfer(m_CapsuleColliders, "m_CapsuleColliders");
  transfer.Transfer(m_SphereColliders, "m_SphereColliders");
}
