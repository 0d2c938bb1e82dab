#pragma once
// The connection tester's client: a peer of its own connected to the tester, asking either for the
// kind of address translation this system is behind (mode 1) or whether the manager's port can be
// reached from outside (any other positive mode). Its status is handed to the manager each frame.
#include <cstdint>

#include "Platform/Net/NetNatPlugins.h"
#include "Platform/Net/NetPeer.h"

class ConnectionTester {
 public:
  // Connects its own peer to the tester; the test starts once the connection is accepted.
  ConnectionTester(int32_t mode, const netkit::SystemAddress& tester, double startSeconds);
  ~ConnectionTester();
  ConnectionTester(const ConnectionTester&) = delete;
  ConnectionTester& operator=(const ConnectionTester&) = delete;

  // Reads the tester's answers; the status (-2 after a failure or 61 s without an answer).
  int32_t Update(double nowSeconds);
  void StartTest();
  bool Started() const { return m_Started; }
  int32_t GetMode() const { return m_Mode; }
  void SetStatus(int32_t status) { m_Status = status; }
  void ShutdownPeer();

 private:
  void Finish(int32_t status);

  int32_t m_Status = -1;
  int32_t m_Mode = 0;
  netkit::Peer* m_Peer = nullptr;
  netkit::NatTypeDetectionClient m_TypeDetection;
  netkit::SystemAddress m_Address;
  double m_StartSeconds = 0;
  bool m_Started = false;
};
