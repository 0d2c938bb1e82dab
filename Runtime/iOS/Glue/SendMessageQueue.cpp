#include "Runtime/iOS/Glue/SendMessageQueue.h"

#include <cstring>
#include <utility>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

// The texts live under the string label: its heap serves small blocks from any thread without the
// bookkeeping the global new keeps for each block.
char* AllocateText(size_t size) {
  return static_cast<char*>(GetMemoryManager().Allocate(size, 16, kMemString, 0, __FILE__, __LINE__));
}
void FreeText(char* text) {
  if (text != nullptr) GetMemoryManager().Deallocate(text, kMemString);
}

// What a delivered record keeps of each text for the next message; longer texts give their storage back.
constexpr uint32_t kKeptTextBytes = 256;

}  // namespace


OwnedCString::OwnedCString(const char* text) {
  if (text != nullptr) Assign(text, static_cast<uint32_t>(std::strlen(text)));
}

OwnedCString::OwnedCString(const OwnedCString& other) { Assign(other.m_Data, other.m_Length); }

OwnedCString::OwnedCString(OwnedCString&& other) noexcept
    : m_Length(other.m_Length), m_Capacity(other.m_Capacity), m_Data(other.m_Data) {
  other.m_Length = 0;
  other.m_Capacity = 0;
  other.m_Data = nullptr;
}

OwnedCString& OwnedCString::operator=(const OwnedCString& other) {
  if (this != &other) {
    Free();
    Assign(other.m_Data, other.m_Length);
  }
  return *this;
}

OwnedCString& OwnedCString::operator=(OwnedCString&& other) noexcept {
  if (this != &other) {
    Free();
    m_Length = other.m_Length;
    m_Capacity = other.m_Capacity;
    m_Data = other.m_Data;
    other.m_Length = 0;
    other.m_Capacity = 0;
    other.m_Data = nullptr;
  }
  return *this;
}

OwnedCString::~OwnedCString() { FreeText(m_Data); }

void OwnedCString::Free() {
  FreeText(m_Data);
  m_Data = nullptr;
  m_Length = 0;
  m_Capacity = 0;
}

void OwnedCString::Assign(const char* text, uint32_t length) {
  if (text == nullptr || length == 0) return;
  m_Data = AllocateText(length + 1);
  if (m_Data == nullptr) return;  // reported by the memory manager; the text stays empty
  std::memcpy(m_Data, text, length);
  m_Data[length] = '\0';
  m_Length = length;
  m_Capacity = length + 1;
}

void OwnedCString::AssignToNewStorage(const char* text, uint32_t length) {
  // The empty text keeps the storage for the texts after it.
  if (length == 0) {
    m_Length = 0;
    return;
  }
  Free();
  Assign(text, length);
}

void SendMessageQueue::Queue(const QueuedMessage& message) {
  SenderLock lock(*this);
  QueuedMessage& record = NextRecord();
  record.objectName.AssignReusingStorage(message.objectName.Data());
  record.methodName.AssignReusingStorage(message.methodName.Data());
  record.argument.type = message.argument.type;
  record.argument.intValue = message.argument.intValue;
  record.argument.floatValue = message.argument.floatValue;
  record.argument.string.AssignReusingStorage(message.argument.string.Data());
  record.argument.array = message.argument.array;
  ++m_Count;
}

void SendMessageQueue::Queue(QueuedMessage&& message) {
  SenderLock lock(*this);
  NextRecord() = std::move(message);
  ++m_Count;
}

void SendMessageQueue::QueueText(const char* objectName, const char* methodName, const char* text) {
  SenderLock lock(*this);
  QueuedMessage& record = NextRecord();
  record.objectName.AssignReusingStorage(objectName);
  record.methodName.AssignReusingStorage(methodName);
  record.argument.type = MessageArgument::kString;
  record.argument.intValue = -1;
  record.argument.floatValue = -1.0f;
  record.argument.string.AssignReusingStorage(text);
  record.argument.array.clear();
  ++m_Count;
}

void SendMessageQueue::Deliver(Receiver receiver, void* context) {
  SenderLock lock(*this);  // a receiver delivering again runs inside this pass
  const bool outermost = m_DeliveringThread.load(std::memory_order_relaxed) != std::this_thread::get_id();
  if (outermost) m_DeliveringThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  struct Unname {
    SendMessageQueue& queue;
    bool outermost;
    ~Unname() {
      if (outermost) queue.m_DeliveringThread.store(std::thread::id(), std::memory_order_relaxed);
    }
  } unname{*this, outermost};
  // The count is read again after every message, and each message is reached through its index: the
  // receiver may queue more, which may move the records (their texts stay where they are).
  for (size_t i = 0; i < m_Count; ++i) receiver(m_Messages[i], context);
  // Emptied from the back; each record keeps its texts' storage, and nested arguments are destroyed.
  for (size_t i = m_Count; i-- > 0;) {
    QueuedMessage& record = m_Messages[i];
    record.objectName.ClearKeepingStorageUpTo(kKeptTextBytes);
    record.methodName.ClearKeepingStorageUpTo(kKeptTextBytes);
    record.argument.string.ClearKeepingStorageUpTo(kKeptTextBytes);
    record.argument.array.clear();
  }
  m_Count = 0;
}

size_t SendMessageQueue::Count() {
  SenderLock lock(*this);
  return m_Count;
}

SendMessageQueue& GetSendMessageQueue() {
  // A function-local static: made once even when several threads make the first call together, and
  // never destroyed, so a plug-in thread still sending at exit finds it.
  static SendMessageQueue* queue = new SendMessageQueue();
  return *queue;
}

extern "C" void OrvexSendMessage(const char* objectName, const char* methodName, const char* message) {
  GetSendMessageQueue().QueueText(objectName, methodName, message);
}
