// System.Net.Sockets.Socket's internal calls, System.Net.Dns and the records they make and read.
#include "System.h"
#include "icalls/System/System.Net.Sockets/Socket.h"
#include "icalls/System/System.Net/Dns.h"
#include "vm/Array.h"
#include "icalls/CoreClasses.h"
#include "vm/Exception.h"

using travik::icalls::System::System::Net::Dns;
using travik::icalls::System::System::Net::Sockets::Socket;

// Builds the address and option records for sockets and forwards socket and name lookup calls to
// the runtime's internal calls. The forwarding methods keep no state: the socket travels as a
// native handle in an argument, and the result comes back unchanged. The error pointer is passed
// straight through, so a socket failure is reported to the caller as a number and these methods
// raise nothing for it themselves. Address records made here are what bind, connect and send-to
// take.
void System_Net_SocketAddress_ctor(System_Net_SocketAddress_o* self, int32_t family, int32_t size, const MethodInfo*) {
  // The first two bytes hold the address family, so a smaller buffer would leave no room for the
  // writes below.
  if (size < 2) travik::vm::Exception::RaiseArgumentOutOfRangeException("size");
  self->data = travik::vm::Array::New(travik::icalls::ByteClass(), size);
  uint8_t* bytes = static_cast<uint8_t*>(TravikArrayElements(self->data));
  // The family is stored low byte first: family 2 becomes the bytes 2, 0, and 0x0117 becomes 0x17,
  // 0x01. The bytes after these two are left for whoever fills in the port and address.
  bytes[0] = static_cast<uint8_t>(family);
  bytes[1] = static_cast<uint8_t>(family >> 8);
}

void System_Net_Sockets_LingerOption_ctor(System_Net_Sockets_LingerOption_o* self, bool enable, int32_t secs,
                                          const MethodInfo*) {
  self->enabled = enable;
  self->seconds = secs;
}

bool System_Net_Dns_GetHostByName_internal(TravikObject*, TravikString* host, TravikString** h_name, TravikArray** h_aliases,
                                           TravikArray** h_addr_list, const MethodInfo*) {
  // The bool tells whether the lookup worked; the name, the aliases and the addresses come back
  // through the three pointers.
  return Dns::GetHostByName_internal(host, h_name, h_aliases, h_addr_list);
}

bool System_Net_Dns_GetHostByAddr_internal(TravikObject*, TravikString* addr, TravikString** h_name, TravikArray** h_aliases,
                                           TravikArray** h_addr_list, const MethodInfo*) {
  // Same three outputs as the lookup by name, but the key is an address in text form.
  return Dns::GetHostByAddr_internal(addr, h_name, h_aliases, h_addr_list);
}

