#pragma once
// How animation reaches a property it animates. A clip names each animated property by hashes
// (GenericBinding); binding it against the transform its path resolved to gives a BoundProperty, the
// handle through which the animation system reads and writes the value every frame. Modules that own
// properties animation cannot reach as plain fields (the enabled flag of script components, a sprite
// renderer's sprite, ...) implement IAnimationBinding and register it with the animation module
// (IAnimation::RegisterAnimationBinding) under a custom binding type.
#include <cstdint>

#include "Runtime/Objects/PPtr.h"

class Object;

// One compiled curve group of a clip and the property it drives; 24 bytes in a stream. The path is the
// hash of the animated object's path below the animated root (0 for the root), the attribute the hash of
// the property name (transforms: the attributes of TransformBindingAttribute), the script that of a script
// property (null otherwise), the custom type a registered custom binding (0 for none).
struct GenericBinding {
  uint32_t path = 0;
  uint32_t attribute = 0;
  PPtr<Object> script;
  uint16_t classID = 0;
  uint8_t customType = 0;
  uint8_t isPPtrCurve = 0;

  static const char* GetTypeString() { return "GenericBinding"; }
  static constexpr uint64_t kMinimumStreamedSize = 24;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(path, "path");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(script, "script");
    transfer.Transfer(classID, "classID");
    transfer.Transfer(customType, "customType");
    transfer.Transfer(isPPtrCurve, "isPPtrCurve");
  }
};

class IAnimationBinding;

// A binding resolved to a live object. It holds raw addresses into its target: its owner drops it when
// the target goes.
struct BoundProperty {
  void* target = nullptr;  // the field for plain kinds; a custom binding's own use otherwise
  int32_t bindKind = 0;    // 0 when not bound
  IAnimationBinding* customBinding = nullptr;
  Object* targetObject = nullptr;  // the component or game object whose property this is
};

// What binding a property answers: the value it animates.
constexpr int32_t kBoundBoolValue = 100001;   // a float curve read as a boolean
constexpr int32_t kBoundFloatValue = 100002;  // a float curve
constexpr int32_t kNotBindable = -1;

// Instances are freed by the modules that made them; nothing deletes one through this interface.
class IAnimationBinding {
 public:
  virtual float GetFloatValue(const BoundProperty& bound) const = 0;
  virtual void SetFloatValue(const BoundProperty& bound, float value) const = 0;
  virtual void SetObjectReferenceValue(const BoundProperty& bound, int32_t instanceID) const = 0;
  virtual int32_t GetObjectReferenceValue(const BoundProperty& bound) const = 0;
  // Fills the binding's attribute from a property name; false when the name is not this binding's.
  virtual bool AttributeFromPropertyName(const char* name, bool isObjectReference, GenericBinding& binding) const = 0;
  // Resolves the binding on the target: a value kind (kBoundBoolValue, kBoundFloatValue, or the class ID
  // of a referenced object type) or kNotBindable.
  virtual int32_t BindValue(Object& target, const GenericBinding& binding, BoundProperty& bound) const = 0;
  // The property name for a serialized field path, and the reverse; empty when there is none. The
  // result stays valid until the next call on this binding.
  virtual const char* AttributeNameFromSerializedPath(Object& target, const char* path) const = 0;
  virtual const char* SerializedPathFromAttribute(uint32_t attribute) const = 0;

 protected:
  ~IAnimationBinding() = default;
};
