#pragma once
// This machine's IPv4 addresses and the ICMP echo of the managed Ping, measured on the network
// manager's ping thread so that the main thread never waits on the network.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// One ping, shared by the script that asked for it and the ping thread: each holds a reference. The
// time is -1 while running and after a failed receive; done says the exchange ended.
class PingTime {
 public:
  explicit PingTime(const char* ip);
  PingTime(const PingTime&) = delete;
  PingTime& operator=(const PingTime&) = delete;

  void Retain();
  // The last release frees the record.
  void Release();
  bool IsDone() const;
  int32_t GetTime() const;
  std::string GetIP() const;
  void SetTime(int32_t time);
  void SetDone(bool done);
  int32_t GetReferenceCount() const { return m_ReferenceCount.load(); }
  // The record's lock: whoever holds it keeps the worker from going on (tests hold a ping still). The
  // holder's thread may still retain the record.
  std::recursive_mutex& GetLock() const { return m_Lock; }

 private:
  ~PingTime() = default;

  mutable std::recursive_mutex m_Lock;  // the time, the done flag and the address
  int32_t m_Time = -1;
  bool m_IsDone = false;
  std::string m_IP;
  std::atomic<int32_t> m_ReferenceCount{1};
};

// The Internet checksum: 16-bit words in memory order summed, an odd last byte added, the carries
// folded in twice, the result complemented.
uint16_t ComputeICMPChecksum(const uint8_t* data, size_t length);
// The echo request: type 8, code 0, the checksum, identifier and sequence 0, then 56 bytes of "X".
void BuildICMPEchoRequest(uint8_t (&packet)[64]);

// The ping thread's routine: one echo with a one-second receive time-out, then the thread's reference
// goes. A socket, connect or send failure (or an empty address) ends it without setting done.
void PingWorker(PingTime* ping);

// This machine's address as the route to the outside address (a setting) shows it; the first interface
// address when that fails, else "0.0.0.0".
std::string GetLocalIP();
void SetLocalIPProbeAddress(const char* dottedAddress);
// Up to 10 dotted IPv4 addresses of the interfaces that are up, 127.0.0.1 left out; the count.
inline constexpr int kInterfaceAddressSlots = 10;
int GetInterfaceAddresses(char (&list)[kInterfaceAddressSlots][16]);
