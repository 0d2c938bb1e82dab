#pragma once
// Game objects and transforms for tests: hierarchies built through the engine's own operations, a
// listener component that records every message it receives, and a message table built for the test.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ObjectTestHelpers.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Objects/Transform/Transform.h"

// Lets ProduceObject make T for a class whose type the engine has not built yet, for the lifetime of the
// object; the class's own record is restored afterwards.
template <class T>
class ScopedClassFactory {
 public:
  explicit ScopedClassFactory(int classID)
      : m_Record(const_cast<ClassRecord*>(FindClassRecord(classID))), m_Saved(m_Record->factory) {
    m_Record->factory = &Produce;
  }
  ~ScopedClassFactory() { m_Record->factory = m_Saved; }
  ScopedClassFactory(const ScopedClassFactory&) = delete;
  ScopedClassFactory& operator=(const ScopedClassFactory&) = delete;

 private:
  static Object* Produce(MemLabel label, CreationMode mode) {
    // As the class registration allocates: at least 16, more where the class asks for it.
    void* memory = AllocateWithLabel(sizeof(T), alignof(T) > 16 ? alignof(T) : 16, label, 0, "", __LINE__);
    return memory != nullptr ? new (memory) T(label, mode) : nullptr;
  }
  ClassRecord* m_Record;
  ClassFactory m_Saved;
};

// The class's factory taken away for the scope: it stands for a class registered before its type is built.
class ScopedNoClassFactory {
 public:
  explicit ScopedNoClassFactory(int classID)
      : m_Record(const_cast<ClassRecord*>(FindClassRecord(classID))), m_Saved(m_Record->factory) {
    m_Record->factory = nullptr;
  }
  ~ScopedNoClassFactory() { m_Record->factory = m_Saved; }
  ScopedNoClassFactory(const ScopedNoClassFactory&) = delete;
  ScopedNoClassFactory& operator=(const ScopedNoClassFactory&) = delete;

 private:
  ClassRecord* m_Record;
  ClassFactory m_Saved;
};

namespace game_object_tests {

// A plain component that reports a class the engine has not built yet.
template <int ClassID>
using ComponentOfClass = TestObjectOfClass<ClassID, Component>;

struct ReceivedMessage {
  int32_t receiverID;
  std::string message;
  int32_t type;
  int32_t intValue;
  void* pointerValue;
  bool onMainThread;  // messages are main-thread work
};

inline std::vector<ReceivedMessage>& ReceivedMessages() {
  static std::vector<ReceivedMessage> messages;
  return messages;
}

inline void RecordMessage(Object* receiver, int32_t messageIndex, MessageData* data) {
  ReceivedMessages().push_back({receiver->GetInstanceID(), GetMessageHandlerTable()->MessageIDToName(messageIndex),
                                data->type, data->type == kMessageParamInt ? data->intValue : 0,
                                data->type != kMessageParamInt ? data->pointerValue : nullptr,
                                Thread::CurrentThreadIsMainThread()});
}

// The messages one receiver got, in order, as "name" or "name:value" for integer values.
inline std::vector<std::string> MessagesOf(int32_t receiverID) {
  std::vector<std::string> result;
  for (const ReceivedMessage& m : ReceivedMessages())
    if (m.receiverID == receiverID)
      result.push_back(m.type == kMessageParamInt ? m.message + ":" + std::to_string(m.intValue) : m.message);
  return result;
}

// A component that stands in for a class handling the transform and game-object messages. Its class
// ID is one the engine registers but has not built (Camera), so the derivation matrix knows it.
class Listener : public Component {
 public:
  using Component::Component;
  static constexpr int kStaticClassID = kClassIDCamera;
  int GetClassID() const override { return kClassIDCamera; }
  void AfterLoad(int mode) override {
    if (mode == GameObject::kAfterLoadActivation) woken.push_back(GetInstanceID());
  }
  void Deactivate(int) override { deactivated.push_back(GetInstanceID()); }

  static inline std::vector<int32_t> woken;
  static inline std::vector<int32_t> deactivated;
};

// Indexes the declared messages, runs the test's registrations, builds the matrix. The listener
// handles the transform messages and the game object's own.
inline void BuildMessageTable(const std::function<void()>& registerMore = {}) {
  GameObject::InitializeMessageIdentifiers();
  for (const MessageIdentifier* message :
       {&Messages::kOnTransformChanged, &Messages::kOnTransformParentChanged, &Messages::kOnBeforeTransformParentChanged,
        &Messages::kOnTransformChildrenChanged, &Messages::kOnLayersChanged, &Messages::kOnDidRemoveComponent})
    GameObject::RegisterMessageHandler(kClassIDCamera, *message, &RecordMessage, 0);
  if (registerMore) registerMore();
  GameObject::InitializeMessageHandlers();
  ReceivedMessages().clear();
}

// Game objects with a Transform, made inactive so that a test decides when they activate, destroyed at
// the end.
class TestWorld {
 public:
  ~TestWorld() {
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroySingleObject(*it);
  }

  GameObject& Make(const char* name, Transform* parent = nullptr, bool withListener = false) {
    GameObject* gameObject = CreateGameObjectWithHideFlags(name, false, 0, "Transform", nullptr);
    m_Objects.push_back(gameObject);
    m_Objects.push_back(gameObject->GetTransform());
    if (withListener) AddListener(*gameObject);
    if (parent != nullptr) gameObject->GetTransform()->SetParent(parent, false);
    return *gameObject;
  }
  Transform& MakeTransform(const char* name, Transform* parent = nullptr, bool withListener = false) {
    return *Make(name, parent, withListener).GetTransform();
  }
  Listener& AddListener(GameObject& gameObject) {
    Listener* listener = NewRegisteredObject<Listener>();
    m_Objects.push_back(listener);
    gameObject.AddComponentInternal(listener);
    return *listener;
  }
  template <class T>
  T& Keep(T* object) {
    m_Objects.push_back(object);
    return *object;
  }
  // For objects the test destroyed itself.
  void Forget(Object* object) {
    for (Object*& entry : m_Objects)
      if (entry == object) entry = nullptr;
  }

 private:
  std::vector<Object*> m_Objects;
};

// Notifies every transform once so that the pending bits of new transforms are spent, then forgets
// the messages that caused.
inline void Settle(Transform& root) {
  root.NotifyChanged(0);
  ReceivedMessages().clear();
}

}  // namespace game_object_tests
