#pragma once
// The component that animates its game object's transform hierarchy and properties: it plays its
// animator controller (or an outside animation graph handed to Play) as a director player, builds the
// per-character records of its avatar and its bindings lazily, and evaluates in two passes a frame (the
// graph, events, behaviour messages and root motion; then IK and the write-back). Each pass hands its
// Animators to the workers once, every thread taking the same Animators each frame and doing all of their
// work that no script or message can see; whatever may call scripts runs on the main thread after the
// batch, with immediate destruction held off.
#include <cstdint>

#include "Runtime/Animation/AnimationPlayables.h"
#include "Runtime/Animation/AnimatorPropertyBindings.h"
#include "Runtime/Animation/ControllerBindings.h"
#include "Runtime/Animation/Kinemo/AvatarRuntime.h"
#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Animation/TransformBinding.h"
#include "Runtime/Director/DirectorPlayer.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameObjects/UserList.h"
#include "Runtime/Objects/PPtr.h"

class Avatar;
class AnimatorControllerPlayable;
class RuntimeAnimatorController;
class Transform;

// The avatar's per-character records and the binding of its skeleton to this object's transforms.
struct AnimatorAvatarSet {
  const kinemo::AvatarConstant* avatarConstant = nullptr;
  kinemo::AvatarInput* input = nullptr;
  kinemo::AvatarOutput* output = nullptr;
  kinemo::AvatarMemory* memory = nullptr;
  kinemo::AvatarWorkspace* workspace = nullptr;
  animation::AvatarTransformBinding* transformBindings = nullptr;
  Transform* avatarRoot = nullptr;
  bool ownsConstant = false;
  bool initialised = false;
  kinemo::memory::KinemoAllocator allocator{kMemAnimation};
};

// The clips the graph plays bound to this object's transforms and properties. The clip set is the
// controller's (shared by every Animator playing it) or one built here from the graph's clips.
struct AnimatorBindingSet {
  animation::AnimatorPropertyBindings* genericBindings = nullptr;
  const animation::ControllerBindings* clipSet = nullptr;
  animation::ControllerBindings* ownedClipSet = nullptr;
  kinemo::memory::KinemoAllocator allocator{kMemAnimation};
};

class Animator final : public DirectorPlayer {
 public:
  using Super = DirectorPlayer;
  static constexpr int kStaticClassID = kClassIDAnimator;
  static constexpr int kSerializedVersion = 3;

  enum CullingMode : int32_t { kCullAlwaysAnimate = 0, kCullUpdateTransforms = 1, kCullCompletely = 2 };
  enum UpdateMode : int32_t { kUpdateNormal = 0, kUpdateAnimatePhysics = 1, kUpdateUnscaledTime = 2 };
  enum BusyFlags : uint32_t { kBusyRootMotion = 2, kBusyIK = 4, kBusyEvents = 8 };
  // What a parameter operation answers beside the controller playable's own codes.
  static constexpr int32_t kParameterNoGraph = 64;

  Animator(MemLabel label, CreationMode mode);
  ~Animator() override;

