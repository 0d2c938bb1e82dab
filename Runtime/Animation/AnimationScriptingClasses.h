#pragma once
// The managed animation classes the animation code looks up once per scripting domain: made on first
// request in a domain and forgotten when the scripts are reloaded or go. A required class that
// the engine assembly lacks is reported once per build of the record and left null; an optional one is
// left null silently. Main thread only.
#include "Runtime/Mono/ScriptingTypes.h"

struct AnimationScriptingClasses {
  ScriptingClassPtr animationEvent;
  ScriptingClassPtr animationState;
  ScriptingClassPtr animator;
  ScriptingClassPtr animatorClipInfo;
  ScriptingClassPtr animatorStateInfo;
  ScriptingClassPtr animatorTransitionInfo;
  ScriptingClassPtr animatorControllerPlayable;
  ScriptingClassPtr humanBone;
  ScriptingClassPtr skeletonBone;
};
static_assert(sizeof(AnimationScriptingClasses) == 72);

const AnimationScriptingClasses& GetAnimationScriptingClasses();
