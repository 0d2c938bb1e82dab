#pragma once
// The enabled flag of script components as an animatable property: curves on "m_Enabled" of class 114
// bind through this custom binding (type 24), registered with the animation module when it exists.
#include <cstdint>

#include "Runtime/Objects/AnimationBinding.h"

class MonoBehaviourPropertyBinding final : public IAnimationBinding {
 public:
  static constexpr int32_t kBindingType = 24;

  float GetFloatValue(const BoundProperty& bound) const override;
  void SetFloatValue(const BoundProperty& bound, float value) const override;
  void SetObjectReferenceValue(const BoundProperty&, int32_t) const override {}
  int32_t GetObjectReferenceValue(const BoundProperty&) const override { return 0; }
  bool AttributeFromPropertyName(const char* name, bool isObjectReference, GenericBinding& binding) const override;
  int32_t BindValue(Object&, const GenericBinding&, BoundProperty&) const override { return kBoundBoolValue; }
  const char* AttributeNameFromSerializedPath(Object&, const char*) const override { return ""; }
  const char* SerializedPathFromAttribute(uint32_t) const override { return ""; }
};

// Run by the class's set-up and clean-up: make and register the binding when the animation module
// exists, and free it.
void InitializeMonoBehaviourAnimationBinding();
void CleanupMonoBehaviourAnimationBinding();
// The registered binding; null when there is none.
MonoBehaviourPropertyBinding* GetMonoBehaviourAnimationBinding();
