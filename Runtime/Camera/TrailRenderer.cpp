/*
 * Keeps a ring of recent world positions of a moving object and draws them as a ribbon facing the
 * camera. UpdateTrail drops expired points, records a new one after enough movement and grows the
 * world bounds. For a given camera, PrepareGeometry copies each trail into a block for a job that
 * writes its strip into the dynamic vertex buffer. Render and RenderMultiple draw from the chunk
 * and byte offset left in the trail by that preparation; Render triggers it itself, while
 * RenderMultiple relies on an earlier one.
 */
#include "Runtime/Camera/TrailRenderer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/BatchInstances.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/HandleAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/Transform/Transform.h"

ORVEX_DEFINE_VIRTUAL_TRANSFERS(TrailRenderer)

namespace {

// Trails are prepared only between the class's set-up and clean-up (their job handles are the device's).
bool gTrailClassReady = false;

constexpr int32_t kStackPoints = 124;
constexpr int32_t kStackRanges = 99;
constexpr size_t kStackScratchBytes = 2000;

// What one trail's geometry job reads: filled on the main thread, freed by the job. The positions
// follow the record: the head, then the recorded points from the newest to the oldest.
struct TrailJobData {
  GeometryJobOutput output;
  ColorRGBA32 colors[5];
  Matrix4x4f worldToCamera;
  Matrix4x4f cameraToWorld;
  float startWidth;
  float endWidth;
  int32_t pointCount;
  // The positions sit directly behind the record in the same allocation, so one free releases
  // both.
  Vector3f* Points() { return reinterpret_cast<Vector3f*>(this + 1); }
};
// Keeps the first position, placed at this + 1, on its alignment.
static_assert(sizeof(TrailJobData) % alignof(Vector3f) == 0);

void TrailGeometryJob(void* data) {
  auto* job = static_cast<GeometryJobData*>(data);
  auto* block = static_cast<TrailJobData*>(job->userData);
  // Without vertex memory there is nothing to write, yet the block still has to be freed below.
  // PrepareGeometry takes this path for jobs that were not given out.
  if (block->output.vertexData != nullptr) {
    trail_render::StripInput input{block->Points(), block->pointCount, block->worldToCamera, block->cameraToWorld,
                                   block->startWidth, block->endWidth, block->colors};
    trail_render::BuildTrailStrip(input, block->output.vertexData);
    block->output.vertexBytesWritten = static_cast<uint32_t>(block->pointCount) * 2 * trail_render::kVertexStride;
  }
  FreeWithLabel(block, kMemTempJobAlloc);
}

void HandleTrailTransformChanged(Object* receiver, int32_t, MessageData*) {
  static_cast<TrailRenderer*>(receiver)->OnTransformChanged();
}

void PrepareTrails(void* renderers, int count, Camera& camera) { TrailRenderer::PrepareGeometry(renderers, count, camera); }

// The frame's game time as scripts read it, which the time manager mirrors into the frame clock.
float GameTimeNow() { return static_cast<float>(GetFrameClock().frameTime); }

VertexDeclaration* TrailDeclaration(const ChannelAssigns& channels) {
  MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
  if (formats == nullptr) return nullptr;
  return formats->GetDefaultVertexFormat(trail_render::kVertexChannels)->GetVertexDeclaration(channels.GetSourceMap());
}

}  // namespace

