// The plug-in message queue on its own: the records it keeps from frame to frame for the next messages
// hand every message its own texts and argument, whatever the texts before them in the same places
// were; a receiver that queues more while it runs keeps the texts of the message it was handed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/iOS/Glue/SendMessageQueue.h"

namespace {

struct QueuedSeen {
  std::string object, method, text;
  int32_t type = 0;
  int32_t intValue = 0;
  float floatValue = 0.0f;
  size_t arrayCount = 0;
  bool operator==(const QueuedSeen&) const = default;
};

void RecordQueued(const QueuedMessage& message, void* context) {
  static_cast<std::vector<QueuedSeen>*>(context)->push_back(
      {message.objectName.CStr(), message.methodName.CStr(), message.argument.string.CStr(), message.argument.type,
       message.argument.intValue, message.argument.floatValue, message.argument.array.size()});
}

QueuedSeen QueuedText(const std::string& object, const std::string& method, const std::string& text) {
  return {object, method, text, MessageArgument::kString, -1, -1.0f, 0};
}

TEST(SendMessageQueueTest, KeptRecordsCarryEachFramesOwnTexts) {
  const std::string longer(300, 'x');  // past what a kept record holds on to
  const std::vector<std::vector<QueuedSeen>> frames = {
      {QueuedText("a", "M", "short"), QueuedText("object", "Method", "")},
      {QueuedText("a much longer object name", "M", "a much longer text than before"), QueuedText("o", "", "t")},
      {QueuedText("", "", ""), QueuedText(longer, longer, longer), QueuedText("third", "M", "new record")},
      {QueuedText("b", "N", "shorter again"), QueuedText("c", "O", "after the long texts")},
  };
  SendMessageQueue queue;
  for (size_t f = 0; f < frames.size(); ++f) {
    SCOPED_TRACE(f);
    for (const QueuedSeen& m : frames[f]) queue.QueueText(m.object.c_str(), m.method.c_str(), m.text.c_str());
    std::vector<QueuedSeen> seen;
    queue.Deliver(&RecordQueued, &seen);
    EXPECT_EQ(frames[f], seen);
    EXPECT_EQ(queue.Count(), 0u);
  }
}

TEST(SendMessageQueueTest, ATextMessageInARecordThatHeldAnArrayHasNoArrayLeft) {
  SendMessageQueue queue;
  QueuedMessage nested;
  nested.objectName = OwnedCString("holder");
  nested.methodName = OwnedCString("Take");
  nested.argument.type = MessageArgument::kArray;
  nested.argument.array.resize(2);
  nested.argument.array[1].type = MessageArgument::kString;
  nested.argument.array[1].string = OwnedCString("inner");
  queue.Queue(nested);
  std::vector<QueuedSeen> seen;
  queue.Deliver(&RecordQueued, &seen);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ((QueuedSeen{"holder", "Take", "", MessageArgument::kArray, -1, -1.0f, 2}), seen[0]);
  EXPECT_STREQ(nested.argument.array[1].string.CStr(), "inner");  // the queue took a copy

  seen.clear();
  queue.QueueText("plain", "Ping", "text");
  queue.Deliver(&RecordQueued, &seen);
  EXPECT_EQ(std::vector<QueuedSeen>{QueuedText("plain", "Ping", "text")}, seen);
}

struct QueueRelay {
  SendMessageQueue* queue = nullptr;
  std::vector<std::string> seen;
};

// The first message queues many more, which moves the records; the texts it read before stay.
void QueueManyThenRead(const QueuedMessage& message, void* context) {
  auto* relay = static_cast<QueueRelay*>(context);
  const char* object = message.objectName.CStr();
  const char* text = message.argument.string.CStr();
  if (relay->seen.empty())
    for (int i = 0; i < 200; ++i) relay->queue->QueueText("queued", "During", std::to_string(i).c_str());
  relay->seen.push_back(std::string(object) + " " + text);
}

TEST(SendMessageQueueTest, AReceiverQueuingManyKeepsTheTextsOfItsMessage) {
  SendMessageQueue queue;
  QueueRelay relay;
  relay.queue = &queue;
  // A frame first, so that the relaying message lands in a kept record.
  queue.QueueText("warm", "Up", "kept storage");
  std::vector<QueuedSeen> ignored;
  queue.Deliver(&RecordQueued, &ignored);
  queue.QueueText("first", "QueueRelay", "its own text");
  queue.Deliver(&QueueManyThenRead, &relay);
  ASSERT_EQ(relay.seen.size(), 201u);
  EXPECT_EQ(relay.seen[0], "first its own text");
  for (int i = 0; i < 200; ++i) EXPECT_EQ(relay.seen[static_cast<size_t>(i) + 1], "queued " + std::to_string(i));
  EXPECT_EQ(queue.Count(), 0u);
}

}  // namespace