intptr_t System_Net_Sockets_Socket_Socket_internal(System_Net_Sockets_Socket_o* self, int32_t family, int32_t type,
                                                   int32_t proto, int32_t* error, const MethodInfo*) {
  // Creating a socket is the one socket call here that passes on the managed object, since no
  // native handle exists yet; the handle is what it returns.
  return Socket::Socket_internal(self, family, type, proto, error);
}
intptr_t System_Net_Sockets_Socket_Accept_internal(TravikObject*, intptr_t sock, int32_t* error, bool blocking, const MethodInfo*) {
  // The order changes here: blocking is the last managed argument, after error, and stays last in
  // the internal call. The result is a new handle, separate from the listening one.
  return Socket::Accept_internal(sock, error, blocking);
}
int32_t System_Net_Sockets_Socket_Available_internal(TravikObject*, intptr_t socket, int32_t* error, const MethodInfo*) {
  return Socket::Available_internal(socket, error);
}
void System_Net_Sockets_Socket_Blocking_internal(TravikObject*, intptr_t socket, bool block, int32_t* error, const MethodInfo*) {
  // There is no return value, so the error number is the caller's sole sign of failure. The same
  // holds for bind, connect, listen, shutdown, close and the two option calls.
  Socket::Blocking_internal(socket, block, error);
}
void System_Net_Sockets_Socket_Bind_internal(TravikObject*, intptr_t sock, System_Net_SocketAddress_o* sa, int32_t* error,
                                             const MethodInfo*) {
  Socket::Bind_internal(sock, sa, error);
}
void System_Net_Sockets_Socket_Connect_internal(TravikObject*, intptr_t sock, System_Net_SocketAddress_o* sa, int32_t* error,
                                                const MethodInfo*) {
  Socket::Connect_internal(sock, sa, error);
}
void System_Net_Sockets_Socket_Listen_internal(TravikObject*, intptr_t sock, int32_t backlog, int32_t* error, const MethodInfo*) {
  Socket::Listen_internal(sock, backlog, error);
}
void System_Net_Sockets_Socket_Shutdown_internal(TravikObject*, intptr_t socket, int32_t how, int32_t* error, const MethodInfo*) {
  Socket::Shutdown_internal(socket, how, error);
}
void System_Net_Sockets_Socket_Close_internal(TravikObject*, intptr_t socket, int32_t* error, const MethodInfo*) {
  Socket::Close_internal(socket, error);
}
bool System_Net_Sockets_Socket_Poll_internal(TravikObject*, intptr_t socket, int32_t mode, int32_t timeout, int32_t* error,
                                             const MethodInfo*) {
  // Mode and timeout are passed on as the raw numbers the caller gave; no unit is converted on the
  // way.
  return Socket::Poll_internal(socket, mode, timeout, error);
}
int32_t System_Net_Sockets_Socket_Receive_internal(TravikObject*, intptr_t sock, TravikArray* buffer, int32_t offset,
                                                   int32_t count, int32_t flags, int32_t* error, const MethodInfo*) {
  // The array object itself is handed over with offset and count beside it, not a pointer to its
  // elements. Receive, send and their addressed forms share this pattern.
  return Socket::Receive_internal(sock, buffer, offset, count, flags, error);
}
int32_t System_Net_Sockets_Socket_Send_internal(TravikObject*, intptr_t sock, TravikArray* buf, int32_t offset, int32_t count,
                                                int32_t flags, int32_t* error, const MethodInfo*) {
  return Socket::Send_internal(sock, buf, offset, count, flags, error);
}
int32_t System_Net_Sockets_Socket_SendTo_internal(TravikObject*, intptr_t sock, TravikArray* buffer, int32_t offset,
                                                  int32_t count, int32_t flags, System_Net_SocketAddress_o* sa,
                                                  int32_t* error, const MethodInfo*) {
  // The target address goes with each call, so the socket need not be connected to it beforehand.
  return Socket::SendTo_internal(sock, buffer, offset, count, flags, sa, error);
}
int32_t System_Net_Sockets_Socket_RecvFrom_internal(TravikObject*, intptr_t sock, TravikArray* buffer, int32_t offset,
                                                    int32_t count, int32_t flags, System_Net_SocketAddress_o** sockaddr,
                                                    int32_t* error, const MethodInfo*) {
  // Passes the address of the caller's reference, so the internal call can put a different address
  // object there. The cast is needed because its parameter is typed as a general object.
  return Socket::RecvFrom_internal(sock, buffer, offset, count, flags, reinterpret_cast<TravikObject**>(sockaddr), error);
}
System_Net_SocketAddress_o* System_Net_Sockets_Socket_LocalEndPoint_internal(TravikObject*, intptr_t socket, int32_t* error,
                                                                             const MethodInfo*) {
  // The internal call returns a general object; the cast gives it back its address record type
  // without a check at run time.
  return reinterpret_cast<System_Net_SocketAddress_o*>(Socket::LocalEndPoint_internal(socket, error));
}
void System_Net_Sockets_Socket_GetSocketOption_obj_internal(TravikObject*, intptr_t socket, int32_t level, int32_t name,
                                                            TravikObject** obj_val, int32_t* error, const MethodInfo*) {
  // The option's value comes back as an object through obj_val, since its type depends on the
  // option asked for.
  Socket::GetSocketOption_obj_internal(socket, level, name, obj_val, error);
}
void System_Net_Sockets_Socket_SetSocketOption_internal(TravikObject*, intptr_t socket, int32_t level, int32_t name,
                                                        TravikObject* obj_val, TravikArray* byte_val, int32_t int_val,
                                                        int32_t* error, const MethodInfo*) {
  // The value can travel in three forms, as an object, a byte array or an integer. The three are
  // passed side by side, and no choice between them is made here.
  Socket::SetSocketOption_internal(socket, level, name, obj_val, byte_val, int_val, error);
}
