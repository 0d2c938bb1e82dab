/*
 * Passes animator state events on to the script behaviours attached to a state or state machine.
 * The two send functions pack the arguments and build a key from the state and layer;
 * DeliverBehaviourMessage finds the key's range of behaviours and invokes the matching method on
 * each. A script can change the relay while it runs, so the walk checks before each step that the
 * relay is ready and its generation unchanged.
 */
#include "Runtime/Animation/Kinemo/BehaviourMessageRelay.h"

#include <algorithm>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace kinemo {

int BehaviourMessageMethodSlot(uint32_t messageID) {
  // The slot is the number access.Method looks a method up by; -1 makes DeliverBehaviourMessage
  // log the ID and skip the behaviour.
  switch (messageID) {
    case kOnStateEnter: return 21;
    case kOnStateExit: return 22;
    case kOnStateUpdate: return 23;
    case kOnStateMove: return 24;
    case kOnStateIK: return 25;
    case kOnStateMachineEnter: return 26;
    case kOnStateMachineExit: return 27;
    default: return -1;
  }
}

StateRange FindStateRange(const StateMachineBehaviourVectorDescription& description, const StateKey& key) {
  const auto& ranges = description.m_StateMachineBehaviourRanges;
  // Binary search: the ranges must be sorted ascending by key, or a key that exists can be missed.
  // For an absent key lower_bound gives the next larger entry, which the equality test below
  // rejects.
  const auto it = std::lower_bound(ranges.begin(), ranges.end(), key,
                                   [](const StateKeyRange& entry, const StateKey& k) { return entry.key < k; });
  if (it == ranges.end() || !(it->key == key)) return {};
  return it->range;
}

bool SendStateMessage(BehaviourMessageRelay& relay, BehaviourScriptAccess& access, const AnimatorStateInfo& info,
                      int32_t layerIndex, uint32_t messageID) {
  BehaviourArguments arguments;
  arguments.AddObject(access.ManagedObjectOf(relay.owner));
  arguments.AddStateInfo(&info);
  arguments.AddInt(layerIndex);
  const StateKey key{static_cast<uint32_t>(info.m_FullPath), layerIndex};
  return DeliverBehaviourMessage(relay, access, key, arguments, messageID, true);
}

bool SendStateMachineMessage(BehaviourMessageRelay& relay, BehaviourScriptAccess& access, uint32_t stateMachineID,
                             int32_t layerIndex, uint32_t messageID) {
  BehaviourArguments arguments;
  arguments.AddObject(access.ManagedObjectOf(relay.owner));
  // The script gets the state machine's ID but not the layer, which serves only in the key.
  arguments.AddInt(static_cast<int32_t>(stateMachineID));
  return DeliverBehaviourMessage(relay, access, StateKey{stateMachineID, layerIndex}, arguments, messageID, false);
}

bool DeliverBehaviourMessage(BehaviourMessageRelay& relay, BehaviourScriptAccess& access, const StateKey& key,
                             const BehaviourArguments& arguments, uint32_t messageID, bool isStateMessage) {
  uint32_t behaviourCount = 0;
  const int32_t* behaviours = relay.sender->GetBehaviours(behaviourCount);
  const StateMachineBehaviourVectorDescription& description = relay.sender->GetBehaviourVectorDescription();
  const StateRange range = FindStateRange(description, key);
  bool delivered = false;
  const uint32_t generation = relay.generation;
  for (uint32_t i = range.m_StartIndex; i < range.m_StartIndex + range.m_Count; ++i) {
    // A behaviour may have torn the controller down, or rebuilt it: the list walked is then gone.
    if (!relay.IsReady() || relay.generation != generation) return delivered;
    if (i >= description.m_StateMachineBehaviourIndices.size()) break;
    // There are two lookups: a range starting at 4 with count 2 reads entries 4 and 5 of this
    // list, and their values are the positions in behaviours.
    const uint32_t index = description.m_StateMachineBehaviourIndices[i];
    if (index >= behaviourCount) continue;
    BehaviourScriptAccess::Behaviour behaviour;
    if (!access.Resolve(behaviours[index], behaviour)) continue;
    const int slot = BehaviourMessageMethodSlot(messageID);
    if (slot < 0) {
      ORVEX_LOG_WARNING_OBJECT(FormatString("Unknow Message ID: %x", messageID).c_str(), relay.ownerInstanceID);
      continue;
    }
    int parameterCount = 0;
    const void* method = access.Method(behaviour, slot, parameterCount);
    if (method == nullptr) continue;
    // Each call gets its own copy: what one appends is never seen by the next.
    BehaviourArguments call = arguments;
    // State messages already carry three arguments and state machine messages two, so a method
    // with exactly one parameter more also receives the controller.
    if ((isStateMessage && parameterCount == 4) || (!isStateMessage && parameterCount == 3))
      call.AddObject(access.ManagedObjectOf(relay.controllerHandle));
    if (access.Invoke(behaviour, method, call)) delivered = true;
  }
  return delivered;
}

}  // namespace kinemo
