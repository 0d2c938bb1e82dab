/*
 * Turns the particles of several renderers into vertex and index data for one camera, then draws
 * them from the dynamic vertex buffer. PrepareGeometry runs on the main thread: it syncs the
 * particle update, builds a heap block for each renderer that needs filling and hands the blocks
 * to the device as geometry jobs. ParticleQuadJobFunction fills the memory and frees its block.
 * Each renderer keeps its chunk, byte offsets and mesh batch table, which RenderMultiple turns
 * into draw ranges, so filling has to come before drawing. CacheMeshes must have packed the meshes
 * before mesh particles can be laid out.
 */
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
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"

#include <cstring>

ORVEX_DEFINE_VIRTUAL_TRANSFERS(ParticleSystemRenderer)

namespace {

// Set by InitializeClass and cleared by CleanupClass; PrepareGeometry does nothing while it is
// false.
bool gParticleRendererClassReady = false;
constexpr size_t kStackScratchBytes = 1999;
constexpr int32_t kStackRanges = 64;

// What one renderer's job reads, filled on the main thread and freed by the job; the index job's block has
// no particles. The render data follow the block: colours, sizes, then sheet frames.
struct ParticleQuadJob {
  // The job record points at this member, so a block must keep its address until its job has run.
  GeometryJobOutput output;
  ParticleGeometrySettings settings;
  ParticleRendererSettings renderer;
  ParticleSharedData* shared;  // retained; null for the index job
  ParticleRenderData renderData;
  ParticleMeshBatchTable meshBatches;  // mesh mode: the format, batches and retained mesh data
  // Set only for the index job: six 16-bit indices for each quad.
  uint32_t indexCount;
};

// Runs once for each block, either as a device job or directly from RunFillCall when there was no
// memory to fill. Both ways have to end in the same releases, so missing output skips the
// generation but never the cleanup at the end.
void ParticleQuadJobFunction(void* data) {
  auto* job = static_cast<GeometryJobData*>(data);
  auto* block = static_cast<ParticleQuadJob*>(job->userData);
  // A block without particle data is the shared index job; it has no references to release, only
  // its own memory.
  if (block->shared == nullptr) {
    if (block->output.indexData != nullptr) {
      particle_geometry::WriteQuadIndices(static_cast<uint16_t*>(block->output.indexData), block->indexCount);
      block->output.indexBytesWritten = block->indexCount * 2;
    }
  } else {
    ParticleArrays& particles = block->shared->particles;
    ParticleMeshBatchTable& table = block->meshBatches;
    if (block->output.vertexData != nullptr) {
      particle_geometry::CompleteGeometrySettings(block->settings, block->renderer, block->renderData);
      block->settings.uniformRotation = particle_geometry::ParticlesShareOneRotation(*block->shared, particles);
      // Mesh blocks arrive with the sort mode already set to none, because PrepareGeometry sorted
      // them before counting batches. Only quads are sorted here.
      if (block->renderer.sortMode != kParticleSortNone) {
        Matrix4x4f cameraToLocal;
        if (!InvertAffineMatrix(block->settings.localToCamera, cameraToLocal)) cameraToLocal = Matrix4x4f::identity;
        // This reorders the system's own arrays, so it has to come before PrepareRenderData: the
        // colours, sizes and frames are matched to particles by index.
        particle_geometry::SortParticles(particles, block->settings.localToCamera, cameraToLocal,
                                         block->renderer.sortMode);
      }
      // The block's arrays were sized from the count taken on the main thread. Taking the smaller
      // number keeps the writes inside them: with room for 100 and 120 particles present, 100 are
      // prepared.
      const size_t count = std::min<size_t>(particles.Count(), block->renderData.count);
      particle_geometry::PrepareRenderData(*block->shared, particles, block->renderData, 0, count);
      // Vertex memory was sized for the earlier count too, so nothing is generated when more
      // particles are present than were reserved for.
      if (count == particles.Count()) {
        if (table.meshCount > 0) {
          // Missing index memory is accepted only when the table has no indices at all; otherwise
          // the mesh copies are left unwritten.
          if (block->output.indexData != nullptr || table.TotalIndices() == 0) {
            particle_geometry::GenerateMeshParticles(block->settings, block->renderer, particles, block->renderData, table,
                                                     static_cast<uint8_t*>(block->output.vertexData),
                                                     static_cast<uint16_t*>(block->output.indexData));
            block->output.vertexBytesWritten = table.TotalVertices() * table.vertexStride;
            block->output.indexBytesWritten = table.TotalIndices() * 2;
          }
        } else {
          particle_geometry::GenerateParticleQuads(block->settings, block->renderer, particles, block->renderData,
                                                   static_cast<ParticleQuadVertex*>(block->output.vertexData));
          block->output.vertexBytesWritten = static_cast<uint32_t>(count) * 4 * particle_geometry::kQuadVertexStride;
        }
      }
    }
    // Gives back the references that SetUpMeshParticles acquired for this block. The table copy
    // kept by the renderer holds none of its own, so they must be released exactly once, here.
    for (int m = 0; m < table.meshCount; ++m) ThreadSharedObject::Release(table.meshes[m].shared, kMemVertexData);
    ParticleSharedData::Release(block->shared);
  }
  FreeWithLabel(block, kMemTempJobAlloc);
}

// Adapts the static method to the renderer type callback, which both InitializeClass and
// CleanupClass name by this address.
void PrepareParticleRenderers(void* renderers, int count, Camera& camera) {
  ParticleSystemRenderer::PrepareGeometry(renderers, count, camera);
}

// The pointer is passed on just to be compared with the cached ones; the mesh behind it is not
// read.
void HandleRendererMeshDeleted(Object* receiver, int32_t, MessageData* data) {
  static_cast<ParticleSystemRenderer*>(receiver)->OnMeshDeleted(
      data != nullptr ? static_cast<const Mesh*>(data->pointerValue) : nullptr);
}

// The vertex layout is fixed, but the declaration also depends on which channels the pass reads,
// so it is looked up for each pass. Null when there is no format manager.
VertexDeclaration* QuadDeclaration(const ChannelAssigns& channels) {
  MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
  if (formats == nullptr) return nullptr;
  return formats->GetDefaultVertexFormat(particle_geometry::kQuadVertexChannels)
      ->GetVertexDeclaration(channels.GetSourceMap());
}

// Makes one allocation for the block and its arrays, so the job frees everything with a single
// call. For 100 particles with a sheet, 100 colours follow the block, then 100 sizes, then 100
// frames; without a sheet the last array is left out and its pointer is null. With a count of 0 no
// array space is added.
ParticleQuadJob* NewQuadJob(uint32_t particleCount, bool sheet) {
  const size_t arrays = sizeof(ColorRGBA32) * particleCount + sizeof(float) * particleCount * (sheet ? 2 : 1);
  auto* block = static_cast<ParticleQuadJob*>(
      NewWithLabel(sizeof(ParticleQuadJob) + arrays, kMemTempJobAlloc, 16, __FILE__, __LINE__));
  // Value initialisation leaves the output pointers and the shared data null, so a block counts as
  // an index job until particle data are attached.
  new (block) ParticleQuadJob{};
  uint8_t* cursor = reinterpret_cast<uint8_t*>(block + 1);
  block->renderData.colors = reinterpret_cast<ColorRGBA32*>(cursor);
  block->renderData.sizes = reinterpret_cast<float*>(cursor + sizeof(ColorRGBA32) * particleCount);
  block->renderData.sheetFrames =
      sheet ? reinterpret_cast<float*>(cursor + (sizeof(ColorRGBA32) + sizeof(float)) * particleCount) : nullptr;
  block->renderData.count = particleCount;
  return block;
}

// The single-stream layout of the mesh-particle vertex: the default channel formats with the texture
// coordinates widened to what the meshes carry.
uint32_t MeshParticleLayout(const ParticleMeshBatchTable& table, ChannelLayoutKey& layout) {
  // Both SetUpMeshParticles and RenderMultiple derive the layout through this function from the
  // same table, which keeps the stride used for writing equal to the one used for drawing. A
  // texture coordinate dimension of 0 keeps the default dimension. Returns the vertex stride in
  // bytes.
  ChannelFormats formats;
  std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
  for (int c = 0; c < 4; ++c)
    if (table.texCoordFormatDimensions[c] != 0) formats[kShaderChannelTexCoord0 + c].dimension = table.texCoordFormatDimensions[c];
  layout = ChannelLayoutKey{};
  return BuildDefaultChannelLayout(table.channelMask, formats, layout.channels);
}

// A mesh whose copies can be written: vertex data with float positions.
bool HasUsableVertices(const Mesh* mesh) {
  if (mesh == nullptr || mesh->GetVertexCount() == 0) return false;
  const VertexData& data = mesh->GetVertexData();
  return data.HasChannel(kShaderChannelVertex) && data.GetChannel(kShaderChannelVertex).format == kChannelFormatFloat &&
         data.GetChannel(kShaderChannelVertex).dimension >= 3 && data.GetDataPtr() != nullptr;
}

// The jobs of one device call and where their chunk goes.
struct FillCall {
  GeometryJobData* jobs;
  // Runs parallel to the jobs, so the two must be reordered together. A null entry marks the index
  // job, which has no renderer to store a result in.
  ParticleSystemRenderer** targets;
  int count = 0;
};

// Hands one group of jobs to the device and passes the resulting chunk to each renderer in it. An
// empty group makes no device call and leaves the called flag as it was, so no fence is inserted
// on its account.
void RunFillCall(GfxDevice& device, FillCall& call, uint32_t handle, GfxPrimitiveType topology, bool& called,
                 void (*store)(ParticleSystemRenderer*, const DynamicVBOChunk&, bool)) {
  if (call.count == 0) return;
  DynamicVBOChunk chunk;
  device.AddGeometryJobsDynamic(&ParticleQuadJobFunction, call.jobs, call.count, topology, chunk);
  called = true;
  const bool filled = chunk.vertices != nullptr;
  if (filled) {
    device.EndGeometryJob(handle);
  } else {
    // No chunk: the jobs never ran, so their blocks are let go here and nothing is drawn.
    for (int i = 0; i < call.count; ++i) {
      // Clearing the output makes the job function skip all writing and do only its releases and
      // the free.
      static_cast<ParticleQuadJob*>(call.jobs[i].userData)->output = GeometryJobOutput{};
      ParticleQuadJobFunction(&call.jobs[i]);
    }
  }
  for (int i = 0; i < call.count; ++i)
    if (call.targets[i] != nullptr) store(call.targets[i], chunk, filled);
}

}  // namespace

