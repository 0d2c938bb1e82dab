/*
 * Keeps one entry per halo and turns the visible ones into a single triangle-strip draw for the
 * current camera. The hooks installed by InitializeHaloManager pass the lights' calls on to the
 * manager, which just stores the values. RenderQueueEntries later moves the entries to view space,
 * drops the hidden ones and copies the rest into blocks for geometry jobs, which write the
 * vertices through WriteHaloVertices and free the blocks.
 */
#include "Runtime/Camera/Halos.h"

#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/HandleAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

constexpr uint32_t kHaloChannels = 0x0D;  // position, colour, first texture coordinate
constexpr uint32_t kHaloStride = 24;

HaloManager* gHaloManager = nullptr;

// One geometry job's halos: centre, size and colour of each, copied on the main thread.
struct HaloJobData {
  GeometryJobOutput output;
  int32_t count;
  bool linear;
  struct Item {
    Vector3f center;
    float size;
    uint32_t color;
  } items[HaloManager::kHalosPerJob];
};

// Frees its block even when there is no vertex memory. RenderQueueEntries relies on this: if it
// gets no chunk, it clears the output and calls this function itself just to release the blocks.
// Each block must come through here exactly once.
void HaloGeometryJob(void* data) {
  auto* job = static_cast<GeometryJobData*>(data);
  auto* block = static_cast<HaloJobData*>(job->userData);
  if (block->output.vertexData != nullptr) {
    auto* out = static_cast<uint8_t*>(block->output.vertexData);
    for (int32_t i = 0; i < block->count; ++i) {
      const HaloJobData::Item& item = block->items[i];
      WriteHaloVertices(item.center, item.size, item.color, block->linear,
                        out + static_cast<size_t>(i) * HaloManager::kVerticesPerHalo * kHaloStride);
    }
    block->output.vertexBytesWritten = static_cast<uint32_t>(block->count) * HaloManager::kVerticesPerHalo * kHaloStride;
  }
  FreeWithLabel(block, kMemTempJobAlloc);
}

// The standard sRGB curve up to 1 and a plain 2.2 power above. Byte 128 is about 0.502, becomes
// about 0.216 and leaves ToByte as 55.
float SRGBToLinearChannel(float v) {
  if (v <= 0.04045f) return v / 12.92f;
  if (v < 1.0f) return std::pow((v + 0.055f) / 1.055f, 2.4f);
  if (v == 1.0f) return 1.0f;
  return std::pow(v, 2.2f);
}

uint8_t ToByte(float v) {
  const float c = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  return static_cast<uint8_t>(std::lround(c * 255.0f));
}

// Handles from CreateHalo start at 1, so the 0 returned without a manager matches no entry in
// SetHalo or FreeHalo.
int32_t AddHaloHook() {
  HaloManager* manager = HaloManager::Instance();
  return manager != nullptr ? manager->CreateHalo() : 0;
}
void UpdateHaloHook(int32_t handle, const Vector3f& position, uint32_t color, uint32_t layerMask, const SharedLightData&,
                    float size) {
  if (HaloManager* manager = HaloManager::Instance()) manager->SetHalo(handle, position, color, layerMask, size);
}
void DeleteHaloHook(int32_t handle) {
  if (HaloManager* manager = HaloManager::Instance()) manager->FreeHalo(handle);
}

}  // namespace

