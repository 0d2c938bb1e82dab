#pragma once
// The controller constant: an animator controller's whole state graph (layers, state machines, states,
// transitions and their conditions, the blend trees its states play, its parameters and their defaults)
// as one tree of relocatable records, read once into the controller's chained allocator and shared by
// every character that plays the controller.
//
// State indices (a machine's default state, a transition's destination) below 30000 name a state of the
// machine, 30000 and above one of its selector states. Every field named ...ID is a name hash.
#include <cstdint>

#include "Runtime/Animation/Kinemo/BlendTreeRecords.h"
#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Animation/Kinemo/HumanPose.h"
#include "Runtime/Animation/Kinemo/ValueRecords.h"

namespace kinemo {

struct SkeletonMaskElement {
  uint32_t m_PathHash = 0;
  float m_Weight = 0;

  static const char* GetTypeString() { return "SkeletonMaskElement"; }
  static constexpr uint64_t kMinimumStreamedSize = 8;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_PathHash, "m_PathHash");
    transfer.Transfer(m_Weight, "m_Weight");
  }
};

struct SkeletonMask {
  uint32_t m_Count = 0;
  OffsetPtr<SkeletonMaskElement> m_Data;

  static const char* GetTypeString() { return "SkeletonMask"; }
  static constexpr uint64_t kMinimumStreamedSize = 4;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferCountedArray(transfer, m_Count, m_Data, "m_Data");
  }
};

// Enumerations kept as uint32 travel as a 32-bit "int".
template <class TransferFunction>
void TransferUInt32AsInt(TransferFunction& transfer, uint32_t& field, const char* name) {
  int32_t value = static_cast<int32_t>(field);
  transfer.Transfer(value, name);
  field = static_cast<uint32_t>(value);
}

enum LayerBlendingMode : uint32_t { kLayerBlendingOverride = 0, kLayerBlendingAdditive = 1 };

struct LayerConstant {
  uint32_t m_StateMachineIndex = 0;
  // 0 for the layer that owns its state machine; a synchronised layer plays it through set 1, 2, ...
  uint32_t m_StateMachineMotionSetIndex = 0;
  HumanPoseMask m_BodyMask;  // the humanoid body parts the layer animates
  OffsetPtr<SkeletonMask> m_SkeletonMask;
  uint32_t m_Binding = 0;
  uint32_t m_LayerBlendingMode = kLayerBlendingOverride;
  float m_DefaultWeight = 0;
  bool m_IKPass = true;
  bool m_SyncedLayerAffectsTiming = false;

  static const char* GetTypeString() { return "LayerConstant"; }
  static constexpr uint64_t kMinimumStreamedSize = 40;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
    transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
    transfer.Transfer(m_BodyMask, "m_BodyMask");
    transfer.Transfer(m_SkeletonMask, "m_SkeletonMask");
    transfer.Transfer(m_Binding, "m_Binding");
    TransferUInt32AsInt(transfer, m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
    transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
    transfer.Transfer(m_IKPass, "m_IKPass");
    transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
    transfer.Align();
  }
};

enum ConditionMode : uint32_t {
  kConditionIf = 1,
  kConditionIfNot = 2,
  kConditionGreater = 3,
  kConditionLess = 4,
  kConditionEquals = 6,
  kConditionNotEqual = 7,
};

struct ConditionConstant {
  uint32_t m_ConditionMode = kConditionIf;
  uint32_t m_EventID = 0;
  float m_EventThreshold = 0;
  float m_ExitTime = 0;

  static const char* GetTypeString() { return "ConditionConstant"; }
  static constexpr uint64_t kMinimumStreamedSize = 16;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_ConditionMode, "m_ConditionMode");
    transfer.Transfer(m_EventID, "m_EventID");
    transfer.Transfer(m_EventThreshold, "m_EventThreshold");
    transfer.Transfer(m_ExitTime, "m_ExitTime");
  }
};

enum InterruptionSource : uint32_t {
  kInterruptionNone = 0,
  kInterruptionSource = 1,
  kInterruptionDestination = 2,
  kInterruptionSourceThenDestination = 3,
  kInterruptionDestinationThenSource = 4,
};

