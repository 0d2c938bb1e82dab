/*
 * Translates between the numbers and addresses callers use and the system's socket structures.
 * Families and protocols are mapped on the way in, with -1 for what is not supported; the Make
 * functions build addresses for bind, connect and send, and ToEndpoint turns an address the system
 * returned back into a SocketEndpoint. No state is kept between calls.
 */
#include "os/SocketAddress.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include <arpa/inet.h>

namespace travik {
namespace os {
namespace socket_detail {

// Families the system's headers do not define drop out at compile time and fall to -1, as does
// kSocketFamilyIrDA, which has no case.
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

// Takes host order and stores network order: 0x7F000001 becomes the bytes 127, 0, 0, 1.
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

// Returns false when the path and a closing zero do not fit in sun_path; length is then not set.
// The length leaves out the zero: with sun_path at offset 2, "/tmp/a" gives 8.
bool MakeUnix(const char* path, sockaddr_un* result, socklen_t* length) {
  std::memset(result, 0, sizeof(*result));
  result->sun_family = AF_UNIX;
  const size_t pathLength = strnlen(path, sizeof(result->sun_path));
  if (pathLength >= sizeof(result->sun_path)) return false;
  std::memcpy(result->sun_path, path, pathLength);
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + pathLength);
  return true;
}

// Writes only the fields its family uses, so the caller must have zeroed the endpoint for the rest
// to read as 0.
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
      // The system may report a length larger than the buffer when it cut the address short, so
      // reading is limited to the bytes really held.
      available = std::min(available, sizeof(address.bytes) - offset);
      // Stops at the first zero and keeps one byte of the 256 free for the terminator, which comes
      // from the zeroed endpoint. An unnamed socket has nothing past the offset and gives an empty
      // path.
      const size_t pathLength = std::min(strnlen(address.local.sun_path, available), sizeof(endpoint.data.path) - 1);
      std::memcpy(endpoint.data.path, address.local.sun_path, pathLength);
      return true;
    }
    case AF_INET6: {
      endpoint.family = kSocketFamilyIPv6;
      uint8_t* bytes = endpoint.data.ipv6;
      // Copied unconverted, so the port stays in network order here, unlike the IPv4 one.
      std::memcpy(bytes + 2, &address.ipv6.sin6_port, 2);
      std::memcpy(bytes + 8, &address.ipv6.sin6_addr, 16);
      const uint32_t scope = address.ipv6.sin6_scope_id;
      // Shifting makes the order independent of the machine: scope 0x01020304 is stored as 4, 3,
      // 2, 1.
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

}  // namespace socket_detail
}  // namespace os
}  // namespace travik
