#pragma once
// The managed classes the 2D physics builds objects of (collision records, their contact points, ray
// hits), looked up once and rebuilt whenever the scripting classes are reloaded. Main thread only.
#include "Runtime/Mono/ScriptingTypes.h"

struct Physics2DScriptingClasses {
  ScriptingClassPtr collision2D = nullptr;
  ScriptingClassPtr contactPoint2D = nullptr;
  ScriptingClassPtr raycastHit2D = nullptr;
  // Where Collision2D keeps its fields, from the object's start; -1 while the class is missing.
  int rigidbodyOffset = -1;
  int colliderOffset = -1;
  int contactsOffset = -1;
  int relativeVelocityOffset = -1;
  int enabledOffset = -1;
};

// A managed ContactPoint2D element: point, normal, the collider and the other collider's wrappers.
struct ScriptingContactPoint2D {
  float point[2];
  float normal[2];
  ScriptingObjectPtr collider;
  ScriptingObjectPtr otherCollider;
};

// The table, built (and its rebuild and clean-up registered) on first use.
const Physics2DScriptingClasses& GetPhysics2DScriptingClasses();
void RebuildPhysics2DScriptingClasses();
void CleanupPhysics2DScriptingClasses();
