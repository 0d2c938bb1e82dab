// Socket options: the class library's levels and names mapped to the system's, and the getter and setters.
#include "os/Socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <cstring>

namespace travik {
namespace os {

namespace {

// The levels as callers pass them, which need not equal the system's own numbers; MapOption
// translates these three and answers unsupported for any other.
const int32_t kSocketLevel = 0xFFFF;
const int32_t kIPLevel = 0;
const int32_t kTCPLevel = 6;

// Class-library option names of the socket level that need more than a passed integer.
const int32_t kOptionExclusiveAddressUse = -5;
const int32_t kOptionDontLinger = -129;
const int32_t kOptionLinger = 128;
const int32_t kOptionSendTimeout = 0x1005;
const int32_t kOptionReceiveTimeout = 0x1006;

// Mapped lets the call go on to the system, ignored reports success without touching the socket,
// and unsupported fails with the protocol option error.
enum OptionMapping { kOptionMapped, kOptionIgnored, kOptionUnsupported };

struct OptionName {
  int32_t name;
  int system;
};

// Names with no entry here, such as 5 to 8, come back from FindOption as unsupported.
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

// Takes the table by reference so that its length comes from the type. On a miss systemName is
// left as it was.
template <size_t N>
OptionMapping FindOption(const OptionName (&table)[N], int32_t name, int* systemName) {
  for (const OptionName& entry : table) {
    if (entry.name != name) continue;
    *systemName = entry.system;
    return kOptionMapped;
  }
  return kOptionUnsupported;
}

// Fills systemLevel for each known level even when the answer is ignored or unsupported, but
// systemName only when the answer is mapped. Callers must look at the answer before using either.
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

}  // namespace

// Reads an option in the class library's form. value must not be null; second may be, and it gets
// something other than 0 only from the linger option, which has two parts.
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
  // The system keeps timeouts as seconds and microseconds while the class library counts
  // milliseconds: 1 s and 500000 us become 1 * 1000 + 500000 / 1000 = 1500.
  if (level == kSocketLevel && (name == kOptionSendTimeout || name == kOptionReceiveTimeout)) {
    timeval time;
    std::memset(&time, 0, sizeof(time));
    socklen_t length = sizeof(time);
    if (getsockopt(fd, systemLevel, systemName, &time, &length) == -1) return Fail(errno);
    *value = static_cast<int32_t>(time.tv_sec * 1000 + time.tv_usec / 1000);
    return kWaitSuccess;
  }
  // Both names read the same system pair. Linger returns the switch and the seconds; its opposite
  // returns only the inverted switch, so l_onoff 0 reads as 1.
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
  // The remaining options are read as a single int. Exclusive use shares SO_REUSEADDR and is
  // inverted, so a system value of 0 reads as 1.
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
  // Runs after an option was set and acts only on address reuse, with the same value, so clearing
  // one clears the other too. The type has to be asked of the socket because the caller knows only
  // the descriptor. The result of the second call is dropped: the option that was asked for is
  // already in place.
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

// Shared first step of the setters. True means the system pair is ready and the setter goes on;
// false means answer already holds the final result, success for an ignored option or the failure
// for an unsupported one.
bool Socket::MapSetOption(int32_t level, int32_t name, int* systemLevel, int* systemName, WaitResult* answer) {
  const OptionMapping mapping = MapOption(level, name, systemLevel, systemName);
  if (mapping == kOptionMapped) return true;
  *answer = mapping == kOptionIgnored ? kWaitSuccess : FailWithCode(kSocketErrorProtocolOption);
  return false;
}

// Sets an option given as one integer. Three kinds need converting first: the inverted linger
// switch, the timeouts and exclusive use.
WaitResult Socket::SetOption(int32_t level, int32_t name, int32_t value) {
  int systemLevel = 0;
  int systemName = 0;
  WaitResult answer = kWaitSuccess;
  if (!MapSetOption(level, name, &systemLevel, &systemName, &answer)) return answer;
  const int fd = m_Record->fd;
  int result;
  // The name is a negation: value 1 gives l_onoff 0, while value 0 turns lingering on with a time
  // of 0 seconds.
  if (level == kSocketLevel && name == kOptionDontLinger) {
    linger pair;
    pair.l_onoff = value == 0;
    pair.l_linger = 0;
    result = setsockopt(fd, systemLevel, systemName, &pair, sizeof(pair));
  } else if (level == kSocketLevel && (name == kOptionSendTimeout || name == kOptionReceiveTimeout)) {
    // Splits milliseconds into the system's two fields: 2500 gives 2 s and 500 * 1000 = 500000 us.
    // A value of 0 means no timeout to the system.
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

// Sends the switch and the seconds as one pair, with no inversion. The pair goes to whatever
// option the name maps to, so callers have to pass a name whose system option takes a linger
// structure.
WaitResult Socket::SetLingerOption(int32_t level, int32_t name, bool enabled, int32_t seconds) {
  int systemLevel = 0;
  int systemName = 0;
  WaitResult answer = kWaitSuccess;
  if (!MapSetOption(level, name, &systemLevel, &systemName, &answer)) return answer;
  linger pair;
  pair.l_onoff = enabled ? 1 : 0;
  pair.l_linger = seconds;
  if (setsockopt(m_Record->fd, systemLevel, systemName, &pair, sizeof(pair)) == -1) return Fail(errno);
  return kWaitSuccess;
}

// Hands the caller's bytes to the system unconverted, so they must already have the layout and
// size the system option expects. Only the inverted linger switch is translated here.
WaitResult Socket::SetOptionBytes(int32_t level, int32_t name, const uint8_t* bytes, int32_t length) {
  int systemLevel = 0;
  int systemName = 0;
  WaitResult answer = kWaitSuccess;
  if (!MapSetOption(level, name, &systemLevel, &systemName, &answer)) return answer;
  // Must come before the cast below: socklen_t is unsigned, so a length of -1 would turn into
  // 4294967295.
  if (length < 0) return FailWithCode(kSocketErrorInvalidArgument);
  const int fd = m_Record->fd;
  if (level == kSocketLevel && name == kOptionDontLinger) {
    // This option is a single boolean byte: 0 turns lingering on with 0 seconds, any other byte
    // turns it off.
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

// Joins or leaves an IPv4 multicast group. Both addresses are copied into the request as they are,
// so they must arrive in network byte order.
WaitResult Socket::SetMembershipOption(int32_t level, int32_t name, uint32_t groupAddress, uint32_t localAddress) {
  int systemLevel = 0;
  int systemName = 0;
  WaitResult answer = kWaitSuccess;
  if (!MapSetOption(level, name, &systemLevel, &systemName, &answer)) return answer;
  // Group, local interface and an interface index of 0: the longer request every system accepts.
  struct {
    // Field order and sizes have to match the system's own request, since the struct is passed as
    // raw bytes: 4 + 4 + 4 = 12. The system tells the longer form from the shorter one by that
    // size.
    uint32_t group;
    uint32_t local;
    int32_t index;
  } request = {groupAddress, localAddress, 0};
  if (setsockopt(m_Record->fd, systemLevel, systemName, &request, sizeof(request)) == -1) return Fail(errno);
  return kWaitSuccess;
}

}  // namespace os
}  // namespace travik
