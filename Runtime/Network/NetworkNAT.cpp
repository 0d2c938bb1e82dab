// The outside services of the manager: punch-through to a server known by its identity through the
// NAT facilitator, a server's traffic relayed by the proxy server (135 in, 134 out), and the
// connection tester's reachability and translation-type tests.
#include "Runtime/Network/NetworkNAT.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "Platform/Net/NetNatPlugins.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/ObjectQueries.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

constexpr double kTestTimeoutSeconds = 61.0;

void LogNAT(int mode, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogNAT(int mode, const char* format, ...) {
  char text[1024];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  ReportLogMessage(text, 0, __FILE__, __LINE__, mode, 0, 0, nullptr);
}

void BroadcastInt(const MessageIdentifier& message, int32_t argument) {
  MessageData data = MessageData::Int(argument);
  SendMessageToAllActiveGameObjects(message, data);
}

double WallSeconds() {
  if (TimeManager* time = GetTimeManagerPtr()) return time->GetRealtimeSinceStart();
  return static_cast<double>(netkit::GetTimeMS()) / 1000.0;
}

}  // namespace

// The connection tester.

ConnectionTester::ConnectionTester(int32_t mode, const netkit::SystemAddress& tester, double startSeconds)
    : m_Mode(mode), m_Peer(netkit::CreatePeer()), m_Address(tester), m_StartSeconds(startSeconds) {
  m_Peer->AttachPlugin(m_TypeDetection);
  if (!m_Peer->Startup(1, 0, "127.0.0.1") ||
      !m_Peer->Connect(tester.ToString(false).c_str(), tester.port, nullptr, 0, 12, 500))
    Finish(-2);
}

ConnectionTester::~ConnectionTester() {
  m_Peer->DetachPlugin(m_TypeDetection);
  netkit::DestroyPeer(m_Peer);
}

void ConnectionTester::ShutdownPeer() { m_Peer->Shutdown(200, 0, netkit::kLowPriority); }

void ConnectionTester::Finish(int32_t status) {
  m_Status = status;
  m_Mode = 0;
  ShutdownPeer();
}

void ConnectionTester::StartTest() {
  m_Started = true;
  NetworkManager* manager = GetNetworkManagerPtr();
  if (m_Mode == 1) {
    if (manager != nullptr) manager->NetworkInfo("Starting NAT connection test.");
    m_TypeDetection.DetectNATType(m_Address);
    return;
  }
  const int32_t port = manager != nullptr ? manager->GetLocalPort() : 0;
  netkit::BitStream request;
  request.Write(static_cast<uint8_t>(253));
  request.Write(port);
  m_Peer->Send(request, netkit::kHighPriority, netkit::kReliable, 0, m_Address, false);
  if (manager != nullptr) manager->NetworkInfo("Connection Tester requesting test on external IP and port %d", port);
}

int32_t ConnectionTester::Update(double nowSeconds) {
  if (m_Mode >= 1 && nowSeconds - m_StartSeconds >= kTestTimeoutSeconds) {
    LogNAT(kLogModeLog, "Timeout during connection test");
    m_Mode = 0;
    return -2;
  }
  if (!m_Peer->IsActive() || m_Mode < 1) return m_Status;
  NetworkManager* manager = GetNetworkManagerPtr();
  while (netkit::Packet* packet = m_Peer->Receive()) {
    const uint8_t id = packet->length > 0 ? packet->data[0] : 0;
    const std::string sender = packet->systemAddress.ToString();
    switch (id) {
      case netkit::kIDConnectionRequestAccepted:
        StartTest();
        break;
      case netkit::kIDAlreadyConnected:
        if (manager != nullptr) manager->NetworkInfo("Already connected to connection tester, attempting to trigger new test.");
        StartTest();
        break;
      case netkit::kIDConnectionAttemptFailed:
        if (manager != nullptr) manager->NetworkInfo("Failed to connect to connection tester at %s", sender.c_str());
        Finish(-2);
        break;
      case netkit::kIDNoFreeIncomingConnections:
        LogNAT(kLogModeError, "The connection tester is not accepting new connections, test finished.");
        Finish(-2);
        break;
      case netkit::kIDDisconnectionNotification:
        if (manager != nullptr) manager->NetworkInfo("Disconnected from connection tester.");
        Finish(-2);
        break;
      case netkit::kIDConnectionLost:
        LogNAT(kLogModeError, "Lost connection to connection tester.");
        Finish(-2);
        break;
      case netkit::kIDConnectionBanned:
        if (manager != nullptr) manager->NetworkInfo("The connection tester has banned this connection.");
        Finish(-2);
        break;
      case netkit::kIDNatTypeDetectionResult: {
        static constexpr int32_t kStatusOfType[] = {2, 7, 8, 5, 6};
        const uint8_t type = packet->length > 1 ? packet->data[1] : 0xFF;
        if (type < 5) {
          Finish(kStatusOfType[type]);
        } else {
          LogNAT(kLogModeError, "Connection Tester returned invalid NAT type.");
          Finish(-2);
        }
        break;
      }
      case 254:
        Finish(3);
        break;
      default:
        if (manager != nullptr)
          manager->NetworkInfo("Received invalid message type %d from connection tester at %s", id, sender.c_str());
        break;
    }
    m_Peer->DeallocatePacket(packet);
    if (!m_Peer->IsActive()) break;
  }
  return m_Status;
}

