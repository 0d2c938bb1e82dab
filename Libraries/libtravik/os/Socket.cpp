#include "os/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <map>

#include "os/NativeMutex.h"
#include "os/ThreadLastError.h"

// Where the system has no per-call flag, the descriptor is told once (SuppressSigPipe).
#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

namespace travik {
namespace os {

int32_t SocketErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return 0;
    case EPERM:
    case EACCES:
      return 10013;
    case ENOENT:
    case ECONNREFUSED:
      return 10061;
    case EINTR:
      return 10004;
    case ENXIO:
      return 11001;
    case EBADF:
    case ENOTTY:
    case ENOTSOCK:
      return 10038;
    case ENOMEM:
    case ENOBUFS:
      return 10055;
    case EFAULT:
      return 10014;
    case ENODEV:
    case ECONNABORTED:
#ifdef ENOSR
    case ENOSR:
#endif
      return 10050;
    case EINVAL:
      return 10022;
    case EMFILE:
      return 10024;
    case EPIPE:
      return 10058;
    case EAGAIN:
      return 10035;
    case EINPROGRESS:
      return 10036;
    case EALREADY:
      return 10037;
    case EDESTADDRREQ:
      return 10039;
    case EMSGSIZE:
      return 10040;
    case ENOPROTOOPT:
      return 10042;
    case EPROTONOSUPPORT:
      return 10043;
    case ESOCKTNOSUPPORT:
      return 10044;
    case EAFNOSUPPORT:
      return 10047;
    case EADDRINUSE:
      return 10048;
    case EADDRNOTAVAIL:
      return 10049;
    case ENETUNREACH:
      return 10051;
    case ECONNRESET:
      return 10054;
    case EISCONN:
      return 10056;
    case ENOTCONN:
      return 10057;
    case ETIMEDOUT:
      return 10060;
    case EHOSTDOWN:
      return 10064;
    case EHOSTUNREACH:
      return 10065;
    case EOPNOTSUPP:
      return 10045;
    default:
      return 10107;
  }
}

namespace {

const int32_t kSocketLevel = 0xFFFF;
const int32_t kIPLevel = 0;
const int32_t kTCPLevel = 6;

// Class-library option names of the socket level that need more than a passed integer.
const int32_t kOptionExclusiveAddressUse = -5;
const int32_t kOptionDontLinger = -129;
const int32_t kOptionLinger = 128;
const int32_t kOptionSendTimeout = 0x1005;
const int32_t kOptionReceiveTimeout = 0x1006;

// The flags the class library may pass; only the low three (out-of-band, peek, do not route) reach the
// system, whose numbers for them are the same.
const int32_t kAllowedTransferFlags = 0x1 | 0x2 | 0x4 | 0x10 | 0x8000;
const int32_t kSystemTransferFlags = 0x7;

int FamilyFromIndex(int32_t index) {
  switch (index) {
    case kSocketFamilyUnspecified:
      return AF_UNSPEC;
    case kSocketFamilyUnix:
      return AF_UNIX;
    case kSocketFamilyIPv4:
      return AF_INET;
#ifdef AF_IPX
    case kSocketFamilyIPX:
      return AF_IPX;
#endif
#ifdef AF_SNA
    case kSocketFamilySNA:
      return AF_SNA;
#endif
#ifdef AF_DECnet
    case kSocketFamilyDECnet:
      return AF_DECnet;
#endif
#ifdef AF_APPLETALK
    case kSocketFamilyAppleTalk:
      return AF_APPLETALK;
#endif
    case kSocketFamilyIPv6:
      return AF_INET6;
    default:
      return -1;
  }
}

int32_t ProtocolFromClassLibrary(int32_t protocol) {
  switch (protocol) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 6:
    case 12:
    case 17:
    case 22:
    case 41:
      return protocol;
    default:
      return -1;
  }
}

void SuppressSigPipe(int fd) {
#ifdef SO_NOSIGPIPE
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof(one));
#else
  (void)fd;
#endif
}

// Large enough for every family the layer converts, including the longest Unix path.
union SystemAddress {
  sockaddr base;
  sockaddr_in ipv4;
  sockaddr_in6 ipv6;
  sockaddr_un local;
  sockaddr_storage storage;
  char bytes[258];
};

sockaddr_in MakeIPv4(uint32_t address, uint16_t port) {
  sockaddr_in result;
  std::memset(&result, 0, sizeof(result));
  result.sin_family = AF_INET;
  result.sin_port = htons(port);
  result.sin_addr.s_addr = htonl(address);
  return result;
}

sockaddr_in6 MakeIPv6(const uint8_t address[16], uint32_t scopeId, uint16_t port) {
  sockaddr_in6 result;
  std::memset(&result, 0, sizeof(result));
  result.sin6_family = AF_INET6;
  result.sin6_port = htons(port);
  std::memcpy(&result.sin6_addr, address, 16);
  result.sin6_scope_id = scopeId;
  return result;
}

