// One state update's round trip on 127.0.0.1: a transform's ten values packed with the delta rule into a
// state message (head, view ID, changed bits), sent reliable and ordered through the network kit to a
// second peer whose thread echoes it back, received and unpacked; against a plain UDP echo of the same
// bytes between two sockets. The aim is at most 2 times the plain echo. Both sides of each run sleep
// until their answer arrives (the kit's owners in WaitForArrival, the plain sockets in recv), so a
// thread that lost its core to another program is woken by the datagram in both runs alike.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Common/RatioReporter.h"
#include "Platform/Net/NetPeer.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Network/NetworkBitStream.h"
#include "Runtime/Network/NetworkViewID.h"

namespace {

constexpr float kPositionDelta = 1e-5f;
constexpr float kRotationDelta = 1e-4f;

// The packer of a transform's state, over the engine's stream: position, rotation and scale.
void SerializeTransform(BitStream& stream, float values[10]) {
  for (int i = 0; i < 10; ++i) stream.Serialize(values[i], i >= 3 && i < 7 ? kRotationDelta : kPositionDelta);
}

void PackUpdate(netkit::BitStream& out, std::vector<uint8_t>& lastSent, float values[10]) {
  out.Reset();
  out.Write(static_cast<uint8_t>(netkit::kIDTimestamp));
  out.Write(netkit::GetTimeMS());
  out.Write(static_cast<uint8_t>(127));
  NetworkViewID::MakeSceneID(1).Write(out);
  std::vector<uint8_t> newState;
  BitStream writer(out, &newState, lastSent.data(), static_cast<int32_t>(lastSent.size()), false);
  SerializeTransform(writer, values);
  lastSent.swap(newState);
}

void UnpackUpdate(const uint8_t* data, uint32_t length, std::vector<uint8_t>& lastReceived, float values[10]) {
  netkit::BitStream in(data, length);
  in.IgnoreBits(80);
  NetworkViewID id;
  id.Read(in);
  std::vector<uint8_t> newState;
  BitStream reader(in, &newState, lastReceived.data(), static_cast<int32_t>(lastReceived.size()), true);
  SerializeTransform(reader, values);
  lastReceived.swap(newState);
}

// The owner's wait for its next data packet as a thread with nothing else to do writes it: asleep until
// something arrives, then what arrived.
netkit::Packet* WaitForData(netkit::Peer& peer, const std::atomic<bool>* stop) {
  for (;;) {
    if (peer.WaitForArrival(5)) {
      while (netkit::Packet* packet = peer.Receive()) {
        if (packet->length > 0 && packet->data[0] == netkit::kIDTimestamp) return packet;
        peer.DeallocatePacket(packet);
      }
    }
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return nullptr;
  }
}

void BM_KitStateUpdateRoundTrip(benchmark::State& state) {
  netkit::Peer* server = netkit::CreatePeer();
  netkit::Peer* client = netkit::CreatePeer();
  if (!server->Startup(1, 0, "127.0.0.1") || !client->Startup(0, 0, "127.0.0.1") ||
      !client->Connect("127.0.0.1", server->GetInternalID().port, nullptr, 0)) {
    state.SkipWithError("the peers did not start");
    return;
  }
  for (bool accepted = false; !accepted;) {
    if (netkit::Packet* packet = client->Receive()) {
      accepted = packet->data[0] == netkit::kIDConnectionRequestAccepted;
      client->DeallocatePacket(packet);
    }
    std::this_thread::yield();
  }
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    while (netkit::Packet* packet = WaitForData(*server, &stop)) {
      server->Send(packet->data, packet->length, netkit::kHighPriority, netkit::kReliableOrdered, 0,
                   packet->systemAddress, false);
      server->DeallocatePacket(packet);
    }
  });
  const netkit::SystemAddress target = server->GetInternalID();
  std::vector<uint8_t> lastSent, lastReceived;
  float sent[10] = {1, 2, 3, 0, 0, 0, 1, 1, 1, 1};
  float received[10] = {};
  netkit::BitStream message;
  int frame = 0;
  for (auto _ : state) {
    sent[frame++ % 3] += 0.5f;  // one value moves each frame
    PackUpdate(message, lastSent, sent);
    client->Send(message, netkit::kHighPriority, netkit::kReliableOrdered, 0, target, false);
    netkit::Packet* back = WaitForData(*client, nullptr);
    UnpackUpdate(back->data, back->length, lastReceived, received);
    client->DeallocatePacket(back);
    benchmark::DoNotOptimize(received);
  }
  stop.store(true);
  echo.join();
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes"] = static_cast<double>(message.GetNumberOfBytesUsed());
  netkit::DestroyPeer(client);
  netkit::DestroyPeer(server);
}
BENCHMARK(BM_KitStateUpdateRoundTrip)->UseRealTime()->Repetitions(9);

int BoundSocket(sockaddr_in* address) {
  const int handle = socket(AF_INET, SOCK_DGRAM, 0);
  address->sin_family = AF_INET;
  address->sin_port = 0;
  inet_pton(AF_INET, "127.0.0.1", &address->sin_addr);
  bind(handle, reinterpret_cast<sockaddr*>(address), sizeof(*address));
  socklen_t length = sizeof(*address);
  getsockname(handle, reinterpret_cast<sockaddr*>(address), &length);
  return handle;
}

void BM_PlainUdpEchoRoundTrip(benchmark::State& state) {
  sockaddr_in echoAddress{}, clientAddress{};
  const int echoSocket = BoundSocket(&echoAddress);
  const int clientSocket = BoundSocket(&clientAddress);
  // The same bytes the kit's run sends: a packed update with one changed value.
  std::vector<uint8_t> lastSent;
  float values[10] = {1, 2, 3, 0, 0, 0, 1, 1, 1, 1};
  netkit::BitStream message;
  PackUpdate(message, lastSent, values);
  values[0] += 0.5f;
  PackUpdate(message, lastSent, values);
  std::thread echo([&] {
    uint8_t buffer[2048];
    for (;;) {
      sockaddr_in from{};
      socklen_t length = sizeof(from);
      const ssize_t got = recvfrom(echoSocket, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (got <= 1) break;  // a single byte ends the echo
      sendto(echoSocket, buffer, static_cast<size_t>(got), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
  });
  uint8_t buffer[2048];
  for (auto _ : state) {
    sendto(clientSocket, message.GetData(), message.GetNumberOfBytesUsed(), 0, reinterpret_cast<sockaddr*>(&echoAddress),
           sizeof(echoAddress));
    const ssize_t got = recv(clientSocket, buffer, sizeof(buffer), 0);
    benchmark::DoNotOptimize(got);
  }
  const uint8_t end = 0;
  sendto(clientSocket, &end, 1, 0, reinterpret_cast<sockaddr*>(&echoAddress), sizeof(echoAddress));
  echo.join();
  close(clientSocket);
  close(echoSocket);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainUdpEchoRoundTrip)->UseRealTime()->Repetitions(9);

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nA transform's state update round trip on 127.0.0.1, against a plain UDP echo of its bytes (aim: at most 2):\n");
  RecordAim(reporter, "network state update round trip", "<= 2", "BM_KitStateUpdateRoundTrip",
            "BM_PlainUdpEchoRoundTrip", "plain UDP echo");
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