// The manager's side.

bool NetworkManager::StartConnectionTest(int32_t mode, const netkit::SystemAddress& tester, double startSeconds) {
  delete m_ConnectionTester;
  m_ConnTesterAddress = tester;
  m_ConnectionTester = new ConnectionTester(mode, tester, startSeconds);
  return true;
}

void NetworkManager::SetProxy(bool useProxy, const netkit::SystemAddress& address, const std::string& password) {
  m_UseProxy = useProxy;
  m_ProxyAddress = address;
  m_ProxyPassword = password;
}

void NetworkManager::AttachNATClient(const netkit::NetGUID& target) {
  if (m_NATClient == nullptr) m_NATClient = new netkit::NatPunchthroughClient;
  if (!m_NATPluginAttached && m_Peer != nullptr) m_Peer->AttachPlugin(*m_NATClient);
  m_NATPluginAttached = true;
  m_NATTargetGUID = target;
}

void NetworkManager::DetachNATClient() {
  if (m_NATPluginAttached && m_Peer != nullptr && m_NATClient != nullptr) m_Peer->DetachPlugin(*m_NATClient);
  m_NATPluginAttached = false;
}

void NetworkManager::ChangeFacilitatorAddress(const netkit::SystemAddress& address) {
  m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, netkit::kLowPriority);
  m_OldFacilitatorAddress = m_FacilitatorAddress;
  m_FacilitatorAddress = address;
  if (m_Peer->IsConnected(m_OldFacilitatorAddress) &&
      !m_Peer->Connect(address.ToString(false).c_str(), address.port, nullptr, 0, 12, 500))
    LogNAT(kLogModeError, "Internal problem connecting to new facilitator address");
}

