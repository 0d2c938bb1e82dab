#pragma once
// The socket calls of the class library's network assembly over the OS layer's sockets. Managed code
// holds 32-bit handles of the socket handle table; each call acquires its handle for its duration. Errors
// travel through `error` as Winsock codes (6 for an unknown handle); only a malformed socket-address
// array raises (System.SystemException).
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace System {
namespace System {
namespace Net {
namespace Sockets {

class Socket {
 public:
  static intptr_t Socket_internal(TravikObject* self, int32_t family, int32_t type, int32_t protocol, int32_t* error);
  static intptr_t Accept_internal(intptr_t sock, int32_t* error, bool blocking);
  static int32_t Available_internal(intptr_t sock, int32_t* error);
  static void Blocking_internal(intptr_t sock, bool block, int32_t* error);
  static void Bind_internal(intptr_t sock, TravikObject* socketAddress, int32_t* error);
  static void Connect_internal(intptr_t sock, TravikObject* socketAddress, int32_t* error);
  static void Listen_internal(intptr_t sock, int32_t backlog, int32_t* error);
  static void Shutdown_internal(intptr_t sock, int32_t how, int32_t* error);
  static void Close_internal(intptr_t sock, int32_t* error);
  static bool Poll_internal(intptr_t sock, int32_t mode, int32_t timeoutUs, int32_t* error);
  static int32_t Receive_internal(intptr_t sock, TravikArray* buffer, int32_t offset, int32_t count, int32_t flags,
                                  int32_t* error);
  static int32_t Send_internal(intptr_t sock, TravikArray* buffer, int32_t offset, int32_t count, int32_t flags,
                               int32_t* error);
  static int32_t SendTo_internal(intptr_t sock, TravikArray* buffer, int32_t offset, int32_t count, int32_t flags,
                                 TravikObject* socketAddress, int32_t* error);
  // socketAddress becomes the sender's address, or null when its family has no class-library number.
  static int32_t RecvFrom_internal(intptr_t sock, TravikArray* buffer, int32_t offset, int32_t count, int32_t flags,
                                   TravikObject** socketAddress, int32_t* error);
  static TravikObject* LocalEndPoint_internal(intptr_t sock, int32_t* error);
  static void GetSocketOption_obj_internal(intptr_t sock, int32_t level, int32_t name, TravikObject** value,
                                           int32_t* error);
  static void SetSocketOption_internal(intptr_t sock, int32_t level, int32_t name, TravikObject* objectValue,
                                       TravikArray* byteValue, int32_t intValue, int32_t* error);

  // The OS layer's family index of a class-library address family, -1 for none; and back.
  static int32_t FamilyIndexOf(int32_t family);
  static int32_t FamilyOfIndex(int32_t index);
};
}  // namespace Sockets
}  // namespace Net
}  // namespace System
}  // namespace System
}  // namespace icalls
}  // namespace travik
