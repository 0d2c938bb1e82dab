#pragma once
// The messages native plug-ins send to scripts: plug-in code on any thread (often inside a system
// callback) names a game object, a script method and a text, and returns at once; the player loop
// delivers every queued message on the main thread once per frame, in arrival order, by calling the
// method on the scripts of the named game object. A message queued while the delivery runs on the main
// thread (a script calling a plug-in that sends again) is delivered in the same pass; one queued from
// another thread meanwhile waits for the pass to end and goes in the next frame.
#include <cstdint>
#include <mutex>
#include <vector>

#include "Runtime/Mono/ScriptingTypes.h"

// An owned copy of a text with its terminator; null data for the empty text.
class OwnedCString {
 public:
  OwnedCString() = default;
  explicit OwnedCString(const char* text);
  OwnedCString(const OwnedCString& other);
  OwnedCString(OwnedCString&& other) noexcept;
  OwnedCString& operator=(const OwnedCString& other);
  OwnedCString& operator=(OwnedCString&& other) noexcept;
  ~OwnedCString();

  // Null for the empty text.
  const char* Data() const { return m_Data; }
  // Never null.
  const char* CStr() const { return m_Data != nullptr ? m_Data : ""; }
  uint32_t Length() const { return m_Length; }

 private:
  void Assign(const char* text, uint32_t length);
  uint32_t m_Length = 0;
  char* m_Data = nullptr;
};

// One value handed to a script method, possibly nested; copies are deep.
struct MessageArgument {
  enum : int32_t { kInt = 2, kFloat = 3, kString = 4, kArray = 5 };  // any other: no argument
  int32_t type = 0;
  int32_t intValue = -1;
  float floatValue = -1.0f;
  OwnedCString string;
  std::vector<MessageArgument> array;
};

struct QueuedMessage {
  OwnedCString objectName;
  OwnedCString methodName;
  MessageArgument argument;
};

class SendMessageQueue {
 public:
  // Any thread: appends a deep copy, or takes the message over.
  void Queue(const QueuedMessage& message);
  void Queue(QueuedMessage&& message);
  // Main thread: hands every message to the receiver in order, the lock held for the whole pass (a
  // message the receiver queues on this thread joins the pass), then empties the queue.
  using Receiver = void (*)(const QueuedMessage& message, void* context);
  void Deliver(Receiver receiver, void* context);
  size_t Count();

 private:
  std::recursive_mutex m_Mutex;
  // Keeps its storage between frames.
  std::vector<QueuedMessage> m_Messages;
};

// The process's queue, made by the first call from whatever thread; it lives until the process ends.
SendMessageQueue& GetSendMessageQueue();

// The delivery (orvex_ios_messages, above the bindings): the player loop's per-frame delivery to the scripts of active game objects.
void DeliverQueuedMessages(SendMessageQueue& queue);
// The player loop's slot for the delivery: the process's queue delivered.
void DeliverPluginMessages();
// The managed value of an argument: a boxed Int32, a boxed Single, a string (empty for no text) or an
// object array of the converted elements; null for another type and for anything nested deeper than
// 10 levels.
ScriptingObjectPtr BoxMessageArgument(const MessageArgument& argument);

// The plug-ins' entry: none of the three texts may be null.
extern "C" void OrvexSendMessage(const char* objectName, const char* methodName, const char* message);
