#pragma once
// The scene's wind zones as the tree wind and the particles read them: a process-wide doubly linked
// circular list with a sentinel, in the order the zones joined it. Nothing in the engine adds a zone yet
// (no wind zone component is loaded), so the list stays empty unless its owner links records in.
// Main thread only: the readers copy what they need before any job runs.
#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"

class GameObject;

enum WindZoneMode : int32_t {
  kWindZoneDirectional = 0,
  kWindZoneSpherical = 1,
};

// What a wind zone holds that its readers use; its transform is its game object's.
struct WindZone {
  GameObject* gameObject = nullptr;
  int32_t mode = kWindZoneDirectional;
  float radius = 20.0f;
  float windMain = 1.0f;
  float windTurbulence = 1.0f;
  float windPulseMagnitude = 0.5f;
  float windPulseFrequency = 0.01f;
};

struct WindZoneListNode {
  WindZoneListNode* prev = this;
  WindZoneListNode* next = this;
  WindZone* zone = nullptr;

  bool IsLinked() const { return next != this; }
};

// The sentinel: iteration follows next until it comes back here.
WindZoneListNode& GetWindZoneList();
// Links node (holding zone) at the end of the list; a node already in a list moves to the end.
void LinkWindZone(WindZoneListNode& node, WindZone& zone);
void UnlinkWindZone(WindZoneListNode& node);
size_t CountWindZones();

// A zone's push on a box (centre and extents): the unit direction and the zone's main strength, or false
// when it does not reach the box. A spherical zone blows from its centre towards halfway up the box's upper
// half and reaches the box while the box is nearer than its radius; a directional zone blows along its
// transform's forward axis everywhere.
bool GetWindZoneContribution(const WindZone& zone, const AABB& bounds, Vector3f& direction, float& strength);
// Σ direction × strength over the zones of one mode that reach the box, in list order.
Vector3f SumWindZones(const AABB& bounds, int32_t mode);
