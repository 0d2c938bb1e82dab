/*
 * Builds the list of lights that matter to one camera and picks the main directional light.
 * CullLights drops unusable lights with IsLightVisible, adds directional lights directly, and
 * tests point and spot lights as spheres against the culling planes, in job ranges when the job
 * system exists. The job output is compacted and then turned into records on the calling thread.
 * The finished list runs in sections: directional, visible spots, visible points, fading spots,
 * fading points, and the counts in CulledLightSet give the length of each section. Each record
 * holds a reference on its light until Clear releases it.
 */
#include "Runtime/Camera/ActiveLights.h"

#include <cmath>
#include <limits>

#include "Runtime/Camera/Light.h"
#include "Runtime/Foundation/Geometry/FrustumFunctions.h"
#include "Runtime/Foundation/Geometry/PlaneFunctions.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace {

constexpr int32_t kMinimumLightsPerJob = 16;

// Bounds used for the plane test. For a spot the center is still the light's own position, with a
// radius long enough to reach past the cone's range.
struct LightSphere {
  Vector3f center;
  float radius;
};

// The rectangle means something only while valid is true; lights the plane test does not find
// visible keep the initial false.
struct ScreenRectRecord {
  Rectf rect;
  bool valid;
};

// One culling of the point and spot lights: each range writes its own slice of the index arrays.
struct LightCullJob {
  const LightCullParams* params;
  const SharedLightData* const* lights;
  const LightSphere* spheres;
  ScreenRectRecord* rects;
  // Indices into lights, spheres and rects. While ranges run, each slice starts at its range's
  // startIndex and may have unused space behind it; after CombineLightRanges the entries are
  // contiguous from 0.
  int32_t* visible;
  int32_t* fading;
  float* fades;
  JobRange ranges[kMaxJobRanges];
  int32_t visibleCounts[kMaxJobRanges];
  int32_t fadingCounts[kMaxJobRanges];
  int32_t rangeCount;
  int32_t visibleTotal;
  int32_t fadingTotal;
};

// Sorts each light by its distance d outside the planes against its radius r: visible when d is
// below r, fading when d is from r up to 2r, dropped beyond that. It takes no locks, because a
// range writes only its own slices, its own counts and the rects of its own lights.
void CullLightRange(void* data, unsigned index) {
  LightCullJob& job = *static_cast<LightCullJob*>(data);
  const JobRange& range = job.ranges[index];
  int32_t visible = 0, fading = 0;
  for (int64_t k = range.startIndex; k < range.startIndex + range.itemCount; ++k) {
    const LightSphere& s = job.spheres[k];
    const float d = DistanceOutsidePlanes(s.center, job.params->planes, job.params->planeCount);
    const float r = s.radius;
    if (r > d) {
      job.visible[range.startIndex + visible++] = static_cast<int32_t>(k);
      const SharedLightData& light = *job.lights[k];
      ScreenRectRecord& record = job.rects[k];
      record.valid = (light.m_Type == kLightSpot || light.m_Type == kLightPoint) &&
                     CalculateLightScreenRect(*job.params, light, record.rect);
    } else if (d < 2.0f * r) {
      job.fading[range.startIndex + fading] = static_cast<int32_t>(k);
      // Falls from 1 at the edge of the sphere to 0 at twice the radius: with r = 10, d = 15 gives
      // 0.5.
      job.fades[range.startIndex + fading] = 1.0f - (d - r) / r;
      ++fading;
    }
  }
  job.visibleCounts[index] = visible;
  job.fadingCounts[index] = fading;
}

// Closes the gaps between the slices in place. Copying forward is enough because a range never
// yields more entries than it has items, so with ascending ranges the write position cannot pass
// the read position. Light order is kept, so the result does not depend on how the work was split.
void CombineLightRanges(void* data) {
  LightCullJob& job = *static_cast<LightCullJob*>(data);
  int32_t v = 0, f = 0;
  for (int32_t i = 0; i < job.rangeCount; ++i) {
    const int64_t start = job.ranges[i].startIndex;
    for (int32_t k = 0; k < job.visibleCounts[i]; ++k) job.visible[v++] = job.visible[start + k];
    for (int32_t k = 0; k < job.fadingCounts[i]; ++k) {
      job.fading[f] = job.fading[start + k];
      job.fades[f++] = job.fades[start + k];
    }
  }
  job.visibleTotal = v;
  job.fadingTotal = f;
}

