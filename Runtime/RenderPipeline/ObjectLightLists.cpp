// The per-object light lists: for each visible renderer, the active lights that reach it with their
// importance, in jobs over ranges of the visible nodes and a combine step that joins the ranges.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Foundation/Geometry/PlaneFunctions.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/RenderPipeline/ForwardLights.h"

namespace {

// A starting guess for the reserve only; ListNode grows the array when a range needs more.
constexpr int32_t kEntriesReservedPerObject = 5;

// Output of one range: the entries of its nodes back to back, and for each node the index of its
// first entry, counted from the start of this part. CombineRanges turns these into indices of the
// joined list.
struct ObjectLightRange {
  ObjectLightRange() : entries(kMemTempJobAlloc), offsets(kMemTempJobAlloc) {}
  dynamic_array<ObjectLightEntry> entries;
  dynamic_array<int32_t> offsets;
};

// What the reach tests and the importance read of one active light, packed once per culling.
struct LightReach {
  Vector3f boundsCenter, boundsExtent;
  Vector3f position;
  float range, rangeSqr, brightness, bias, attenuationScale;
  uint32_t cullingMask;
  uint8_t group;  // 0 directional, 1 spot, 2 point
  uint8_t fading;
  uint8_t bakedAndRealtime;
  const CulledLight* record;
};
enum : uint8_t { kGroupDirectional = 0, kGroupSpot = 1, kGroupPoint = 2 };

// Shared by all ranges of one culling. The lights and planes are filled before any range runs and
// only read afterwards, and each range writes its own part, so the ranges need no lock.
// CombineRanges deletes the job.
struct ObjectLightJob {
  ObjectLightJob() : reach(kMemTempJobAlloc), spotPlanes(kMemTempJobAlloc) {}
  CameraCullingResult* results;
  int32_t renderingPath;
  dynamic_array<LightReach> reach;
  // Six planes per active light, built once for the spot lights' frustum tests.
  dynamic_array<Plane> spotPlanes;
  JobRange ranges[kMaxJobRanges];
  ObjectLightRange parts[kMaxJobRanges];
  int32_t rangeCount;
};

bool HasBakedLighting(const BaseRenderer& renderer, int32_t renderingPath) {
  // Light probes are not built: only lightmaps count as baked lighting yet.
  (void)renderingPath;
  return renderer.GetLightmapIndex() < kLightmapIndexReserved;
}

void SpotPlanes(const SharedLightData& light, Plane planes[kPlaneFrustumCount]) {
  Matrix4x4f projection;
  // The near distance follows the range but never drops below 0.0001: range 50 gives 0.0005, while
  // range 5 would give 0.00005 and is raised to 0.0001.
  projection.SetPerspectiveCotan(light.m_SpotCotangent, std::max(light.m_Range * 0.00001f, 0.0001f), light.m_Range);
  // The projection looks down -z; the light shines down its +z.
  Matrix4x4f flip;
  flip.SetScale(Vector3f(1, 1, -1));
  Matrix4x4f m = projection;
  // The matrix takes world positions into the light's space, flips z and then projects, so the
  // extracted planes are in world space and can be tested directly against world boxes.
  m.MultiplyInPlace(flip).MultiplyInPlace(light.m_WorldToLocal);
  ExtractProjectionPlanes(m, planes);
}

void PackLights(const CulledLightSet& lights, dynamic_array<LightReach>& reach, dynamic_array<Plane>& planes) {
  const size_t count = lights.lights.size();
  reach.resize_uninitialized(count);
  // Every light gets six slots so that light i's planes start at i * 6, but only the spot lights'
  // slots are filled. The others stay uninitialised and must not be read.
  planes.resize_uninitialized(count * kPlaneFrustumCount);
  // Group and fading follow from the position in the set: directional, visible spots, visible
  // points, fading spots, then fading points. With counts 1, 2, 3 and 1 the limits are 1, 3, 6 and
  // 7, so index 6 is a fading spot and 7 a fading point. A set in another order would be misread.
  const int64_t spotStart = lights.directionalCount, pointStart = spotStart + lights.visibleSpotCount;
  const int64_t visibleEnd = pointStart + lights.visiblePointCount, fadingSpotEnd = visibleEnd + lights.fadingSpotCount;
  for (size_t i = 0; i < count; ++i) {
    const CulledLight& record = lights.lights[i];
    const int64_t at = static_cast<int64_t>(i);
    LightReach& r = reach[i];
    r.group = at < spotStart ? kGroupDirectional
              : ((at < pointStart) || (at >= visibleEnd && at < fadingSpotEnd)) ? kGroupSpot
                                                                                : kGroupPoint;
    r.fading = at >= visibleEnd ? 1 : 0;
    r.boundsCenter = record.bounds.m_Center;
    r.boundsExtent = record.bounds.m_Extent;
    r.position = record.position;
    r.range = record.range;
    r.rangeSqr = record.range * record.range;
    r.attenuationScale = 25.0f / r.rangeSqr;
    // A directional light with shadows counts sixteen times its brightness, so it sorts ahead of
    // an equally bright one without.
    r.brightness = r.group == kGroupDirectional && record.light->m_Shadows.m_Type != 0 ? record.brightness * 16.0f
                                                                                       : record.brightness;
    r.bias = GetLightImportanceBias(record.renderMode);
    r.cullingMask = record.cullingMask;
    r.bakedAndRealtime = record.lightmapState == 1 ? 1 : 0;
    r.record = &record;
    if (r.group == kGroupSpot) SpotPlanes(*record.light, planes.data() + i * kPlaneFrustumCount);
  }
}

void ListNode(const VisibleNode& node, const LightReach* reach, size_t count, const Plane* spotPlanes, bool baked,
              dynamic_array<ObjectLightEntry>& out, uint8_t& fadingLight) {
  // The array may already hold the lists of earlier nodes; only the entries from here on belong to
  // this node and are sorted.
  const size_t first = out.size();
  // A node without a renderer is treated as being on layer 0.
  const uint32_t mask = node.renderer != nullptr ? 1u << node.renderer->GetLayer() : 1u;
  const AABB& box = node.transform.worldAABB;
  const Vector3f& center = box.m_Center;
  const Vector3f lo = center - box.m_Extent, hi = center + box.m_Extent;
  bool fading = false;
  for (size_t i = 0; i < count; ++i) {
    const LightReach& r = reach[i];
    if ((r.cullingMask & mask) == 0 || (baked && r.bakedAndRealtime)) continue;
    float importance = r.brightness;
    if (r.group != kGroupDirectional) {
      if (r.group == kGroupSpot) {
        // A cheap box overlap test ahead of the plane test. Centres 10 apart on x with half sizes
        // 3 and 6 are separate, as 10 > 9; at exactly 9 the light goes on to the planes.
        const Vector3f d = center - r.boundsCenter;
        if (std::fabs(d.x) > box.m_Extent.x + r.boundsExtent.x || std::fabs(d.y) > box.m_Extent.y + r.boundsExtent.y ||
            std::fabs(d.z) > box.m_Extent.z + r.boundsExtent.z)
          continue;
        if (!IntersectAABBPlaneBounds(box, spotPlanes + i * kPlaneFrustumCount, kPlaneFrustumCount)) continue;
      } else {
        // The box's nearest point strictly inside the sphere.
        float sqr = 0.0f;
        for (int a = 0; a < 3; ++a) {
          const float p = r.position[a];
          const float e = p < lo[a] ? lo[a] - p : (p > hi[a] ? p - hi[a] : 0.0f);
          sqr += e * e;
        }
        if (sqr >= r.rangeSqr) continue;
        if ((node.transform.transformType & 2) != 0 &&
            !IntersectTransformedAABBSphere(node.transform.localAABB, node.transform.worldMatrix,
                                            static_cast<int>(node.transform.transformType), r.position, r.range))
          continue;
      }
      // Uses the distance to the box's centre, not to its nearest point. For range 10 the scale is
      // 0.25, so brightness 2 at distance 4 gives 2 / (0.25 * 16 + 1) = 0.4.
      importance *= 1.0f / (r.attenuationScale * SqrMagnitude(center - r.position) + 1.0f);
      fading |= r.fading != 0;
    }
    // Added after the attenuation so that distance does not weaken it: an important light at 0.4
    // ends at 1000.4.
    importance += r.bias;
    if (out.size() == out.capacity()) out.reserve(out.capacity() * 2 + 8);
    out.push_back(ObjectLightEntry{static_cast<int32_t>(i), importance});
  }
  SortObjectLights(out.data() + first, out.size() - first);
  fadingLight = fading ? 1 : 0;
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
    // Taken before the node's entries are appended, so it marks their start. A node that no light
    // reaches shares its offset with the next one.
    part.offsets[static_cast<size_t>(k)] = static_cast<int32_t>(part.entries.size());
    const bool baked = node.renderer != nullptr && HasBakedLighting(*node.renderer, job.renderingPath);
    ListNode(node, job.reach.data(), job.reach.size(), job.spotPlanes.data(), baked, part.entries, node.fadingLight);
  }
}

