#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"

ORVEX_DEFINE_VIRTUAL_TRANSFERS(ParticleSystemRenderer)

ParticleSystemRenderer::ParticleSystemRenderer(MemLabel label, CreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode), m_WorldBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0)) {
  // Admitted to the scene only once a particle system is found beside it.
  SetRenderable(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

void ParticleSystemRenderer::Reset() {
  Super::Reset();
  m_Settings = ParticleRendererSettings{};
  for (MeshRef& mesh : m_Meshes) mesh = MeshRef();
  m_WorldBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void ParticleSystemRenderer::CheckConsistency() {
  Super::CheckConsistency();
  ClampSettings();
}

void ParticleSystemRenderer::ClampSettings() {
  // Written as negated comparisons so that a NaN falls to the safe value as well.
  if (!(m_Settings.minParticleSize > 0.0f)) m_Settings.minParticleSize = 0.0f;
  if (!(m_Settings.maxParticleSize > m_Settings.minParticleSize)) m_Settings.maxParticleSize = m_Settings.minParticleSize;
  if (!(m_Settings.normalDirection >= 0.0f)) m_Settings.normalDirection = 0.0f;
  if (m_Settings.normalDirection > 1.0f) m_Settings.normalDirection = 1.0f;
}

void ParticleSystemRenderer::UpdateSceneRegistration() {
  GameObject* owner = GetGameObjectPtr();
  const bool hasSystem = owner != nullptr && owner->QueryComponentByExactClassID(kClassIDParticleSystem) != nullptr;
  if (hasSystem) {
    SetRenderable(true);
    SetDirtyInScene();
  } else {
    SetPendingUpdate(false);
  }
  Super::UpdateSceneRegistration();
}

void ParticleSystemRenderer::SetWorldBounds(const AABB& bounds) {
  m_WorldBounds = bounds;
  SetPendingUpdate(true);
}

AABB ParticleSystemRenderer::ComputeLocalBounds() const {
  Transform* placement = GetPlacementTransform();
  if (placement == nullptr) return m_WorldBounds;
  AABB local;
  TransformAABBSlow(m_WorldBounds, placement->GetWorldToLocalMatrix(), local);
  return local;
}

void ParticleSystemRenderer::UpdateLocalAABB() { m_TransformInfo.localAABB = ComputeLocalBounds(); }

void ParticleSystemRenderer::UpdateTransformInfo() {
  Transform* placement = GetPlacementTransform();
  if (m_TransformDirty) {
    if (placement != nullptr) {
      m_TransformInfo.transformType = placement->CalculateLocalToWorld(m_TransformInfo.worldMatrix);
    } else {
      m_TransformInfo.worldMatrix.SetIdentity();
      m_TransformInfo.transformType = 0;
    }
  }
  if (m_BoundsDirty) UpdateLocalAABB();
  m_TransformInfo.worldAABB = m_WorldBounds;
}

void ParticleSystemRenderer::BecameVisible() {
  Super::BecameVisible();
  GameObject* owner = GetGameObjectPtr();
  if (owner == nullptr) return;
  if (auto* system = static_cast<ParticleSystem*>(owner->QueryComponentByExactClassID(kClassIDParticleSystem)))
    system->OnBecameVisible();
}

void ParticleSystemRenderer::BecameInvisible() {
  Super::BecameInvisible();
  GameObject* owner = GetGameObjectPtr();
  if (owner == nullptr) return;
  if (auto* system = static_cast<ParticleSystem*>(owner->QueryComponentByExactClassID(kClassIDParticleSystem)))
    system->OnBecameInvisible();
}

void ParticleSystemRenderer::Render(int32_t subsetIndex, void* passData) {
  (void)subsetIndex;
  (void)passData;
  // The preparation callbacks of this renderer type make the geometry a draw reads.
  CameraManager* cameras = GetCameraManager();
  if (Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr) {
    BaseRenderer* self = this;
    GetGlobalCallbacks().RendererTypeCallbacks[kRendererParticleSystem].Invoke(static_cast<void*>(&self), 1, *camera);
  }
}

void ParticleSystemRenderer::RenderMultiple(void* instances, void* passData) {
  // Nothing draws until the geometry jobs fill a chunk for these renderers.
  (void)instances;
  (void)passData;
}
