// Objects of one class read at once on several threads under one stored tree: the lookups the reader
// remembers on the tree are published by whichever reader finishes first and shared by the others, so
// every thread must get each object's own values.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "SerializeTestSupport.h"

using namespace serialize_test;

namespace {

struct StoredSharedRecord {
  int32_t id = 0;
  EngineString name;
  int32_t x = 0;
  int32_t y = 0;
  static const char* GetTypeString() { return "SharedRecord"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(id, "id");
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
  }
};

// Odd objects read y before x, against the stored order.
struct SharedRecord {
  int32_t id = 0;
  EngineString name;
  int32_t x = -1;
  int32_t y = -1;
  static const char* GetTypeString() { return "SharedRecord"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(id, "id");
    transfer.Transfer(name, "name");
    transfer.Align();
    if (id % 2 == 0) {
      transfer.Transfer(x, "x");
      transfer.Transfer(y, "y");
    } else {
      transfer.Transfer(y, "y");
      transfer.Transfer(x, "x");
    }
  }
};

TEST(MatchingReaderThreads, ObjectsReadAtOnceUnderOneTreeGetTheirOwnValues) {
  constexpr int kObjects = 64;
  constexpr int kThreads = 4;
  std::vector<std::vector<uint8_t>> objects;
  for (int i = 0; i < kObjects; ++i) {
    StoredSharedRecord source{i, EngineString(size_t(i % 9), 'n'), 1000 + i, 2000 + i};
    objects.push_back(WriteStream(source));
  }
  for (int round = 0; round < 20; ++round) {
    StoredSharedRecord prototype;
    const TypeTree tree = GenerateTree(prototype);  // a fresh tree: nothing remembered yet
    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        ready.fetch_add(1);
        while (ready.load() < kThreads) {
        }
        for (int k = 0; k < kObjects; ++k) {
          const int i = (k + t * 7) % kObjects;
          SharedRecord read;
          const bool failed = ReadMatching(tree.Root(), objects[size_t(i)], read).failed;
          if (failed || read.id != i || read.x != 1000 + i || read.y != 2000 + i ||
              std::string(read.name.c_str()) != std::string(size_t(i % 9), 'n'))
            wrong.fetch_add(1);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0) << "round " << round;
  }
}

}  // namespace
