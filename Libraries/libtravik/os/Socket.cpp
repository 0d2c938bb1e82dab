// The socket calls over a BSD descriptor: creation, addresses, connection, transfer and polling.
#include "os/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

#include "os/SocketAddress.h"
#include "os/ThreadLastError.h"

// Where the system has no per-call flag, the descriptor is told once (SuppressSigPipe).
#ifndef MSG_NOSIGNAL
#define MSG_NOSIGNAL 0
#endif

namespace travik {
namespace os {

// The mapping loses detail, since several errno values share one code, so it cannot be reversed.
// Pass errno before any other call can change it; 0 stays 0.
int32_t SocketErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return 0;
    case EPERM:
    case EACCES:
      return 10013;
    // A Unix socket path with no file behind it reads as a refused connection, just like a port
    // nobody listens on.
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
    // EWOULDBLOCK has the same number as EAGAIN on Linux and the BSDs, where a second label for it
    // would not compile.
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

using socket_detail::FamilyFromIndex;
using socket_detail::MakeIPv4;
using socket_detail::MakeIPv6;
using socket_detail::MakeUnix;
using socket_detail::ProtocolFromClassLibrary;
using socket_detail::SystemAddress;
using socket_detail::ToEndpoint;

// The flags the class library may pass; only the low three (out-of-band, peek, do not route) reach the
// system, whose numbers for them are the same.
const int32_t kAllowedTransferFlags = 0x1 | 0x2 | 0x4 | 0x10 | 0x8000;
// For example, 0x8002 passes the allowed mask and reaches the system as 0x2, while 0x20 is refused
// with 10045 before any system call.
const int32_t kSystemTransferFlags = 0x7;

// Create and Adopt both call this. Without it, sending to a peer that has gone would raise SIGPIPE
// on systems without the per-call flag, and that signal ends the process by default.
void SuppressSigPipe(int fd) {
#ifdef SO_NOSIGPIPE
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &one, sizeof(one));
#else
  (void)fd;
#endif
}

// The monotonic clock does not jump when the wall clock is set, so differences between two
// readings are usable as elapsed time. 2 s and 5999999 ns give 2005.
int64_t MonotonicMilliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

Socket::Socket() : m_Record(new SocketRecord()) {}

// The record is freed last because Close still writes to it. No other thread may be inside a call
// on this socket by then.
Socket::~Socket() {
  if (__atomic_load_n(&m_Record->fd, __ATOMIC_ACQUIRE) != -1) Close();
  delete m_Record;
}

WaitResult Socket::Fail(int error) { return FailWithCode(SocketErrorFromErrno(error)); }

// Stores the code in both places a caller may look, the socket and the thread, and always returns
// kWaitFailure so that a failing path can end in one return statement. It is called directly when
// an argument is refused without a system call, as there is no errno to translate.
WaitResult Socket::FailWithCode(int32_t code) {
  __atomic_store_n(&m_Record->lastError, code, __ATOMIC_RELAXED);
  ThreadLastError::Store(code);
  return kWaitFailure;
}

// Expects a record without a descriptor, because the old number is simply replaced. An unsupported
// family, type or protocol becomes -1 and is left for the system to refuse, so the error comes
// from errno like the others.
WaitResult Socket::Create(int32_t familyIndex, int32_t type, int32_t protocol) {
  SocketRecord& record = *m_Record;
  record.family = FamilyFromIndex(familyIndex);
  // The incoming type is zero-based and the system's starts at 1: 0 becomes 1 (stream), 1 becomes
  // 2 (datagram) and 4 becomes 5.
  record.type = type >= 0 && type <= 4 ? type + 1 : -1;
  record.protocol = ProtocolFromClassLibrary(protocol);
  record.fd = socket(record.family, record.type, record.protocol);
  // Some systems refuse raw IPv4 sockets without a protocol; IP-in-IP is the one they accept.
  if (record.fd == -1 && record.family == AF_INET && record.type == SOCK_RAW && record.protocol == 0) {
    // ProtocolFromClassLibrary does not let 4 through, so Create uses it only on this retry. The
    // record keeps it as the socket's protocol.
    record.protocol = 4;
    record.fd = socket(record.family, record.type, record.protocol);
  }
  if (record.fd == -1) return Fail(errno);
  int one = 1;
  if (setsockopt(record.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) == -1) {
    // Saved first, since close may overwrite errno. Resetting the descriptor to -1 keeps the
    // destructor from closing the same number again.
    const int error = errno;
    close(record.fd);
    record.fd = -1;
    return Fail(error);
  }
  SuppressSigPipe(record.fd);
  record.open = 1;
  // Must be 1 before the first receive, or the peer's normal end of stream would be reported as an
  // interruption.
  record.stillReadable = 1;
  return kWaitSuccess;
}

bool Socket::IsSupportedProtocol(int32_t protocol) { return ProtocolFromClassLibrary(protocol) != -1; }

// Ownership of the descriptor passes to this socket, which closes it in Close or the destructor.
// With -1 the record stays marked as not open, so a later Close makes no system call.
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

WaitResult Socket::Close(bool* closedHere) {
  SocketRecord& record = *m_Record;
  __atomic_store_n(&record.lastError, 0, __ATOMIC_RELAXED);
  // The one call that takes the descriptor out of the record closes it. Two closing threads that both
  // read it would close the number twice, and the second close may hit a descriptor the process has
  // opened under that number in between.
  const int32_t fd = __atomic_exchange_n(&record.fd, -1, __ATOMIC_ACQ_REL);
  // Exchanged rather than read, so of several closing threads just one sees 1 and reports
  // closedHere as true. A repeated Close finds -1 and 0 and does nothing to the system.
  const bool open = __atomic_exchange_n(&record.open, 0, __ATOMIC_ACQ_REL) != 0;
  if (closedHere != nullptr) *closedHere = open;
  // The descriptor is already out of the record, so a failed close is not tried again. It shows
  // only in the stored errors; the result is still kWaitSuccess.
  if (fd != -1 && open && close(fd) == -1) {
    const int32_t code = SocketErrorFromErrno(errno);
    __atomic_store_n(&record.lastError, code, __ATOMIC_RELAXED);
    ThreadLastError::Store(code);
  }
  __atomic_store_n(&record.stillReadable, 0, __ATOMIC_RELAXED);
  __atomic_store_n(&record.family, -1, __ATOMIC_RELAXED);
  __atomic_store_n(&record.type, -1, __ATOMIC_RELAXED);
  __atomic_store_n(&record.protocol, -1, __ATOMIC_RELAXED);
  return kWaitSuccess;
}

// F_SETFL replaces the whole flag set, so the current flags are read first and only O_NONBLOCK is
// changed.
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
  // A path too long for the system's address structure is refused here with 10022 rather than cut
  // short, which would bind a different name.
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

// Shared by the three Connect forms. On a non-blocking descriptor a connect still under way
// returns as a failure: EINPROGRESS becomes 10036, and the caller has to wait for the outcome
// itself.
WaitResult Socket::ConnectAddress(const void* address, uint32_t length) {
  const int fd = m_Record->fd;
  if (connect(fd, static_cast<const sockaddr*>(address), length) == 0) return kWaitSuccess;
  if (errno != EINTR) return Fail(errno);
  // An interrupted connect goes on in the background; its outcome arrives as the pending error.
  pollfd request = {fd, POLLOUT, 0};
  // Calling connect again would report the attempt already running, so the code waits for
  // writability instead. The wait has no time-out, and further signals just restart it.
  while (poll(&request, 1, -1) == -1 && errno == EINTR) {
  }
  // Writability alone does not mean success, as a refused connection also wakes the poll. SO_ERROR
  // tells them apart: 0 is connected, otherwise it holds the errno of the failure.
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

// A signal restarts the wait, and a failure leaves the output null. The peer's address is not
// asked for here.
WaitResult Socket::Accept(Socket** accepted) {
  *accepted = nullptr;
  int fd;
  do {
    fd = accept(m_Record->fd, nullptr, nullptr);
  } while (fd == -1 && errno == EINTR);
  if (fd == -1) return Fail(errno);
  Socket* socket = new Socket();
  // The new descriptor is of the same kind as the listener, so it takes over the listener's
  // family, type and protocol. Adopt also applies the SIGPIPE setting.
  socket->Adopt(fd, m_Record->family, m_Record->type, m_Record->protocol);
  *accepted = socket;
  return kWaitSuccess;
}

WaitResult Socket::Shutdown(int32_t how) {
  // Cleared before the call: the receive it wakes on another thread must already see it.
  const bool receiveSide = how == 0 || how == 2;
  // Kept so that a failed shutdown can put back the earlier value. Writing a plain 1 would undo
  // the mark of an earlier shutdown that succeeded.
  const int32_t wasReadable = __atomic_load_n(&m_Record->stillReadable, __ATOMIC_RELAXED);
  if (receiveSide) __atomic_store_n(&m_Record->stillReadable, 0, __ATOMIC_RELEASE);
  if (shutdown(m_Record->fd, how) == -1) {
    // Taken before the flag is restored so that the reported error is the one shutdown gave.
    const int error = errno;
    if (receiveSide) __atomic_store_n(&m_Record->stillReadable, wasReadable, __ATOMIC_RELAXED);
    return Fail(error);
  }
  return kWaitSuccess;
}

// Zeroed first so that bytes the system does not fill read as 0. A family ToEndpoint does not know
// fails with 10047.
WaitResult Socket::LocalAddress(SocketEndpoint& endpoint) {
  SystemAddress address;
  std::memset(&address, 0, sizeof(address));
  socklen_t length = sizeof(address.bytes);
  if (getsockname(m_Record->fd, &address.base, &length) == -1) return Fail(errno);
  if (!ToEndpoint(address, length, endpoint)) return FailWithCode(kSocketErrorAddressFamily);
  return kWaitSuccess;
}

// Does the work for Receive and all RecvFrom forms. addressLength is the room offered for the
// sender's address, and a null endpoint means the sender is not wanted. A successful result of 0
// bytes for a positive count is the peer's end of stream or an empty datagram.
WaitResult Socket::ReceiveFrom(uint32_t addressLength, uint8_t* buffer, int32_t count, int32_t flags, int32_t* received,
                               SocketEndpoint* endpoint) {
  *received = 0;
  // Set before any check, so a receive that fails early does not leave an older sender's family in
  // the endpoint.
  if (endpoint != nullptr) endpoint->family = kSocketFamilyUnknown;
  if ((flags & ~kAllowedTransferFlags) != 0) return FailWithCode(kSocketErrorOperationNotSupported);
  // A negative count would reach the system as a huge length and let it write past the buffer.
  if (count < 0) return FailWithCode(kSocketErrorInvalidArgument);
  SystemAddress address;
  std::memset(&address, 0, sizeof(address));
  socklen_t length = addressLength;
  ssize_t result;
  do {
    // recvfrom overwrites the length with the size it stored, so each attempt starts again from
    // the full room.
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
    // A connected stream may give no sender address; the length is then 0 and the family stays
    // unspecified. When the family is unknown the call fails although the data was read and
    // received already holds its size.
    if (length > 0 && !ToEndpoint(address, length, *endpoint)) return FailWithCode(kSocketErrorAddressFamily);
  }
  return kWaitSuccess;
}

WaitResult Socket::Receive(uint8_t* buffer, int32_t count, int32_t flags, int32_t* received) {
  return ReceiveFrom(0, buffer, count, flags, received, nullptr);
}

// The unnamed address parameters are not read; they only select the overload, which fixes the
// address size passed on.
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

// Does the work for Send and all SendTo forms; a null address means the connected peer. On success
// sent may be less than count on a stream, and sending the rest is up to the caller.
WaitResult Socket::SendToAddress(const void* address, uint32_t length, const uint8_t* buffer, int32_t count,
                                 int32_t flags, int32_t* sent) {
  *sent = 0;
  if ((flags & ~kAllowedTransferFlags) != 0) return FailWithCode(kSocketErrorOperationNotSupported);
  if (count < 0) return FailWithCode(kSocketErrorInvalidArgument);
  const int systemFlags = (flags & kSystemTransferFlags) | MSG_NOSIGNAL;
  ssize_t result;
  // Retrying after a signal does not repeat data: the system gives -1 with EINTR only when nothing
  // was sent, and a partial send returns its size instead.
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
  // SendToAddress is not reached on this path, so sent has to be cleared here as well.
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

// Asks how many bytes are waiting without taking them, by whichever query the system offers. The
// output stays 0 when the query fails.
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

int Socket::PollInterruptible(pollfd* fds, nfds_t count, int64_t timeoutUs) {
  // Divided down to whole milliseconds, so 1500 becomes 1 and anything under 1000 becomes 0, which
  // checks once without blocking. A negative time-out becomes -1, poll's value for no limit, and
  // large ones are capped to fit an int.
  const int64_t timeoutMs = timeoutUs < 0 ? -1 : std::min<int64_t>(timeoutUs / 1000, INT_MAX);
  const int64_t start = MonotonicMilliseconds();
  int remaining = static_cast<int>(timeoutMs);
  for (;;) {
    const int result = poll(fds, count, remaining);
    // Ready entries, an expired time-out and real errors all leave the loop here; only a signal
    // goes on. A 250 ms wait interrupted after 100 ms continues with 150, while 0 and -1 are
    // reused unchanged.
    if (result != -1 || errno != EINTR) return result;
    // Keep the caller's deadline: repeated signals must not stretch the wait.
    if (timeoutMs > 0)
      remaining = static_cast<int>(std::max<int64_t>(0, timeoutMs - (MonotonicMilliseconds() - start)));
  }
}

// Belongs to no single socket, so a failure goes to the error output and the thread's last error,
// not to a record. The entries keep their old revents in that case.
WaitResult Socket::Poll(std::vector<PollEntry>& requests, int32_t timeoutUs, int32_t* ready, int32_t* error) {
  *ready = 0;
  *error = 0;
  std::vector<pollfd> fds(requests.size());
  for (size_t i = 0; i < requests.size(); ++i) {
    // poll skips negative descriptors and reports no events for them, so an entry of -1 keeps its
    // place and the indices of both arrays stay aligned.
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

}  // namespace os
}  // namespace travik