void NetworkManager::ReceiveProxyMessage() {
  m_Stream.SetData(m_Packet->data, m_Packet->length);
  m_Stream.IgnoreBits(8);
  uint32_t invertedIP = 0;
  uint16_t port = 0;
  if (!m_Stream.Read(invertedIP) || !m_Stream.Read(port) || m_Packet->length < 8) {
    NetworkError("Received a damaged relayed message from %s", m_Packet->systemAddress.ToString().c_str());
    return;
  }
  netkit::SystemAddress client;
  client.binaryAddress = ~invertedIP;
  client.port = port;
  m_ProxyAddress = m_Packet->systemAddress;
  uint8_t inner = m_Packet->data[7];
  if (inner == netkit::kIDTimestamp) inner = m_Packet->length > 16 ? m_Packet->data[16] : 0;
  switch (inner) {
    case netkit::kIDRPC:
      if (const char* error = m_Peer->DispatchRPC(m_Packet->data + 7, m_Packet->length - 7, client))
        NetworkError("Error receiving proxy RPC: %s", error);
      return;
    case netkit::kIDDisconnectionNotification:
      NetworkInfo("A proxied client has disconnected from this server. Player ID %d, IP %s",
                  GetPlayerIndexForAddress(client), client.ToString().c_str());
      ClientDisconnected(client);
      return;
    case kStateUpdate:
    case kInitialState:
      NetworkFull("State update from client %s, through proxy", client.ToString().c_str());
      // The state as the client sent it, after the relay head.
      m_Stream.SetData(m_Packet->data + 7, m_Packet->length - 7);
      ReceiveStateUpdate(client);
      return;
    case kClientInit: {
      m_Stream.IgnoreBits(8);
      int32_t version = 0;
      m_Stream.Read(version);
      NetworkFull("Proxy version %d", version);
      // The player's record and answer go through the proxy. The registration reads the client's
      // protocol version after an identifier byte: the view starts at the proxy version's last byte.
      netkit::Packet relayed = *m_Packet;
      relayed.data = m_Packet->data + 7 + 4;
      relayed.length = m_Packet->length - 7 - 4;
      netkit::Packet* outer = m_Packet;
      m_Packet = &relayed;
      RegisterNewPlayer(client);
      m_Packet = outer;
      return;
    }
    default:
      NetworkError("Unhandled relayed message %d from %s", inner, m_Packet->systemAddress.ToString().c_str());
      return;
  }
}

