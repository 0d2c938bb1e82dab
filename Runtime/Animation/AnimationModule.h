#pragma once
// The animation module's interface object, through which other modules reach the animation system: it
// maps bone path hashes onto an Animator's avatar skeleton (for an Animator without transforms), hands
// custom property bindings to the binding cache, and gives the Animator's job fence that skinning work
// is chained behind. The player's start-up hands its maker to the module's start-up.
#include <cstdint>

#include "Runtime/Foundation/Modules/ModuleInterfaces.h"

namespace animation {

class KinemoAnimation final : public IAnimation {
 public:
  bool PathHashesToSkeletonIndices(Animator& animator, const uint32_t* pathHashes, int32_t count,
                                   uint16_t* outSkeletonIndices) override;
  void RegisterAnimationBinding(int32_t classID, int32_t bindingType, IAnimationBinding* binding) override;
  JobFence* GetAnimatorField(Animator& animator) override;
};

// Made under kMemAnimation with alignment 16, as the module's clean-up frees it.
IAnimation* CreateAnimationModuleInterface();

}  // namespace animation