namespace trail_render {

// Blends two neighbours of five packed colours. Bits 16 and up of the position pick the pair,
// capped at 3 so that index + 1 stays on the last colour; bits 8 to 15 are the weight. The weight
// stops at 255 of 256 and results round down, so a channel rising from 0 to 255 ends at 254, while
// one falling from 255 does reach 0.
uint32_t SampleTrailColors(const uint32_t* colors, uint32_t position) {
  const uint32_t index = std::min<uint32_t>(position >> 16, 3);
  const uint32_t w = (position >> 8) & 0xFF;
  const uint32_t c0 = colors[index], c1 = colors[index + 1];
  // Two channels at a time, each pair in the even or the odd bytes, in wrap-around arithmetic.
  const uint32_t low = ((c0 & 0x00FF00FFu) + ((((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu)) * w) >> 8)) & 0x00FF00FFu;
  // The odd bytes are moved down before the subtraction, so multiplying by the 8-bit weight
  // carries them back into place without a shift.
  const uint32_t high = ((c0 & 0xFF00FF00u) + (((c1 >> 8) & 0x00FF00FFu) - ((c0 >> 8) & 0x00FF00FFu)) * w) & 0xFF00FF00u;
  return low | high;
}

ColorRGBA32 GradientColor(const ColorRGBA32* colors, float t) {
  uint32_t packed[5];
  std::memcpy(packed, colors, sizeof(packed));
  // 262143 is 4 * 65536 - 1, the last position of the fourth segment. At t = 0.5 the product
  // truncates to 131071, or 0x1FFFF: pair 1 with weight 255, almost the third colour. t must lie
  // in 0 to 1.
  const uint32_t blended = SampleTrailColors(packed, static_cast<uint32_t>(t * 262143.0f));
  ColorRGBA32 out;
  std::memcpy(&out, &blended, sizeof(out));
  return out;
}

// Turns each position into two vertices, one to either side, working in camera space where the eye
// is the origin. The side direction is the x and y part of the cross product of the point and its
// segment, which turns the ribbon's face to the camera.
void BuildTrailStrip(const StripInput& input, void* vertices) {
  const int32_t m = input.count;
  if (m <= 0) return;
  auto* out = static_cast<uint8_t*>(vertices);
  Vector3f next = input.worldToCamera.MultiplyPoint3(input.points[0]);
  Vector3f direction(0, 0, 0);
  for (int32_t i = 0; i < m; ++i) {
    const Vector3f c = next;
    if (i + 1 < m) {
      next = input.worldToCamera.MultiplyPoint3(input.points[i + 1]);
      // The last point has no successor and keeps the direction of the segment before it.
      direction = c - next;
    }
    // A point at (0, 0, -10) with direction (1, 0, 0) gives (0, -10), normalised to (0, -1): a
    // sideways segment is widened up and down.
    float sx = c.y * direction.z - c.z * direction.y;
    float sy = c.z * direction.x - c.x * direction.z;
    const float length = std::sqrt(sx * sx + sy * sy);
    // The length is zero when two successive positions coincide, as when the head still sits on
    // the newest recorded point. Both vertices then fall on the point, and the division is
    // avoided.
    if (length != 0.0f) {
      sx /= length;
      sy /= length;
    }
    // Runs from 0 at the head to 1 at the oldest point. The middle of 5 positions has t = 0.5;
    // with widths 1 and 0 its half-width is 0.25.
    const float t = m > 1 ? static_cast<float>(i) / static_cast<float>(m - 1) : 0.0f;
    const float w = ((1.0f - t) * input.startWidth + t * input.endWidth) * 0.5f;
    const ColorRGBA32 color = GradientColor(input.colors, t);
    for (int side = 0; side < 2; ++side) {
      const float sign = side == 0 ? -1.0f : 1.0f;
      const Vector3f p = input.cameraToWorld.MultiplyPoint3(Vector3f(c.x + sign * w * sx, c.y + sign * w * sy, c.z));
      const float uv[2] = {t, side == 0 ? 1.0f : 0.0f};
      std::memcpy(out, &p, 12);
      std::memcpy(out + 12, &color, 4);
      std::memcpy(out + 16, uv, 8);
      out += kVertexStride;
    }
  }
}

}  // namespace trail_render

TrailRenderer::TrailRenderer(MemLabel label, CreationMode mode) : Renderer(kRendererTrail, label, mode), m_Points(label) {
  std::memset(m_Colors.colors, 0, sizeof(m_Colors.colors));
}

TrailRenderer::~TrailRenderer() = default;

