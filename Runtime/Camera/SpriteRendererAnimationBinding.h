#pragma once
// A sprite renderer's sprite as an animatable property: object-reference curves on "m_Sprite" of class
// 212 bind through this custom binding (type 23), registered with the animation module when it exists.
#include <cstdint>

#include "Runtime/Objects/AnimationBinding.h"

class SpriteRendererAnimationBinding final : public IAnimationBinding {
 public:
  static constexpr int32_t kBindingType = 23;
  // The class ID of Sprite: the value type of the curve.
  static constexpr int32_t kSpriteValue = 213;

  float GetFloatValue(const BoundProperty&) const override { return 0.0f; }
  void SetFloatValue(const BoundProperty&, float) const override {}
  void SetObjectReferenceValue(const BoundProperty& bound, int32_t instanceID) const override;
  int32_t GetObjectReferenceValue(const BoundProperty& bound) const override;
  bool AttributeFromPropertyName(const char* name, bool isObjectReference, GenericBinding& binding) const override;
  int32_t BindValue(Object&, const GenericBinding&, BoundProperty&) const override { return kSpriteValue; }
  const char* AttributeNameFromSerializedPath(Object&, const char*) const override { return ""; }
  const char* SerializedPathFromAttribute(uint32_t) const override { return ""; }
};

void InitializeSpriteRendererAnimationBinding();
void CleanupSpriteRendererAnimationBinding();
SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding();