// False when the path does not fit the system's path field: copying it would overrun the address.
bool MakeUnix(const char* path, sockaddr_un* result, socklen_t* length) {
  std::memset(result, 0, sizeof(*result));
  result->sun_family = AF_UNIX;
  const size_t pathLength = strnlen(path, sizeof(result->sun_path));
  if (pathLength >= sizeof(result->sun_path)) return false;
  std::memcpy(result->sun_path, path, pathLength);
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + pathLength);
  return true;
}

// False for a family the endpoint record has no index for.
bool ToEndpoint(const SystemAddress& address, socklen_t length, SocketEndpoint& endpoint) {
  switch (address.base.sa_family) {
    case AF_INET:
      endpoint.family = kSocketFamilyIPv4;
      endpoint.data.ipv4.port = ntohs(address.ipv4.sin_port);
      endpoint.data.ipv4.address = ntohl(address.ipv4.sin_addr.s_addr);
      return true;
    case AF_UNIX: {
      endpoint.family = kSocketFamilyUnix;
      const socklen_t offset = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path));
      size_t available = length > offset ? length - offset : 0;
      available = std::min(available, sizeof(address.bytes) - offset);
      const size_t pathLength = std::min(strnlen(address.local.sun_path, available), sizeof(endpoint.data.path) - 1);
      std::memcpy(endpoint.data.path, address.local.sun_path, pathLength);
      return true;
    }
    case AF_INET6: {
      endpoint.family = kSocketFamilyIPv6;
      uint8_t* bytes = endpoint.data.ipv6;
      std::memcpy(bytes + 2, &address.ipv6.sin6_port, 2);
      std::memcpy(bytes + 8, &address.ipv6.sin6_addr, 16);
      const uint32_t scope = address.ipv6.sin6_scope_id;
      for (int i = 0; i < 4; ++i) bytes[24 + i] = static_cast<uint8_t>(scope >> (8 * i));
      return true;
    }
    case AF_UNSPEC:
      endpoint.family = kSocketFamilyUnspecified;
      return true;
#ifdef AF_IPX
    case AF_IPX:
      endpoint.family = kSocketFamilyIPX;
      return true;
#endif
#ifdef AF_SNA
    case AF_SNA:
      endpoint.family = kSocketFamilySNA;
      return true;
#endif
#ifdef AF_DECnet
    case AF_DECnet:
      endpoint.family = kSocketFamilyDECnet;
      return true;
#endif
#ifdef AF_APPLETALK
    case AF_APPLETALK:
      endpoint.family = kSocketFamilyAppleTalk;
      return true;
#endif
    default:
      endpoint.family = kSocketFamilyUnknown;
      return false;
  }
}

enum OptionMapping { kOptionMapped, kOptionIgnored, kOptionUnsupported };

struct OptionName {
  int32_t name;
  int system;
};

const OptionName kIPOptions[] = {
    {1, IP_OPTIONS},
    {2, IP_HDRINCL},
    {3, IP_TOS},
    {4, IP_TTL},
    {9, IP_MULTICAST_IF},
    {10, IP_MULTICAST_TTL},
    {11, IP_MULTICAST_LOOP},
    {12, IP_ADD_MEMBERSHIP},
    {13, IP_DROP_MEMBERSHIP},
};

// Maximum connections (0x7FFFFFFF) is a listen backlog, not an option of the socket: the system number
// once used for it names linger on the BSDs, so it stays unsupported rather than read linger's state.
const OptionName kSocketOptions[] = {
    {1, SO_DEBUG},
    {2, SO_ACCEPTCONN},
    {4, SO_REUSEADDR},
    {8, SO_KEEPALIVE},
    {16, SO_DONTROUTE},
    {32, SO_BROADCAST},
#ifdef SO_USELOOPBACK
    {64, SO_USELOOPBACK},
#endif
    {kOptionLinger, SO_LINGER},
    {256, SO_OOBINLINE},
    {0x1001, SO_SNDBUF},
    {0x1002, SO_RCVBUF},
    {0x1003, SO_SNDLOWAT},
    {0x1004, SO_RCVLOWAT},
    {kOptionSendTimeout, SO_SNDTIMEO},
    {kOptionReceiveTimeout, SO_RCVTIMEO},
    {0x1007, SO_ERROR},
    {0x1008, SO_TYPE},
    {kOptionExclusiveAddressUse, SO_REUSEADDR},
    {kOptionDontLinger, SO_LINGER},
};

template <size_t N>
OptionMapping FindOption(const OptionName (&table)[N], int32_t name, int* systemName) {
  for (const OptionName& entry : table) {
    if (entry.name != name) continue;
    *systemName = entry.system;
    return kOptionMapped;
  }
  return kOptionUnsupported;
}

