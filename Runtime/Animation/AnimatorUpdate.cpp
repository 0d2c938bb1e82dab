// The Animator's two passes a frame, its catch-up when it becomes visible, the following of its own
// transform and the skeleton pose the skinning reads.
#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Kinemo/AvatarConstant.h"
#include "Runtime/Animation/Kinemo/AvatarIKPass.h"
#include "Runtime/Animation/Kinemo/AvatarMotion.h"
#include "Runtime/Animation/Kinemo/HumanPose.h"
#include "Runtime/Animation/Kinemo/RootMotion.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"
#include "Runtime/Animation/StateMachineBehaviourScripting.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/RootMotion.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

constexpr size_t kJobListStackBytes = 1999;
bool gLastJobListOnStack = true;

// The full-body mask every evaluation starts from.
const kinemo::HumanPoseMask& FullBodyMask() {
  static const kinemo::HumanPoseMask mask = [] {
    kinemo::HumanPoseMask all;
    all.word0 = all.word1 = all.word2 = ~uint32_t{0};
    return all;
  }();
  return mask;
}

Vector3f ToVector3(const kinemo::float4& v) { return {v.x, v.y, v.z}; }

// Immediate destruction held off while script callbacks run; the earlier setting comes back.
class DestroyForbiddenScope {
 public:
  DestroyForbiddenScope() : m_Previous(IsImmediateDestroyForbidden()) { SetImmediateDestroyForbidden(true); }
  ~DestroyForbiddenScope() { SetImmediateDestroyForbidden(m_Previous); }
  DestroyForbiddenScope(const DestroyForbiddenScope&) = delete;
  DestroyForbiddenScope& operator=(const DestroyForbiddenScope&) = delete;

 private:
  bool m_Previous;
};

}  // namespace

struct Animator::Passes {
  // What a pass's job left for the main thread, per entry of the batch.
  enum Step : uint32_t {
    kSkipped = 0,
    // Nothing done: binding, initialising or a fence to wait for need the main thread first.
    kOnMainThread,
    // The root's topology changed (the new hash beside): the player's bindings are refreshed first.
    kTopologyChanged,
    // The pass's job work is done; what follows may call scripts or send messages.
    kWorkDone,
    // Everything done; nothing of it can be seen by a script.
    kFinished,
  };
  // 16 bytes, so that the stack's share holds 124 of them.
  struct Slot {
    uint64_t hash;
    uint32_t entry;
    uint32_t step;
  };

  // One slot per entry, on the stack for the usual batch; the entries are the batch's. Each pass's job
  // writes its entry's slot whole (the thread that owns the entry, so that the main thread writes none
  // of the slots between the passes).
  class SlotList {
   public:
    explicit SlotList(size_t entries) : m_Count(entries) {
      const size_t bytes = entries * sizeof(Slot) + 15;
      m_OnStack = bytes <= kJobListStackBytes;
      void* storage = m_OnStack ? static_cast<void*>(m_Stack)
                                : AllocateWithLabel(bytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
      m_Heap = m_OnStack ? nullptr : storage;
      m_Slots = reinterpret_cast<Slot*>((reinterpret_cast<uintptr_t>(storage) + 15) & ~uintptr_t{15});
      gLastJobListOnStack = m_OnStack;
    }
    ~SlotList() { FreeWithLabel(m_Heap, kMemTempAlloc); }
    SlotList(const SlotList&) = delete;
    SlotList& operator=(const SlotList&) = delete;

    Slot* begin() { return m_Slots; }
    Slot* end() { return m_Slots + m_Count; }
    Slot* data() { return m_Slots; }
    size_t size() const { return m_Count; }

   private:
    alignas(16) unsigned char m_Stack[kJobListStackBytes];
    void* m_Heap = nullptr;
    Slot* m_Slots = nullptr;
    size_t m_Count = 0;
    bool m_OnStack = true;
  };

  struct Batch {
    dynamic_array<DirectorRootEntry>* entries;
    Slot* slots;
    float batchDelta;
    const TimeManager* time;
    // Set by a job that leaves its entry work for the main thread; while it stays clear, the main
    // thread reads none of the slots the jobs wrote.
    std::atomic<bool> leftForMainThread{false};
  };

  // A pass reads an entry's records one after another (the Animator, then its avatar records and its
  // object), so each miss waits for the one before it. The entries a thread takes follow each other:
  // two ahead its Animator's lines are asked for, one ahead (its Animator by then at hand) the records
  // it points to. An entry another thread takes costs only the prefetches.
  static void FetchAhead(const Batch& batch, unsigned index) {
    const dynamic_array<DirectorRootEntry>& entries = *batch.entries;
    if (index + 2 < entries.size())
      if (const auto* later = static_cast<const Animator*>(entries[index + 2].player)) {
        __builtin_prefetch(later);
        __builtin_prefetch(&later->m_EvaluationContext);
        __builtin_prefetch(&later->m_AvatarSet);
        __builtin_prefetch(&later->m_BindingSet);
        __builtin_prefetch(&later->m_PendingEvents);
        __builtin_prefetch(&later->m_BoundPlayable);
      }
    if (index + 1 >= entries.size()) return;
    const auto* next = static_cast<const Animator*>(entries[index + 1].player);
    if (next == nullptr) return;
    const AnimatorAvatarSet& set = next->m_AvatarSet;
    __builtin_prefetch(set.input);
    __builtin_prefetch(set.memory);
    __builtin_prefetch(set.workspace);
    __builtin_prefetch(set.output);
    __builtin_prefetch(next->GetGameObjectPtr());
  }

  static void LeaveToMainThread(const Batch& batch, Slot& slot, Step step) {
    slot.step = step;
    const_cast<Batch&>(batch).leftForMainThread.store(true, std::memory_order_relaxed);
  }

  // function on every Animator of the list that is bound, shared by the caller and the workers; a
  // program that made no job system (the player makes none) runs them here, in their order.
  static void Run(const dynamic_array<Animator*>& animators, JobFunction function) {
    struct Job {
      Animator* const* animators;
      JobFunction function;
    } job{animators.data(), function};
    SharedJobForEach jobs(
        [](void* data, unsigned index) {
          const Job& job = *static_cast<const Job*>(data);
          Animator* animator = job.animators[index];
          if (animator->m_AvatarSet.initialised && animator->m_BindingSet.genericBindings != nullptr)
            job.function(animator);
        },
        &job, static_cast<int32_t>(animators.size()));
    jobs.Finish();
  }

