#pragma once
// The asset that describes a character's skeleton for animation: one avatar constant (the skeleton,
// its default poses, the optional human and the root motion skeleton) held in a chained allocator of
// its own, and a table of strings that maps transform path hashes back to the paths. Animators register
// as its users and are told when it changes.
#include <cstdint>
#include <functional>
#include <map>

#include "Runtime/Animation/Kinemo/AvatarConstant.h"
#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Objects/GameObjects/UserList.h"
#include "Runtime/Objects/NamedObject.h"

class Avatar : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDAvatar;
  using StringTable = std::map<uint32_t, EngineString, std::less<uint32_t>,
                               LabelledStlAllocator<std::pair<const uint32_t, EngineString>, kMemAnimation>>;

  Avatar(MemLabel label, CreationMode mode);
  ~Avatar() override;

  int GetClassID() const override { return kClassIDAvatar; }
  bool HasNoObjectReferences() const override { return true; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  // Rebuilds the human skeleton's index map into the avatar skeleton when its count is not the human
  // skeleton's node count.
  void CheckConsistency() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // May be null.
  const kinemo::AvatarConstant* GetAvatarConstant() const { return m_Avatar; }
  bool IsHuman() const { return kinemo::AvatarConstantIsHuman(m_Avatar); }
  const StringTable& GetStringTable() const { return m_TOS; }
  uint32_t GetAvatarSize() const { return m_AvatarSize; }
  StringTable& GetStringTable() { return m_TOS; }
  // For a maker of avatars (the data builder): a constant whose records live in GetAllocator(), and the
  // bytes its relocatable layout takes, stored beside it.
  void SetAvatarConstant(kinemo::AvatarConstant* constant, uint32_t layoutSize) {
    m_Avatar = constant;
    m_AvatarSize = layoutSize;
  }
  UserList& GetUsers() { return m_Users; }
  kinemo::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }

 private:
  // Stored data whose skeletons or poses the runtime could not trust is reported and replaced by an
  // empty constant, so that nothing evaluates it.
  void RefuseUntrustedConstant();

  // Declared first, destroyed last: it holds every record of the constant.
  kinemo::memory::ChainedAllocator m_Allocator;
  kinemo::AvatarConstant* m_Avatar = nullptr;
  StringTable m_TOS;
  uint32_t m_AvatarSize = 0;
  UserList m_Users;
};

template <class TransferFunction>
void Avatar::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  // The size comes first: a reader reserves one block of it before the constant's records.
  kinemo::TransferConstantWithSize(transfer, m_AvatarSize, m_Avatar, m_Allocator, "m_AvatarSize", "m_Avatar");
  transfer.Transfer(m_TOS, "m_TOS");
  if constexpr (TransferFunction::IsReading()) RefuseUntrustedConstant();
}
