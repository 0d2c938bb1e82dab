/*
 * Keeps the linked list of wind zones and works out how zones push on a box. SumWindZones walks
 * the list from the sentinel, filters by mode and adds up what GetWindZoneContribution reports for
 * each zone. The list stores pointers only, so a node and its zone must outlive their link.
 */
#include "Runtime/Camera/WindZones.h"

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

WindZoneListNode& GetWindZoneList() {
  static WindZoneListNode sentinel;
  return sentinel;
}

void LinkWindZone(WindZoneListNode& node, WindZone& zone) {
  // A fresh node points to itself, so unlinking it changes nothing.
  UnlinkWindZone(node);
  WindZoneListNode& head = GetWindZoneList();
  node.zone = &zone;
  node.prev = head.prev;
  node.next = &head;
  // The old last node is reached through head.prev, so this must come before head.prev is
  // overwritten.
  head.prev->next = &node;
  head.prev = &node;
}

void UnlinkWindZone(WindZoneListNode& node) {
  node.prev->next = node.next;
  node.next->prev = node.prev;
  // Pointing the node at itself makes IsLinked false and a second unlink harmless.
  node.prev = node.next = &node;
}

size_t CountWindZones() {
  const WindZoneListNode& head = GetWindZoneList();
  size_t count = 0;
  for (const WindZoneListNode* n = head.next; n != &head; n = n->next) ++count;
  return count;
}

namespace {

Vector3f ZoneUnitOrZero(const Vector3f& v) {
  const float length = Magnitude(v);
  return length > 0.0f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

Transform* ZoneTransform(const WindZone& zone) {
  return zone.gameObject != nullptr ? zone.gameObject->GetTransform() : nullptr;
}

}  // namespace

bool GetWindZoneContribution(const WindZone& zone, const AABB& bounds, Vector3f& direction, float& strength) {
  Transform* transform = ZoneTransform(zone);
  if (transform == nullptr) return false;
  const Vector3f position = transform->GetPosition();
  if (zone.mode != kWindZoneDirectional) {
    float d2 = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
      const float lo = bounds.m_Center[axis] - bounds.m_Extent[axis], hi = bounds.m_Center[axis] + bounds.m_Extent[axis];
      // The distance to the box along this axis, 0 within its span. With radius 20, gaps of 12 and
      // 16 on two axes give 144 + 256 = 400, which is just out of reach.
      const float outside = position[axis] < lo ? lo - position[axis] : (position[axis] > hi ? position[axis] - hi : 0.0f);
      d2 += outside * outside;
    }
    // A radius of 0 divides to infinity or NaN; neither is above 0, so such a zone reaches nothing.
    if (!(1.0f - d2 / (zone.radius * zone.radius) > 0.0f)) return false;
    const Vector3f target(bounds.m_Center.x, bounds.m_Center.y + 0.5f * bounds.m_Extent.y, bounds.m_Center.z);
    // A zone exactly at the target point gives a zero direction but still returns true.
    direction = ZoneUnitOrZero(target - position);
  } else {
    direction = ZoneUnitOrZero(transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)));
  }
  strength = zone.windMain;
  return true;
}

Vector3f SumWindZones(const AABB& bounds, int32_t mode) {
  Vector3f sum(0.0f, 0.0f, 0.0f);
  const WindZoneListNode& head = GetWindZoneList();
  for (const WindZoneListNode* n = head.next; n != &head; n = n->next) {
    const WindZone& zone = *n->zone;
    if (zone.mode != mode) continue;
    Vector3f direction;
    float strength = 0.0f;
    // Opposing zones cancel, so the length of the sum can be less than the strengths added
    // together.
    if (GetWindZoneContribution(zone, bounds, direction, strength)) sum = sum + direction * strength;
  }
  return sum;
}