void TrailRenderer::InitializeClass() {
  GameObject::RegisterMessageHandler(kClassIDTrailRenderer, Messages::kOnTransformChanged, &HandleTrailTransformChanged,
                                     kMessageParamInt);
  GetGlobalCallbacks().RendererTypeCallbacks[kRendererTrail].Register(&PrepareTrails);
  gTrailClassReady = true;
}

void TrailRenderer::CleanupClass() {
  GetGlobalCallbacks().RendererTypeCallbacks[kRendererTrail].Unregister(&PrepareTrails);
  gTrailClassReady = false;
}

void TrailRenderer::Reset() {
  Super::Reset();
  // Four opaque whites and a transparent one: the trail fades out over its last quarter.
  for (int i = 0; i < 4; ++i) m_Colors.colors[i] = ColorRGBA32(255, 255, 255, 255);
  m_Colors.colors[4] = ColorRGBA32(255, 255, 255, 0);
  m_Time = 5.0f;
  m_Moved = true;
  m_MinVertexDistance = 0.1f;
  m_Points = dynamic_array<TrailPoint>(m_Points.label());
  m_NewestIndex = m_OldestIndex = m_PointCount = 0;
}

// Age 0 is the newest point. Adding size brings a negative remainder back into range: with 5
// slots, newest 1 and age 3, -2 becomes slot 3.
const TrailPoint& TrailRenderer::GetPoint(int32_t age) const {
  const int32_t size = static_cast<int32_t>(m_Points.size());
  assert(age >= 0 && age < m_PointCount && "a live point");
  return m_Points[static_cast<size_t>(((m_NewestIndex - age) % size + size) % size)];
}

void TrailRenderer::OnTransformChanged() {
  SetTransformDirty();
  m_Moved = true;
}

void TrailRenderer::UpdateSceneRegistration() {
  Super::UpdateSceneRegistration();
  // A trail switched off or without an active object stops updating until it is registered again.
  if (ShouldBeInScene()) UpdateTrail();
}

// Live points run from m_OldestIndex to m_NewestIndex, wrapping at the array's end. A new point
// takes the next slot, or an added one when every slot is live. The very first point takes the
// full branch too, with 0 of 0 slots in use, so no remainder by a size of 0 is computed.
void TrailRenderer::RecordPoint(const Vector3f& position, float now) {
  const int32_t size = static_cast<int32_t>(m_Points.size());
  if (m_PointCount == size) {
    // Full: the live points move to the array's start, oldest first, and the array grows by one.
    TrailPoint onStack[kStackPoints];
    dynamic_array<TrailPoint> onHeap(kMemTempAlloc);
    TrailPoint* scratch = onStack;
    if (m_PointCount > kStackPoints) {
      onHeap.resize_uninitialized(static_cast<size_t>(m_PointCount));
      scratch = onHeap.data();
    }
    // The added slot comes last and must follow the newest point, so the order is straightened
    // first. With 4 full slots and the oldest in 2, slots 2, 3, 0, 1 become 0 to 3 and the new
    // point takes 4.
    for (int32_t i = 0; i < m_PointCount; ++i) scratch[i] = m_Points[static_cast<size_t>((m_OldestIndex + i) % size)];
    m_Points.push_back(TrailPoint{});
    std::copy(scratch, scratch + m_PointCount, m_Points.data());
    m_OldestIndex = 0;
    m_NewestIndex = m_PointCount;
  } else {
    m_NewestIndex = (m_NewestIndex + 1) % size;
  }
  ++m_PointCount;
  m_Points[static_cast<size_t>(m_NewestIndex)] = TrailPoint{position, now};
}