  static bool IsHuman(const Animator& animator) { return kinemo::AvatarConstantIsHuman(animator.m_AvatarSet.avatarConstant); }

  static void UpdateController(Animator& animator, float deltaTime) {
    AnimatorControllerPlayable* playable = animator.m_ControllerPlayable;
    if (playable == nullptr) return;
    kinemo::ControllerMemory* memory = playable->GetMemory().memory;
    if (memory != nullptr && memory->m_FirstEval == 0 && (deltaTime != 0.0f || !animator.GetEnabled()))
      memory->m_FirstEval = 1;
    playable->StepStateMachines(deltaTime);
    PrepareAnimationBindings(*playable, animator.m_EvaluationContext);
  }

  static void Evaluate(void* data) {
    Animator& animator = *static_cast<Animator*>(data);
    AnimatorAvatarSet& set = animator.m_AvatarSet;
    kinemo::AvatarInput& input = *set.input;
    kinemo::AvatarOutput& avatarOutput = *set.output;
    const kinemo::AvatarConstant& constant = *set.avatarConstant;
    animator.m_DeltaPosition = animator.m_Velocity = animator.m_AngularVelocity = Vector3f{0, 0, 0};
    const kinemo::ControllerWorkspace* workspace =
        animator.m_Controller.GetInstanceID() != 0 && animator.m_ControllerPlayable != nullptr
            ? animator.m_ControllerPlayable->GetMemory().workspace
            : nullptr;
    input.m_IKOnFeet = workspace != nullptr && workspace->m_IKOnFeet;

    AnimationEvaluationInput evaluationInput;
    evaluationInput.avatarInput = &input;
    evaluationInput.humanPoseMask = &FullBodyMask();
    kinemo::AnimationEvaluationOutput output;
    output.m_Values = avatarOutput.m_Values;
    output.m_ValueMask = avatarOutput.m_ValueMask;
    output.m_Motion = avatarOutput.m_Motion;
    output.m_Pose = avatarOutput.m_IKPose;
    output.m_IKPose = input.m_NoIK ? nullptr : avatarOutput.m_Pose;

    AnimationPlayable* root = animator.EvaluationRoot();
    const AnimationEvaluationContext& context = animator.m_EvaluationContext;
    if (root != nullptr && output.m_Values != nullptr) {
      PrepareAnimationBindings(*root, context);
      root->PrepareEvaluation(context, nullptr);
      kinemo::SetValueArrayMask(output.m_ValueMask, 0);
      const bool motion = (context.hasRootMotion || context.isHumanoid) && output.m_Motion != nullptr;
      if (motion) kinemo::RootMotionOutputReset(*output.m_Motion);
      if (context.isHumanoid) {
        if (output.m_Pose != nullptr) kinemo::HumanPoseReset(*output.m_Pose);
        if (output.m_IKPose != nullptr) kinemo::HumanPoseReset(*output.m_IKPose);
      }
      root->Evaluate(context, evaluationInput, output);
      kinemo::ValueArrayMaskInvert(output.m_ValueMask);
      kinemo::ValueArrayMaskedCopy(context.defaultValues, output.m_Values, output.m_ValueMask);
      if (motion) {
        kinemo::RootMotionOutput& rootMotion = *output.m_Motion;
        rootMotion.m_DeltaTime = input.m_DeltaTime;
        if (!input.m_LinearVelocityBlending) {
          if (input.m_DeltaTime != 0.0f) {
            const float inverse = 1.0f / input.m_DeltaTime;
            rootMotion.m_Velocity = inverse * rootMotion.m_Velocity;
            rootMotion.m_AngularVelocity = inverse * rootMotion.m_AngularVelocity;
          } else {
            rootMotion.m_Velocity = {0, 0, 0, 0};
            rootMotion.m_AngularVelocity = {0, 0, 0, 0};
          }
        }
      }
    }

    // The pivot is a human's (the motion does nothing for any other avatar).
    const bool human = kinemo::AvatarConstantIsHuman(&constant);
    if (human) kinemo::AvatarPivotMotion(constant, input, *set.memory, *set.workspace, avatarOutput);

    const kinemo::AnimationSet* animationSet =
        animator.m_BindingSet.clipSet != nullptr ? animator.m_BindingSet.clipSet->animationSet : nullptr;
    const bool generic = constant.m_RootMotionBoneIndex != -1 || (animationSet != nullptr && animationSet->m_Flags != 0);
    if ((human || generic) && avatarOutput.m_Motion != nullptr) {
      const kinemo::float4 q = kinemo::Normalize(set.memory->m_AvatarX.q);
      const kinemo::float4 s = set.memory->m_AvatarX.s;
      const float h = human ? constant.m_Human.Get()->m_Scale : 1.0f;
      const kinemo::RootMotionOutput& motion = *avatarOutput.m_Motion;
      const kinemo::float4 delta = kinemo::RootMotionDeltaTranslation(motion);
      const kinemo::float4 scaledDelta{delta.x * s.x * h, delta.y * s.y * h, delta.z * s.z * h, 0};
      const kinemo::float4 scaledVelocity{motion.m_Velocity.x * s.x * h, motion.m_Velocity.y * s.y * h,
                                          motion.m_Velocity.z * s.z * h, 0};
      animator.m_DeltaPosition = ToVector3(kinemo::QuaternionRotate(q, scaledDelta));
      animator.m_Velocity = ToVector3(kinemo::QuaternionRotate(q, scaledVelocity));
      animator.m_AngularVelocity = ToVector3(kinemo::QuaternionRotate(q, motion.m_AngularVelocity));
      kinemo::AvatarApplyMotion(constant, input, avatarOutput, *set.memory, *set.workspace);
    }

    if ((animator.m_BusyFlags & kBusyEvents) == 0 && animator.m_BoundPlayable != nullptr)
      animator.m_BoundPlayable->CollectEvents(animator.m_PendingEvents, 1.0f);
  }

