#include "Runtime/Particles/ParticleSystemRenderer.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Camera/BatchInstances.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/HandleAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"

#include <cstring>

ORVEX_DEFINE_VIRTUAL_TRANSFERS(ParticleSystemRenderer)

namespace {

bool gParticleRendererClassReady = false;
constexpr size_t kStackScratchBytes = 1999;
constexpr int32_t kStackRanges = 64;

// What one renderer's quad job reads, filled on the main thread and freed by the job; the index job's
// block has no particles. The render data follow the block: colours, sizes, then sheet frames.
struct ParticleQuadJob {
  GeometryJobOutput output;
  ParticleGeometrySettings settings;
  ParticleRendererSettings renderer;
  ParticleSharedData* shared;  // retained; null for the index job
  ParticleRenderData renderData;
  uint32_t indexCount;
};

void ParticleQuadJobFunction(void* data) {
  auto* job = static_cast<GeometryJobData*>(data);
  auto* block = static_cast<ParticleQuadJob*>(job->userData);
  if (block->shared == nullptr) {
    if (block->output.indexData != nullptr) {
      particle_geometry::WriteQuadIndices(static_cast<uint16_t*>(block->output.indexData), block->indexCount);
      block->output.indexBytesWritten = block->indexCount * 2;
    }
  } else {
    ParticleArrays& particles = block->shared->particles;
    if (block->output.vertexData != nullptr) {
      particle_geometry::CompleteGeometrySettings(block->settings, block->renderer, block->renderData);
      if (block->renderer.sortMode != kParticleSortNone) {
        Matrix4x4f cameraToLocal;
        if (!InvertAffineMatrix(block->settings.localToCamera, cameraToLocal)) cameraToLocal = Matrix4x4f::identity;
        particle_geometry::SortParticles(particles, block->settings.localToCamera, cameraToLocal,
                                         block->renderer.sortMode);
      }
      const size_t count = std::min<size_t>(particles.Count(), block->renderData.count);
      particle_geometry::PrepareRenderData(*block->shared, particles, block->renderData, 0, count);
      if (count == particles.Count()) {
        particle_geometry::GenerateParticleQuads(block->settings, block->renderer, particles, block->renderData,
                                                 static_cast<ParticleQuadVertex*>(block->output.vertexData));
        block->output.vertexBytesWritten = static_cast<uint32_t>(count) * 4 * particle_geometry::kQuadVertexStride;
      }
    }
    ParticleSharedData::Release(block->shared);
  }
  FreeWithLabel(block, kMemTempJobAlloc);
}

void PrepareParticleRenderers(void* renderers, int count, Camera& camera) {
  ParticleSystemRenderer::PrepareGeometry(renderers, count, camera);
}

VertexDeclaration* QuadDeclaration(const ChannelAssigns& channels) {
  MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
  if (formats == nullptr) return nullptr;
  return formats->GetDefaultVertexFormat(particle_geometry::kQuadVertexChannels)
      ->GetVertexDeclaration(channels.GetSourceMap());
}

ParticleQuadJob* NewQuadJob(uint32_t particleCount, bool sheet) {
  const size_t arrays = sizeof(ColorRGBA32) * particleCount + sizeof(float) * particleCount * (sheet ? 2 : 1);
  auto* block = static_cast<ParticleQuadJob*>(
      NewWithLabel(sizeof(ParticleQuadJob) + arrays, kMemTempJobAlloc, 16, __FILE__, __LINE__));
  new (block) ParticleQuadJob{};
  uint8_t* cursor = reinterpret_cast<uint8_t*>(block + 1);
  block->renderData.colors = reinterpret_cast<ColorRGBA32*>(cursor);
  block->renderData.sizes = reinterpret_cast<float*>(cursor + sizeof(ColorRGBA32) * particleCount);
  block->renderData.sheetFrames =
      sheet ? reinterpret_cast<float*>(cursor + (sizeof(ColorRGBA32) + sizeof(float)) * particleCount) : nullptr;
  block->renderData.count = particleCount;
  return block;
}

}  // namespace

void ParticleSystemRenderer::InitializeClass() {
  GetGlobalCallbacks().RendererTypeCallbacks[kRendererParticleSystem].Register(&PrepareParticleRenderers);
  gParticleRendererClassReady = true;
}

void ParticleSystemRenderer::CleanupClass() {
  GetGlobalCallbacks().RendererTypeCallbacks[kRendererParticleSystem].Unregister(&PrepareParticleRenderers);
  gParticleRendererClassReady = false;
}