OptionMapping MapOption(int32_t level, int32_t name, int* systemLevel, int* systemName) {
  switch (level) {
    case kIPLevel:
      *systemLevel = IPPROTO_IP;
      // Do not fragment has no portable counterpart; the class library's callers expect it to succeed.
      if (name == 14) return kOptionIgnored;
      return FindOption(kIPOptions, name, systemName);
    case kTCPLevel:
      *systemLevel = IPPROTO_TCP;
      if (name != 1) return kOptionUnsupported;
      *systemName = TCP_NODELAY;
      return kOptionMapped;
    case kSocketLevel:
      *systemLevel = SOL_SOCKET;
      return FindOption(kSocketOptions, name, systemName);
    default:
      return kOptionUnsupported;
  }
}

int64_t MonotonicMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int32_t ResolverErrorCode(int result, int savedErrno) {
  switch (result) {
    case EAI_AGAIN:
      return kSocketErrorTryAgain;
    case EAI_FAIL:
      return kSocketErrorNoRecovery;
    case EAI_MEMORY:
      return kSocketErrorNoBufferSpace;
    case EAI_SYSTEM:
      return SocketErrorFromErrno(savedErrno);
    default:
      return kSocketErrorHostNotFound;
  }
}

WaitResult FailLookup(int32_t code, int32_t& error) {
  error = code;
  ThreadLastError::Store(code);
  return kWaitFailure;
}

// The IPv4 addresses of the interfaces that are up; loopback addresses only when nothing else is up.
void CollectLocalAddresses(std::vector<std::string>& addresses) {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  if (probe == -1) return;
  union {
    ifreq first;
    char bytes[1600];
  } buffer;
  std::memset(&buffer, 0, sizeof(buffer));
  ifconf configuration;
  configuration.ifc_len = sizeof(buffer.bytes);
  configuration.ifc_buf = buffer.bytes;
  if (ioctl(probe, SIOCGIFCONF, &configuration) == -1) {
    close(probe);
    return;
  }
  std::vector<in_addr> found;
  bool nonLoopbackUp = false;
  const char* end = buffer.bytes + std::min<size_t>(configuration.ifc_len, sizeof(buffer.bytes));
  for (const char* cursor = buffer.bytes; cursor + sizeof(ifreq) <= end;) {
    ifreq entry;
    std::memcpy(&entry, cursor, sizeof(entry));
#ifdef _SIZEOF_ADDR_IFREQ
    cursor += _SIZEOF_ADDR_IFREQ(entry);
#else
    cursor += sizeof(ifreq);
#endif
    ifreq flags;
    std::memset(&flags, 0, sizeof(flags));
    std::memcpy(flags.ifr_name, entry.ifr_name, sizeof(flags.ifr_name));
    if (ioctl(probe, SIOCGIFFLAGS, &flags) == -1) continue;
    if ((flags.ifr_flags & IFF_UP) == 0) continue;
    if ((flags.ifr_flags & IFF_LOOPBACK) == 0) nonLoopbackUp = true;
    if (entry.ifr_addr.sa_family != AF_INET) continue;
    sockaddr_in address;
    std::memcpy(&address, &entry.ifr_addr, sizeof(address));
    found.push_back(address.sin_addr);
  }
  close(probe);
  for (const in_addr& address : found) {
    const uint8_t firstByte = static_cast<uint8_t>(ntohl(address.s_addr) >> 24);
    if (nonLoopbackUp && firstByte == 127) continue;
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &address, text, sizeof(text)) != nullptr) addresses.push_back(text);
  }
}

WaitResult Resolve(const std::string& host, bool includeLocal, std::string& officialName,
                   std::vector<std::string>& addresses, int32_t& error) {
  error = 0;
  addrinfo* list = nullptr;
  int lookup = 0;
  if (!host.empty()) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_flags = AI_CANONNAME | AI_ADDRCONFIG;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    lookup = getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (lookup != 0) list = nullptr;
  }
  if (includeLocal) {
    std::vector<std::string> local;
    CollectLocalAddresses(local);
    if (!local.empty()) {
      addresses = local;
      if (list != nullptr) freeaddrinfo(list);
      return kWaitSuccess;
    }
  }
  // A name the resolver does not know is an empty success: the class library tells "no such host"
  // from an empty address list, and callers rely on the lookup answering true.
  bool first = true;
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    const void* address;
    if (entry->ai_family == AF_INET)
      address = &reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
    else if (entry->ai_family == AF_INET6)
      address = &reinterpret_cast<const sockaddr_in6*>(entry->ai_addr)->sin6_addr;
    else
      continue;
    char text[INET6_ADDRSTRLEN];
    addresses.push_back(inet_ntop(entry->ai_family, address, text, sizeof(text)) != nullptr ? text : "");
    if (first) {
      officialName = entry->ai_canonname != nullptr ? entry->ai_canonname : "";
      first = false;
    }
  }
  if (list != nullptr) freeaddrinfo(list);
  return kWaitSuccess;
}

struct HandleEntry {
  Socket* socket;
  int32_t references;
};

