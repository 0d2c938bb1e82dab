#pragma once
// What an animator state can play: a fixed set of questions (duration, mean speeds, looping, whether it
// animates a humanoid, which clips it consists of) and two-way links to the objects that use it, so that
// they hear when it changes ("OnDidModifyMotion") or goes away ("OnDidDeleteMotion"). Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameObjects/UserList.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class AnimationClip;
struct MessageIdentifier;

class Motion : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDMotion;

  Motion(MemLabel label, CreationMode mode);
  ~Motion() override;

  int GetClassID() const override { return kClassIDMotion; }
  // Every user link goes; the users hear nothing.
  void ReleaseBeforeDestroy() override;

  virtual float GetPlayDuration() = 0;
  virtual float GetMeanAngularSpeed() = 0;
  virtual Vector3f GetMeanVelocity() = 0;
  virtual float GetEffectiveSpeed() = 0;
  virtual bool AnimatesHumanoid() = 0;
  virtual bool LoopsTime() = 0;
  virtual bool IsLegacyClip() = 0;
  // A two-way link between the user's list and the motion's own.
  virtual void LinkUser(UserList& user);
  // The instance IDs of the clips the motion consists of, in a new array.
  virtual dynamic_array<PPtr<AnimationClip>> CollectClips() = 0;

  // To every linked user's owner, last link first; users may unlink while they are told.
  void NotifyUsers(const MessageIdentifier& message);
  UserList& GetUsers() { return m_Users; }

 private:
  UserList m_Users;
};
