// State synchronisation: what a view sends at the manager's send rate (an initial state, 128, to players
// that have not seen the view, updates, 127, to the others) and how a received state is applied. The
// observed component decides what is packed: a Rigidbody, a Transform, or a script that packs itself.
#include <cstdio>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Network/NetworkBitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Physics/Rigidbody.h"


namespace {

// Packing and unpacking hand the stream the same deltas. This one also serves scales and both
// velocities.
constexpr float kPositionDelta = 1e-5f;
constexpr float kRotationDelta = 1e-4f;
// The legacy animation component; this engine registers no class under it.
constexpr int kClassIDLegacyAnimation = 111;

// kNone and kUnsupported both mean that no state is exchanged, but they are kept apart because
// Pack stays silent for a missing object and reports an unsupported one.
enum class ObservedKind { kNone, kRigidbody, kTransform, kAnimation, kScript, kUnsupported };

// The static casts in SerializeObserved rely on this answer, so a kind may be returned only for
// class IDs that really derive from the class it is cast to.
ObservedKind Classify(Object* observed) {
  if (observed == nullptr) return ObservedKind::kNone;
  const int classID = observed->GetClassID();
  if (IsDerivedFrom(classID, kClassIDRigidbody)) return ObservedKind::kRigidbody;
  if (IsDerivedFrom(classID, kClassIDTransform)) return ObservedKind::kTransform;
  if (classID == kClassIDLegacyAnimation) return ObservedKind::kAnimation;
  if (IsDerivedFrom(classID, kClassIDMonoBehaviour)) return ObservedKind::kScript;
  return ObservedKind::kUnsupported;
}

// One sequence of Serialize calls serves both directions: writing fills the state from physics
// beforehand, reading hands it to physics afterwards. The order of the four values is the wire
// format. Without a physics module nothing is exchanged.
bool SerializeRigidbodyState(Rigidbody& body, BitStream& stream) {
  IPhysics* physics = GetIPhysics();
  if (physics == nullptr) return false;
  RigidbodyState state{};
  if (stream.IsWriting()) physics->GetRigidbodyState(body, state);
  stream.Serialize(state.position, kPositionDelta);
  stream.Serialize(state.rotation, kRotationDelta);
  stream.Serialize(state.velocity, kPositionDelta);
  stream.Serialize(state.angularVelocity, kPositionDelta);
  if (stream.IsReading()) physics->SetRigidbodyState(body, state);
  return stream.IsWritten();
}

// The managed record handed with a script's state: the send time, the sender and the view.
struct ManagedMessageInfo {
  // The managed method gets this record by its address, so field order and sizes must follow the
  // managed struct: 8 bytes, then four fields of 4, 24 in all.
  double timestamp;
  int32_t sender;
  int32_t viewID;
  int32_t levelPrefix;
  int32_t type;
};

// Lets the script pack or read its own state: the same method runs in both directions and works on
// a managed object that wraps the native stream. An inactive object, a missing instance or a
// missing method gives false before anything is written.
bool SerializeScriptState(MonoBehaviour& script, BitStream& stream, NetworkMessageInfo& info) {
  GameObject* owner = script.GetGameObjectPtr();
  if (owner == nullptr || !owner->IsActive()) return false;
  ScriptingObjectPtr instance = script.GetInstance();
  if (instance == nullptr) return false;
  ScriptingMethodPtr method = script.GetMethod(kScriptMethodSerializeNetworkView);
  if (method == nullptr) return false;
  ScriptingClassPtr streamClass = GetCoreScriptingClasses().bitStream;
  if (streamClass == nullptr) return false;
  ScriptingObjectPtr managedStream = ScriptingObjectNew(streamClass);
  if (managedStream == nullptr) return false;
  auto* handle = reinterpret_cast<ScriptingHandleObject*>(managedStream);
  // Only borrowed: the stream is a local of Pack or Unpack and ends with them, which is why the
  // handle is cleared after the call.
  handle->nativeHandle = &stream;
  ManagedMessageInfo managedInfo{info.timestamp, info.sender, static_cast<int32_t>(info.viewID.m_ID),
                                 static_cast<int32_t>(info.viewID.m_LevelPrefix), info.viewID.m_Type};
  ScriptingInvocation invocation(method);
  invocation.target = instance;
  invocation.contextInstanceID = script.GetInstanceID();
  invocation.arguments.AddObject(managedStream);
  invocation.arguments.AddStruct(&managedInfo);
  // Two arguments are offered, and the count is then fitted to what the script's method declares.
  invocation.AdjustArgumentCountToMethod();
  ScriptingExceptionPtr exception = nullptr;
  // The exception is received here and not passed on, so the handle is cleared even when the
  // script threw. Whatever it wrote before that still counts in the result.
  invocation.Invoke(&exception);
  // A script that kept the stream gets the binding's null-pointer error on later use.
  handle->nativeHandle = nullptr;
  return stream.IsWritten();
}

}  // namespace

