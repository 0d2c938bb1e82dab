/*
 * Keeps an avatar's skeleton data usable and tells its users about changes. When Transfer reads,
 * it ends with RefuseUntrustedConstant, which swaps a constant that fails validation for an empty
 * one in the same allocator. CheckConsistency repairs the index map from human to avatar skeleton,
 * while AfterLoad and ReleaseBeforeDestroy message the registered users.
 */
#include "Runtime/Animation/Avatar.h"

#include "Runtime/Animation/Kinemo/Skeleton.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"

Avatar::Avatar(MemLabel label, CreationMode mode) : NamedObject(label, mode), m_Users(this, kMemDynamicArray) {}

Avatar::~Avatar() {
  m_Users.Clear();
  m_TOS.clear();
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Avatar)

void Avatar::ReleaseBeforeDestroy() {
  Super::ReleaseBeforeDestroy();
  // Sent here and not from the destructor, so that the constant and its allocator still exist
  // while users react.
  m_Users.SendMessage(Messages::kOnDidModifyAvatar);
}

void Avatar::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  m_Users.SendMessage(Messages::kOnDidModifyAvatar);
}

void Avatar::CheckConsistency() {
  Super::CheckConsistency();
  if (m_Avatar == nullptr || m_Avatar->m_Human.IsNull()) return;
  const kinemo::Skeleton* human = m_Avatar->m_Human->m_Skeleton.Get();
  const uint32_t nodes = human != nullptr ? human->m_Count : 0;
  if (nodes == 0 || m_Avatar->m_HumanSkeletonIndexCount == nodes) return;
  int32_t* map = kinemo::NewElements<int32_t>(m_Allocator, nodes);
  if (map == nullptr) return;
  // Count and array change together, and only after the allocation succeeded, so a failure leaves
  // the stored pair as it was.
  m_Avatar->m_HumanSkeletonIndexCount = nodes;
  m_Avatar->m_HumanSkeletonIndexArray.Set(map);
  static const kinemo::Skeleton kEmpty;
  const kinemo::Skeleton* avatar = m_Avatar->m_AvatarSkeleton.Get();
  kinemo::BuildSkeletonIndexMap(map, *human, avatar != nullptr ? *avatar : kEmpty);
}

void Avatar::RefuseUntrustedConstant() {
  if (m_Avatar == nullptr || kinemo::AvatarConstantIsValid(*m_Avatar)) return;
  ORVEX_LOG_ERROR_OBJECT(FormatString("The avatar '%s' holds a skeleton whose nodes, identifiers or parents do not "
                                      "agree; it is loaded empty.",
                                      GetName())
                             .c_str(),
                         GetInstanceID());
  // The refused records stay in the allocator until the avatar goes.
  m_Avatar = kinemo::NewDefault<kinemo::AvatarConstant>(m_Allocator);
}