// Sums the parts first to size the result once, then copies them in range order and shifts their
// offsets. If part 0 holds 7 entries, offsets 0 and 3 of part 1 become 7 and 10. The ranges must
// cover the visible nodes in order, since next simply counts up.
void CombineRanges(void* data) {
  ObjectLightJob& job = *static_cast<ObjectLightJob*>(data);
  CameraCullingResult& results = *job.results;
  size_t total = 0;
  for (int32_t i = 0; i < job.rangeCount; ++i) total += job.parts[i].entries.size();
  results.objectLights.resize_uninitialized(total);
  results.objectLightOffsets.resize_uninitialized(results.visibleNodes.size() + 1);
  size_t next = 0, written = 0;
  for (int32_t i = 0; i < job.rangeCount; ++i) {
    const int32_t base = static_cast<int32_t>(written);
    for (int32_t offset : job.parts[i].offsets) results.objectLightOffsets[next++] = base + offset;
    const size_t n = job.parts[i].entries.size();
    if (n != 0) std::memcpy(results.objectLights.data() + written, job.parts[i].entries.data(), n * sizeof(ObjectLightEntry));
    written += n;
  }
  // The extra closing offset lets node k's list be read as offsets k to k + 1, for the last node
  // as well.
  results.objectLightOffsets[next] = static_cast<int32_t>(written);
  DeleteObjectWithLabel(&job, kMemTempJobAlloc);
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
  // Fades the tail to zero between x = 0.64 and 1: the factor is 1 at 0.64, 0.5 at 0.82 and 0 at
  // 1, so there is no step at the cut-off.
  if (x >= 0.64f) a *= (x - 0.64f) / -0.36f + 1.0f;
  return a;
}

