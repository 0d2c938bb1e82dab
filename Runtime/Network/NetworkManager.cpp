/*
 * Runs a peer's session: it starts or joins one, keeps the players and views, and drives all
 * traffic from Update. Update hands incoming packets to the master server interface or to
 * ProcessPacket, which picks a handler by message ID, and then sends view state at the send rate.
 * Handlers take their packet from m_Packet, and m_Stream is a shared scratch stream that each
 * message fills anew. A client joins by Connect, SendClientInit, the server's RegisterNewPlayer
 * and finally its own ReceiveInitialization, and becomes kClient only in that last step.
 * Disconnect returns the session fields to their unconnected values.
 */
#include "Runtime/Network/NetworkManager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/ObjectQueries.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

constexpr uint8_t kChannel = 0;

void Broadcast(const MessageIdentifier& message, int32_t argument) {
  MessageData data = MessageData::Int(argument);
  SendMessageToAllActiveGameObjects(message, data);
}

void Broadcast(const MessageIdentifier& message) {
  MessageData data;
  SendMessageToAllActiveGameObjects(message, data);
}

// printf into the log, by the kind of report.
void LogFormatted(int mode, int instanceID, const char* format, va_list arguments) {
  // Longer messages are cut to 2047 characters.
  char text[2048];
  std::vsnprintf(text, sizeof(text), format, arguments);
  ReportLogMessage(text, 0, __FILE__, __LINE__, mode, instanceID, 0, nullptr);
}

// Declared apart from its definition because the compiler accepts the format attribute only on a
// declaration; it has the arguments checked against the format string. Messages sent this way
// ignore the debug level.
void LogAlways(int mode, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogAlways(int mode, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  LogFormatted(mode, 0, format, arguments);
  va_end(arguments);
}

double RealtimeSinceStart() {
  if (TimeManager* time = GetTimeManagerPtr()) return time->GetRealtimeSinceStart();
  return GetMonotonicTimeSeconds();
}

}  // namespace

NetworkManager* GetNetworkManagerPtr() { return ManagerOfClass<NetworkManager>(kManagerSlotNetworkManager); }
// Needs an existing manager; use GetNetworkManagerPtr where there may be none.
NetworkManager& GetNetworkManager() { return *GetNetworkManagerPtr(); }
uint64_t GetNetworkTime() { return netkit::GetTimeMS(); }

NetworkManager::NetworkManager(MemLabel label, CreationMode mode) : GlobalGameManager(label, mode) {
  // The arguments are the batch size, the minimum number of IDs, the server's player index and the
  // own one, where -1 stands for no player yet.
  m_ViewIDAllocator.Reset(50, 100, 0, -1);
  m_Peer = netkit::CreatePeer();
  // Must be set before the Disconnect below, which sends OnDisconnectedFromServer when the type is
  // server or client.
  m_PeerType = kDisconnected;
  m_ProcessIncoming = true;
  m_Peer->SetOccasionalPing(true);
  m_MinimumViewIDs = 100;
  RegisterManagerRPCs();
  // Gives the session fields their unconnected values, such as player ID -1.
  Disconnect(0, true);
}

NetworkManager::~NetworkManager() {
  StopPings();
  ReleaseServices();
  // The peer is already null here if ReleaseBeforeDestroy ran.
  if (m_Peer != nullptr) netkit::DestroyPeer(m_Peer);
}

void NetworkManager::ReleaseBeforeDestroy() {
  StopPings();
  ReleaseServices();
  if (m_Peer != nullptr) {
    netkit::DestroyPeer(m_Peer);
    // Cleared so that the destructor does not destroy the peer a second time.
    m_Peer = nullptr;
  }
  for (ViewList* list : {&m_SyncViews, &m_NonSyncViews, &m_AllViews}) list->clear();
  Super::ReleaseBeforeDestroy();
}

void NetworkManager::Reset() {
  Super::Reset();
  m_DebugLevel = 0;
  m_Sendrate = 15.0f;
  m_AssetToPrefab.clear();
}

// Errors show from debug level 0, NetworkInfo from 1 and NetworkFull from 2; a negative level
// silences all of them.
void NetworkManager::NetworkError(const char* format, ...) const {
  if (m_DebugLevel < 0) return;
  va_list arguments;
  va_start(arguments, format);
  LogFormatted(kLogModeError, 0, format, arguments);
  va_end(arguments);
}

