/*
 * Lays the spheres of the registered groups end to end in one global index range, tests slices of
 * that range in jobs, and reports the state bytes that differ from the last ones sent.
 * CullAndSendEvents takes a snapshot of each group, the jobs write straight into the groups'
 * m_States, and once the fence is synced SendChangedStates compares those bytes with
 * m_PreviousStates. Group and registry point at each other, and the group keeps its own index, so
 * either one can be destroyed first. The hooks and the registry are process-wide pointers; while
 * no hooks are set, no event is sent and no handle is freed.
 */
#include "Runtime/Camera/CullingGroup.h"

#include <algorithm>

#include "Runtime/Camera/CullingFilters.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

const CullingGroupScriptingHooks* gHooks = nullptr;
CullingGroupRegistry* gRegistry = nullptr;

// Below this many spheres a job costs more than it saves.
constexpr int32_t kMinimumSpheresPerJob = 256;

enum CullMode : uint8_t { kCullNothing = 0, kCullVisibility = 1, kCullDistance = 2 };

// A snapshot for one cull. Its pointers are borrowed from the group, so the group's spheres,
// states and band limits must not be replaced until the jobs are done.
struct GroupCullData {
  const Vector4f* spheres;
  int32_t sphereCount;
  // Running sum of the sphere counts before this group: groups of 100 and 300 spheres start at 0
  // and 100.
  int32_t firstGlobalIndex;
  uint8_t mode;
  uint8_t* states;
  Vector3f referencePoint;
  const Vector4f* bandLimits;
  int32_t bandCount;
  bool invisibleBeyondLastBand;
};

struct CullJobData {
  const SceneCullInput* camera;
  dynamic_array<GroupCullData> groups{kMemTempJobAlloc};
  JobRange ranges[kMaxJobRanges];
};

// The band is the number of limits that the squared distance less the squared radius exceeds. A
// sphere 5 away with radius 3 gives 25 - 9 = 16; against limits 3 and 10, stored as 9 and 100,
// that is band 1. A value equal to a limit stays in the nearer band, and a reference point inside
// the sphere gives a negative value and so band 0 for any limits.
void ComputeDistanceBands(const GroupCullData& g, int32_t first, int32_t end) {
  const Vector3f& p = g.referencePoint;
  for (int32_t i = first; i < end; ++i) {
    const Vector4f& s = g.spheres[i];
    const float dx = s.x - p.x, dy = s.y - p.y, dz = s.z - p.z;
    const float t = dx * dx + dy * dy + dz * dz - s.w * s.w;
    int32_t band = 0;
    for (int32_t b = 0; b < g.bandCount; ++b) band += t > g.bandLimits[b].x ? 1 : 0;
    // This overwrites the whole byte, visible bit included, so visibility has to be worked out
    // after the bands.
    g.states[i] = static_cast<uint8_t>(band);
  }
}

void CullGroupSlice(const SceneCullInput& camera, const GroupCullData& g, int32_t first, int32_t end) {
  if (g.mode & kCullDistance) ComputeDistanceBands(g, first, end);
  if (g.mode & kCullVisibility) {
    UpdateSphereVisibility(camera, g.spheres, static_cast<size_t>(first), static_cast<size_t>(end), g.states,
                           kCullingGroupVisibleBit, true);
  } else if (g.mode == kCullNothing) {
    // Neither target camera nor bands: the visible bit is cleared and the band bits stay as they
    // were.
    for (int32_t i = first; i < end; ++i) g.states[i] &= static_cast<uint8_t>(~kCullingGroupVisibleBit);
  }
  // With two limits the bands are 0, 1 and 2, and band 2 loses its visible bit here. The flag must
  // stay false for a group without bands, since band 0 >= 0 would hide all its spheres.
  if (g.invisibleBeyondLastBand) {
    for (int32_t i = first; i < end; ++i)
      if ((g.states[i] & kCullingGroupBandMask) >= g.bandCount)
        g.states[i] &= static_cast<uint8_t>(~kCullingGroupVisibleBit);
  }
}

