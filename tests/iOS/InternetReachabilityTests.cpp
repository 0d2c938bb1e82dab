// The reachability answer for interface lists built by hand: only an interface other than the loopback
// that is up, running and holds an address counts.
#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <vector>

#include "Runtime/Settings/InternetReachability.h"

namespace {

// Each case describes interfaces by family and flags alone; a helper turns them into the linked
// ifaddrs list that getifaddrs would produce and passes it to the function under test. No real
// network state is read, so the answers do not depend on the machine.
struct Interface {
  int family;  // AF_INET, AF_INET6, AF_PACKET, or 0 for no address record
  unsigned flags;
};

InternetReachability Answer(const std::vector<Interface>& interfaces) {
  // Both vectors get their full size up front and do not grow, so the pointers taken into them in
  // the loop stay valid.
  std::vector<ifaddrs> entries(interfaces.size());
  std::vector<sockaddr_storage> addresses(interfaces.size());
  for (size_t i = 0; i < interfaces.size(); ++i) {
    entries[i] = ifaddrs{};
    entries[i].ifa_next = i + 1 < interfaces.size() ? &entries[i + 1] : nullptr;
    entries[i].ifa_flags = interfaces[i].flags;
    addresses[i] = sockaddr_storage{};
    addresses[i].ss_family = static_cast<sa_family_t>(interfaces[i].family);
    // Family 0 stands for a null ifa_addr, which getifaddrs can report; the function must check
    // for it before reading the family.
    entries[i].ifa_addr = interfaces[i].family != 0 ? reinterpret_cast<sockaddr*>(&addresses[i]) : nullptr;
  }
  // An empty vector's data() need not be null, so the empty list is passed as null explicitly.
  return ReachabilityFromInterfaces(entries.empty() ? nullptr : entries.data());
}

TEST(InternetReachabilityTest, AnUpRunningNonLoopbackInterfaceWithAnAddressIsALocalNetwork) {
  constexpr unsigned kLive = IFF_UP | IFF_RUNNING;
  struct Case {
    const char* what;
    std::vector<Interface> interfaces;
    InternetReachability answer;
  };
  // Each refused case lacks one condition. The last puts two entries that do not count before one
  // that does, so the search has to go on past them.
  const Case cases[] = {
      {"no interfaces", {}, kNotReachable},
      {"loopback only", {{AF_INET, kLive | IFF_LOOPBACK}, {AF_INET6, kLive | IFF_LOOPBACK}}, kNotReachable},
      {"up, running, IPv4", {{AF_INET, kLive}}, kReachableViaLocalAreaNetwork},
      {"up, running, IPv6 only", {{AF_INET6, kLive}}, kReachableViaLocalAreaNetwork},
      {"up but not running (no carrier)", {{AF_INET, IFF_UP}}, kNotReachable},
      {"running but down", {{AF_INET, IFF_RUNNING}}, kNotReachable},
      {"a link-layer record only", {{AF_PACKET, kLive}}, kNotReachable},
      {"no address record", {{0, kLive}}, kNotReachable},
      {"loopback, then a live network", {{AF_INET, kLive | IFF_LOOPBACK}, {AF_PACKET, kLive}, {AF_INET, kLive}},
       kReachableViaLocalAreaNetwork},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.answer, Answer(c.interfaces));
  }
}

}  // namespace
