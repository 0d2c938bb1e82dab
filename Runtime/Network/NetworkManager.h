#pragma once
// The global manager of the legacy multiplayer layer (manager slot 13). It owns one peer of the network
// kit, takes every packet off it once per frame and routes it by its message identifier, turns
// connections into players (the handshake), keeps the lists of network views, sends their state at the
// configured send rate, and tells scripts about connections through messages to every active game
// object. No script call starts a peer: InitializeServer and Connect are the native ways in. Main
// thread only; the kit's own thread stays behind its queue.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <thread>
#include <string>
#include <vector>

#include "Platform/Net/NetBitStream.h"
#include "Platform/Net/NetPeer.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjects/IntrusiveList.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Network/NetworkViewID.h"

class GameObject;
class NetworkView;
class ConnectionTester;
class PingTime;
namespace netkit {
class NatPunchthroughClient;
}
class Transform;

enum NetworkPeerType : int32_t {
  kDisconnected = 0,
  kServer = 1,
  kClient = 2,
};

// The manager's own message identifiers, after the kit's.
enum NetworkMessageID : uint8_t {
  kStateUpdate = 127,
  kInitialState = 128,
  kPlayerIDAndBatches = 129,
  kRemoveBufferedRPCs = 130,
  kClientInit = 131,
  kProxyInit = 132,
  kProxyClientAddress = 133,
  kProxyMessage = 134,
  kProxyRelayed = 135,
  kProxyServerReply = 136,
};

inline constexpr int32_t kNetworkProtocolVersion = 1;

// One connected player, in connection order.
struct PlayerTable {
  int32_t playerIndex = -1;
  int32_t initIndex = -1;  // bit position in every view's scope and initial-state sets
  netkit::SystemAddress playerAddress;
  uint32_t incomingGroups = ~0u;
  uint32_t outgoingGroups = ~0u;
  bool isDisconnected = false;
  bool relayed = false;
  std::string guid;
};

// A call kept on the server for players who join later, in arrival order.
struct BufferedRPC {
  std::string name;
  NetworkViewID viewID;    // the zero ID for a call without a view
  int32_t playerIndex = -1;  // the sender's, -1 when it was not a player
  uint32_t group = 0;
  netkit::BitStream payload;  // the call's bits as they arrived
};

// The mode bits of a call: the target in the low two, and whether the server keeps it.
enum RPCMode : uint32_t {
  kRPCTargetServer = 0,
  kRPCTargetOthers = 1,
  kRPCTargetAll = 2,
  kRPCTargetPlayer = 3,
  kRPCTargetMask = 3,
  kRPCBuffered = 4,
};

// An asset's GUID as the prefab table keys it: four words, ordered word by word.
struct NetworkAssetGUID {
  uint32_t data[4] = {0, 0, 0, 0};
  bool operator<(const NetworkAssetGUID& other) const {
    for (int i = 0; i < 4; ++i)
      if (data[i] != other.data[i]) return data[i] < other.data[i];
    return false;
  }
  bool operator==(const NetworkAssetGUID& other) const = default;
  static const char* GetTypeString() { return "GUID"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(data[0], "data[0]");
    transfer.Transfer(data[1], "data[1]");
    transfer.Transfer(data[2], "data[2]");
    transfer.Transfer(data[3], "data[3]");
  }
};

