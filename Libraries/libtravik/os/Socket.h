#pragma once
#include <poll.h>

#include <cstdint>
#include <string>
#include <vector>

#include "os/WaitObject.h"
#include "utils/NonCopyable.h"

namespace travik {
namespace os {

// Winsock numbers the socket layer reports itself (the rest come from SocketErrorFromErrno).
enum SocketErrorCode : int32_t {
  kSocketErrorInterrupted = 10004,
  kSocketErrorInvalidArgument = 10022,
  kSocketErrorWouldBlock = 10035,
  kSocketErrorProtocolOption = 10042,
  kSocketErrorOperationNotSupported = 10045,
  kSocketErrorAddressFamily = 10047,
  kSocketErrorNoBufferSpace = 10055,
  kSocketErrorShutDown = 10058,
  kSocketErrorConnectionRefused = 10061,
  kSocketErrorHostNotFound = 11001,
  kSocketErrorTryAgain = 11002,
  kSocketErrorNoRecovery = 11003,
};

// errno of a socket call to its Winsock-style code; unknown values give 10107.
int32_t SocketErrorFromErrno(int error);

// Family indices of the OS layer; the class library's family numbers are converted to these first.
enum SocketFamilyIndex : int32_t {
  kSocketFamilyUnknown = -1,
  kSocketFamilyUnspecified = 0,
  kSocketFamilyUnix = 1,
  kSocketFamilyIPv4 = 2,
  kSocketFamilyIPX = 3,
  kSocketFamilySNA = 4,
  kSocketFamilyDECnet = 5,
  kSocketFamilyAppleTalk = 6,
  kSocketFamilyIPv6 = 7,
  kSocketFamilyIrDA = 8,
};

// Filled from a system address; callers zero it first so unused bytes read as 0.
struct SocketEndpoint {
  int32_t family;
  union {
    // Both in host order.
    struct {
      int32_t port;
      uint32_t address;
    } ipv4;
    char path[256];
    // The managed socket-address bytes from offset 0: 2..3 port (network order), 8..23 address,
    // 24..27 scope id (least significant byte first); 0..1 and 4..7 stay 0.
    uint8_t ipv6[28];
  } data;
};
static_assert(sizeof(SocketEndpoint) == 260, "managed callers size the endpoint buffer at 260 bytes");

struct PollEntry {
  // -1 polls nothing.
  int32_t fd;
  int32_t events;
  int32_t revents;
};

struct SocketRecord {
  uint8_t open = 0;
  int32_t fd = -1;
  // POSIX values.
  int32_t family = -1;
  int32_t type = -1;
  int32_t protocol = -1;
  // Written by whichever thread's operation failed last; read and written atomically.
  int32_t lastError = 0;
  // Cleared by a local shutdown of the receive side, so a blocked receive it ends is not taken for the
  // peer closing the connection. Another thread's receive reads it: accessed atomically.
  int32_t stillReadable = 0;
};

// A socket over a BSD descriptor. Every operation returns kWaitSuccess or kWaitFailure; a failure
// stores its code in GetLastError() and in the thread's last OS error. Nothing here raises SIGPIPE.
class Socket : public utils::NonCopyable {
 public:
  Socket();
  // Closes a descriptor still open.
  ~Socket();

  // familyIndex as above; type is the class-library type minus one (0..4); protocol the class-library
  // protocol number.
  WaitResult Create(int32_t familyIndex, int32_t type, int32_t protocol);
  // Wraps a descriptor the caller hands over (POSIX family, type and protocol).
  WaitResult Adopt(int32_t fd, int32_t family, int32_t type, int32_t protocol);
  // Safe from several threads at once: exactly one of them closes the descriptor, and only that one
  // finds closedHere set.
  WaitResult Close(bool* closedHere = nullptr);
  WaitResult SetBlocking(bool blocking);

  // IPv4 address and port in host order; IPv6 address bytes as on the wire.
  WaitResult Bind(const char* path);
  WaitResult Bind(uint32_t address, uint16_t port);
  WaitResult Bind(const uint8_t address[16], uint32_t scopeId, uint16_t port);
  WaitResult Connect(const char* path);
  WaitResult Connect(uint32_t address, uint16_t port);
  WaitResult Connect(const uint8_t address[16], uint32_t scopeId, uint16_t port);
  WaitResult Listen(int32_t backlog);
  // The new socket belongs to the caller.
  WaitResult Accept(Socket** accepted);
  // 0 receive, 1 send, 2 both.
  WaitResult Shutdown(int32_t how);
  WaitResult LocalAddress(SocketEndpoint& endpoint);

