#pragma once
// The global manager that talks to a master server (manager slot 14): a server registers its host (game
// type, name, player counts, addresses, port, comment) as a row of the game type's table and keeps it
// current; a client asks for the rows of a game type. Registration and updates go through the network
// manager's peer with a table client on it; queries through a second peer of this manager's own, up
// only while queries come. The network manager hands packets from the master server's address here;
// the player loop calls the update after the network manager's. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Net/NetDatabasePlugins.h"
#include "Platform/Net/NetPeer.h"
#include "Runtime/Objects/GameManager.h"

// One host of a query reply.
struct HostData {
  int32_t useNat = 0;
  std::string gameType;
  std::string gameName;
  int32_t connectedPlayers = 0;
  int32_t playerLimit = 0;
  std::vector<std::string> IP;
  int32_t port = 0;
  bool passwordProtected = false;
  std::string comment;
  std::string guid;
};

// The codes of OnMasterServerEvent.
enum MasterServerEvent : int32_t {
  kRegistrationFailedGameType = 0,
  kRegistrationFailedGameName = 1,
  kRegistrationFailedNoServer = 2,
  kRegistrationSucceeded = 3,
  kHostListReceived = 4,
};

// The master server's own messages.
enum MasterServerMessageID : uint8_t {
  kMasterServerIdentifier = 200,
  kMasterServerRedirect = 201,
  kMasterServerText = 202,
};

inline constexpr uint16_t kDefaultMasterServerPort = 23466;
inline constexpr int kHostCellCount = 8;

class MasterServerInterface : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDMasterServerInterface;

  MasterServerInterface(MemLabel label, CreationMode mode);
  ~MasterServerInterface() override;
  int GetClassID() const override { return kClassIDMasterServerInterface; }
  void ReleaseBeforeDestroy() override;
  void NetworkUpdate() override { Update(); }
  void NetworkOnApplicationQuit() override { ClearHostList(); }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
  }

  void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
  void QueryHostList(const std::string& gameType);
  void UnregisterHost();
  void SendHostUpdate();
  void DisconnectQueryPeer();
  void HandleMessage(netkit::Packet& packet);
  void Update();
  void ClearHostList();
  // Rewrites the host cells from the current state; false when every cell already held its value.
  bool RefreshHostCells();

  // Settings.
  const netkit::SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
  void SetMasterServerAddress(const netkit::SystemAddress& address) { m_MasterServerAddress = address; }
  // The host name resolved when the address is unresolved (its IP 0).
  const std::string& GetMasterServerHostName() const { return m_HostName; }
  void SetMasterServerHostName(const std::string& name) { m_HostName = name; }
  int32_t GetUpdateRate() const { return m_UpdateRate; }
  void SetUpdateRate(int32_t seconds) { m_UpdateRate = seconds; }
  bool GetDedicatedServer() const { return m_DedicatedServer; }
  void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }

  const std::vector<HostData>& GetHostList() const { return m_HostList; }
  int32_t GetRowIdentifier() const { return m_RowID; }
  bool IsRegistered() const { return m_Registered; }
  bool IsRegistrationPending() const { return m_PendingRegister; }
  bool IsQueryPending() const { return m_PendingQuery; }
  const std::string& GetGameType() const { return m_GameType; }
  const std::string& GetGameName() const { return m_GameName; }
  const netkit::DatabaseCellUpdate* GetHostCells() const { return m_HostCells; }
  netkit::Peer* GetQueryPeer() { return m_QueryPeer; }
  // The clock of the registration and query times, in seconds; tests move it.
  void SetClockForTests(double (*clock)()) { m_Clock = clock; }

 private:
  bool ConnectForHostUpdates();
  bool ResolveAddress();
  void SendRowUpdate(bool withRowID);
  void ReadHostList(netkit::BitStream& stream);
  void ShutdownQueryPeer(uint32_t blockMilliseconds);
  double Now() const;

  netkit::Peer* m_QueryPeer = nullptr;
  netkit::LightweightDatabaseClient m_QueryClient;
  netkit::LightweightDatabaseClient* m_RegistrationClient = nullptr;
  bool m_RegistrationAttached = false;
  bool m_PendingRegister = false;
  bool m_PendingQuery = false;
  std::string m_GameType;
  std::string m_GameName;
  std::string m_Comment;
  std::vector<HostData> m_HostList;
  int32_t m_RowID = -1;
  bool m_Registered = false;
  double m_LastHostUpdate = 0.0;
  netkit::SystemAddress m_MasterServerAddress{0, kDefaultMasterServerPort, 0xFFFF};
  uint8_t m_Version[3] = {2, 0, 0};
  int32_t m_UpdateRate = 10;
  netkit::DatabaseCellUpdate m_HostCells[kHostCellCount];
  bool m_DedicatedServer = false;
  double m_LastQueryTime = 0.0;
  std::string m_HostName = "localhost";
  double (*m_Clock)() = nullptr;
};

MasterServerInterface* GetMasterServerInterfacePtr();