void ParticleSystemRenderer::InitializeClass() {
  GetGlobalCallbacks().RendererTypeCallbacks[kRendererParticleSystem].Register(&PrepareParticleRenderers);
  GameObject::RegisterMessageHandler(kClassIDParticleSystemRenderer, Messages::kOnDidModifyMeshDelete, &HandleRendererMeshDeleted,
                                     kClassIDMesh);
  gParticleRendererClassReady = true;
}

void ParticleSystemRenderer::CleanupClass() {
  GetGlobalCallbacks().RendererTypeCallbacks[kRendererParticleSystem].Unregister(&PrepareParticleRenderers);
  gParticleRendererClassReady = false;
}

// Fills geometry for a list of renderers seen by one camera. Renderers whose data are still valid
// are skipped, the others are split into quad and mesh jobs, and the device runs them in one call
// for quads and one for each mesh vertex stride. Main thread only, as it syncs the manager and
// changes the systems' particle arrays.
void ParticleSystemRenderer::PrepareGeometry(void* renderers, int count, Camera& camera) {
  if (renderers == nullptr || count <= 0 || !gParticleRendererClassReady) return;
  ParticleSystemManager* manager = GetParticleSystemManagerPtr();
  // Must come first: below, particle counts are read, axis arrays are added and mesh particles are
  // sorted, all on arrays that update jobs or earlier geometry jobs may still be using.
  if (manager != nullptr) manager->SyncJobs(true);
  BaseRenderer* const* list = static_cast<BaseRenderer* const*>(renderers);
  GfxDevice& device = GetGfxDevice();
  DynamicVBO& vbo = device.GetDynamicVBO();
  const bool nativeQuads = GetGraphicsCaps().hasNativeQuad;
  uint32_t clipWords[16];
  std::memcpy(clipWords, camera.GetViewProjectionMatrix().GetPtr(), sizeof(clipWords));
  const uint32_t cullingMask = camera.GetCullingMask();
  const Matrix4x4f view = camera.GetWorldToCameraMatrix();
  const float w = camera.GetFarPlaneWorldWidth();
  const float far = camera.GetFar();
  // Measured when the camera's render started: stretched particles trail against the camera's motion.
  const Vector3f cameraVelocity = camera.GetMeasuredVelocity();

  // Room for every renderer's job in either call and the index job.
  const size_t slots = static_cast<size_t>(count) + 1;
  const size_t jobBytes = sizeof(GeometryJobData) * slots;
  const size_t targetBytes = sizeof(ParticleSystemRenderer*) * slots;
  const size_t callBytes = jobBytes + targetBytes;
  alignas(16) uint8_t onStack[kStackScratchBytes];
  dynamic_array<uint8_t> onHeap(kMemTempAlloc);
  uint8_t* scratch = onStack;
  // Small lists use the stack. If one call needs 900 bytes, the test gives 1815 and fits in 1999;
  // at 1000 bytes it gives 2015 and the heap is used.
  if (2 * callBytes + 15 > sizeof(onStack)) {
    onHeap.resize_uninitialized(2 * callBytes + 16);
    scratch = onHeap.data();
  }
  FillCall quads{reinterpret_cast<GeometryJobData*>(scratch), reinterpret_cast<ParticleSystemRenderer**>(scratch + jobBytes)};
  FillCall meshes{reinterpret_cast<GeometryJobData*>(scratch + callBytes),
                  reinterpret_cast<ParticleSystemRenderer**>(scratch + callBytes + jobBytes)};

  HandleAllocator& handles = device.GetGeometryJobHandles();
  const uint32_t quadHandle = handles.Allocate();
  const uint32_t meshHandle = handles.Allocate();
  uint32_t maxQuads = 0, quadBytes = 0;
  for (int i = 0; i < count; ++i) {
    auto* renderer = static_cast<ParticleSystemRenderer*>(list[i]);
    if (renderer == nullptr) continue;
    // The data can be used again when the chunk is still known to the dynamic buffer and was
    // filled for the same view-projection matrix and culling mask. The matrix is compared bit by
    // bit, so any difference, however small, causes a new fill.
    if (vbo.GetChunkBookkeeping(renderer->m_Chunk) != nullptr && renderer->m_CachedCullingMask == cullingMask &&
        std::memcmp(renderer->m_CachedClipMatrix, clipWords, sizeof(clipWords)) == 0)
      continue;
    GameObject* owner = renderer->GetGameObjectPtr();
    auto* system = owner != nullptr
                       ? static_cast<ParticleSystem*>(owner->QueryComponentByExactClassID(kClassIDParticleSystem))
                       : nullptr;
    // Without a particle system the count is 0, and the test further down leaves the loop before
    // the system pointer is used.
    renderer->m_ParticleCount = system != nullptr ? static_cast<uint32_t>(system->Particles().Count()) : 0;
    std::memcpy(renderer->m_CachedClipMatrix, clipWords, sizeof(clipWords));
    renderer->m_CachedCullingMask = cullingMask;
    const bool meshMode = renderer->m_Settings.renderMode == kParticleRenderMesh;
    if (meshMode && !HasUsableVertices(renderer->m_CachedMeshes[0])) {
      // With the mesh count at 0, RenderMultiple skips this renderer, even though its particle
      // count may be above 0.
      renderer->m_MeshBatchTable.meshCount = 0;
      continue;
    }
    if (renderer->m_ParticleCount == 0) continue;

    if (meshMode) {
      // Mesh particles turn about their own axis: the group exists from the first mesh draw on.
      if (!system->Particles().UsesAxisOfRotation()) system->Particles().EnableAxisOfRotation();
      if (!system->Staging().UsesAxisOfRotation()) system->Staging().EnableAxisOfRotation();
    }
    const bool sheet = system->m_UV->enabled;
    ParticleQuadJob* block = NewQuadJob(renderer->m_ParticleCount, sheet);
    // The job works on a copy, so the sort mode can be changed for this fill without touching the
    // renderer's own settings.
    block->renderer = renderer->m_Settings;
    ParticleGeometrySettings& settings = block->settings;
    settings.viewMatrix = view;
    settings.cameraVelocity = cameraVelocity;
    Matrix4x4f emitter;
    Vector3f shapeScale;
    system->ComputeEmitterMatrix(emitter, shapeScale, settings.particleScale);
    // Particles that move with the transform are stored relative to the emitter and need its
    // matrix; the others are already in world space, so identity is right for them.
    settings.localToWorld = system->Settings().moveWithTransform ? emitter : Matrix4x4f::identity;
    if (Transform* transform = owner->GetTransform()) settings.emitterRotation.SetTR(Vector3f(0, 0, 0), transform->GetRotation());
    if (camera.GetOrthographic()) {
      settings.minSizeConstant = renderer->m_Settings.minParticleSize * w;
      settings.maxSizeConstant = renderer->m_Settings.maxParticleSize * w;
    } else {
      // An orthographic view has the same width at every depth, so its limits are constants. In
      // perspective they scale with depth: with a width of 200 at a far distance of 100, a limit
      // of 0.01 gives -0.02, which times a view-space z of -10 is 0.2. The minus sign cancels the
      // negative z in front of the camera.
      settings.minSizeFactor = renderer->m_Settings.minParticleSize * -w / far;
      settings.maxSizeFactor = renderer->m_Settings.maxParticleSize * -w / far;
    }
    if (sheet) {
      // Keeps the tile counts at 1 or more and inside 16 bits: a setting of 0 becomes 1, and 40000
      // becomes 32767.
      settings.tilesX = static_cast<uint16_t>(std::clamp(system->m_UV->tilesX, 1, 0x7FFF));
      settings.tilesY = static_cast<uint16_t>(std::clamp(system->m_UV->tilesY, 1, 0x7FFF));
    }
    block->shared = &system->Shared();
    // Keeps the particle data alive until the job releases it, even if the system lets go of its
    // own reference first.
    block->shared->Retain();
    renderer->m_WorldMatrix = settings.localToWorld;

    if (meshMode) {
      // Mesh copies are sorted here, before the batches are laid out: a sort in the job would reorder
      // particles of different meshes after their batches were counted.
      if (block->renderer.sortMode != kParticleSortNone) {
        Matrix4x4f localToCamera, cameraToLocal;
        MultiplyMatrices3x4(view, settings.localToWorld, localToCamera);
        if (!InvertAffineMatrix(localToCamera, cameraToLocal)) cameraToLocal = Matrix4x4f::identity;
        particle_geometry::SortParticles(system->Particles(), localToCamera, cameraToLocal, block->renderer.sortMode);
        // Changes only the block's copy, and stops the job from sorting a second time.
        block->renderer.sortMode = kParticleSortNone;
      }
      ParticleMeshBatchTable& table = block->meshBatches;
      renderer->SetUpMeshParticles(table, system->Particles());
      settings.simulateInLocalSpace = system->Settings().moveWithTransform;
      // A stride of 0 would divide by zero where the byte offsets are rounded below.
      const uint32_t stride = std::max<uint32_t>(table.vertexStride, 1);
      GeometryJobData& job = meshes.jobs[meshes.count];
      job = GeometryJobData{};
      job.jobID = meshHandle;
      job.output = &block->output;
      job.vertexStride = stride;
      job.vertexSize = table.TotalVertices() * stride;
      job.indexCount = table.TotalIndices();
      job.userData = block;
      // This copy is for drawing, which needs the batch ends, stride and channels after the job
      // has freed the block.
      renderer->m_MeshBatchTable = table;
      meshes.targets[meshes.count++] = renderer;
      continue;
    }
    GeometryJobData& job = quads.jobs[quads.count];
    job = GeometryJobData{};
    job.jobID = quadHandle;
    job.output = &block->output;
    job.vertexStride = particle_geometry::kQuadVertexStride;
    job.vertexSize = renderer->m_ParticleCount * 4 * particle_geometry::kQuadVertexStride;
    job.userData = block;
    // Each job's size is a whole number of quad vertices, so the running sum always falls on a
    // vertex boundary and can be divided back into a first vertex when drawing.
    renderer->m_VertexByteOffset = quadBytes;
    renderer->m_IndexByteOffset = 0;
    quadBytes += job.vertexSize;
    // The shared index list has to serve the largest renderer, so the maximum is kept and not the
    // sum.
    maxQuads = std::max(maxQuads, renderer->m_ParticleCount);
    quads.targets[quads.count++] = renderer;
  }
  // One index list for every quad renderer of the call; longer systems draw it again in pieces. A device
  // that draws quads itself needs none.
  if (maxQuads > 0 && !nativeQuads) {
    ParticleQuadJob* block = NewQuadJob(0, false);
    // Ten quads need 60 indices. Above the limit for one draw the list stops growing, because
    // RenderMultiple splits the renderer and reads the same list for each piece.
    block->indexCount = maxQuads > particle_geometry::kMaxQuadsPerDraw ? particle_geometry::kMaxQuadsPerDraw * 6 : 6 * maxQuads;
    GeometryJobData& job = quads.jobs[quads.count];
    job = GeometryJobData{};
    job.jobID = quadHandle;
    job.output = &block->output;
    job.vertexStride = 1;
    job.indexCount = block->indexCount;
    job.userData = block;
    quads.targets[quads.count++] = nullptr;
  }
  bool called = false;
  auto store = [](ParticleSystemRenderer* renderer, const DynamicVBOChunk& chunk, bool filled) {
    renderer->m_Chunk = chunk;
    // A renderer without a chunk gets a count of 0, which makes RenderMultiple pass over it.
    if (!filled) {
      renderer->m_ParticleCount = 0;
      renderer->m_MeshBatchTable.meshCount = 0;
    }
  };
  // A chunk is drawn with one vertex stride, so mesh renderers of different vertex formats take one call
  // per stride; within a call each renderer's data start where the device puts them.
  for (int begin = 0; begin < meshes.count;) {
    const uint32_t stride = meshes.jobs[begin].vertexStride;
    int end = begin + 1;
    // Gathers the jobs of equal stride at the front of the rest. Strides 24, 32, 24 become 24, 24,
    // 32: the first call takes two jobs and the second takes one. Jobs and targets are swapped in
    // step to stay paired.
    for (int j = begin + 1; j < meshes.count; ++j) {
      if (meshes.jobs[j].vertexStride != stride) continue;
      std::swap(meshes.jobs[j], meshes.jobs[end]);
      std::swap(meshes.targets[j], meshes.targets[end]);
      ++end;
    }
    uint32_t vertexBytes = 0, indexBytes = 0;
    for (int j = begin; j < end; ++j) {
      ParticleSystemRenderer* renderer = meshes.targets[j];
      // Rounds up to a whole vertex so that the draw can address the data by vertex number. With a
      // stride of 36, a first renderer of 100 vertices takes 3600 bytes, and the next starts at
      // byte 3600, its vertex 100.
      renderer->m_VertexByteOffset = stride * ((vertexBytes + stride - 1) / stride);
      renderer->m_IndexByteOffset = indexBytes;
      vertexBytes = renderer->m_VertexByteOffset + meshes.jobs[j].vertexSize;
      indexBytes += 2 * meshes.jobs[j].indexCount;
    }
    FillCall group{meshes.jobs + begin, meshes.targets + begin, end - begin};
    RunFillCall(device, group, meshHandle, kPrimitiveTriangles, called, store);
    begin = end;
  }
  RunFillCall(device, quads, quadHandle, nativeQuads ? kPrimitiveQuads : kPrimitiveTriangles, called, store);
  // The next particle update waits until the device is done with what the jobs wrote.
  if (called && manager != nullptr) manager->SetGeometryFence(device.InsertCPUFence());
  // Both handles are shared by all the jobs of their kind, so they are given back only after the
  // last call.
  handles.Free(quadHandle);
  handles.Free(meshHandle);
}

