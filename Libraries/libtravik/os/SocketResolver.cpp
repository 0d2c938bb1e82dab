// Name resolution: host names to addresses and back, and the local host's own interface addresses.
#include "os/Socket.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "os/SocketAddress.h"
#include "os/ThreadLastError.h"

namespace travik {
namespace os {

namespace {

using socket_detail::SystemAddress;

// Translates a getaddrinfo or getnameinfo result. savedErrno matters only for EAI_SYSTEM, where
// the real cause is in errno, so it has to be taken before another call can change it.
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

// Reports the code twice, through the caller's error and through the thread's last error, so both
// agree.
WaitResult FailLookup(int32_t code, int32_t& error) {
  error = code;
  ThreadLastError::Store(code);
  return kWaitFailure;
}

// The IPv4 addresses of the interfaces that are up; loopback addresses only when nothing else is up.
void CollectLocalAddresses(std::vector<std::string>& addresses) {
  // This socket is never connected; the interface requests below just need a descriptor. On
  // failure the list stays as it was.
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  if (probe == -1) return;
  // The union gives the byte buffer the alignment of an ifreq.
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
  // The request has replaced ifc_len with the number of bytes it filled in; the minimum keeps the
  // walk inside the buffer.
  const char* end = buffer.bytes + std::min<size_t>(configuration.ifc_len, sizeof(buffer.bytes));
  for (const char* cursor = buffer.bytes; cursor + sizeof(ifreq) <= end;) {
    ifreq entry;
    std::memcpy(&entry, cursor, sizeof(entry));
#ifdef _SIZEOF_ADDR_IFREQ
    // Where this macro exists, records vary in length with their address. The cursor moves on
    // before the first continue, so a skipped interface cannot stall the loop.
    cursor += _SIZEOF_ADDR_IFREQ(entry);
#else
    cursor += sizeof(ifreq);
#endif
    // The flags are asked for in a separate record because the answer is written over the same
    // union that holds the address in entry, which is still needed below.
    ifreq flags;
    std::memset(&flags, 0, sizeof(flags));
    std::memcpy(flags.ifr_name, entry.ifr_name, sizeof(flags.ifr_name));
    if (ioctl(probe, SIOCGIFFLAGS, &flags) == -1) continue;
    if ((flags.ifr_flags & IFF_UP) == 0) continue;
    // Noted before the family check, so an interface that is up counts even when this record's
    // address is not IPv4.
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
  // An empty host has nothing to look up and leaves the list null, so only local addresses can be
  // found.
  if (!host.empty()) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof(hints));
    hints.ai_flags = AI_CANONNAME | AI_ADDRCONFIG;
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps the resolver from listing the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    lookup = getaddrinfo(host.c_str(), nullptr, &hints, &list);
    // After a failed lookup the list must not be read or freed.
    if (lookup != 0) list = nullptr;
  }
  // Local interface addresses, if there are any, replace the resolver's answer; otherwise that
  // answer is used after all.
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
    // The resolver puts the canonical name on the first entry of its list only, so later entries
    // are not asked for it.
    if (first) {
      officialName = entry->ai_canonname != nullptr ? entry->ai_canonname : "";
      first = false;
    }
  }
  if (list != nullptr) freeaddrinfo(list);
  return kWaitSuccess;
}

}  // namespace

// An empty name or this host's own name asks for the interface addresses as well. aliases is
// always returned empty.
WaitResult Socket::GetHostByName(const std::string& name, std::string& officialName, std::vector<std::string>& aliases,
                                 std::vector<std::string>& addresses, int32_t& error) {
  officialName.clear();
  aliases.clear();
  addresses.clear();
  char hostName[256];
  bool includeLocal = name.empty();
  if (!includeLocal && gethostname(hostName, sizeof(hostName)) == 0) {
    // A name that was cut to fit may come back without its terminator.
    hostName[sizeof(hostName) - 1] = '\0';
    includeLocal = name == hostName;
  }
  return Resolve(name, includeLocal, officialName, addresses, error);
}

// Looks the address up backwards and then resolves the name it got, so the addresses returned are
// those of the name and need not include the one passed in.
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
  // With no flags set, an address without a name yields its numeric text instead of an error, and
  // Resolve then parses that text.
  const int lookup = getnameinfo(&system.base, length, hostName, sizeof(hostName), nullptr, 0, 0);
  if (lookup != 0) return FailLookup(ResolverErrorCode(lookup, errno), error);
  return Resolve(hostName, false, officialName, addresses, error);
}

}  // namespace os
}  // namespace travik