// 0 for a light that is not lightmapped, 1 for one both baked and realtime, 2 for one that is only
// baked. AddActiveLight treats state 1 specially.
int32_t LightmapStateOf(const SharedLightData& light) {
  if (light.m_Type == kLightArea) return 2;
  if (!light.m_ActuallyLightmapped) return 0;
  return light.m_Lightmapping == kLightmappingBakedAndRealtime ? 1 : 2;
}

void FillCommon(CulledLight& record, SharedLightData& light) {
  // Balanced by the Release in CulledLightSet::Clear; the record's pointer relies on this
  // reference.
  light.Retain();
  record.light = &light;
  record.shadowCullEntry = nullptr;
  record.lightmapState = LightmapStateOf(light);
  record.cullingMask = light.m_CullingMask;
  record.hasCookie = light.m_HasCookie;
  record.renderMode = light.m_RenderMode;
  record.type = light.m_Type;
  record.brightness = LightBrightness(light);
}

void AddDirectionalActiveLight(CulledLightSet& set, SharedLightData& light) {
  CulledLight& record = set.lights.emplace_back();
  FillCommon(record, light);
  record.shadowsVisible = true;
  record.visible = true;
  const float inf = std::numeric_limits<float>::infinity();
  // Infinite extents and a full-screen rectangle, since a directional light has no position to
  // bound.
  record.bounds = AABB(Vector3f(0, 0, 0), Vector3f(inf, inf, inf));
  record.screenRect = Rectf(0, 0, 1, 1);
  record.outsideView = false;
  record.fade = 1.0f;
}

// Appends a point or spot record. The visible argument is the result of the plane test; the
// record's visible flag can still be cleared below, while outsideView keeps that result.
// lightIndex is the index among the culled point and spot lights, not the position in set.lights.
void AddActiveLight(CulledLightSet& set, const LightCullParams& params, SharedLightData& light,
                    const LightSphere& sphere, bool visible, int32_t lightIndex, const Rectf& rect, float fade) {
  CulledLight& record = set.lights.emplace_back();
  FillCommon(record, light);
  record.visible = visible;
  record.screenRect = rect;
  record.fade = fade;
  record.lightIndex = lightIndex;
  record.position = light.GetWorldPosition();
  record.range = light.m_Range;
  record.outsideView = !visible;
  // Signed distance along the view direction, negative behind the camera.
  const float depth = Dot(sphere.center - params.cameraPosition, params.cameraForward);
  float nearDepth = depth - sphere.radius;
  if (light.m_Type != kLightSpot) {
    record.bounds = AABB(sphere.center, Vector3f(sphere.radius, sphere.radius, sphere.radius));
    // The enlarged radius makes the test lean towards reporting a crossing. With depth 6, radius 5
    // and near clip 0.3, the sphere itself starts at 1, but 6 - 6.35 = -0.35 counts as crossing.
    record.crossesNearPlane = params.nearClip * 1.001f >= depth - 1.27f * sphere.radius;
    record.crossesFarPlane = params.farClip * 0.999f <= depth + 1.27f * sphere.radius;
  } else {
    Vector3f points[5];
    CalculatePyramidPoints(light.m_LocalToWorld, light.m_Range, light.m_SpotCotangent, points);
    float minDepth = std::numeric_limits<float>::infinity(), maxDepth = -minDepth;
    MinMaxAABB box;
    for (const Vector3f& p : points) {
      const float z = Dot(p - params.cameraPosition, params.cameraForward);
      minDepth = std::min(minDepth, z);
      maxDepth = std::max(maxDepth, z);
      box.Encapsulate(p);
    }
    record.crossesNearPlane = params.nearClip * 1.001f >= minDepth;
    record.crossesFarPlane = params.farClip * 0.999f <= maxDepth;
    // The sphere around a spot also covers space behind it, so the nearest pyramid point gives a
    // tighter start. If the sphere begins at depth 2 and the pyramid at 10, the light begins at
    // 10.
    nearDepth = std::max(nearDepth, minDepth);
    // The whole pyramid lies past the far plane. The record stays in the list, so the section
    // counts still include it.
    if (params.farClip < nearDepth) {
      record.visible = false;
      record.screenRect = Rectf(0, 0, 0, 0);
    }
    record.bounds = AABB((box.m_Min + box.m_Max) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
  }
  // No shadow receivers are gathered yet: any light nearer than the shadow distance may shadow the view.
  record.shadowsVisible = nearDepth < params.shadowDistance && params.shadowDistance > params.nearClip;
  // A light both baked and realtime is hidden once its shadows cannot show in this view; again the
  // record stays and only its flag and rectangle change.
  if (record.lightmapState == 1 && !record.shadowsVisible) {
    record.visible = false;
    record.screenRect = Rectf(0, 0, 0, 0);
  }
}

}  // namespace