void NetworkManager::NetworkErrorWithObject(const Object* context, const char* format, ...) const {
  if (m_DebugLevel < 0) return;
  va_list arguments;
  va_start(arguments, format);
  LogFormatted(kLogModeError, context != nullptr ? context->GetInstanceID() : 0, format, arguments);
  va_end(arguments);
}

void NetworkManager::NetworkInfo(const char* format, ...) const {
  if (m_DebugLevel < 1) return;
  va_list arguments;
  va_start(arguments, format);
  LogFormatted(kLogModeLog, 0, format, arguments);
  va_end(arguments);
}

void NetworkManager::NetworkFull(const char* format, ...) const {
  if (m_DebugLevel < 2) return;
  va_list arguments;
  va_start(arguments, format);
  LogFormatted(kLogModeLog, 0, format, arguments);
  va_end(arguments);
}

bool NetworkManager::HasIncomingPassword() const {
  return m_Peer != nullptr && !m_Peer->GetIncomingPassword().empty();
}

void NetworkManager::SetIncomingPassword(const std::string& password) {
  if (m_Peer == nullptr) return;
  // An empty password is passed as null with length 0, the same way Disconnect clears it.
  m_Peer->SetIncomingPassword(password.empty() ? nullptr : password.data(), static_cast<int>(password.size()));
}

netkit::SystemAddress NetworkManager::GetOwnAddress() const {
  return m_Peer != nullptr ? m_Peer->GetInternalID() : netkit::kUnassignedSystemAddress;
}

int NetworkManager::GetLocalPort() const {
  if (m_Peer == nullptr || !m_Peer->IsActive()) return 0;
  return m_Peer->GetInternalID().port;
}

// Ends any running session first but keeps the security settings, so a password set beforehand
// stays in force. Returns 0, or -1 with the manager left disconnected.
int NetworkManager::InitializeServer(int connections, int port) {
  Disconnect(0, false);
  // The port is checked before it is narrowed to 16 bits, where 65536 would turn into 0.
  if (connections < 0 || port < 0 || port > 65535 ||
      !m_Peer->Startup(static_cast<uint16_t>(connections), static_cast<uint16_t>(port), "127.0.0.1")) {
    NetworkError("Failed to initialize network interface. Is the listen port already in use?");
    return -1;
  }
  m_PeerType = kServer;
  m_PlayerID = 0;
  // Opens all 32 groups; Disconnect had closed them.
  m_SendingGroups = ~0u;
  m_MaxConnections = connections;
  m_ViewIDAllocator.Reset(50, m_MinimumViewIDs, 0, 0);
  NetworkInfo("Running as server. Player ID is 0.\n");
  return 0;
}

// A result of 0 means only that the attempt has begun: its outcome arrives later as a packet, and
// until ReceiveInitialization the manager is neither client nor player. Every failure here returns
// -3.
int NetworkManager::Connect(const char* ip, int port, const char* password) {
  DetachNATClient();
  if (port < 0 || port > 65535) return -3;
  // A peer that is already active is used as it is.
  if (!m_Peer->IsActive() && !m_Peer->Startup(0, 0, "127.0.0.1")) {
    LogAlways(kLogModeError,
              "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
              "connections.");
    return -3;
  }
  const int passwordLength = password != nullptr ? static_cast<int>(std::strlen(password)) : 0;
  if (!m_Peer->Connect(ip, static_cast<uint16_t>(port), password, passwordLength, 12, 500)) {
    LogAlways(kLogModeError,
              "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
              "connections.");
    return -3;
  }
  if (passwordLength > 0) m_ServerPassword = password;
  NetworkInfo("Running as client. No player ID set yet.");
  return 0;
}

void NetworkManager::Disconnect(int blockMilliseconds, bool resetSecurity) {
  if (MasterServerInterface* master = GetMasterServerInterfacePtr()) {
    master->UnregisterHost();
    master->DisconnectQueryPeer();
  }
  // A negative wait is raised to 0, since the unsigned cast would make it a very long one.
  if (m_Peer != nullptr) m_Peer->Shutdown(static_cast<uint32_t>(blockMilliseconds < 0 ? 0 : blockMilliseconds), 0,
                                          netkit::kLowPriority);
  // Sent while the player list, player ID and peer type still hold the old session, so scripts can
  // query them from the message.
  if (m_PeerType == kServer || m_PeerType == kClient) Broadcast(Messages::kOnDisconnectedFromServer, 19);
  if (resetSecurity && m_Peer != nullptr) {
    m_Peer->DisableSecurity();
    m_Peer->SetIncomingPassword(nullptr, 0);
  }
  m_Players.clear();
  m_PeerType = kDisconnected;
  m_ProcessIncoming = true;
  m_SendingGroups = 0;
  m_LevelPrefix = 0;
  m_ServerAddress = netkit::kUnassignedSystemAddress;
  m_ServerPassword.clear();
  m_PlayerID = -1;
  m_PlayerCounter = 0;
  // Lets the first state pass run at once: at 15 sends a second the next one is due after -1 +
  // 0.067 seconds, which is already past.
  m_LastSendTime = -1.0f;
  m_AwaitingInternalConnect = false;
  m_UsedInitIndices.clear();
  m_RPCBuffer.clear();
  // The init indices start over with the next session, so the views must forget what they sent
  // under the old ones.
  for (NetworkView* view : m_AllViews) view->ClearOwnerAndInitialState();
}