void WriteHaloVertices(const Vector3f& center, float size, uint32_t color, bool linear, void* vertices) {
  const float x = center.x, y = center.y, z = center.z, s = size;
  uint32_t c = color;
  // Closer than twice its size the halo fades out towards the camera, in 256ths.
  if (z > -2.0f * s) {
    // k falls from 256 at z = -2s, which keeps the colour whole, to 1 at z = -s; at z = -1.5s it
    // is floor(382.5 - 255 + 0.5) + 1 = 129, about half. Callers must drop halos with z > -s
    // first, as k would fall below 1.
    const uint32_t k = static_cast<uint32_t>(static_cast<int32_t>(std::floor(-255.0f * z / s - 255.0f + 0.5f)) + 1);
    // Scales two bytes at a time, alpha included. The masks leave eight free bits above each byte,
    // and 255 * 256 still fits, so no channel spills into its neighbour.
    c = ((((c & 0x00FF00FFu) * k) >> 8) & 0x00FF00FFu) | ((((c >> 8) & 0x00FF00FFu) * k) & 0xFF00FF00u);
  }
  if (linear) {
    uint8_t bytes[4];
    std::memcpy(bytes, &c, 4);
    // Three rounds, because the fourth byte is alpha and stays as it is. It is the already faded
    // colour that is converted.
    for (int i = 0; i < 3; ++i) bytes[i] = ToByte(SRGBToLinearChannel(bytes[i] / 255.0f));
    std::memcpy(&c, bytes, 4);
  }
  struct Corner {
    float x, y, z, u, v;
  };
  const Corner C{x, y, z + 0.333f * s, 0.5f, 0.5f};
  const Corner rim[8] = {{x - s, y, z, 0, 0.5f},     {x - s, y - s, z, 0, 0}, {x, y - s, z, 0.5f, 0},
                         {x + s, y - s, z, 1, 0},    {x + s, y, z, 1, 0.5f},  {x + s, y + s, z, 1, 1},
                         {x, y + s, z, 0.5f, 1},     {x - s, y + s, z, 0, 1}};
  // Every second vertex is the centre, so real triangles such as rim[0], C, rim[1] alternate with
  // empty ones that use C twice; eight real ones close the ring. The doubled centres at both ends
  // make the triangles between two halos empty too, which lets all halos share one strip.
  const Corner order[HaloManager::kVerticesPerHalo] = {C,       C, rim[0], C, rim[1], C, rim[2], C, rim[3], C, rim[4],
                                                       C,       rim[5], C, rim[6], C, rim[7], C, rim[0], C, C};
  auto* out = static_cast<uint8_t*>(vertices);
  for (const Corner& v : order) {
    const float position[3] = {v.x, v.y, v.z};
    const float uv[2] = {v.u, v.v};
    std::memcpy(out, position, 12);
    std::memcpy(out + 12, &c, 4);
    std::memcpy(out + 16, uv, 8);
    out += kHaloStride;
  }
}

HaloManager::HaloManager() : m_Entries(kMemDefault) {}

HaloManager::~HaloManager() = default;

HaloManager* HaloManager::Instance() { return gHaloManager; }

// Entries stay sorted by handle, as new ones go last and FreeHalo keeps the order, so the result
// is unused by any live entry. With 1, 2 and 3 alive, freeing 2 makes the next handle 4, but
// freeing 3 makes it 3 again: drop a handle once its halo is freed.
int32_t HaloManager::CreateHalo() {
  HaloEntry entry;
  entry.handle = m_Entries.empty() ? 1 : m_Entries.back().handle + 1;
  m_Entries.push_back(entry);
  return entry.handle;
}

void HaloManager::SetHalo(int32_t handle, const Vector3f& position, uint32_t color, uint32_t layerMask, float size) {
  for (HaloEntry& entry : m_Entries) {
    if (entry.handle != handle) continue;
    entry.position = position;
    entry.color = color;
    entry.size = size;
    entry.layerMask = layerMask;
    return;
  }
}

void HaloManager::FreeHalo(int32_t handle) {
  for (size_t i = 0; i < m_Entries.size(); ++i) {
    if (m_Entries[i].handle != handle) continue;
    m_Entries.erase(m_Entries.begin() + static_cast<ptrdiff_t>(i));
    return;
  }
}

// Queues nothing, since RenderQueueEntries draws the halos directly.
void HaloManager::AddRenderQueueEntries(void*, int32_t) {}