struct HandleTable {
  NativeMutex mutex;
  std::map<uint32_t, HandleEntry> entries;
  std::atomic<uint32_t> counter{0};
};

HandleTable& Handles() {
  // Never destroyed: sockets may be released while the process exits.
  static HandleTable* table = new HandleTable();
  return *table;
}

// Built at load time, before any thread can race for the first handle.
HandleTable& g_HandlesAtLoad = Handles();

}  // namespace

Socket::Socket() : m_Record(new SocketRecord()) {}

Socket::~Socket() {
  if (m_Record->open && m_Record->fd != -1) Close();
  delete m_Record;
}

WaitResult Socket::Fail(int error) { return FailWithCode(SocketErrorFromErrno(error)); }

WaitResult Socket::FailWithCode(int32_t code) {
  __atomic_store_n(&m_Record->lastError, code, __ATOMIC_RELAXED);
  ThreadLastError::Store(code);
  return kWaitFailure;
}

WaitResult Socket::Create(int32_t familyIndex, int32_t type, int32_t protocol) {
  SocketRecord& record = *m_Record;
  record.family = FamilyFromIndex(familyIndex);
  record.type = type >= 0 && type <= 4 ? type + 1 : -1;
  record.protocol = ProtocolFromClassLibrary(protocol);
  record.fd = socket(record.family, record.type, record.protocol);
  // Some systems refuse raw IPv4 sockets without a protocol; IP-in-IP is the one they accept.
  if (record.fd == -1 && record.family == AF_INET && record.type == SOCK_RAW && record.protocol == 0) {
    record.protocol = 4;
    record.fd = socket(record.family, record.type, record.protocol);
  }
  if (record.fd == -1) return Fail(errno);
  int one = 1;
  if (setsockopt(record.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) == -1) {
    const int error = errno;
    close(record.fd);
    record.fd = -1;
    return Fail(error);
  }
  SuppressSigPipe(record.fd);
  record.open = 1;
  record.stillReadable = 1;
  return kWaitSuccess;
}

WaitResult Socket::Adopt(int32_t fd, int32_t family, int32_t type, int32_t protocol) {
  SocketRecord& record = *m_Record;
  record.fd = fd;
  record.family = family;
  record.type = type;
  record.protocol = protocol;
  record.open = fd != -1;
  record.stillReadable = 1;
  if (fd != -1) SuppressSigPipe(fd);
  return kWaitSuccess;
}

WaitResult Socket::Close() {
  SocketRecord& record = *m_Record;
  __atomic_store_n(&record.lastError, 0, __ATOMIC_RELAXED);
  if (record.open && record.fd != -1 && close(record.fd) == -1) {
    const int32_t code = SocketErrorFromErrno(errno);
    __atomic_store_n(&record.lastError, code, __ATOMIC_RELAXED);
    ThreadLastError::Store(code);
  }
  record.open = 0;
  __atomic_store_n(&record.stillReadable, 0, __ATOMIC_RELAXED);
  record.fd = -1;
  record.family = -1;
  record.type = -1;
  record.protocol = -1;
  return kWaitSuccess;
}

WaitResult Socket::SetBlocking(bool blocking) {
  const int flags = fcntl(m_Record->fd, F_GETFL, 0);
  if (flags == -1) return Fail(errno);
  const int wanted = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  if (fcntl(m_Record->fd, F_SETFL, wanted) == -1) return Fail(errno);
  return kWaitSuccess;
}

WaitResult Socket::Bind(const char* path) {
  sockaddr_un address;
  socklen_t length;
  if (!MakeUnix(path, &address, &length)) return FailWithCode(kSocketErrorInvalidArgument);
  if (bind(m_Record->fd, reinterpret_cast<const sockaddr*>(&address), length) == -1) return Fail(errno);
  return kWaitSuccess;
}

WaitResult Socket::Bind(uint32_t address, uint16_t port) {
  const sockaddr_in system = MakeIPv4(address, port);
  if (bind(m_Record->fd, reinterpret_cast<const sockaddr*>(&system), sizeof(system)) == -1) return Fail(errno);
  return kWaitSuccess;
}

WaitResult Socket::Bind(const uint8_t address[16], uint32_t scopeId, uint16_t port) {
  const sockaddr_in6 system = MakeIPv6(address, scopeId, port);
  if (bind(m_Record->fd, reinterpret_cast<const sockaddr*>(&system), sizeof(system)) == -1) return Fail(errno);
  return kWaitSuccess;
}

WaitResult Socket::ConnectAddress(const void* address, uint32_t length) {
  const int fd = m_Record->fd;
  if (connect(fd, static_cast<const sockaddr*>(address), length) == 0) return kWaitSuccess;
  if (errno != EINTR) return Fail(errno);
  // An interrupted connect goes on in the background; its outcome arrives as the pending error.
  pollfd request = {fd, POLLOUT, 0};
  while (poll(&request, 1, -1) == -1 && errno == EINTR) {
  }
  int pending = 0;
  socklen_t pendingLength = sizeof(pending);
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &pendingLength) == -1) return Fail(errno);
  if (pending != 0) return Fail(pending);
  return kWaitSuccess;
}

