// The animation classes the engine registers; linked as an object library so that no archive drops it.
// Motions, clips, avatars and the controller assets are built; of the others what is known is their former
// field names.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Kinemo/ClipMuscleNames.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Objects/ClassRegistration.h"

namespace {

constexpr RenamedFieldEntry kAnimationClipRenamedFields[] = {
    {"AnimationClip", "m_UseCompression", "m_Compressed"},
    {"AnimationClip", "m_MuscleClipInfo", "m_AnimationClipSettings"},
};
constexpr RenamedFieldEntry kAvatarRenamedFields[] = {
    {"AvatarConstant", "m_Skeleton", "m_AvatarSkeleton"},
    {"AvatarConstant", "m_SkeletonPose", "m_AvatarSkeletonPose"},
};
constexpr RenamedFieldEntry kAnimatorControllerRenamedFields[] = {
    {"ControllerConstant", "m_HumanLayerCount", "m_LayerCount"},
    {"ControllerConstant", "m_HumanLayerArray", "m_LayerArray"},
    {"StateConstant", "m_ID", "m_PathID"},
};

// The clip muscle names are known before any clip is read; the clips' events reach scripts from then on.
void InitializeAnimationClipClass() {
  kinemo::InitClipMuscleNames();
  InstallAnimationEventDelivery();
}
void CleanupAnimationClipClass() { RemoveAnimationEventDelivery(); }

constexpr ClassImplementation kAnimationClasses[] = {
    ImplementedClass<Motion>(),
    ImplementedClass<AnimationClip>(kAnimationClipRenamedFields,
                                    {.initialization = &InitializeAnimationClipClass,
                                     .cleanup = &CleanupAnimationClipClass}),
    ImplementedClass<Avatar>(kAvatarRenamedFields),
    ImplementedClass<RuntimeAnimatorController>(),
    ImplementedClass<AnimatorController>(kAnimatorControllerRenamedFields,
                                         {.initialization = &AnimatorController::InitializeClass}),
    ImplementedClass<Animator>({}, {.initialization = &Animator::InitializeClass, .cleanup = &Animator::CleanupClass}),
};

const ClassRegistrationUnit gAnimationClasses(kAnimationClasses);

}  // namespace
