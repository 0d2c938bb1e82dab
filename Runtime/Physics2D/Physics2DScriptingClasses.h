#pragma once
// The managed classes the 2D physics builds objects of (collision records, their contact points, ray
// hits), looked up once and rebuilt whenever the scripting classes are reloaded. Main thread only.
#include "Runtime/Mono/ScriptingTypes.h"

struct Physics2DScriptingClasses {
  ScriptingClassPtr collision2D = nullptr;
  ScriptingClassPtr contactPoint2D = nullptr;
  ScriptingClassPtr raycastHit2D = nullptr;
};

// The table, built (and its rebuild and clean-up registered) on first use.
const Physics2DScriptingClasses& GetPhysics2DScriptingClasses();
void RebuildPhysics2DScriptingClasses();
void CleanupPhysics2DScriptingClasses();
