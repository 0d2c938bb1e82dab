/*
 * Numbers the declared messages, gathers handlers per class and turns both into the table that
 * decides whether a send reaches an object. The order is fixed: messages are declared into the
 * registered list, GameObject::InitializeMessageIdentifiers gives them indexes, handlers are
 * registered by those indexes, and GameObject::InitializeMessageHandlers merges base classes and
 * builds the bit matrix. Sends then read only the finished table. The stages share the file-level
 * pointers below, which are created on first use and accessed here without a lock.
 */
#include "Runtime/Objects/GameObjects/MessageHandler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Object.h"

namespace Messages {
// BuiltinMessages.inc is expanded with a different macro body each time: here it defines the
// records, in the header it declares them, and in RegisterBuiltinMessages it lists them. One entry
// there therefore feeds all three.
#define ORVEX_MESSAGE(identifier, name, parameter, scriptClass, options) \
  MessageIdentifier identifier(name, parameter, scriptClass, options);
#include "Runtime/Objects/GameObjects/BuiltinMessages.inc"
#undef ORVEX_MESSAGE
}  // namespace Messages

namespace {

RegisteredMessageList* gRegisteredMessages = nullptr;
MessageHandlerTable* gMessageHandlerTable = nullptr;
// Collects the handlers during start-up, indexed by class ID; emptied once the matrix is built.
dynamic_array<MessageForwarder>* gRegistration = nullptr;
// -1 means not computed yet; GetLargestComponentClassID fills it once and keeps the answer.
int gLargestComponentClassID = -1;

// Null equals only null. The test has to come before strcmp, which may not be given a null
// pointer.
bool SameScriptClass(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// Returns the registration array, grown so that classID is a valid index. Sizing it for the
// largest component class at once avoids regrowing for each component class. Growth may move the
// entries, so callers index the result at once and keep no reference to an entry.
dynamic_array<MessageForwarder>& RegistrationEntryArray(int classID) {
  if (gRegistration == nullptr)
    gRegistration =
        NewObjectWithLabel<dynamic_array<MessageForwarder>>(kMemPermanent, __FILE__, __LINE__, kMemPermanent);
  // The + 1 turns a highest index into a length: with classID 12 and a largest component class of
  // 40, 41 entries are needed.
  const size_t needed = static_cast<size_t>(std::max(classID, GetLargestComponentClassID()) + 1);
  if (gRegistration->size() < needed) gRegistration->resize_initialized(needed);
  return *gRegistration;
}

}  // namespace

// The first successful scan is cached, so component classes added later do not change the answer.
// With no derived class found the value stays -1 and the next call scans again.
int GetLargestComponentClassID() {
  if (gLargestComponentClassID < 0) {
    dynamic_array<int32_t> derived(kMemTempAlloc);
    FindAllDerivedClasses(kClassIDComponent, derived, false);
    for (int32_t id : derived) gLargestComponentClassID = std::max(gLargestComponentClassID, static_cast<int>(id));
  }
  return gLargestComponentClassID;
}

// MessageForwarder

void MessageForwarder::AddHandler(int32_t messageIndex, MessageHandlerFunc handler, int32_t parameterType) {
  assert(messageIndex >= 0);
  const size_t needed = static_cast<size_t>(messageIndex) + 1;
  // Both arrays grow together, because one index addresses a handler and its parameter type. Index
  // 7 on an empty forwarder makes each 8 long, with null handlers in slots 0 to 6. Registering the
  // same index again replaces the earlier handler.
  if (handlers.size() < needed) {
    handlers.resize_initialized(needed, nullptr);
    parameterTypes.resize_initialized(needed, 0);
  }
  handlers[messageIndex] = handler;
  parameterTypes[messageIndex] = parameterType;
}

// Give both functions together: WillHandleMessage calls canHandle after testing only
// defaultHandler.
void MessageForwarder::SetDefaultHandler(MessageHandlerFunc handler, CanHandleMessageFunc canHandleCallback) {
  defaultHandler = handler;
  canHandle = canHandleCallback;
}

// Fills gaps only, so what the class already has wins. Own handlers [null, B] merged with base
// handlers [A, C, D] become [A, B, D], and each parameter type travels with its handler.
void MessageForwarder::AddBaseMessages(const MessageForwarder& base) {
  const size_t size = std::max(handlers.size(), base.handlers.size());
  handlers.resize_initialized(size, nullptr);
  parameterTypes.resize_initialized(size, 0);
  for (size_t i = 0; i < base.handlers.size(); ++i) {
    if (handlers[i] == nullptr) {
      handlers[i] = base.handlers[i];
      parameterTypes[i] = base.parameterTypes[i];
    }
  }
  // The default handler and its canHandle are taken as a pair, since the callback answers for that
  // handler. An inherited specific handler still goes before the class's own default handler,
  // because HandleMessage looks at the slot first.
  if (defaultHandler == nullptr) {
    defaultHandler = base.defaultHandler;
    canHandle = base.canHandle;
  }
}

// Answers for the class as a whole. There is no receiver to ask, so a default handler counts for
// every message that is sent to scripts, without calling canHandle.
bool MessageForwarder::HasHandler(const MessageIdentifier& message) const {
  const size_t index = static_cast<size_t>(message.messageIndex);
  if (message.messageIndex >= 0 && index < handlers.size() && handlers[index] != nullptr) return true;
  if (defaultHandler != nullptr) return (message.options & kMessageSendToScripts) != 0;
  return false;
}

// Narrows HasHandler to one receiver: a specific handler is enough by itself, while a default
// handler is asked through canHandle, with an empty argument because nothing is being sent.
bool MessageForwarder::WillHandleMessage(Object* receiver, const MessageIdentifier& message) const {
  const size_t index = static_cast<size_t>(message.messageIndex);
  if (message.messageIndex >= 0 && index < handlers.size() && handlers[index] != nullptr) return true;
  if (defaultHandler == nullptr || (message.options & kMessageSendToScripts) == 0) return false;
  MessageData empty;
  return canHandle(receiver, message.messageIndex, &empty);
}

// MessageHandlerTable

void MessageHandlerTable::Initialize() {
  // Name order is byte-wise; string_view's comparison is, and a prefix sorts first.
  std::map<std::string_view, MessageIdentifier, std::less<>,
           LabelledStlAllocator<std::pair<const std::string_view, MessageIdentifier>, kMemTempAlloc>>
      byName;
  if (RegisteredMessageList* list = GetRegisteredMessageList()) {
    for (MessageIdentifier* message : list->messages) {
      if (message->options & kMessageNotIndexed) continue;
      // emplace leaves an existing entry alone, so the first definition of a name is the one
      // indexed. Later ones are only compared with it, and a conflict is logged without stopping
      // start-up.
      auto [it, inserted] = byName.emplace(message->name, *message);
      if (inserted) continue;
      const MessageIdentifier& first = it->second;
      if (first.parameterType != message->parameterType)
        ORVEX_LOG_ERROR((std::string("There are conflicting definitions of the message: ") + message->name +
                         ". The parameter of one message has to be the same across all definitions of that message.")
                            .c_str());
      if (!SameScriptClass(first.scriptParameterClass, message->scriptParameterClass))
        ORVEX_LOG_ERROR((std::string("There are conflicting definitions of the message: ") + message->name +
                         ". The parameter of one message has to be the same across all definitions of that message.")
                            .c_str());
      if (first.options != message->options)
        ORVEX_LOG_ERROR((std::string("There are conflicting options of the message: ") + message->name).c_str());
    }
  }

  m_Messages.clear();
  m_NameToIndex.clear();
  m_Messages.resize_initialized(byName.size());
  int32_t index = 0;
  // The map is sorted, so indexes follow name order and not declaration order: declaring B, A, C
  // gives A = 0, B = 1, C = 2.
  for (auto& [name, message] : byName) {
    m_NameToIndex[name] = index;
    m_Messages[static_cast<size_t>(index)] = message;
    m_Messages[static_cast<size_t>(index)].messageIndex = index;
    ++index;
  }
  // The table holds copies, so the index is written back to the declared records that senders pass
  // in. Definitions sharing a name get the same index; records marked kMessageNotIndexed are
  // passed over.
  if (RegisteredMessageList* list = GetRegisteredMessageList())
    for (MessageIdentifier* message : list->messages)
      if (!(message->options & kMessageNotIndexed)) message->messageIndex = MessageNameToIndex(message->name);
}

int32_t MessageHandlerTable::MessageNameToIndex(std::string_view name) const {
  auto it = m_NameToIndex.find(name);
  return it == m_NameToIndex.end() ? -1 : it->second;
}

// Needs Initialize to have run, as it sizes the matrix from the indexed names. The forwarders are
// copied, which lets the caller empty its own array afterwards.
void MessageHandlerTable::InitializeClassHandlers(const dynamic_array<MessageForwarder>& forwarders) {
  m_Forwarders = forwarders;
  m_MessageCount = static_cast<int32_t>(m_NameToIndex.size());
  m_ClassCount = static_cast<int32_t>(forwarders.size());
  const size_t bits = static_cast<size_t>(m_MessageCount) * static_cast<size_t>(m_ClassCount);
  m_Matrix.clear();
  // Rounds up to whole 32-bit words: 3 messages by 20 classes need 60 bits, hence 91 / 32 = 2
  // words.
  m_Matrix.resize_initialized((bits + 31) / 32, 0u);
  for (int32_t classID = 0; classID < m_ClassCount; ++classID) {
    const MessageForwarder& forwarder = m_Forwarders[static_cast<size_t>(classID)];
    for (int32_t j = 0; j < m_MessageCount; ++j) {
      const MessageIdentifier& message = m_Messages[static_cast<size_t>(j)];
      bool handled = forwarder.HasHandler(message);
      if (handled && static_cast<size_t>(j) < forwarder.handlers.size()) {
        const int32_t registered = forwarder.parameterTypes[static_cast<size_t>(j)];
        // A registered type of 0 is accepted for any message. On a real mismatch the bit stays
        // off, so the handler never gets an argument of the wrong kind; the class's default
        // handler is not used in its place.
        if (registered != 0 && registered != message.parameterType) {
          char buffer[4096];
          std::snprintf(buffer, sizeof(buffer),
                        "The message: %s in the class with classID: %d uses a parameter type that is different from "
                        "the message's parameter type: %d != %d.",
                        message.name, classID, registered, message.parameterType);
          ORVEX_LOG_ERROR(buffer);
          handled = false;
        }
      }
      SetMessageEnabled(classID, j, handled);
    }
  }
}

bool MessageHandlerTable::WillHandleMessage(Object* receiver, int classID, int32_t messageIndex) const {
  // The bit test goes first because it also turns away a negative message index and a class
  // outside the table before the arrays are indexed.
  if (!HasMessageBit(classID, messageIndex)) return false;
  return m_Forwarders[static_cast<size_t>(classID)].WillHandleMessage(receiver, m_Messages[static_cast<size_t>(messageIndex)]);
}

// Enable a bit only where the forwarder has a specific or default handler, since HandleMessage
// calls the chosen pointer without a null test.
void MessageHandlerTable::SetMessageEnabled(int classID, int32_t messageIndex, bool enabled) {
  assert(classID >= 0 && classID < m_ClassCount && messageIndex >= 0 && messageIndex < m_MessageCount);
  // Bits are grouped by message, one per class. With 40 classes, message 3 and class 10 give bit
  // 130, which is word 4, bit 2.
  const size_t bit = static_cast<size_t>(messageIndex) * static_cast<size_t>(m_ClassCount) + static_cast<size_t>(classID);
  if (enabled)
    m_Matrix[bit >> 5] |= 1u << (bit & 31);
  else
    m_Matrix[bit >> 5] &= ~(1u << (bit & 31));
}

// The declared list

RegisteredMessageList* GetRegisteredMessageList() { return gRegisteredMessages; }

// Keeps the pointer, not a copy, because Initialize later writes the index through it. Repeated
// names are accepted here and compared there.
void RegisterMessageIdentifier(MessageIdentifier* message) {
  if (gRegisteredMessages == nullptr)
    gRegisteredMessages = NewObjectWithLabel<RegisteredMessageList>(kMemPermanent, __FILE__, __LINE__);
  gRegisteredMessages->messages.push_back(message);
}

void RegisterBuiltinMessages(void*) {
#define ORVEX_MESSAGE(identifier, name, parameter, scriptClass, options) RegisterMessageIdentifier(&Messages::identifier);
#include "Runtime/Objects/GameObjects/BuiltinMessages.inc"
#undef ORVEX_MESSAGE
}

// Frees the list alone; the records it points to are static. The reset pointer lets a later
// registration start a new list.
void CleanupRegisteredMessageList(void*) {
  DeleteObjectWithLabel(gRegisteredMessages, kMemPermanent);
  gRegisteredMessages = nullptr;
}

MessageHandlerTable* GetMessageHandlerTable() { return gMessageHandlerTable; }

// Without a table, or with a message that has no index, the send is silently dropped.
void SendMessageDirect(Object& object, const MessageIdentifier& message, MessageData& data) {
  const MessageHandlerTable* table = gMessageHandlerTable;
  const int classID = object.GetCachedClassID();
  if (table != nullptr && table->HasMessageBit(classID, message.messageIndex))
    table->HandleMessage(&object, classID, message.messageIndex, &data);
}

// Start-up, on GameObject's behalf

void GameObject::InitializeMessageIdentifiers() {
  // An existing table is reset in place, so pointers from GetMessageHandlerTable stay valid. Its
  // class count is then 0, which makes every bit test false until the handlers are built.
  if (gMessageHandlerTable == nullptr)
    gMessageHandlerTable = NewObjectWithLabel<MessageHandlerTable>(kMemPermanent, __FILE__, __LINE__);
  else *gMessageHandlerTable = MessageHandlerTable();
  // Leftover registrations refer to the previous numbering and must not be merged into the new
  // one.
  if (gRegistration != nullptr) gRegistration->clear();
  gMessageHandlerTable->Initialize();
}

// Must follow InitializeMessageIdentifiers, which supplies the index asserted here.
void GameObject::RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageHandlerFunc handler,
                                        int32_t parameterType) {
  assert(message.messageIndex >= 0);
  RegistrationEntryArray(classID)[static_cast<size_t>(classID)].AddHandler(message.messageIndex, handler, parameterType);
}

