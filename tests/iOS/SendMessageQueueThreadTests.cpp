// Plug-in messages sent from four threads while the main thread delivers frame after frame, and
// accelerometer samples posted from the motion queue's thread while frames publish: every message is
// delivered exactly once and each sender's messages in the order it sent them; the samples stay in order.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Settings/DeviceInput.h"
#include "Runtime/iOS/Glue/SendMessageQueue.h"
#include "Runtime/iOS/Glue/TouchInput.h"

namespace {

constexpr int kSenders = 4;
constexpr int kMessagesEach = 1000;

struct Seen {
  std::vector<std::vector<int>> bySender = std::vector<std::vector<int>>(kSenders);
  int total = 0;
};

void Record(const QueuedMessage& message, void* context) {
  auto* seen = static_cast<Seen*>(context);
  // "sender<i>" / "Deliver" / "<sequence>"
  const int sender = std::atoi(message.objectName.CStr() + 6);
  seen->bySender.at(static_cast<size_t>(sender)).push_back(std::atoi(message.argument.string.CStr()));
  ++seen->total;
}

TEST(SendMessageQueueThreadTest, MessagesFromFourThreadsAreDeliveredOnceInTheirOrder) {
  SendMessageQueue& queue = GetSendMessageQueue();
  Seen seen;
  queue.Deliver(&Record, &seen);  // whatever an earlier test left
  seen = Seen();
  std::atomic<int> finished{0};
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([s, &finished] {
      const std::string object = "sender" + std::to_string(s);
      for (int i = 0; i < kMessagesEach; ++i) OrvexSendMessage(object.c_str(), "Deliver", std::to_string(i).c_str());
      finished.fetch_add(1);
    });
  // Frames deliver while the senders run, and once more after the last one is done.
  int frames = 0;
  while (finished.load() < kSenders) {
    queue.Deliver(&Record, &seen);
    ++frames;
  }
  for (std::thread& t : senders) t.join();
  queue.Deliver(&Record, &seen);
  EXPECT_EQ(seen.total, kSenders * kMessagesEach);
  for (int s = 0; s < kSenders; ++s) {
    SCOPED_TRACE(s);
    ASSERT_EQ(seen.bySender[s].size(), static_cast<size_t>(kMessagesEach));
    for (int i = 0; i < kMessagesEach; ++i) ASSERT_EQ(seen.bySender[s][i], i);
  }
  EXPECT_GT(frames, 0);
  EXPECT_EQ(queue.Count(), 0u);
}

// The sampler posts samples whose x counts up, waiting for a publication after every 100 so that no
// frame takes more than its 120; the main thread publishes frame after frame and reads each frame's
// events right after, the way scripts read them. Every list read holds consecutive samples (none is
// dropped or reordered), and the latest sample is the last one posted.
TEST(SendMessageQueueThreadTest, AccelerometerSamplesPostedDuringFramesStayInOrder) {
  ResetTouchInput();
  ResetAccelerationHistory();
  constexpr int kSamples = 3000;
  std::atomic<uint32_t> publications{0};
  std::atomic<bool> done{false};
  std::thread sampler([&] {
    for (int i = 0; i < kSamples; ++i) {
      if (i > 0 && i % 100 == 0) {
        const uint32_t seenAt = publications.load();
        while (publications.load() == seenAt) std::this_thread::yield();
      }
      AppendAccelerationEvent(static_cast<float>(i), 0.0f, 0.0f, 1.0 + i * 0.01);
    }
    done.store(true);
  });
  std::vector<AccelerationEvent> events;
  float last = -1.0f;
  bool ordered = true;
  size_t distinct = 0;
  while (!done.load()) {
    SetTouchFrame(GetTouchFrame() + 1);
    publications.fetch_add(1);
    GetAccelerationEvents(events);
    // A list holds consecutive samples; one read again (no sample came in the new frame yet) may have
    // grown since, and only its new samples follow the last one seen.
    for (size_t k = 0; k < events.size(); ++k) {
      ordered = ordered && (k == 0 || events[k].x == events[k - 1].x + 1.0f);
      if (events[k].x <= last) continue;
      last = events[k].x;
      ++distinct;
    }
  }
  sampler.join();
  EXPECT_TRUE(ordered);
  EXPECT_GT(distinct, 0u);
  EXPECT_EQ(GetAcceleration().x, static_cast<float>(kSamples - 1));
  ResetTouchInput();
}

}  // namespace