WaitResult Socket::Connect(const char* path) {
  sockaddr_un address;
  socklen_t length;
  if (!MakeUnix(path, &address, &length)) return FailWithCode(kSocketErrorInvalidArgument);
  return ConnectAddress(&address, length);
}

WaitResult Socket::Connect(uint32_t address, uint16_t port) {
  const sockaddr_in system = MakeIPv4(address, port);
  return ConnectAddress(&system, sizeof(system));
}

WaitResult Socket::Connect(const uint8_t address[16], uint32_t scopeId, uint16_t port) {
  const sockaddr_in6 system = MakeIPv6(address, scopeId, port);
  return ConnectAddress(&system, sizeof(system));
}

WaitResult Socket::Listen(int32_t backlog) {
  if (listen(m_Record->fd, backlog) == -1) return Fail(errno);
  return kWaitSuccess;
}

WaitResult Socket::Accept(Socket** accepted) {
  *accepted = nullptr;
  int fd;
  do {
    fd = accept(m_Record->fd, nullptr, nullptr);
  } while (fd == -1 && errno == EINTR);
  if (fd == -1) return Fail(errno);
  Socket* socket = new Socket();
  socket->Adopt(fd, m_Record->family, m_Record->type, m_Record->protocol);
  *accepted = socket;
  return kWaitSuccess;
}

WaitResult Socket::Shutdown(int32_t how) {
  // Cleared before the call: the receive it wakes on another thread must already see it.
  const bool receiveSide = how == 0 || how == 2;
  const int32_t wasReadable = __atomic_load_n(&m_Record->stillReadable, __ATOMIC_RELAXED);
  if (receiveSide) __atomic_store_n(&m_Record->stillReadable, 0, __ATOMIC_RELEASE);
  if (shutdown(m_Record->fd, how) == -1) {
    const int error = errno;
    if (receiveSide) __atomic_store_n(&m_Record->stillReadable, wasReadable, __ATOMIC_RELAXED);
    return Fail(error);
  }
  return kWaitSuccess;
}

WaitResult Socket::LocalAddress(SocketEndpoint& endpoint) {
  SystemAddress address;
  std::memset(&address, 0, sizeof(address));
  socklen_t length = sizeof(address.bytes);
  if (getsockname(m_Record->fd, &address.base, &length) == -1) return Fail(errno);
  if (!ToEndpoint(address, length, endpoint)) return FailWithCode(kSocketErrorAddressFamily);
  return kWaitSuccess;
}

WaitResult Socket::ReceiveFrom(uint32_t addressLength, uint8_t* buffer, int32_t count, int32_t flags, int32_t* received,
                               SocketEndpoint* endpoint) {
  *received = 0;
  if (endpoint != nullptr) endpoint->family = kSocketFamilyUnknown;
  if ((flags & ~kAllowedTransferFlags) != 0) return FailWithCode(kSocketErrorOperationNotSupported);
  // A negative count would reach the system as a huge length and let it write past the buffer.
  if (count < 0) return FailWithCode(kSocketErrorInvalidArgument);
  SystemAddress address;
  std::memset(&address, 0, sizeof(address));
  socklen_t length = addressLength;
  ssize_t result;
  do {
    length = addressLength;
    result = recvfrom(m_Record->fd, buffer, static_cast<size_t>(count), flags & kSystemTransferFlags,
                      endpoint != nullptr ? &address.base : nullptr, endpoint != nullptr ? &length : nullptr);
  } while (result == -1 && errno == EINTR);
  if (result == -1) return Fail(errno);
  // Our own shutdown of the receive side ended the read; that is an interruption, not the peer's end.
  if (result == 0 && count > 0 && __atomic_load_n(&m_Record->stillReadable, __ATOMIC_ACQUIRE) != 1)
    return FailWithCode(kSocketErrorInterrupted);
  *received = static_cast<int32_t>(result);
  if (endpoint != nullptr) {
    endpoint->family = kSocketFamilyUnspecified;
    if (length > 0 && !ToEndpoint(address, length, *endpoint)) return FailWithCode(kSocketErrorAddressFamily);
  }
  return kWaitSuccess;
}

WaitResult Socket::Receive(uint8_t* buffer, int32_t count, int32_t flags, int32_t* received) {
  return ReceiveFrom(0, buffer, count, flags, received, nullptr);
}

WaitResult Socket::RecvFrom(const char*, uint8_t* buffer, int32_t count, int32_t flags, int32_t* received,
                            SocketEndpoint& endpoint) {
  return ReceiveFrom(sizeof(sockaddr_un), buffer, count, flags, received, &endpoint);
}