// Resolves the mesh references, packs the usable ones into the front slots and links this renderer
// to each mesh's user list, through which it hears of a deletion. With slots holding nothing, A
// and B, the cache becomes A, B. The packing matters because SetUpMeshParticles counts only up to
// the first empty slot.
void ParticleSystemRenderer::CacheMeshes() {
  m_Settings.maxMeshExtent = 0.0f;
  int next = 0;
  // The old links go first, so the search for an existing link further down can find only those
  // made in this pass.
  for (int j = 0; j < kMaxMeshes; ++j) {
    m_CachedMeshes[j] = nullptr;
    m_MeshUserNodes[j].Clear();
  }
  for (int j = 0; j < kMaxMeshes; ++j) {
    const int32_t id = m_Meshes[j].GetInstanceID();
    Object* object = id != 0 ? ResolvePPtr(&id) : nullptr;
    Mesh* mesh = object != nullptr && object->GetClassID() == kClassIDMesh ? static_cast<Mesh*>(object) : nullptr;
    if (mesh == nullptr) continue;
    // Only meshes with exactly one submesh are taken; any other is passed over and uses up no
    // slot.
    if (mesh->GetSubMeshCount() != 1) {
      m_MeshTriangles[j].clear();
      continue;
    }
    m_CachedMeshes[next] = mesh;
    dynamic_array<uint16_t>& triangles = m_MeshTriangles[next];
    triangles.clear();
    const SubMesh& submesh = mesh->GetSubMesh(0);
    const uint16_t* indices = mesh->GetSubMeshIndexData(0);
    const uint32_t available = mesh->GetSubMeshAvailableIndexCount(0);
    if (indices != nullptr && submesh.topology == kPrimitiveTriangles) {
      // Drops a trailing partial triangle: 8 indices give 6.
      triangles.assign(indices, indices + available - available % 3);
    } else if (indices != nullptr && submesh.topology == kPrimitiveTriangleStrip) {
      // Strips are unrolled once here, so the job has only plain triangle lists to copy. Any other
      // topology leaves the list empty, and that mesh then adds no indices.
      const int n = CountStripTriangles(indices, static_cast<int>(available));
      triangles.resize_uninitialized(static_cast<size_t>(3 * n));
      ConvertStripToTriangles(indices, static_cast<int>(available), triangles.data());
    }
    // A mesh placed in two slots is linked just once; the second slot finds the first link and
    // keeps its own node unused.
    bool linked = false;
    UserList& users = mesh->GetObjectUsers();
    for (int k = 0; k < users.GetCount() && !linked; ++k) linked = users.GetOtherOwner(k) == this;
    if (!linked) users.AddUser(m_MeshUserNodes[next]);
    ++next;
    m_Settings.maxMeshExtent = std::max(m_Settings.maxMeshExtent, Magnitude(mesh->GetLocalAABB().m_Extent));
  }
}

