#pragma once
// The animator controller asset: its layers, state machines, states, transitions, blend trees and
// parameters compiled into one controller constant held in the asset's own chained allocator, the clips
// its blend tree leaves index, the names behind the constant's hashes, and the state machine behaviours
// attached to its states. Read from files, never changed while it lives.
#include <cstdint>
#include <map>
#include <type_traits>
#include <utility>

#include "Runtime/Animation/Kinemo/ConstantTransfer.h"
#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"

namespace animation {
struct ControllerBindings;
}

// The stored forms of a behaviour range's key and range; a pair a reader creates is (0, -1), (0, 0).
struct StoredStateKey {
  uint32_t m_StateID = 0;
  int32_t m_LayerIndex = -1;
  static const char* GetTypeString() { return "StateKey"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_StateID, "m_StateID");
    transfer.Transfer(m_LayerIndex, "m_LayerIndex");
  }
};
struct StoredStateRange {
  uint32_t m_StartIndex = 0;
  uint32_t m_Count = 0;
  static const char* GetTypeString() { return "StateRange"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_StartIndex, "m_StartIndex");
    transfer.Transfer(m_Count, "m_Count");
  }
};

// Pairs stored as a map but kept in the order they are read, equal keys included (the file holds them
// sorted; readers do not sort).
class StoredOrderRanges {
 public:
  using key_type = StoredStateKey;
  using mapped_type = StoredStateRange;
  using value_type = std::pair<StoredStateKey, StoredStateRange>;
  using iterator = value_type*;

  explicit StoredOrderRanges(MemLabel label) : m_Entries(label) {}
  size_t size() const { return m_Entries.size(); }
  void clear() { m_Entries.clear(); }
  iterator begin() { return m_Entries.begin(); }
  iterator end() { return m_Entries.end(); }
  iterator emplace_hint(iterator, value_type&& entry) {
    m_Entries.push_back(std::move(entry));
    return m_Entries.end() - 1;
  }

 private:
  dynamic_array<value_type> m_Entries;
};
template <>
struct IsTransferMap<StoredOrderRanges> : std::true_type {};

struct StoredDescription {
  StoredOrderRanges& ranges;
  dynamic_array<uint32_t>& indices;
  static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(ranges, "m_StateMachineBehaviourRanges");
    transfer.Transfer(indices, "m_StateMachineBehaviourIndices");
  }
};

class AnimatorController final : public RuntimeAnimatorController {
 public:
  using Super = RuntimeAnimatorController;
  static constexpr int kStaticClassID = kClassIDAnimatorController;
  static constexpr int kVersion = 5;

  AnimatorController(MemLabel label, CreationMode mode);
  ~AnimatorController() override;

  int GetClassID() const override { return kClassIDAnimatorController; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void CheckConsistency() override {}
  static void InitializeClass();

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  kinemo::ControllerConstant* GetControllerConstant() const override { return m_Controller; }
  kinemo::AnimationSet* GetAnimationSet() const override { return m_AnimationSet; }
  // The union of the clips' bindings, built by the first after-load; null before and after release.
  const animation::ControllerBindings* GetControllerBindings() const { return m_Bindings; }
  const ClipReferences& GetClipList() const override { return m_AnimationClips; }
  EngineString NameOfHash(uint32_t hash) const override;
  const BehaviourReferences& GetBehaviourList() const override { return m_StateMachineBehaviours; }
  const kinemo::StateMachineBehaviourVectorDescription& GetBehaviourVectorDescription() const override {
    return m_StateMachineBehaviourVectorDescription;
  }
  dynamic_array<int32_t> CopyClipList() const override;

  uint32_t GetControllerSize() const { return m_ControllerSize; }
  const kinemo::memory::ChainedAllocator& GetConstantAllocator() const { return m_Allocator; }
  // For the data builder: the constant is made in the controller's own allocator, with the size its
  // stored form gives a reader; the clips and names are filled beside it.
  kinemo::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
  void SetControllerConstant(kinemo::ControllerConstant* constant, uint32_t size) {
    m_Controller = constant;
    m_ControllerSize = size;
  }
  ClipReferences& GetClipReferences() { return m_AnimationClips; }
  BehaviourReferences& GetBehaviourReferences() { return m_StateMachineBehaviours; }
  kinemo::StateMachineBehaviourVectorDescription& GetBehaviourDescription() {
    return m_StateMachineBehaviourVectorDescription;
  }
  using NameTable = std::map<uint32_t, EngineString, std::less<uint32_t>,
                             LabelledStlAllocator<std::pair<const uint32_t, EngineString>, kMemAnimation>>;
  const NameTable& GetNameTable() const { return m_TOS; }
  NameTable& GetNameTable() { return m_TOS; }

 private:
  void DestroyBindings();

  ClipReferences m_AnimationClips{kMemDynamicArray};
  kinemo::memory::ChainedAllocator m_Allocator;
  kinemo::ControllerConstant* m_Controller = nullptr;
  uint32_t m_ControllerSize = 0;
  kinemo::AnimationSet* m_AnimationSet = nullptr;
  animation::ControllerBindings* m_Bindings = nullptr;  // owns m_AnimationSet
  kinemo::memory::KinemoAllocator m_BindingAllocator{kMemAnimation};
  NameTable m_TOS;
  kinemo::StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
  BehaviourReferences m_StateMachineBehaviours{kMemDynamicArray};
};

template <class TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer) {
  transfer.SetVersion(kVersion);
  Super::Transfer(transfer);
  transfer.Align();
  if constexpr (std::is_same_v<TransferFunction, ReferenceRemapper>) {
    // Only the two reference lists hold references.
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    return;
  } else {
    kinemo::TransferConstantWithSize(transfer, m_ControllerSize, m_Controller, m_Allocator, "m_ControllerSize",
                                     "m_Controller");
    transfer.Transfer(m_TOS, "m_TOS");
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    // The ranges travel as a map of stored pairs; in memory they are the relay's sorted records.
    StoredOrderRanges ranges(kMemTempAlloc);
    auto& description = m_StateMachineBehaviourVectorDescription;
    if constexpr (!TransferFunction::IsReading()) {
      for (const kinemo::StateKeyRange& entry : description.m_StateMachineBehaviourRanges)
        ranges.emplace_hint(ranges.end(), {StoredStateKey{entry.key.m_StateID, entry.key.m_LayerIndex},
                                           StoredStateRange{entry.range.m_StartIndex, entry.range.m_Count}});
    }
    StoredDescription stored{ranges, description.m_StateMachineBehaviourIndices};
    transfer.Transfer(stored, "m_StateMachineBehaviourVectorDescription");
    if constexpr (TransferFunction::IsReading()) {
      description.m_StateMachineBehaviourRanges.clear();
      for (const auto& [key, range] : ranges)
        description.m_StateMachineBehaviourRanges.push_back(
            kinemo::StateKeyRange{{key.m_StateID, key.m_LayerIndex}, {range.m_StartIndex, range.m_Count}});
    }
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Align();
    // Stored indices are outside input: those that address nothing in the constant or the clip list are
    // cleared once the controller is read, before anything evaluates them.
    if constexpr (TransferFunction::IsReading())
      kinemo::CheckControllerIndices(m_Controller, static_cast<uint32_t>(m_AnimationClips.size()));
  }
}