void GameObject::RegisterAllMessagesHandler(int classID, MessageHandlerFunc handler, CanHandleMessageFunc canHandle) {
  RegistrationEntryArray(classID)[static_cast<size_t>(classID)].SetDefaultHandler(handler, canHandle);
}

void GameObject::InitializeMessageHandlers() {
  assert(gMessageHandlerTable != nullptr);
  int largest = -1;
  for (int id = 0; id < kClassIDCount; ++id)
    if (FindClassRecord(id) != nullptr) largest = id;
  const size_t n = static_cast<size_t>(largest + 1);
  if (gRegistration == nullptr)
    gRegistration =
        NewObjectWithLabel<dynamic_array<MessageForwarder>>(kMemPermanent, __FILE__, __LINE__, kMemPermanent);
  gRegistration->resize_initialized(n);
  dynamic_array<MessageForwarder>& forwarders = *gRegistration;
  // Merging a base that was itself merged earlier gives the same result as merging it before: it
  // only adds entries from its own bases, which this walk reaches next anyway. Class IDs therefore
  // need not be ordered base before derived.
  for (size_t i = 0; i < n; ++i) {
    const ClassRecord* record = FindClassRecord(static_cast<int>(i));
    if (record == nullptr) continue;
    // Nearest base first, so a nearer base's handler wins; Object's own entry is never merged.
    for (const ClassRecord* base = record->base; base != nullptr && base->classID != kClassIDObject; base = base->base)
      forwarders[i].AddBaseMessages(forwarders[static_cast<size_t>(base->classID)]);
  }
  gMessageHandlerTable->InitializeClassHandlers(forwarders);
  // The table has its own copy by now. A handler registered after this point waits in the array
  // and has no effect on the built table.
  forwarders.clear();
}
