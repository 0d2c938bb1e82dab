/*
 * Walks the system's list of network interfaces and stops at the first usable one, so the order of
 * the list never changes the answer.
 */
#include "Runtime/Settings/InternetReachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

InternetReachability ReachabilityFromInterfaces(const ifaddrs* interfaces) {
  for (const ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
    // An interface can be listed without an address, so this test must precede the family read.
    if (entry->ifa_addr == nullptr) continue;
    const int family = entry->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    const unsigned flags = entry->ifa_flags;
    if ((flags & IFF_LOOPBACK) != 0) continue;
    if ((flags & IFF_UP) != 0 && (flags & IFF_RUNNING) != 0) return kReachableViaLocalAreaNetwork;
  }
  return kNotReachable;
}

InternetReachability GetInternetReachability() {
  ifaddrs* interfaces = nullptr;
  if (getifaddrs(&interfaces) != 0) return kNotReachable;
  const InternetReachability answer = ReachabilityFromInterfaces(interfaces);
  // The list is freed only after the walk has read it.
  freeifaddrs(interfaces);
  return answer;
}
