// The managed Ping over its natives: a fresh ping is not done, the handle hands the record to the
// network manager's ping thread, release zeroes the handle (done then reads false) and a released ping
// still running is freed by its worker; the finalizer releases too.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

#include "BridgeTestSupport.h"
#include "Network/NetTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"
#include "TravikApi.h"

namespace ping_binding_test {
namespace {

class PingBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bridge_test::EnsureRuntimeStarted();
    m_Manager = static_cast<NetworkManager*>(
        ProduceObject(kClassIDNetworkManager, 0, kMemBaseObject, CreationMode::Register));
    m_Manager->Reset();
    SetManagerInContext(kManagerSlotNetworkManager, m_Manager);
  }
  void TearDown() override {
    SetManagerInContext(kManagerSlotNetworkManager, nullptr);
    DestroySingleObject(m_Manager);
  }

  OrvexEngine_Ping_o* NewPing(const char* address) {
    auto* ping = reinterpret_cast<OrvexEngine_Ping_o*>(
        ScriptingObjectNew(bridge_test::Class("OrvexEngine", "Ping")));
    OrvexEngine_Ping_ctor(ping, reinterpret_cast<TravikString*>(ScriptingStringNew(address)), nullptr);
    return ping;
  }
  static PingTime* RecordOf(OrvexEngine_Ping_o* ping) {
    return reinterpret_cast<PingTime*>(ping->nativePing);
  }
  bool RunUntilIdle() {
    return net_test::WaitUntil([&] {
      m_Manager->Update();
      return !m_Manager->IsPingRunning() && m_Manager->GetQueuedPingCount() == 0;
    });
  }

  NetworkManager* m_Manager = nullptr;
};

TEST_F(PingBindingTest, APingIsDoneOnlyOnceItsEchoEndedAndReadsNotDoneOnceReleased) {
  OrvexEngine_Ping_o* ping = NewPing("127.0.0.1");
  ASSERT_NE(RecordOf(ping), nullptr);
  EXPECT_EQ(RecordOf(ping)->GetIP(), "127.0.0.1");
  const int probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  if (probe >= 0) {
    close(probe);
    EXPECT_TRUE(net_test::WaitUntil([&] { return OrvexEngine_Ping_get_isDone(ping, nullptr); }));
  } else {
    // No ICMP over datagram sockets here: the worker ends without the echo, and done never comes.
    EXPECT_TRUE(RunUntilIdle());
    EXPECT_FALSE(OrvexEngine_Ping_get_isDone(ping, nullptr));
  }
  EXPECT_EQ(RecordOf(ping)->GetReferenceCount(), 1);
  OrvexEngine_Ping_DestroyPing(ping, nullptr);
  EXPECT_EQ(ping->nativePing, 0);
  EXPECT_FALSE(OrvexEngine_Ping_get_isDone(ping, nullptr));
  // Twice is nothing.
  OrvexEngine_Ping_DestroyPing(ping, nullptr);
}

TEST_F(PingBindingTest, APingReleasedWhileRunningAndOneFinalizedLetGoOfTheirRecords) {
  // The first is held at its worker's first step, so the second waits in the queue.
  OrvexEngine_Ping_o* running = nullptr;
  OrvexEngine_Ping_o* queued = nullptr;
  {
    PingTime* held = new PingTime("127.0.0.1");
    std::lock_guard<std::recursive_mutex> hold(held->GetLock());
    m_Manager->PingWrapper(held);
    held->Release();
    running = NewPing("127.0.0.1");
    queued = NewPing("127.0.0.1");
    EXPECT_EQ(m_Manager->GetQueuedPingCount(), 2u);
    OrvexEngine_Ping_DestroyPing(running, nullptr);
    OrvexEngine_Ping_Finalize(queued, nullptr);
  }
  EXPECT_EQ(running->nativePing, 0);
  EXPECT_EQ(queued->nativePing, 0);
  // The workers hold the records to their ends (the leak check sees any left).
  EXPECT_TRUE(RunUntilIdle());
}

}  // namespace
}  // namespace ping_binding_test