bool NetworkManager::ProcessServicePacket(uint8_t identifier, const netkit::SystemAddress& sender) {
  switch (identifier) {
    case netkit::kIDConnectionRequestAccepted:
      if (m_NATPluginAttached && sender == m_FacilitatorAddress && m_PeerType != kServer) {
        NetworkInfo("Connected to facilitator at %s\n", sender.ToString().c_str());
        NetworkInfo("Doing NAT punch through to %s using %s\n", m_NATTargetGUID.ToString().c_str(),
                    m_FacilitatorAddress.ToString().c_str());
        if (m_NATClient != nullptr) m_NATClient->OpenNAT(m_NATTargetGUID, m_FacilitatorAddress);
        return true;
      }
      if (sender == m_FacilitatorAddress && m_PeerType == kServer) {
        NetworkInfo("Connected to facilitator at %s\n", sender.ToString().c_str());
        return true;
      }
      if (sender == m_ProxyAddress && m_PeerType == kServer) {
        if (!m_UseProxy) {
          LogNAT(kLogModeError, "Connected to proxy server but proxy support not enabled.");
          return true;
        }
        m_Stream.Reset();
        m_Stream.Write(static_cast<uint8_t>(kProxyServerReply));
        m_Stream.Write(static_cast<int32_t>(1));
        if (!m_Peer->Send(m_Stream, netkit::kHighPriority, netkit::kReliableOrdered, 0, m_ProxyAddress, false))
          LogNAT(kLogModeError, "Failed to send server init to proxy server.");
        else
          NetworkInfo("Sending init req. to proxy server at %s", sender.ToString().c_str());
        return true;
      }
      return false;
    case netkit::kIDNewIncomingConnection:
      if (sender != m_ConnTesterAddress) return false;
      if (m_ConnectionTester != nullptr) {
        m_TestStatus = 2;
        m_ConnectionTester->SetStatus(2);
        m_ConnectionTester->ShutdownPeer();
      }
      return true;
    case netkit::kIDDisconnectionNotification:
    case netkit::kIDConnectionLost:
      if ((m_PeerType == kServer && (sender == m_OldMasterServerAddress || sender == m_OldFacilitatorAddress)) ||
          sender == m_ConnTesterAddress)
        return true;
      if (sender == m_FacilitatorAddress && m_PeerType == kServer) {
        if (m_Peer->Connect(sender.ToString(false).c_str(), sender.port, nullptr, 0, 12, 500))
          LogNAT(kLogModeLog, "Connection lost to NAT facilitator, reconnecting.\n");
        else
          LogNAT(kLogModeError, "Failed to reconnect to NAT facilitator at %s\n", sender.ToString().c_str());
        return true;
      }
      if (m_UseProxy && sender == m_ProxyAddress) {
        NetworkFull("Lost connection to proxy server at %s", sender.ToString().c_str());
        if (m_PeerType == kClient) BroadcastInt(Messages::kOnDisconnectedFromServer, identifier);
        return true;
      }
      return false;
    case netkit::kIDPong:
      LogNAT(kLogModeLog, "Received pong from %s", sender.ToString().c_str());
      if (m_AwaitingInternalConnect) {
        m_AwaitingInternalConnect = false;
        Connect(sender.ToString(false).c_str(), sender.port, m_ServerPassword.c_str());
      }
      return true;
    case netkit::kIDNatTargetNotConnected:
    case netkit::kIDNatTargetUnresponsive: {
      netkit::BitStream stream(m_Packet->data, m_Packet->length);
      stream.IgnoreBits(8);
      netkit::NetGUID target;
      target.g = 0;
      stream.Read(target.g);
      if (identifier == netkit::kIDNatTargetNotConnected)
        LogNAT(kLogModeError, "NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(),
               sender.ToString().c_str());
      else
        LogNAT(kLogModeError, "Connection to target %s lost\n", target.ToString().c_str());
      BroadcastInt(Messages::kOnFailedToConnect, identifier);
      return true;
    }
    case netkit::kIDNatPunchthroughFailed: {
      netkit::BitStream stream(m_Packet->data, m_Packet->length);
      stream.IgnoreBits(8);
      bool initiated = false;
      const bool read = stream.ReadBit(initiated);
      if (read && initiated) {
        LogNAT(kLogModeError, "Initiating NAT punchthrough attempt to target %s failed\n",
               m_Packet->guid.ToString().c_str());
        BroadcastInt(Messages::kOnFailedToConnect, identifier);
      } else {
        LogNAT(kLogModeError, "Receiving NAT punchthrough attempt from target %s failed\n",
               m_Packet->guid.ToString().c_str());
      }
      return true;
    }
    case netkit::kIDNatPunchthroughSucceeded:
      if (m_Packet->length > 1 && m_Packet->data[1] != 0) {
        NetworkInfo("Successfully performed NAT punchthrough to %s\n", sender.ToString().c_str());
        m_ServerAddress = sender;
        if (!m_Peer->Connect(sender.ToString(false).c_str(), sender.port, m_ServerPassword.c_str(),
                             static_cast<int>(m_ServerPassword.size()), 12, 500))
          LogNAT(kLogModeError,
                 "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
                 "connections.");
      } else {
        NetworkInfo("Successfully accepted NAT punchthrough connection from %s\n", sender.ToString().c_str());
      }
      return true;
    case kProxyRelayed:
      ReceiveProxyMessage();
      return true;
    case kProxyServerReply: {
      netkit::BitStream stream(m_Packet->data, m_Packet->length);
      stream.IgnoreBits(8);
      int32_t version = 0;
      uint16_t port = 0;
      stream.Read(version);
      stream.Read(port);
      NetworkFull("Proxy version %d", version);
      if (port != 0) {
        m_RelayPort = port;
        NetworkFull("Successfully initialized relay service from proxy server. Using port %u.", port);
        BroadcastInt(Messages::kOnServerInitialized, -2);
      } else {
        NetworkFull("Failed to initialize relay service from proxy server. No available ports reported.");
        BroadcastInt(Messages::kOnServerInitialized, -1);
      }
      return true;
    }
    default:
      return false;
  }
}

void NetworkManager::UpdateInternalConnect(double nowSeconds) {
  if (!m_AwaitingInternalConnect || std::floor(nowSeconds - m_InternalConnectStart) < 6.0) return;
  m_AwaitingInternalConnect = false;
  LogNAT(kLogModeError, "Unable to connect internally to NAT target(s), no response.");
  BroadcastInt(Messages::kOnFailedToConnect, -5);
}

void NetworkManager::UpdateServices() {
  UpdateInternalConnect(WallSeconds());
  UpdateConnectionTester();
}

void NetworkManager::UpdateConnectionTester() {
  if (m_ConnectionTester != nullptr) m_TestStatus = m_ConnectionTester->Update(WallSeconds());
}

void NetworkManager::ReleaseServices() {
  DetachNATClient();
  delete m_NATClient;
  m_NATClient = nullptr;
  delete m_ConnectionTester;
  m_ConnectionTester = nullptr;
}
