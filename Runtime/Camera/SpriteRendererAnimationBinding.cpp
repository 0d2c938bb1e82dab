/*
 * Lets animation curves swap the sprite of a sprite renderer. Set-up builds one binding object and
 * hands it to the animation module, which can then match the property name through it and read or
 * write the sprite of the bound object. Clean-up withdraws the binding before its memory goes.
 */
#include "Runtime/Camera/SpriteRendererAnimationBinding.h"

#include <cstring>
#include <new>

#include "Runtime/Camera/SpriteRenderer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"

namespace {

SpriteRendererAnimationBinding* gBinding = nullptr;

}  // namespace

void SpriteRendererAnimationBinding::SetObjectReferenceValue(const BoundProperty& bound, int32_t instanceID) const {
  // The binding is registered for the sprite renderer class alone, which is what this unchecked
  // cast relies on.
  static_cast<SpriteRenderer*>(bound.targetObject)->SetSprite(instanceID);
}

int32_t SpriteRendererAnimationBinding::GetObjectReferenceValue(const BoundProperty& bound) const {
  return static_cast<SpriteRenderer*>(bound.targetObject)->GetSprite();
}

bool SpriteRendererAnimationBinding::AttributeFromPropertyName(const char* name, bool isObjectReference,
                                                               GenericBinding& binding) const {
  if (!isObjectReference || std::strcmp(name, "m_Sprite") != 0) return false;
  // A single property is matched, so attribute 0 is enough to name it.
  binding.attribute = 0;
  return true;
}

void InitializeSpriteRendererAnimationBinding() {
  IAnimation* animation = GetIAnimation();
  // A repeated call keeps the existing binding, and without the module nothing is allocated.
  if (animation == nullptr || gBinding != nullptr) return;
  void* memory = AllocateWithLabel(sizeof(SpriteRendererAnimationBinding), alignof(SpriteRendererAnimationBinding),
                                   kMemAnimation, 0, __FILE__, __LINE__);
  gBinding = new (memory) SpriteRendererAnimationBinding();
  animation->RegisterAnimationBinding(kClassIDSpriteRenderer, SpriteRendererAnimationBinding::kBindingType, gBinding);
}

void CleanupSpriteRendererAnimationBinding() {
  if (gBinding == nullptr) return;
  // Registering null takes the pointer out of the module, so this has to come before the free.
  if (IAnimation* animation = GetIAnimation())
    animation->RegisterAnimationBinding(kClassIDSpriteRenderer, SpriteRendererAnimationBinding::kBindingType, nullptr);
  FreeWithLabel(gBinding, kMemAnimation);
  gBinding = nullptr;
}

SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding() { return gBinding; }
