// The manager's own remote calls: a client asks the server for another batch of view IDs and gets it,
// and a prefab's instance is created, or a view's game object destroyed, on every peer. The calls'
// payloads are read with the engine's bit stream in reading mode, without a delta state.
#include <vector>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Network/NetworkBitStream.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/CloneObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

constexpr uint8_t kInstantiateChannel = 0;
// The index value that asks for the whole game object, which leaves 0 to 254 for single
// components.
constexpr uint8_t kWholePrefab = 255;

// Logs whatever the debug level is, unlike NetworkError.
void LogInstantiateError(const char* text) {
  ReportLogMessage(text, 0, __FILE__, __LINE__, kLogModeError, 0, 0, nullptr);
}

// Copies the call's bits into a stream of its own, which a handler can read, rewind and pass on
// without touching the call.
netkit::BitStream PayloadOf(const netkit::RPCParameters& call) {
  netkit::BitStream stream;
  stream.WriteBits(call.input, call.numberOfBitsOfData, false);
  return stream;
}

}  // namespace

// The callbacks capture this manager, so the peer must be destroyed no later than the manager is.
// Without a peer nothing is registered.
void NetworkManager::RegisterManagerRPCs() {
  if (m_Peer == nullptr) return;
  m_Peer->RegisterRPC(kRPCRequestViewIDBatchName, [this](const netkit::RPCParameters& call) { RPCRequestViewIDBatch(call); });
  m_Peer->RegisterRPC(kRPCReceiveViewIDBatchName, [this](const netkit::RPCParameters& call) { RPCReceiveViewIDBatch(call); });
  m_Peer->RegisterRPC(kRPCNetworkInstantiateName, [this](const netkit::RPCParameters& call) { RPCNetworkInstantiate(call); });
  m_Peer->RegisterRPC(kRPCNetworkDestroyName, [this](const netkit::RPCParameters& call) { RPCNetworkDestroy(call); });
}

void NetworkManager::RPCRequestViewIDBatch(const netkit::RPCParameters& call) {
  const int32_t player = GetPlayerIndexForAddress(call.sender);
  // Only a server hands out batches: on a client the allocator's owners are not its to give.
  if (player == -1 || m_PeerType != kServer) {
    NetworkError("Failed to send RPC batch to because he is not in the player list!");
    return;
  }
  const int32_t batch = m_ViewIDAllocator.AllocateBatch(player);
  netkit::BitStream answer;
  answer.Write(batch);
  if (m_Peer->CallRPC(kRPCReceiveViewIDBatchName, answer.GetData(), answer.GetNumberOfBitsUsed(), netkit::kHighPriority,
                      netkit::kReliableOrdered, kInstantiateChannel, call.sender, false, nullptr))
    NetworkFull("Sent batch %d of size %d to %d\n", batch, m_ViewIDAllocator.GetBatchSize(), player);
  else
    NetworkError("Failed to send RPC batch to client!");
}

// Takes a batch only from the server this peer joined. Batch 0 is valid; a negative number or a
// message too short to hold one is refused.
void NetworkManager::RPCReceiveViewIDBatch(const netkit::RPCParameters& call) {
  netkit::BitStream stream = PayloadOf(call);
  int32_t batch = 0;
  if (!stream.Read(batch) || call.sender != m_ServerAddress || batch < 0) {
    NetworkError("Failed receiving RPC batch index");
    return;
  }
  m_ViewIDAllocator.AddRequestedBatch(batch);
}

// Reads the group ahead of the rest, so that a call from an unknown player or in a closed group is
// dropped before anything is created or relayed.
void NetworkManager::RPCNetworkInstantiate(const netkit::RPCParameters& call) {
  netkit::BitStream stream = PayloadOf(call);
  int32_t group = 0;
  stream.Read(group);
  if (!MayReceiveFromPlayer(call.sender, group)) {
    NetworkInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
    return;
  }
  // Instantiate reads the group again as its first field, and the relay needs the whole payload,
  // hence a rewind before each.
  stream.ResetReadPointer();
  Instantiate(stream, call.sender, call.remoteTimestamp);
  stream.ResetReadPointer();
  PerformRPCRelay(call.functionName, kRPCTargetAll | kRPCBuffered, kUnassignedViewID, static_cast<uint32_t>(group),
                  call.remoteTimestamp, call.sender, stream);
}

