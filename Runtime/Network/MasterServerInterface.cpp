// The master server client: host registration and its updates over the network manager's peer, host
// list queries over a peer of its own, and the master server's answers.
#include "Runtime/Network/MasterServerInterface.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/ObjectQueries.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

// RegisterHost drops a call that comes less than this long after the last row was sent. With a row
// sent at 100.0, a call at 101.9 does nothing and one at 102.0 goes through.
constexpr double kMasterRegistrationRepeatSeconds = 2.0;
// Update shuts the query peer down once more than this long has passed without a QueryHostList
// call, unless a host is registered or waiting to be.
constexpr double kMasterQueryPeerIdleSeconds = 20.0;

void MasterLogLine(int mode, const char* format, va_list arguments) {
  // vsnprintf cuts longer text to 2047 characters and the closing zero, so a long message is
  // shortened and does not overrun the buffer.
  char text[2048];
  std::vsnprintf(text, sizeof(text), format, arguments);
  ReportLogMessage(text, 0, __FILE__, __LINE__, mode, 0, 0, nullptr);
}

void MasterError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void MasterError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  MasterLogLine(kLogModeError, format, arguments);
  va_end(arguments);
}

// Logged when the network manager's debug level is at least level.
void MasterDebug(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void MasterDebug(int level, const char* format, ...) {
  NetworkManager* manager = GetNetworkManagerPtr();
  if (manager == nullptr || manager->GetDebugLevel() < level) return;
  va_list arguments;
  va_start(arguments, format);
  MasterLogLine(kLogModeLog, format, arguments);
  va_end(arguments);
}

void MasterLogAlways(const char* format, ...) __attribute__((format(printf, 1, 2)));
void MasterLogAlways(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  MasterLogLine(kLogModeLog, format, arguments);
  va_end(arguments);
}

void MasterBroadcastInt(const MessageIdentifier& message, int32_t argument) {
  MessageData data = MessageData::Int(argument);
  SendMessageToAllActiveGameObjects(message, data);
}

double MasterWallSeconds() {
  if (TimeManager* time = GetTimeManagerPtr()) return time->GetRealtimeSinceStart();
  return static_cast<double>(netkit::GetTimeMS()) / 1000.0;
}

bool MasterSameCell(const netkit::DatabaseCell& a, const netkit::DatabaseCell& b) {
  if (a.type != b.type || a.empty != b.empty) return false;
  switch (a.type) {
    case netkit::kColumnNumeric:
      // Numbers are compared by their whole part, so 4.0 and 4.7 count as the same and cause no
      // update; RefreshHostCells puts in only counts, a port and flags.
      return static_cast<int64_t>(a.number) == static_cast<int64_t>(b.number);
    case netkit::kColumnString:
      return a.text == b.text;
    case netkit::kColumnBinary:
      return a.bytes == b.bytes;
    default:
      return a.value == b.value;
  }
}

netkit::DatabaseCell MasterNumber(double value) {
  netkit::DatabaseCell cell;
  cell.empty = false;
  cell.type = netkit::kColumnNumeric;
  cell.number = value;
  return cell;
}

netkit::DatabaseCell MasterText(const std::string& value) {
  netkit::DatabaseCell cell;
  cell.empty = false;
  cell.type = netkit::kColumnString;
  cell.text = value;
  return cell;
}

netkit::DatabaseCell MasterBytes(std::vector<uint8_t> value) {
  netkit::DatabaseCell cell;
  cell.empty = false;
  cell.type = netkit::kColumnBinary;
  cell.bytes = std::move(value);
  return cell;
}

// The position of a name here is the cell's position in m_HostCells, in kMasterCellTypes and in
// the array RefreshHostCells builds. RegisterHost also reads cells 0, 2, 3 and 4 by number, so a
// column that moves has to move in all of them.
constexpr const char* kMasterCellNames[kHostCellCount] = {"NAT",  "Game name",  "Connected players", "Player limit",
                                                    "Password protected", "IP address", "Port", "Comment"};
constexpr uint8_t kMasterCellTypes[kHostCellCount] = {netkit::kColumnNumeric, netkit::kColumnString, netkit::kColumnNumeric,
                                                netkit::kColumnNumeric, netkit::kColumnNumeric, netkit::kColumnBinary,
                                                netkit::kColumnNumeric, netkit::kColumnString};

// The columns of a reply, by position.
enum ReplyColumn {
  kReplyNAT = 4,
  kReplyGameName = 5,
  kReplyConnectedPlayers = 6,
  kReplyPlayerLimit = 7,
  kReplyPasswordProtected = 8,
  kReplyIPAddresses = 9,
  kReplyPort = 10,
  kReplyComment = 11,
  kReplyGUID = 12,
  // One past the last column read, and so the fewest columns a table must have: the GUID at 12
  // needs 13.
  kReplyColumnsRead = 13,
};

// Gives null for a row too short to have the column, for an empty cell and for a cell of another
// type, so callers need one test before they read the value.
const netkit::DatabaseCell* MasterCellOf(const netkit::DatabaseRow& row, int column, uint8_t type) {
  if (column >= static_cast<int>(row.cells.size())) return nullptr;
  const netkit::DatabaseCell& cell = row.cells[column];
  return cell.empty || cell.type != type ? nullptr : &cell;
}

// A double that does not fit an int32 is kept to its bounds rather than left undefined.
int32_t MasterTruncated(double value) {
  // NaN is the one value unequal to itself. It passes neither bound below, so without this test it
  // would reach the cast, which is undefined for it.
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(value);
}

// The address arrives with all its bits flipped and is flipped back here: 0xFFFFFFFE becomes 1.
// The port follows it unflipped. On a short stream address is left as it was, and HandleMessage
// reports the message as damaged.
bool MasterReadAddress(netkit::BitStream& stream, netkit::SystemAddress& address) {
  uint32_t inverted = 0;
  uint16_t port = 0;
  if (!stream.Read(inverted) || !stream.Read(port)) return false;
  address.binaryAddress = ~inverted;
  address.port = port;
  return true;
}

}  // namespace