  // flags are the class library's transfer flags.
  WaitResult Receive(uint8_t* buffer, int32_t count, int32_t flags, int32_t* received);
  WaitResult Send(const uint8_t* buffer, int32_t count, int32_t flags, int32_t* sent);
  WaitResult SendTo(const char* path, const uint8_t* buffer, int32_t count, int32_t flags, int32_t* sent);
  WaitResult SendTo(uint32_t address, uint16_t port, const uint8_t* buffer, int32_t count, int32_t flags,
                    int32_t* sent);
  WaitResult SendTo(const uint8_t address[16], uint32_t scopeId, uint16_t port, const uint8_t* buffer, int32_t count,
                    int32_t flags, int32_t* sent);
  // The address arguments choose the form (and so the size of the sender's address); the sender lands
  // in endpoint.
  WaitResult RecvFrom(const char* path, uint8_t* buffer, int32_t count, int32_t flags, int32_t* received,
                      SocketEndpoint& endpoint);
  WaitResult RecvFrom(uint32_t address, uint16_t port, uint8_t* buffer, int32_t count, int32_t flags, int32_t* received,
                      SocketEndpoint& endpoint);
  WaitResult RecvFrom(const uint8_t address[16], uint32_t scopeId, uint16_t port, uint8_t* buffer, int32_t count,
                      int32_t flags, int32_t* received, SocketEndpoint& endpoint);
  WaitResult Available(int32_t* bytes);

  // Class-library option level and name. Time-outs are in milliseconds; linger gives on/off in value
  // and seconds in second.
  WaitResult GetOption(int32_t level, int32_t name, int32_t* value, int32_t* second);
  WaitResult SetOption(int32_t level, int32_t name, int32_t value);
  WaitResult SetLingerOption(int32_t level, int32_t name, bool enabled, int32_t seconds);
  WaitResult SetOptionBytes(int32_t level, int32_t name, const uint8_t* bytes, int32_t length);
  // Both addresses as 32-bit values already in network order (the bytes of the address in memory).
  WaitResult SetMembershipOption(int32_t level, int32_t name, uint32_t groupAddress, uint32_t localAddress);

  // Time-out in microseconds, negative for none. ready is the number of entries with events.
  static WaitResult Poll(std::vector<PollEntry>& requests, int32_t timeoutUs, int32_t* ready, int32_t* error);
  // poll() repeated across interruptions with the time-out kept to its original deadline; the socket
  // polling thread waits here too. Returns what poll() returns, errno set on -1.
  static int PollInterruptible(pollfd* fds, nfds_t count, int64_t timeoutUs);

  int32_t GetLastError() const { return __atomic_load_n(&m_Record->lastError, __ATOMIC_RELAXED); }
  // -1 once closed; another thread's Close may clear it at any time.
  int32_t GetDescriptor() const { return __atomic_load_n(&m_Record->fd, __ATOMIC_ACQUIRE); }
  const SocketRecord& Record() const { return *m_Record; }

  // Whether Create accepts the class-library protocol number, so callers can refuse others before any
  // system call.
  static bool IsSupportedProtocol(int32_t protocol);
  static WaitResult Startup() { return kWaitSuccess; }
  static WaitResult Cleanup() { return kWaitSuccess; }

  // Aliases always come back empty. A name the resolver does not know succeeds with no addresses and
  // an empty official name; an address text that does not parse or has no host name fails with its
  // Winsock code in error.
  static WaitResult GetHostByName(const std::string& name, std::string& officialName, std::vector<std::string>& aliases,
                                  std::vector<std::string>& addresses, int32_t& error);
  static WaitResult GetHostByAddr(const std::string& address, std::string& officialName,
                                  std::vector<std::string>& aliases, std::vector<std::string>& addresses,
                                  int32_t& error);

 private:
  WaitResult Fail(int error);
  WaitResult FailWithCode(int32_t code);
  // The start every option setter shares: false, with the answer to give, for an option that never
  // reaches the system (an ignored one succeeds, an unsupported one fails with the protocol-option error).
  bool MapSetOption(int32_t level, int32_t name, int* systemLevel, int* systemName, WaitResult* answer);
  WaitResult ConnectAddress(const void* address, uint32_t length);
  WaitResult SendToAddress(const void* address, uint32_t length, const uint8_t* buffer, int32_t count, int32_t flags,
                           int32_t* sent);
  WaitResult ReceiveFrom(uint32_t addressLength, uint8_t* buffer, int32_t count, int32_t flags, int32_t* received,
                         SocketEndpoint* endpoint);

  SocketRecord* m_Record;
};

// The handles managed code holds. Every operation acquires its handle for its duration, so a socket
// closed by one thread outlives a blocking call on another.
class SocketHandles {
 public:
  // Never 0. The entry starts with the owner's reference.
  static uint32_t Add(Socket* socket);
  // Null for 0 or an unknown handle.
  static Socket* Acquire(uint32_t handle);
  // The last release closes and deletes the socket; 0 or an unknown handle does nothing.
  static void Release(uint32_t handle);
};

}  // namespace os
}  // namespace travik
