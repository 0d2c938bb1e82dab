/*
 * Implements the managed socket calls on top of the OS layer's sockets. A managed caller holds
 * only a number; each call that takes one trades it for a counted reference through Acquired, does
 * its work and gives the reference back on return. Addresses arrive as the byte array inside a
 * managed address object, which Parse takes apart and NewSocketAddress builds again for results.
 * Ordinary failures go into `error` along with a zero, false or null result, while a missing or
 * malformed address array raises an exception instead.
 */
#include "icalls/System/System.Net.Sockets/Socket.h"

#include <cstring>
#include <string>
#include <vector>

#include "icalls/CoreClasses.h"
#include "os/Socket.h"
#include "utils/StringUtils.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Field.h"
#include "vm/Image.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace travik {
namespace icalls {
namespace System {
namespace System {
namespace Net {
namespace Sockets {

namespace {

// These four codes are put into `error` by this code itself, when a check fails before the OS
// layer is asked. Failures of the OS calls are reported through the socket's GetLastError.
const int32_t kUnknownHandle = 6;
const int32_t kBadAddress = 10014;
const int32_t kSocketTypeUnsupported = 10044;
const int32_t kProtocolUnsupported = 10043;
// The three option names below are compared with `name` alone, so they select the special handling
// at whatever `level` the caller passes.
const int32_t kLingerOption = 128;
const int32_t kAddMembership = 12;
const int32_t kDropMembership = 13;
// Longest path in bytes, without the terminator; ParsedAddress reserves one byte more.
const size_t kUnixPathLimit = 254;

// The classes of the network assembly these calls make or read, looked up once.
struct NetworkClasses {
  TravikClass* socketAddress;
  FieldInfo* socketAddressData;
  TravikClass* lingerOption;
  FieldInfo* lingerEnabled;
  FieldInfo* lingerSeconds;
};

// The lookup runs on the first call and its result is kept for the life of the process; the
// language makes that first run safe against other threads. An entry that was not found stays
// null, so the address helpers and the linger getter test for null before using a class or field.
const NetworkClasses& Classes() {
  static const NetworkClasses classes = [] {
    NetworkClasses found = {};
    const TravikImage* image = vm::Image::GetByName("System.dll");
    found.socketAddress = vm::Image::ClassFromName(image, "System.Net", "SocketAddress");
    found.lingerOption = vm::Image::ClassFromName(image, "System.Net.Sockets", "LingerOption");
    if (found.socketAddress != nullptr) {
      vm::Class::Init(found.socketAddress);
      found.socketAddressData = vm::Class::GetFieldFromName(found.socketAddress, "data");
    }
    if (found.lingerOption != nullptr) {
      vm::Class::Init(found.lingerOption);
      found.lingerEnabled = vm::Class::GetFieldFromName(found.lingerOption, "enabled");
      found.lingerSeconds = vm::Class::GetFieldFromName(found.lingerOption, "seconds");
    }
    return found;
  }();
  return classes;
}

// The call's own reference to a socket, released when the call ends.
class Acquired {
 public:
  // m_Handle must stay declared before m_Socket: members are initialised in declaration order, and
  // the acquire reads m_Handle. An unknown handle leaves m_Socket null, which callers test through
  // get() before using the arrow operator.
  explicit Acquired(intptr_t handle) : m_Handle(static_cast<uint32_t>(handle)), m_Socket(os::SocketHandles::Acquire(m_Handle)) {}
  ~Acquired() { Release(); }
  // Can be called early and more than once. Clearing the pointer keeps the destructor from giving
  // the same reference back a second time.
  void Release() {
    if (m_Socket != nullptr) os::SocketHandles::Release(m_Handle);
    m_Socket = nullptr;
  }
  os::Socket* operator->() const { return m_Socket; }
  os::Socket* get() const { return m_Socket; }
  uint32_t handle() const { return m_Handle; }