ORVEX_DEFINE_VIRTUAL_TRANSFERS(MasterServerInterface)

MasterServerInterface* GetMasterServerInterfacePtr() {
  return ManagerOfClass<MasterServerInterface>(kManagerSlotMasterServerInterface);
}

MasterServerInterface::MasterServerInterface(MemLabel label, CreationMode mode) : GlobalGameManager(label, mode) {
  m_QueryPeer = netkit::CreatePeer();
  m_RegistrationClient = new netkit::LightweightDatabaseClient();
  for (int i = 0; i < kHostCellCount; ++i) {
    m_HostCells[i].columnName = kMasterCellNames[i];
    m_HostCells[i].cell.type = kMasterCellTypes[i];
    m_HostCells[i].cell.empty = false;
  }
  m_LastQueryTime = Now();
}

MasterServerInterface::~MasterServerInterface() {
  if (m_QueryPeer != nullptr) netkit::DestroyPeer(m_QueryPeer);
  // The registration client is plugged into the network manager's peer, so it has to come off
  // before the delete below, or that peer would keep a pointer to freed memory. Manager and peer
  // are tested since either may be gone already.
  if (m_RegistrationAttached)
    if (NetworkManager* manager = GetNetworkManagerPtr())
      if (manager->GetPeer() != nullptr) manager->GetPeer()->DetachPlugin(*m_RegistrationClient);
  delete m_RegistrationClient;
}

void MasterServerInterface::ReleaseBeforeDestroy() {
  if (m_QueryPeer != nullptr) {
    netkit::DestroyPeer(m_QueryPeer);
    // The null stops the destructor from destroying the peer a second time, and Update and
    // QueryHostList return when they find it.
    m_QueryPeer = nullptr;
  }
  Super::ReleaseBeforeDestroy();
}

double MasterServerInterface::Now() const { return m_Clock != nullptr ? m_Clock() : MasterWallSeconds(); }

// Looks the host name up only while the address is 0 and keeps the result, so later calls return
// at once. A new host name alone therefore has no effect on an address already found;
// ClearHostList sets the address back to 0. The call blocks while getaddrinfo works.
bool MasterServerInterface::ResolveAddress() {
  if (m_MasterServerAddress.binaryAddress != 0) return true;
  addrinfo hints{};
  // Only IPv4 results are asked for, which is what makes the cast to sockaddr_in below valid.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (m_HostName.empty() || getaddrinfo(m_HostName.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    MasterError("Cannot resolve master server address, you must be connected to the internet before using it or set the "
          "address to something accessible to you.");
    return false;
  }
  m_MasterServerAddress.binaryAddress = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return true;
}

