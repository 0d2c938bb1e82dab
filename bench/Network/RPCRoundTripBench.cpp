// One remote procedure call by name on 127.0.0.1 and its answer: the caller sends "Kick" with a view
// ID, three mode bits and an int through the network kit, the other peer's thread dispatches it to the
// procedure registered under that name, which calls "Kicked" back with the same bits, dispatched on the
// caller's side in turn; against a raw message of the same bytes sent reliably and ordered to a peer
// whose thread echoes it back (the state round trip's peer). The aim is at most 1.5 times the raw one.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "Common/RatioReporter.h"
#include "Platform/Net/NetPeer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Network/NetworkViewID.h"

namespace {

struct Pair {
  netkit::Peer* server = netkit::CreatePeer();
  netkit::Peer* client = netkit::CreatePeer();

  bool Connect() {
    if (!server->Startup(1, 0, "127.0.0.1") || !client->Startup(0, 0, "127.0.0.1") ||
        !client->Connect("127.0.0.1", server->GetInternalID().port, nullptr, 0))
      return false;
    for (;;) {
      if (netkit::Packet* packet = client->Receive()) {
        const bool accepted = packet->data[0] == netkit::kIDConnectionRequestAccepted;
        client->DeallocatePacket(packet);
        if (accepted) return true;
      }
      std::this_thread::yield();
    }
  }
  ~Pair() {
    netkit::DestroyPeer(client);
    netkit::DestroyPeer(server);
  }
};

// A call's payload: the view, the mode (everybody) and one int.
netkit::BitStream Payload() {
  netkit::BitStream payload;
  NetworkViewID::MakeSceneID(1).Write(payload);
  const uint8_t mode = 2;
  payload.WriteBits(&mode, 3, true);
  payload.Write(static_cast<int32_t>(42));
  return payload;
}

// The next packet of the peer that is no connection event, or null once stop is set.
netkit::Packet* NextMessage(netkit::Peer& peer, const std::atomic<bool>* stop) {
  for (;;) {
    if (netkit::Packet* packet = peer.Receive()) {
      if (packet->length > 0 && (packet->data[0] == netkit::kIDTimestamp || packet->data[0] == netkit::kIDRPC ||
                                 packet->data[0] >= netkit::kIDUserPacketEnum))
        return packet;
      peer.DeallocatePacket(packet);
      continue;
    }
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return nullptr;
    std::this_thread::yield();
  }
}

void BM_KitRPCByNameRoundTrip(benchmark::State& state) {
  Pair pair;
  if (!pair.Connect()) {
    state.SkipWithError("the peers did not start");
    return;
  }
  const netkit::BitStream payload = Payload();
  pair.server->RegisterRPC("Kick", [&](const netkit::RPCParameters& call) {
    call.recipient->CallRPC("Kicked", call.input, call.numberOfBitsOfData, netkit::kHighPriority,
                            netkit::kReliableOrdered, 0, call.sender, false, &call.remoteTimestamp);
  });
  int answers = 0;
  pair.client->RegisterRPC("Kicked", [&](const netkit::RPCParameters&) { ++answers; });
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    while (netkit::Packet* packet = NextMessage(*pair.server, &stop)) {
      pair.server->DispatchRPC(packet->data, packet->length, packet->systemAddress);
      pair.server->DeallocatePacket(packet);
    }
  });
  const netkit::SystemAddress target = pair.server->GetInternalID();
  for (auto _ : state) {
    const uint64_t now = netkit::GetTimeMS();
    pair.client->CallRPC("Kick", payload.GetData(), payload.GetNumberOfBitsUsed(), netkit::kHighPriority,
                         netkit::kReliableOrdered, 0, target, false, &now);
    netkit::Packet* back = NextMessage(*pair.client, nullptr);
    pair.client->DispatchRPC(back->data, back->length, back->systemAddress);
    pair.client->DeallocatePacket(back);
  }
  stop.store(true);
  echo.join();
  if (answers != static_cast<int>(state.iterations())) state.SkipWithError("an answer went missing");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KitRPCByNameRoundTrip)->UseRealTime()->Repetitions(9);

void BM_KitRawMessageRoundTrip(benchmark::State& state) {
  Pair pair;
  if (!pair.Connect()) {
    state.SkipWithError("the peers did not start");
    return;
  }
  // The bytes the call above sends: the send time, 11, the name, the bit count and the payload.
  netkit::BitStream message;
  {
    const netkit::BitStream payload = Payload();
    message.Write(static_cast<uint8_t>(netkit::kIDTimestamp));
    message.Write(netkit::GetTimeMS());
    message.Write(static_cast<uint8_t>(netkit::kIDUserPacketEnum));
    netkit::string_coder::Encode("Kick", 4, 256, message);
    message.Write(payload.GetNumberOfBitsUsed());
    message.WriteBits(payload.GetData(), payload.GetNumberOfBitsUsed(), false);
  }
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    while (netkit::Packet* packet = NextMessage(*pair.server, &stop)) {
      pair.server->Send(packet->data, packet->length, netkit::kHighPriority, netkit::kReliableOrdered, 0,
                        packet->systemAddress, false);
      pair.server->DeallocatePacket(packet);
    }
  });
  const netkit::SystemAddress target = pair.server->GetInternalID();
  for (auto _ : state) {
    pair.client->Send(message, netkit::kHighPriority, netkit::kReliableOrdered, 0, target, false);
    netkit::Packet* back = NextMessage(*pair.client, nullptr);
    benchmark::DoNotOptimize(back->data[0]);
    pair.client->DeallocatePacket(back);
  }
  stop.store(true);
  echo.join();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KitRawMessageRoundTrip)->UseRealTime()->Repetitions(9);

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nA remote procedure call by name and its answer on 127.0.0.1, against a raw message round trip (aim: at most 1.5):\n");
  RecordAim(reporter, "network RPC by name round trip", "<= 1.5", "BM_KitRPCByNameRoundTrip",
            "BM_KitRawMessageRoundTrip", "raw message round trip");
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