// The same curve without the fade or cut-off: at the full range it still returns 1/26. The range
// must not be zero.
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

// Lists one node at once, without jobs. It packs all the lights on each call and appends to out
// without clearing it.
void ComputeObjectLightList(const VisibleNode& node, const CulledLightSet& lights, bool bakedLighting,
                            dynamic_array<ObjectLightEntry>& out, uint8_t& fadingLight) {
  dynamic_array<LightReach> reach(kMemTempAlloc);
  dynamic_array<Plane> planes(kMemTempAlloc);
  PackLights(lights, reach, planes);
  ListNode(node, reach.data(), reach.size(), planes.data(), bakedLighting, out, fadingLight);
}

void ScheduleObjectLightListJobs(CameraCullingResult& results, int32_t renderingPath) {
  const size_t rendererCount = results.visibleNodes.size();
  const size_t lightCount = results.activeLights.lights.size();
  // Nothing is written in this case: the lists and offsets keep their earlier contents.
  if (rendererCount == 0 || lightCount == 0) return;
  // Jobs from an earlier call may still be writing the same arrays, so they must finish first.
  if (IsFenceArmed(results.objectLightFence)) SyncFence(results.objectLightFence);
  ObjectLightJob* job = NewObjectWithLabel<ObjectLightJob>(kMemTempJobAlloc, __FILE__, __LINE__);
  // The jobs keep this pointer, so results must stay alive, with its visible nodes unchanged,
  // until the fence is synced.
  job->results = &results;
  job->renderingPath = renderingPath;
  PackLights(results.activeLights, job->reach, job->spotPlanes);
  // Aims at about 500 light and node pairs per job, rounded up: 20 lights and 200 nodes make 4000
  // pairs, 8 jobs and 25 nodes each. With more jobs wanted than nodes, the division gives 0 and is
  // raised to 1.
  const size_t wanted = std::max<size_t>((lightCount * rendererCount + 499) / 500, 1);
  const int32_t perJob = static_cast<int32_t>(std::max<size_t>(rendererCount / wanted, 1));
  if (IsJobSystemCreated()) {
    job->rangeCount = ConfigureJobRanges(job->ranges, static_cast<int32_t>(rendererCount), perJob);
    ScheduleJobForEach(results.objectLightFence, &ListRange, job, job->rangeCount, &CombineRanges, kJobScheduleKickNow);
  } else {
    // Without a job system the same two steps run here over a single range, and the lists are
    // complete on return.
    job->rangeCount = 1;
    job->ranges[0] = JobRange{0, static_cast<int64_t>(rendererCount), 1};
    ListRange(job, 0);
    CombineRanges(job);
  }
}
