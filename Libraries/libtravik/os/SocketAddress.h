#pragma once
// Conversions between the class library's socket numbers and addresses and the system's, shared by the
// socket calls and the name resolver. Only the socket layer's own sources include this.
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstdint>

#include "os/Socket.h"

namespace travik {
namespace os {
namespace socket_detail {

// The system family of an OS-layer family index; -1 for one the system does not have.
int FamilyFromIndex(int32_t index);
// The class library's protocol number where the system uses the same one; -1 otherwise.
int32_t ProtocolFromClassLibrary(int32_t protocol);

// Large enough for every family the layer converts, including the longest Unix path.
union SystemAddress {
  sockaddr base;
  sockaddr_in ipv4;
  sockaddr_in6 ipv6;
  sockaddr_un local;
  sockaddr_storage storage;
  char bytes[258];
};

sockaddr_in MakeIPv4(uint32_t address, uint16_t port);
sockaddr_in6 MakeIPv6(const uint8_t address[16], uint32_t scopeId, uint16_t port);
// False when the path does not fit the system's path field: copying it would overrun the address.
bool MakeUnix(const char* path, sockaddr_un* result, socklen_t* length);
// False for a family the endpoint record has no index for.
bool ToEndpoint(const SystemAddress& address, socklen_t length, SocketEndpoint& endpoint);

}  // namespace socket_detail
}  // namespace os
}  // namespace travik