WaitResult Socket::RecvFrom(uint32_t, uint16_t, uint8_t* buffer, int32_t count, int32_t flags, int32_t* received,
                            SocketEndpoint& endpoint) {
  return ReceiveFrom(sizeof(sockaddr_in), buffer, count, flags, received, &endpoint);
}

WaitResult Socket::RecvFrom(const uint8_t[16], uint32_t, uint16_t, uint8_t* buffer, int32_t count, int32_t flags,
                            int32_t* received, SocketEndpoint& endpoint) {
  return ReceiveFrom(sizeof(sockaddr_in6), buffer, count, flags, received, &endpoint);
}

WaitResult Socket::SendToAddress(const void* address, uint32_t length, const uint8_t* buffer, int32_t count,
                                 int32_t flags, int32_t* sent) {
  *sent = 0;
  if ((flags & ~kAllowedTransferFlags) != 0) return FailWithCode(kSocketErrorOperationNotSupported);
  if (count < 0) return FailWithCode(kSocketErrorInvalidArgument);
  const int systemFlags = (flags & kSystemTransferFlags) | MSG_NOSIGNAL;
  ssize_t result;
  do {
    result = address != nullptr ? sendto(m_Record->fd, buffer, static_cast<size_t>(count), systemFlags,
                                         static_cast<const sockaddr*>(address), length)
                                : send(m_Record->fd, buffer, static_cast<size_t>(count), systemFlags);
  } while (result == -1 && errno == EINTR);
  if (result == -1) return Fail(errno);
  *sent = static_cast<int32_t>(result);
  return kWaitSuccess;
}

WaitResult Socket::Send(const uint8_t* buffer, int32_t count, int32_t flags, int32_t* sent) {
  return SendToAddress(nullptr, 0, buffer, count, flags, sent);
}

WaitResult Socket::SendTo(const char* path, const uint8_t* buffer, int32_t count, int32_t flags, int32_t* sent) {
  sockaddr_un address;
  socklen_t length;
  if (!MakeUnix(path, &address, &length)) {
    *sent = 0;
    return FailWithCode(kSocketErrorInvalidArgument);
  }
  return SendToAddress(&address, length, buffer, count, flags, sent);
}

WaitResult Socket::SendTo(uint32_t address, uint16_t port, const uint8_t* buffer, int32_t count, int32_t flags,
                          int32_t* sent) {
  const sockaddr_in system = MakeIPv4(address, port);
  return SendToAddress(&system, sizeof(system), buffer, count, flags, sent);
}

WaitResult Socket::SendTo(const uint8_t address[16], uint32_t scopeId, uint16_t port, const uint8_t* buffer,
                          int32_t count, int32_t flags, int32_t* sent) {
  const sockaddr_in6 system = MakeIPv6(address, scopeId, port);
  return SendToAddress(&system, sizeof(system), buffer, count, flags, sent);
}

WaitResult Socket::Available(int32_t* bytes) {
  *bytes = 0;
#ifdef SO_NREAD
  int waiting = 0;
  socklen_t length = sizeof(waiting);
  if (getsockopt(m_Record->fd, SOL_SOCKET, SO_NREAD, &waiting, &length) == -1) return Fail(errno);
#else
  int waiting = 0;
  if (ioctl(m_Record->fd, FIONREAD, &waiting) == -1) return Fail(errno);
#endif
  *bytes = waiting;
  return kWaitSuccess;
}

WaitResult Socket::GetOption(int32_t level, int32_t name, int32_t* value, int32_t* second) {
  int systemLevel = 0;
  int systemName = 0;
  const OptionMapping mapping = MapOption(level, name, &systemLevel, &systemName);
  if (mapping == kOptionUnsupported) return FailWithCode(kSocketErrorProtocolOption);
  if (second != nullptr) *second = 0;
  if (mapping == kOptionIgnored) {
    *value = 0;
    return kWaitSuccess;
  }
  const int fd = m_Record->fd;
  if (level == kSocketLevel && (name == kOptionSendTimeout || name == kOptionReceiveTimeout)) {
    timeval time;
    std::memset(&time, 0, sizeof(time));
    socklen_t length = sizeof(time);
    if (getsockopt(fd, systemLevel, systemName, &time, &length) == -1) return Fail(errno);
    *value = static_cast<int32_t>(time.tv_sec * 1000 + time.tv_usec / 1000);
    return kWaitSuccess;
  }
  if (level == kSocketLevel && (name == kOptionLinger || name == kOptionDontLinger)) {
    linger pair;
    std::memset(&pair, 0, sizeof(pair));
    socklen_t length = sizeof(pair);
    if (getsockopt(fd, systemLevel, systemName, &pair, &length) == -1) return Fail(errno);
    if (name == kOptionDontLinger) {
      *value = pair.l_onoff == 0 ? 1 : 0;
    } else {
      *value = pair.l_onoff;
      if (second != nullptr) *second = pair.l_linger;
    }
    return kWaitSuccess;
  }
  int result = 0;
  socklen_t length = sizeof(result);
  if (getsockopt(fd, systemLevel, systemName, &result, &length) == -1) return Fail(errno);
  *value = level == kSocketLevel && name == kOptionExclusiveAddressUse ? !result : result;
  return kWaitSuccess;
}