void NetworkManager::Update() {
  // Pings run one at a time; the next leaves the queue when none is running.
  if (!m_PingRunning.load() && !m_PingQueue.empty()) {
    PingTime* next = m_PingQueue.front();
    m_PingQueue.pop_front();
    StartPing(next);
  }
  if (m_Peer == nullptr) return;
  UpdateServices();
  m_Packet = nullptr;
  if (m_ProcessIncoming) m_Packet = m_Peer->Receive();
  while (m_Packet != nullptr) {
    uint8_t identifier = m_Packet->length > 0 ? m_Packet->data[0] : 0;
    // A timestamped message has the timestamp ID at byte 0 and the 8-byte time in bytes 1 to 8, so
    // its real ID is byte 9. One shorter than 10 bytes keeps the timestamp ID.
    if (identifier == netkit::kIDTimestamp && m_Packet->length >= 10) identifier = m_Packet->data[9];
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    // Anything from the master server's address goes to its interface, whatever the message ID.
    if (master != nullptr && m_Packet->systemAddress == master->GetMasterServerAddress())
      master->HandleMessage(*m_Packet);
    else
      ProcessPacket(identifier);
    m_Peer->DeallocatePacket(m_Packet);
    // The flag is tested again after each packet, so a handler that switches processing off stops
    // the loop there and the remaining packets stay with the peer.
    m_Packet = m_ProcessIncoming ? m_Peer->Receive() : nullptr;
  }
  if (!m_Peer->IsActive()) return;
  SendStatePass();
  netkit::SleepMS(0);
}

// Sends the state of the synchronized views at most m_Sendrate times a second. A client sends the
// views it owns to the server; a server sends each view to everyone but its owner.
void NetworkManager::SendStatePass() {
  const float now = static_cast<float>(RealtimeSinceStart());
  // At a rate of 15 the passes lie at least 0.067 seconds apart. A rate of 0 makes the interval
  // infinite, so nothing is sent. With no players the time is not advanced, so the first one to
  // join gets state without a wait.
  if (!(now > m_LastSendTime + 1.0f / m_Sendrate) || m_Players.empty()) return;
  const netkit::SystemAddress own = GetOwnAddress();
  for (NetworkView* view : m_SyncViews) {
    const int32_t group = view->GetGroup();
    // The range test comes before the shift, which is undefined for 32 or more.
    if (group < 0 || group > 31 || (m_SendingGroups & (1u << group)) == 0) continue;
    if (m_PeerType == kClient) {
      if (view->GetOwnerAddress() == own) view->Send(m_ServerAddress, false);
    } else if (m_PeerType == kServer) {
      view->SendToAllButOwner();
    }
  }
  // Set to the present time, so passes missed during a long frame are not made up.
  m_LastSendTime = now;
}

// Handles a packet that did not come from the loop in Update. The handlers read m_Packet, so it is
// swapped in and then put back, as Update may be in the middle of its own packet and still has to
// free it. The given packet stays with the caller.
void NetworkManager::ProcessForeignPacket(netkit::Packet& packet) {
  netkit::Packet* previous = m_Packet;
  m_Packet = &packet;
  uint8_t identifier = packet.length > 0 ? packet.data[0] : 0;
  if (identifier == netkit::kIDTimestamp && packet.length >= 10) identifier = packet.data[9];
  ProcessPacket(identifier);
  m_Packet = previous;
}

