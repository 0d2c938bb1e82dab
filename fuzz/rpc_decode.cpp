// Remote procedure calls as they arrive. The first byte's low three bits give a count of parameter
// types, one byte each after it (the low four bits a kind, bit 4 an array of it); bits 3-4 pick the
// reader: 0, the rest is the argument bits, read by those types; 1, the rest is a whole call's payload
// (view ID, mode, target, arguments) received by a server from one of its players, which relays, keeps
// or drops it; 2, the rest is an instantiate payload (group, asset, component, place, view IDs) for the
// server's one prefab; 3, the rest is the manager's own call given by bit 5: a destroy (view ID) or a
// delivered view-ID batch. Whatever the bytes say, every type gets its value, no array holds more than
// the bytes did, an instance is whole, and the server keeps its records: a server with player 0, its
// player in place.
#include <cstdint>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPCArguments.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

constexpr uint8_t kKindCount = static_cast<uint8_t>(RPCArgumentKind::kMessageInfo) + 1;

NetworkManager* gServer = nullptr;
NetworkView* gView = nullptr;
netkit::SystemAddress gPlayerAddress;

void ReadArguments(const std::vector<RPCArgumentType>& types, const uint8_t* data, size_t size) {
  netkit::BitStream stream(data, size);
  std::vector<RPCArgumentValue> values;
  ReadRPCArguments(types, stream, values);
  FUZZ_CHECK(values.size() == types.size());
  for (size_t i = 0; i < types.size(); ++i) {
    FUZZ_CHECK(values[i].count >= 0);
    FUZZ_CHECK(values[i].elements.size() <= size);
    if (types[i].array && !values[i].elements.empty())
      FUZZ_CHECK(values[i].elements.size() ==
                 static_cast<size_t>(values[i].count) * static_cast<size_t>(RPCArrayElementSize(types[i].kind)));
    FUZZ_CHECK(values[i].text.size() < 4096);
  }
}

void CheckServer() {
  FUZZ_CHECK(gServer->IsServer() && gServer->GetPlayerIndex() == 0);
  FUZZ_CHECK(gServer->GetPlayers().size() == 1 && gServer->GetPlayers()[0].playerAddress == gPlayerAddress);
}

netkit::RPCParameters CallOf(const uint8_t* data, size_t size, const char* name) {
  netkit::RPCParameters call;
  call.input = data;
  call.numberOfBitsOfData = static_cast<uint32_t>(size * 8);
  call.sender = gPlayerAddress;
  call.remoteTimestamp = 1000;
  call.functionName = name;
  return call;
}

void Instantiate(const uint8_t* data, size_t size) {
  netkit::BitStream payload(data, size);
  if (Object* made = gServer->Instantiate(payload, gPlayerAddress, 1000)) {
    GameObject* object = made->GetClassID() == kClassIDGameObject ? static_cast<GameObject*>(made)
                                                                   : static_cast<Component*>(made)->GetGameObjectPtr();
    FUZZ_CHECK(object != nullptr && object->GetTransform() != nullptr);
    DestroyGameObjectHierarchy(*object);
  }
  CheckServer();
}

void ManagerCall(bool destroy, const uint8_t* data, size_t size) {
  if (destroy)
    gServer->RPCNetworkDestroy(CallOf(data, size, kRPCNetworkDestroyName));
  else
    gServer->RPCReceiveViewIDBatch(CallOf(data, size, kRPCReceiveViewIDBatchName));
  CheckServer();
  FUZZ_CHECK(gServer->GetRPCBuffer().empty());
  // A destroy of the server's view only queued its game object's end and switched the view off: on
  // again, the next input finds the same server.
  gView->SetEnabled(true);
}

void ReceiveCall(const uint8_t* data, size_t size) {
  gServer->ReceiveRPC(CallOf(data, size, "Kick"));
  // What the call left in the buffer goes, so that the runs stay alike.
  gServer->RemoveRPCs(-1, kUnassignedViewID, ~0u);
  CheckServer();
  FUZZ_CHECK(gServer->GetRPCBuffer().empty());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartEngineForFuzzing();
  gServer = static_cast<NetworkManager*>(
      ProduceObject(kClassIDNetworkManager, 0, kMemBaseObject, CreationMode::Register));
  gServer->Reset();
  SetManagerInContext(kManagerSlotNetworkManager, gServer);
  gServer->InitializeServer(4, 0);
  // A player the server knows, though no connection stands behind it: every send to it is refused.
  gPlayerAddress.FromString("127.0.0.1:4000");
  PlayerTable player;
  player.playerIndex = 1;
  player.playerAddress = gPlayerAddress;
  gServer->GetPlayersForChange().push_back(player);
  GameObject* object = CreateGameObject("viewed");
  auto* view = static_cast<NetworkView*>(AddComponent(*object, kClassIDNetworkView, nullptr, nullptr));
  view->SetStateSynchronization(kSyncOff);
  object->Activate();
  view->SetViewID(NetworkViewID::MakeSceneID(1));
  gView = view;
  // A destroy goes through the delayed-call queue, which no frame here runs.
  SetManagerInContext(kManagerSlotDelayedCallManager,
                      ProduceObject(kClassIDDelayedCallManager, 0, kMemBaseObject, CreationMode::Register));
  // The one prefab: a root and a child with a view each, inactive as an asset is; its asset GUID ends
  // in 5.
  GameObject* prefab = CreateGameObject("prefab");
  GameObject* child = CreateGameObject("child");
  child->GetTransform()->SetParent(prefab->GetTransform(), false);
  for (GameObject* part : {prefab, child})
    static_cast<NetworkView*>(AddComponent(*part, kClassIDNetworkView, nullptr, nullptr))->SetStateSynchronization(kSyncOff);
  NetworkAssetGUID guid;
  guid.data[3] = 5;
  gServer->GetAssetToPrefabForChange()[guid] = PPtr<GameObject>(prefab);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t count = data[0] & 7u;
  if (size < 1 + count) return 0;
  const uint8_t* rest = data + 1 + count;
  const size_t left = size - 1 - count;
  switch ((data[0] >> 3) & 3u) {
    case 1:
      ReceiveCall(rest, left);
      return 0;
    case 2:
      Instantiate(rest, left);
      return 0;
    case 3:
      ManagerCall((data[0] & 32u) != 0, rest, left);
      return 0;
    default:
      break;
  }
  std::vector<RPCArgumentType> types(count);
  for (size_t i = 0; i < count; ++i) {
    types[i].kind = static_cast<RPCArgumentKind>((data[1 + i] & 15u) % kKindCount);
    types[i].array = (data[1 + i] & 16u) != 0;
  }
  ReadArguments(types, data + 1 + count, size - 1 - count);
  return 0;
}