  static void FireEvents(Animator& animator) {
    if (animator.m_PendingEvents.empty() || animator.m_BoundPlayable == nullptr ||
        (animator.m_BusyFlags & kBusyEvents) != 0)
      return;
    animator.m_BusyFlags |= kBusyEvents;
    for (size_t i = 0; i < animator.m_PendingEvents.size() && animator.IsInitialised(); ++i) {
      const AnimationClipEventRange& range = animator.m_PendingEvents[i];
      if (range.clip == nullptr) continue;
      // The state record is the nine words scripts receive; the clip record is the (instance ID, weight)
      // pair the range keeps.
      const AnimatorClipInfo clipInfo{range.clipInstanceID, range.weight};
      range.clip->FireAnimationEvents(&animator, &range.stateInfo, &clipInfo, range.speed < 0.0f, range.previousTime,
                                      range.time);
    }
    animator.m_BusyFlags &= ~uint32_t{kBusyEvents};
    animator.m_PendingEvents.clear();
  }

  static void ApplyBuiltinRootMotion(Animator& animator) {
    kinemo::AvatarMemory& memory = *animator.m_AvatarSet.memory;
    const kinemo::float4 q = kinemo::Normalize(memory.m_AvatarX.q);
    RootMotionData move;
    move.deltaPosition = animator.m_DeltaPosition;
    move.targetRotation = Quaternionf(q.x, q.y, q.z, q.w);
    move.gravityWeight =
        animator.m_AvatarSet.output->m_Motion != nullptr ? animator.m_AvatarSet.output->m_Motion->m_GravityWeight : 0.0f;
    MessageData data = MessageData::Pointer(kMessageParamRootMotion, &move);
    animator.SendMessageAny(Messages::kOnAnimatorMoveBuiltin, data);
    if (move.didApply) return;
    const animation::AnimatorPropertyBindings* bindings = animator.m_BindingSet.genericBindings;
    if (bindings != nullptr && bindings->usesRectTransforms && animator.m_Velocity == Vector3f{0, 0, 0} &&
        animator.m_AngularVelocity == Vector3f{0, 0, 0})
      return;
    Transform* transform = animator.GetGameObject().GetTransform();
    if (transform == nullptr) return;
    const kinemo::float4 t = memory.m_AvatarX.t;
    transform->SetPositionAndRotation(Vector3f{t.x, t.y, t.z}, Quaternionf(q.x, q.y, q.z, q.w));
  }

  static void ApplyRootMotion(Animator& animator) {
    animator.m_BusyFlags |= kBusyRootMotion;
    GameObject& gameObject = animator.GetGameObject();
    bool moved = false;
    if ((gameObject.GetSupportedMessages() & kSupportsAnimatorMove) != 0) {
      MessageData none;
      animator.SendMessageAny(Messages::kOnAnimatorMove, none);
      moved = true;
    }
    bool handled = false;
    animator.CollectControllerPlayables();
    // Only a controller playable has behaviours to call.
    if (!animator.m_ControllerPlayables.empty()) {
      DestroyForbiddenScope forbid;
      handled = animator.IsInitialised() && animator.SendBehaviourMessages(kinemo::kOnStateMove);
    }
    Transform* transform = gameObject.GetTransform();
    if (!moved && !handled && animator.IsInitialised()) {
      if (animator.m_ApplyRootMotion) ApplyBuiltinRootMotion(animator);
      const animation::AnimatorPropertyBindings* bindings = animator.m_BindingSet.genericBindings;
      if (transform != nullptr && bindings != nullptr && animation::RootNeedsWrite(*bindings, animator.m_ApplyRootMotion))
        animation::WriteRootTransformValues(*bindings, *animator.m_AvatarSet.output->m_Values, *transform,
                                            animator.m_ApplyRootMotion);
    }
    if (transform != nullptr && animator.IsInitialised()) KeepAvatarPlacement(animator, *transform);
    animator.m_BusyFlags &= ~uint32_t{kBusyRootMotion};
  }

  // The avatar follows where its transform is now, whoever moved it.
  static void KeepAvatarPlacement(Animator& animator, const Transform& transform) {
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    kinemo::xform& avatarX = animator.m_AvatarSet.memory->m_AvatarX;
    avatarX.t = {position.x, position.y, position.z, 0};
    avatarX.q = {rotation.x, rotation.y, rotation.z, rotation.w};
  }

  static void PrepareInput(Animator& animator, const Batch& batch) {
    kinemo::AvatarInput& input = *animator.m_AvatarSet.input;
    input.m_DeltaTime = animator.m_UpdateMode == kUpdateUnscaledTime && batch.time != nullptr && IsPlaying()
                            ? static_cast<float>(batch.time->GetUnscaledDeltaTime())
                            : batch.batchDelta;
    input.m_LinearVelocityBlending = animator.m_LinearVelocityBlending;
    animator.m_AvatarSet.memory->m_SkeletonPoseOutputReady = false;
  }

  // For a job that found the Animator initialised: all EnsureInitialised still does then is hand a
  // controller playable the Animator's speed, so without one there is no call to make.
  static void KeepInitialised(Animator& animator) {
    if (animator.m_ControllerPlayable != nullptr) animator.EnsureInitialised();
  }

  static bool Culled(const Animator& animator) {
    return animator.m_CullingMode == kCullCompletely && !animator.m_AvatarSet.memory->m_FirstEval &&
           !animator.m_Visible;
  }

  // After the evaluation: whether the events, the behaviour messages and the root motion that follow
  // have nothing to do but keep the avatar where its transform is: no events came, no controller
  // playable (and so no behaviour) is in the graph, nobody takes over or consumes the root motion and
  // the root's transform is not animated.
  static bool FirstPassTailIsQuiet(Animator& animator) {
    if (!animator.m_PendingEvents.empty() || !animator.m_ControllerPlayablesCollected ||
        !animator.m_ControllerPlayables.empty() || animator.m_ApplyRootMotion)
      return false;
    if ((animator.GetGameObject().GetSupportedMessages() & kSupportsAnimatorMove) != 0) return false;
    const animation::AnimatorPropertyBindings* bindings = animator.m_BindingSet.genericBindings;
    return bindings == nullptr || !animation::RootNeedsWrite(*bindings, false);
  }