// Releases the references before the records go, as resizing without this would leak them.
// CullLights calls it first, so a set can be reused from frame to frame.
void CulledLightSet::Clear() {
  for (CulledLight& record : lights) SharedLightData::Release(record.light);
  lights.resize_uninitialized(0);
  hasMainLight = false;
  directionalCount = visibleSpotCount = visiblePointCount = fadingSpotCount = fadingPointCount = 0;
  directionalShadows = false;
}

// Rejects ranges and angles too small to give a usable volume; types other than point and spot
// have no size to check and pass.
bool IsLightSizeUsable(const SharedLightData& light) {
  if (light.m_Type == kLightPoint) return light.m_Range >= 1e-8f;
  if (light.m_Type == kLightSpot) return !(light.m_Range < 0.001f || light.m_SpotAngle < 0.001f);
  return true;
}

// Area lights and lights that are only baked are rejected, as are those sharing no layer with
// layerMask. The intensity test also rejects negative values.
bool IsLightVisible(const SharedLightData& light, uint32_t layerMask) {
  if (light.m_Type == kLightArea) return false;
  if (light.m_ActuallyLightmapped && light.m_Lightmapping != kLightmappingBakedAndRealtime) return false;
  if ((light.m_CullingMask & layerMask) == 0) return false;
  if (light.m_Intensity < 0.001f) return false;
  return IsLightSizeUsable(light);
}

// Returns the index of the strongest light, or -1 when the list is empty or holds only lights
// marked not important. A shadow caster counts 16 times: brightness 1 with shadows beats 10
// without. Ties go to the earlier light, and a brightness of 0 can still win because the search
// starts at -1.
int32_t FindMainLight(const SharedLightData* const* lights, int32_t count) {
  int32_t found = -1;
  float best = -1.0f;
  for (int32_t i = 0; i < count; ++i) {
    const SharedLightData& light = *lights[i];
    float brightness = LightBrightness(light);
    if (light.m_Shadows.m_Type != 0) brightness *= 16.0f;
    if (brightness > best && light.m_RenderMode != kLightRenderNotImportant) {
      best = brightness;
      found = i;
    }
  }
  return found;
}

Light* FindMainDirectionalLight(bool requireVisible) {
  LightManager* manager = GetLightManager();
  if (manager == nullptr) return nullptr;
  // Filled in step, so the index FindMainLight returns for data also names the light in lights.
  dynamic_array<Light*> lights(kMemTempAlloc);
  dynamic_array<const SharedLightData*> data(kMemTempAlloc);
  manager->ForEach([&](Light& light) {
    const SharedLightData& d = light.GetLightData();
    if (d.m_Type != kLightDirectional || (requireVisible && !IsLightVisible(d, 0xFFFFFFFFu))) return;
    lights.push_back(&light);
    data.push_back(&d);
  });
  const int32_t main = FindMainLight(data.data(), static_cast<int32_t>(data.size()));
  return main >= 0 ? lights[static_cast<size_t>(main)] : nullptr;
}