  int GetClassID() const override { return kClassIDAnimator; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void CheckConsistency() override {}
  void Reset() override;
  void Deactivate(int mode) override;
  static void InitializeClass();
  static void RegisterMessageHandlers();
  static void CleanupClass();

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  void OnEnableHook() override;
  void OnDisableHook() override;
  void AddUpdateSteps(dynamic_array<DirectorUpdateStep>& steps) override;
  void RefreshBindings(FrameData& frame, Playable* root, int32_t outputIndex) override;
  uint32_t GetTimeMode() const override {
    return m_UpdateMode == kUpdateUnscaledTime ? kDirectorTimeUnscaled : kDirectorTimeGame;
  }
  void Play(Playable* root, void* userData) override;
  void ReleaseControllerPlayable() override;
  void ApplyGraphUpdateStage() override;
  void OnTransformChanged(int32_t flags);

  // Binding and initialisation.
  void Initialise();
  void Release();
  bool IsInitialised() const { return m_AvatarSet.initialised && m_BindingSet.genericBindings != nullptr; }
  bool EnsureInitialised();
  void BindPlayable(AnimationPlayable* playable);
  void FreeBindings();
  const kinemo::AvatarConstant* GetAvatarConstant();
  Avatar* GetAvatar() const;
  RuntimeAnimatorController* GetController() const;
  void SetAvatar(Avatar* avatar);
  void SetController(RuntimeAnimatorController* controller);
  // Forgets the bound graph, initialises again and re-collects the watched renderers.
  void Rebind();

  // Parameters, layers and states, by name hash.
  static int32_t StringToHash(const char* utf8);
  int32_t SetFloat(int32_t id, float value);
  int32_t SetBool(int32_t id, bool value);
  int32_t SetInteger(int32_t id, int32_t value);
  int32_t SetTrigger(int32_t id);
  int32_t ResetTrigger(int32_t id);
  int32_t GetFloat(int32_t id, float& value);
  int32_t GetBool(int32_t id, bool& value);
  int32_t GetInteger(int32_t id, int32_t& value);
  float GetLayerWeight(int32_t layer);
  void SetLayerWeight(int32_t layer, float weight);
  kinemo::AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layer);
  kinemo::AnimatorStateInfo GetNextAnimatorStateInfo(int32_t layer);
  void PlayState(int32_t stateNameHash, int32_t layer, float normalizedTime);

  // State machine behaviour messages of the given mask; true when a behaviour method ran to its end.
  bool SendBehaviourMessages(uint32_t mask);
  dynamic_array<int32_t>* GetStateMachineBehaviours();

  // Visibility and the skinning pose.
  void RefreshVisibility();
  void SetVisible(bool visible);
  // The skeleton's global matrices for skinning, or null when the Animator keeps its transforms. A pose
  // made for the call comes back in temporary and goes back through ReleaseTemporaryPose.
  const kinemo::SkeletonMatrixPose* GetSkinningPose(kinemo::SkeletonMatrixPose*& temporary);
  static void ReleaseTemporaryPose(kinemo::SkeletonMatrixPose* pose);
  JobFence& GetJobFence() { return m_JobFence; }

  // The two passes over one director step's entries, and the one both run through.
  static void FirstUpdatePass(dynamic_array<DirectorRootEntry>& entries);
  static void SecondUpdatePass(dynamic_array<DirectorRootEntry>& entries);
  static void UpdateBatch(dynamic_array<DirectorRootEntry>& entries, bool firstPass, bool secondPass, bool force);
  // Whether the last UpdateBatch kept its job list on the stack (benchmarks and tests watch the heap).
  static bool LastJobListOnStack();

  // Stored and script-visible fields.
  int32_t m_CullingMode = kCullAlwaysAnimate;
  int32_t m_UpdateMode = kUpdateNormal;
  bool m_ApplyRootMotion = false;
  bool m_LinearVelocityBlending = false;
  bool m_HasTransformHierarchy = true;
  bool m_AllowConstantClipSamplingOptimization = true;
  PPtr<Avatar> m_Avatar;
  PPtr<RuntimeAnimatorController> m_Controller;
  float m_Speed = 1.0f;

  // Read by tests and the module interface.
  const AnimatorAvatarSet& GetAvatarSet() const { return m_AvatarSet; }
  const AnimatorBindingSet& GetBindingSet() const { return m_BindingSet; }
  const AnimationEvaluationContext& GetEvaluationContext() const { return m_EvaluationContext; }
  AnimatorControllerPlayable* GetControllerPlayable() const { return m_ControllerPlayable; }
  AnimationPlayable* GetBoundPlayable() const { return m_BoundPlayable; }
  const dynamic_array<AnimationClip*>& GetClips() const { return m_Clips; }
  const dynamic_array<int32_t>& GetVisibilityRenderers() const { return m_VisibilityRenderers; }
  const dynamic_array<int32_t>& GetPropertyRenderers() const { return m_PropertyRenderers; }
  bool IsVisible() const { return m_Visible; }
  Vector3f GetDeltaPosition() const { return m_DeltaPosition; }
  Vector3f GetVelocity() const { return m_Velocity; }
  Vector3f GetAngularVelocity() const { return m_AngularVelocity; }
  uint32_t GetBusyFlags() const { return m_BusyFlags; }