  // The first pass of one entry on whichever thread takes it, as far as it goes without the main
  // thread: the root's topology hash, the checks and input the main thread would make, the evaluation,
  // and, when nothing of it can reach a script, the root motion's end.
  static void FirstPassJob(void* data, unsigned index) {
    const Batch& batch = *static_cast<const Batch*>(data);
    Slot& slot = batch.slots[index];
    slot = Slot{0, index, kSkipped};
    DirectorRootEntry& entry = (*batch.entries)[index];
    // The next entry's frame record was last written by the main thread's time advance, on its core:
    // asked for now, it arrives while this entry is evaluated instead of stalling the next one.
    if (index + 1 < batch.entries->size())
      if (const PlayableGraphPlayer* next = (*batch.entries)[index + 1].graph) __builtin_prefetch(&next->GetFrameData());
    FetchAhead(batch, index);
    auto* animator = static_cast<Animator*>(entry.player);
    if (animator == nullptr) return;
    if (entry.updatesRoot) {
      const uint64_t hash = entry.graph->ComputeTopologyHash(entry.root);
      if (hash != entry.topologyHash) {
        slot.hash = hash;
        LeaveToMainThread(batch, slot, kTopologyChanged);
        return;
      }
    }
    if (entry.root != nullptr && entry.root != animator->m_BoundPlayable) {
      LeaveToMainThread(batch, slot, kOnMainThread);
      return;
    }
    if (!animator->GetEnabled()) return;
    if (!animator->IsInitialised() || IsFenceArmed(animator->m_JobFence)) {
      LeaveToMainThread(batch, slot, kOnMainThread);
      return;
    }
    KeepInitialised(*animator);
    if (Culled(*animator)) return;
    PrepareInput(*animator, batch);
    Evaluate(animator);
    if (!FirstPassTailIsQuiet(*animator)) {
      LeaveToMainThread(batch, slot, kWorkDone);
      return;
    }
    if (Transform* transform = animator->GetGameObject().GetTransform()) KeepAvatarPlacement(*animator, *transform);
    slot.step = kFinished;
  }

  // After the write-back: whether the property writes and the transform changes have nothing to
  // deliver that a script or another component could see.
  // transform is the Animator's own (null: none).
  static bool SecondPassTailIsQuiet(Animator& animator, const Transform* transform) {
    const animation::AnimatorPropertyBindings& bindings = *animator.m_BindingSet.genericBindings;
    if (bindings.floatCount != 0 || bindings.objectReferenceCount != 0) return false;
    if (!animator.m_HasTransformHierarchy && animator.m_AvatarSet.avatarConstant == nullptr) return true;
    return transform == nullptr || TransformChangesStayQuiet(animator, *transform);
  }

  static bool AnyTransformBelowSends(const Transform& transform) {
    for (const Transform* child : transform.GetChildren())
      if (child->GetSendsChangeMessage() != 0 || AnyTransformBelowSends(*child)) return true;
    return false;
  }

  // animation::TransformChangesStayQuiet without its walk every frame. Pending changes hold only pose
  // bits (no setter records a parent or sibling change as pending), so beyond the own transform's
  // pending bits the answer is which transforms of the hierarchy ask for change messages: that changes
  // only with the hierarchy or with what its objects handle, and the object structure version moves with
  // both, so the walk runs again only once it has moved.
  static bool TransformChangesStayQuiet(Animator& animator, const Transform& transform) {
    const uint32_t version = ObjectStructureVersion().load(std::memory_order_relaxed);
    if (!animator.m_QuietTransformsKnown || animator.m_QuietTransformsVersion != version) {
      animator.m_OwnTransformSends = transform.GetSendsChangeMessage() != 0;
      animator.m_TransformsBelowSend = AnyTransformBelowSends(transform);
      animator.m_QuietTransformsVersion = version;
      animator.m_QuietTransformsKnown = true;
    }
    if (animator.m_TransformsBelowSend) return false;
    constexpr int32_t kMessageChanges = kChangedParent | kChangedSiblingOrder;
    const int32_t pending = transform.GetPendingChanges();
    return pending == 0 || (!animator.m_OwnTransformSends && (pending & kMessageChanges) == 0);
  }

  // The second pass of one generic Animator on whichever thread takes it: the checks the main thread
  // would make, the write-back, and, when they deliver nothing, the transform changes. A humanoid's IK
  // passes stay with the main thread.
  static void SecondPassJob(void* data, unsigned index) {
    const Batch& batch = *static_cast<const Batch*>(data);
    Slot& slot = batch.slots[index];
    slot = Slot{0, index, kSkipped};
    FetchAhead(batch, index);
    auto* animator = static_cast<Animator*>((*batch.entries)[index].player);
    if (animator == nullptr || !animator->GetEnabled()) return;
    if (!animator->IsInitialised() || IsHuman(*animator)) {
      LeaveToMainThread(batch, slot, kOnMainThread);
      return;
    }
    KeepInitialised(*animator);
    if (!animator->m_Visible) return;
    animator->m_AvatarSet.workspace->m_WriteBackRequested = true;
    // The write-back and the tail share the transform's look-up.
    GameObject* gameObject = animator->GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    WritePose(*animator, transform);
    if (gameObject == nullptr || !gameObject->IsActive()) {
      slot.step = kFinished;
      return;
    }
    if (!SecondPassTailIsQuiet(*animator, transform)) {
      LeaveToMainThread(batch, slot, kWorkDone);
      return;
    }
    if (transform != nullptr && (animator->m_HasTransformHierarchy || animator->m_AvatarSet.avatarConstant != nullptr))
      animation::SendTransformChanges(*transform);
    kinemo::AvatarMemory& memory = *animator->m_AvatarSet.memory;
    memory.m_FirstEval = memory.m_FirstEval && batch.batchDelta == 0.0f;
    slot.step = kFinished;
  }

  static bool SingleLayer(const Animator& animator) {
    if (animator.m_AvatarSet.input->m_NoIK || animator.m_Controller.GetInstanceID() == 0 ||
        animator.m_ControllerPlayable == nullptr)
      return true;
    const kinemo::ControllerConstant* constant = animator.m_ControllerPlayable->GetMemory().constant;
    return constant == nullptr || constant->m_LayerCount == 1;
  }

