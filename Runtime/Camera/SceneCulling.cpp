#include "Runtime/Camera/SceneCulling.h"

#include <cstring>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Geometry/PlaneFunctions.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"

namespace {

constexpr int32_t kMinimumNodesPerCullJob = 256;
constexpr int32_t kMinimumNodesPerVisibleNodeJob = 500;

struct CullJob {
  int32_t list;
  int32_t start;
  int32_t count;
  int32_t kept;
};

struct CullJobData {
  const SceneCullInput* input;
  CameraCullingResult* result;
  CullJob jobs[kCullingListCount * kMaxJobRanges];
  int32_t jobCount;
};

// One range of one list: the survivors of the filters, in order, at the front of the range's own slice
// of the list's index storage (the slice is as long as the range, so no job writes past its own).
void CullRange(void* userData, unsigned index) {
  CullJobData& data = *static_cast<CullJobData*>(userData);
  CullJob& job = data.jobs[index];
  const SceneCullInput& input = *data.input;
  const RendererArrays& list = input.lists[job.list];
  VisibleIndexArray slice;
  slice.indices = data.result->visible[job.list].indices + job.start;
  slice.capacity = job.count;
  // The filters in their order (mask and LOD, frustum, layer distance), in one pass over the range.
  CullNodesForCamera(input, list.nodes, list.bounds, static_cast<size_t>(job.start),
                     static_cast<size_t>(job.start + job.count), slice);
  if (input.cullCallback != nullptr) input.cullCallback(list.nodes, list.bounds, slice, input.cullCallbackUserData);
  job.kept = slice.size;
}

// The ranges' survivors close up in job order, which is index order.
void CombineRanges(void* userData) {
  CullJobData& data = *static_cast<CullJobData*>(userData);
  int32_t written[kCullingListCount] = {};
  for (int32_t j = 0; j < data.jobCount; ++j) {
    const CullJob& job = data.jobs[j];
    int32_t* indices = data.result->visible[job.list].indices;
    if (written[job.list] != job.start && job.kept > 0)
      std::memmove(indices + written[job.list], indices + job.start, static_cast<size_t>(job.kept) * sizeof(int32_t));
    written[job.list] += job.kept;
  }
  for (int l = 0; l < kCullingListCount; ++l) data.result->visible[l].size = written[l];
}

struct VisibleNodeJobData {
  const SceneCullInput* input;
  CameraCullingResult* result;
  int32_t listStart[kCullingListCount + 1];
  bool typeHasCallbacks[kRendererTypeCount];
  uint8_t* notes;
  JobRange ranges[kMaxJobRanges];
};

enum : uint8_t { kNoteWillRender = 1, kNoteTypeCallback = 2 };

void FillVisibleNodes(void* userData, unsigned index) {
  VisibleNodeJobData& data = *static_cast<VisibleNodeJobData*>(userData);
  const JobRange& range = data.ranges[index];
  int32_t list = 0;
  for (int64_t k = range.startIndex; k < range.startIndex + range.itemCount; ++k) {
    while (k >= data.listStart[list + 1]) ++list;
    const int32_t node = data.result->visible[list].indices[k - data.listStart[list]];
    const RendererSceneEntry& entry = data.input->lists[list].nodes[node];
    VisibleNode& record = data.result->visibleNodes[static_cast<size_t>(k)];
    record.renderer = entry.renderer;
    record.lodFade = 0.0f;
    if (entry.lodMask != 0 && data.input->lodTable != nullptr && entry.lodSource < data.input->lodTableCount) {
      const LodDataSet& set = data.input->lodTable[entry.lodSource];
      if (set.fades != nullptr && entry.lodGroup < set.count) record.lodFade = set.fades[entry.lodGroup];
    }
    record.fadingLight = 0;
    // Current information is copied here; what is stale the main thread refreshes and copies after the
    // callbacks (step 8).
    record.transform = entry.renderer->GetTransformInfo();
    const uint8_t type = entry.renderer->GetRendererType();
    data.notes[k] = static_cast<uint8_t>((entry.needsCullCallback != 0 ? kNoteWillRender : 0) |
                                         (type < kRendererTypeCount && data.typeHasCallbacks[type] ? kNoteTypeCallback : 0));
  }
}

// Runs a for-each on the job system when there is one, else on this thread.
void RunForEach(JobFence& fence, JobForEachFunction function, void* data, int32_t count, JobCombineFunction combine) {
  if (count <= 0) {
    if (combine != nullptr) combine(data);
    return;
  }
  if (IsJobSystemCreated()) {
    ScheduleJobForEach(fence, function, data, count, combine, kJobScheduleKickNow);
    return;
  }
  for (int32_t i = 0; i < count; ++i) function(data, static_cast<unsigned>(i));
  if (combine != nullptr) combine(data);
}

}  // namespace

void SceneCullInput::SetPlanes(const Plane* source, int32_t count) {
  planeCount = count < kMaxCullingPlanes ? count : kMaxCullingPlanes;
  for (int32_t i = 0; i < planeCount; ++i) planes[i] = source[i];
  packedPlaneCount = PrepareOptimizedPlanes(planes, planeCount, packedPlanes);
}

CameraCullingResult::CameraCullingResult() : visibleNodes(kMemTempJobAlloc), onWillRenderObject(kMemTempAlloc) {
  for (dynamic_array<int32_t>& storage : visibleStorage) storage = dynamic_array<int32_t>(kMemTempJobAlloc);
  for (dynamic_array<BaseRenderer*>& byType : renderersByType) byType = dynamic_array<BaseRenderer*>(kMemTempAlloc);
  input.worldToClip.SetIdentity();
}

