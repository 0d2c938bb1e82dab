/*
 * Declares the limit and spring records, the joint that owns them, and how they are transferred.
 * The joint's Transfer visits its fields in a fixed order between a head and a tail supplied by
 * the base class, and each record brings its own Transfer. Data of version 1 goes through an older
 * record type and is split into the separate limit and spring fields. The limit and spring setters
 * clamp their input and update an existing kit joint, while the projection setters defined here
 * just store it.
 */
#pragma once
// The ball-and-socket joint of ragdoll limbs: the linear axes locked, a twist range about the primary
// axis and a swing cone about the secondary axis and the third one, each with a soft limit record.
#include <cstdint>

#include "Runtime/Physics/Joint.h"

// "limit" and "contactDistance" in degrees (contact distance 0: automatic), "bounciness" 0..1.
struct SoftJointLimit {
  // The range depends on the use: a twist angle is clamped to -177..177, a swing angle is 0 for a
  // locked axis or lies in 3..177.
  float limit = 0.0f;
  float bounciness = 0.0f;
  float contactDistance = 0.0f;
  static const char* GetTypeString() { return "SoftJointLimit"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    constexpr uint32_t kEditorHidden = 0x800;
    // The string and not the member is the name handed to the transfer, so a member can be renamed
    // while the string has to stay.
    transfer.Transfer(limit, "limit", kEditorHidden);
    transfer.Transfer(bounciness, "bounciness", kEditorHidden);
    transfer.Transfer(contactDistance, "contactDistance", kEditorHidden);
  }
};

// One record serves a whole range: the low and high twist share one, the two swing angles the
// other. The joint clamps both fields to 0 or more.
struct SoftJointLimitSpring {
  float spring = 0.0f;
  float damper = 0.0f;
  static const char* GetTypeString() { return "SoftJointLimitSpring"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    constexpr uint32_t kEditorHidden = 0x800;
    transfer.Transfer(spring, "spring", kEditorHidden);
    transfer.Transfer(damper, "damper", kEditorHidden);
  }
};

// The limit record of the first layout, with a spring and damper of its own.
struct SoftJointLimitWithSpring {
  // There is no contact distance in this layout, so converted limits get 0, the automatic setting.
  float limit = 0.0f;
  float bounciness = 0.0f;
  float spring = 0.0f;
  float damper = 0.0f;
  static const char* GetTypeString() { return "SoftJointLimit_Orvex4"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    constexpr uint32_t kEditorHidden = 0x800;
    transfer.Transfer(limit, "limit", kEditorHidden);
    transfer.Transfer(bounciness, "bounciness", kEditorHidden);
    transfer.Transfer(spring, "spring", kEditorHidden);
    transfer.Transfer(damper, "damper", kEditorHidden);
  }
};

class CharacterJoint : public Joint {
 public:
  using Super = Joint;
  static constexpr int kStaticClassID = kClassIDCharacterJoint;
  // Transfer announces this number. A change to the stored layout needs a higher one, together
  // with a branch that still reads the older data.
  static constexpr int kSerializedVersion = 2;
  // The largest float below the largest finite one: the top of every spring, damper and distance.
  static constexpr float kMaximum = 3.4028233e38f;

  CharacterJoint(MemLabel label, CreationMode mode);
  ~CharacterJoint() override;

