/*
 * Manages the data an animator controller derives from its loaded constant and clips, and tells
 * its users when a clip changes. AfterLoad builds the bindings from the constant and the clip
 * list, and ReleaseBeforeDestroy takes them down before the memory of the constant goes.
 */
#include "Runtime/Animation/AnimatorController.h"

#include "Runtime/Animation/ControllerBindings.h"

#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"

namespace {

// A clip the controller plays changed or went away: the animators using the controller rebind.
void ForwardMotionChange(Object* receiver, int32_t, MessageData*) {
  // The cast holds because this handler is registered for the AnimatorController class ID only.
  static_cast<AnimatorController*>(receiver)->SendMessageToUsers(Messages::kOnDidModifyAnimatorController);
}

}  // namespace

AnimatorController::AnimatorController(MemLabel label, CreationMode mode) : RuntimeAnimatorController(label, mode) {}

// After ReleaseBeforeDestroy this passes null bindings on, as it does when none were ever built.
AnimatorController::~AnimatorController() { DestroyBindings(); }

void AnimatorController::DestroyBindings() {
  animation::DestroyControllerBindings(m_Bindings, m_BindingAllocator);
  m_Bindings = nullptr;
  // The set belongs to the bindings just destroyed; clearing it also lets AfterLoad build again.
  m_AnimationSet = nullptr;
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(AnimatorController)

void AnimatorController::InitializeClass() {
  GameObject::RegisterMessageHandler(kClassIDAnimatorController, Messages::kOnDidModifyMotion, &ForwardMotionChange,
                                     kMessageParamNone);
  GameObject::RegisterMessageHandler(kClassIDAnimatorController, Messages::kOnDidDeleteMotion, &ForwardMotionChange,
                                     kMessageParamNone);
}

EngineString AnimatorController::NameOfHash(uint32_t hash) const {
  // An unknown hash gives an empty name, and find leaves the table without a new entry.
  auto it = m_TOS.find(hash);
  return it != m_TOS.end() ? it->second : EngineString();
}

dynamic_array<int32_t> AnimatorController::CopyClipList() const {
  dynamic_array<int32_t> clips(m_AnimationClips.label());
  clips.reserve(m_AnimationClips.size());
  // Order and duplicates are kept, so position i here is clip i of the controller.
  for (const auto& clip : m_AnimationClips) clips.push_back(clip.GetInstanceID());
  return clips;
}

void AnimatorController::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // A repeated call keeps the existing bindings; without a constant there is nothing to build
  // from.
  if (m_AnimationSet != nullptr || m_Controller == nullptr) return;
  RelinkClipUsers();
  m_Bindings = animation::BuildControllerBindings(m_Controller, m_AnimationClips, m_BindingAllocator);
  m_AnimationSet = m_Bindings != nullptr ? m_Bindings->animationSet : nullptr;
}

void AnimatorController::ReleaseBeforeDestroy() {
  DestroyBindings();
  // The constant lives in m_Allocator, so the pointer is dropped before Reset frees its memory.
  m_Controller = nullptr;
  m_TOS.clear();
  m_Allocator.Reset();
  m_AnimationClips = ClipReferences(kMemDynamicArray);
  m_StateMachineBehaviours = BehaviourReferences(kMemDynamicArray);
  Super::ReleaseBeforeDestroy();
}
