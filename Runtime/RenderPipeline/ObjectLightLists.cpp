// The per-object light lists: for each visible renderer, the active lights that reach it with their
// importance, in jobs over ranges of the visible nodes and a combine step that joins the ranges.
#include <algorithm>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Foundation/Geometry/PlaneFunctions.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/RenderPipeline/ForwardLights.h"

namespace {

constexpr int32_t kEntriesReservedPerObject = 5;

struct ObjectLightRange {
  ObjectLightRange() : entries(kMemTempJobAlloc), offsets(kMemTempJobAlloc) {}
  dynamic_array<ObjectLightEntry> entries;
  dynamic_array<int32_t> offsets;
};

struct ObjectLightJob {
  CameraCullingResult* results;
  int32_t renderingPath;
  JobRange ranges[kMaxJobRanges];
  ObjectLightRange parts[kMaxJobRanges];
  int32_t rangeCount;
};

bool HasBakedLighting(const BaseRenderer& renderer, int32_t renderingPath) {
  // Light probes are not built: only lightmaps count as baked lighting yet.
  (void)renderingPath;
  return renderer.GetLightmapIndex() < kLightmapIndexReserved;
}

void ListRange(void* data, unsigned index) {
  ObjectLightJob& job = *static_cast<ObjectLightJob*>(data);
  const JobRange& range = job.ranges[index];
  ObjectLightRange& part = job.parts[index];
  part.entries.reserve(static_cast<size_t>(range.itemCount) * kEntriesReservedPerObject);
  part.offsets.resize_uninitialized(static_cast<size_t>(range.itemCount));
  CameraCullingResult& results = *job.results;
  for (int64_t k = 0; k < range.itemCount; ++k) {
    VisibleNode& node = results.visibleNodes[static_cast<size_t>(range.startIndex + k)];
    part.offsets[static_cast<size_t>(k)] = static_cast<int32_t>(part.entries.size());
    const bool baked = node.renderer != nullptr && HasBakedLighting(*node.renderer, job.renderingPath);
    ComputeObjectLightList(node, results.activeLights, baked, part.entries, node.fadingLight);
  }
}

void CombineRanges(void* data) {
  ObjectLightJob& job = *static_cast<ObjectLightJob*>(data);
  CameraCullingResult& results = *job.results;
  size_t total = 0;
  for (int32_t i = 0; i < job.rangeCount; ++i) total += job.parts[i].entries.size();
  results.objectLights.resize_uninitialized(0);
  results.objectLights.reserve(total);
  results.objectLightOffsets.resize_uninitialized(results.visibleNodes.size() + 1);
  size_t next = 0;
  for (int32_t i = 0; i < job.rangeCount; ++i) {
    const int32_t base = static_cast<int32_t>(results.objectLights.size());
    for (int32_t offset : job.parts[i].offsets) results.objectLightOffsets[next++] = base + offset;
    for (const ObjectLightEntry& entry : job.parts[i].entries) results.objectLights.push_back(entry);
  }
  results.objectLightOffsets[next] = static_cast<int32_t>(results.objectLights.size());
  DeleteObjectWithLabel(&job, kMemTempJobAlloc);
}

bool ReachesSpot(const AABB& box, const CulledLight& record) {
  if (!IntersectAABBAABB(box, record.bounds)) return false;
  const SharedLightData& light = *record.light;
  Matrix4x4f projection;
  projection.SetPerspectiveCotan(light.m_SpotCotangent, std::max(light.m_Range * 0.00001f, 0.0001f), light.m_Range);
  // The projection looks down -z; the light shines down its +z.
  Matrix4x4f flip;
  flip.SetScale(Vector3f(1, 1, -1));
  Matrix4x4f m = projection;
  m.MultiplyInPlace(flip).MultiplyInPlace(light.m_WorldToLocal);
  Plane planes[kPlaneFrustumCount];
  ExtractProjectionPlanes(m, planes);
  return IntersectAABBPlaneBounds(box, planes, kPlaneFrustumCount);
}

bool ReachesPoint(const VisibleNode& node, const CulledLight& record) {
  if (!IntersectAABBSphere(node.transform.worldAABB, record.position, record.range)) return false;
  if ((node.transform.transformType & 2) == 0) return true;
  return IntersectTransformedAABBSphere(node.transform.localAABB, node.transform.worldMatrix,
                                        static_cast<int>(node.transform.transformType), record.position, record.range);
}

}  // namespace

