#pragma once
// Culling groups: script-owned bounding spheres whose visibility to one camera and distance band from a
// reference point the engine keeps up to date, without any renderer. Every live group sits in the one
// registry; each camera cull tests all groups' spheres in jobs and sends the changed states of the groups
// that target that camera to their script objects.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Objects/PPtr.h"

class CullingGroupRegistry;
class Transform;
struct SceneCullInput;

// State byte of a sphere: bit 7 visible, bits 0-6 the distance band index.
inline constexpr uint8_t kCullingGroupVisibleBit = 0x80;
inline constexpr uint8_t kCullingGroupBandMask = 0x7F;

// One state change as the script side reads it.
struct CullingGroupEvent {
  int32_t index;
  uint8_t previousState;
  uint8_t currentState;
  uint8_t padding[2];
};
static_assert(sizeof(CullingGroupEvent) == 8, "the script side steps through the events 8 bytes at a time");

// Script handles are opaque words here; the scripting bridge owns what they mean.
using CullingGroupScriptHandle = uintptr_t;
struct CullingGroupScriptingHooks {
  // Calls the managed "SendEvents" of the group's script object; main thread.
  void (*sendEvents)(CullingGroupScriptHandle scriptObject, const CullingGroupEvent* events, int32_t count);
  // Frees one handle; never called with 0.
  void (*freeHandle)(CullingGroupScriptHandle handle);
};
// Installed by the scripting bridge; null (the default) sends nothing and frees no handle.
void SetCullingGroupScriptingHooks(const CullingGroupScriptingHooks* hooks);

class CullingGroup {
 public:
  CullingGroup();
  // Leaves the registry when registered and frees both script handles.
  ~CullingGroup();
  CullingGroup(const CullingGroup&) = delete;
  CullingGroup& operator=(const CullingGroup&) = delete;

  // The spheres (centre xyz, radius w) stay owned by the caller; the states are sized to match, all zero.
  void SetBoundingSpheres(const Vector4f* spheres, int32_t count);
  // Ascending distances; stored squared, four lanes each for the four-wide test. Count 0 removes them.
  void SetBoundingDistances(const float* distances, int32_t count);
  void SetTargetCamera(int32_t cameraInstanceID) { m_TargetCamera = cameraInstanceID; }
  void SetReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }
  void SetReferenceTransform(PPtr<Transform> transform) { m_ReferenceTransform = transform; }
  // Clear (the default): with distance bands, a sphere beyond the last band is reported invisible.
  void SetAllowInvisibleBeyondLastBand(bool allow) { m_AllowInvisibleBeyondLastBand = allow; }
  // The group takes both handles over (either may be 0).
  void SetScriptHandles(CullingGroupScriptHandle scriptObject, CullingGroupScriptHandle second);

  // The reference transform's position when it resolves, else the reference point.
  Vector3f GetReferencePoint() const;

  // The current and last-sent states, one byte per sphere.
  const uint8_t* GetStates() const { return m_States.data(); }
  const uint8_t* GetPreviousStates() const { return m_PreviousStates.data(); }
  int32_t GetSphereCount() const { return m_SphereCount; }
  int32_t GetTargetCamera() const { return m_TargetCamera; }
  int32_t GetRegistryIndex() const { return m_RegistryIndex; }

  // The visible changes, then all other changes, each sent in one call (also when empty).
  void SendChangedStates(dynamic_array<CullingGroupEvent>& scratch);

 private:
  friend class CullingGroupRegistry;

  CullingGroupScriptHandle m_ScriptObject = 0;
  CullingGroupRegistry* m_Registry = nullptr;
  int32_t m_RegistryIndex = -1;
  int32_t m_TargetCamera = 0;
  const Vector4f* m_Spheres = nullptr;
  int32_t m_SphereCount = 0;
  dynamic_array<uint8_t> m_States;
  dynamic_array<uint8_t> m_PreviousStates;
  Vector3f m_ReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
  PPtr<Transform> m_ReferenceTransform;
  dynamic_array<Vector4f> m_BandLimits;
  int32_t m_BandCount = 0;
  bool m_AllowInvisibleBeyondLastBand = false;
  CullingGroupScriptHandle m_SecondHandle = 0;
};

class CullingGroupRegistry {
 public:
  CullingGroupRegistry() = default;
  // Groups still registered are left unregistered, so their later release does not reach back here.
  ~CullingGroupRegistry();
  CullingGroupRegistry(const CullingGroupRegistry&) = delete;
  CullingGroupRegistry& operator=(const CullingGroupRegistry&) = delete;

  // Appends a group that is in no registry yet.
  void AddGroup(CullingGroup& group);
  // The last entry takes the group's place; the group's index becomes -1.
  void RemoveGroup(CullingGroup& group);
  int32_t GetGroupCount() const { return static_cast<int32_t>(m_Groups.size()); }

  // Main thread, from a camera's cull: tests every group's spheres against the camera (jobs after
  // dependency, waited for here), then sends the changes of the groups that target this camera.
  void CullAndSendEvents(const SceneCullInput& camera, int32_t cameraInstanceID, const JobFence& dependency);

 private:
  dynamic_array<CullingGroup*> m_Groups{kMemDynamicArray};
};

// Exists from start-up to shut-down; null outside.
CullingGroupRegistry* GetCullingGroupRegistry();
// The start-up and shut-down steps of the registry, also the reset path for tests.
void CreateCullingGroupRegistry();
void DestroyCullingGroupRegistry();
