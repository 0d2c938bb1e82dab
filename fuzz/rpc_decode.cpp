// Remote procedure calls as they arrive. The first byte's low three bits give a count of parameter
// types, one byte each after it (the low four bits a kind, bit 4 an array of it), and bit 3 picks the
// reader: clear, the rest is the argument bits, read by those types; set, the rest is a whole call's
// payload (view ID, mode, target, arguments) received by a server from one of its players, which
// relays, keeps or drops it. Whatever the bytes say, every type gets its value, no array holds more
// than the bytes did, and the server keeps its records: a server with player 0, its player in place.
#include <cstdint>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPCArguments.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"

namespace {

constexpr uint8_t kKindCount = static_cast<uint8_t>(RPCArgumentKind::kMessageInfo) + 1;

NetworkManager* gServer = nullptr;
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

void ReceiveCall(const uint8_t* data, size_t size) {
  netkit::RPCParameters call;
  call.input = data;
  call.numberOfBitsOfData = static_cast<uint32_t>(size * 8);
  call.sender = gPlayerAddress;
  call.remoteTimestamp = 1000;
  call.functionName = "Kick";
  gServer->ReceiveRPC(call);
  // What the call left in the buffer goes, so that the runs stay alike.
  gServer->RemoveRPCs(-1, kUnassignedViewID, ~0u);
  FUZZ_CHECK(gServer->IsServer() && gServer->GetPlayerIndex() == 0);
  FUZZ_CHECK(gServer->GetPlayers().size() == 1 && gServer->GetPlayers()[0].playerAddress == gPlayerAddress);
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
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t count = data[0] & 7u;
  if (size < 1 + count) return 0;
  if ((data[0] & 8u) != 0) {
    ReceiveCall(data + 1 + count, size - 1 - count);
    return 0;
  }
  std::vector<RPCArgumentType> types(count);
  for (size_t i = 0; i < count; ++i) {
    types[i].kind = static_cast<RPCArgumentKind>((data[1 + i] & 15u) % kKindCount);
    types[i].array = (data[1 + i] & 16u) != 0;
  }
  ReadArguments(types, data + 1 + count, size - 1 - count);
  return 0;
}