// Screen bounds of a light's volume, in 0 to 1 units, after clipping its faces to the near plane.
// Returns false and leaves rect alone for other light types or when nothing with an extent
// remains.
bool CalculateLightScreenRect(const LightCullParams& params, const SharedLightData& light, Rectf& rect) {
  // Sized for the cube of a point light, 6 faces of 4 corners; a spot pyramid uses 16, one quad
  // and four triangles.
  Vector3f vertices[24];
  uint8_t counts[6];
  int polygons = 0;
  if (light.m_Type == kLightSpot) {
    Vector3f p[5];
    CalculatePyramidPoints(light.m_LocalToWorld, light.m_Range, light.m_SpotCotangent, p);
    const Vector3f faces[] = {p[1], p[2], p[3], p[4], p[0], p[1], p[2], p[0], p[2], p[3],
                              p[0], p[3], p[4], p[0], p[4], p[1]};
    for (int i = 0; i < 16; ++i) vertices[i] = faces[i];
    counts[0] = 4;
    for (int i = 1; i < 5; ++i) counts[i] = 3;
    polygons = 5;
  } else if (light.m_Type == kLightPoint) {
    const Vector3f c = light.GetWorldPosition();
    const float r = light.m_Range;
    // Bits 0, 1 and 2 of i choose the positive side on x, y and z: corner 5 is +x, -y, +z.
    auto corner = [&](int i) {
      return Vector3f(c.x + ((i & 1) ? r : -r), c.y + ((i & 2) ? r : -r), c.z + ((i & 4) ? r : -r));
    };
    static constexpr int kQuads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (int f = 0; f < 6; ++f) {
      for (int k = 0; k < 4; ++k) vertices[f * 4 + k] = corner(kQuads[f][k]);
      counts[f] = 4;
    }
    polygons = 6;
  } else {
    return false;
  }
  const float n = Dot(params.cameraPosition + params.cameraForward * params.nearClip, params.cameraForward);
  // Moves the clip plane slightly in front of the near plane. The margin grows with the values
  // involved so that rounding does not swallow it: range 10 and n = 100 give 0.011.
  const float offset = 1e-4f * (light.m_Range + std::fabs(n));
  const Plane nearPlane(params.cameraForward, -(n + offset));
  MinMaxAABB bounds;
  CalculateClippedPolygonsScreenBounds(vertices, counts, polygons, nearPlane, params.worldToClip, bounds);
  // Fails only when neither axis has an extent. A rectangle flat in one axis passes here and is
  // dropped later by the size test in CullLights.
  if (!(bounds.m_Min.x < bounds.m_Max.x || bounds.m_Min.y < bounds.m_Max.y)) return false;
  // Maps -1..1 to 0..1: a span from -0.5 to 0.5 becomes position 0.25, size 0.5.
  rect = Rectf((bounds.m_Min.x + 1.0f) * 0.5f, (bounds.m_Min.y + 1.0f) * 0.5f, (bounds.m_Max.x - bounds.m_Min.x) * 0.5f,
               (bounds.m_Max.y - bounds.m_Min.y) * 0.5f);
  return true;
}

