#pragma once
// Delivery of the state machine behaviour messages: when a controller's state machines enter, update,
// leave or move a state (or enter or leave a sub-state machine), the matching method runs on every
// behaviour attached to it, in the order the controller lists them. The controller playable exposes its
// behaviours through IStateMachineBehaviourSender; the scripting side (resolving behaviours, their methods
// and the invocation) comes through BehaviourScriptAccess, which the animation module supplies over the
// scripting core. Main thread only: delivery calls scripts.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

namespace kinemo {

// One bit each; a delivery carries exactly one.
enum BehaviourMessageID : uint32_t {
  kOnStateEnter = 1,
  kOnStateExit = 2,
  kOnStateUpdate = 4,
  kOnStateMove = 8,
  kOnStateIK = 16,
  kOnStateMachineEnter = 32,
  kOnStateMachineExit = 64,
};

// The script method table slot of a message (21 to 27), -1 for any other ID.
int BehaviourMessageMethodSlot(uint32_t messageID);

// Nine 32-bit fields, passed to scripts by value.
struct AnimatorStateInfo {
  int32_t m_Name;
  int32_t m_Path;
  int32_t m_FullPath;
  float m_NormalizedTime;
  float m_Length;
  float m_Speed;
  float m_SpeedMultiplier;
  int32_t m_Tag;
  int32_t m_Loop;
};
static_assert(sizeof(AnimatorStateInfo) == 36);

struct StateKey {
  uint32_t m_StateID = 0;
  int32_t m_LayerIndex = 0;
  // IDs unsigned, then layers signed.
  bool operator<(const StateKey& other) const {
    return m_StateID != other.m_StateID ? m_StateID < other.m_StateID : m_LayerIndex < other.m_LayerIndex;
  }
  bool operator==(const StateKey&) const = default;
};

struct StateRange {
  uint32_t m_StartIndex = 0;
  uint32_t m_Count = 0;
};

struct StateKeyRange {
  StateKey key;
  StateRange range;
};

struct StateMachineBehaviourVectorDescription {
  dynamic_array<StateKeyRange> m_StateMachineBehaviourRanges{kMemAnimation};  // sorted by key
  dynamic_array<uint32_t> m_StateMachineBehaviourIndices{kMemAnimation};
};

// The range of the key, (0, 0) when the description has none.
StateRange FindStateRange(const StateMachineBehaviourVectorDescription& description, const StateKey& key);

class IStateMachineBehaviourSender {
 public:
  // False once the controller playable no longer holds its controller memory: delivery stops.
  virtual bool IsReady() const = 0;
  virtual bool HasBehaviours() const = 0;
  // Instance IDs of the controller's behaviour objects.
  virtual const int32_t* GetBehaviours(uint32_t& count) const = 0;
  virtual const StateMachineBehaviourVectorDescription& GetBehaviourVectorDescription() const = 0;

 protected:
  ~IStateMachineBehaviourSender() = default;
};

// The arguments of one call: the owner's managed object, then either the state info and the layer index
// (state messages) or the state machine ID, then possibly the controller.
struct BehaviourArguments {
  enum Kind : uint8_t { kObject, kStateInfo, kInt };
  struct Argument {
    Kind kind;
    const void* object;  // kObject: a managed object; kStateInfo: the AnimatorStateInfo
    int32_t number;      // kInt
  };
  Argument values[4];
  int count = 0;

  void AddObject(const void* object) { values[count++] = {kObject, object, 0}; }
  void AddStateInfo(const AnimatorStateInfo* info) { values[count++] = {kStateInfo, info, 0}; }
  void AddInt(int32_t number) { values[count++] = {kInt, nullptr, number}; }
};

class BehaviourScriptAccess {
 public:
  struct Behaviour {
    const void* instance = nullptr;   // the behaviour's managed instance
    int32_t managedInstanceID = 0;    // the context of its exceptions
    const void* script = nullptr;     // what Method looks in
  };
  // The loaded behaviour of the instance ID (loading it if needed); false when it is missing, has no
  // managed instance or is disabled.
  virtual bool Resolve(int32_t instanceID, Behaviour& behaviour) = 0;
  // The behaviour script's method of the slot with its parameter count; null when the script has none.
  virtual const void* Method(const Behaviour& behaviour, int slot, int& parameterCount) = 0;
  // Runs the method; false when it raised a managed exception, which this logs with the behaviour's
  // managed instance ID.
  virtual bool Invoke(const Behaviour& behaviour, const void* method, const BehaviourArguments& arguments) = 0;
  // The managed objects of the relay's owner and of the controller playable.
  virtual const void* ManagedObjectOf(const void* engineObject) = 0;

 protected:
  ~BehaviourScriptAccess() = default;
};

struct BehaviourMessageRelay {
  explicit BehaviourMessageRelay(IStateMachineBehaviourSender* sender) : sender(sender) {}
  bool IsReady() const { return sender->IsReady(); }

  const void* owner = nullptr;           // the Animator
  int32_t ownerInstanceID = 0;           // context of the relay's warnings
  const void* controllerHandle = nullptr;  // the controller playable
  IStateMachineBehaviourSender* sender;
  // Moves each time the sender releases its records. A callback may release them and the sender build
  // them again before it returns (a rebind): the sender is then ready, but what the caller was walking
  // is gone.
  uint32_t generation = 0;
};

// True when at least one behaviour method ran to its end without a managed exception.
bool SendStateMessage(BehaviourMessageRelay& relay, BehaviourScriptAccess& access, const AnimatorStateInfo& info,
                      int32_t layerIndex, uint32_t messageID);
bool SendStateMachineMessage(BehaviourMessageRelay& relay, BehaviourScriptAccess& access, uint32_t stateMachineID,
                             int32_t layerIndex, uint32_t messageID);
bool DeliverBehaviourMessage(BehaviourMessageRelay& relay, BehaviourScriptAccess& access, const StateKey& key,
                             const BehaviourArguments& arguments, uint32_t messageID, bool isStateMessage);

}  // namespace kinemo