namespace {

// Datagram sockets share a port only with port reuse as well; systems without it keep address reuse alone.
void AlsoReusePort(int fd, int systemLevel, int systemName, const void* value, socklen_t length) {
#ifdef SO_REUSEPORT
  if (systemLevel != SOL_SOCKET || systemName != SO_REUSEADDR) return;
  int type = 0;
  socklen_t typeLength = sizeof(type);
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == -1 || type != SOCK_DGRAM) return;
  setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, value, length);
#else
  (void)fd;
  (void)systemLevel;
  (void)systemName;
  (void)value;
  (void)length;
#endif
}

}  // namespace

WaitResult Socket::SetOption(int32_t level, int32_t name, int32_t value) {
  int systemLevel = 0;
  int systemName = 0;
  const OptionMapping mapping = MapOption(level, name, &systemLevel, &systemName);
  if (mapping == kOptionUnsupported) return FailWithCode(kSocketErrorProtocolOption);
  if (mapping == kOptionIgnored) return kWaitSuccess;
  const int fd = m_Record->fd;
  int result;
  if (level == kSocketLevel && name == kOptionDontLinger) {
    linger pair;
    pair.l_onoff = value == 0;
    pair.l_linger = 0;
    result = setsockopt(fd, systemLevel, systemName, &pair, sizeof(pair));
  } else if (level == kSocketLevel && (name == kOptionSendTimeout || name == kOptionReceiveTimeout)) {
    timeval time;
    time.tv_sec = value / 1000;
    time.tv_usec = (value % 1000) * 1000;
    result = setsockopt(fd, systemLevel, systemName, &time, sizeof(time));
  } else {
    // Exclusive use is the opposite of address reuse; GetOption reads it back inverted the same way.
    const int systemValue = level == kSocketLevel && name == kOptionExclusiveAddressUse ? value == 0 : value;
    result = setsockopt(fd, systemLevel, systemName, &systemValue, sizeof(systemValue));
    if (result == 0) AlsoReusePort(fd, systemLevel, systemName, &systemValue, sizeof(systemValue));
  }
  if (result == -1) return Fail(errno);
  return kWaitSuccess;
}

WaitResult Socket::SetLingerOption(int32_t level, int32_t name, bool enabled, int32_t seconds) {
  int systemLevel = 0;
  int systemName = 0;
  const OptionMapping mapping = MapOption(level, name, &systemLevel, &systemName);
  if (mapping == kOptionUnsupported) return FailWithCode(kSocketErrorProtocolOption);
  if (mapping == kOptionIgnored) return kWaitSuccess;
  linger pair;
  pair.l_onoff = enabled ? 1 : 0;
  pair.l_linger = seconds;
  if (setsockopt(m_Record->fd, systemLevel, systemName, &pair, sizeof(pair)) == -1) return Fail(errno);
  return kWaitSuccess;
}

WaitResult Socket::SetOptionBytes(int32_t level, int32_t name, const uint8_t* bytes, int32_t length) {
  int systemLevel = 0;
  int systemName = 0;
  const OptionMapping mapping = MapOption(level, name, &systemLevel, &systemName);
  if (mapping == kOptionUnsupported) return FailWithCode(kSocketErrorProtocolOption);
  if (mapping == kOptionIgnored) return kWaitSuccess;
  if (length < 0) return FailWithCode(kSocketErrorInvalidArgument);
  const int fd = m_Record->fd;
  if (level == kSocketLevel && name == kOptionDontLinger) {
    if (length != 1) return FailWithCode(kSocketErrorInvalidArgument);
    linger pair;
    pair.l_onoff = bytes[0] == 0;
    pair.l_linger = 0;
    if (setsockopt(fd, systemLevel, systemName, &pair, sizeof(pair)) == -1) return Fail(errno);
    return kWaitSuccess;
  }
  if (setsockopt(fd, systemLevel, systemName, bytes, static_cast<socklen_t>(length)) == -1) return Fail(errno);
  AlsoReusePort(fd, systemLevel, systemName, bytes, static_cast<socklen_t>(length));
  return kWaitSuccess;
}

WaitResult Socket::SetMembershipOption(int32_t level, int32_t name, uint32_t groupAddress, uint32_t localAddress) {
  int systemLevel = 0;
  int systemName = 0;
  const OptionMapping mapping = MapOption(level, name, &systemLevel, &systemName);
  if (mapping == kOptionUnsupported) return FailWithCode(kSocketErrorProtocolOption);
  if (mapping == kOptionIgnored) return kWaitSuccess;
  // Group, local interface and an interface index of 0: the longer request every system accepts.
  struct {
    uint32_t group;
    uint32_t local;
    int32_t index;
  } request = {groupAddress, localAddress, 0};
  if (setsockopt(m_Record->fd, systemLevel, systemName, &request, sizeof(request)) == -1) return Fail(errno);
  return kWaitSuccess;
}

