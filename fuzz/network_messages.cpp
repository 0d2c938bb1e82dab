// The network manager's dispatch of received messages, as a server and as a client, with one
// synchronised view (scene ID 1, observing its transform) on the receiving side. Input: a byte whose low
// bit picks the receiver, then the packet's bytes, sent from the client's server address. Whatever
// arrives, the dispatch keeps its records sound: a server stays a server with player 0, a client's
// player list holds its server.
#include <cstdint>
#include <cstring>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

NetworkManager* gServer = nullptr;
NetworkManager* gClient = nullptr;
netkit::SystemAddress gServerAddress;

NetworkManager* NewManager() {
  auto* manager =
      static_cast<NetworkManager*>(ProduceObject(kClassIDNetworkManager, 0, kMemBaseObject, CreationMode::Register));
  manager->Reset();
  return manager;
}

void Deliver(NetworkManager& manager, const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  netkit::Packet packet;
  packet.data = bytes.data();
  packet.length = static_cast<uint32_t>(bytes.size());
  packet.systemAddress = gServerAddress;
  manager.ProcessForeignPacket(packet);
}

void AddView(NetworkManager& manager) {
  SetManagerInContext(kManagerSlotNetworkManager, &manager);
  GameObject* object = CreateGameObject("viewed");
  auto* view = static_cast<NetworkView*>(AddComponent(*object, kClassIDNetworkView, nullptr, nullptr));
  view->SetObserved(object->GetTransform());
  object->Activate();
  view->SetViewID(NetworkViewID::MakeSceneID(1));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartEngineForFuzzing();
  gServerAddress.FromString("127.0.0.1:4000");
  gServer = NewManager();
  gServer->InitializeServer(4, 0);
  AddView(*gServer);
  // A client made the way its handshake makes it: its connection accepted by the server address, then
  // the server's player ID message.
  gClient = NewManager();
  const uint8_t accepted[] = {netkit::kIDConnectionRequestAccepted};
  Deliver(*gClient, accepted, sizeof(accepted));
  const uint8_t init[] = {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 1, 0, 0, 0, 0};
  Deliver(*gClient, init, sizeof(init));
  AddView(*gClient);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  NetworkManager& receiver = (data[0] & 1) != 0 ? *gClient : *gServer;
  SetManagerInContext(kManagerSlotNetworkManager, &receiver);
  Deliver(receiver, data + 1, size - 1);
  FUZZ_CHECK(gServer->IsServer() && gServer->GetPlayerIndex() == 0);
  if (gClient->IsClient()) FUZZ_CHECK(!gClient->GetPlayers().empty());
  return 0;
}