// The payload must stand at its start. Its fields carry no tags and are read in a fixed order:
// group, asset GUID words, component index, position, rotation, ID count, then the IDs. Returns
// the clone, or null when the prefab or component cannot be found or the cloning fails.
Object* NetworkManager::Instantiate(netkit::BitStream& payload, const netkit::SystemAddress& sender, uint64_t sendTime) {
  ::BitStream reader(payload, true);
  int32_t group = 0;
  NetworkAssetGUID guid;
  char componentIndex = 0;
  Vector3f position;
  Quaternionf rotation;
  int32_t count = 0;
  reader.Serialize(group);
  for (uint32_t& word : guid.data) {
    int32_t value = 0;
    reader.Serialize(value);
    word = static_cast<uint32_t>(value);
  }
  reader.Serialize(componentIndex);
  reader.Serialize(position, 0.0f);
  reader.Serialize(rotation, 0.0f);
  reader.Serialize(count);
  // The count comes from the network: only the IDs the payload can hold (each takes at least 16 bits)
  // are read; the rest come out as the zero ID.
  const uint32_t readable = payload.GetNumberOfUnreadBits() / 16;
  // With a count of 5 and 40 unread bits, 40 / 16 = 2 IDs are read. A count of zero or less reads
  // none.
  std::vector<NetworkViewID> ids(count > 0 ? (static_cast<uint32_t>(count) < readable ? count : readable) : 0);
  for (NetworkViewID& id : ids) reader.Serialize(id);

  const auto found = m_AssetToPrefab.find(guid);
  if (found == m_AssetToPrefab.end()) {
    NetworkError("Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
    return nullptr;
  }
  Object* resolved = found->second.Resolve();
  GameObject* prefab = resolved != nullptr && resolved->GetClassID() == kClassIDGameObject
                           ? static_cast<GameObject*>(resolved)
                           : nullptr;
  if (prefab == nullptr) {
    NetworkError("Network.Instantiate sent component but found asset is not a prefab.");
    return nullptr;
  }
  Object* source = prefab;
  // The cast makes the index unsigned whatever the sign of char, so a byte of 255 matches
  // kWholePrefab and does not become -1.
  const uint8_t index = static_cast<uint8_t>(componentIndex);
  if (index != kWholePrefab) {
    if (index >= prefab->GetComponentCount()) {
      NetworkError("Network.Instantiate component index is out of bounds.");
      return nullptr;
    }
    source = &prefab->GetComponentAtIndex(index);
  }
  TempRemapTable table;
  Object* clone = InstantiateObjectWithTable(source, position, rotation, table);
  if (clone == nullptr) return nullptr;
  // A component source yields a component clone, so the game object is fetched from it before the
  // hierarchy is walked.
  GameObject* cloneObject = clone->GetClassID() == kClassIDGameObject ? static_cast<GameObject*>(clone)
                                                                       : static_cast<Component*>(clone)->GetGameObjectPtr();
  Transform* root = cloneObject != nullptr ? cloneObject->GetTransform() : nullptr;
  if (root != nullptr) {
    const NetworkViewID* cursor = ids.data();
    // Starts from the announced count, not from the IDs read. Afterwards 0 means a match: 3 IDs
    // for 2 views leave 1, and 2 IDs for 3 views end at -1.
    int32_t left = count;
    AssignNetworkViewIDs(*root, cursor, ids.data() + ids.size(), left, true);
    if (left != 0)
      LogInstantiateError("Network.Instantiate received non-matching number of view id's as contained in prefab");
  }
  // The clones wake after their views have received IDs, and OnNetworkInstantiate follows last,
  // when the objects are both identified and awake.
  AwakeClones(table);
  if (root != nullptr) CallOnNetworkInstantiate(*root, sendTime, sender);
  return clone;
}

// Walks depth first, an object's own components before its children, so sender and receiver pair
// IDs with views alike as long as their prefabs match. With assign false it just adds the views to
// count and leaves the cursor alone.
void AssignNetworkViewIDs(Transform& transform, const NetworkViewID*& cursor, const NetworkViewID* end, int32_t& count,
                          bool assign) {
  GameObject* object = transform.GetGameObjectPtr();
  if (object == nullptr) return;
  for (int i = 0; i < object->GetComponentCount(); ++i) {
    if (!IsDerivedFrom(object->GetComponentClassIDAtIndex(i), kClassIDNetworkView)) continue;
    if (!assign) {
      ++count;
      continue;
    }
    // More views than IDs: -1 marks the mismatch and makes the callers up the recursion stop too.
    if (count <= 0) {
      count = -1;
      return;
    }
    auto& view = static_cast<NetworkView&>(object->GetComponentAtIndex(i));
    // Views past the IDs actually read become unassigned but still use up the count.
    view.SetViewID(cursor < end ? *cursor : kUnassignedViewID);
    ++cursor;
    --count;
  }
  for (int i = 0; i < transform.GetChildCount(); ++i) {
    AssignNetworkViewIDs(transform.GetChild(i), cursor, end, count, assign);
    if (assign && count < 0) return;
  }
}

void NetworkManager::RPCNetworkDestroy(const netkit::RPCParameters& call) {
  netkit::BitStream stream = PayloadOf(call);
  NetworkViewID id;
  id.Read(stream);
  NetworkFull("Network destroying view ID '%s'", id.ToString().c_str());
  // The group is copied out while the view exists, since the view goes with its game object. If no
  // view is found it stays 0, and a server still passes the call on under that group.
  int32_t group = 0;
  if (NetworkView* view = ViewIDToNetworkView(id)) {
    group = view->GetGroup();
    if (GameObject* object = view->GetGameObjectPtr()) DestroyObjectFromScripting(object->GetInstanceID(), 0.0f);
  } else {
    NetworkError("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                 id.ToString().c_str());
  }
  stream.ResetReadPointer();
  if (m_PeerType == kServer)
    BroadcastRPC(kRPCNetworkDestroyName, stream, netkit::kHighPriority, call.sender, nullptr,
                 static_cast<uint32_t>(group));
}