  int GetClassID() const override { return kClassIDCharacterJoint; }
  void CheckConsistency() override;
  void Reset() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  void GetWorldFrame(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const override;
  void Create() override;
  void UpdateFramesIfActive(int32_t flags) override;
  // The axis is local to the game object and is stored as given, without being normalised.
  void SetSwingAxis(const Vector3f& axis);
  Vector3f GetSwingAxis() const { return m_SwingAxis; }

  // The limit and spring setters keep a clamped copy, so a getter can return something else than
  // was passed in: a low twist of -200 reads back as -177.
  void SetLowTwistLimit(const SoftJointLimit& limit);
  void SetHighTwistLimit(const SoftJointLimit& limit);
  void SetSwing1Limit(const SoftJointLimit& limit);
  void SetSwing2Limit(const SoftJointLimit& limit);
  void SetTwistLimitSpring(const SoftJointLimitSpring& spring);
  void SetSwingLimitSpring(const SoftJointLimitSpring& spring);
  const SoftJointLimit& GetLowTwistLimit() const { return m_LowTwistLimit; }
  const SoftJointLimit& GetHighTwistLimit() const { return m_HighTwistLimit; }
  const SoftJointLimit& GetSwing1Limit() const { return m_Swing1Limit; }
  const SoftJointLimit& GetSwing2Limit() const { return m_Swing2Limit; }
  const SoftJointLimitSpring& GetTwistLimitSpring() const { return m_TwistLimitSpring; }
  const SoftJointLimitSpring& GetSwingLimitSpring() const { return m_SwingLimitSpring; }
  bool GetEnableProjection() const { return m_EnableProjection; }
  // The projection values are stored as given. CheckConsistency clamps the distance and the angle,
  // and Create hands all three to the kit joint.
  void SetEnableProjection(bool value) { m_EnableProjection = value; }
  float GetProjectionDistance() const { return m_ProjectionDistance; }
  void SetProjectionDistance(float value) { m_ProjectionDistance = value; }
  float GetProjectionAngle() const { return m_ProjectionAngle; }
  void SetProjectionAngle(float value) { m_ProjectionAngle = value; }

  // side: false the low limit, true the high one.
  static SoftJointLimit ClampTwistLimit(SoftJointLimit low, SoftJointLimit high, bool highSide);
  // Needs no joint and leaves the caller's record alone, since it takes and returns a copy.
  static SoftJointLimit ClampSwingLimit(SoftJointLimit limit);

 private:
  static SoftJointLimitSpring ClampSpring(SoftJointLimitSpring spring);
  // The contact distance written with a limit: recordDistance degrees when above 0, else from the span.
  static float ContactDistance(float recordDistance, float span, float restitution);

  Vector3f m_SwingAxis{0.0f, 1.0f, 0.0f};
  SoftJointLimitSpring m_TwistLimitSpring;
  SoftJointLimit m_LowTwistLimit;
  SoftJointLimit m_HighTwistLimit;
  SoftJointLimitSpring m_SwingLimitSpring;
  SoftJointLimit m_Swing1Limit;
  SoftJointLimit m_Swing2Limit;
  bool m_EnableProjection = false;
  // The initial values here are neutral, not the usual defaults: Reset is what sets the projection
  // distance to 0.1 and the angle to 180.
  float m_ProjectionDistance = 0.0f;
  float m_ProjectionAngle = 0.0f;
};

template <class TransferFunction>
void CharacterJoint::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  TransferJointHead(transfer);
  transfer.Transfer(m_SwingAxis, "m_SwingAxis", 0x200000);
  if (transfer.IsOldVersion(1)) {
    // The first layout kept a spring and damper in every limit; a range takes the larger of its two.
    SoftJointLimitWithSpring low, high, swing1, swing2;
    // The names match the newer layout, but the older record type is used so that the spring and
    // damper inside each limit are picked up too.
    transfer.Transfer(low, "m_LowTwistLimit");
    transfer.Transfer(high, "m_HighTwistLimit");
    transfer.Transfer(swing1, "m_Swing1Limit");
    transfer.Transfer(swing2, "m_Swing2Limit");
    const auto pair = [](const SoftJointLimitWithSpring& a, const SoftJointLimitWithSpring& b, SoftJointLimitSpring& spring,
                         SoftJointLimit& first, SoftJointLimit& second) {
      // Springs of 5 and 8 give a shared spring of 8. The damper is compared separately, so the
      // two values can come from different limits.
      spring.spring = a.spring > b.spring ? a.spring : b.spring;
      spring.damper = a.damper > b.damper ? a.damper : b.damper;
      first = {a.limit, a.bounciness, 0.0f};
      second = {b.limit, b.bounciness, 0.0f};
    };
    pair(low, high, m_TwistLimitSpring, m_LowTwistLimit, m_HighTwistLimit);
    pair(swing1, swing2, m_SwingLimitSpring, m_Swing1Limit, m_Swing2Limit);
  } else {
    // In this layout the shared spring comes ahead of the two limits it serves, for twist and
    // swing alike.
    transfer.Transfer(m_TwistLimitSpring, "m_TwistLimitSpring");
    transfer.Transfer(m_LowTwistLimit, "m_LowTwistLimit");
    transfer.Transfer(m_HighTwistLimit, "m_HighTwistLimit");
    transfer.Transfer(m_SwingLimitSpring, "m_SwingLimitSpring");
    transfer.Transfer(m_Swing1Limit, "m_Swing1Limit");
    transfer.Transfer(m_Swing2Limit, "m_Swing2Limit");
  }
  transfer.Transfer(m_EnableProjection, "m_EnableProjection");
  // The flag is smaller than a float, so the position is aligned again before the floats that
  // follow.
  transfer.Align();
  transfer.Transfer(m_ProjectionDistance, "m_ProjectionDistance");
  transfer.Transfer(m_ProjectionAngle, "m_ProjectionAngle");
  TransferJointTail(transfer);
}