class NetworkManager : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDNetworkManager;
  using ViewList = IntrusiveList<NetworkView>;

  NetworkManager(MemLabel label, CreationMode mode);
  ~NetworkManager() override;

  int GetClassID() const override { return kClassIDNetworkManager; }
  void ReleaseBeforeDestroy() override;
  void Reset() override;
  void NetworkUpdate() override { Update(); }
  void NetworkOnApplicationQuit() override { ShutdownOnQuit(); }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
  }

  // The native ways in: a server on port (0 takes a free one) for up to connections players, and a
  // client connection. InitializeServer answers 0 or -1 (the peer did not start); Connect 0, -2 or -3.
  int InitializeServer(int connections, int port);
  int Connect(const char* ip, int port, const char* password);
  void Disconnect(int blockMilliseconds, bool resetSecurity);
  void Update();
  void ShutdownOnQuit();
  // Routes the current packet by its identifier.
  void ProcessPacket(uint8_t identifier);
  void ReceiveStateUpdate(const netkit::SystemAddress& sender);
  // Hands one packet to the dispatch as if the peer had delivered it (the fuzz target and tests).
  void ProcessForeignPacket(netkit::Packet& packet);

  bool IsServer() const { return m_PeerType == kServer; }
  bool IsClient() const { return m_PeerType == kClient; }
  int32_t GetPeerType() const { return m_PeerType; }
  int32_t GetPlayerIndex() const { return m_PlayerID; }
  int32_t GetDebugLevel() const { return m_DebugLevel; }
  void SetDebugLevel(int32_t level) { m_DebugLevel = level; }
  float GetSendrate() const { return m_Sendrate; }
  void SetSendrate(float rate) { m_Sendrate = rate; }
  netkit::Peer* GetPeer() { return m_Peer; }
  int32_t GetMaxConnections() const { return m_MaxConnections; }
  int32_t GetConnectionCount() const { return static_cast<int32_t>(m_Players.size()); }
  int32_t GetMinimumViewIDs() const { return m_MinimumViewIDs; }
  void SetMinimumViewIDs(int32_t count) { m_MinimumViewIDs = count; }
  uint32_t GetLevelPrefix() const { return m_LevelPrefix; }
  void SetLevelPrefix(uint32_t prefix) { m_LevelPrefix = prefix; }
  uint32_t GetSendingGroups() const { return m_SendingGroups; }
  bool GetProcessIncoming() const { return m_ProcessIncoming; }
  void SetProcessIncoming(bool on) { m_ProcessIncoming = on; }
  float GetLastSendTime() const { return m_LastSendTime; }
  const netkit::SystemAddress& GetServerAddress() const { return m_ServerAddress; }
  const std::vector<PlayerTable>& GetPlayers() const { return m_Players; }
  std::vector<PlayerTable>& GetPlayersForChange() { return m_Players; }
  const std::map<NetworkAssetGUID, PPtr<GameObject>>& GetAssetToPrefab() const { return m_AssetToPrefab; }
  NetworkViewIDAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
  const std::vector<bool>& GetUsedInitIndices() const { return m_UsedInitIndices; }
  bool HasIncomingPassword() const;
  void SetIncomingPassword(const std::string& password);

  netkit::SystemAddress GetOwnAddress() const;
  int GetLocalPort() const;

  // Players.
  const PlayerTable* FindPlayer(const netkit::SystemAddress& address) const;
  int32_t GetPlayerIndexForAddress(const netkit::SystemAddress& address) const;
  netkit::SystemAddress GetPlayerAddress(int32_t playerIndex) const;
  bool MayReceiveFromPlayer(const netkit::SystemAddress& address, int32_t group) const;
  bool MaySendToPlayer(const netkit::SystemAddress& address, int32_t group) const;
  int32_t AllocateInitIndex();
  void ClientDisconnected(const netkit::SystemAddress& address);

  // The player accessors of the script API (-2: this server's face through the proxy).
  std::string GetIPAddress(int32_t playerIndex) const;
  int GetPort(int32_t playerIndex) const;
  std::string GetGUID(int32_t playerIndex) const;
  std::string GetExternalIP() const;
  int GetExternalPort() const;
  std::string GetLocalGUID() const;
  int GetNATPort() const;

  // View IDs.
  bool WasViewIdAllocatedByMe(const NetworkViewID& id) const;
  int32_t GetOwnerOfViewID(const NetworkViewID& id) const;
  NetworkView* ViewIDToNetworkView(const NetworkViewID& id);
  void AllocateSceneViewID(NetworkView& view);
  void ValidateSceneViewID(NetworkView& view);

  // Remote procedure calls (NetworkRPC.cpp): the relay and buffer of the server, removal, and the
  // receiving side that hands a call to the scripts of its view's game object.
  void RegisterRPC(const char* name, netkit::RPCHandler handler);
  void BroadcastRPC(const char* name, const netkit::BitStream& payload, int priority,
                    const netkit::SystemAddress& excluded, const uint64_t* sendTime, uint32_t group);
  void PerformRPCRelay(const char* name, uint32_t mode, const NetworkViewID& viewID, uint32_t group,
                       uint64_t sendTime, const netkit::SystemAddress& sender, const netkit::BitStream& payload);
  void AddRPCToBuffer(const char* name, int32_t playerIndex, const NetworkViewID& viewID, uint32_t group,
                      const netkit::BitStream& payload);
  void SendBufferedRPCs(const PlayerTable& record);
  void RelayTargetedRPC(const char* name, const netkit::BitStream& payload, int32_t targetIndex);
  void RemoveRPCs(int32_t playerIndex, const NetworkViewID& viewID, uint32_t groupMask);
  void ReceiveRemoveRPCs();
  void ReceiveRPC(const netkit::RPCParameters& call);
  const std::vector<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }

  // The manager's own calls (NetworkInstantiate.cpp): view-ID batches asked for and delivered, and the
  // creation and destruction of a prefab's instance on every peer.
  void RPCRequestViewIDBatch(const netkit::RPCParameters& call);
  void RPCReceiveViewIDBatch(const netkit::RPCParameters& call);
  void RPCNetworkInstantiate(const netkit::RPCParameters& call);
  void RPCNetworkDestroy(const netkit::RPCParameters& call);
  Object* Instantiate(netkit::BitStream& payload, const netkit::SystemAddress& sender, uint64_t sendTime);
  std::map<NetworkAssetGUID, PPtr<GameObject>>& GetAssetToPrefabForChange() { return m_AssetToPrefab; }
  const netkit::SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }

  // The outside services (NetworkNAT.cpp): the NAT facilitator, the proxy server's relay and the
  // connection tester.
  void ChangeFacilitatorAddress(const netkit::SystemAddress& address);
  void SetOldMasterServerAddress(const netkit::SystemAddress& address) { m_OldMasterServerAddress = address; }
  const netkit::SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
  void SetFacilitatorAddress(const netkit::SystemAddress& address) { m_FacilitatorAddress = address; }
  void SetProxy(bool useProxy, const netkit::SystemAddress& address, const std::string& password);
  uint16_t GetRelayPort() const { return m_RelayPort; }
  // The punch-through client on the peer, aimed at the target's identity; detached by Connect and the
  // quit step.
  void AttachNATClient(const netkit::NetGUID& target);
  bool IsNATPluginAttached() const { return m_NATPluginAttached; }
  // Waits for the first of a server's internal addresses to answer a ping, from startSeconds on the
  // wall clock; the frame's update gives up after 6 whole seconds without one (UpdateInternalConnect).
  void SetAwaitingInternalConnect(bool awaiting, double startSeconds) {
    m_AwaitingInternalConnect = awaiting;
    m_InternalConnectStart = startSeconds;
  }
  bool IsAwaitingInternalConnect() const { return m_AwaitingInternalConnect; }
  void UpdateInternalConnect(double nowSeconds);
  // A connection test against the tester at the address: mode 1 the NAT type, any other positive mode
  // the reachability from outside; started, as far as the clock goes, at startSeconds.
  bool StartConnectionTest(int32_t mode, const netkit::SystemAddress& tester, double startSeconds);
  int32_t GetTestStatus() const { return m_TestStatus; }
  ConnectionTester* GetConnectionTester() { return m_ConnectionTester; }

  // Pings (NetworkPing.cpp): one at a time on the ping thread, the others queued in order; the manager
  // holds a reference to each until its worker has it.
  void PingWrapper(PingTime* ping);
  bool IsPingRunning() const { return m_PingRunning.load(); }
  size_t GetQueuedPingCount() const { return m_PingQueue.size(); }

  // Views.
  void AddToSyncViews(NetworkView& view);
  void AddToNonSyncViews(NetworkView& view);
  void AddToAllViews(NetworkView& view);
  ViewList& GetSyncViews() { return m_SyncViews; }
  ViewList& GetNonSyncViews() { return m_NonSyncViews; }
  ViewList& GetAllViews() { return m_AllViews; }

  // The log lines by the debug level: errors always (level >= 0), information from 1, traces from 2.
  void NetworkError(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void NetworkErrorWithObject(const Object* context, const char* format, ...) const
      __attribute__((format(printf, 3, 4)));
  void NetworkInfo(const char* format, ...) const __attribute__((format(printf, 2, 3)));
  void NetworkFull(const char* format, ...) const __attribute__((format(printf, 2, 3)));

 private:
  void SendClientInit(const netkit::SystemAddress& accepting);
  void RegisterNewPlayer(const netkit::SystemAddress& relayedAddress);
  void ReceiveInitialization();
  void DisconnectedFromServer(uint8_t identifier);
  void HandleConnectionFailure(uint8_t identifier, const netkit::SystemAddress& sender);
  void SendStatePass();
  void RegisterManagerRPCs();

  int32_t m_DebugLevel = 0;
  float m_Sendrate = 15.0f;
  float m_LastSendTime = -1.0f;
  int32_t m_PeerType = kDisconnected;
  int32_t m_PlayerID = -1;
  int32_t m_PlayerCounter = 0;
  int32_t m_MinimumViewIDs = 100;
  bool m_ProcessIncoming = true;
  uint32_t m_LevelPrefix = 0;
  netkit::Peer* m_Peer = nullptr;
  netkit::Packet* m_Packet = nullptr;
  netkit::BitStream m_Stream;
  netkit::SystemAddress m_ServerAddress;
  std::string m_ServerPassword;
  ViewList m_SyncViews;
  ViewList m_NonSyncViews;
  ViewList m_AllViews;
  std::vector<PlayerTable> m_Players;
  NetworkViewIDAllocator m_ViewIDAllocator;
  uint32_t m_SendingGroups = 0;
  std::vector<bool> m_UsedInitIndices;
  int32_t m_MaxConnections = 0;
  bool m_UseProxy = false;
  netkit::SystemAddress m_ProxyAddress{0, 10746, 0};
  std::map<NetworkAssetGUID, PPtr<GameObject>> m_AssetToPrefab;
  std::vector<BufferedRPC> m_RPCBuffer;
  netkit::SystemAddress m_FacilitatorAddress{0, 50005, 0};
  netkit::SystemAddress m_OldFacilitatorAddress{0, 0, 0};
  netkit::SystemAddress m_OldMasterServerAddress{0, 0, 0};
  bool m_NATPluginAttached = false;
  netkit::NatPunchthroughClient* m_NATClient = nullptr;
  netkit::NetGUID m_NATTargetGUID;
  bool m_AwaitingInternalConnect = false;
  double m_InternalConnectStart = 0.0;
  std::string m_ProxyPassword;
  uint16_t m_RelayPort = 0;
  ConnectionTester* m_ConnectionTester = nullptr;
  int32_t m_TestStatus = -1;
  netkit::SystemAddress m_ConnTesterAddress{0, 10737, 0};
  // The outside services' share of the dispatch; false when the packet is not theirs.
  bool ProcessServicePacket(uint8_t identifier, const netkit::SystemAddress& sender);
  void DetachNATClient();
  void ReceiveProxyMessage();
  void UpdateConnectionTester();
  void UpdateServices();
  void ReleaseServices();
  std::thread m_PingThread;
  std::atomic<bool> m_PingRunning{false};
  std::deque<PingTime*> m_PingQueue;
  void StartPing(PingTime* ping);
  void StopPings();
  // Sends one call to a player: through the proxy for a relayed one.
  bool SendRPCToPlayer(const PlayerTable& player, const char* name, const netkit::BitStream& payload, int priority,
                       const uint64_t* sendTime);
};

