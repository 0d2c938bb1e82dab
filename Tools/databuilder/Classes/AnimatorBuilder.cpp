// "Animator": starts from the Reset values; gameObject <file> <local ID> (first), enabled (0 or 1), avatar
// <file> <local ID> (an Avatar), controller <file> <local ID> (an AnimatorController) and its plain stored
// fields by their serialized names.
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Tools/databuilder/ClassBuilder.h"
#include "Tools/databuilder/Classes/ComponentReferences.h"
#include "Tools/databuilder/Classes/SettingsFields.h"

namespace databuilder {
namespace animator_builder {
namespace {

// Keys that Apply does not handle by name are looked up here. Each row pairs a serialized name
// with the member it sets, so the string has to match the key in the data exactly.
constexpr SettingsField<Animator> kFields[] = {
    {"m_CullingMode", &Animator::m_CullingMode},
    {"m_UpdateMode", &Animator::m_UpdateMode},
    {"m_ApplyRootMotion", &Animator::m_ApplyRootMotion},
    {"m_LinearVelocityBlending", &Animator::m_LinearVelocityBlending},
    {"m_HasTransformHierarchy", &Animator::m_HasTransformHierarchy},
    {"m_AllowConstantClipSamplingOptimization", &Animator::m_AllowConstantClipSamplingOptimization},
};

// Handles one property line. False means the line was not applied.
bool Apply(Object& object, const Property& property, BuildContext& context) {
  auto& animator = static_cast<Animator&>(object);
  if (property.key == "gameObject") return AttachComponent(animator, property, context);
  if (property.key == "enabled") {
    int64_t value = 0;
    // SingleValue runs before the number is parsed, and 0 and 1 are the bounds given to
    // ParseInteger.
    if (!SingleValue(property, context) || !ParseInteger(property, context, 0, 1, &value)) return false;
    animator.SetEnabled(value != 0);
    return true;
  }
  if (property.key == "avatar") {
    Avatar* avatar = ReferencedObject<Avatar>(property, context, "Avatar");
    if (avatar == nullptr) return false;
    // The reference is kept as the avatar's instance ID rather than as a pointer.
    animator.m_Avatar.SetInstanceID(avatar->GetInstanceID());
    return true;
  }
  if (property.key == "controller") {
    AnimatorController* controller = ReferencedObject<AnimatorController>(property, context, "AnimatorController");
    if (controller == nullptr) return false;
    animator.m_Controller.SetInstanceID(controller->GetInstanceID());
    return true;
  }
  bool found = false;
  // A false result alone is ambiguous, so found tells an unknown key from a known one whose value
  // was refused. Only the unknown key gets the message below.
  const bool set = ApplySettingsField(animator, kFields, property, context, &found);
  if (!found) context.Error(property.line, "Animator has no property '" + property.key + "'");
  return set;
}

void Prepare(Object& object) { object.Reset(); }

const ClassBuilder kBuilder{"Animator", kClassIDAnimator, &Apply, &Prepare};
// Must stay below kBuilder, because objects in one source file are initialized in the order of
// their definitions and the registrar takes kBuilder.
const ClassBuilderRegistrar kRegistrar(kBuilder);

}  // namespace
}  // namespace animator_builder
}  // namespace databuilder
