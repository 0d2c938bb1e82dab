// The animation classes the engine registers; linked as an object library so that no archive drops it.
// Of those not built yet, what is known is their former field names, keyed by the constant records
// avatars and controllers embed.
#include "Runtime/Animation/Avatar.h"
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
    ImplementedClass<Avatar>(kAvatarRenamedFields),
    UnbuiltClass(kClassIDAnimatorController, kAnimatorControllerRenamedFields),
};

const ClassRegistrationUnit gAnimationClasses(kAnimationClasses);

}  // namespace