// A case that returns has dealt with the message; one that breaks reaches the error at the end.
// The service code gets the first look at every packet.
void NetworkManager::ProcessPacket(uint8_t identifier) {
  const netkit::SystemAddress sender = m_Packet->systemAddress;
  if (ProcessServicePacket(identifier, sender)) return;
  switch (identifier) {
    case netkit::kIDUnconnectedPing:
      return;
    case netkit::kIDRPC:
      if (const char* error = m_Peer->DispatchRPC(m_Packet->data, m_Packet->length, sender))
        NetworkError("%s", error);
      return;
    case netkit::kIDConnectionRequestAccepted:
      SendClientInit(sender);
      return;
    case netkit::kIDConnectionAttemptFailed:
    case netkit::kIDAlreadyConnected:
    case netkit::kIDNoFreeIncomingConnections:
    case netkit::kIDRSAPublicKeyMismatch:
    case netkit::kIDConnectionBanned:
    case netkit::kIDInvalidPassword:
    case netkit::kIDModifiedPacket:
      HandleConnectionFailure(identifier, sender);
      return;
    case netkit::kIDNewIncomingConnection:
      if (m_PeerType == kServer) {
        NetworkInfo("New connection established (%s)", sender.ToString().c_str());
      } else {
        m_Peer->CloseConnection(sender, true, 0, netkit::kLowPriority);
        NetworkError("New incoming connection but not a server.");
      }
      return;
    case netkit::kIDDisconnectionNotification:
    case netkit::kIDConnectionLost:
      if (m_PeerType == kServer) {
        // Logged first, because ClientDisconnected removes the entry that the player index is
        // looked up in.
        NetworkInfo("A client has disconnected from this server. Player ID %d, IP %s",
                    GetPlayerIndexForAddress(sender), sender.ToString().c_str());
        ClientDisconnected(sender);
      } else {
        LogAlways(kLogModeLog, "The server has disconnected from the client. Most likely the server has shut down.");
        DisconnectedFromServer(identifier);
      }
      return;
    case kStateUpdate:
    case kInitialState:
      m_Stream.SetData(m_Packet->data, m_Packet->length);
      ReceiveStateUpdate(sender);
      return;
    case kPlayerIDAndBatches:
      // Only the server this client connected to hands out player IDs: from anyone else, and on a
      // server, the message would take over this peer's identity.
      if (m_PeerType != kServer && sender == m_ServerAddress) {
        ReceiveInitialization();
        return;
      }
      break;
    case kRemoveBufferedRPCs:
      // Only the server keeps calls, and only its players may have them removed.
      if (m_PeerType == kServer && FindPlayer(sender) != nullptr) {
        ReceiveRemoveRPCs();
        return;
      }
      break;
    case kClientInit:
      // Players register only with a server.
      if (m_PeerType == kServer) {
        // An unassigned address marks a direct connection, so the player is entered under the
        // packet's own sender.
        RegisterNewPlayer(netkit::kUnassignedSystemAddress);
        return;
      }
      break;
    default:
      break;
  }
  NetworkError("Unhandled message %d from %s", m_Packet->length > 0 ? m_Packet->data[0] : 0,
               sender.ToString().c_str());
}

void NetworkManager::HandleConnectionFailure(uint8_t identifier, const netkit::SystemAddress& sender) {
  switch (identifier) {
    case netkit::kIDConnectionAttemptFailed:
      LogAlways(kLogModeError, "The connection request to %s failed. Are you sure the server can be connected to?",
                sender.ToString().c_str());
      break;
    case netkit::kIDAlreadyConnected:
      NetworkError(
          "Failed to connect to %s because this system is already connected. This can occur when the network "
          "connection is disconnected too quickly for the remote system to receive the disconnect notification, for "
          "example when using Network.Disconnect(0).",
          sender.ToString().c_str());
      break;
    case netkit::kIDNoFreeIncomingConnections:
      LogAlways(kLogModeError, "The system we attempted to connect to is not accepting new connections.");
      break;
    case netkit::kIDRSAPublicKeyMismatch:
      LogAlways(kLogModeError,
                "We preset an RSA public key which does not match what the system we connected to is using.");
      break;
    case netkit::kIDConnectionBanned:
      LogAlways(kLogModeError, "We are banned from the system we attempted to connect to.");
      break;
    case netkit::kIDInvalidPassword:
      if (m_UseProxy && sender == m_ProxyAddress)
        LogAlways(kLogModeError,
                  "The proxy server is using a password and has refused our connection because we did not set it "
                  "correctly.");
      else
        LogAlways(kLogModeError,
                  "The remote system is using a password and has refused our connection because we did not set the "
                  "correct password.");
      break;
    case netkit::kIDModifiedPacket:
      LogAlways(kLogModeError, "A packet has been tampered with in transit.");
      // Returns instead of breaking, so a modified packet is logged without OnFailedToConnect
      // being sent.
      return;
    default:
      return;
  }
  Broadcast(Messages::kOnFailedToConnect, identifier);
}

