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

}  // namespace


OwnedCString::OwnedCString(const char* text) {
  if (text != nullptr) Assign(text, static_cast<uint32_t>(std::strlen(text)));
}

OwnedCString::OwnedCString(const OwnedCString& other) { Assign(other.m_Data, other.m_Length); }

OwnedCString::OwnedCString(OwnedCString&& other) noexcept : m_Length(other.m_Length), m_Data(other.m_Data) {
  other.m_Length = 0;
  other.m_Data = nullptr;
}

OwnedCString& OwnedCString::operator=(const OwnedCString& other) {
  if (this != &other) {
    FreeText(m_Data);
    m_Data = nullptr;
    m_Length = 0;
    Assign(other.m_Data, other.m_Length);
  }
  return *this;
}

OwnedCString& OwnedCString::operator=(OwnedCString&& other) noexcept {
  if (this != &other) {
    FreeText(m_Data);
    m_Length = other.m_Length;
    m_Data = other.m_Data;
    other.m_Length = 0;
    other.m_Data = nullptr;
  }
  return *this;
}

OwnedCString::~OwnedCString() { FreeText(m_Data); }

void OwnedCString::Assign(const char* text, uint32_t length) {
  if (text == nullptr || length == 0) return;
  m_Data = AllocateText(length + 1);
  if (m_Data == nullptr) return;  // reported by the memory manager; the text stays empty
  std::memcpy(m_Data, text, length);
  m_Data[length] = '\0';
  m_Length = length;
}

void SendMessageQueue::Queue(const QueuedMessage& message) {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  m_Messages.push_back(message);
}

void SendMessageQueue::Deliver(Receiver receiver, void* context) {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  // The count is read again after every message, and each message is reached through its index: the
  // receiver may queue more, which may move the storage.
  for (size_t i = 0; i < m_Messages.size(); ++i) receiver(m_Messages[i], context);
  while (!m_Messages.empty()) m_Messages.pop_back();
}

void SendMessageQueue::Queue(QueuedMessage&& message) {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  m_Messages.push_back(std::move(message));
}

size_t SendMessageQueue::Count() {
  std::lock_guard<std::recursive_mutex> lock(m_Mutex);
  return m_Messages.size();
}

SendMessageQueue& GetSendMessageQueue() {
  // A function-local static: made once even when several threads make the first call together, and
  // never destroyed, so a plug-in thread still sending at exit finds it.
  static SendMessageQueue* queue = new SendMessageQueue();
  return *queue;
}

extern "C" void OrvexSendMessage(const char* objectName, const char* methodName, const char* message) {
  QueuedMessage queued;
  queued.objectName = OwnedCString(objectName);
  queued.methodName = OwnedCString(methodName);
  queued.argument.type = MessageArgument::kString;
  queued.argument.string = OwnedCString(message);
  // The texts are copied once, here; the queue takes the copies over.
  GetSendMessageQueue().Queue(std::move(queued));
}