float GetLightImportanceBias(int32_t renderMode) {
  if (renderMode == kLightRenderImportant) return 1000.0f;
  if (renderMode == kLightRenderNotImportant) return -1000.0f;
  return 0.0f;
}

float LightAttenuation(float x) {
  if (x > 1.0f) return 0.0f;
  float a = 1.0f / (1.0f + 25.0f * x);
  if (x >= 0.64f) a *= (x - 0.64f) / -0.36f + 1.0f;
  return a;
}

float LightAttenuationAtDistance(float squaredDistance, float range) {
  return 1.0f / (25.0f / (range * range) * squaredDistance + 1.0f);
}

void SortObjectLights(ObjectLightEntry* entries, size_t count) {
  // Insertion sort: lists are short, and equal importances keep the active-light order.
  for (size_t i = 1; i < count; ++i) {
    const ObjectLightEntry e = entries[i];
    size_t j = i;
    for (; j > 0 && entries[j - 1].importance < e.importance; --j) entries[j] = entries[j - 1];
    entries[j] = e;
  }
}

void ComputeObjectLightList(const VisibleNode& node, const CulledLightSet& lights, bool bakedLighting,
                            dynamic_array<ObjectLightEntry>& out, uint8_t& fadingLight) {
  const size_t first = out.size();
  const uint32_t mask = node.renderer != nullptr ? 1u << node.renderer->GetLayer() : 1u;
  const Vector3f& center = node.transform.worldAABB.m_Center;
  const int64_t visibleEnd = lights.directionalCount + lights.visibleSpotCount + lights.visiblePointCount;
  const int64_t spotStart = lights.directionalCount;
  const int64_t pointStart = spotStart + lights.visibleSpotCount;
  const int64_t fadingSpotEnd = visibleEnd + lights.fadingSpotCount;
  bool fading = false;
  for (size_t i = 0; i < lights.lights.size(); ++i) {
    const CulledLight& record = lights.lights[i];
    if ((record.cullingMask & mask) == 0 || (bakedLighting && record.lightmapState == 1)) continue;
    const int64_t at = static_cast<int64_t>(i);
    float importance;
    if (at < lights.directionalCount) {
      importance = record.brightness * (record.light->m_Shadows.m_Type != 0 ? 16.0f : 1.0f);
    } else {
      const bool spot = (at >= spotStart && at < pointStart) || (at >= visibleEnd && at < fadingSpotEnd);
      if (spot ? !ReachesSpot(node.transform.worldAABB, record) : !ReachesPoint(node, record)) continue;
      importance = record.brightness * LightAttenuationAtDistance(SqrMagnitude(center - record.position), record.range);
      if (at >= visibleEnd) fading = true;
    }
    importance += GetLightImportanceBias(record.renderMode);
    if (out.size() == out.capacity()) out.reserve(out.capacity() * 2 + 4);
    out.push_back(ObjectLightEntry{static_cast<int32_t>(i), importance});
  }
  SortObjectLights(out.data() + first, out.size() - first);
  fadingLight = fading ? 1 : 0;
}

void ScheduleObjectLightListJobs(CameraCullingResult& results, int32_t renderingPath) {
  const size_t rendererCount = results.visibleNodes.size();
  const size_t lightCount = results.activeLights.lights.size();
  if (rendererCount == 0 || lightCount == 0) return;
  if (IsFenceArmed(results.objectLightFence)) SyncFence(results.objectLightFence);
  ObjectLightJob* job = NewObjectWithLabel<ObjectLightJob>(kMemTempJobAlloc, __FILE__, __LINE__);
  job->results = &results;
  job->renderingPath = renderingPath;
  const size_t wanted = std::max<size_t>((lightCount * rendererCount + 499) / 500, 1);
  const int32_t perJob = static_cast<int32_t>(std::max<size_t>(rendererCount / wanted, 1));
  if (IsJobSystemCreated()) {
    job->rangeCount = ConfigureJobRanges(job->ranges, static_cast<int32_t>(rendererCount), perJob);
    ScheduleJobForEach(results.objectLightFence, &ListRange, job, job->rangeCount, &CombineRanges);
  } else {
    job->rangeCount = 1;
    job->ranges[0] = JobRange{0, static_cast<int64_t>(rendererCount), 1};
    ListRange(job, 0);
    CombineRanges(job);
  }
}