// True means that rows can be sent right away. When the peer is not connected yet, this starts the
// attempt, sets m_PendingRegister and returns false; the outcome comes later as a packet, and on
// success HandleMessage calls RegisterHost again with the stored names.
bool MasterServerInterface::ConnectForHostUpdates() {
  NetworkManager* manager = GetNetworkManagerPtr();
  if (manager == nullptr || manager->GetPeer() == nullptr || !ResolveAddress()) return false;
  netkit::Peer& peer = *manager->GetPeer();
  if (peer.IsActive() && peer.IsConnected(m_MasterServerAddress)) return true;
  if (!peer.Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, nullptr, 0, 12, 500)) {
    MasterError("Internal error while attempting to connect to master server\n");
    MasterBroadcastInt(Messages::kOnFailedToConnectToMasterServer, -5);
    return false;
  }
  MasterDebug(1, "Attempting to connect to master server at %s:%d", m_MasterServerAddress.ToString(false).c_str(),
        m_MasterServerAddress.port);
  m_PendingRegister = true;
  return false;
}

// Runs twice for a host whose connection is not up: the first pass checks and stores the names and
// starts to connect, the second comes from HandleMessage and sends the row. An empty name or type,
// or a server that is not running, ends in an error and a kOnMasterServerEvent broadcast.
void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment) {
  // A call during the connection attempt is dropped, so the names stored before it are the ones
  // that get registered.
  if (m_PendingRegister) return;
  // 0.0 stands for no update yet, so the first call passes whatever the clock says. HandleMessage
  // sets it back to 0.0 before its own call for the same reason.
  if (m_LastHostUpdate != 0.0 && Now() - m_LastHostUpdate < kMasterRegistrationRepeatSeconds) return;
  if (gameType.empty()) {
    MasterError("Empty game type given during host registration, aborting");
    MasterBroadcastInt(Messages::kOnMasterServerEvent, kRegistrationFailedGameType);
    return;
  }
  if (gameName.empty()) {
    MasterError("Empty game name given during host registration, aborting");
    MasterBroadcastInt(Messages::kOnMasterServerEvent, kRegistrationFailedGameName);
    return;
  }
  NetworkManager* manager = GetNetworkManagerPtr();
  if (manager == nullptr || manager->GetLocalPort() == 0) {
    MasterError("It's not possible to register a host until it is running.");
    MasterBroadcastInt(Messages::kOnMasterServerEvent, kRegistrationFailedNoServer);
    return;
  }
  m_GameType = gameType;
  m_GameName = gameName;
  m_Comment = comment;
  if (!m_RegistrationAttached) {
    manager->GetPeer()->AttachPlugin(*m_RegistrationClient);
    m_RegistrationAttached = true;
  }
  if (!ConnectForHostUpdates()) return;
  // The result is ignored because a registration sends the whole row even when no cell has
  // changed.
  RefreshHostCells();
  m_LastHostUpdate = Now();
  SendRowUpdate(false);
  if (manager->GetDebugLevel() >= 2) {
    const bool nat = m_HostCells[0].cell.number != 0.0;
    MasterDebug(2,
          "Sent host registration to master server, registering a %sNAT assisted game as\n\"%s\", %d, %d, %s, "
          "\"%s\"",
          nat ? "" : "non-", m_GameName.c_str(), MasterTruncated(m_HostCells[2].cell.number),
          MasterTruncated(m_HostCells[3].cell.number),
          m_HostCells[4].cell.number != 0.0 ? "password protected" : "not password protected", m_Comment.c_str());
  }
  // Set as soon as the row is sent, not when it is confirmed. The row ID arrives later in a
  // kMasterServerIdentifier message.
  m_Registered = true;
}

void MasterServerInterface::SendRowUpdate(bool withRowID) {
  std::vector<netkit::DatabaseCellUpdate> cells(m_HostCells, m_HostCells + kHostCellCount);
  m_RegistrationClient->UpdateRow(m_Version, m_GameType, withRowID ? &m_RowID : nullptr, cells,
                                  m_MasterServerAddress);
}

