/*
 * Lets the animation module read and write a script component's enabled flag as a float. One
 * shared binding without fields serves the class, taking its target from the BoundProperty passed
 * in. gBinding holds that object and also records that set-up succeeded.
 */
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace {

MonoBehaviourPropertyBinding* gBinding = nullptr;

}  // namespace

float MonoBehaviourPropertyBinding::GetFloatValue(const BoundProperty& bound) const {
  return static_cast<MonoBehaviour*>(bound.targetObject)->GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::SetFloatValue(const BoundProperty& bound, float value) const {
  // Values within 0.001 of zero count as off: 0.0005 disables, 0.5 and -1 enable. NaN fails both
  // comparisons and disables.
  static_cast<MonoBehaviour*>(bound.targetObject)->SetEnabled(value > 0.001f || value < -0.001f);
}

bool MonoBehaviourPropertyBinding::AttributeFromPropertyName(const char* name, bool isObjectReference,
                                                             GenericBinding& binding) const {
  (void)binding;
  return !isObjectReference && std::strcmp(name, "m_Enabled") == 0;
}

void InitializeMonoBehaviourAnimationBinding() {
  IAnimation* animation = GetIAnimation();
  // Without the module gBinding stays null, so a later call can still register; after a success
  // further calls do nothing.
  if (animation == nullptr || gBinding != nullptr) return;
  void* memory = AllocateWithLabel(sizeof(MonoBehaviourPropertyBinding), alignof(MonoBehaviourPropertyBinding),
                                   kMemAnimation, 0, __FILE__, __LINE__);
  gBinding = new (memory) MonoBehaviourPropertyBinding();
  animation->RegisterAnimationBinding(kClassIDMonoBehaviour, MonoBehaviourPropertyBinding::kBindingType, gBinding);
}

void CleanupMonoBehaviourAnimationBinding() {
  if (gBinding == nullptr) return;
  // Unregistering comes before the free, so the module does not keep a pointer to released memory.
  if (IAnimation* animation = GetIAnimation())
    animation->RegisterAnimationBinding(kClassIDMonoBehaviour, MonoBehaviourPropertyBinding::kBindingType, nullptr);
  FreeWithLabel(gBinding, kMemAnimation);
  gBinding = nullptr;
}

MonoBehaviourPropertyBinding* GetMonoBehaviourAnimationBinding() { return gBinding; }