// Registers a script method's name as a remote procedure with the manager's peer; the scripting layer
// calls it for every method carrying the RPC attribute.
void RegisterRPCName(const char* methodName);
// The names of the manager's own calls.
inline constexpr char kRPCRequestViewIDBatchName[] = "__RPCRequestViewIDBatch";
inline constexpr char kRPCReceiveViewIDBatchName[] = "__RPCReceiveViewIDBatch";
inline constexpr char kRPCNetworkInstantiateName[] = "__RPCNetworkInstantiate";
inline constexpr char kRPCNetworkDestroyName[] = "__RPCNetworkDestroy";

// Gives the network views of the hierarchy, depth first in component order, the IDs from the cursor on
// (assign) or counts them (not assign). After assigning, count is 0 when IDs and views matched, above 0
// with IDs left over, -1 with views left without one.
void AssignNetworkViewIDs(Transform& transform, const NetworkViewID*& cursor, const NetworkViewID* end, int32_t& count,
                          bool assign);
// Calls OnNetworkInstantiate on every script of the hierarchy, depth first, with the sender's message
// info (NetworkRPCInvoke.cpp).
void CallOnNetworkInstantiate(Transform& transform, uint64_t sendTime, const netkit::SystemAddress& sender);
// Hands a call to the scripts of the game object: the first script in component order that has the
// method and completes it. InvokeRPCOnScripts is the scripting side, in NetworkRPCInvoke.cpp.
void InvokeRPCOnScripts(GameObject& gameObject, const char* name, netkit::BitStream& stream,
                        const netkit::SystemAddress& sender, const NetworkViewID& viewID, uint64_t timestamp,
                        NetworkView& view);

// The manager of slot 13, or null.
NetworkManager* GetNetworkManagerPtr();
NetworkManager& GetNetworkManager();
// The kit's current time in milliseconds, which state messages carry.
uint64_t GetNetworkTime();
