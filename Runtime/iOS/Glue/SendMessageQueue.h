#pragma once
// The messages native plug-ins send to scripts: plug-in code on any thread (often inside a system
// callback) names a game object, a script method and a text, and returns at once; the player loop
// delivers every queued message on the main thread once per frame, in arrival order, by calling the
// method on the scripts of the named game object. A message queued while the delivery runs on the main
// thread (a script calling a plug-in that sends again) is delivered in the same pass; one queued from
// another thread meanwhile waits for the pass to end and goes in the next frame.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Memory/AllocatorLock.h"
#include "Runtime/Mono/ScriptingTypes.h"

// An owned copy of a text with its terminator; null data for the empty text. A copy allocates the
// text's length and its terminator; a reused copy keeps the storage it has whenever the new text fits.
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
  const char* Data() const { return m_Length != 0 ? m_Data : nullptr; }
  // Never null.
  const char* CStr() const { return m_Length != 0 ? m_Data : ""; }
  uint32_t Length() const { return m_Length; }

  // The text copied into the storage held already when it fits, into new storage of its size otherwise
  // (null: the empty text). Inline: the queue copies three texts a message this way.
  void AssignReusingStorage(const char* text) {
    const uint32_t length = text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0;
    if (length == 0 || length >= m_Capacity) [[unlikely]] {
      AssignToNewStorage(text, length);
      return;
    }
    std::memcpy(m_Data, text, length + 1);
    m_Length = length;
  }
  // The storage given back when it holds more than bytes; the text is empty either way. Inline: the
  // delivery empties three texts a message this way.
  void ClearKeepingStorageUpTo(uint32_t bytes) {
    if (m_Capacity > bytes) [[unlikely]] Free();
    m_Length = 0;
  }

 private:
  void Assign(const char* text, uint32_t length);
  void AssignToNewStorage(const char* text, uint32_t length);
  void Free();
  uint32_t m_Length = 0;
  uint32_t m_Capacity = 0;  // bytes of storage, terminator included; 0 when there is none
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
  // Any thread: appends a message whose argument is the text (type 4), copying the three texts once,
  // straight into the queue's storage (none may be null).
  void QueueText(const char* objectName, const char* methodName, const char* text);
  // Main thread: hands every message to the receiver in order, the lock held for the whole pass (a
  // message the receiver queues on this thread joins the pass), then empties the queue.
  using Receiver = void (*)(const QueuedMessage& message, void* context);
  void Deliver(Receiver receiver, void* context);
  size_t Count();

 private:
  // A record past the queued ones for the next message: one kept from an earlier frame when there is
  // one (its texts' storage with it), a new one otherwise. Under the lock.
  QueuedMessage& NextRecord() {
    if (m_Count == m_Messages.size()) [[unlikely]] m_Messages.emplace_back();
    return m_Messages[m_Count];
  }

  // Taken by a sender, and by the delivery for its whole pass. A sender's section is a few copies, so the
  // lock is the heap's light one (a waiter spins, then yields its core while a delivery runs). The
  // delivering thread names itself while it holds the lock: a message its receivers queue goes in
  // without taking it again.
  class SenderLock {
   public:
    explicit SenderLock(SendMessageQueue& queue)
        : m_Lock(queue.m_DeliveringThread.load(std::memory_order_relaxed) == std::this_thread::get_id()
                     ? nullptr
                     : &queue.m_Lock) {
      if (m_Lock != nullptr) m_Lock->Lock();
    }
    ~SenderLock() {
      if (m_Lock != nullptr) m_Lock->Unlock();
    }
    SenderLock(const SenderLock&) = delete;
    SenderLock& operator=(const SenderLock&) = delete;

   private:
    AllocatorLock* m_Lock;
  };

  AllocatorLock m_Lock;
  // Only the thread holding the lock for a delivery sets it to itself, and clears it before giving the
  // lock back, so no other thread ever reads its own identity here.
  std::atomic<std::thread::id> m_DeliveringThread{};
  // The first m_Count records are the queued messages, in arrival order. The records after them were
  // delivered in earlier frames: they keep their texts' storage (up to a small size each) for the next
  // messages, so that a steady flow of messages allocates nothing once the queue has grown to it.
  std::vector<QueuedMessage> m_Messages;
  size_t m_Count = 0;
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