struct TransitionConstant {
  uint32_t m_ConditionConstantCount = 0;
  OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
  uint32_t m_DestinationState = 0;
  uint32_t m_FullPathID = 0;
  uint32_t m_ID = 0;
  uint32_t m_UserID = 0;
  float m_TransitionDuration = 0;
  float m_TransitionOffset = 0;
  float m_ExitTime = 0.9f;
  bool m_HasExitTime = false;
  bool m_HasFixedDuration = false;
  uint32_t m_InterruptionSource = kInterruptionNone;
  bool m_OrderedInterruption = true;
  bool m_CanTransitionToSelf = false;

  static const char* GetTypeString() { return "TransitionConstant"; }
  static constexpr uint64_t kMinimumStreamedSize = 44;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferCountedArray(transfer, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray");
    transfer.Transfer(m_DestinationState, "m_DestinationState");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_ID, "m_ID");
    transfer.Transfer(m_UserID, "m_UserID");
    transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
    transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
    transfer.Transfer(m_ExitTime, "m_ExitTime");
    transfer.Transfer(m_HasExitTime, "m_HasExitTime");
    transfer.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
    transfer.Align();
    TransferUInt32AsInt(transfer, m_InterruptionSource, "m_InterruptionSource");
    transfer.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
    transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
    transfer.Align();
  }
};

// Only met in states stored before blend tree leaves named their clips by index: per motion set, the
// clip IDs of the leaves and where the set's clips begin in the controller's clip list.
struct LeafInfoConstant {
  uint32_t m_Count = 0;
  OffsetPtr<uint32_t> m_IDArray;
  uint32_t m_IndexOffset = 0;

  static const char* GetTypeString() { return "LeafInfoConstant"; }
  static constexpr uint64_t kMinimumStreamedSize = 8;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferCountedArray(transfer, m_Count, m_IDArray, "m_IDArray");
    transfer.Transfer(m_IndexOffset, "m_IndexOffset");
  }
};

// Turns the clip IDs held by the leaves of older states into indices of the controller's clip list: a
// leaf whose ID sits at position l of entry k's IDs gets entry k's offset + l, later matches winning; a
// leaf without a match keeps its value.
void MapLeafClipIDs(BlendTreeConstant* tree, const LeafInfoConstant* infos, uint32_t infoCount);

struct StateConstant {
  uint32_t m_TransitionConstantCount = 0;
  OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
  uint32_t m_MotionSetCount = 0;
  // Per motion set, the index of its tree in m_BlendTreeConstantArray, -1 for none.
  OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
  uint32_t m_BlendTreeCount = 0;
  OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
  uint32_t m_NameID = 0;
  uint32_t m_PathID = 0;
  uint32_t m_FullPathID = 0;
  uint32_t m_TagID = 0;
  uint32_t m_SpeedParamID = 0;
  uint32_t m_MirrorParamID = 0;
  uint32_t m_CycleOffsetParamID = 0;
  float m_Speed = 1;
  float m_CycleOffset = 0;
  bool m_IKOnFeet = true;
  bool m_WriteDefaultValues = true;
  bool m_Loop = false;
  bool m_Mirror = false;

  static const char* GetTypeString() { return "StateConstant"; }
  static constexpr uint64_t kMinimumStreamedSize = 52;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.SetVersion(3);
    TransferCountedArray(transfer, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
    TransferCountedArray(transfer, m_MotionSetCount, m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray");
    TransferCountedArray(transfer, m_BlendTreeCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
    transfer.Transfer(m_NameID, "m_NameID");
    transfer.Transfer(m_PathID, "m_PathID");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_TagID, "m_TagID");
    transfer.Transfer(m_SpeedParamID, "m_SpeedParamID");
    transfer.Transfer(m_MirrorParamID, "m_MirrorParamID");
    transfer.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
    transfer.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
    transfer.Transfer(m_Loop, "m_Loop");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
    // Only the matching reader meets older data; the other back ends report every stored version current.
    if (transfer.IsStoredVersionAtMost(1)) m_CycleOffset = 0;
    if (transfer.IsStoredVersionAtMost(2)) {
      // One entry per motion set. The entries are counted apart from the index array: a stored count that
      // differs from it must not make the index array claim elements it does not have.
      uint32_t infoCount = 0;
      OffsetPtr<LeafInfoConstant> infos;
      TransferCountedArray(transfer, infoCount, infos, "m_LeafInfoArray");
      for (uint32_t t = 0; t < m_BlendTreeCount && !m_BlendTreeConstantArray.IsNull(); ++t)
        MapLeafClipIDs(m_BlendTreeConstantArray[t].Get(), infos.Get(), infos.IsNull() ? 0 : infoCount);
    }
  }
};

struct SelectorTransitionConstant {
  uint32_t m_Destination = 0;
  uint32_t m_ConditionConstantCount = 0;
  OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;

