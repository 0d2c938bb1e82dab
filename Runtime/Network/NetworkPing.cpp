#include "Runtime/Network/NetworkPing.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Platform/Net/NetPeer.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Network/NetworkManager.h"

namespace {

constexpr int kEchoRequestType = 8;
constexpr size_t kEchoSize = 64;

// Any routable address will do: connecting a datagram socket sends nothing.
std::mutex gProbeLock;
std::string gProbeAddress = "8.8.8.8";

void LogPingError(const char* text) { ReportLogMessage(text, 0, __FILE__, __LINE__, kLogModeError, 0, 0, nullptr); }

}  // namespace

PingTime::PingTime(const char* ip) : m_IP(ip != nullptr ? ip : "") {}

void PingTime::Retain() {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  m_ReferenceCount.fetch_add(1, std::memory_order_seq_cst);
}

void PingTime::Release() {
  if (m_ReferenceCount.fetch_sub(1, std::memory_order_seq_cst) == 1) delete this;
}

bool PingTime::IsDone() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return m_IsDone;
}

int32_t PingTime::GetTime() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return m_Time;
}

std::string PingTime::GetIP() const {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  return m_IP;
}

void PingTime::SetTime(int32_t time) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  m_Time = time;
}

void PingTime::SetDone(bool done) {
  std::lock_guard<std::recursive_mutex> lock(m_Lock);
  m_IsDone = done;
}

uint16_t ComputeICMPChecksum(const uint8_t* data, size_t length) {
  uint32_t sum = 0;
  size_t i = 0;
  for (; i + 1 < length; i += 2) {
    uint16_t word = 0;
    std::memcpy(&word, data + i, 2);
    sum += word;
  }
  if (i < length) sum += data[i];
  sum = (sum >> 16) + (sum & 0xFFFF);
  sum += sum >> 16;
  return static_cast<uint16_t>(~sum);
}

void BuildICMPEchoRequest(uint8_t (&packet)[64]) {
  std::memset(packet, 'X', sizeof(packet));
  packet[0] = kEchoRequestType;
  std::memset(packet + 1, 0, 7);
  const uint16_t checksum = ComputeICMPChecksum(packet, sizeof(packet));
  std::memcpy(packet + 2, &checksum, 2);
}

void PingWorker(PingTime* ping) {
  ping->SetTime(-1);
  ping->SetDone(false);
  const std::string ip = ping->GetIP();
  if (ip.empty()) {
    LogPingError("No IP present in PingTime structure.");
    ping->Release();
    return;
  }
  const int handle = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
  if (handle < 0) {
    std::perror("Ping: Error creating socket");
    ping->Release();
    return;
  }
  timeval timeout{1, 0};
  if (setsockopt(handle, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout)) != 0) {
    std::perror("Ping: Error setting socket options");
    close(handle);
    ping->Release();
    return;
  }
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = 0;
  const bool parsed = inet_pton(AF_INET, ip.c_str(), &target.sin_addr) == 1;
  if (!parsed) errno = EINVAL;
  if (!parsed || connect(handle, reinterpret_cast<const sockaddr*>(&target), sizeof(target)) != 0) {
    std::perror("Ping: Error during connect");
    close(handle);
    ping->Release();
    return;
  }
  uint8_t request[kEchoSize];
  BuildICMPEchoRequest(request);
  const uint64_t start = netkit::GetTimeMS();
  if (send(handle, request, sizeof(request), 0) != static_cast<ssize_t>(sizeof(request))) {
    std::perror("Ping: Error sending ICMP packet");
    close(handle);
    ping->Release();
    return;
  }
  uint8_t answer[kEchoSize];
  const ssize_t got = recv(handle, answer, sizeof(answer), 0);
  int32_t result = -1;
  if (got < 0) {
    std::perror("Ping: Error receiving ICMP packet response. Possibly a timeout.");
  } else if (got == 0) {
    std::printf("Ping: Nothing to receive\n");
    close(handle);
    ping->Release();
    return;
  } else {
    result = static_cast<int32_t>(netkit::GetTimeMS() - start);
  }
  if (close(handle) != 0) std::perror("Ping: Error closing socket");
  ping->SetTime(result);
  ping->SetDone(true);
  ping->Release();
}

void SetLocalIPProbeAddress(const char* dottedAddress) {
  std::lock_guard<std::mutex> lock(gProbeLock);
  gProbeAddress = dottedAddress != nullptr ? dottedAddress : "";
}

int GetInterfaceAddresses(char (&list)[kInterfaceAddressSlots][16]) {
  std::memset(list, 0, sizeof(list));
  ifaddrs* addresses = nullptr;
  if (getifaddrs(&addresses) != 0) {
    std::perror("Error getting interface addresses");
    return 0;
  }
  int count = 0;
  for (ifaddrs* entry = addresses; entry != nullptr && count < kInterfaceAddressSlots; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || (entry->ifa_flags & IFF_UP) == 0 || entry->ifa_addr->sa_family != AF_INET)
      continue;
    const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (inet_ntop(AF_INET, &address->sin_addr, list[count], sizeof(list[count])) == nullptr) {
      std::printf("%s: inet_ntop failed!\n", entry->ifa_name);
      continue;
    }
    // The loopback stays in its slot only until a later address takes it.
    if (std::strcmp(list[count], "127.0.0.1") == 0) continue;
    ++count;
  }
  freeifaddrs(addresses);
  return count;
}

std::string GetLocalIP() {
  std::string result = "0.0.0.0";
  const int handle = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (handle < 0) {
    std::perror("GetLocalIP: Error setting socket");
    return result;
  }
  sockaddr_in outside{};
  outside.sin_family = AF_INET;
  outside.sin_port = htons(80);
  bool failed = false;
  {
    std::lock_guard<std::mutex> lock(gProbeLock);
    failed = inet_pton(AF_INET, gProbeAddress.c_str(), &outside.sin_addr) != 1;
  }
  if (failed || connect(handle, reinterpret_cast<const sockaddr*>(&outside), sizeof(outside)) != 0) {
    std::perror("GetLocalIP: Error during connect");
    failed = true;
  }
  sockaddr_in own{};
  socklen_t length = sizeof(own);
  if (!failed && getsockname(handle, reinterpret_cast<sockaddr*>(&own), &length) != 0) {
    std::perror("GetLocalIP: Error using getsockname");
    failed = true;
  }
  if (failed) {
    char list[kInterfaceAddressSlots][16];
    const int count = GetInterfaceAddresses(list);
    close(handle);
    return count > 0 ? std::string(list[0]) : result;
  }
  close(handle);
  char text[16] = {};
  inet_ntop(AF_INET, &own.sin_addr, text, sizeof(text));
  return text;
}

// The manager's ping thread.

void NetworkManager::PingWrapper(PingTime* ping) {
  if (ping == nullptr) return;
  ping->Retain();
  if (m_PingRunning.load())
    m_PingQueue.push_back(ping);
  else
    StartPing(ping);
}

// Takes over the reference the queue or the caller held for the worker.
void NetworkManager::StartPing(PingTime* ping) {
  if (m_PingThread.joinable()) m_PingThread.join();
  m_PingRunning.store(true);
  m_PingThread = std::thread([this, ping] {
    PingWorker(ping);
    m_PingRunning.store(false);
  });
}

void NetworkManager::StopPings() {
  if (m_PingThread.joinable()) m_PingThread.join();
  for (PingTime* ping : m_PingQueue) ping->Release();
  m_PingQueue.clear();
}