void ParticleSystemRenderer::PrepareGeometry(void* renderers, int count, Camera& camera) {
  if (renderers == nullptr || count <= 0 || !gParticleRendererClassReady) return;
  if (ParticleSystemManager* manager = GetParticleSystemManagerPtr()) manager->SyncJobs(true);
  BaseRenderer* const* list = static_cast<BaseRenderer* const*>(renderers);
  GfxDevice& device = GetGfxDevice();
  DynamicVBO& vbo = device.GetDynamicVBO();
  uint32_t clipWords[16];
  std::memcpy(clipWords, camera.GetViewProjectionMatrix().GetPtr(), sizeof(clipWords));
  const uint32_t cullingMask = camera.GetCullingMask();
  const Matrix4x4f view = camera.GetWorldToCameraMatrix();
  const float w = camera.GetFarPlaneWorldWidth();
  const float far = camera.GetFar();

  // Room for every renderer's job and the index job.
  const size_t slots = static_cast<size_t>(count) + 1;
  const size_t jobBytes = sizeof(GeometryJobData) * slots;
  const size_t targetBytes = sizeof(ParticleSystemRenderer*) * slots;
  alignas(16) uint8_t onStack[kStackScratchBytes];
  dynamic_array<uint8_t> onHeap(kMemTempAlloc);
  uint8_t* scratch = onStack;
  if (jobBytes + targetBytes + 15 > sizeof(onStack)) {
    onHeap.resize_uninitialized(jobBytes + targetBytes + 16);
    scratch = onHeap.data();
  }
  auto* jobs = reinterpret_cast<GeometryJobData*>(scratch);
  auto** targets = reinterpret_cast<ParticleSystemRenderer**>(scratch + jobBytes);

  const uint32_t handle = device.GetGeometryJobHandles().Allocate();
  int jobCount = 0;
  uint32_t maxQuads = 0;
  uint32_t quadBytes = 0;
  for (int i = 0; i < count; ++i) {
    auto* renderer = static_cast<ParticleSystemRenderer*>(list[i]);
    if (renderer == nullptr) continue;
    if (vbo.GetChunkBookkeeping(renderer->m_Chunk) != nullptr && renderer->m_CachedCullingMask == cullingMask &&
        std::memcmp(renderer->m_CachedClipMatrix, clipWords, sizeof(clipWords)) == 0)
      continue;
    GameObject* owner = renderer->GetGameObjectPtr();
    auto* system = owner != nullptr
                       ? static_cast<ParticleSystem*>(owner->QueryComponentByExactClassID(kClassIDParticleSystem))
                       : nullptr;
    renderer->m_ParticleCount = system != nullptr ? static_cast<uint32_t>(system->Particles().Count()) : 0;
    std::memcpy(renderer->m_CachedClipMatrix, clipWords, sizeof(clipWords));
    renderer->m_CachedCullingMask = cullingMask;
    // Mesh particles are not drawn yet.
    if (renderer->m_Settings.renderMode == kParticleRenderMesh) renderer->m_ParticleCount = 0;
    if (renderer->m_ParticleCount == 0) continue;

    const bool sheet = system->m_UV->enabled;
    ParticleQuadJob* block = NewQuadJob(renderer->m_ParticleCount, sheet);
    block->renderer = renderer->m_Settings;
    ParticleGeometrySettings& settings = block->settings;
    settings.viewMatrix = view;
    Matrix4x4f emitter;
    Vector3f shapeScale;
    system->ComputeEmitterMatrix(emitter, shapeScale, settings.particleScale);
    settings.localToWorld = system->Settings().moveWithTransform ? emitter : Matrix4x4f::identity;
    if (Transform* transform = owner->GetTransform()) settings.emitterRotation.SetTR(Vector3f(0, 0, 0), transform->GetRotation());
    if (camera.GetOrthographic()) {
      settings.minSizeConstant = renderer->m_Settings.minParticleSize * w;
      settings.maxSizeConstant = renderer->m_Settings.maxParticleSize * w;
    } else {
      settings.minSizeFactor = renderer->m_Settings.minParticleSize * -w / far;
      settings.maxSizeFactor = renderer->m_Settings.maxParticleSize * -w / far;
    }
    if (sheet) {
      settings.tilesX = static_cast<uint16_t>(std::clamp(system->m_UV->tilesX, 1, 0x7FFF));
      settings.tilesY = static_cast<uint16_t>(std::clamp(system->m_UV->tilesY, 1, 0x7FFF));
    }
    block->shared = &system->Shared();
    block->shared->Retain();

    GeometryJobData& job = jobs[jobCount];
    job = GeometryJobData{};
    job.jobID = handle;
    job.output = &block->output;
    job.vertexStride = particle_geometry::kQuadVertexStride;
    job.vertexSize = renderer->m_ParticleCount * 4 * particle_geometry::kQuadVertexStride;
    job.userData = block;
    renderer->m_VertexByteOffset = quadBytes;
    quadBytes += job.vertexSize;
    maxQuads = std::max(maxQuads, renderer->m_ParticleCount);
    targets[jobCount++] = renderer;
  }
  if (jobCount == 0) {
    device.GetGeometryJobHandles().Free(handle);
    return;
  }
  // One index list for every quad renderer of the call; longer systems draw it again in pieces.
  {
    ParticleQuadJob* block = NewQuadJob(0, false);
    block->indexCount = maxQuads > particle_geometry::kMaxQuadsPerDraw ? particle_geometry::kMaxQuadsPerDraw * 6 : 6 * maxQuads;
    GeometryJobData& job = jobs[jobCount];
    job = GeometryJobData{};
    job.jobID = handle;
    job.output = &block->output;
    job.vertexStride = 1;
    job.indexCount = block->indexCount;
    job.userData = block;
    targets[jobCount++] = nullptr;
  }
  DynamicVBOChunk chunk;
  device.AddGeometryJobsDynamic(&ParticleQuadJobFunction, jobs, jobCount, kPrimitiveTriangles, chunk);
  for (int i = 0; i < jobCount; ++i)
    if (targets[i] != nullptr) targets[i]->m_Chunk = chunk;
  if (chunk.vertices != nullptr) {
    device.EndGeometryJob(handle);
  } else {
    // No chunk: the jobs never ran, so their blocks are let go here and nothing is drawn.
    for (int i = 0; i < jobCount; ++i) {
      static_cast<ParticleQuadJob*>(jobs[i].userData)->output = GeometryJobOutput{};
      ParticleQuadJobFunction(&jobs[i]);
      if (targets[i] != nullptr) targets[i]->m_ParticleCount = 0;
    }
  }
  device.GetGeometryJobHandles().Free(handle);
}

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