  static void IKPrepare(void* data) {
    Animator& animator = *static_cast<Animator*>(data);
    AnimatorAvatarSet& set = animator.m_AvatarSet;
    kinemo::AvatarHumanPoseToSkeleton(*set.avatarConstant, *set.input, *set.output, *set.memory, *set.workspace,
                                      SingleLayer(animator));
  }

  static void IKSolve(void* data) {
    Animator& animator = *static_cast<Animator*>(data);
    AnimatorAvatarSet& set = animator.m_AvatarSet;
    if (!set.workspace->m_IKPassRequested) return;
    kinemo::AvatarIKPass(*set.avatarConstant, *set.input, *set.output, *set.memory, *set.workspace,
                         set.workspace->m_IKNeeded);
    kinemo::AvatarSkeletonPoseOutput(*set.avatarConstant, *set.input, *set.output, set.memory->m_AvatarX,
                                     *set.workspace);
  }

  static void WriteBoundTransformsFromGlobal(Animator& animator, const kinemo::SkeletonMatrixPose& global) {
    const animation::AvatarTransformBinding* binding = animator.m_AvatarSet.transformBindings;
    const animation::AnimatorPropertyBindings* bindings = animator.m_BindingSet.genericBindings;
    if (binding == nullptr || global.m_Count == 0) return;
    const kinemo::AffineX& root = global.m_X.Get()[0];
    // The inverse of the root's 3 x 3 part by cofactors; a singular root takes the identity.
    const kinemo::float4 a = root.c0, b = root.c1, c = root.c2;
    const kinemo::float4 bc = kinemo::Cross(b, c), ca = kinemo::Cross(c, a), ab = kinemo::Cross(a, b);
    const float determinant = a.x * bc.x + a.y * bc.y + a.z * bc.z;
    kinemo::float4 rows[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    if (std::fabs(determinant) >= 1e-6f) {
      const float inverse = 1.0f / determinant;
      rows[0] = inverse * bc;
      rows[1] = inverse * ca;
      rows[2] = inverse * ab;
    }
    auto apply = [&rows](const kinemo::float4& v) {
      return kinemo::float4{rows[0].x * v.x + rows[0].y * v.y + rows[0].z * v.z,
                            rows[1].x * v.x + rows[1].y * v.y + rows[1].z * v.z,
                            rows[2].x * v.x + rows[2].y * v.y + rows[2].z * v.z, 0};
    };
    for (uint64_t slot = 0; slot < binding->exposedCount; ++slot) {
      const animation::ExposedTransform& exposed = binding->exposed[slot];
      if (exposed.transform == nullptr || exposed.driverNode < 0 ||
          static_cast<uint32_t>(exposed.driverNode) >= global.m_Count)
        continue;
      const kinemo::AffineX& node = global.m_X.Get()[exposed.driverNode];
      const kinemo::float4 translation = apply(node.c3 - root.c3);
      const kinemo::float4 axisX = apply(node.c0), axisY = apply(node.c1), axisZ = apply(node.c2);
      kinemo::float4 x = axisX;
      kinemo::float4 y = axisY - (kinemo::Dot(axisY, x) / std::max(kinemo::Dot(x, x), 1e-30f)) * x;
      const float lengthX = std::sqrt(kinemo::Dot(x, x)), lengthY = std::sqrt(kinemo::Dot(y, y));
      if (lengthX > 1e-6f && lengthY > 1e-6f) {
        x = (1.0f / lengthX) * x;
        y = (1.0f / lengthY) * y;
      } else {
        x = {1, 0, 0, 0};
        y = {0, 1, 0, 0};
      }
      const kinemo::float4 z = kinemo::Cross(x, y);
      Matrix3x3f basis;
      basis.Get(0, 0) = x.x, basis.Get(1, 0) = x.y, basis.Get(2, 0) = x.z;
      basis.Get(0, 1) = y.x, basis.Get(1, 1) = y.y, basis.Get(2, 1) = y.z;
      basis.Get(0, 2) = z.x, basis.Get(1, 2) = z.y, basis.Get(2, 2) = z.z;
      Quaternionf rotation;
      Matrix3x3ToQuaternion(basis, rotation);
      exposed.transform->SetLocalPositionDeferred(Vector3f{translation.x, translation.y, translation.z});
      exposed.transform->SetLocalRotationDeferred(NormalizeSafe(rotation));
      if (bindings != nullptr && slot < bindings->exposedCount && bindings->exposedScaleAnimated[slot]) {
        exposed.transform->SetLocalScaleDeferred(
            Vector3f{kinemo::Dot(x, axisX), kinemo::Dot(y, axisY), kinemo::Dot(z, axisZ)});
        exposed.transform->UpdateScaleBits();
      }
    }
  }

  static void BuildOptimizedPose(Animator& animator) {
    AnimatorAvatarSet& set = animator.m_AvatarSet;
    const kinemo::AvatarConstant& constant = *set.avatarConstant;
    const kinemo::Skeleton* skeleton = constant.m_AvatarSkeleton.Get();
    const kinemo::SkeletonPose* defaults = constant.m_DefaultPose.Get();
    kinemo::SkeletonMatrixPose* global = set.output->m_AvatarMatrixPose;
    if (skeleton == nullptr || defaults == nullptr || global == nullptr || skeleton->m_Count == 0) return;
    kinemo::memory::KinemoAllocator scratch(kMemTempAlloc);
    kinemo::SkeletonPose* local = kinemo::CreateSkeletonPose(*skeleton, scratch);
    kinemo::SkeletonMatrixPose* matrices = kinemo::CreateSkeletonMatrixPose(*skeleton, scratch);
    if (local == nullptr || matrices == nullptr) {
      kinemo::DestroySkeletonPose(local, scratch);
      kinemo::DestroySkeletonMatrixPose(matrices, scratch);
      return;
    }
    kinemo::SkeletonPoseCopy(*defaults, *local);
    const bool human = kinemo::AvatarConstantIsHuman(&constant);
    const kinemo::SkeletonPose* avatarPose = set.output->m_AvatarPose;
    const animation::AnimatorPropertyBindings* bindings = animator.m_BindingSet.genericBindings;
    const kinemo::ValueArray& values = *set.output->m_Values;
    const int32_t* reverse = constant.m_HumanSkeletonReverseIndexArray.Get();
    for (uint32_t i = 1; i < local->m_Count; ++i) {
      const bool humanBone = human && reverse != nullptr && i < constant.m_HumanSkeletonReverseIndexCount && reverse[i] != -1;
      if (humanBone) {
        if (avatarPose != nullptr && i < avatarPose->m_Count) local->m_X.Get()[i] = avatarPose->m_X.Get()[i];
        continue;
      }
      if (bindings == nullptr || i >= bindings->values.nodeCount) continue;
      const animation::NodeValueIndices& index = bindings->values.nodeValueIndices[i];
      kinemo::xform& x = local->m_X.Get()[i];
      if (index.position >= 0 && static_cast<uint32_t>(index.position) < values.m_PositionCount)
        x.t = values.m_PositionValues.Get()[index.position];
      if (index.rotation >= 0 && static_cast<uint32_t>(index.rotation) < values.m_QuaternionCount)
        x.q = values.m_QuaternionValues.Get()[index.rotation];
      if (index.scale >= 0 && static_cast<uint32_t>(index.scale) < values.m_ScaleCount)
        x.s = values.m_ScaleValues.Get()[index.scale];
    }
    if (!human) local->m_X.Get()[0] = set.memory->m_AvatarX;
    kinemo::SkeletonPoseToMatrixPose(*local, *matrices);
    kinemo::SkeletonMatrixPoseLocalToGlobal(*skeleton, *matrices, *global);
    kinemo::DestroySkeletonPose(local, scratch);
    kinemo::DestroySkeletonMatrixPose(matrices, scratch);
    WriteBoundTransformsFromGlobal(animator, *global);
    set.memory->m_SkeletonPoseOutputReady = true;
  }

  static void WritePose(void* data) {
    Animator& animator = *static_cast<Animator*>(data);
    if (!animator.m_AvatarSet.workspace->m_WriteBackRequested) return;
    WritePose(animator, animator.m_HasTransformHierarchy ? animator.GetGameObject().GetTransform() : nullptr);
  }

  // own is the Animator's transform, looked up by the caller (read only with a transform hierarchy).
  static void WritePose(Animator& animator, Transform* own) {
    AnimatorAvatarSet& set = animator.m_AvatarSet;
    if (!set.workspace->m_WriteBackRequested) return;
    set.workspace->m_WriteBackRequested = false;
    if (animator.m_HasTransformHierarchy) {
      if (set.transformBindings != nullptr && set.output->m_AvatarPose != nullptr && IsHuman(animator))
        animation::WriteSkeletonPoseToTransforms(*set.transformBindings, *set.output->m_AvatarPose, 1);
      animation::WriteTransformValues(*animator.m_BindingSet.genericBindings, *set.output->m_Values, own);
    } else {
      BuildOptimizedPose(animator);
    }
  }

  static void SendIKCallbacks(Animator& animator, int32_t layer) {
    animator.m_BusyFlags |= kBusyIK;
    if ((animator.GetGameObject().GetSupportedMessages() & kSupportsAnimatorIK) != 0) {
      MessageData data = MessageData::Int(layer);
      animator.SendMessageAny(Messages::kOnAnimatorIK, data);
    }
    {
      DestroyForbiddenScope forbid;
      animator.SendBehaviourMessages(kinemo::kOnStateIK);
    }
    animator.m_BusyFlags &= ~uint32_t{kBusyIK};
  }

  static bool LayerWantsIK(Animator& animator, int32_t layer) {
    for (AnimatorControllerPlayable* playable : animator.m_ControllerPlayables) {
      const kinemo::ControllerConstant* constant = playable->GetMemory().constant;
      if (constant == nullptr || layer < 0 || static_cast<uint32_t>(layer) >= constant->m_LayerCount) continue;
      const kinemo::LayerConstant* entry =
          kinemo::ElementOf(constant->m_LayerArray, constant->m_LayerCount, static_cast<uint32_t>(layer));
      if (entry != nullptr && entry->m_IKPass) return true;
    }
    return false;
  }
};

bool Animator::LastJobListOnStack() { return gLastJobListOnStack; }

void Animator::FirstUpdatePass(dynamic_array<DirectorRootEntry>& entries) { UpdateBatch(entries, true, false, false); }

void Animator::SecondUpdatePass(dynamic_array<DirectorRootEntry>& entries) { UpdateBatch(entries, false, true, false); }

void Animator::UpdateBatch(dynamic_array<DirectorRootEntry>& entries, bool firstPass, bool secondPass, bool force) {
  using Slot = Passes::Slot;
  float batchDelta = 0.0f;
  if (!entries.empty() && entries[0].graph != nullptr) {
    const FrameData& frame = entries[0].graph->GetFrameData();
    batchDelta = static_cast<float>(frame.time - frame.lastTime);
  }
  Passes::SlotList slots(entries.size());
  Passes::Batch batch{&entries, slots.data(), batchDelta, GetTimeManagerPtr()};
  const auto count = static_cast<int32_t>(entries.size());
  // One hand-over a pass: each thread takes the same entries frame after frame and does all it can of
  // them, so that their records stay in its cache; the main thread then does, in the entries' order,
  // only what the jobs left to it. A forced update (the catch-up) runs on the main thread alone.
  const auto runJobs = [&](JobForEachFunction job) {
    if (force) {
      for (size_t i = 0; i < slots.size(); ++i) slots.data()[i] = Slot{0, static_cast<uint32_t>(i), Passes::kOnMainThread};
      batch.leftForMainThread.store(true, std::memory_order_relaxed);
      return;
    }
    batch.leftForMainThread.store(false, std::memory_order_relaxed);
    SharedJobForEach jobs(job, &batch, count);
    jobs.Finish();
  };

  if (firstPass) {
    runJobs(&Passes::FirstPassJob);
  }
  if (firstPass && batch.leftForMainThread.load(std::memory_order_relaxed)) {
    bool scriptWork = false;
    for (Slot& slot : slots) {
      DirectorRootEntry& entry = entries[slot.entry];
      if (slot.step == Passes::kTopologyChanged) {
        DirectorManager::ApplyTopologyHash(entry, slot.hash);
        slot.step = Passes::kOnMainThread;
      }
      if (slot.step == Passes::kOnMainThread) {
        slot.step = Passes::kSkipped;
        auto* animator = static_cast<Animator*>(entry.player);
        if (animator == nullptr) continue;
        if (entry.root != nullptr) animator->BindPlayable(static_cast<AnimationPlayable*>(entry.root));
        if (!animator->GetEnabled() && !force) continue;
        if (!animator->EnsureInitialised() || Passes::Culled(*animator)) continue;
        // The skin-matrix jobs read the pose this evaluation replaces.
        if (IsFenceArmed(animator->m_JobFence)) SyncFence(animator->m_JobFence);
        Passes::PrepareInput(*animator, batch);
        if (force) Passes::UpdateController(*animator, animator->m_AvatarSet.input->m_DeltaTime);
        Passes::Evaluate(animator);
        slot.step = Passes::kWorkDone;
      }
      scriptWork = scriptWork || slot.step == Passes::kWorkDone;
    }
    // With no script to call, the jobs have done everything; otherwise the root motion of every
    // evaluated Animator follows the callbacks, as a script may move any transform.
    if (scriptWork) {
      {
        DestroyForbiddenScope forbid;
        for (const Slot& slot : slots) {
          auto* animator = static_cast<Animator*>(entries[slot.entry].player);
          if (slot.step != Passes::kWorkDone || !animator->IsInitialised()) continue;
          Passes::FireEvents(*animator);
          if (animator->IsInitialised())
            animator->SendBehaviourMessages(kinemo::kOnStateEnter | kinemo::kOnStateExit | kinemo::kOnStateUpdate);
        }
      }
      for (const Slot& slot : slots) {
        auto* animator = static_cast<Animator*>(entries[slot.entry].player);
        if (slot.step < Passes::kWorkDone || !animator->IsInitialised()) continue;
        Passes::ApplyRootMotion(*animator);
        for (AnimatorControllerPlayable* playable : animator->m_ControllerPlayables) playable->AdvanceFirstEval();
      }
    }
  }

  if (!secondPass) return;
  runJobs(&Passes::SecondPassJob);
  if (!batch.leftForMainThread.load(std::memory_order_relaxed)) return;
  dynamic_array<Animator*> writeBack(kMemTempAlloc);
  dynamic_array<Animator*> ik(kMemTempAlloc);
  int32_t layerCount = 0;
  for (Slot& slot : slots) {
    if (slot.step != Passes::kOnMainThread) continue;
    slot.step = Passes::kSkipped;
    auto* animator = static_cast<Animator*>(entries[slot.entry].player);
    if (animator == nullptr) continue;
    if (!animator->GetEnabled() && !force) continue;
    if (!animator->EnsureInitialised() || !animator->m_Visible) continue;
    writeBack.push_back(animator);
    slot.step = Passes::kWorkDone;
    for (AnimatorControllerPlayable* playable : animator->m_ControllerPlayables)
      if (playable->GetMemory().memory != nullptr) layerCount = std::max(layerCount, playable->GetLayerCount());
    kinemo::AvatarWorkspace& workspace = *animator->m_AvatarSet.workspace;
    if (Passes::IsHuman(*animator)) {
      ik.push_back(animator);
      workspace.m_IKNeeded = true;
      workspace.m_IKPassRequested = true;
    }
    workspace.m_WriteBackRequested = true;
  }
  if (!ik.empty()) {
    Passes::Run(ik, &Passes::IKPrepare);
    Passes::Run(ik, &Passes::IKSolve);
    Passes::Run(ik, &Passes::WritePose);
    for (int32_t layer = 0; layer < layerCount; ++layer) {
      for (Animator* animator : ik) {
        const bool active = animator->IsInitialised() && Passes::LayerWantsIK(*animator, layer);
        if (active) Passes::SendIKCallbacks(*animator, layer);
        if (!animator->IsInitialised()) continue;
        kinemo::AvatarWorkspace& workspace = *animator->m_AvatarSet.workspace;
        workspace.m_IKNeeded = false;
        workspace.m_IKPassRequested = active;
        workspace.m_WriteBackRequested = active;
      }
      Passes::Run(ik, &Passes::IKSolve);
      Passes::Run(ik, &Passes::WritePose);
    }
  }
  Passes::Run(writeBack, &Passes::WritePose);
  DestroyForbiddenScope forbid;
  for (const Slot& slot : slots) {
    if (slot.step != Passes::kWorkDone) continue;
    auto* animator = static_cast<Animator*>(entries[slot.entry].player);
    GameObject* gameObject = animator->GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive() || !animator->IsInitialised()) continue;
    const animation::AnimatorPropertyBindings& bindings = *animator->m_BindingSet.genericBindings;
    animation::WriteFloatProperties(bindings, *animator->m_AvatarSet.output->m_Values);
    animation::WriteObjectReferenceProperties(bindings, *animator->m_AvatarSet.output->m_Values);
    if (animator->m_HasTransformHierarchy || animator->m_AvatarSet.avatarConstant != nullptr)
      if (Transform* transform = gameObject->GetTransform()) animation::SendTransformChanges(*transform);
    kinemo::AvatarMemory& memory = *animator->m_AvatarSet.memory;
    memory.m_FirstEval = memory.m_FirstEval && batchDelta == 0.0f;
  }
}

// --- visibility, transform changes and the skinning pose ------------------------------------------------

void Animator::SetVisible(bool visible) {
  const bool was = m_Visible;
  m_Visible = visible;
  if (was || !visible || !IsPlaying()) return;
  const TimeManager* time = GetTimeManagerPtr();
  if (time == nullptr || time->GetDeltaTime() == 0.0f || GetGraphPlayer() == nullptr) return;
  if (!EnsureInitialised()) return;
  const bool firstPass = m_CullingMode == kCullCompletely || m_AvatarSet.memory->m_FirstEval;
  m_AvatarSet.memory->m_FirstEval = true;
  m_AvatarSet.memory->m_SkeletonPoseOutputReady = false;
  if (m_ControllerPlayable == nullptr) return;
  PlayableGraphPlayer* graph = GetGraphPlayer();
  graph->Advance(time->GetDeltaTime());
  dynamic_array<DirectorRootEntry> entries(kMemTempAlloc);
  entries.push_back(DirectorRootEntry{graph, this, 0, m_ControllerPlayable, 0});
  UpdateBatch(entries, firstPass, true, true);
}

void Animator::OnTransformChanged(int32_t flags) {
  if (!m_AvatarSet.initialised) return;
  Transform* transform = GetGameObject().GetTransform();
  if (transform == nullptr) return;
  kinemo::xform& avatarX = m_AvatarSet.memory->m_AvatarX;
  constexpr int32_t kPosition = 1, kRotation = 2, kScale = 8;
  if ((flags & (kPosition | kRotation)) == (kPosition | kRotation)) {
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    avatarX.t = {position.x, position.y, position.z, 0};
    avatarX.q = {rotation.x, rotation.y, rotation.z, rotation.w};
  } else if ((flags & kPosition) != 0) {
    const Vector3f position = transform->GetPosition();
    avatarX.t = {position.x, position.y, position.z, 0};
  } else if ((flags & kRotation) != 0) {
    const Quaternionf rotation = transform->GetRotation();
    avatarX.q = {rotation.x, rotation.y, rotation.z, rotation.w};
  }
  if ((flags & kScale) != 0) {
    const Vector3f scale = transform->GetLossyScale();
    avatarX.s = {scale.x, scale.y, scale.z, 1};
  }
}

const kinemo::SkeletonMatrixPose* Animator::GetSkinningPose(kinemo::SkeletonMatrixPose*& temporary) {
  temporary = nullptr;
  const kinemo::AvatarOutput* output = m_AvatarSet.output;
  if (output == nullptr || output->m_AvatarMatrixPose == nullptr) return nullptr;
  if (m_AvatarSet.memory->m_SkeletonPoseOutputReady) return output->m_AvatarMatrixPose;
  const kinemo::AvatarConstant& constant = *m_AvatarSet.avatarConstant;
  const kinemo::Skeleton* skeleton = constant.m_AvatarSkeleton.Get();
  const kinemo::SkeletonPose* defaults = constant.m_DefaultPose.Get();
  if (skeleton == nullptr || defaults == nullptr) return nullptr;
  kinemo::memory::KinemoAllocator scratch(kMemTempAlloc);
  kinemo::SkeletonPose* local = kinemo::CreateSkeletonPose(*skeleton, scratch);
  kinemo::SkeletonMatrixPose* matrices = kinemo::CreateSkeletonMatrixPose(*skeleton, scratch);
  temporary = kinemo::CreateSkeletonMatrixPose(*skeleton, scratch);
  kinemo::SkeletonPoseCopy(*defaults, *local);
  if (local->m_Count > 0) local->m_X.Get()[0] = m_AvatarSet.memory->m_AvatarX;
  kinemo::SkeletonPoseToMatrixPose(*local, *matrices);
  kinemo::SkeletonMatrixPoseLocalToGlobal(*skeleton, *matrices, *temporary);
  kinemo::DestroySkeletonPose(local, scratch);
  kinemo::DestroySkeletonMatrixPose(matrices, scratch);
  return temporary;
}

void Animator::ReleaseTemporaryPose(kinemo::SkeletonMatrixPose* pose) {
  kinemo::memory::KinemoAllocator scratch(kMemTempAlloc);
  kinemo::DestroySkeletonMatrixPose(pose, scratch);
}

// --- state machine behaviour messages -----------------------------------------------------------------

bool Animator::SendBehaviourMessages(uint32_t mask) {
  if (m_BoundPlayable == nullptr) return false;
  CollectControllerPlayables();
  if (m_ControllerPlayables.empty()) return false;
  dynamic_array<AnimatorControllerPlayable*> playables(kMemTempAlloc);
  playables.assign(m_ControllerPlayables.begin(), m_ControllerPlayables.end());
  bool handled = false;
  for (AnimatorControllerPlayable* playable : playables) {
    const AnimatorControllerPlayable::Memory& memory = playable->GetMemory();
    const kinemo::ControllerConstant* constant = memory.constant;
    if (constant == nullptr || !playable->IsReady() || memory.memory == nullptr || memory.memory->m_FirstEval == 0)
      continue;
    // A callback may release the playable's records (a rebind builds them again at once): the flags and
    // states read here were that machine's, so its messages of this frame end there.
    const uint32_t generation = playable->GetBehaviourRelay().generation;
    const auto unchanged = [&] {
      return IsInitialised() && playable->IsReady() && playable->GetBehaviourRelay().generation == generation;
    };
    for (uint32_t machine = 0; machine < constant->m_StateMachineCount && unchanged(); ++machine) {
      for (uint32_t layer = 0; layer < constant->m_LayerCount && unchanged(); ++layer) {
        const kinemo::LayerConstant* entry = kinemo::ElementOf(constant->m_LayerArray, constant->m_LayerCount, layer);
        if (entry == nullptr || entry->m_StateMachineIndex != machine || memory.workspace == nullptr ||
            machine >= static_cast<uint32_t>(memory.workspace->m_StateMachineCount) ||
            machine >= memory.memory->m_StateMachineCount)
          continue;
        const kinemo::StateMachineOutput* output = memory.workspace->m_StateMachineOutputs[machine];
        const kinemo::StateMachineMemory* machineMemory = memory.memory->m_StateMachineMemory[machine].Get();
        if (output == nullptr || machineMemory == nullptr) continue;
        const int32_t currentFlags = output->m_CurrentEventFlags, nextFlags = output->m_NextEventFlags;
        const bool exiting = (currentFlags & kinemo::kOnStateExit) != 0;
        const int32_t currentState = exiting ? machineMemory->m_ExitStateIndex : machineMemory->m_CurrentStateIndex;
        const int32_t nextState = exiting ? machineMemory->m_CurrentStateIndex : machineMemory->m_NextStateIndex;
        const auto send = [&](int32_t flags, int32_t state) {
          const uint32_t message = static_cast<uint32_t>(flags) & mask;
          if (message == 0) return;
          kinemo::AnimatorStateInfo info{};
          if (!playable->FillStateInfo(static_cast<int32_t>(layer), state, info)) return;
          handled |= kinemo::SendStateMessage(playable->GetBehaviourRelay(), GetScriptBehaviourAccess(), info,
                                              static_cast<int32_t>(layer), message);
        };
        send(currentFlags, currentState);
        if (unchanged()) send(nextFlags, nextState);
      }
    }
  }
  return handled;
}
