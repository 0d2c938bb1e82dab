#pragma once
// The records an animation clip stores besides its compiled clip: its authored curves (vector, float and
// object-reference curves; rotation curves are the foundation's QuaternionCurve), the binding of each
// compiled curve group to a property, and its events.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Foundation/Math/CompressedAnimationCurve.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Objects/PPtr.h"

// Vector3f and Quaternionf nodes carry this flag in the clip's type tree, as every math type does.
inline constexpr uint32_t kClipMathMetaFlags = 0x200000;
// Vectors of the clip's records carry this flag.
inline constexpr uint32_t kClipVectorMetaFlags = 0x1;

struct Vector3Curve {
  AnimationCurveVec3 curve;
  EngineString path;

  static const char* GetTypeString() { return "Vector3Curve"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(curve, "curve");
    transfer.Transfer(path, "path");
    transfer.Align();
  }
};

// The attribute, path, class and script of a curve of one property.
template <class TransferFunction>
void TransferCurveTarget(TransferFunction& transfer, EngineString& attribute, EngineString& path, int32_t& classID,
                         PPtr<MonoScript>& script) {
  transfer.Transfer(attribute, "attribute");
  transfer.Align();
  transfer.Transfer(path, "path");
  transfer.Align();
  transfer.Transfer(classID, "classID");
  transfer.Transfer(script, "script");
}

struct FloatCurve {
  AnimationCurve curve;
  EngineString attribute;
  EngineString path;
  int32_t classID = 0;
  PPtr<MonoScript> script;

  static const char* GetTypeString() { return "FloatCurve"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(curve, "curve");
    TransferCurveTarget(transfer, attribute, path, classID, script);
  }
};

struct PPtrKeyframe {
  float time = 0;
  PPtr<Object> value;

  static const char* GetTypeString() { return "PPtrKeyframe"; }
  static constexpr uint64_t kMinimumStreamedSize = 16;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value");
  }
};

struct PPtrCurve {
  dynamic_array<PPtrKeyframe> curve{kMemAnimation};
  EngineString attribute;
  EngineString path;
  int32_t classID = 0;
  PPtr<MonoScript> script;

  static const char* GetTypeString() { return "PPtrCurve"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(curve, "curve");
    TransferCurveTarget(transfer, attribute, path, classID, script);
  }
};

// Transform attributes of a generic binding; other classes bind the hash of a property name.
enum TransformBindingAttribute : uint32_t {
  kBindTransformPosition = 1,
  kBindTransformRotation = 2,
  kBindTransformScale = 3,
  kBindTransformEuler = 4,
};

// GenericBinding, one compiled curve group and the property it drives, is the binding interface's
// (Runtime/Objects/AnimationBinding.h).

struct AnimationClipBindingConstant {
  dynamic_array<GenericBinding> genericBindings{kMemDynamicArray};
  // The objects the compiled clip's object-reference curves select by index.
  dynamic_array<PPtr<Object>> pptrCurveMapping{kMemDynamicArray};

  static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(genericBindings, "genericBindings");
    transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
  }
};

class Component;
namespace kinemo {
struct AnimatorStateInfo;
}

// The clip an animator's event comes from and its weight in the blend, passed to scripts by value.
struct AnimatorClipInfo {
  int32_t m_ClipInstanceID = 0;
  float m_Weight = 0;
};
static_assert(sizeof(AnimatorClipInfo) == 8);

struct AnimationEvent {
  float time = 0;
  EngineString functionName;
  EngineString data;
  PPtr<Object> objectReferenceParameter;
  float floatParameter = 0;
  int32_t intParameter = 0;
  int32_t messageOptions = 0;
  // Filled by the delivery before each call, never stored. The legacy animation state is always null.
  void* animationState = nullptr;
  const kinemo::AnimatorStateInfo* stateInfo = nullptr;
  const AnimatorClipInfo* clipInfo = nullptr;

  // Calls the named method on the script behaviours of the component's game object (AnimationEvents.h).
  bool Fire(Component* component, void* stateSender, const kinemo::AnimatorStateInfo* stateInfo,
            const AnimatorClipInfo* clipInfo);

  static const char* GetTypeString() { return "AnimationEvent"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(time, "time");
    transfer.Transfer(functionName, "functionName");
    transfer.Align();
    transfer.Transfer(data, "data");
    transfer.Align();
    transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
    transfer.Transfer(floatParameter, "floatParameter");
    transfer.Transfer(intParameter, "intParameter");
    transfer.Transfer(messageOptions, "messageOptions");
  }
};
