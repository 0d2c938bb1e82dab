#pragma once
// An animation module interface for the binding tests while in scope: its binding registrations go to the
// property binding cache, and the classes' custom bindings (script components' enabled flag, the sprite
// renderer's sprite) are made again so that they register with it. The module itself comes later.
#include "Animation/Assets/AnimationTestSupport.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Camera/SpriteRendererAnimationBinding.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"

namespace animation_test {

class BindingModule final : public IAnimation {
 public:
  bool PathHashesToSkeletonIndices(Animator&, const uint32_t*, int32_t, uint16_t*) override { return false; }
  void RegisterAnimationBinding(int32_t classID, int32_t bindingType, IAnimationBinding* binding) override {
    animation::GetPropertyBindingCache()->RegisterBinding(classID, bindingType, binding);
  }
  JobFence* GetAnimatorField(Animator&) override { return nullptr; }
};

class ScopedAnimationModule {
 public:
  ScopedAnimationModule() : m_Previous(GetIAnimation()) {
    if (animation::GetPropertyBindingCache() == nullptr) animation::PropertyBindingCache::Initialize();
    Unbind();
    SetIAnimation(&m_Module);
    InitializeMonoBehaviourAnimationBinding();
    InitializeSpriteRendererAnimationBinding();
  }
  ~ScopedAnimationModule() {
    Unbind();
    SetIAnimation(m_Previous);
  }
  ScopedAnimationModule(const ScopedAnimationModule&) = delete;
  ScopedAnimationModule& operator=(const ScopedAnimationModule&) = delete;

 private:
  static void Unbind() {
    CleanupMonoBehaviourAnimationBinding();
    CleanupSpriteRendererAnimationBinding();
  }
  BindingModule m_Module;
  IAnimation* m_Previous;
};

}  // namespace animation_test