 private:
  struct Passes;

  void CreateAvatarSet(const kinemo::AvatarConstant* constant, Avatar* avatar);
  void FreeAvatarSet();
  void CreateBindingSet();
  void CreateControllerPlayable();
  void FillEvaluationContext();
  void ReleaseControllerPlayables();
  void WriteDefaultValuesBack();
  // Walks the bound graph once for its controller playables; a release or a new topology asks again.
  void CollectControllerPlayables();
  void StopWatchingRenderers();
  bool AnyWatchedRendererVisible() const;
  static void RendererEvent(void* userData, Object* object, int eventKind);
  AnimationPlayable* EvaluationRoot() const;

  AnimationEvaluationContext m_EvaluationContext;
  bool m_Visible = false;
  uint32_t m_BusyFlags = 0;
  kinemo::memory::KinemoAllocator m_Allocator{kMemAnimation};
  AnimatorAvatarSet m_AvatarSet;
  AnimatorBindingSet m_BindingSet;
  JobFence m_JobFence;
  Vector3f m_DeltaPosition;
  Vector3f m_Velocity;
  Vector3f m_AngularVelocity;
  UserListNode m_AvatarUser{this};
  UserList m_ClipUsers{this, kMemDynamicArray};
  // Filled on a worker and emptied on the main thread; its storage stays for the next frame.
  dynamic_array<AnimationClipEventRange> m_PendingEvents{kMemAnimation};
  dynamic_array<AnimatorControllerPlayable*> m_ControllerPlayables{kMemAnimation};
  bool m_ControllerPlayablesCollected = false;
  // The second pass's answer to whether the transforms below its own ask for change messages, and the
  // object structure version it holds for (see Passes::TransformChangesStayQuiet).
  bool m_QuietTransformsKnown = false;
  bool m_OwnTransformSends = false;
  bool m_TransformsBelowSend = false;
  uint32_t m_QuietTransformsVersion = 0;
  dynamic_array<AnimationClip*> m_Clips{kMemDynamicArray};
  dynamic_array<int32_t> m_VisibilityRenderers{kMemDynamicArray};
  dynamic_array<int32_t> m_PropertyRenderers{kMemDynamicArray};
  AnimatorControllerPlayable* m_ControllerPlayable = nullptr;
  AnimationPlayable* m_BoundPlayable = nullptr;
};

template <class TransferFunction>
void Animator::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(m_Avatar, "m_Avatar");
  transfer.Transfer(m_Controller, "m_Controller");
  transfer.Transfer(m_CullingMode, "m_CullingMode");
  transfer.Transfer(m_UpdateMode, "m_UpdateMode");
  constexpr uint32_t kBoolMetaFlags = 0x800000;
  transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kBoolMetaFlags);
  transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kBoolMetaFlags);
  transfer.Align();
  transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kBoolMetaFlags);
  transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization",
                    kBoolMetaFlags);
  transfer.Align();
  // Older data chose the fixed step with a bool; its absence means the normal mode.
  if constexpr (requires { transfer.DidReadLastField(); }) {
    if (transfer.IsStoredVersionAtMost(2)) {
      bool animatePhysics = false;
      transfer.Transfer(animatePhysics, "m_AnimatePhysics");
      m_UpdateMode = transfer.DidReadLastField() && animatePhysics ? kUpdateAnimatePhysics : kUpdateNormal;
    }
  }
}
