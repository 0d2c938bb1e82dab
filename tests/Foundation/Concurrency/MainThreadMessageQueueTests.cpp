/*
 * Checks a queue that threads post messages to and that the main thread empties, running and
 * destroying the messages. Messages write to a shared Journal when they execute and when they are
 * destroyed, so a test can tell a message that ran from one that was only thrown away. The queue
 * is a global, created and destroyed around each test, and one case posts from other threads
 * during processing.
 */
#include "Runtime/Foundation/Concurrency/MainThreadMessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Thread.h"

namespace {

struct Journal {
  std::atomic<int> executed{0};
  std::atomic<int> destroyed{0};
  std::vector<int> order;  // main thread only
};

class RecordingMessage : public MainThreadMessage {
 public:
  RecordingMessage(Journal* journal, int id) : m_Journal(journal), m_Id(id) {}
  ~RecordingMessage() override { m_Journal->destroyed.fetch_add(1); }
  void Execute() override {
    EXPECT_TRUE(Thread::CurrentThreadIsMainThread());
    m_Journal->order.push_back(m_Id);
    m_Journal->executed.fetch_add(1);
  }

 private:
  Journal* m_Journal;
  int m_Id;
};

class MainThreadMessageQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateMainThreadMessageQueue();
    ASSERT_NE(GetMainThreadMessageQueue(), nullptr);
  }
  void TearDown() override {
    DestroyMainThreadMessageQueue();
    EXPECT_EQ(GetMainThreadMessageQueue(), nullptr);
  }
  MainThreadMessageQueue& Queue() { return *GetMainThreadMessageQueue(); }
};

TEST_F(MainThreadMessageQueueTest, EmptyQueueDoesNothing) {
  EXPECT_TRUE(Queue().IsEmpty());
  EXPECT_TRUE(ProcessMainThreadMessages(Queue()));
  EXPECT_TRUE(Queue().IsEmpty());
}

TEST_F(MainThreadMessageQueueTest, MessagesRunInPostOrderAndAreDestroyed) {
  Journal journal;
  // More than the eight nodes the queue starts with.
  for (int i = 0; i < 12; ++i)
    ASSERT_TRUE(Queue().Post(NewObjectWithLabel<RecordingMessage>(kMemMessageLoop, __FILE__, __LINE__, &journal, i)));
  EXPECT_FALSE(Queue().IsEmpty());
  EXPECT_TRUE(ProcessMainThreadMessages(Queue()));
  EXPECT_TRUE(Queue().IsEmpty());
  EXPECT_EQ(journal.executed.load(), 12);
  EXPECT_EQ(journal.destroyed.load(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(journal.order[i], i);
}

struct Poster {
  Journal* journal;
  int count;
  static void* Run(void* userData) {
    Poster& p = *static_cast<Poster*>(userData);
    for (int i = 0; i < p.count; ++i)
      GetMainThreadMessageQueue()->Post(
          NewObjectWithLabel<RecordingMessage>(kMemMessageLoop, __FILE__, __LINE__, p.journal, i));
    return nullptr;
  }
};

TEST_F(MainThreadMessageQueueTest, OtherThreadsPostWhileTheMainThreadProcesses) {
  Journal journal;
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  // One Poster serves all four threads, which only read it. Their ids each run from 0 to 1999 and
  // so repeat, and the order of messages is not checked here.
  Poster poster{&journal, kPerThread};
  Thread threads[kThreads];
  for (Thread& thread : threads) thread.Run(&Poster::Run, &poster);
  while (journal.executed.load() < kThreads * kPerThread) ProcessMainThreadMessages(Queue());
  for (Thread& thread : threads) thread.WaitForExit(false);
  // executed rises only inside ProcessMainThreadMessages on this thread, so the loop sees 8000
  // only after that call has returned, when the last message must have been destroyed too.
  EXPECT_EQ(journal.destroyed.load(), kThreads * kPerThread);
  EXPECT_TRUE(Queue().IsEmpty());
}

TEST_F(MainThreadMessageQueueTest, MessagesLeftAtDestructionAreDestroyedUnrun) {
  Journal journal;
  Queue().Post(NewObjectWithLabel<RecordingMessage>(kMemMessageLoop, __FILE__, __LINE__, &journal, 0));
  // Destroyed here and not left to TearDown, because the message's destructor writes to journal,
  // which is gone once the test body ends.
  DestroyMainThreadMessageQueue();
  EXPECT_EQ(journal.executed.load(), 0);
  EXPECT_EQ(journal.destroyed.load(), 1);
  CreateMainThreadMessageQueue();  // for TearDown
}

}  // namespace
