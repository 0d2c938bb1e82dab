#pragma once
// The controller binding set: the union of the bindings of every clip a controller plays, built once per
// controller. Every distinct property gets one slot of a shared value layout, every clip gets int16 maps
// from that layout to its own curve numbers, transform curves holding one constant value in every clip
// are set apart (behind the animated ones, with their values), and the controller's parameters learn
// which float curve drives them. Every animator playing the controller binds this set to its own objects.
#include <cstdint>

#include "Runtime/Animation/AnimationClipRecords.h"
#include "Runtime/Animation/Kinemo/AnimationSet.h"
#include "Runtime/Animation/Kinemo/ControllerConstant.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;

namespace animation {

struct TransformBindingKey {
  uint32_t pathHash;
  uint32_t attribute;  // TransformBindingAttribute
};

struct ControllerBindings {
  uint64_t floatCount = 0;
  GenericBinding* floatBindings = nullptr;  // value order: float value i is floatBindings[i]
  uint64_t objectReferenceCount = 0;
  GenericBinding* objectReferenceBindings = nullptr;
  // The leading transform bindings some clip animates; the constant ones follow.
  uint64_t animatedTransformCount = 0;
  uint64_t transformCount = 0;
  TransformBindingKey* transformBindings = nullptr;
  // For each constant transform binding in order, its 3 (position, scale, Euler) or 4 (quaternion) values.
  uint64_t constantValueCount = 0;
  float* constantValues = nullptr;
  kinemo::AnimationSet* animationSet = nullptr;
};

// What the merge reads of one clip. A clip without a compiled clip takes no part (its table entry stays
// empty); the bindings and the object table may then be null too.
struct ClipBindingSource {
  const void* clip = nullptr;  // kept in the set's table entry
  const kinemo::ClipMuscleConstant* muscleClip = nullptr;
  const AnimationClipBindingConstant* bindings = nullptr;
};

// Curves one binding covers in a clip's numbering.
uint32_t CurveCountForBinding(const GenericBinding& binding);
// Whether two bindings name one property: a quaternion and an Euler rotation of one transform do,
// whatever their rotation order.
bool SameBindingKey(const GenericBinding& a, const GenericBinding& b);
uint32_t BindingKeyHash(const GenericBinding& binding);
// The set's value order: animated before constant, transforms first by kind then path, then the rest.
bool BindingOrderLess(const GenericBinding& a, int32_t constancyA, const GenericBinding& b, int32_t constancyB);

// The set of the clips for a controller of layerCount layers whose parameters are described by parameters
// (null: none). Layer masks are left to the callers.
ControllerBindings* BuildClipBindingSet(const ClipBindingSource* clips, uint32_t clipCount, uint32_t layerCount,
                                        const kinemo::ValueArrayConstant* parameters,
                                        kinemo::memory::Allocator& allocator);
// One value mask per layer of the set. Without a skeleton mask (or without a controller) a layer takes
// every value; with one it takes every float and each other value whose path is the root (0) or a mask
// element's path of weight above 0.
void BuildLayerMasks(ControllerBindings& bindings, const kinemo::ControllerConstant* controller,
                     kinemo::memory::Allocator& allocator);
// Null for a null controller; otherwise the set of the clips with one value mask per layer from the
// layer's skeleton mask. A null clip keeps its place with an empty entry.
ControllerBindings* BuildControllerBindingsFromClips(const kinemo::ControllerConstant* controller,
                                                     const dynamic_array<AnimationClip*>& clips,
                                                     kinemo::memory::Allocator& allocator);
// The clip references resolved first: a reference to nothing gives a null clip in its place.
ControllerBindings* BuildControllerBindings(const kinemo::ControllerConstant* controller,
                                            const dynamic_array<PPtr<AnimationClip>>& clips,
                                            kinemo::memory::Allocator& allocator);
// Clips played without a controller: one layer that takes every value, no parameters.
ControllerBindings* BuildClipBindingSetForClips(const dynamic_array<AnimationClip*>& clips,
                                                kinemo::memory::Allocator& allocator);
// Frees the lists, the animation set and the record; null is accepted.
void DestroyControllerBindings(ControllerBindings* bindings, kinemo::memory::Allocator& allocator);

}  // namespace animation
