// What a master server sends a client: the bytes are one message, its first byte the identifier, handed
// to the client as from the master server (a host list 78, an identifier 200, a text 202, connection
// events, anything else); the bytes after the first are also read as a bare table. A redirect (201)
// would start a connection to the address it names, so its identifier goes to the table reader only.
// Whatever the bytes say, the table keeps to its bounds, every host has its fields, every address is
// a text no longer than its 16-byte entry, and the client stays unregistered.
#include <cstdint>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Platform/Net/NetDatabasePlugins.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"

namespace {

MasterServerInterface* gMaster = nullptr;

void ReadBareTable(const uint8_t* data, size_t size) {
  netkit::BitStream stream(data, size);
  netkit::DatabaseTable table;
  netkit::ReadTable(stream, table);
  FUZZ_CHECK(table.columns.size() <= netkit::kMaxTableColumns);
  FUZZ_CHECK(table.rows.size() <= netkit::kMaxTableRows);
  for (const netkit::DatabaseRow& row : table.rows) {
    FUZZ_CHECK(row.cells.empty() || row.cells.size() == table.columns.size());
    for (const netkit::DatabaseCell& cell : row.cells) {
      FUZZ_CHECK(cell.bytes.size() <= size && cell.text.size() <= size);
      FUZZ_CHECK(cell.empty || cell.type <= netkit::kColumnPointer);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartEngineForFuzzing();
  auto* network = static_cast<NetworkManager*>(
      ProduceObject(kClassIDNetworkManager, 0, kMemBaseObject, CreationMode::Register));
  network->Reset();
  network->SetDebugLevel(2);
  SetManagerInContext(kManagerSlotNetworkManager, network);
  gMaster = static_cast<MasterServerInterface*>(
      ProduceObject(kClassIDMasterServerInterface, 0, kMemBaseObject, CreationMode::Register));
  SetManagerInContext(kManagerSlotMasterServerInterface, gMaster);
  netkit::SystemAddress master;
  master.FromString("127.0.0.1:23466");
  gMaster->SetMasterServerAddress(master);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  if (size > 1) ReadBareTable(data + 1, size - 1);
  if (data[0] == kMasterServerRedirect) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  netkit::Packet packet;
  packet.systemAddress = gMaster->GetMasterServerAddress();
  packet.data = bytes.data();
  packet.length = static_cast<uint32_t>(bytes.size());
  packet.bitSize = packet.length * 8u;
  gMaster->HandleMessage(packet);
  FUZZ_CHECK(!gMaster->IsRegistered() && !gMaster->IsRegistrationPending());
  for (const HostData& host : gMaster->GetHostList()) {
    FUZZ_CHECK(host.port != 0 && host.gameType == gMaster->GetGameType());
    FUZZ_CHECK(host.IP.size() <= size / 16);
    for (const std::string& address : host.IP) FUZZ_CHECK(!address.empty() && address.size() <= 16);
  }
  return 0;
}