void CullLights(const LightCullParams& params, CulledLightSet& out) {
  // Comes before the early return, so without any lights the caller gets an empty set rather than
  // the previous one.
  out.Clear();
  LightManager* manager = GetLightManager();
  if (manager == nullptr || manager->Empty()) return;

  dynamic_array<SharedLightData*> directional(kMemTempAlloc);
  dynamic_array<SharedLightData*> local(kMemTempAlloc);
  dynamic_array<LightSphere> spheres(kMemTempAlloc);
  manager->ForEach([&](Light& light) {
    SharedLightData& d = *light.GetSharedLightData();
    if (!IsLightVisible(d, params.cullingMask)) return;
    if (d.m_Type == kLightDirectional) {
      directional.push_back(&d);
    } else if (d.m_Type == kLightSpot || d.m_Type == kLightPoint) {
      // The pyramid's far edges are longer than its range, so the radius is stretched: range 10
      // with an inverse cosine of 1.25 gives 12.5.
      const float radius = d.m_Type == kLightSpot ? d.m_Range * d.m_SpotInverseCosine : d.m_Range;
      local.push_back(&d);
      spheres.push_back(LightSphere{d.GetWorldPosition(), radius});
    } else {
      // Area lights never get here, since IsLightVisible has already rejected them.
      ORVEX_LOG_ERROR_OBJECT("Unsupported light type", light.GetInstanceID());
    }
  });
  out.lights.reserve(directional.size() + local.size());

  // Directional lights, the main one first.
  const int32_t main = FindMainLight(directional.data(), static_cast<int32_t>(directional.size()));
  out.hasMainLight = main >= 0;
  if (main >= 0) AddDirectionalActiveLight(out, *directional[static_cast<size_t>(main)]);
  for (size_t i = 0; i < directional.size(); ++i)
    if (static_cast<int32_t>(i) != main) AddDirectionalActiveLight(out, *directional[i]);
  out.directionalShadows = false;
  // Looks at all directional lights, not just the main one.
  for (const SharedLightData* d : directional)
    if (d->m_Shadows.m_Type != 0) out.directionalShadows = true;
  out.directionalCount = static_cast<int64_t>(directional.size());
  if (local.empty()) return;

  const int32_t count = static_cast<int32_t>(local.size());
  dynamic_array<ScreenRectRecord> rects(kMemTempAlloc);
  dynamic_array<int32_t> visible(kMemTempAlloc), fading(kMemTempAlloc);
  dynamic_array<float> fades(kMemTempAlloc);
  rects.resize_initialized(local.size(), ScreenRectRecord{Rectf(0, 0, 0, 0), false});
  visible.resize_uninitialized(local.size());
  fading.resize_uninitialized(local.size() * 2);
  fades.resize_uninitialized(local.size() * 2);
  LightCullJob job{};
  job.params = &params;
  job.lights = local.data();
  job.spheres = spheres.data();
  job.rects = rects.data();
  job.visible = visible.data();
  job.fading = fading.data();
  job.fades = fades.data();
  if (IsJobSystemCreated()) {
    job.rangeCount = ConfigureJobRanges(job.ranges, count, kMinimumLightsPerJob);
    JobFence fence;
    ScheduleJobForEach(fence, &CullLightRange, &job, job.rangeCount, &CombineLightRanges, kJobScheduleKickNow);
    // The job and the arrays it points to are locals of this function, so the wait must come
    // before they are read or go out of scope.
    SyncFence(fence);
  } else {
    job.rangeCount = 1;
    job.ranges[0] = JobRange{0, count, 1};
    CullLightRange(&job, 0);
    CombineLightRanges(&job);
  }

  // Visible lights, spots first; a light with no usable rectangle fades in at full strength instead.
  int32_t fadingTotal = job.fadingTotal;
  // One pass per type keeps each type contiguous in the list, which the section counts depend on.
  for (int32_t type : {kLightSpot, kLightPoint}) {
    int64_t added = 0;
    for (int32_t v = 0; v < job.visibleTotal; ++v) {
      const int32_t k = visible[static_cast<size_t>(v)];
      SharedLightData& d = *local[static_cast<size_t>(k)];
      if (d.m_Type != type) continue;
      const ScreenRectRecord& record = rects[static_cast<size_t>(k)];
      if (!record.valid) {
        // Appended behind the job's own fading entries. A light is never in both lists, so none is
        // added twice.
        fading[static_cast<size_t>(fadingTotal)] = k;
        fades[static_cast<size_t>(fadingTotal)] = 1.0f;
        ++fadingTotal;
        continue;
      }
      // Unlike an invalid rectangle, a valid but nearly empty one drops the light entirely: it
      // becomes neither visible nor fading.
      if (!(record.rect.width > 1e-5f && record.rect.height > 1e-5f)) continue;
      AddActiveLight(out, params, d, spheres[static_cast<size_t>(k)], true, k, record.rect, 1.0f);
      ++added;
    }
    (type == kLightSpot ? out.visibleSpotCount : out.visiblePointCount) = added;
  }
  // Must follow the visible loop, which can still add to the fading list and raise fadingTotal.
  for (int32_t type : {kLightSpot, kLightPoint}) {
    int64_t added = 0;
    for (int32_t f = 0; f < fadingTotal; ++f) {
      const int32_t k = fading[static_cast<size_t>(f)];
      SharedLightData& d = *local[static_cast<size_t>(k)];
      if (d.m_Type != type) continue;
      AddActiveLight(out, params, d, spheres[static_cast<size_t>(k)], false, k, Rectf(0, 0, 0, 0),
                     fades[static_cast<size_t>(f)]);
      ++added;
    }
    (type == kLightSpot ? out.fadingSpotCount : out.fadingPointCount) = added;
  }
}