// Sends the local values, relative to the parent. UnpackTransformState must read the same three in
// the same order with the same deltas.
bool PackTransformState(Transform& transform, BitStream& stream) {
  Vector3f position = transform.GetLocalPosition();
  Quaternionf rotation = transform.GetLocalRotation();
  Vector3f scale = transform.GetLocalScale();
  stream.Serialize(position, kPositionDelta);
  stream.Serialize(rotation, kRotationDelta);
  stream.Serialize(scale, kPositionDelta);
  return stream.IsWritten();
}

bool UnpackTransformState(Transform& transform, BitStream& stream) {
  // A message cut short leaves the values it did not reach as the transform has them.
  Vector3f position = transform.GetLocalPosition();
  Quaternionf rotation = transform.GetLocalRotation();
  Vector3f scale = transform.GetLocalScale();
  stream.Serialize(position, kPositionDelta);
  stream.Serialize(rotation, kRotationDelta);
  stream.Serialize(scale, kPositionDelta);
  // Set in one call after all three are read, so the transform does not pass through a mix of old
  // and new values.
  transform.SetLocalPositionRotationScale(position, rotation, scale);
  return stream.IsWritten();
}

// Used for sending and receiving alike; the stream's mode decides the direction. The result
// matters to Pack, while Unpack ignores it.
bool NetworkView::SerializeObserved(BitStream& stream, NetworkMessageInfo& info) {
  Object* observed = m_Observed.Resolve();
  switch (Classify(observed)) {
    case ObservedKind::kRigidbody:
      return SerializeRigidbodyState(static_cast<Rigidbody&>(*observed), stream);
    case ObservedKind::kTransform:
      if (stream.IsWriting()) return PackTransformState(static_cast<Transform&>(*observed), stream);
      return UnpackTransformState(static_cast<Transform&>(*observed), stream);
    case ObservedKind::kAnimation:
      // No module installs the animation-state network interface: nothing is synchronised.
      return false;
    case ObservedKind::kScript:
      return SerializeScriptState(static_cast<MonoBehaviour&>(*observed), stream, info);
    default:
      return false;
  }
}