bool MasterServerInterface::RefreshHostCells() {
  NetworkManager* manager = GetNetworkManagerPtr();
  char list[kInterfaceAddressSlots][16];
  const int count = GetInterfaceAddresses(list);
  if (count == 0) MasterError("Could not retrieve internal IP address. Host registration failed.");
  // Each address takes a slot of 16 characters, packed end to end: two interfaces give 32 bytes,
  // with the second address at byte 16. ReadHostList takes a reply apart by the same slot size.
  std::vector<uint8_t> addresses(static_cast<size_t>(count) * 16u, 0);
  for (int i = 0; i < count; ++i) std::memcpy(addresses.data() + i * 16, list[i], 16);
  // A server that is not dedicated counts its own player: three connections are reported as 4
  // players, and a limit of 7 connections as 8.
  const int own = m_DedicatedServer ? 0 : 1;
  const netkit::DatabaseCell current[kHostCellCount] = {
      MasterNumber(manager != nullptr && manager->IsNATPluginAttached() ? 1.0 : 0.0),
      MasterText(m_GameName),
      MasterNumber(manager != nullptr ? manager->GetConnectionCount() + own : own),
      MasterNumber(manager != nullptr ? manager->GetMaxConnections() + own : own),
      MasterNumber(manager != nullptr && manager->HasIncomingPassword() ? 1.0 : 0.0),
      MasterBytes(std::move(addresses)),
      MasterNumber(manager != nullptr ? manager->GetLocalPort() : 0),
      MasterText(m_Comment)};
  bool changed = false;
  for (int i = 0; i < kHostCellCount && !changed; ++i) changed = !MasterSameCell(m_HostCells[i].cell, current[i]);
  if (!changed) return false;
  for (int i = 0; i < kHostCellCount; ++i) m_HostCells[i].cell = current[i];
  return true;
}

void MasterServerInterface::SendHostUpdate() {
  // The connection is tested first because RefreshHostCells overwrites the stored cells: a change
  // it took in without a send would look like no change the next time. When nothing changed,
  // m_LastHostUpdate stays as it is, so Update tries again on its next call.
  if (!ConnectForHostUpdates() || !RefreshHostCells()) return;
  m_LastHostUpdate = Now();
  if (m_RowID == -1) {
    SendRowUpdate(false);
    MasterDebug(1, "Sent new host update to master server");
  } else {
    SendRowUpdate(true);
    MasterDebug(1, "Sent host update to master server with identifier %d", m_RowID);
  }
  m_Registered = true;
}

// Ends in one of three ways: the query goes out at once on a live connection, a connection attempt
// starts with m_PendingQuery set, or the query is given up. HandleMessage repeats a pending query
// when the connection is accepted, and the answer reaches m_HostList through ReadHostList.
void MasterServerInterface::QueryHostList(const std::string& gameType) {
  // Stamped before any check, so even a call that is dropped keeps Update from closing the query
  // peer as idle.
  m_LastQueryTime = Now();
  if (m_PendingQuery) return;
  if (gameType.empty()) {
    MasterError("Empty game type given in QueryHostList(), aborting query.");
    return;
  }
  m_GameType = gameType;
  if (!ResolveAddress() || m_QueryPeer == nullptr) return;
  if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterServerAddress)) {
    m_QueryClient.QueryTable(m_Version, m_GameType, m_MasterServerAddress);
    return;
  }
  // The peer only connects out: it takes no incoming connection (the kit counts only those).
  if (!m_QueryPeer->IsActive() && !m_QueryPeer->Startup(0, 0, "127.0.0.1")) {
    MasterBroadcastInt(Messages::kOnFailedToConnectToMasterServer, -2);
    return;
  }
  // A shutdown for idleness does not detach the client, so a restarted peer may have it already.
  if (!m_QueryClient.IsAttached()) m_QueryPeer->AttachPlugin(m_QueryClient);
  if (!m_QueryPeer->Connect(m_MasterServerAddress.ToString(false).c_str(), m_MasterServerAddress.port, nullptr, 0, 12,
                            500)) {
    if (m_QueryPeer->GetConnectionCount() < 1) {
      MasterError("Internal error while attempting to connect to master server.");
      MasterBroadcastInt(Messages::kOnFailedToConnectToMasterServer, -3);
    } else {
      MasterError("Internal error while connecting to master server. Too many connected peers.");
    }
    return;
  }
  m_PendingQuery = true;
}