// One job's global sphere range, cut at group boundaries.
void CullRangeJob(void* userData, unsigned index) {
  auto* data = static_cast<CullJobData*>(userData);
  const int64_t start = data->ranges[index].startIndex;
  // The end is exclusive. For a job range of 256 to 512 over groups of 300 and 400 spheres, the
  // first group gets its local slice 256 to 300 and the second its slice 0 to 212.
  const int64_t end = start + data->ranges[index].itemCount;
  for (const GroupCullData& g : data->groups) {
    const int64_t gFirst = g.firstGlobalIndex, gEnd = gFirst + g.sphereCount;
    const int64_t first = std::max(start, gFirst), last = std::min(end, gEnd);
    if (first < last)
      CullGroupSlice(*data->camera, g, static_cast<int32_t>(first - gFirst), static_cast<int32_t>(last - gFirst));
  }
}

void FreeCullJobData(void* userData) { DeleteObjectWithLabel(static_cast<CullJobData*>(userData), kMemTempJobAlloc); }

void FreeHandle(CullingGroupScriptHandle handle) {
  if (handle != 0 && gHooks != nullptr && gHooks->freeHandle != nullptr) gHooks->freeHandle(handle);
}

}  // namespace

void SetCullingGroupScriptingHooks(const CullingGroupScriptingHooks* hooks) { gHooks = hooks; }

CullingGroup::CullingGroup() : m_States(kMemDynamicArray), m_PreviousStates(kMemDynamicArray), m_BandLimits(kMemDynamicArray) {}

CullingGroup::~CullingGroup() {
  // Done first, so the registry holds no pointer to a group that is going away.
  if (m_Registry != nullptr) m_Registry->RemoveGroup(*this);
  FreeHandle(m_ScriptObject);
  FreeHandle(m_SecondHandle);
}

void CullingGroup::SetBoundingSpheres(const Vector4f* spheres, int32_t count) {
  if (spheres == nullptr || count < 0) count = 0;
  m_Spheres = spheres;
  m_SphereCount = count;
  // Both arrays are emptied before they grow so that no old state survives. As the previous states
  // restart at zero too, a sphere whose next state is nonzero is reported again, even if it was
  // reported before this call.
  m_States.clear();
  m_PreviousStates.clear();
  m_States.resize_initialized(static_cast<size_t>(count), 0);
  m_PreviousStates.resize_initialized(static_cast<size_t>(count), 0);
}

void CullingGroup::SetBoundingDistances(const float* distances, int32_t count) {
  if (distances == nullptr || count < 0) count = 0;
  m_BandLimits.resize_uninitialized(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const float squared = distances[i] * distances[i];
    m_BandLimits[static_cast<size_t>(i)] = Vector4f(squared, squared, squared, squared);
  }
  m_BandCount = count;
}

void CullingGroup::SetScriptHandles(CullingGroupScriptHandle scriptObject, CullingGroupScriptHandle second) {
  FreeHandle(m_ScriptObject);
  FreeHandle(m_SecondHandle);
  m_ScriptObject = scriptObject;
  m_SecondHandle = second;
}

Vector3f CullingGroup::GetReferencePoint() const {
  // A transform that was set but no longer resolves falls back to the fixed point.
  if (m_ReferenceTransform.GetInstanceID() != 0)
    if (Transform* transform = m_ReferenceTransform.Get()) return transform->GetPosition();
  return m_ReferencePoint;
}

void CullingGroup::SendChangedStates(dynamic_array<CullingGroupEvent>& scratch) {
  for (int pass = 0; pass < 2; ++pass) {
    // Became visible first, so a script sees a sphere appear before any other news of the same cull.
    scratch.clear();
    for (int32_t i = 0; i < m_SphereCount; ++i) {
      const uint8_t current = m_States[static_cast<size_t>(i)];
      uint8_t& previous = m_PreviousStates[static_cast<size_t>(i)];
      // Pass 0 takes changes that end visible, such as 0x00 to 0x81 or 0x80 to 0x81; pass 1 takes
      // the rest, such as 0x81 to 0x01.
      if (current == previous || (pass == 0 && (current & kCullingGroupVisibleBit) == 0)) continue;
      scratch.push_back(CullingGroupEvent{i, previous, current, {0, 0}});
      // Recorded at once, so pass 1 finds the bytes equal and does not send the same change twice.
      previous = current;
    }
    if (gHooks != nullptr && gHooks->sendEvents != nullptr)
      gHooks->sendEvents(m_ScriptObject, scratch.data(), static_cast<int32_t>(scratch.size()));
  }
}