void ParticleSystemRenderer::Render(int32_t subsetIndex, const ChannelAssigns* pass) {
  (void)subsetIndex;
  CameraManager* cameras = GetCameraManager();
  if (Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr) {
    BaseRenderer* self = this;
    GetGlobalCallbacks().RendererTypeCallbacks[kRendererParticleSystem].Invoke(static_cast<void*>(&self), 1, *camera);
  }
  BatchInstance instance{};
  instance.renderer = this;
  BatchInstanceList list{&instance, 1, 0};
  RenderMultiple(&list, pass);
}

void ParticleSystemRenderer::RenderMultiple(void* instances, const ChannelAssigns* pass) {
  if (instances == nullptr || pass == nullptr) return;
  const BatchInstanceList& list = *static_cast<const BatchInstanceList*>(instances);
  const ChannelAssigns& channels = *pass;
  if (list.count <= 0 || list.instances == nullptr) return;
  GfxDevice& device = GetGfxDevice();
  device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
  DrawBuffersRange onStack[kStackRanges];
  dynamic_array<DrawBuffersRange> onHeap(kMemTempAlloc);
  DrawBuffersRange* ranges = onStack;
  int32_t capacity = kStackRanges;
  int32_t rangeCount = 0;
  const ParticleSystemRenderer* first = nullptr;
  for (int32_t i = 0; i < list.count; ++i) {
    const auto* renderer = static_cast<const ParticleSystemRenderer*>(list.instances[i].renderer);
    if (renderer == nullptr || renderer->m_ParticleCount == 0 || renderer->m_Settings.renderMode == kParticleRenderMesh)
      continue;
    if (first == nullptr) first = renderer;
    if (const ShaderPropertySheet* properties = renderer->GetCustomProperties()) device.SetShaderProperties(*properties);
    for (uint32_t done = 0; done < renderer->m_ParticleCount; done += particle_geometry::kMaxQuadsPerDraw) {
      const uint32_t piece = std::min(renderer->m_ParticleCount - done, particle_geometry::kMaxQuadsPerDraw);
      if (rangeCount == capacity) {
        onHeap.resize_uninitialized(static_cast<size_t>(capacity) * 2);
        if (ranges == onStack) std::memcpy(onHeap.data(), onStack, sizeof(onStack));
        ranges = onHeap.data();
        capacity *= 2;
      }
      // Every piece reads the shared list from its start; the base vertex picks the piece's quads.
      const uint32_t firstVertex = renderer->m_VertexByteOffset / particle_geometry::kQuadVertexStride + 4 * done;
      ranges[rangeCount++] = DrawBuffersRange{kPrimitiveTriangles, 0, 6 * piece, static_cast<int32_t>(firstVertex),
                                              firstVertex, 4 * piece, 0};
    }
  }
  if (rangeCount == 0) return;
  VertexDeclaration* declaration = QuadDeclaration(channels);
  if (declaration == nullptr) return;
  device.GetDynamicVBO().DrawChunk(first->m_Chunk, channels, particle_geometry::kQuadVertexChannels, declaration, ranges,
                                   rangeCount);
}