void MasterServerInterface::UnregisterHost() {
  if (NetworkManager* manager = GetNetworkManagerPtr()) {
    netkit::Peer* peer = manager->GetPeer();
    if (peer != nullptr && peer->IsConnected(m_MasterServerAddress) && m_RegistrationAttached)
      m_RegistrationClient->RemoveRow(m_GameType, static_cast<uint32_t>(m_RowID), m_MasterServerAddress);
    if (manager->IsServer() && m_RegistrationAttached && peer != nullptr) {
      peer->DetachPlugin(*m_RegistrationClient);
      m_RegistrationAttached = false;
    }
  }
  m_RowID = -1;
  m_GameType.clear();
  m_GameName.clear();
  m_Comment.clear();
  m_Registered = false;
}

void MasterServerInterface::ShutdownQueryPeer(uint32_t blockMilliseconds) {
  if (m_QueryPeer != nullptr) m_QueryPeer->Shutdown(blockMilliseconds, 0, netkit::kLowPriority);
}

void MasterServerInterface::DisconnectQueryPeer() {
  ShutdownQueryPeer(200);
  if (m_QueryPeer != nullptr && m_QueryClient.IsAttached()) m_QueryPeer->DetachPlugin(m_QueryClient);
}

void MasterServerInterface::Update() {
  if (m_QueryPeer == nullptr) return;
  const double now = Now();
  // With a rate of 10 and the last update at 100.0, nothing is due at 110.0 and an update is tried
  // from just after it. A rate of 0 or less turns these updates off.
  if (m_UpdateRate > 0 && m_Registered && now - m_LastHostUpdate > m_UpdateRate && m_GameName.size() >= 2 &&
      !m_PendingRegister)
    SendHostUpdate();
  if (!m_QueryPeer->IsActive()) return;
  if (!m_Registered && !m_PendingRegister && now - m_LastQueryTime > kMasterQueryPeerIdleSeconds) ShutdownQueryPeer(50);
  // IsActive is asked again for each packet because handling one can shut the peer down, as a
  // redirect does.
  while (m_QueryPeer->IsActive()) {
    netkit::Packet* packet = m_QueryPeer->Receive();
    if (packet == nullptr) break;
    // Host lists and redirects are taken from the master server alone.
    if (packet->systemAddress == m_MasterServerAddress) HandleMessage(*packet);
    m_QueryPeer->DeallocatePacket(packet);
  }
}

// Goes back to starting values for more than the list: names, pending flags, row ID, update rate,
// the dedicated flag and the address. The host name stays, so the next use resolves it again.
void MasterServerInterface::ClearHostList() {
  ShutdownQueryPeer(100);
  m_HostList.clear();
  m_MasterServerAddress = netkit::SystemAddress{0, kDefaultMasterServerPort, 0xFFFF};
  m_GameType.clear();
  m_GameName.clear();
  m_Comment.clear();
  m_PendingRegister = false;
  m_PendingQuery = false;
  m_RowID = -1;
  m_Registered = false;
  m_UpdateRate = 10;
  m_DedicatedServer = false;
}

