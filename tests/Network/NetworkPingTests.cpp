// Pings and this machine's addresses: the echo request's checksum against Python's reading of the
// Internet checksum, one ping at a time on the manager's thread (a second one waits in the queue until
// the first has ended), the echo itself when the system lets a datagram socket speak ICMP and the
// failure that never reports done when it does not, and the interface addresses and local address
// against Python's own view of them.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Foundation/LogCapture.h"
#include "Network/NetTestSupport.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"

namespace network_ping_test {
namespace {

using net_test::WaitUntil;

std::vector<std::string> RunPython(const std::string& program) {
  const std::string command = std::string(build_paths::kPython) + " -c '" + program + "'";
  std::vector<std::string> lines;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "no peer: " << command;
    return lines;
  }
  char text[1024];
  while (std::fgets(text, sizeof(text), pipe) != nullptr) {
    std::string line(text);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  EXPECT_EQ(pclose(pipe), 0) << command;
  return lines;
}

// Whether this system lets a datagram socket send ICMP echoes (the group range of unprivileged pings).
bool DatagramICMPAvailable() {
  const int handle = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  if (handle < 0) return false;
  close(handle);
  return true;
}

class NetworkPingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Manager = static_cast<NetworkManager*>(
        ProduceObject(kClassIDNetworkManager, 0, kMemBaseObject, CreationMode::Register));
    m_Manager->Reset();
    SetManagerInContext(kManagerSlotNetworkManager, m_Manager);
  }
  void TearDown() override {
    SetManagerInContext(kManagerSlotNetworkManager, nullptr);
    DestroySingleObject(m_Manager);
  }

  // Frames until the ping thread is idle with nothing queued.
  bool RunUntilIdle() {
    return WaitUntil([&] {
      m_Manager->Update();
      return !m_Manager->IsPingRunning() && m_Manager->GetQueuedPingCount() == 0;
    });
  }

  NetworkManager* m_Manager = nullptr;
};

TEST(NetworkPingChecksumTest, TheEchoRequestAndOddLengthsCarryTheInternetChecksumPythonComputes) {
  uint8_t request[64];
  BuildICMPEchoRequest(request);
  EXPECT_EQ(request[0], 8);
  EXPECT_EQ(request[1], 0);
  for (int i = 4; i < 8; ++i) EXPECT_EQ(request[i], 0);
  for (int i = 8; i < 64; ++i) EXPECT_EQ(request[i], 'X');
  // Python's reading: big-endian words with a zero pad, carries folded, complemented, sent big-endian.
  const std::vector<std::string> model = RunPython(
      "import struct\n"
      "def cs(b):\n"
      "    b = b + bytes(len(b) % 2)\n"
      "    s = sum(struct.unpack(\"!%dH\" % (len(b) // 2), b))\n"
      "    while s >> 16: s = (s & 0xFFFF) + (s >> 16)\n"
      "    return struct.pack(\"!H\", ~s & 0xFFFF).hex()\n"
      "print(cs(bytes([8, 0, 0, 0, 0, 0, 0, 0]) + b\"X\" * 56))\n"
      "print(cs(bytes([0xFF, 0xFF, 0x01])))\n"
      "print(cs(bytes([0x12, 0x34, 0x56, 0x78, 0x9A])))\n");
  ASSERT_EQ(model.size(), 3u);
  EXPECT_EQ(net_test::Hex(request + 2, 2), model[0]);
  const std::vector<std::vector<uint8_t>> odd = {{0xFF, 0xFF, 0x01}, {0x12, 0x34, 0x56, 0x78, 0x9A}};
  for (size_t i = 0; i < odd.size(); ++i) {
    const uint16_t checksum = ComputeICMPChecksum(odd[i].data(), odd[i].size());
    EXPECT_EQ(net_test::Hex(reinterpret_cast<const uint8_t*>(&checksum), 2), model[i + 1]);
  }
}