// Goes through every slot, since one mesh can fill several. Later meshes are not moved up, so
// those behind the gap stay out of use until CacheMeshes runs again.
void ParticleSystemRenderer::OnMeshDeleted(const Mesh* mesh) {
  if (mesh == nullptr) return;
  for (int j = 0; j < kMaxMeshes; ++j) {
    if (m_CachedMeshes[j] != mesh) continue;
    m_CachedMeshes[j] = nullptr;
    m_MeshUserNodes[j].Clear();
  }
}

// Lays out the mesh copies before any is written: which texture coordinates are carried, how many
// vertices and indices there are, and where each batch ends. It takes a reference on each mesh's
// shared data, which the job must release. The result holds only for the present particle order
// and count.
void ParticleSystemRenderer::SetUpMeshParticles(ParticleMeshBatchTable& table, const ParticleArrays& particles) const {
  table = ParticleMeshBatchTable{};
  int meshCount = 0;
  while (meshCount < kMaxMeshes && HasUsableVertices(m_CachedMeshes[meshCount])) ++meshCount;
  table.meshCount = static_cast<uint16_t>(meshCount);
  ChannelFormats formats;
  std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
  uint32_t vertexCounts[kMaxMeshes] = {};
  for (int m = 0; m < meshCount; ++m) {
    Mesh& mesh = *m_CachedMeshes[m];
    ParticleMeshRecord& record = table.meshes[m];
    record.shared = mesh.AcquireSharedMeshData();
    const VertexData& data = mesh.GetVertexData();
    for (int c = 0; c < 4; ++c) {
      const int channel = kShaderChannelTexCoord0 + c;
      const uint8_t dimension =
          data.HasChannel(channel) && data.GetChannel(channel).format == kChannelFormatFloat ? data.GetChannel(channel).dimension : 0;
      record.texCoordDimensions[c] = dimension;
      if (dimension == 0) continue;
      // All meshes share one vertex format, so each coordinate set gets the widest dimension
      // found: meshes with 2 and 4 components give 4.
      formats[channel].dimension = std::max(formats[channel].dimension, dimension);
      // This is the highest used set plus one, not a count of used sets. A mesh with only the
      // third set gives 3, and the channel mask then includes the first two as well.
      table.texCoordChannels = std::max<uint16_t>(table.texCoordChannels, static_cast<uint16_t>(c + 1));
    }
    record.triangleIndexCount = static_cast<uint32_t>(m_MeshTriangles[m].size());
    record.triangleIndices = m_MeshTriangles[m].data();
    vertexCounts[m] = mesh.GetVertexCount();
    table.maxVertexCount = std::max(table.maxVertexCount, vertexCounts[m]);
  }
  for (int c = 0; c < 4; ++c) table.texCoordFormatDimensions[c] = formats[kShaderChannelTexCoord0 + c].dimension;

  uint32_t totalVertices = 0, totalIndices = 0, batchStart = 0;
  bool stopped = false;
  const size_t count = particles.Count();
  for (size_t k = 0; k < count && meshCount > 0; ++k) {
    // The mesh comes from the particle's seed, so the vertex count of a batch depends on which
    // particles fall into it.
    const int m = particle_geometry::ChooseParticleMesh(particles.randomSeed[k], meshCount);
    const uint32_t v = vertexCounts[m];
    // Closes the batch before the particle that would overflow it. If the limit were 100 and each
    // mesh had 24 vertices, four copies make 96; the fifth would reach 120, so the batch ends at
    // particle 4 and vertex 96, and that particle opens the next one.
    if (totalVertices + v >= batchStart + ParticleMeshBatchTable::kMaxBatchVertices + 1) {
      table.batchEndParticle[table.batchCount] = static_cast<uint32_t>(k);
      table.batchEndVertex[table.batchCount] = totalVertices;
      table.batchEndIndex[table.batchCount] = totalIndices;
      ++table.batchCount;
      batchStart = totalVertices;
      // The table is full: particle k and those after it belong to no batch and are not drawn. The
      // flag keeps the code after the loop from adding a closing batch past the end.
      if (table.batchCount == ParticleMeshBatchTable::kMaxBatches) {
        ORVEX_LOG_WARNING("Mesh particle system has too many vertices - some particles will be ignored");
        stopped = true;
        break;
      }
    }
    totalVertices += v;
    // Must count only what can be drawn: a list shorter than one triangle adds nothing.
    totalIndices += table.meshes[m].triangleIndexCount >= 3 ? table.meshes[m].triangleIndexCount : 0;
  }
  // Closes the batch still open at the end of the loop, which holds the particles after the last
  // recorded end.
  if (!stopped && meshCount > 0 && table.batchCount < ParticleMeshBatchTable::kMaxBatches) {
    table.batchEndParticle[table.batchCount] = static_cast<uint32_t>(count);
    table.batchEndVertex[table.batchCount] = totalVertices;
    table.batchEndIndex[table.batchCount] = totalIndices;
    ++table.batchCount;
  }

  if (meshCount > 0) {
    const VertexData& first = m_CachedMeshes[0]->GetVertexData();
    // The first mesh decides for all of them whether normals and tangents are carried. The tangent
    // value contains the 2 of the normal case, so tangents never come without normals.
    if (first.HasChannel(kShaderChannelTangent))
      table.normalTangentMask = 130;
    else if (first.HasChannel(kShaderChannelNormal))
      table.normalTangentMask = 2;
  }
  table.channelMask = table.normalTangentMask | (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
  for (int c = 0; c < table.texCoordChannels; ++c) table.channelMask |= 1u << (kShaderChannelTexCoord0 + c);
  ChannelLayoutKey layout;
  table.vertexStride = static_cast<uint16_t>(MeshParticleLayout(table, layout));
  if (MeshVertexFormatManager* manager = GetMeshVertexFormatManager())
    table.vertexDeclaration = manager->GetVertexFormat(layout)->GetVertexDeclaration(table.channelMask);
}

ParticleSystemRenderer::ParticleSystemRenderer(MemLabel label, CreationMode mode)
    : Renderer(kRendererParticleSystem, label, mode), m_WorldBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0)) {
  // Admitted to the scene only once a particle system is found beside it.
  SetRenderable(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer() = default;

void ParticleSystemRenderer::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // The base class goes first, then the references are resolved into the cache; drawing uses the
  // cache and not the references.
  CacheMeshes();
}

void ParticleSystemRenderer::ReleaseBeforeDestroy() {
  // Unlinks from the meshes' user lists, so no mesh is left pointing at nodes inside a destroyed
  // renderer.
  for (UserListNode& node : m_MeshUserNodes) node.Clear();
  Super::ReleaseBeforeDestroy();
}

void ParticleSystemRenderer::Reset() {
  Super::Reset();
  m_Settings = ParticleRendererSettings{};
  for (MeshRef& mesh : m_Meshes) mesh = MeshRef();
  for (int j = 0; j < kMaxMeshes; ++j) {
    m_CachedMeshes[j] = nullptr;
    m_MeshUserNodes[j].Clear();
  }
  m_WorldBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void ParticleSystemRenderer::CheckConsistency() {
  Super::CheckConsistency();
  ClampSettings();
}

void ParticleSystemRenderer::ClampSettings() {
  // Written as negated comparisons so that a NaN falls to the safe value as well.
  if (!(m_Settings.minParticleSize > 0.0f)) m_Settings.minParticleSize = 0.0f;
  // Relies on the minimum having been corrected just before. A minimum of 0.5 with a maximum of
  // 0.2 gives a maximum of 0.5, and the range is never inverted.
  if (!(m_Settings.maxParticleSize > m_Settings.minParticleSize)) m_Settings.maxParticleSize = m_Settings.minParticleSize;
  if (!(m_Settings.normalDirection >= 0.0f)) m_Settings.normalDirection = 0.0f;
  if (m_Settings.normalDirection > 1.0f) m_Settings.normalDirection = 1.0f;
}

// Looks for the particle system first, so that the base class registers with the flags already
// set. Without a system the pending update is withdrawn.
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

// The box is in world space and is stored as given; marking an update pending lets the scene pick
// it up later.
void ParticleSystemRenderer::SetWorldBounds(const AABB& bounds) {
  m_WorldBounds = bounds;
  SetPendingUpdate(true);
}

// Derives the local box from the world box, the reverse of the usual direction, because the
// particles' bounds arrive in world space. Without a placement transform the two spaces are the
// same.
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
  // The matrix is worked out only when the transform has changed; otherwise the previous one is
  // kept. Without a placement transform it becomes identity.
  if (m_TransformDirty) {
    if (placement != nullptr) {
      m_TransformInfo.transformType = placement->CalculateLocalToWorld(m_TransformInfo.worldMatrix);
    } else {
      m_TransformInfo.worldMatrix.SetIdentity();
      m_TransformInfo.transformType = 0;
    }
  }
  if (m_BoundsDirty) UpdateLocalAABB();
  // Uses the stored box directly. Taking the local box back through the matrix could enlarge it,
  // since an axis-aligned box generally grows when it is rotated.
  m_TransformInfo.worldAABB = m_WorldBounds;
}

// Passes visibility on to the particle system beside this renderer, looked up on each call so that
// no pointer to it has to be kept.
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

// Draws this one renderer by the same path as a batch: fill, then RenderMultiple with a list of
// one. If the geometry is still valid for the current camera, the fill step skips it. Without a
// current camera it draws whatever was filled before.
void ParticleSystemRenderer::Render(int32_t subsetIndex, const ChannelAssigns* pass) {
  (void)subsetIndex;
  CameraManager* cameras = GetCameraManager();
  if (Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr) {
    BaseRenderer* self = this;
    // The callback expects an array of renderer pointers, so the address of a local pointer serves
    // as an array of one.
    GetGlobalCallbacks().RendererTypeCallbacks[kRendererParticleSystem].Invoke(static_cast<void*>(&self), 1, *camera);
  }
  BatchInstance instance{};
  instance.renderer = this;
  BatchInstanceList list{&instance, 1, 0};
  RenderMultiple(&list, pass);
}

// Goes through the list twice. Mesh renderers are drawn one by one, as each has its own world
// matrix and vertex layout; quad renderers share a layout and are collected into ranges for a
// single draw at the end.
void ParticleSystemRenderer::RenderMultiple(void* instances, const ChannelAssigns* pass) {
  if (instances == nullptr || pass == nullptr) return;
  const BatchInstanceList& list = *static_cast<const BatchInstanceList*>(instances);
  const ChannelAssigns& channels = *pass;
  if (list.count <= 0 || list.instances == nullptr) return;
  GfxDevice& device = GetGfxDevice();
  MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
  // Mesh particles: one draw per renderer, a record per batch, each batch's indices counted from its own
  // first vertex.
  for (int32_t i = 0; i < list.count && formats != nullptr; ++i) {
    const auto* renderer = static_cast<const ParticleSystemRenderer*>(list.instances[i].renderer);
    if (renderer == nullptr || renderer->m_Settings.renderMode != kParticleRenderMesh || renderer->m_ParticleCount == 0)
      continue;
    const ParticleMeshBatchTable& table = renderer->m_MeshBatchTable;
    if (table.meshCount == 0 || table.batchCount == 0 || table.vertexStride == 0) continue;
    device.SetWorldMatrixAndType(renderer->m_WorldMatrix, 0);
    if (const ShaderPropertySheet* properties = renderer->GetCustomProperties()) device.SetShaderProperties(*properties);
    DrawBuffersRange batches[ParticleMeshBatchTable::kMaxBatches];
    int32_t batchCount = 0;
    // Exact, because the offset was rounded to a multiple of this stride during the fill: byte
    // 3600 at stride 36 is vertex 100.
    const uint32_t firstVertex = renderer->m_VertexByteOffset / table.vertexStride;
    for (int b = 0; b < table.batchCount; ++b) {
      // Batch ends are running totals, so each batch starts at the previous end. With vertex ends
      // 96 and 144, the second batch starts at 96 and has 48 vertices.
      const uint32_t vertexStart = b > 0 ? table.batchEndVertex[b - 1] : 0;
      const uint32_t indexStart = b > 0 ? table.batchEndIndex[b - 1] : 0;
      const uint32_t vertexCount = table.batchEndVertex[b] - vertexStart;
      const uint32_t indexCount = table.batchEndIndex[b] - indexStart;
      if (vertexCount == 0 || indexCount == 0) continue;
      batches[batchCount++] = DrawBuffersRange{kPrimitiveTriangles, renderer->m_IndexByteOffset + 2 * indexStart, indexCount,
                                               static_cast<int32_t>(firstVertex + vertexStart), firstVertex + vertexStart,
                                               vertexCount, 0};
    }
    if (batchCount == 0) continue;
    ChannelLayoutKey layout;
    // Rebuilt from the stored table, so it matches the layout the job wrote; only the declaration
    // varies with the channels of the pass.
    MeshParticleLayout(table, layout);
    VertexDeclaration* declaration = formats->GetVertexFormat(layout)->GetVertexDeclaration(channels.GetSourceMap());
    device.GetDynamicVBO().DrawChunk(renderer->m_Chunk, channels, table.channelMask, declaration, batches, batchCount);
  }
  // Unlike the mesh copies above, quads are drawn with no further transform, which is what lets
  // several renderers go into one draw.
  device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
  DrawBuffersRange onStack[kStackRanges];
  dynamic_array<DrawBuffersRange> onHeap(kMemTempAlloc);
  DrawBuffersRange* ranges = onStack;
  int32_t capacity = kStackRanges;
  int32_t rangeCount = 0;
  const ParticleSystemRenderer* first = nullptr;
  const int32_t topology = GetGraphicsCaps().hasNativeQuad ? kPrimitiveQuads : kPrimitiveTriangles;
  for (int32_t i = 0; i < list.count; ++i) {
    const auto* renderer = static_cast<const ParticleSystemRenderer*>(list.instances[i].renderer);
    if (renderer == nullptr || renderer->m_ParticleCount == 0 || renderer->m_Settings.renderMode == kParticleRenderMesh)
      continue;
    if (first == nullptr) first = renderer;
    if (const ShaderPropertySheet* properties = renderer->GetCustomProperties()) device.SetShaderProperties(*properties);
    // If the limit were 1000, 2500 particles would give pieces of 1000, 1000 and 500, starting 0,
    // 4000 and 8000 vertices after the renderer's first. Each piece then stays within the shared
    // index list.
    for (uint32_t done = 0; done < renderer->m_ParticleCount; done += particle_geometry::kMaxQuadsPerDraw) {
      const uint32_t piece = std::min(renderer->m_ParticleCount - done, particle_geometry::kMaxQuadsPerDraw);
      if (rangeCount == capacity) {
        onHeap.resize_uninitialized(static_cast<size_t>(capacity) * 2);
        // Needed only for the first growth, from 64 to 128 ranges; after that the ranges already
        // live in the heap array. The pointer is taken again each time because resizing can move
        // the storage.
        if (ranges == onStack) std::memcpy(onHeap.data(), onStack, sizeof(onStack));
        ranges = onHeap.data();
        capacity *= 2;
      }
      // Every piece reads the shared list from its start; the base vertex picks the piece's quads.
      const uint32_t firstVertex = renderer->m_VertexByteOffset / particle_geometry::kQuadVertexStride + 4 * done;
      ranges[rangeCount++] = DrawBuffersRange{topology, 0, 6 * piece, static_cast<int32_t>(firstVertex),
                                              firstVertex, 4 * piece, 0};
    }
  }
  // With no ranges there is also no first renderer, so the chunk below must not be read.
  if (rangeCount == 0) return;
  VertexDeclaration* declaration = QuadDeclaration(channels);
  if (declaration == nullptr) return;
  device.GetDynamicVBO().DrawChunk(first->m_Chunk, channels, particle_geometry::kQuadVertexChannels, declaration, ranges,
                                   rangeCount);
}
