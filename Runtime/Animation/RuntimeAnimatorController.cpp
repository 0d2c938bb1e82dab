/*
 * Keeps one list of the controller's users and one that links it to its clips, which
 * RelinkClipUsers rebuilds from CopyClipList.
 */
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/Objects/GameObjects/MessageHandler.h"

RuntimeAnimatorController::RuntimeAnimatorController(MemLabel label, CreationMode mode)
    : NamedObject(label, mode), m_Users(this, kMemDynamicArray), m_ClipUsers(this, kMemDynamicArray) {}

RuntimeAnimatorController::~RuntimeAnimatorController() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(RuntimeAnimatorController)

void RuntimeAnimatorController::ReleaseBeforeDestroy() {
  // Sent while the users are still linked; after Clear the message would reach nobody.
  m_Users.SendMessage(Messages::kOnDidModifyAnimatorController);
  m_ClipUsers.Clear();
  m_Users.Clear();
}

void RuntimeAnimatorController::RelinkClipUsers() {
  const dynamic_array<int32_t> clips = CopyClipList();
  // Old links go first, so repeated calls do not pile up links to earlier clips.
  m_ClipUsers.Clear();
  m_ClipUsers.Reserve(clips.size());
  for (int32_t instanceID : clips)
    if (AnimationClip* clip = PPtr<AnimationClip>(instanceID).Get()) clip->LinkUser(m_ClipUsers);
}