// Does less than Disconnect: the peer keeps running, and beyond the type and the player list no
// session field is reset. Scripts are told first, while both still have their old values.
void NetworkManager::DisconnectedFromServer(uint8_t identifier) {
  Broadcast(Messages::kOnDisconnectedFromServer, identifier);
  m_PeerType = kDisconnected;
  m_Players.clear();
}

// Expects the packet in m_Stream. After an optional timestamp come the message ID, the view ID and
// the state itself, which Unpack reads from where this method stops. The view must exist and its
// group must be open for the sender; a client also checks the view's owner and the sending
// address.
void NetworkManager::ReceiveStateUpdate(const netkit::SystemAddress& sender) {
  m_Stream.ResetReadPointer();
  NetworkMessageInfo info;
  uint8_t identifier = 0;
  m_Stream.Read(identifier);
  if (identifier == netkit::kIDTimestamp) {
    uint64_t sendTime = 0;
    m_Stream.Read(sendTime);
    // Milliseconds become seconds: 12500 gives 12.5.
    info.timestamp = static_cast<double>(sendTime) / 1000.0;
    identifier = 0;
    m_Stream.Read(identifier);
  }
  NetworkViewID id;
  id.Read(m_Stream);
  // An unknown sender gets -1 here and is turned away by MayReceiveFromPlayer below.
  info.sender = GetPlayerIndexForAddress(sender);
  info.viewID = id;
  NetworkView* view = ViewIDToNetworkView(id);
  if (view == nullptr) {
    NetworkErrorWithObject(nullptr, "Received state update for view id' %s' but the NetworkView doesn't exist",
                           id.ToString().c_str());
    return;
  }
  if (!MayReceiveFromPlayer(sender, view->GetGroup())) {
    if (m_DebugLevel >= 1) {
      char text[512];
      std::snprintf(text, sizeof(text),
                    "Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                    id.ToString().c_str(), view->GetGroup());
      ReportLogMessage(text, 0, __FILE__, __LINE__, kLogModeLog, view->GetInstanceID(), 0, nullptr);
    }
    return;
  }
  if (m_PeerType == kClient) {
    if (view->GetOwnerAddress().binaryAddress != 0) {
      NetworkError("State update for an object this players owns has been received. Packet was ignored.");
      return;
    }
    // Behind a proxy the server's packets carry the proxy's address.
    const netkit::SystemAddress& server = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
    if (sender != server) {
      NetworkError("State update was received from someone else than the server. Packet was ignored. Sender was %s",
                   sender.ToString().c_str());
      return;
    }
  }
  view->Unpack(m_Stream, info, identifier);
}

// Does nothing unless a quit was requested. The proxy, service and ID settings are put back here
// because Disconnect leaves them as they are.
void NetworkManager::ShutdownOnQuit() {
  InputManager* input = GetInputManagerPtr();
  if (input == nullptr || !input->quitRequested) return;
  Disconnect(100, true);
  m_MinimumViewIDs = 100;
  m_MaxConnections = 0;
  m_ProxyAddress = netkit::SystemAddress{0, 10746, 0};
  m_UseProxy = false;
  ReleaseServices();
  m_FacilitatorAddress = netkit::SystemAddress{0, 50005, 0};
  m_TestStatus = -1;
  m_ConnTesterAddress = netkit::SystemAddress{0, 10737, 0};
}

// The handshake.

void NetworkManager::SendClientInit(const netkit::SystemAddress& accepting) {
  m_Stream.Reset();
  m_Stream.Write(static_cast<uint8_t>(kClientInit));
  m_Stream.Write(kNetworkProtocolVersion);
  // Has to be known before the server answers, because ProcessPacket accepts a player ID from this
  // address alone.
  m_ServerAddress = accepting;
  if (!m_Peer->Send(m_Stream, netkit::kHighPriority, netkit::kReliableOrdered, kChannel, accepting, false))
    LogAlways(kLogModeError, "Failed to send client init to server.");
  NetworkInfo("Connected to %s\n", accepting.ToString().c_str());
}

// Enters a client and answers with its player index and its first view ID batches. The counter is
// raised before use, so the first client is 1, next to the server's 0, and an index is not given
// out twice within a session. For a relayed client the answer opens with a proxy header naming the
// client, and it still goes to the address the packet came from.
void NetworkManager::RegisterNewPlayer(const netkit::SystemAddress& relayedAddress) {
  const int32_t index = ++m_PlayerCounter;
  int32_t version = 0;
  {
    netkit::BitStream init(m_Packet->data, m_Packet->length);
    // Skips the message ID byte.
    init.IgnoreBits(8);
    init.Read(version);
  }
  NetworkFull("Network protocol version %d connected", version);
  m_Stream.Reset();

  PlayerTable record;
  record.playerIndex = index;
  record.initIndex = AllocateInitIndex();
  record.guid = m_Packet->guid.ToString();
  if (!relayedAddress.IsUnassigned()) {
    record.playerAddress = relayedAddress;
    record.relayed = true;
    NetworkInfo("Registering new proxied client %s", relayedAddress.ToString().c_str());
    m_Stream.Write(static_cast<uint8_t>(kProxyMessage));
    m_Stream.Write(~relayedAddress.binaryAddress);
    m_Stream.Write(relayedAddress.port);
  } else {
    record.playerAddress = m_Packet->systemAddress;
  }
  m_Players.push_back(record);

  const int32_t batchSize = m_ViewIDAllocator.GetBatchSize();
  // Rounds up to whole batches: a minimum of 100 with batches of 50 gives 99 / 50 + 1 = 2, and a
  // minimum of 101 gives 3. The test avoids a division by zero.
  const int32_t batchCount = batchSize > 0 ? (m_MinimumViewIDs - 1) / batchSize + 1 : 0;
  m_Stream.Write(static_cast<uint8_t>(kPlayerIDAndBatches));
  m_Stream.Write(kNetworkProtocolVersion);
  m_Stream.Write(m_PlayerID);
  m_Stream.Write(index);
  m_Stream.Write(static_cast<uint32_t>(batchSize));
  m_Stream.Write(static_cast<uint32_t>(batchCount));
  // Each batch is allocated under the new player's index, so the server can name that player as
  // the owner of the IDs.
  for (int32_t i = 0; i < batchCount; ++i)
    m_Stream.Write(static_cast<uint32_t>(m_ViewIDAllocator.AllocateBatch(index)));
  NetworkFull("Allocated %d batches of size %d for player %d", batchCount, batchSize, index);

  if (m_Peer->Send(m_Stream, netkit::kHighPriority, netkit::kReliableOrdered, kChannel, m_Packet->systemAddress, false))
    NetworkInfo("Sent initalization to player %d", index);
  else
    LogAlways(kLogModeError, "Failed to send initialization message to new client");
  // Buffered calls follow the initialization message, which gives the client its player ID and
  // view ID batches. The server's scripts hear of the player last.
  SendBufferedRPCs(record);
  Broadcast(Messages::kOnPlayerConnected, index);
}

// Reads the fields in the order RegisterNewPlayer writes them.
void NetworkManager::ReceiveInitialization() {
  netkit::BitStream stream(m_Packet->data, m_Packet->length);
  stream.IgnoreBits(8);
  int32_t version = 0, serverIndex = 0, ownIndex = m_PlayerID;
  uint32_t batchSize = 0, batchCount = 0;
  stream.Read(version);
  stream.Read(serverIndex);
  stream.Read(ownIndex);
  stream.Read(batchSize);
  stream.Read(batchCount);
  m_PlayerID = ownIndex;
  // Reset needs the player ID just read and has to come before the batches are added to the
  // allocator.
  m_ViewIDAllocator.Reset(static_cast<int32_t>(batchSize), m_MinimumViewIDs, serverIndex, m_PlayerID);
  // The count comes from the network: only the batches the message holds are taken.
  for (uint32_t i = 0; i < batchCount && stream.GetNumberOfUnreadBits() >= 32; ++i) {
    uint32_t batch = 0;
    stream.Read(batch);
    m_ViewIDAllocator.AddBatch(static_cast<int32_t>(batch));
  }
  // The server gets a player entry of its own: without it a client would refuse the server's
  // messages in MayReceiveFromPlayer and SendStatePass would see an empty list.
  PlayerTable server;
  server.playerIndex = serverIndex;
  server.initIndex = 0;
  server.playerAddress = m_Packet->systemAddress;
  m_Players.push_back(server);
  m_PeerType = kClient;
  m_SendingGroups = ~0u;
  // From here on the client addresses its messages to the proxy instead of the server.
  if (m_UseProxy) m_ServerAddress = m_ProxyAddress;
  Broadcast(Messages::kOnConnectedToServer);
  NetworkInfo("Set player ID to %d\n", m_PlayerID);
}

// Marks the player, tells the scripts and then removes the entry, so OnPlayerDisconnected can
// still look up the player's address.
void NetworkManager::ClientDisconnected(const netkit::SystemAddress& address) {
  const int32_t index = GetPlayerIndexForAddress(address);
  if (index == -1) {
    LogAlways(kLogModeError, "A client which was not in the connected player list disconnected. ???");
    return;
  }
  for (PlayerTable& player : m_Players)
    if (player.playerIndex == index) {
      player.isDisconnected = true;
      break;
    }
  Broadcast(Messages::kOnPlayerDisconnected, index);
  // Searches again by address, because scripts run during the broadcast and may have changed the
  // list.
  for (auto it = m_Players.begin(); it != m_Players.end(); ++it) {
    if (it->playerAddress != address) continue;
    // Frees the slot for the next player who joins.
    if (it->initIndex >= 0 && static_cast<size_t>(it->initIndex) < m_UsedInitIndices.size())
      m_UsedInitIndices[it->initIndex] = false;
    m_Players.erase(it);
    break;
  }
}

// Hands out the lowest free slot, under which the views keep their sent flag and scope for a
// player. With slots used, free, used it returns 1; with all three used it adds slot 3.
int32_t NetworkManager::AllocateInitIndex() {
  for (size_t i = 0; i < m_UsedInitIndices.size(); ++i) {
    if (m_UsedInitIndices[i]) continue;
    m_UsedInitIndices[i] = true;
    const int32_t index = static_cast<int32_t>(i);
    for (NetworkView* view : m_AllViews) {
      // The slot's former player may have received the initial state, so the flag is cleared or
      // the new player would miss it. A newly added slot skips this step.
      view->SetInitialStateSent(index, false);
      view->SetScope(index, true);
    }
    return index;
  }
  const int32_t index = static_cast<int32_t>(m_UsedInitIndices.size());
  m_UsedInitIndices.push_back(true);
  for (NetworkView* view : m_AllViews) view->SetScope(index, true);
  return index;
}

// Players.

const PlayerTable* NetworkManager::FindPlayer(const netkit::SystemAddress& address) const {
  // The pointer returned leads into m_Players and holds only until the list changes.
  for (const PlayerTable& player : m_Players)
    if (player.playerAddress == address) return &player;
  return nullptr;
}

int32_t NetworkManager::GetPlayerIndexForAddress(const netkit::SystemAddress& address) const {
  const PlayerTable* player = FindPlayer(address);
  return player != nullptr ? player->playerIndex : -1;
}

netkit::SystemAddress NetworkManager::GetPlayerAddress(int32_t playerIndex) const {
  for (const PlayerTable& player : m_Players)
    if (player.playerIndex == playerIndex) return player.playerAddress;
  return netkit::kUnassignedSystemAddress;
}

// An unknown address or a group outside 0 to 31 is refused. Group 3, for example, tests mask 8 of
// the player's incoming groups.
bool NetworkManager::MayReceiveFromPlayer(const netkit::SystemAddress& address, int32_t group) const {
  const PlayerTable* player = FindPlayer(address);
  return player != nullptr && group >= 0 && group < 32 && (player->incomingGroups & (1u << group)) != 0;
}

bool NetworkManager::MaySendToPlayer(const netkit::SystemAddress& address, int32_t group) const {
  const PlayerTable* player = FindPlayer(address);
  if (player == nullptr) {
    NetworkInfo("NetworkPlayer instance not found for address %s, probably not connected",
                address.ToString().c_str());
    return false;
  }
  return group >= 0 && group < 32 && (player->outgoingGroups & (1u << group)) != 0;
}

std::string NetworkManager::GetIPAddress(int32_t playerIndex) const {
  // On a server that uses a proxy, index -2 stands for the proxy's address. Other unknown indices
  // give an empty text.
  if (playerIndex == -2 && IsServer() && m_UseProxy) return m_ProxyAddress.ToString(false);
  const netkit::SystemAddress address = GetPlayerAddress(playerIndex);
  return address.IsUnassigned() ? std::string() : address.ToString(false);
}

int NetworkManager::GetPort(int32_t playerIndex) const {
  const netkit::SystemAddress address = GetPlayerAddress(playerIndex);
  return address.IsUnassigned() ? 0 : address.port;
}

std::string NetworkManager::GetGUID(int32_t playerIndex) const {
  for (const PlayerTable& player : m_Players)
    if (player.playerIndex == playerIndex) return player.guid;
  // The same text GetLocalGUID gives when there is no peer.
  return "0";
}

std::string NetworkManager::GetExternalIP() const {
  const netkit::SystemAddress address =
      m_Peer != nullptr ? m_Peer->GetExternalID(netkit::kUnassignedSystemAddress) : netkit::kUnassignedSystemAddress;
  return address.ToString(false);
}

int NetworkManager::GetExternalPort() const {
  const netkit::SystemAddress address =
      m_Peer != nullptr ? m_Peer->GetExternalID(netkit::kUnassignedSystemAddress) : netkit::kUnassignedSystemAddress;
  return address.port;
}

std::string NetworkManager::GetLocalGUID() const {
  return m_Peer != nullptr ? m_Peer->GetMyGUID().ToString() : std::string("0");
}

int NetworkManager::GetNATPort() const {
  if (m_Peer == nullptr || !m_Peer->IsActive()) return 0;
  const netkit::SystemAddress external = m_Peer->GetExternalID(netkit::kUnassignedSystemAddress);
  return external.IsUnassigned() ? 0 : external.port;
}

// View IDs and views.

bool NetworkManager::WasViewIdAllocatedByMe(const NetworkViewID& id) const {
  return m_ViewIDAllocator.FindOwner(id) == m_PlayerID;
}

int32_t NetworkManager::GetOwnerOfViewID(const NetworkViewID& id) const { return m_ViewIDAllocator.FindOwner(id); }

// Searches the synchronized and the unsynchronized views one by one, so a view in neither list is
// not found. A miss is logged at any debug level and returns null, which callers must handle.
NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& id) {
  for (ViewList* list : {&m_SyncViews, &m_NonSyncViews})
    for (NetworkView* view : *list)
      if (view->GetViewID() == id) return view;
  LogAlways(kLogModeError, "View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str());
  return nullptr;
}

// Takes one more than the highest scene ID in any list, without filling gaps: 1, 2 and 7 give 8.
// With no scene views the result is 1, since 0 counts as invalid.
void NetworkManager::AllocateSceneViewID(NetworkView& view) {
  uint32_t highest = 0;
  for (ViewList* list : {&m_AllViews, &m_SyncViews, &m_NonSyncViews})
    for (NetworkView* other : *list)
      if (other->GetViewID().IsSceneID() && other->GetViewID().m_ID > highest) highest = other->GetViewID().m_ID;
  NetworkInfo("Allocating scene view ID to new object");
  view.SetViewID(NetworkViewID::MakeSceneID(highest + 1));
}

// Keeps an ID that is a scene ID, not 0 and not used by another listed view. Of two views sharing
// one, the view passed in gets the new ID and the other keeps its own.
void NetworkManager::ValidateSceneViewID(NetworkView& view) {
  const NetworkViewID& id = view.GetViewID();
  bool valid = id.IsSceneID() && id.m_ID != 0;
  for (ViewList* list : {&m_SyncViews, &m_NonSyncViews}) {
    // The inner break leaves just one list, so the second is skipped here.
    if (!valid) break;
    for (NetworkView* other : *list)
      if (other != &view && other->GetViewID() == id) {
        valid = false;
        break;
      }
  }
  if (valid) return;
  // Logged before the new ID is assigned, because id refers to the view's own field and would then
  // show the new value.
  LogAlways(kLogModeLog, "Fixing invalid scene view ID %s", id.ToString().c_str());
  AllocateSceneViewID(view);
}

namespace {

// Takes the node out of its present list first, as a node can be linked into one list at a time.
void Relink(NetworkManager::ViewList& list, IntrusiveListNode<NetworkView>& node) {
  node.RemoveFromList();
  list.push_back(node);
}

}  // namespace

// Both state lists use the view's sync node, so adding a view to one takes it out of the other;
// the list of all views has a node of its own and is not affected.
void NetworkManager::AddToSyncViews(NetworkView& view) { Relink(m_SyncViews, view.GetSyncNode()); }
void NetworkManager::AddToNonSyncViews(NetworkView& view) { Relink(m_NonSyncViews, view.GetSyncNode()); }
void NetworkManager::AddToAllViews(NetworkView& view) { Relink(m_AllViews, view.GetAllNode()); }

ORVEX_DEFINE_VIRTUAL_TRANSFERS(NetworkManager)
