/*
 * Tests two shared utilities: a registry that runs each distinct start-up callback once in address
 * order, and a last-in, first-out stack that several threads may use at once. The callbacks log
 * themselves in g_Ran, which the test then inspects. The stack links nodes embedded in the
 * caller's items, so the items must outlive their time on it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "utils/LockFreeStack.h"
#include "utils/StartupCallbacks.h"

using travik::utils::LockFreeStack;
using travik::utils::LockFreeStackNode;
using travik::utils::StartupCallbacks;

namespace {

// Each callback appends its own address, so this holds both how many ran and in which order.
std::vector<travik::utils::StartupCallback> g_Ran;

void First() { g_Ran.push_back(First); }
void Second() { g_Ran.push_back(Second); }

// The way generated code registers: from a static initialiser, before main.
const bool g_FirstRegistered = StartupCallbacks::Register(First);

TEST(StartupCallbacksTest, RunsEachRegisteredFunctionOnceInAddressOrder) {
  EXPECT_TRUE(g_FirstRegistered);
  StartupCallbacks::Register(Second);
  StartupCallbacks::Register(First);  // a second registration changes nothing
  g_Ran.clear();
  StartupCallbacks::RunAll();
  ASSERT_EQ(2u, g_Ran.size());
  // std::less gives a total order over pointers, which the built-in < does not promise for
  // unrelated functions.
  EXPECT_TRUE(std::less<travik::utils::StartupCallback>()(g_Ran[0], g_Ran[1]));
}

// The node must stay the first member: the threaded test casts a node's address straight back to
// an Item.
struct Item {
  LockFreeStackNode node;
  int value;
};

TEST(LockFreeStackTest, PopsInReverseOrderOfPushes) {
  LockFreeStack stack;
  EXPECT_EQ(nullptr, stack.Pop());
  Item items[3] = {{{nullptr}, 1}, {{nullptr}, 2}, {{nullptr}, 3}};
  for (Item& item : items) stack.Push(&item.node);
  EXPECT_EQ(&items[2].node, stack.Pop());
  EXPECT_EQ(&items[1].node, stack.Pop());
  stack.Push(&items[2].node);
  EXPECT_EQ(&items[2].node, stack.Pop());
  EXPECT_EQ(&items[0].node, stack.Pop());
  EXPECT_EQ(nullptr, stack.Pop());

  stack.Push(&items[0].node);
  stack.Clear();
  EXPECT_EQ(nullptr, stack.Pop());
}

TEST(LockFreeStackTest, ThreadsTradingNodesNeverLoseOrDuplicateOne) {
  const int kNodes = 64;
  const int kThreads = 4;
  const int kRounds = 20000;
  std::vector<Item> items(kNodes);
  LockFreeStack stack;
  for (int i = 0; i < kNodes; ++i) {
    items[i].value = i;
    stack.Push(&items[i].node);
  }
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&stack] {
      for (int round = 0; round < kRounds; ++round) {
        LockFreeStackNode* a = stack.Pop();
        // Popping two and pushing them back in the order taken swaps them, so a node keeps
        // returning to the top with a different successor.
        LockFreeStackNode* b = stack.Pop();
        if (a != nullptr) stack.Push(a);
        if (b != nullptr) stack.Push(b);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::vector<int> seen(kNodes, 0);
  while (LockFreeStackNode* node = stack.Pop()) ++seen[reinterpret_cast<Item*>(node)->value];
  // A lost node counts 0, and one handed out twice counts more than 1.
  for (int i = 0; i < kNodes; ++i) EXPECT_EQ(1, seen[i]) << "node " << i;
}

}  // namespace