CullingGroupRegistry::~CullingGroupRegistry() {
  for (CullingGroup* group : m_Groups) {
    group->m_Registry = nullptr;
    group->m_RegistryIndex = -1;
  }
}

void CullingGroupRegistry::AddGroup(CullingGroup& group) {
  // A group that already sits in a registry, this one or another, is left where it is, so no group
  // is entered twice.
  if (group.m_Registry != nullptr) return;
  group.m_Registry = this;
  group.m_RegistryIndex = static_cast<int32_t>(m_Groups.size());
  m_Groups.push_back(&group);
}

void CullingGroupRegistry::RemoveGroup(CullingGroup& group) {
  const int32_t index = group.m_RegistryIndex;
  if (group.m_Registry != this || index < 0 || index >= GetGroupCount()) return;
  CullingGroup* last = m_Groups.back();
  m_Groups[static_cast<size_t>(index)] = last;
  // Removing entry 0 of three moves entry 2 into its place, so the order of groups is not kept.
  // When the group is itself the last entry this writes its own index, which is why the index is
  // reset to -1 only afterwards.
  last->m_RegistryIndex = index;
  m_Groups.pop_back();
  group.m_RegistryIndex = -1;
  group.m_Registry = nullptr;
}

void CullingGroupRegistry::CullAndSendEvents(const SceneCullInput& camera, int32_t cameraInstanceID,
                                             const JobFence& dependency) {
  if (m_Groups.empty()) return;
  auto* data = NewObjectWithLabel<CullJobData>(kMemTempJobAlloc, __FILE__, __LINE__);
  if (data == nullptr) return;
  data->camera = &camera;
  data->groups.reserve(m_Groups.size());
  int32_t total = 0;
  for (CullingGroup* group : m_Groups) {
    GroupCullData g{};
    g.spheres = group->m_Spheres;
    g.sphereCount = group->m_SphereCount;
    g.firstGlobalIndex = total;
    g.states = group->m_States.data();
    const bool bands = group->m_BandCount > 0;
    // A group with bands gets 3 for its own camera and 2 for another one; without bands it gets 1
    // or 0.
    g.mode = static_cast<uint8_t>((group->m_TargetCamera == cameraInstanceID ? kCullVisibility : 0) |
                                  (bands ? kCullDistance : 0));
    if (bands) {
      g.referencePoint = group->GetReferencePoint();
      g.bandLimits = group->m_BandLimits.data();
      g.bandCount = group->m_BandCount;
      g.invisibleBeyondLastBand = !group->m_AllowInvisibleBeyondLastBand;
    }
    data->groups.push_back(g);
    total += g.sphereCount;
  }
  if (total == 0) {
    FreeCullJobData(data);
  } else {
    const int32_t jobCount = ConfigureJobRanges(data->ranges, total, kMinimumSpheresPerJob);
    if (IsJobSystemCreated()) {
      JobFence fence;
      // Kicked at once: the main thread waits for the states right away.
      ScheduleJobForEachDepends(fence, &CullRangeJob, data, jobCount, dependency, &FreeCullJobData,
                                kJobScheduleKickNow);
      // The jobs read the caller's camera and write the groups' states, so they must end before
      // the events are built. The job data was handed over with its free function and must not be
      // touched from here on.
      SyncFence(fence);
    } else {
      // Without a job system (tools, tests) the ranges run here; nothing else can be in flight.
      for (int32_t i = 0; i < jobCount; ++i) CullRangeJob(data, static_cast<unsigned>(i));
      FreeCullJobData(data);
    }
  }

  dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
  // A script handler may dispose groups; walk by index and re-check the bound each step.
  for (size_t i = 0; i < m_Groups.size(); ++i)
    if (m_Groups[i]->m_TargetCamera == cameraInstanceID) m_Groups[i]->SendChangedStates(events);
}

CullingGroupRegistry* GetCullingGroupRegistry() { return gRegistry; }

void CreateCullingGroupRegistry() {
  if (gRegistry == nullptr) gRegistry = NewObjectWithLabel<CullingGroupRegistry>(kMemCulling, __FILE__, __LINE__);
}

void DestroyCullingGroupRegistry() {
  // The registry's destructor detaches groups that are still registered; a registry created later
  // starts empty and does not take them back.
  DeleteObjectWithLabel(gRegistry, kMemCulling);
  gRegistry = nullptr;
}