void TrailRenderer::UpdateTrail() {
  const float now = GameTimeNow();
  // Points are recorded in time order, so the loop stops at the first one still young enough. With
  // m_Time at 5, a point from time 2 goes once now passes 7. Emptying the ring leaves
  // m_OldestIndex on the slot the next point will take.
  while (m_PointCount > 0 && now > m_Points[static_cast<size_t>(m_OldestIndex)].time + m_Time) {
    m_OldestIndex = (m_OldestIndex + 1) % static_cast<int32_t>(m_Points.size());
    --m_PointCount;
  }
  if (m_Moved) {
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (transform != nullptr) {
      const Vector3f p = transform->GetPosition();
      // Squares are compared to spare a root: the default 0.1 asks for more than 0.01. An empty
      // trail records regardless, which makes the newest index valid for the bounds below.
      if (m_PointCount == 0 ||
          SqrMagnitude(p - m_Points[static_cast<size_t>(m_NewestIndex)].position) > m_MinVertexDistance * m_MinVertexDistance)
        RecordPoint(p, now);
      const Vector3f q = m_Points[static_cast<size_t>(m_NewestIndex)].position;
      // The strip reaches half its width to either side of a point, so the box is padded by half
      // the wider end.
      const float h = std::max(m_StartWidth, m_EndWidth) * 0.5f;
      m_BoundsMin = Vector3f(std::min(m_BoundsMin.x, q.x - h), std::min(m_BoundsMin.y, q.y - h), std::min(m_BoundsMin.z, q.z - h));
      m_BoundsMax = Vector3f(std::max(m_BoundsMax.x, q.x + h), std::max(m_BoundsMax.y, q.y + h), std::max(m_BoundsMax.z, q.z + h));
      SetDirtyInScene();
    }
  }
  // Two points make the first drawable trail. m_HasDrawn keeps a trail that has not started yet
  // from destroying its object; one that has drawn and then run out does so.
  if (m_PointCount > 1) {
    m_HasDrawn = true;
  } else if (m_Autodestruct && m_HasDrawn && IsPlaying()) {
    // A negative delay runs at the next pass over the delayed calls.
    if (GameObject* gameObject = GetGameObjectPtr()) DestroyObjectDelayed(gameObject, -100.0f);
  }
  // Asked for even without movement, because points also expire with time.
  SetPendingUpdate(true);
  m_Moved = false;
}

void TrailRenderer::UpdateTransformInfo() {
  Transform* placement = GetPlacementTransform();
  // The points are in world space, so the world box is the source here and the local box is
  // derived from it.
  const Vector3f centre = (m_BoundsMin + m_BoundsMax) * 0.5f;
  const Vector3f extent = (m_BoundsMax - m_BoundsMin) * 0.5f;
  m_TransformInfo.worldAABB = AABB(centre, extent);
  if (placement == nullptr) {
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.transformType = 0;
    m_TransformInfo.localAABB = m_TransformInfo.worldAABB;
    return;
  }
  m_TransformInfo.transformType = placement->CalculateLocalToWorld(m_TransformInfo.worldMatrix);
  Vector3f position;
  Quaternionf rotation;
  placement->GetPositionAndRotation(position, rotation);
  InverseTransformAABB(m_TransformInfo.worldAABB, position, rotation, m_TransformInfo.localAABB);
}

