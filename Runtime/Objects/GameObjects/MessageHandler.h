#pragma once
// Component messages: the engine's fixed set of named notifications. Which class handles which message
// is settled once at start-up in a message-by-class bit matrix, so a send costs one bit test per
// component and one indirect call per receiver, with no allocation and no string work.
#include <cstdint>
#include <map>
#include <string_view>

#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class Object;

enum MessageOptions : int32_t {
  kMessageSendToScripts = 1,  // a class with a default handler handles it (script forwarding)
  kMessageNotIndexed = 2,     // never indexed, never delivered
  kMessageSkipDisabled = 4,   // script forwarding drops it for a disabled behaviour
};

// Parameter type codes; a code below 100000 is the class ID of an engine object passed as the value.
enum MessageParameterType : int32_t {
  kMessageParamNone = 0,
  kMessageParamInt = 100000,
  kMessageParamBool = 100001,
  kMessageParamFloat = 100002,
  kMessageParamScriptObject = 100003,
  kMessageParamCollision = 100004,
  kMessageParamVelocity = 100005,
  kMessageParamRootMotion = 100006,
  kMessageParamCollision2D = 100007,
};

// A declared message. Static records that live for the whole run.
struct MessageIdentifier {
  const char* name = nullptr;
  const char* scriptParameterClass = nullptr;
  int32_t messageIndex = -1;
  int32_t parameterType = kMessageParamNone;
  int32_t options = 0;

  MessageIdentifier() = default;
  constexpr MessageIdentifier(const char* inName, int32_t inParameterType, const char* inScriptClass = nullptr,
                              int32_t inOptions = 0)
      : name(inName), scriptParameterClass(inScriptClass), parameterType(inParameterType), options(inOptions) {}
};

// The argument of one send, built on the sender's stack; handlers may write through a pointer value.
struct MessageData {
  int32_t type = 0;
  union {
    int32_t intValue;
    float floatValue;
    void* pointerValue;
    uint64_t raw;
  };
  void* scriptObject = nullptr;

  MessageData() : raw(0) {}
  static MessageData Int(int32_t value) {
    MessageData data;
    data.type = kMessageParamInt;
    data.intValue = value;
    return data;
  }
  static MessageData Pointer(int32_t classID, void* value) {
    MessageData data;
    data.type = classID;
    data.pointerValue = value;
    return data;
  }
};

using MessageHandlerFunc = void (*)(Object* receiver, int32_t messageIndex, MessageData* data);
using CanHandleMessageFunc = bool (*)(Object* receiver, int32_t messageIndex, MessageData* data);

// The message table of one class.
struct MessageForwarder {
  dynamic_array<MessageHandlerFunc> handlers{kMemPermanent};
  dynamic_array<int32_t> parameterTypes{kMemPermanent};
  MessageHandlerFunc defaultHandler = nullptr;
  CanHandleMessageFunc canHandle = nullptr;

  void AddHandler(int32_t messageIndex, MessageHandlerFunc handler, int32_t parameterType);
  void SetDefaultHandler(MessageHandlerFunc handler, CanHandleMessageFunc canHandleCallback);
  // Entries own lacks (null handler, or past its end) are taken from base; so is the default handler.
  void AddBaseMessages(const MessageForwarder& base);
  bool HasHandler(const MessageIdentifier& message) const;
  bool WillHandleMessage(Object* receiver, const MessageIdentifier& message) const;
  void HandleMessage(Object* receiver, int32_t messageIndex, MessageData* data) const {
    MessageHandlerFunc handler = static_cast<size_t>(messageIndex) < handlers.size() ? handlers[messageIndex] : nullptr;
    (handler != nullptr ? handler : defaultHandler)(receiver, messageIndex, data);
  }
};

class MessageHandlerTable {
 public:
  MessageHandlerTable() = default;

  // Indexes the declared messages by name.
  void Initialize();
  // Takes the merged per-class forwarders and builds the bit matrix.
  void InitializeClassHandlers(const dynamic_array<MessageForwarder>& forwarders);

  bool HasMessageBit(int classID, int32_t messageIndex) const {
    if (messageIndex < 0 || static_cast<unsigned>(classID) >= static_cast<unsigned>(m_ClassCount)) return false;
    const size_t bit = static_cast<size_t>(messageIndex) * static_cast<size_t>(m_ClassCount) + static_cast<size_t>(classID);
    return (m_Matrix[bit >> 5] >> (bit & 31)) & 1u;
  }
  void HandleMessage(Object* receiver, int classID, int32_t messageIndex, MessageData* data) const {
    m_Forwarders[static_cast<size_t>(classID)].HandleMessage(receiver, messageIndex, data);
  }
  bool WillHandleMessage(Object* receiver, int classID, int32_t messageIndex) const;
  // The matrix's words, for walks that test many classes of one message.
  const uint32_t* GetMatrixWords() const { return m_Matrix.data(); }
  void SetMessageEnabled(int classID, int32_t messageIndex, bool enabled);

  const char* MessageIDToName(int32_t index) const { return m_Messages[static_cast<size_t>(index)].name; }
  int32_t MessageIDToParameter(int32_t index) const { return m_Messages[static_cast<size_t>(index)].parameterType; }
  MessageIdentifier MessageIDToMessageIdentifier(int32_t index) const { return m_Messages[static_cast<size_t>(index)]; }
  int32_t GetMessageCount() const { return m_MessageCount; }
  int32_t GetClassCount() const { return m_ClassCount; }
  // -1 when the name was not indexed.
  int32_t MessageNameToIndex(std::string_view name) const;

 private:
  dynamic_array<uint32_t> m_Matrix{kMemPermanent};
  dynamic_array<MessageForwarder> m_Forwarders{kMemPermanent};
  int32_t m_ClassCount = 0;
  int32_t m_MessageCount = 0;
  dynamic_array<MessageIdentifier> m_Messages{kMemPermanent};
  // The names are the identifiers' static texts.
  std::map<std::string_view, int32_t, std::less<>,
           LabelledStlAllocator<std::pair<const std::string_view, int32_t>, kMemPermanent>>
      m_NameToIndex;
};

// The declared messages in declaration order; null before RegisterBuiltinMessages ran.
struct RegisteredMessageList {
  dynamic_array<MessageIdentifier*> messages{kMemPermanent};
};
RegisteredMessageList* GetRegisteredMessageList();
// Appends a message to the declared list (creating the list when needed); the record must outlive the run.
void RegisterMessageIdentifier(MessageIdentifier* message);
// The static-initialiser pair of the built-in messages.
void RegisterBuiltinMessages(void* userData);
void CleanupRegisteredMessageList(void* userData);

// Null before GameObject::InitializeMessageIdentifiers.
MessageHandlerTable* GetMessageHandlerTable();

// To one object of any class; nothing unless its class handles the message.
void SendMessageDirect(Object& object, const MessageIdentifier& message, MessageData& data);

// The built-in messages (71 records).
namespace Messages {
#define ORVEX_MESSAGE(identifier, name, parameter, scriptClass, options) extern MessageIdentifier identifier;
#include "Runtime/Objects/GameObjects/BuiltinMessages.inc"
#undef ORVEX_MESSAGE
}  // namespace Messages
