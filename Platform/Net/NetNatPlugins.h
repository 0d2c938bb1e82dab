#pragma once
// The kit's helpers for systems behind address translators, as plug-ins of a peer. The punch-through
// client asks a facilitator the peer is connected to for a path to a system known by its identity
// (68 and the target's 64-bit identity; the facilitator's results come back as 69, 71, 73 and 74); the
// type detection client asks a connection tester what kind of translation this system is behind (107, a
// 1 bit and the 16-bit local port; the answer 108 carries the type in its second byte).
#include "Platform/Net/NetPeer.h"

namespace netkit {

class NatPunchthroughClient : public Plugin {
 public:
  void OnAttach(Peer& peer) override { m_Peer = &peer; }
  void OnDetach(Peer&) override { m_Peer = nullptr; }
  // False when not attached or the request could not be sent.
  bool OpenNAT(const NetGUID& target, const SystemAddress& facilitator);

 private:
  Peer* m_Peer = nullptr;
};

class NatTypeDetectionClient : public Plugin {
 public:
  void OnAttach(Peer& peer) override { m_Peer = &peer; }
  void OnDetach(Peer&) override { m_Peer = nullptr; }
  bool DetectNATType(const SystemAddress& tester);

 private:
  Peer* m_Peer = nullptr;
};

}  // namespace netkit