void HaloManager::RenderQueueEntries() {
  if (m_Entries.empty()) return;
  CameraManager* cameras = GetCameraManager();
  Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
  if (camera == nullptr || camera->GetDrawContext().hasReplacement) return;
  // Made on the first draw that needs it and kept until CleanupHaloManager. If the shader is not
  // found, the next call tries again.
  if (m_Material == nullptr) {
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-Halo") : nullptr;
    if (shader == nullptr) return;
    m_Material = Orvex::Material::CreateMaterial(shader, Orvex::Material::kEngineHideFlags);
    if (m_Material == nullptr) return;
  }
  const uint32_t cullingMask = camera->GetCullingMask();
  const Matrix4x4f& view = camera->GetWorldToCameraMatrix();
  const bool linear = texture_device::GetActiveColorSpace() == 1;

  GfxDevice& device = GetGfxDevice();
  dynamic_array<GeometryJobData> jobs(kMemTempAlloc);
  HaloJobData* block = nullptr;
  uint32_t handle = 0;
  int32_t drawn = 0;
  for (HaloEntry& entry : m_Entries) {
    entry.viewPosition = view.MultiplyPoint3(entry.position);
    // The centre must lie at least one size in front of the camera, which also keeps the fade
    // factor in WriteHaloVertices at 1 or more.
    if (entry.viewPosition.z > -entry.size || (entry.layerMask & cullingMask) == 0) continue;
    // Starts a block for the first visible halo and whenever the last is full: 70 halos make two
    // jobs, of 64 and 6, under one handle. With no visible halo no handle is taken, so the early
    // return below has nothing to free.
    if (block == nullptr || block->count == kHalosPerJob) {
      if (jobs.empty()) handle = device.GetGeometryJobHandles().Allocate();
      block = static_cast<HaloJobData*>(NewWithLabel(sizeof(HaloJobData), kMemTempJobAlloc, 16, __FILE__, __LINE__));
      block->output = GeometryJobOutput{};
      block->count = 0;
      block->linear = linear;
      GeometryJobData& job = jobs.emplace_back();
      job = GeometryJobData{};
      job.jobID = handle;
      job.output = &block->output;
      job.vertexStride = kHaloStride;
      job.indexCount = 0;
      job.userData = block;
    }
    block->items[block->count++] = HaloJobData::Item{entry.viewPosition, entry.size, entry.color};
    jobs.back().vertexSize = static_cast<uint32_t>(block->count) * kVerticesPerHalo * kHaloStride;
    ++drawn;
  }
  if (jobs.empty()) return;
  DynamicVBOChunk chunk;
  device.AddGeometryJobsDynamic(&HaloGeometryJob, jobs.data(), static_cast<int>(jobs.size()), kPrimitiveTriangleStrip, chunk);
  if (chunk.vertices == nullptr) {
    // The jobs never ran: their blocks are let go here, and nothing is drawn.
    for (GeometryJobData& job : jobs) {
      static_cast<HaloJobData*>(job.userData)->output = GeometryJobOutput{};
      HaloGeometryJob(&job);
    }
    device.GetGeometryJobHandles().Free(handle);
    return;
  }
  device.EndGeometryJob(handle);
  device.GetGeometryJobHandles().Free(handle);
  const Matrix4x4f savedView = device.GetViewMatrix();
  const Matrix4x4f savedWorld = device.GetWorldMatrix();
  // The vertices are already in view space; with the camera's matrix left in place they would be
  // transformed twice.
  device.SetViewMatrix(Matrix4x4f::identity);
  const ChannelAssigns* channels = m_Material->SetPass(0, GetDefaultPassContext(), 0);
  MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
  if (channels != nullptr && formats != nullptr) {
    VertexDeclaration* declaration = formats->GetDefaultVertexFormat(kHaloChannels)->GetVertexDeclaration(channels->GetSourceMap());
    const DrawBuffersRange range{kPrimitiveTriangleStrip, 0, 0, 0, 0, static_cast<uint32_t>(drawn * kVerticesPerHalo), 0};
    if (declaration != nullptr) device.GetDynamicVBO().DrawChunk(chunk, *channels, kHaloChannels, declaration, &range, 1);
  }
  device.SetViewMatrix(savedView);
  device.SetWorldMatrix(savedWorld);
}

void InitializeHaloManager() {
  if (gHaloManager != nullptr) return;
  gHaloManager = NewObjectWithLabel<HaloManager>(kMemDefault, __FILE__, __LINE__);
  if (CameraManager* cameras = GetCameraManager()) cameras->RegisterQueueDrawer(HaloManager::kRenderQueue, *gHaloManager);
  // Starts from the current hooks, so that hooks for other effects survive.
  LightEffectHooks hooks = GetLightEffectHooks();
  hooks.addHalo = &AddHaloHook;
  hooks.updateHalo = &UpdateHaloHook;
  hooks.deleteHalo = &DeleteHaloHook;
  SetLightEffectHooks(hooks);
}

// Hooks and drawer registration go before the manager is deleted, so that neither the lights nor
// the camera manager can still reach it. A second call does nothing.
void CleanupHaloManager() {
  if (gHaloManager == nullptr) return;
  LightEffectHooks hooks = GetLightEffectHooks();
  hooks.addHalo = nullptr;
  hooks.updateHalo = nullptr;
  hooks.deleteHalo = nullptr;
  SetLightEffectHooks(hooks);
  if (CameraManager* cameras = GetCameraManager()) cameras->UnregisterQueueDrawer(*gHaloManager);
  if (gHaloManager->m_Material != nullptr) DestroySingleObject(gHaloManager->m_Material);
  DeleteObjectWithLabel(gHaloManager, kMemDefault);
  gHaloManager = nullptr;
}