// Builds a whole message: timestamp marker, time, message ID, view ID, then the observed state. A
// previous image is the base for a delta, and newState, when given, collects the new one. False
// means that the stream holds a head but no state worth sending.
bool NetworkView::Pack(netkit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previous,
                       int32_t previousSize, uint8_t messageID) {
  Object* observed = m_Observed.Resolve();
  const ObservedKind kind = Classify(observed);
  stream.Reset();
  // The marker and the time come before the message ID, so the ID is not the first byte of the
  // message.
  stream.Write(static_cast<uint8_t>(netkit::kIDTimestamp));
  stream.Write(GetNetworkTime());
  stream.Write(messageID);
  m_ViewID.Write(stream);
  BitStream writer(stream, newState, previous, previousSize, false);
  if (kind == ObservedKind::kNone) return false;
  if (kind == ObservedKind::kUnsupported) {
    if (NetworkManager* manager = GetNetworkManagerPtr())
      manager->NetworkError("Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                            observed->GetClassName());
    return false;
  }
  NetworkMessageInfo info;
  info.viewID = m_ViewID;
  return SerializeObserved(writer, info);
}

// Sorts the players into those who already know the view and those who do not, then packs once for
// each group. With broadcast on, the target is the one address left out; with it off, the only one
// served.
void NetworkView::Send(const netkit::SystemAddress& target, bool broadcast) {
  NetworkManager* manager = GetNetworkManagerPtr();
  if (manager == nullptr || manager->GetPeer() == nullptr) return;
  // The two lists below point into this copy, so they stay valid even if the manager's own list
  // changes during the sends.
  const std::vector<PlayerTable> players = manager->GetPlayers();
  std::vector<const PlayerTable*> updates;
  std::vector<const PlayerTable*> initials;
  for (const PlayerTable& player : players) {
    const bool addressOk = broadcast ? player.playerAddress != target : player.playerAddress == target;
    // A client skips the address and group tests: each player in its list qualifies.
    const bool qualifies = manager->IsClient() || (addressOk && manager->MaySendToPlayer(player.playerAddress, m_Group));
    if (!qualifies) continue;
    if (!CheckScope(player.initIndex)) continue;
    if (GetInitialStateSent(player.initIndex)) {
      updates.push_back(&player);
    } else {
      initials.push_back(&player);
      SetInitialStateSent(player.initIndex, true);
    }
  }
  netkit::Peer& peer = *manager->GetPeer();
  netkit::BitStream stream;
  const bool delta = m_StateSynchronization == kSyncReliableDelta;
  if (!updates.empty()) {
    std::vector<uint8_t> newState;
    newState.reserve(m_LastSentState.size());
    // Packed once for all of these players, against one shared image. That works only because each
    // of them has received the same states so far.
    const bool written = Pack(stream, delta ? &newState : nullptr, m_LastSentState.data(),
                              static_cast<int32_t>(m_LastSentState.size()), kStateUpdate);
    if (written) {
      // A delta builds on the one before it, so none may be lost or reordered. Without deltas each
      // message carries the whole state and a lost one is made good by the next.
      const int reliability = delta ? netkit::kReliableOrdered : netkit::kUnreliableSequenced;
      bool allSent = true;
      for (const PlayerTable* player : updates) {
        if (!peer.Send(stream, netkit::kHighPriority, reliability, 0, player->playerAddress, false)) {
          manager->NetworkError("Failed to send state update");
          allSent = false;
        }
      }
      manager->NetworkFull("Sending generic state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                           m_ViewID.ToString().c_str());
      // A refused send keeps the last sent image: a player that missed the changes gets them again
      // against it, where taking the new image would leave that player behind for good.
      if (allSent) m_LastSentState.swap(newState);
    }
  }
  if (!initials.empty()) {
    std::vector<uint8_t> newState;
    newState.reserve(m_LastSentState.size());
    // Packed with no previous image, so the full state goes out. The result is not consulted: the
    // message is sent even if nothing was written, because a receiver in delta mode ignores
    // updates until an initial state has arrived.
    Pack(stream, delta ? &newState : nullptr, nullptr, 0, kInitialState);
    for (const PlayerTable* player : initials)
      if (!peer.Send(stream, netkit::kHighPriority, netkit::kReliableOrdered, 0, player->playerAddress, false))
        manager->NetworkError("Failed to send initial update");
    manager->NetworkFull("Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcast ? "on" : "off",
                         m_ViewID.ToString().c_str());
    // The image the new players now hold becomes the base of the next delta.
    m_LastSentState.swap(newState);
  }
}

void NetworkView::Unpack(netkit::BitStream& stream, NetworkMessageInfo& info, uint8_t messageID) {
  NetworkManager* manager = GetNetworkManagerPtr();
  if (messageID == kInitialState) {
    m_HasReceivedInitialState = true;
    // The sender packed this state without a previous image, so the old one must go, or the values
    // would be read against a base the sender did not use.
    m_LastReceivedState.clear();
  } else if (m_StateSynchronization == kSyncReliableDelta && !m_HasReceivedInitialState) {
    if (manager != nullptr)
      manager->NetworkError(
          "Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
          m_ViewID.ToString().c_str());
    // A delta has no base before the initial state. The other modes carry whole states and are
    // applied even if the initial one never came.
    return;
  }
  const bool delta = m_StateSynchronization == kSyncReliableDelta;
  // Collects the state as it is read, in delta mode only; in the other modes it stays empty.
  std::vector<uint8_t> newState;
  newState.reserve(m_LastReceivedState.size());
  BitStream reader(stream, delta ? &newState : nullptr, m_LastReceivedState.data(),
                   static_cast<int32_t>(m_LastReceivedState.size()), true);
  Object* observed = m_Observed.Resolve();
  const ObservedKind kind = Classify(observed);
  if (kind == ObservedKind::kUnsupported) {
    ORVEX_LOG_ERROR_OBJECT(
        "Network View synchronization error. Received packet but the observed class is not supported as a "
        "synchronization type",
        GetInstanceID());
  } else if (kind == ObservedKind::kNone) {
    ORVEX_LOG_ERROR_OBJECT(
        "Receiving state for an object whose network view exists but the observed object no longer exists",
        GetInstanceID());
  } else {
    SerializeObserved(reader, info);
  }
  if (manager != nullptr) manager->NetworkFull("Received state update for view ID %s\n", m_ViewID.ToString().c_str());
  // The counterpart of the sender's last sent image. Both ends must move to the new image with the
  // same message, or the next delta would be read against the wrong values.
  m_LastReceivedState.swap(newState);
}