 private:
  uint32_t m_Handle;
  os::Socket* m_Socket;
};

// A socket address taken apart; `form` selects the overload of the OS layer's call.
struct ParsedAddress {
  // Holds an index of the OS layer, not the family number found in the bytes. Only the members of
  // that family are filled; the rest keep their zeros.
  int32_t familyIndex = os::kSocketFamilyUnknown;
  // Zeroed and one byte longer than the limit, so even a path of 254 bytes ends in a terminator
  // although ParseBody copies none.
  char path[kUnixPathLimit + 1] = {};
  uint32_t ipv4 = 0;
  uint8_t ipv6[16] = {};
  uint32_t scopeId = 0;
  uint16_t port = 0;
};

// Parse turns kMalformed into an exception and kUnknownFamily into an error code.
enum class ParseResult { kOk, kMalformed, kUnknownFamily };

// Null stands for a null object, for an unresolved field and for an object whose array is null;
// Parse treats all three as malformed.
TravikArray* AddressBytes(TravikObject* socketAddress) {
  if (socketAddress == nullptr || Classes().socketAddressData == nullptr) return nullptr;
  TravikArray* data = nullptr;
  vm::Field::GetValue(socketAddress, Classes().socketAddressData, &data);
  return data;
}

// The family is stored low byte first: the bytes 23, 0 give 23, which FamilyIndexOf maps to IPv6.
// The caller must have checked that two bytes exist.
int32_t FamilyOfBytes(const uint8_t* bytes) { return static_cast<int32_t>(bytes[0] | bytes[1] << 8); }

// The family-specific part, after the handle was acquired; nothing is read past `length`.
ParseResult ParseBody(const uint8_t* bytes, uint32_t length, ParsedAddress* parsed) {
  switch (parsed->familyIndex) {
    case os::kSocketFamilyUnix: {
      // Cannot wrap below zero, because Parse lets no array of fewer than two bytes through.
      const uint32_t pathLength = length - 2;
      if (pathLength > kUnixPathLimit) return ParseResult::kMalformed;
      memcpy(parsed->path, bytes + 2, pathLength);
      return ParseResult::kOk;
    }
    case os::kSocketFamilyIPv6:
      // The last byte read is number 27, so 28 bytes are the minimum. Bytes 4 to 7 are skipped.
      if (length <= 27) return ParseResult::kMalformed;
      // The port is stored high byte first: 0x1F, 0x90 gives 0x1F90, or 8080. The scope id below
      // runs the other way, low byte first.
      parsed->port = static_cast<uint16_t>(bytes[2] << 8 | bytes[3]);
      memcpy(parsed->ipv6, bytes + 8, 16);
      parsed->scopeId = static_cast<uint32_t>(bytes[24]) | static_cast<uint32_t>(bytes[25]) << 8 |
                        static_cast<uint32_t>(bytes[26]) << 16 | static_cast<uint32_t>(bytes[27]) << 24;
      return ParseResult::kOk;
    case os::kSocketFamilyIPv4:
      // Two bytes of family, two of port and four of address make 8 the minimum; longer arrays are
      // accepted and the rest ignored.
      if (length <= 7) return ParseResult::kMalformed;
      parsed->port = static_cast<uint16_t>(bytes[2] << 8 | bytes[3]);
      parsed->ipv4 = static_cast<uint32_t>(bytes[4]) << 24 | static_cast<uint32_t>(bytes[5]) << 16 |
                     static_cast<uint32_t>(bytes[6]) << 8 | static_cast<uint32_t>(bytes[7]);
      return ParseResult::kOk;
    // Reached also by families that FamilyIndexOf knows but that have no address layout here, such
    // as 16 (AppleTalk) or 0 (unspecified).
    default:
      return ParseResult::kUnknownFamily;
  }
}

[[noreturn]] void RaiseSystemException() { vm::Exception::Raise(vm::Exception::GetSystemException()); }

// Steps shared by bind, connect, send-to and receive-from: the array checked, the family read, the
// handle acquired, then the family's own checks. False with `error` set when the call goes no further;
// a malformed array raises after the handle is released.
bool Parse(TravikObject* socketAddress, Acquired* socket, ParsedAddress* parsed, int32_t* error) {
  TravikArray* data = AddressBytes(socketAddress);
  // Tested before the handle, so a bad array raises even when the handle is unknown as well. At
  // least two bytes are needed to read the family.
  if (data == nullptr || data->length <= 1) {
    socket->Release();
    RaiseSystemException();
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(TravikArrayElements(data));
  parsed->familyIndex = Socket::FamilyIndexOf(FamilyOfBytes(bytes));
  // An unknown handle wins over a bad family or a short body, since ParseBody has not run yet.
  if (socket->get() == nullptr) {
    *error = kUnknownHandle;
    return false;
  }
  switch (ParseBody(bytes, data->length, parsed)) {
    case ParseResult::kOk:
      return true;
    case ParseResult::kUnknownFamily:
      *error = os::kSocketErrorAddressFamily;
      return false;
    case ParseResult::kMalformed:
      break;
  }
  socket->Release();
  RaiseSystemException();
}

// The reverse of ParseBody, using the same byte positions. Null when the endpoint's family has no
// layout here or the managed class was not found; LocalEndPoint_internal turns that null into an
// address family error.
TravikObject* NewSocketAddress(const os::SocketEndpoint& endpoint) {
  const int32_t family = Socket::FamilyOfIndex(endpoint.family);
  std::vector<uint8_t> bytes;
  switch (endpoint.family) {
    case os::kSocketFamilyIPv4: {
      bytes.assign(8, 0);
      const uint32_t port = static_cast<uint32_t>(endpoint.data.ipv4.port);
      const uint32_t address = endpoint.data.ipv4.address;
      bytes[2] = static_cast<uint8_t>(port >> 8);
      bytes[3] = static_cast<uint8_t>(port);
      // Shifts of 24, 16, 8 and 0 write the top byte first: 0xC0A80001 becomes 192, 168, 0, 1 in
      // bytes 4 to 7.
      for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(address >> (24 - 8 * i));
      break;
    }
    case os::kSocketFamilyIPv6:
      bytes.assign(30, 0);
      // Positions are kept, so bytes 2 to 27 of the endpoint land at 2 to 27 here. The first two
      // are left for the family, and the last two stay zero.
      memcpy(bytes.data() + 2, endpoint.data.ipv6 + 2, 26);
      break;
    case os::kSocketFamilyUnix: {
      const size_t length = strnlen(endpoint.data.path, sizeof(endpoint.data.path));
      // Two bytes for the family, the path, and one zero as terminator: the path "/tmp/s" of 6
      // bytes gives an array of 9.
      bytes.assign(length + 3, 0);
      memcpy(bytes.data() + 2, endpoint.data.path, length);
      break;
    }
    default:
      return nullptr;
  }
  if (family < 0 || Classes().socketAddress == nullptr) return nullptr;
  // Written last because each assign above fills the whole vector with zeros. The low byte comes
  // first, as FamilyOfBytes expects.
  bytes[0] = static_cast<uint8_t>(family);
  bytes[1] = static_cast<uint8_t>(family >> 8);
  TravikArray* data = vm::Array::New(ByteClass(), static_cast<int32_t>(bytes.size()));
  memcpy(TravikArrayElements(data), bytes.data(), bytes.size());
  TravikObject* address = vm::Object::New(Classes().socketAddress);
  vm::Field::SetValue(address, Classes().socketAddressData, data);
  return address;
}

// The buffer rule of the transfer calls: a range outside the array transfers nothing, without error.
bool InRange(const TravikArray* buffer, int32_t offset, int32_t count) {
  if (offset < 0 || count < 0) return false;
  // Subtracting in 64 bits avoids the overflow that offset + count could have in 32. With a length
  // of 10, offset 8 and count 3 fail (8 > 7), while offset 10 and count 0 pass.
  return static_cast<int64_t>(offset) <= static_cast<int64_t>(buffer->length) - count;
}

uint8_t* At(TravikArray* buffer, int32_t offset) { return static_cast<uint8_t*>(TravikArrayElements(buffer)) + offset; }

// The checks every send and receive starts with: a null array is a bad address, and a range outside the
// array moves nothing without an error.
bool CheckedBuffer(const TravikArray* buffer, int32_t offset, int32_t count, int32_t* error) {
  *error = 0;
  if (buffer == nullptr) {
    *error = kBadAddress;
    return false;
  }
  return InRange(buffer, offset, count);
}

// A send or receive on a connected socket: transfer(socket, bytes, moved) makes the call.
template <class Transfer>
int32_t TransferConnected(intptr_t sock, TravikArray* buffer, int32_t offset, int32_t count, int32_t* error,
                          Transfer transfer) {
  // The buffer is judged before the handle: a range outside the array returns 0 with no error even
  // if the handle is unknown.
  if (!CheckedBuffer(buffer, offset, count, error)) return 0;
  Acquired socket(sock);
  if (socket.get() == nullptr) {
    *error = kUnknownHandle;
    return 0;
  }
  int32_t moved = 0;
  if (transfer(*socket.get(), At(buffer, offset), &moved) != os::kWaitSuccess) {
    *error = socket->GetLastError();
    return 0;
  }
  return moved;
}

// Asks for the last error only after a failure, so a success always yields 0. The socket must
// still be held by the caller's Acquired.
int32_t ErrorOf(os::WaitResult result, const os::Socket* socket) {
  return result == os::kWaitSuccess ? 0 : socket->GetLastError();
}

}  // namespace

// Translates the managed family number into the OS layer's index. A number without a case, such as
// 3, becomes unknown, which is distinct from 0, the valid "unspecified" family.
int32_t Socket::FamilyIndexOf(int32_t family) {
  switch (family) {
    case 0:
      return os::kSocketFamilyUnspecified;
    case 1:
      return os::kSocketFamilyUnix;
    case 2:
      return os::kSocketFamilyIPv4;
    case 6:
      return os::kSocketFamilyIPX;
    case 11:
      return os::kSocketFamilySNA;
    case 12:
      return os::kSocketFamilyDECnet;
    case 16:
      return os::kSocketFamilyAppleTalk;
    case 23:
      return os::kSocketFamilyIPv6;
    case 26:
      return os::kSocketFamilyIrDA;
    default:
      return os::kSocketFamilyUnknown;
  }
}

// The inverse of FamilyIndexOf. The position in the table is the index, so its order has to match
// the OS layer's family constants; index 7, for example, gives 23. An index outside the table
// gives -1.
int32_t Socket::FamilyOfIndex(int32_t index) {
  static const int32_t kFamilies[] = {0, 1, 2, 6, 11, 12, 16, 23, 26};
  if (index < 0 || index >= static_cast<int32_t>(sizeof(kFamilies) / sizeof(kFamilies[0]))) return -1;
  return kFamilies[index];
}

// Checks family, then type, then protocol, and the first failure decides the code. A result of 0
// means that no socket was made.
intptr_t Socket::Socket_internal(TravikObject*, int32_t family, int32_t type, int32_t protocol, int32_t* error) {
  *error = 0;
  const int32_t index = FamilyIndexOf(family);
  if (index == os::kSocketFamilyUnknown) {
    *error = os::kSocketErrorAddressFamily;
    return 0;
  }
  if (type < 1 || type > 5) {
    *error = kSocketTypeUnsupported;
    return 0;
  }
  if (!os::Socket::IsSupportedProtocol(protocol)) {
    *error = kProtocolUnsupported;
    return 0;
  }
  os::Socket* socket = new os::Socket();
  // Managed types count from 1 and the OS layer's from 0, so the accepted range 1 to 5 is passed
  // on as 0 to 4.
  if (socket->Create(index, type - 1, protocol) != os::kWaitSuccess) {
    *error = socket->GetLastError();
    delete socket;
    return 0;
  }
  // From here on the handle table holds the socket; until then a failure has to delete it
  // directly.
  return static_cast<intptr_t>(os::SocketHandles::Add(socket));
}

intptr_t Socket::Accept_internal(intptr_t sock, int32_t* error, bool) {
  *error = 0;
  Acquired socket(sock);
  if (socket.get() == nullptr) {
    *error = kUnknownHandle;
    return 0;
  }
  os::Socket* accepted = nullptr;
  if (socket->Accept(&accepted) != os::kWaitSuccess) {
    *error = socket->GetLastError();
    return 0;
  }
  // The new connection gets a handle of its own, independent of the listening one, and has to be
  // closed separately.
  return static_cast<intptr_t>(os::SocketHandles::Add(accepted));
}

int32_t Socket::Available_internal(intptr_t sock, int32_t* error) {
  *error = 0;
  Acquired socket(sock);
  if (socket.get() == nullptr) {
    *error = kUnknownHandle;
    return 0;
  }
  int32_t bytes = 0;
  if (socket->Available(&bytes) != os::kWaitSuccess) {
    *error = socket->GetLastError();
    return 0;
  }
  return bytes;
}

void Socket::Blocking_internal(intptr_t sock, bool block, int32_t* error) {
  *error = 0;
  Acquired socket(sock);
  if (socket.get() == nullptr) {
    *error = kUnknownHandle;
    return;
  }
  *error = ErrorOf(socket->SetBlocking(block), socket.get());
}

void Socket::Bind_internal(intptr_t sock, TravikObject* socketAddress, int32_t* error) {
  *error = 0;
  Acquired socket(sock);
  ParsedAddress parsed;
  // False means that `error` is already set. True is returned for the Unix, IPv4 and IPv6 families
  // only, which is why the last branch below needs no test of its own; connect, send-to and
  // receive-from rely on the same rule.
  if (!Parse(socketAddress, &socket, &parsed, error)) return;
  os::WaitResult result;
  if (parsed.familyIndex == os::kSocketFamilyUnix) result = socket->Bind(parsed.path);
  else if (parsed.familyIndex == os::kSocketFamilyIPv4) result = socket->Bind(parsed.ipv4, parsed.port);
  else result = socket->Bind(parsed.ipv6, parsed.scopeId, parsed.port);
  *error = ErrorOf(result, socket.get());
}

void Socket::Connect_internal(intptr_t sock, TravikObject* socketAddress, int32_t* error) {
  *error = 0;
  Acquired socket(sock);
  ParsedAddress parsed;
  if (!Parse(socketAddress, &socket, &parsed, error)) return;
  os::WaitResult result;
  if (parsed.familyIndex == os::kSocketFamilyUnix) result = socket->Connect(parsed.path);
  else if (parsed.familyIndex == os::kSocketFamilyIPv4) result = socket->Connect(parsed.ipv4, parsed.port);
  else result = socket->Connect(parsed.ipv6, parsed.scopeId, parsed.port);
  *error = ErrorOf(result, socket.get());
}

void Socket::Listen_internal(intptr_t sock, int32_t backlog, int32_t* error) {
  *error = 0;
  Acquired socket(sock);
  if (socket.get() == nullptr) {
    *error = kUnknownHandle;
    return;
  }
  *error = ErrorOf(socket->Listen(backlog), socket.get());
}

void Socket::Shutdown_internal(intptr_t sock, int32_t how, int32_t* error) {
  *error = 0;
  Acquired socket(sock);
  if (socket.get() == nullptr) {
    *error = kUnknownHandle;
    return;
  }
  *error = ErrorOf(socket->Shutdown(how), socket.get());
}

void Socket::Close_internal(intptr_t sock, int32_t* error) {
  *error = 0;
  // Handle 0 is what the creating calls return on failure, so closing it does nothing and is no
  // error.
  if (sock == 0) return;
  Acquired socket(sock);
  if (socket.get() == nullptr) {
    *error = kUnknownHandle;
    return;
  }
  // Only the close that closed the socket gives up the owner's reference: a second close of the same
  // handle, after this one or racing it, must not take another holder's reference away.
  bool closedHere = false;
  // The reference held by this call keeps the socket object usable here; it is given back
  // separately when `socket` goes out of scope, after the owner's reference.
  socket->Close(&closedHere);
  if (closedHere) os::SocketHandles::Release(socket.handle());
}

bool Socket::Poll_internal(intptr_t sock, int32_t mode, int32_t timeoutUs, int32_t* error) {
  *error = 0;
  Acquired socket(sock);
  if (socket.get() == nullptr) {
    *error = kUnknownHandle;
    return false;
  }
  // Indexed by mode: 0 waits for reading, 1 for writing, 2 for an error condition. The range check
  // below has to precede the lookup.
  static const int32_t kEvents[] = {POLLIN, POLLOUT, POLLERR};
  if (mode < 0 || mode > 2) {
    *error = kBadAddress;
    return false;
  }
  std::vector<os::PollEntry> requests(1);
  requests[0].fd = socket->GetDescriptor();
  requests[0].events = kEvents[mode];
  requests[0].revents = 0;
  int32_t ready = 0;
  if (os::Socket::Poll(requests, timeoutUs, &ready, error) != os::kWaitSuccess) return false;
  // Whatever event is reported counts as ready, not just the one asked for.
  return ready > 0 && requests[0].revents != 0;
}

int32_t Socket::Receive_internal(intptr_t sock, TravikArray* buffer, int32_t offset, int32_t count, int32_t flags,
                                 int32_t* error) {
  return TransferConnected(sock, buffer, offset, count, error, [&](os::Socket& socket, uint8_t* bytes, int32_t* moved) {
    return socket.Receive(bytes, count, flags, moved);
  });
}

int32_t Socket::Send_internal(intptr_t sock, TravikArray* buffer, int32_t offset, int32_t count, int32_t flags,
                              int32_t* error) {
  return TransferConnected(sock, buffer, offset, count, error, [&](os::Socket& socket, uint8_t* bytes, int32_t* moved) {
    return socket.Send(bytes, count, flags, moved);
  });
}

int32_t Socket::SendTo_internal(intptr_t sock, TravikArray* buffer, int32_t offset, int32_t count, int32_t flags,
                                TravikObject* socketAddress, int32_t* error) {
  // As with the connected transfers, a range outside the array ends the call first, so neither the
  // address nor the handle is looked at.
  if (!CheckedBuffer(buffer, offset, count, error)) return 0;
  Acquired socket(sock);
  ParsedAddress parsed;
  if (!Parse(socketAddress, &socket, &parsed, error)) return 0;
  int32_t sent = 0;
  os::WaitResult result;
  if (parsed.familyIndex == os::kSocketFamilyUnix)
    result = socket->SendTo(parsed.path, At(buffer, offset), count, flags, &sent);
  else if (parsed.familyIndex == os::kSocketFamilyIPv4)
    result = socket->SendTo(parsed.ipv4, parsed.port, At(buffer, offset), count, flags, &sent);
  else
    result = socket->SendTo(parsed.ipv6, parsed.scopeId, parsed.port, At(buffer, offset), count, flags, &sent);
  if (result != os::kWaitSuccess) {
    *error = socket->GetLastError();
    return 0;
  }
  return sent;
}

int32_t Socket::RecvFrom_internal(intptr_t sock, TravikArray* buffer, int32_t offset, int32_t count, int32_t flags,
                                  TravikObject** socketAddress, int32_t* error) {
  if (!CheckedBuffer(buffer, offset, count, error)) return 0;
  Acquired socket(sock);
  ParsedAddress parsed;
  // The address passed in selects the overload by its family and is replaced by the sender's after
  // success. A null pointer is handled like a null address and raises in Parse, so the later store
  // through it is never reached with null.
  if (!Parse(socketAddress != nullptr ? *socketAddress : nullptr, &socket, &parsed, error)) return 0;
  int32_t received = 0;
  os::SocketEndpoint sender = {};
  os::WaitResult result;
  if (parsed.familyIndex == os::kSocketFamilyUnix)
    result = socket->RecvFrom(parsed.path, At(buffer, offset), count, flags, &received, sender);
  else if (parsed.familyIndex == os::kSocketFamilyIPv4)
    result = socket->RecvFrom(parsed.ipv4, parsed.port, At(buffer, offset), count, flags, &received, sender);
  else
    result = socket->RecvFrom(parsed.ipv6, parsed.scopeId, parsed.port, At(buffer, offset), count, flags, &received,
                              sender);
  if (result != os::kWaitSuccess) {
    *error = socket->GetLastError();
    return 0;
  }
  *socketAddress = NewSocketAddress(sender);
  return received;
}

TravikObject* Socket::LocalEndPoint_internal(intptr_t sock, int32_t* error) {
  *error = 0;
  Acquired socket(sock);
  if (socket.get() == nullptr) {
    *error = kUnknownHandle;
    return nullptr;
  }
  os::SocketEndpoint endpoint = {};
  if (socket->LocalAddress(endpoint) != os::kWaitSuccess) {
    *error = socket->GetLastError();
    return nullptr;
  }
  TravikObject* address = NewSocketAddress(endpoint);
  if (address == nullptr) *error = os::kSocketErrorAddressFamily;
  return address;
}

void Socket::GetSocketOption_obj_internal(intptr_t sock, int32_t level, int32_t name, TravikObject** value,
                                          int32_t* error) {
  *error = 0;
  Acquired socket(sock);
  if (socket.get() == nullptr) {
    *error = kUnknownHandle;
    return;
  }
  int32_t first = 0;
  int32_t second = 0;
  if (socket->GetOption(level, name, &first, &second) != os::kWaitSuccess) {
    *error = socket->GetLastError();
    return;
  }
  // The linger option comes back as an object made of two numbers, the on/off state in `first` and
  // the seconds in `second`. Other options use `first` alone, boxed as an Int32.
  if (name == kLingerOption && Classes().lingerOption != nullptr) {
    TravikObject* linger = vm::Object::New(Classes().lingerOption);
    bool enabled = first != 0;
    vm::Field::SetValue(linger, Classes().lingerEnabled, &enabled);
    vm::Field::SetValue(linger, Classes().lingerSeconds, &second);
    *value = linger;
    return;
  }
  static TravikClass* const int32Class = vm::Image::ClassFromName(vm::Image::GetCorlib(), "System", "Int32");
  *value = vm::Object::Box(int32Class, &first);
}

namespace {

// The first 32 bits of an address object's "m_Address", as they lie in memory; false when the object
// has no such field.
bool AddressBits(TravikObject* address, uint32_t* bits) {
  if (address == nullptr) return false;
  FieldInfo* field = vm::Class::GetFieldFromName(address->klass, "m_Address");
  if (field == nullptr) return false;
  // Eight zeroed bytes leave room for a field wider than the four that are copied out.
  int64_t value = 0;
  vm::Field::GetValue(address, field, &value);
  memcpy(bits, &value, sizeof(*bits));
  return true;
}

// Null both when the field is missing and when it holds null. AddressBits accepts that null and
// returns false, so the caller needs one check for both.
TravikObject* ObjectField(TravikObject* object, const char* name) {
  FieldInfo* field = vm::Class::GetFieldFromName(object->klass, name);
  if (field == nullptr) return nullptr;
  TravikObject* value = nullptr;
  vm::Field::GetValue(object, field, &value);
  return value;
}

}  // namespace

void Socket::SetSocketOption_internal(intptr_t sock, int32_t level, int32_t name, TravikObject* objectValue,
                                      TravikArray* byteValue, int32_t intValue, int32_t* error) {
  *error = 0;
  Acquired socket(sock);
  if (socket.get() == nullptr) {
    *error = kUnknownHandle;
    return;
  }
  os::WaitResult result;
  // The order of the tests picks the value: a byte array wins over an object, and the integer is
  // used only when both are null. An object is understood for membership and linger options alone;
  // with another name it is an invalid argument.
  if (byteValue != nullptr) {
    result = socket->SetOptionBytes(level, name, static_cast<const uint8_t*>(TravikArrayElements(byteValue)),
                                    static_cast<int32_t>(byteValue->length));
  } else if (objectValue == nullptr) {
    result = socket->SetOption(level, name, intValue);
  } else if (name == kAddMembership || name == kDropMembership) {
    uint32_t group = 0;
    uint32_t local = 0;
    if (!AddressBits(ObjectField(objectValue, "group"), &group) ||
        !AddressBits(ObjectField(objectValue, "local"), &local)) {
      *error = os::kSocketErrorInvalidArgument;
      return;
    }
    result = socket->SetMembershipOption(level, name, group, local);
  } else if (name == kLingerOption) {
    // Looked up on the object's own class, so an object lacking either field is rejected before
    // anything is read from it.
    FieldInfo* enabledField = vm::Class::GetFieldFromName(objectValue->klass, "enabled");
    FieldInfo* secondsField = vm::Class::GetFieldFromName(objectValue->klass, "seconds");
    if (enabledField == nullptr || secondsField == nullptr) {
      *error = os::kSocketErrorInvalidArgument;
      return;
    }
    bool enabled = false;
    int32_t seconds = 0;
    vm::Field::GetValue(objectValue, enabledField, &enabled);
    vm::Field::GetValue(objectValue, secondsField, &seconds);
    result = socket->SetLingerOption(level, name, enabled, seconds);
  } else {
    *error = os::kSocketErrorInvalidArgument;
    return;
  }
  *error = ErrorOf(result, socket.get());
}

}  // namespace Sockets
}  // namespace Net
}  // namespace System
}  // namespace System
}  // namespace icalls
}  // namespace travik