void MasterServerInterface::ReadHostList(netkit::BitStream& stream) {
  netkit::DatabaseTable table;
  if (!netkit::ReadTable(stream, table)) return;
  std::stable_sort(table.rows.begin(), table.rows.end(),
                   [](const netkit::DatabaseRow& a, const netkit::DatabaseRow& b) { return a.rowID < b.rowID; });
  for (const netkit::DatabaseRow& row : table.rows) {
    // The reply's columns are read by position; a table of another shape gives rows without them.
    const bool shaped = table.columns.size() >= kReplyColumnsRead;
    const netkit::DatabaseCell* name = shaped ? MasterCellOf(row, kReplyGameName, netkit::kColumnString) : nullptr;
    const netkit::DatabaseCell* ip = shaped ? MasterCellOf(row, kReplyIPAddresses, netkit::kColumnBinary) : nullptr;
    const netkit::DatabaseCell* port = shaped ? MasterCellOf(row, kReplyPort, netkit::kColumnNumeric) : nullptr;
    const netkit::DatabaseCell* guid = shaped ? MasterCellOf(row, kReplyGUID, netkit::kColumnString) : nullptr;
    // Name, addresses, port and GUID are required, and a row without one is skipped while the rest
    // are still read. The other columns are optional and become 0, false or an empty comment.
    if (name == nullptr || ip == nullptr || ip->bytes.empty() || port == nullptr || port->number == 0.0 ||
        guid == nullptr) {
      MasterError("Received malformed data in the host list from the master server\n");
      continue;
    }
    auto number = [&](int column) {
      const netkit::DatabaseCell* cell = MasterCellOf(row, column, netkit::kColumnNumeric);
      return cell != nullptr ? MasterTruncated(cell->number) : 0;
    };
    HostData host;
    host.useNat = number(kReplyNAT);
    host.gameType = m_GameType;
    host.gameName = name->text;
    host.connectedPlayers = number(kReplyConnectedPlayers);
    host.playerLimit = number(kReplyPlayerLimit);
    host.port = MasterTruncated(port->number);
    host.passwordProtected = number(kReplyPasswordProtected) != 0;
    if (const netkit::DatabaseCell* comment = MasterCellOf(row, kReplyComment, netkit::kColumnString))
      host.comment = comment->text;
    host.guid = guid->text;
    if (ip->bytes.size() % 16 == 0) {
      // Walks the 16-byte slots up to the first that begins with 0: 48 bytes with only the first
      // two slots filled give two addresses. strnlen bounds the text, as a slot with all 16
      // characters used has no closing zero.
      for (size_t at = 0; at < ip->bytes.size() && ip->bytes[at] != 0; at += 16) {
        const char* entry = reinterpret_cast<const char*>(ip->bytes.data() + at);
        host.IP.emplace_back(entry, strnlen(entry, 16));
      }
    } else {
      MasterError("Malformed data inside IP information packet. Size was %f", static_cast<double>(ip->bytes.size()));
    }
    m_HostList.push_back(std::move(host));
  }
}

