#pragma once
// Whether the device can reach the internet, as Application.internetReachability reports it. This
// platform has no reachability service: a network other than the loopback counts as reachable when one
// of its interfaces is up, running and has an address. It has no carrier data network either, so the
// answer is never kReachableViaCarrierDataNetwork.
struct ifaddrs;

enum InternetReachability : int {
  kNotReachable = 0,
  kReachableViaCarrierDataNetwork = 1,
  kReachableViaLocalAreaNetwork = 2,
};

// The answer for a list of interface addresses as getifaddrs gives it (null: no interfaces).
InternetReachability ReachabilityFromInterfaces(const ifaddrs* interfaces);
// The answer for this machine now; kNotReachable when its interfaces cannot be listed.
InternetReachability GetInternetReachability();
