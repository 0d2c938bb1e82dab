#pragma once
// What the network state script of the bridge's tests saw last: the stream object it was handed (kept
// past the call, as a careless script might) and the message's sender.
#include <cstdint>

#include "TravikApi.h"

namespace bridge_test {
extern TravikObject* g_KeptNetworkStream;
extern int32_t g_LastNetworkSender;
}  // namespace bridge_test
