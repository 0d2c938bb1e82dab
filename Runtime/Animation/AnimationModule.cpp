/*
 * Serves other modules' requests to the animation system by passing each to the avatar's skeleton,
 * the property binding cache or the animator itself; the class holds no state of its own.
 */
#include "Runtime/Animation/AnimationModule.h"

#include <string>

#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace animation {

// An animator with a transform hierarchy or without an avatar skeleton is refused silently; only
// an unknown bone is logged. These checks come first, so even a count of 0 fails on such an
// animator.
bool KinemoAnimation::PathHashesToSkeletonIndices(Animator& animator, const uint32_t* pathHashes, int32_t count,
                                                  uint16_t* outSkeletonIndices) {
  if (animator.m_HasTransformHierarchy) return false;
  const kinemo::AvatarConstant* constant = animator.GetAvatarConstant();
  const kinemo::Skeleton* skeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
  if (skeleton == nullptr) return false;
  if (count <= 0) return true;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t node = kinemo::FindSkeletonNode(*skeleton, pathHashes[i]);
    // Stored before the test, so a bone that is not found leaves 65535 (-1 as uint16_t) in its
    // entry.
    outSkeletonIndices[i] = static_cast<uint16_t>(node);
    if (node == -1) {
      // The later entries stay unwritten: the caller must not use any of them.
      Avatar* avatar = animator.GetAvatar();
      const std::string message =
          std::string("The input bones do not match the skeleton of the Avatar(") +
          (avatar != nullptr ? avatar->GetName() : "NULL") +
          ").\nPlease check if the Avatar is generated in optimized mode, or if the Avatar is valid for the attached "
          "SkinnedMeshRenderer.";
      ORVEX_LOG_ERROR_OBJECT(message.c_str(), avatar != nullptr ? avatar->GetInstanceID() : 0);
      return false;
    }
  }
  return true;
}

void KinemoAnimation::RegisterAnimationBinding(int32_t classID, int32_t bindingType, IAnimationBinding* binding) {
  // Without a binding cache the registration is dropped and the caller is not told.
  if (PropertyBindingCache* cache = GetPropertyBindingCache()) cache->RegisterBinding(classID, bindingType, binding);
}

// Points at the animator's own fence, not a copy.
JobFence* KinemoAnimation::GetAnimatorField(Animator& animator) { return &animator.GetJobFence(); }

IAnimation* CreateAnimationModuleInterface() {
  return NewObjectWithLabel<KinemoAnimation>(kMemAnimation, __FILE__, __LINE__);
}

}  // namespace animation
