/*
 * Keeps one record of managed class pointers behind a global that is filled on demand. The first
 * GetAnimationScriptingClasses call registers Clear with the scripting cache, then Build looks the
 * classes up and publishes the record through gClasses. Clear frees the record, so a reference
 * obtained earlier dangles afterwards and callers must ask again instead of keeping one.
 */
#include "Runtime/Animation/AnimationScriptingClasses.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace {

AnimationScriptingClasses* gClasses = nullptr;

void Build() {
  constexpr const char* kAssembly = "OrvexEngine.dll";
  // No constructor runs on this block, so each field has to be assigned below; a field added to
  // the struct needs its own lookup here.
  auto* classes = static_cast<AnimationScriptingClasses*>(
      AllocateWithLabel(sizeof(AnimationScriptingClasses), 16, kMemScriptManager, 0, __FILE__, __LINE__));
  classes->animationEvent = FindScriptingClass(kAssembly, "OrvexEngine", "AnimationEvent");
  classes->animationState = FindOptionalScriptingClass(kAssembly, "OrvexEngine", "AnimationState");
  classes->animator = FindOptionalScriptingClass(kAssembly, "OrvexEngine", "Animator");
  classes->animatorClipInfo = FindOptionalScriptingClass(kAssembly, "OrvexEngine", "AnimatorClipInfo");
  classes->animatorStateInfo = FindScriptingClass(kAssembly, "OrvexEngine", "AnimatorStateInfo");
  classes->animatorTransitionInfo = FindScriptingClass(kAssembly, "OrvexEngine", "AnimatorTransitionInfo");
  classes->animatorControllerPlayable =
      FindOptionalScriptingClass(kAssembly, "OrvexEngine.Experimental.Director", "AnimatorControllerPlayable");
  classes->humanBone = FindScriptingClass(kAssembly, "OrvexEngine", "HumanBone");
  classes->skeletonBone = FindScriptingClass(kAssembly, "OrvexEngine", "SkeletonBone");
  gClasses = classes;
}

void Clear() {
  FreeWithLabel(gClasses, kMemScriptManager);
  gClasses = nullptr;
}

}  // namespace

const AnimationScriptingClasses& GetAnimationScriptingClasses() {
  if (gClasses == nullptr) {
    // gClasses is null again after every Clear, so it cannot tell whether the callbacks are
    // registered; this flag stops a rebuild from registering them twice.
    static bool registered = false;
    if (!registered) {
      // A reload only forgets the record: the next request looks the classes up in the new domain, so a
      // domain that never asks reports nothing.
      RegisterScriptingClassCacheCallbacks(&Clear, &Clear);
      registered = true;
    }
    Build();
  }
  return *gClasses;
}
