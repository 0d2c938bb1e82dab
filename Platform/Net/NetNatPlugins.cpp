/*
 * Each method sends one request through the attached peer and returns at once; true means it was
 * sent, and the answer arrives later.
 */
#include "Platform/Net/NetNatPlugins.h"

namespace netkit {

bool NatPunchthroughClient::OpenNAT(const NetGUID& target, const SystemAddress& facilitator) {
  if (m_Peer == nullptr) return false;
  BitStream request;
  request.Write(static_cast<uint8_t>(kIDNatPunchthroughRequest));
  request.Write(target.g);
  return m_Peer->Send(request, kHighPriority, kReliableOrdered, 0, facilitator, false);
}

bool NatTypeDetectionClient::DetectNATType(const SystemAddress& tester) {
  if (m_Peer == nullptr) return false;
  BitStream request;
  request.Write(static_cast<uint8_t>(kIDNatTypeDetectionRequest));
  request.Write1();
  // The port the socket is actually bound to, even if Startup was given port 0.
  request.Write(m_Peer->GetInternalID().port);
  return m_Peer->Send(request, kHighPriority, kReliable, 0, tester, false);
}

}  // namespace netkit
