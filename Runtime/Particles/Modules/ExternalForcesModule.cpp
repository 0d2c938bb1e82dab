// The external-forces module: the scene's wind zones pushing particles. The zones are copied into records
// on the main thread while the update is prepared, so the update job reads nothing the main thread moves.
#include <algorithm>
#include <cmath>

#include "Runtime/Camera/WindZones.h"
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleArrays.h"
#include "Runtime/Particles/ParticleSystem.h"

// Makes room for one record per zone in the list, releasing any earlier block first. The records
// are uninitialised until FillWindZones has run, so that must come before Update.
void ExternalForcesModule::AllocateWindZones(ParticleSystemRunState& state) {
  FreeWindZones(state);
  state.windZoneCount = CountWindZones();
  state.windZones = static_cast<WindZoneRecord*>(
      NewWithLabel(state.windZoneCount * sizeof(WindZoneRecord), kMemTempAlloc, 16, __FILE__, __LINE__));
}

// Varies the main strength with three cosines of different speed, so the gusts do not repeat
// evenly. At time 0 all are 1: main 2 with pulse magnitude 0.5 gives 2 * (0.5 * 0.999 + 1) =
// 2.999. A magnitude of 0 leaves the main strength unchanged.
float ExternalForcesModule::PulsedStrength(float main, float pulseMagnitude, float pulseFrequency, double time) {
  const float theta = static_cast<float>(time) * 3.1415927f * pulseFrequency;
  // 0.333 as the shaders' wind uses it, not a third: the peak is 1.999 times the main strength.
  return main * (pulseMagnitude * ((std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta)) * 0.333f) + 1.0f);
}

void ExternalForcesModule::FillWindZones(ParticleSystemRunState& state, double time) {
  const WindZoneListNode& head = GetWindZoneList();
  uint64_t i = 0;
  // The list is circular, with the head as end marker and no zone of its own. The second condition
  // keeps a list longer than the allocated block from writing past it.
  for (const WindZoneListNode* n = head.next; n != &head && i < state.windZoneCount; n = n->next, ++i) {
    const WindZone& zone = *n->zone;
    WindZoneRecord& record = state.windZones[i];
    // A zone without an object or transform keeps these values: the origin, facing along z.
    record.position = Vector3f(0.0f, 0.0f, 0.0f);
    record.axis = Vector3f(0.0f, 0.0f, 1.0f);
    if (zone.gameObject != nullptr) {
      if (Transform* transform = zone.gameObject->GetTransform()) {
        const Matrix4x4f m = transform->GetLocalToWorldMatrix();
        record.position = m.GetPosition();
        record.axis = m.GetAxis(2);
      }
    }
    record.mode = zone.mode;
    record.radius = zone.radius;
    record.strength = PulsedStrength(zone.windMain, zone.windPulseMagnitude, zone.windPulseFrequency, time);
    record.unused = 0;
  }
  // A list that shrank between the count and the fill (it cannot on the main thread) leaves no stale records.
  state.windZoneCount = i;
}

// Clearing the pointer and the count makes a repeated call harmless, and Update returns at once on
// a count of 0.
void ExternalForcesModule::FreeWindZones(ParticleSystemRunState& state) {
  if (state.windZones != nullptr) FreeWithLabel(state.windZones, kMemTempAlloc);
  state.windZones = nullptr;
  state.windZoneCount = 0;
}

// Adds each zone's push to the velocities in [first, end), so overlapping zones add up. Records
// are in world space and are converted once per zone for local simulations.
void ExternalForcesModule::Update(const ParticleMainSettings& settings, const ParticleSystemRunState& state,
                                  ParticleArrays& particles, size_t first, size_t end, float step) const {
  if (state.windZoneCount == 0 || first >= end) return;
  const bool local = settings.moveWithTransform;
  const Matrix4x4f& w = state.worldToLocal;
  const AABB box = ToAABB(state.bounds);
  Vector3f* __restrict velocity = particles.velocity.data();
  const Vector3f* __restrict position = particles.position.data();
  for (uint64_t z = 0; z < state.windZoneCount; ++z) {
    const WindZoneRecord& record = state.windZones[z];
    const float f = record.strength * multiplier;
    // Directional wind ignores position and radius, so one velocity change serves all particles.
    if (record.mode == kWindZoneDirectional) {
      const Vector3f direction = local ? w.MultiplyVector3(record.axis) : record.axis;
      const Vector3f dv = direction * f * step;
      for (size_t i = first; i < end; ++i) velocity[i] = velocity[i] + dv;
    } else if (record.mode == kWindZoneSpherical) {
      const Vector3f centre = local ? w.MultiplyPoint3(record.position) : record.position;
      // Skips the particle loop when the system's bounds do not touch the sphere.
      if (!IntersectAABBSphere(box, centre, record.radius)) continue;
      for (size_t i = first; i < end; ++i) {
        const Vector3f d = centre - position[i];
        const float l = Magnitude(d);
        // At the centre there is no direction, and dividing by the tiny length would blow up.
        const Vector3f u = l > 1e-5f ? d / l : Vector3f(0.0f, 0.0f, 0.0f);
        const float s = std::clamp(l / record.radius, 0.0f, 1.0f);
        // The strength falls off with the square of the distance: full at the centre, 0.75 at half
        // the radius, 0 at the edge and beyond.
        velocity[i] = velocity[i] + u * f * (1.0f - s * s) * step;
      }
    }
  }
}