// Serves both connections: Update passes in packets of the query peer, the network manager those
// of the registration, so an accepted connection may answer either pending flag.
void MasterServerInterface::HandleMessage(netkit::Packet& packet) {
  if (packet.length == 0) return;
  const uint8_t identifier = packet.data[0];
  const std::string sender = packet.systemAddress.ToString();
  NetworkManager* manager = GetNetworkManagerPtr();
  const bool server = manager != nullptr && manager->IsServer();
  netkit::BitStream stream(packet.data, packet.length);
  stream.IgnoreBits(8);
  switch (identifier) {
    case netkit::kIDConnectionRequestAccepted:
      MasterDebug(1, "Connected to master server at %s", sender.c_str());
      if (m_PendingRegister) {
        // Both steps come before the call, as RegisterHost returns at once while the flag is set
        // or when an update is under 2 seconds old. The names are copied because RegisterHost
        // writes to the members they come from.
        m_PendingRegister = false;
        m_LastHostUpdate = 0.0;
        const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
        RegisterHost(type, name, comment);
      }
      if (m_PendingQuery) {
        m_PendingQuery = false;
        const std::string type = m_GameType;
        QueryHostList(type);
      }
      return;
    case netkit::kIDConnectionAttemptFailed:
      MasterError("Failed to connect to master server at %s", sender.c_str());
      MasterBroadcastInt(Messages::kOnFailedToConnectToMasterServer, netkit::kIDConnectionAttemptFailed);
      m_PendingRegister = false;
      m_Registered = false;
      return;
    case netkit::kIDAlreadyConnected:
      MasterError("Already connected to the master server, the server probably hasn't cleaned up because of an abrupt "
            "disconnection.");
      MasterBroadcastInt(Messages::kOnFailedToConnectToMasterServer, netkit::kIDAlreadyConnected);
      m_PendingQuery = false;
      return;
    case netkit::kIDDisconnectionNotification:
      MasterDebug(1, "Disconnected from master server");
      MasterBroadcastInt(Messages::kOnDisconnectedFromMasterServer, netkit::kIDDisconnectionNotification);
      m_PendingQuery = false;
      return;
    case netkit::kIDConnectionLost:
      // A server reconnects without telling the scripts: the flags are cleared, and SendHostUpdate
      // finds the connection gone and starts a new one.
      if (server) {
        MasterDebug(1, "Lost connection to master server, reconnecting and resending host info");
        m_PendingRegister = false;
        m_Registered = false;
        SendHostUpdate();
      } else {
        MasterError("Connection with master server lost");
        MasterBroadcastInt(Messages::kOnDisconnectedFromMasterServer, netkit::kIDConnectionLost);
        m_PendingQuery = false;
      }
      return;
    case netkit::kIDConnectionBanned:
      MasterError("Temporarily banned from the master server");
      MasterBroadcastInt(Messages::kOnFailedToConnectToMasterServer, netkit::kIDConnectionBanned);
      return;
    case netkit::kIDDatabaseQueryReply:
      MasterDebug(1, "Incoming host list query response from master server.");
      m_HostList.clear();
      ReadHostList(stream);
      MasterBroadcastInt(Messages::kOnMasterServerEvent, kHostListReceived);
      return;
    case netkit::kIDDatabaseUnknownTable:
      MasterError("Unkown game type");
      return;
    case netkit::kIDDatabaseIncorrectPassword:
      MasterError("Incorrect master server password");
      return;
    case kMasterServerIdentifier: {
      uint32_t rowID = 0;
      if (!stream.Read(rowID)) break;
      MasterDebug(1, "Received identifier %u from master server", rowID);
      MasterBroadcastInt(Messages::kOnMasterServerEvent, kRegistrationSucceeded);
      m_RowID = static_cast<int32_t>(rowID);
      return;
    }
    case kMasterServerRedirect: {
      netkit::SystemAddress master, facilitator;
      if (!MasterReadAddress(stream, master) || !MasterReadAddress(stream, facilitator)) break;
      // Kept because the member is overwritten below, while the manager and CloseConnection still
      // need the former address.
      const netkit::SystemAddress old = m_MasterServerAddress;
      if (manager != nullptr) {
        manager->ChangeFacilitatorAddress(facilitator);
        manager->SetOldMasterServerAddress(old);
      }
      m_MasterServerAddress = master;
      m_PendingRegister = false;
      m_Registered = false;
      if (server) {
        manager->GetPeer()->CloseConnection(old, true, 0, netkit::kLowPriority);
        MasterDebug(1, "Redirecting master server host updates to %s", master.ToString().c_str());
        MasterDebug(1, "Changing facilitator location to %s", facilitator.ToString().c_str());
        SendHostUpdate();
      } else {
        MasterDebug(1, "Redirecting master server host list queries to %s", master.ToString().c_str());
        MasterDebug(1, "Changing facilitator location to %s", facilitator.ToString().c_str());
        ShutdownQueryPeer(200);
        if (m_QueryPeer != nullptr && m_QueryClient.IsAttached()) m_QueryPeer->DetachPlugin(m_QueryClient);
        // The flag has to be clear, or QueryHostList would return without asking the new server.
        m_PendingQuery = false;
        const std::string type = m_GameType;
        QueryHostList(type);
      }
      return;
    }
    case kMasterServerText: {
      uint32_t length = 0;
      if (!stream.Read(length)) break;
      if (length < 1) return;
      // Checked before the string is allocated, so a false length cannot ask for more than the
      // packet holds. The product is 64 bits wide because 536870912 * 8 would wrap to 0 in 32 bits
      // and pass.
      if (static_cast<uint64_t>(length) * 8u > stream.GetNumberOfUnreadBits()) break;
      std::string text(length, '\0');
      stream.ReadBytes(reinterpret_cast<uint8_t*>(text.data()), length);
      text.resize(strnlen(text.c_str(), length));
      MasterLogAlways("Message from master server: %s", text.c_str());
      return;
    }
    default:
      MasterError("Unknown message from master server (%s) %d", sender.c_str(), identifier);
      return;
  }
  // Only the master server's own messages that ended early get here.
  MasterError("Received a damaged message %d from the master server (%s)", identifier, sender.c_str());
}