  static const char* GetTypeString() { return "SelectorTransitionConstant"; }
  static constexpr uint64_t kMinimumStreamedSize = 8;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Destination, "m_Destination");
    TransferCountedArray(transfer, m_ConditionConstantCount, m_ConditionConstantArray, "m_ConditionConstantArray");
  }
};

// The entry or the exit node of a state machine.
struct SelectorStateConstant {
  uint32_t m_TransitionConstantCount = 0;
  OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
  uint32_t m_FullPathID = 0;
  bool m_IsEntry = false;

  static const char* GetTypeString() { return "SelectorStateConstant"; }
  static constexpr uint64_t kMinimumStreamedSize = 12;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferCountedArray(transfer, m_TransitionConstantCount, m_TransitionConstantArray, "m_TransitionConstantArray");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_IsEntry, "m_IsEntry");
    transfer.Align();
  }
};

constexpr uint32_t kSelectorStateIndexBase = 30000;

struct StateMachineConstant {
  uint32_t m_StateConstantCount = 0;
  OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
  uint32_t m_AnyStateTransitionConstantCount = 0;
  OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
  uint32_t m_SelectorStateConstantCount = 0;
  OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
  uint32_t m_DefaultState = 0;
  uint32_t m_MotionSetCount = 0;

  static const char* GetTypeString() { return "StateMachineConstant"; }
  static constexpr uint64_t kMinimumStreamedSize = 20;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferCountedArray(transfer, m_StateConstantCount, m_StateConstantArray, "m_StateConstantArray");
    TransferCountedArray(transfer, m_AnyStateTransitionConstantCount, m_AnyStateTransitionConstantArray,
                         "m_AnyStateTransitionConstantArray");
    TransferCountedArray(transfer, m_SelectorStateConstantCount, m_SelectorStateConstantArray,
                         "m_SelectorStateConstantArray");
    transfer.Transfer(m_DefaultState, "m_DefaultState");
    transfer.Transfer(m_MotionSetCount, "m_MotionSetCount");
  }
};

struct ControllerConstant {
  uint32_t m_LayerCount = 0;
  OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
  uint32_t m_StateMachineCount = 0;
  OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
  OffsetPtr<ValueArrayConstant> m_Values;
  OffsetPtr<ValueArray> m_DefaultValues;

  static const char* GetTypeString() { return "ControllerConstant"; }
  static constexpr uint64_t kMinimumStreamedSize = 8 + MinimumStreamedSize<ValueArrayConstant>() +
                                                   MinimumStreamedSize<ValueArray>();
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferCountedArray(transfer, m_LayerCount, m_LayerArray, "m_LayerArray");
    TransferCountedArray(transfer, m_StateMachineCount, m_StateMachineArray, "m_StateMachineArray");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_DefaultValues, "m_DefaultValues");
  }
};

// Element i of a pointer-element array, null when the array or the element is missing.
template <class T>
T* ElementOf(const OffsetPtr<OffsetPtr<T>>& array, uint32_t count, uint32_t i) {
  if (array.IsNull() || i >= count) return nullptr;
  return array[i].Get();
}

// What a loaded constant's indices may address, checked once when the controller loads: a blend tree
// child or a motion neighbour beyond its array, a leaf's clip beyond the clip list, a machine's motion-set
// count beyond the layers. Such an index is made to contribute nothing: a child index becomes
// kInvalidIndex (skipped by the evaluation), a neighbour index likewise, a leaf whose clip is out of
// range becomes a node without clip, and the motion-set count becomes the layer count. Returns the
// number of indices it changed.
constexpr uint32_t kInvalidIndex = 0xFFFFFFFFu;
uint32_t CheckControllerIndices(ControllerConstant* constant, uint32_t clipCount);
uint32_t CheckBlendTreeIndices(BlendTreeConstant* tree, uint32_t clipCount);

// The state's tree for a motion set, null when its index is -1 or addresses no tree.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet);

}  // namespace kinemo