void TrailRenderer::PrepareGeometry(void* renderers, int count, Camera& camera) {
  if (renderers == nullptr || count <= 0 || !gTrailClassReady) return;
  BaseRenderer* const* list = static_cast<BaseRenderer* const*>(renderers);
  GfxDevice& device = GetGfxDevice();
  DynamicVBO& vbo = device.GetDynamicVBO();
  const Matrix4x4f& worldToClip = camera.GetViewProjectionMatrix();
  uint32_t clipWords[16];
  std::memcpy(clipWords, worldToClip.GetPtr(), sizeof(clipWords));
  const uint32_t cullingMask = camera.GetCullingMask();

  const size_t jobBytes = sizeof(GeometryJobData) * static_cast<size_t>(count);
  const size_t trailBytes = sizeof(TrailRenderer*) * static_cast<size_t>(count);
  alignas(16) uint8_t onStack[kStackScratchBytes];
  dynamic_array<uint8_t> onHeap(kMemTempAlloc);
  uint8_t* scratch = onStack;
  if (jobBytes + trailBytes > sizeof(onStack)) {
    onHeap.resize_uninitialized(jobBytes + trailBytes + 16);
    scratch = onHeap.data();
  }
  auto* jobs = reinterpret_cast<GeometryJobData*>(scratch);
  auto** trails = reinterpret_cast<TrailRenderer**>(scratch + jobBytes);

  uint32_t handle = 0;
  int jobCount = 0;
  int32_t runningOffset = 0;
  Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
  const Matrix4x4f cameraToWorld = camera.GetInverseViewMatrix();
  for (int i = 0; i < count; ++i) {
    auto* trail = static_cast<TrailRenderer*>(list[i]);
    if (trail == nullptr) continue;
    // A strip is built to face one camera. It is reused while the buffer still knows its chunk and
    // both the view-projection matrix, compared bit for bit, and the culling mask are those it was
    // built with.
    if (vbo.GetChunkBookkeeping(trail->m_Chunk) != nullptr && trail->m_CachedCullingMask == cullingMask &&
        std::memcmp(trail->m_CachedCameraMatrix, clipWords, sizeof(clipWords)) == 0)
      continue;
    if (trail->m_PointCount < 2) continue;
    // From the device's allocator, shared by every user of its job table.
    if (jobCount == 0) handle = device.GetGeometryJobHandles().Allocate();
    // One more than the recorded points, for the head: 3 recorded points make 4 positions and 8
    // vertices.
    const int32_t points = trail->m_PointCount + 1;
    auto* block = static_cast<TrailJobData*>(NewWithLabel(sizeof(TrailJobData) + sizeof(Vector3f) * static_cast<size_t>(points),
                                                          kMemTempJobAlloc, 16, __FILE__, __LINE__));
    block->output = GeometryJobOutput{};
    std::memcpy(block->colors, trail->m_Colors.colors, sizeof(block->colors));
    block->worldToCamera = worldToCamera;
    block->cameraToWorld = cameraToWorld;
    block->startWidth = trail->m_StartWidth;
    block->endWidth = trail->m_EndWidth;
    block->pointCount = points;
    Vector3f* positions = block->Points();
    GameObject* gameObject = trail->GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    // The head is the object's present position, so the ribbon reaches the object between recorded
    // points.
    positions[0] = transform != nullptr ? transform->GetPosition() : trail->GetPoint(0).position;
    for (int32_t age = 0; age < trail->m_PointCount; ++age) positions[age + 1] = trail->GetPoint(age).position;

    GeometryJobData& job = jobs[jobCount];
    job = GeometryJobData{};
    job.jobID = handle;
    job.output = &block->output;
    job.vertexStride = trail_render::kVertexStride;
    job.vertexSize = static_cast<uint32_t>(points) * 2 * trail_render::kVertexStride;
    job.indexCount = 0;
    job.userData = block;
    // The strips lie back to back in job order. After a trail with 3 recorded points the next one
    // starts 8 vertices further on.
    trail->m_VertexByteOffset = runningOffset;
    runningOffset += static_cast<int32_t>(job.vertexSize);
    std::memcpy(trail->m_CachedCameraMatrix, clipWords, sizeof(clipWords));
    trail->m_CachedCullingMask = cullingMask;
    trails[jobCount++] = trail;
  }
  // No handle was allocated in this case, so there is none to free.
  if (jobCount == 0) return;
  DynamicVBOChunk chunk;
  device.AddGeometryJobsDynamic(&TrailGeometryJob, jobs, jobCount, kPrimitiveTriangleStrip, chunk);
  // Stored even when no memory came, so no trail pairs an older chunk with its new offset.
  for (int i = 0; i < jobCount; ++i) trails[i]->m_Chunk = chunk;
  // A chunk means the jobs were given out (behind the threaded client the pending bits are the real
  // device's, not the client's).
  if (chunk.vertices != nullptr) {
    device.EndGeometryJob(handle);
  } else {
    // No chunk: the jobs never ran, so their blocks are let go here, and the trails draw nothing.
    for (int i = 0; i < jobCount; ++i) {
      static_cast<TrailJobData*>(jobs[i].userData)->output = GeometryJobOutput{};
      TrailGeometryJob(&jobs[i]);
    }
  }
  device.GetGeometryJobHandles().Free(handle);
}

