#pragma once
// A controller's side of the behaviour messages as tests set it: the behaviour list, the description of
// which behaviours each state (or state machine) on each layer has, and whether the controller is ready.
#include <algorithm>
#include <vector>

#include "Runtime/Animation/Kinemo/BehaviourMessageRelay.h"

namespace kinemo_test {

class BehaviourSenderStandIn final : public kinemo::IStateMachineBehaviourSender {
 public:
  bool IsReady() const override { return ready; }
  bool HasBehaviours() const override { return !behaviours.empty(); }
  const int32_t* GetBehaviours(uint32_t& count) const override {
    count = static_cast<uint32_t>(behaviours.size());
    return behaviours.data();
  }
  const kinemo::StateMachineBehaviourVectorDescription& GetBehaviourVectorDescription() const override {
    return description;
  }

  // Appends the behaviours and lists them, in this order, under the key (ranges kept sorted).
  void List(const kinemo::StateKey& key, const std::vector<int32_t>& ids) {
    const kinemo::StateRange range{static_cast<uint32_t>(description.m_StateMachineBehaviourIndices.size()),
                                   static_cast<uint32_t>(ids.size())};
    for (int32_t id : ids) {
      description.m_StateMachineBehaviourIndices.push_back(static_cast<uint32_t>(behaviours.size()));
      behaviours.push_back(id);
    }
    auto& ranges = description.m_StateMachineBehaviourRanges;
    ranges.push_back({key, range});
    std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  }

  bool ready = true;
  std::vector<int32_t> behaviours;
  kinemo::StateMachineBehaviourVectorDescription description;
};

}  // namespace kinemo_test