int Socket::PollInterruptible(pollfd* fds, nfds_t count, int64_t timeoutUs) {
  const int64_t timeoutMs = timeoutUs < 0 ? -1 : std::min<int64_t>(timeoutUs / 1000, INT_MAX);
  const int64_t start = MonotonicMilliseconds();
  int remaining = static_cast<int>(timeoutMs);
  for (;;) {
    const int result = poll(fds, count, remaining);
    if (result != -1 || errno != EINTR) return result;
    // Keep the caller's deadline: repeated signals must not stretch the wait.
    if (timeoutMs > 0)
      remaining = static_cast<int>(std::max<int64_t>(0, timeoutMs - (MonotonicMilliseconds() - start)));
  }
}

WaitResult Socket::Poll(std::vector<PollEntry>& requests, int32_t timeoutUs, int32_t* ready, int32_t* error) {
  *ready = 0;
  *error = 0;
  std::vector<pollfd> fds(requests.size());
  for (size_t i = 0; i < requests.size(); ++i) {
    fds[i].fd = requests[i].fd;
    fds[i].events = static_cast<short>(requests[i].events);
    fds[i].revents = 0;
  }
  const int result = PollInterruptible(fds.data(), fds.size(), timeoutUs);
  if (result == -1) {
    *error = SocketErrorFromErrno(errno);
    ThreadLastError::Store(*error);
    return kWaitFailure;
  }
  *ready = result;
  for (size_t i = 0; i < requests.size(); ++i) requests[i].revents = fds[i].revents;
  return kWaitSuccess;
}

WaitResult Socket::GetHostByName(const std::string& name, std::string& officialName, std::vector<std::string>& aliases,
                                 std::vector<std::string>& addresses, int32_t& error) {
  officialName.clear();
  aliases.clear();
  addresses.clear();
  char hostName[256];
  bool includeLocal = name.empty();
  if (!includeLocal && gethostname(hostName, sizeof(hostName)) == 0) {
    hostName[sizeof(hostName) - 1] = '\0';
    includeLocal = name == hostName;
  }
  return Resolve(name, includeLocal, officialName, addresses, error);
}

WaitResult Socket::GetHostByAddr(const std::string& address, std::string& officialName,
                                 std::vector<std::string>& aliases, std::vector<std::string>& addresses,
                                 int32_t& error) {
  officialName.clear();
  aliases.clear();
  addresses.clear();
  error = 0;
  SystemAddress system;
  std::memset(&system, 0, sizeof(system));
  socklen_t length;
  if (inet_pton(AF_INET, address.c_str(), &system.ipv4.sin_addr) == 1) {
    system.ipv4.sin_family = AF_INET;
    length = sizeof(system.ipv4);
  } else if (inet_pton(AF_INET6, address.c_str(), &system.ipv6.sin6_addr) == 1) {
    system.ipv6.sin6_family = AF_INET6;
    length = sizeof(system.ipv6);
  } else {
    return FailLookup(kSocketErrorInvalidArgument, error);
  }
  char hostName[1024];
  const int lookup = getnameinfo(&system.base, length, hostName, sizeof(hostName), nullptr, 0, 0);
  if (lookup != 0) return FailLookup(ResolverErrorCode(lookup, errno), error);
  return Resolve(hostName, false, officialName, addresses, error);
}

uint32_t SocketHandles::Add(Socket* socket) {
  HandleTable& table = Handles();
  uint32_t handle = ++table.counter;
  // After a wrap the counter passes 0 once; 0 stays the "no socket" handle.
  if (handle == 0) handle = ++table.counter;
  NativeMutexLock lock(table.mutex);
  table.entries[handle] = HandleEntry{socket, 1};
  return handle;
}

Socket* SocketHandles::Acquire(uint32_t handle) {
  if (handle == 0) return nullptr;
  HandleTable& table = Handles();
  NativeMutexLock lock(table.mutex);
  const auto found = table.entries.find(handle);
  if (found == table.entries.end()) return nullptr;
  ++found->second.references;
  return found->second.socket;
}

void SocketHandles::Release(uint32_t handle) {
  if (handle == 0) return;
  HandleTable& table = Handles();
  Socket* last = nullptr;
  {
    NativeMutexLock lock(table.mutex);
    const auto found = table.entries.find(handle);
    if (found == table.entries.end()) return;
    if (--found->second.references == 0) {
      last = found->second.socket;
      table.entries.erase(found);
    }
  }
  // Closing may block (lingering); no other handle waits on the table meanwhile.
  if (last == nullptr) return;
  if (last->GetDescriptor() != -1) last->Close();
  delete last;
}

}  // namespace os
}  // namespace travik