void TrailRenderer::Render(int32_t subsetIndex, const ChannelAssigns* pass) {
  (void)subsetIndex;
  if (m_PointCount < 2 || pass == nullptr) return;
  const ChannelAssigns& channels = *pass;
  GfxDevice& device = GetGfxDevice();
  device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
  CameraManager* cameras = GetCameraManager();
  if (Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr) {
    BaseRenderer* self = this;
    // Reaches PrepareGeometry through the callback registered at class set-up, with this renderer
    // as a list of one. It may replace m_Chunk and m_VertexByteOffset, so both are read after it.
    GetGlobalCallbacks().RendererTypeCallbacks[kRendererTrail].Invoke(static_cast<void*>(&self), 1, *camera);
  }
  if (const ShaderPropertySheet* properties = GetCustomProperties()) device.SetShaderProperties(*properties);
  VertexDeclaration* declaration = TrailDeclaration(channels);
  if (declaration == nullptr) return;
  // The pair of the oldest point is written but not drawn.
  const DrawBuffersRange range{kPrimitiveTriangleStrip, 0, 0, 0,
                               static_cast<uint32_t>(m_VertexByteOffset) / trail_render::kVertexStride,
                               2 * static_cast<uint32_t>(m_PointCount), 0};
  // With 5 recorded points, 12 vertices are written and 10 drawn.
  device.GetDynamicVBO().DrawChunk(m_Chunk, channels, trail_render::kVertexChannels, declaration, &range, 1);
}

// Draws several prepared strips with one call, each as its own range so that neighbouring trails
// are not joined. The chunk of the first drawable trail serves for the rest, so the trails must
// have been prepared together.
void TrailRenderer::RenderMultiple(void* instances, const ChannelAssigns* pass) {
  if (instances == nullptr || pass == nullptr) return;
  const BatchInstanceList& list = *static_cast<const BatchInstanceList*>(instances);
  const ChannelAssigns& channels = *pass;
  if (list.count <= 0 || list.instances == nullptr) return;
  GfxDevice& device = GetGfxDevice();
  device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
  DrawBuffersRange onStack[kStackRanges];
  dynamic_array<DrawBuffersRange> onHeap(kMemTempAlloc);
  DrawBuffersRange* ranges = onStack;
  if (list.count > kStackRanges) {
    onHeap.resize_uninitialized(static_cast<size_t>(list.count));
    ranges = onHeap.data();
  }
  int32_t rangeCount = 0;
  const TrailRenderer* first = nullptr;
  for (int32_t i = 0; i < list.count; ++i) {
    const auto* trail = static_cast<const TrailRenderer*>(list.instances[i].renderer);
    // PrepareGeometry builds no strip for fewer than two points, so such a trail has no current
    // offset to draw from.
    if (trail == nullptr || trail->m_PointCount < 2) continue;
    if (first == nullptr) first = trail;
    if (const ShaderPropertySheet* properties = trail->GetCustomProperties()) device.SetShaderProperties(*properties);
    ranges[rangeCount++] = DrawBuffersRange{kPrimitiveTriangleStrip, 0, 0, 0,
                                            static_cast<uint32_t>(trail->m_VertexByteOffset) / trail_render::kVertexStride,
                                            2 * static_cast<uint32_t>(trail->m_PointCount), 0};
  }
  if (rangeCount == 0) return;
  VertexDeclaration* declaration = TrailDeclaration(channels);
  if (declaration == nullptr) return;
  device.GetDynamicVBO().DrawChunk(first->m_Chunk, channels, trail_render::kVertexChannels, declaration, ranges, rangeCount);
}