TEST_F(NetworkPingTest, TwoPingsAskedForInOneFrameRunOneAfterTheOther) {
  auto* first = new PingTime("127.0.0.1");
  auto* second = new PingTime("127.0.0.1");
  bool secondStartedAfterFirst = false;
  {
    // Held, the first ping's record keeps its worker at its first step: the thread is busy.
    std::lock_guard<std::recursive_mutex> hold(first->GetLock());
    m_Manager->PingWrapper(first);
    m_Manager->PingWrapper(second);
    EXPECT_EQ(m_Manager->GetQueuedPingCount(), 1u);
    EXPECT_EQ(second->GetReferenceCount(), 2);
    // A frame while the first runs leaves the second waiting.
    m_Manager->Update();
    EXPECT_EQ(m_Manager->GetQueuedPingCount(), 1u);
  }
  EXPECT_TRUE(WaitUntil([&] {
    m_Manager->Update();
    if (m_Manager->GetQueuedPingCount() == 0) {
      secondStartedAfterFirst = first->GetReferenceCount() == 1;
      return true;
    }
    return false;
  }));
  EXPECT_TRUE(secondStartedAfterFirst);
  EXPECT_TRUE(RunUntilIdle());
  EXPECT_EQ(first->IsDone(), second->IsDone());
  first->Release();
  second->Release();
}

TEST_F(NetworkPingTest, APingOfTheLoopbackIsAnsweredOrFailsWithoutEverReportingDone) {
  auto* ping = new PingTime("127.0.0.1");
  m_Manager->PingWrapper(ping);
  if (DatagramICMPAvailable()) {
    EXPECT_TRUE(WaitUntil([&] { return ping->IsDone(); }));
    EXPECT_GE(ping->GetTime(), 0);
    EXPECT_LT(ping->GetTime(), 1000);
  } else {
    // The socket cannot be made: the worker ends, and the ping stays not done with no time.
    EXPECT_TRUE(RunUntilIdle());
    EXPECT_EQ(ping->GetReferenceCount(), 1);
    EXPECT_FALSE(ping->IsDone());
    EXPECT_EQ(ping->GetTime(), -1);
  }
  ping->Release();
}

TEST_F(NetworkPingTest, APingWithoutAnAddressIsReportedAndAReleasedPingEndsOnTheWorkersReference) {
  LogCapture log;
  auto* empty = new PingTime("");
  m_Manager->PingWrapper(empty);
  EXPECT_TRUE(RunUntilIdle());
  EXPECT_TRUE(log.Contains("No IP present in PingTime structure."));
  EXPECT_FALSE(empty->IsDone());
  empty->Release();
  // Let go by its script while running: the worker's reference frees it (the leak check sees the rest).
  auto* released = new PingTime("127.0.0.1");
  m_Manager->PingWrapper(released);
  released->Release();
  EXPECT_TRUE(RunUntilIdle());
}

TEST(NetworkAddressTest, TheInterfaceAddressesAndTheLocalAddressAreThoseThePythonPeerSees) {
  // Python's view: the up IPv4 interfaces from the system's address list (ip), 127.0.0.1 left out, and
  // the address a datagram socket connected to the outside takes.
  const std::vector<std::string> listed = RunPython(
      "import subprocess\n"
      "out = subprocess.run([\"ip\", \"-4\", \"-o\", \"addr\", \"show\", \"up\"], capture_output=True, text=True, check=True).stdout\n"
      "for line in out.splitlines():\n"
      "    address = line.split()[3].split(\"/\")[0]\n"
      "    if address != \"127.0.0.1\": print(address)\n");
  char list[kInterfaceAddressSlots][16];
  const int count = GetInterfaceAddresses(list);
  std::vector<std::string> ours;
  for (int i = 0; i < count; ++i) ours.push_back(list[i]);
  std::vector<std::string> expected = listed;
  if (expected.size() > static_cast<size_t>(kInterfaceAddressSlots)) expected.resize(kInterfaceAddressSlots);
  EXPECT_EQ(ours, expected);

  // An outside address that does not parse: the first interface address, or "0.0.0.0" without one.
  SetLocalIPProbeAddress("not an address");
  EXPECT_EQ(GetLocalIP(), listed.empty() ? std::string("0.0.0.0") : listed[0]);
  SetLocalIPProbeAddress("8.8.8.8");
  const std::vector<std::string> routed = RunPython(
      "import socket\n"
      "s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)\n"
      "try:\n"
      "    s.connect((\"8.8.8.8\", 80)); print(s.getsockname()[0])\n"
      "except OSError:\n"
      "    print(\"unrouted\")\n");
  ASSERT_EQ(routed.size(), 1u);
  EXPECT_EQ(GetLocalIP(), routed[0] != "unrouted" ? routed[0] : (listed.empty() ? std::string("0.0.0.0") : listed[0]));
}

}  // namespace
}  // namespace network_ping_test
