#pragma once
// The managed classes the 3D physics builds values of (collision messages' values and their contact
// points, controller hits, raycast hits), looked up once in the engine assembly and rebuilt whenever
// the scripting classes are reloaded. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/ScriptingTypes.h"

struct PhysicsScriptingClasses {
  ScriptingClassPtr collision = nullptr;
  ScriptingClassPtr contactPoint = nullptr;
  ScriptingClassPtr controllerColliderHit = nullptr;
  ScriptingClassPtr raycastHit = nullptr;
  // Where Collision keeps its fields, from the object's start; -1 while the class is missing.
  int impulseOffset = -1;
  int relativeVelocityOffset = -1;
  int rigidbodyOffset = -1;
  int colliderOffset = -1;
  int contactsOffset = -1;
  // Where ControllerColliderHit keeps its fields; -1 while the class is missing.
  int hitControllerOffset = -1;
  int hitColliderOffset = -1;
  int hitPointOffset = -1;
  int hitNormalOffset = -1;
  int hitMoveDirectionOffset = -1;
  int hitMoveLengthOffset = -1;
  int hitPushOffset = -1;
};

// A managed ContactPoint element: the point, its normal as the receiving side sees it, and the instance
// IDs of that side's collider and of the other one (0 for none).
struct ScriptingContactPoint {
  Vector3f point;
  Vector3f normal;
  int32_t thisColliderInstanceID;
  int32_t otherColliderInstanceID;
};
static_assert(sizeof(ScriptingContactPoint) == 32, "contact points are 32-byte elements");

// The table, built (and its rebuild and clean-up registered) on first use. The required classes
// (Collision, ControllerColliderHit) log "Unable to find type" once per build when missing.
const PhysicsScriptingClasses& GetPhysicsScriptingClasses();
void RebuildPhysicsScriptingClasses();
void ClearPhysicsScriptingClasses();
