#pragma once
// An animator's own binding of its controller's binding set: every transform curve to a transform below
// the animator's root, every float and object-reference curve to a bound property, constant transform
// curves that would only rewrite what the transforms already hold dropped, and a value array of the
// objects' current values to start blends from. Every frame the animator evaluates into a value array of
// the same layout and writes it back through the operations here. Bound objects that are destroyed drop
// out through an object-event callback; the writers skip them.
#include <cstdint>

#include "Runtime/Animation/ControllerBindings.h"
#include "Runtime/Animation/Kinemo/AvatarRecords.h"
#include "Runtime/Animation/Kinemo/ControllerConstant.h"
#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Animation/TransformBinding.h"
#include "Runtime/Objects/AnimationBinding.h"

class Object;
class Transform;

namespace animation {

struct BoundTransform {
  int32_t bindType = 0;            // the binding's transform attribute; kept when the transform goes
  Transform* transform = nullptr;  // null when unmatched or destroyed
};

struct NodeValueIndices {
  int32_t position = -1, rotation = -1, scale = -1;  // in the value array's lists
};

struct AnimatorValueSet {
  // The set's value layout cut to the kept values (dropped constant transforms are its last entries).
  kinemo::ValueArrayConstant* valueConstant = nullptr;
  kinemo::ValueArray* defaults = nullptr;
  uint64_t nodeCount = 0;  // the avatar skeleton's nodes; 0 without one
  NodeValueIndices* nodeValueIndices = nullptr;
  uint64_t layerCount = 0;
  bool* layerIncludesRootMotion = nullptr;
  const kinemo::AvatarConstant* avatar = nullptr;
  const kinemo::ControllerConstant* controller = nullptr;
  const kinemo::ValueArrayConstant* setValueConstant = nullptr;
};

struct AnimatorPropertyBindings {
  uint64_t transformCount = 0;
  BoundTransform* transforms = nullptr;  // the kept transform bindings, in the set's order
  uint64_t floatCount = 0;
  BoundProperty* floats = nullptr;
  uint64_t objectReferenceCount = 0;
  BoundProperty* objectReferences = nullptr;
  // Optimized form: per exposed transform, whether its node or one of its non-human ancestors has a scale
  // curve.
  uint64_t exposedCount = 0;
  bool* exposedScaleAnimated = nullptr;
  int32_t changeMask = 0;  // the transform change flags the writes cause
  bool usesRectTransforms = false;
  AnimatorValueSet values;
  bool allConstantsMatchDefaults = false;
  int32_t rootPositionIndex = -1, rootRotationIndex = -1, rootScaleIndex = -1;
};

// How many transform bindings to keep: the animated ones, and the constant ones up to the last whose
// values differ from the bound transform's current ones by more than 0.00001 (or are not numbers).
// matched[i] is transform binding i's transform (null: no current value).
uint64_t CountTransformBindingsToKeep(const ControllerBindings& bindings, Transform* const* matched);

// The full-hierarchy form. avatar and controller may be null; the controller gives the layers and the
// default values of the parameters its curves drive.
AnimatorPropertyBindings* CreateAnimatorPropertyBindings(const ControllerBindings& bindings, Transform& root,
                                                         const kinemo::AvatarConstant* avatar,
                                                         const kinemo::ControllerConstant* controller,
                                                         bool allowConstantOptimization,
                                                         kinemo::memory::Allocator& allocator);
// The optimized form, for a hierarchy reduced to the exposed transforms of its avatar transform binding:
// no transform records (transform values reach the skeleton pose through the node value indices), the
// constants compared with the avatar's own pose, properties bound on the exposed transforms.
AnimatorPropertyBindings* CreateAnimatorPropertyBindingsOptimized(const ControllerBindings& bindings, Transform& root,
                                                                  const kinemo::AvatarConstant* avatar,
                                                                  const kinemo::ControllerConstant* controller,
                                                                  const AvatarTransformBinding& exposed,
                                                                  bool allowConstantOptimization,
                                                                  kinemo::memory::Allocator& allocator);
// Removes the destroy callbacks and frees everything; null is accepted.
void DestroyAnimatorPropertyBindings(AnimatorPropertyBindings* bindings, kinemo::memory::Allocator& allocator);

// Every bound transform but skipTransform (null: none).
void WriteTransformValues(const AnimatorPropertyBindings& bindings, const kinemo::ValueArray& values,
                          const Transform* skipTransform);
// With root motion applied only a root scale counts.
bool RootNeedsWrite(const AnimatorPropertyBindings& bindings, bool rootMotionApplied);
// The root's scale and, unless root motion was applied, its position and rotation; then the pending
// changes go down the hierarchy from root.
void WriteRootTransformValues(const AnimatorPropertyBindings& bindings, const kinemo::ValueArray& values,
                              Transform& root, bool rootMotionApplied);
// Delivers pending transform changes from transform down its hierarchy.
void SendTransformChanges(Transform& transform);
// Whether SendTransformChanges would deliver no message: the transform has no changes of its own or
// listens for none, and below it nothing listens for changes (an Animator there listens on its own
// root, whose transforms are its own to flush) and no new parent or sibling order is pending. Only
// then may a job flush the changes; it reads nothing below a transform that listens.
bool TransformChangesStayQuiet(const Transform& transform);

// What a target whose properties animation changed is told: by default its after-load with the
// animation mode (16), once per run of changed properties on it.
using PropertyTargetNotifier = void (*)(Object& target);
void NotifyAnimatedTarget(Object& target);
void WriteFloatProperties(const AnimatorPropertyBindings& bindings, const kinemo::ValueArray& values,
                          PropertyTargetNotifier notify = &NotifyAnimatedTarget);
void WriteObjectReferenceProperties(const AnimatorPropertyBindings& bindings, const kinemo::ValueArray& values,
                                    PropertyTargetNotifier notify = &NotifyAnimatedTarget);

}  // namespace animation
