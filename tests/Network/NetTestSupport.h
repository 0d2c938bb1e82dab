#pragma once
// Shared by the network tests: waiting on a peer's packets with a deadline, the Python model's output,
// and hex texts of bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Platform/Net/NetPeer.h"

namespace net_test {

// Generous: the machine may be loaded. Every wait ends as soon as its condition holds.
constexpr uint64_t kDeadlineMS = 20000;

inline std::string Hex(const uint8_t* data, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < length; ++i) {
    text += kDigits[data[i] >> 4];
    text += kDigits[data[i] & 15];
  }
  return text;
}

// Polls until the condition holds or the deadline passes; false on the deadline.
inline bool WaitUntil(const std::function<bool()>& condition) {
  const uint64_t end = netkit::GetTimeMS() + kDeadlineMS;
  while (!condition()) {
    if (netkit::GetTimeMS() > end) return false;
    netkit::SleepMS(1);
  }
  return true;
}

// The next packet of the peer whose first byte is one of the identifiers, others given back; null on
// the deadline. The caller gives it back.
inline netkit::Packet* WaitForPacket(netkit::Peer& peer, std::vector<uint8_t> identifiers) {
  netkit::Packet* found = nullptr;
  WaitUntil([&] {
    while (netkit::Packet* packet = peer.Receive()) {
      for (uint8_t id : identifiers)
        if (packet->length > 0 && packet->data[0] == id) {
          found = packet;
          return true;
        }
      peer.DeallocatePacket(packet);
    }
    return false;
  });
  return found;
}

// The lines net_model.py prints for the arguments.
inline std::vector<std::string> RunModel(const std::string& arguments) {
  const std::string command =
      std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Network/net_model.py " + arguments;
  std::vector<std::string> lines;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "no peer: " << command;
    return lines;
  }
  char text[8192];
  while (std::fgets(text, sizeof(text), pipe) != nullptr) {
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    lines.push_back(line);
  }
  if (pclose(pipe) != 0) ADD_FAILURE() << "the model failed: " << command;
  return lines;
}

}  // namespace net_test