CameraCullingResult::~CameraCullingResult() {
  SyncJobs();
  if (shadowCull != nullptr) DeleteObjectWithLabel(shadowCull, kMemTempJobAlloc);
  if (TempRenderTexturePool* pool = GetTempRenderTexturePool()) {
    if (depthTexture != nullptr) pool->ReleaseTempBuffer(depthTexture);
    if (depthNormalsTexture != nullptr) pool->ReleaseTempBuffer(depthNormalsTexture);
  }
}

void CameraCullingResult::SyncJobs() {
  if (IsFenceArmed(cullingFence)) SyncFence(cullingFence);
  if (IsFenceArmed(visibleNodeFence)) SyncFence(visibleNodeFence);
  if (IsFenceArmed(objectLightFence)) SyncFence(objectLightFence);
  if (shadowCull != nullptr && IsFenceArmed(shadowCull->fence)) SyncFence(shadowCull->fence);
}

void CullSceneNodes(const SceneCullInput& input, CameraCullingResult& result) {
  result.input = input;
  const SceneCullInput& in = result.input;

  // 1-2. Index storage per list, then the culling jobs over every list's ranges.
  CullJobData cull;
  cull.input = &in;
  cull.result = &result;
  cull.jobCount = 0;
  for (int l = 0; l < kCullingListCount; ++l) {
    const int32_t count = static_cast<int32_t>(in.lists[l].count);
    result.visibleStorage[l].resize_uninitialized(static_cast<size_t>(count));
    result.visible[l] = {result.visibleStorage[l].data(), 0, count};
    if (count == 0) continue;
    JobRange ranges[kMaxJobRanges];
    const int32_t written = ConfigureJobRanges(ranges, count, kMinimumNodesPerCullJob);
    for (int32_t r = 0; r < written; ++r)
      cull.jobs[cull.jobCount++] = {l, static_cast<int32_t>(ranges[r].startIndex), static_cast<int32_t>(ranges[r].itemCount), 0};
  }
  RunForEach(result.cullingFence, &CullRange, &cull, cull.jobCount, &CombineRanges);
  result.SyncJobs();
}

void CullScene(const SceneCullInput& input, CameraCullingResult& result, Camera* camera) {
  // 1-2, and 5's wait: the culling jobs are done before any callback.
  CullSceneNodes(input, result);
  const SceneCullInput& in = result.input;

  // 3. The visible-node records, split the same way with their own divisor.
  VisibleNodeJobData nodes;
  nodes.input = &in;
  nodes.result = &result;
  nodes.listStart[0] = 0;
  for (int l = 0; l < kCullingListCount; ++l) nodes.listStart[l + 1] = nodes.listStart[l] + result.visible[l].size;
  const int32_t total = nodes.listStart[kCullingListCount];
  for (int t = 0; t < kRendererTypeCount; ++t) nodes.typeHasCallbacks[t] = !GetGlobalCallbacks().RendererTypeCallbacks[t].empty();
  result.visibleNodes.resize_uninitialized(static_cast<size_t>(total));
  dynamic_array<uint8_t> notes(kMemTempJobAlloc);
  notes.resize_uninitialized(static_cast<size_t>(total));
  nodes.notes = notes.data();
  const int32_t nodeJobs = total > 0 ? ConfigureJobRanges(nodes.ranges, total, kMinimumNodesPerVisibleNodeJob) : 0;
  RunForEach(result.visibleNodeFence, &FillVisibleNodes, &nodes, nodeJobs, nullptr);
  // The records are done before any callback runs: the jobs read the renderers' transform information,
  // which script callbacks may refresh.
  result.SyncJobs();

  // 5. The scene-culled callbacks ("OnBecameVisible" among them); the scene iterates meanwhile, so
  // removals they cause wait.
  RendererScene& scene = GetRendererScene();
  GetGlobalCallbacks().CullingResultsCallbacks.Invoke(static_cast<void*>(&result), static_cast<void*>(nullptr));

  // 6. "OnWillRenderObject".
  for (int32_t k = 0; k < total; ++k) {
    if (notes[static_cast<size_t>(k)] & kNoteWillRender) result.onWillRenderObject.push_back(result.visibleNodes[static_cast<size_t>(k)].renderer);
    if (notes[static_cast<size_t>(k)] & kNoteTypeCallback) {
      BaseRenderer* renderer = result.visibleNodes[static_cast<size_t>(k)].renderer;
      result.renderersByType[renderer->GetRendererType()].push_back(renderer);
    }
  }
  scene.SetIterating(true);
  for (BaseRenderer* renderer : result.onWillRenderObject) {
    MessageData data;
    static_cast<Renderer*>(renderer)->SendMessageAny(Messages::kOnWillRenderObject, data);
  }

  // 7. The per-type callbacks.
  if (camera != nullptr) {
    for (int t = 0; t < kRendererTypeCount; ++t) {
      dynamic_array<BaseRenderer*>& byType = result.renderersByType[t];
      if (byType.empty()) continue;
      GetGlobalCallbacks().RendererTypeCallbacks[t].Invoke(static_cast<void*>(byType.data()),
                                                          static_cast<int>(byType.size()), *camera);
    }
  }
  scene.SetIterating(false);

  // 8. Renderers whose transform information is stale (from before culling, or made so by the
  // callbacks) refresh it and their records take it again.
  for (VisibleNode& record : result.visibleNodes) {
    BaseRenderer* renderer = record.renderer;
    if (!renderer->IsTransformInfoDirty()) continue;
    renderer->UpdateTransformInfo();
    renderer->ClearTransformDirty();
    record.transform = renderer->GetTransformInfo();
  }
  result.culled = true;
}
