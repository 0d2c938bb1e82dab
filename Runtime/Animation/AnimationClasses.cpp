// The animation classes the engine registers; linked as an object library so that no archive drops it.
// For the classes not built yet, what is known is their former field names, keyed by the constant records
// avatars and controllers embed.
#include "Runtime/Animation/AnimatorController.h"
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

constexpr ClassImplementation kAnimationClasses[] = {
    UnbuiltClass(kClassIDAnimationClip, kAnimationClipRenamedFields),
    UnbuiltClass(kClassIDAvatar, kAvatarRenamedFields),
    ImplementedClass<RuntimeAnimatorController>(),
    ImplementedClass<AnimatorController>(kAnimatorControllerRenamedFields,
                                         {.initialization = &AnimatorController::InitializeClass}),
};

const ClassRegistrationUnit gAnimationClasses(kAnimationClasses);

}  // namespace
