#pragma once
// The abstract base of animator controller assets: who uses the controller (animators and their
// controller playables) and the links to the clips it plays, and the operations through which animators
// and playables reach a controller's data without knowing its concrete class.
#include <cstdint>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Kinemo/BehaviourMessageRelay.h"
#include "Runtime/Animation/Kinemo/ControllerConstant.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObjects/UserList.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

namespace kinemo {
struct AnimationSet;
}

using ClipReferences = dynamic_array<PPtr<AnimationClip>>;
using BehaviourReferences = dynamic_array<PPtr<MonoBehaviour>>;

class RuntimeAnimatorController : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDRuntimeAnimatorController;

  RuntimeAnimatorController(MemLabel label, CreationMode mode);
  ~RuntimeAnimatorController() override;

  int GetClassID() const override { return kClassIDRuntimeAnimatorController; }
  // Tells the users the controller changes, then unlinks every user and clip.
  void ReleaseBeforeDestroy() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
  }

  virtual kinemo::ControllerConstant* GetControllerConstant() const = 0;
  virtual kinemo::AnimationSet* GetAnimationSet() const = 0;
  virtual const ClipReferences& GetClipList() const = 0;
  // The name behind a hash of the constant, "" when the controller knows none.
  virtual EngineString NameOfHash(uint32_t hash) const = 0;
  virtual const BehaviourReferences& GetBehaviourList() const = 0;
  virtual const kinemo::StateMachineBehaviourVectorDescription& GetBehaviourVectorDescription() const = 0;
  // Null: no clip is overridden.
  virtual const void* GetClipOverrideMap() const { return nullptr; }
  // Rebuilds the links to the clips of CopyClipList, one per clip that resolves.
  virtual void RelinkClipUsers();
  // A new array of the clips' instance IDs, owned by the caller.
  virtual dynamic_array<int32_t> CopyClipList() const = 0;

  void SendMessageToUsers(const MessageIdentifier& message) { m_Users.SendMessage(message); }
  UserList& GetUsers() { return m_Users; }
  UserList& GetClipUsers() { return m_ClipUsers; }

 private:
  UserList m_Users;
  UserList m_ClipUsers;
};
