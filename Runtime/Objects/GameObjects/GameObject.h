#pragma once
// The container of a scene: a name, a layer, a tag, an active switch and an ordered component list
// whose first entry is always the transform.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <type_traits>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/SharedConstString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/IntrusiveList.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/ScriptingClassPtr.h"

class GenerateIDFunctor;
class Transform;

// A component list entry. The class ID duplicates the component's class bits so that class queries do
// not touch the components.
struct ComponentPair {
  int32_t classID;
  Component* component;
};

// The serialized form of a component list entry: "first" (the class ID) and "second" (the reference).
struct SerializedComponentPair {
  int32_t first = 0;
  PPtr<Component> second;

  static const char* GetTypeString() { return "pair"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(first, "first");
    transfer.Transfer(second, "second");
  }
};

using GameObjectList = IntrusiveList<GameObject>;

// The two lists of game objects active in the hierarchy: tag other than 0, and tag 0. Linking appends.
GameObjectList& GetActiveTaggedGameObjects();
GameObjectList& GetActiveUntaggedGameObjects();
void CreateActiveGameObjectLists();
void DestroyActiveGameObjectLists();

// The largest class ID among the classes derived from Component, abstract ones included.
int GetLargestComponentClassID();

class GameObject : public EditorExtension {
 public:
  using Super = EditorExtension;
  using Container = dynamic_array<ComponentPair>;
  static constexpr int kStaticClassID = kClassIDGameObject;
  static constexpr int kSerializedVersion = 4;
  static constexpr uint8_t kActiveUnknown = 255;
  static constexpr int kAfterLoadActivation = 8;

  GameObject(MemLabel label, CreationMode mode);
  ~GameObject() override;

  void AfterLoad(int mode) override;
  void CheckConsistency() override;
  void Reset() override;
  const char* GetName() const override { return m_Name.c_str(); }
  void SetName(const char* name) override;
  void SetHideFlags(int flags) override;
  int GetClassID() const override { return kClassIDGameObject; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Component list.
  void AddComponentInternal(Component* component);
  void AddComponentNoNotify(Component* component);
  void RemoveComponentAtIndex(int index);
  int GetComponentIndex(const Component* component) const;
  int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
  Component& GetComponentAtIndex(int index) const { return *m_Component[static_cast<size_t>(index)].component; }
  int GetComponentClassIDAtIndex(int index) const { return m_Component[static_cast<size_t>(index)].classID; }
  const Container& GetComponentContainer() const { return m_Component; }
  // Whoever takes the list to change it moves the structure version (Object.h).
  Container& GetComponentContainerInternal() {
    BumpObjectStructureVersion();
    return m_Component;
  }

  Component* QueryComponentByExactClassID(int classID) const {
    for (const ComponentPair& pair : m_Component)
      if (pair.classID == classID) return pair.component;
    return nullptr;
  }
  // The first entry whose class ID derives from the class; entries are judged by their recorded ID, as
  // every class query is. Inlined whole, so that a caller's hot path makes no call.
  [[gnu::always_inline]] Component* QueryComponentByClass(int classID) const {
    const ComponentPair* pair = m_Component.begin();
    const ComponentPair* const end = m_Component.end();
    if (pair == end) return nullptr;
    // Most queried classes have no subclasses: deriving from one is being it, and the search compares
    // IDs instead of reading the matrix for each entry.
    if (IsLeafClass(classID)) {
      do {
        assert(pair->classID >= 0 && pair->classID < kClassIDCount);
        if (pair->classID == classID) return pair->component;
      } while (++pair != end);
      return nullptr;
    }
    do {
      if (IsDerivedFrom(pair->classID, classID)) return pair->component;
    } while (++pair != end);
    return nullptr;
  }
  template <class T>
  T* QueryComponent() const {
    return static_cast<T*>(QueryComponentByClass(T::kStaticClassID));
  }
  Transform* GetTransform() const;
  uint32_t CountDerivedComponents(int classID) const;
  // The first component, in list order, of a class that the class conflicts with; null when none.
  Component* FindConflictingComponent(int classID) const;
  // The reachability collector's fast path: every component is reported, in list order. The collector
  // marks through GenerateInstanceID (metaFlags 0).
  void CollectReferences(GenerateIDFunctor& collector) const;

  // Messages.
  void SendMessageAny(const MessageIdentifier& message, MessageData& data);
  bool WillHandleMessage(const MessageIdentifier& message);
  uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
  void UpdateSupportedMessages();

  // Activation.
  // The cached answer inline (every per-frame script call asks); the walk up the parents when it is unset.
  bool IsActive() { return m_ActiveCache <= 1 ? m_ActiveCache != 0 : ComputeActive(); }
  bool IsSelfActive() const { return m_IsActive != 0; }
  void Activate();
  void Deactivate(int mode);
  void SetActive(bool active) {
    if (active)
      Activate();
    else
      Deactivate(0);
  }
  void ActivateAwakeRecursively(int mode);
  void ReevaluateActivation();
  void UpdateActiveListMembership();
  bool IsActivating() const { return m_Activating != 0; }
  bool IsDestroying() const { return m_BeingDestroyed != 0; }
  bool IsInActiveList() const { return m_ActiveListNode.IsInList(); }

  // Properties.
  uint32_t GetLayer() const { return m_Layer; }
  void SetLayer(uint32_t layer);
  uint16_t GetTag() const { return m_Tag; }
  void SetTag(uint16_t tag);
  void CopyPropertiesForClone(GameObject& clone) const;

  void WillDestroyGameObject();
  bool EnsureUniqueTransform(bool keepAddedTransform, bool alsoPersistent);
  // A read scene game object whose transform did not load (or was no transform) gets a new one, first in
  // its list, before any of its components wakes: their load-time steps may all rely on it. True when
  // added.
  bool AddMissingTransformAfterRead();

  // Start-up of the component messages (main thread): index the declared messages, let the classes
  // register their handlers, then merge inherited handlers and build the matrix.
  static void InitializeMessageIdentifiers();
  static void RegisterMessageHandler(int classID, const MessageIdentifier& message, MessageHandlerFunc handler,
                                     int32_t parameterType);
  static void RegisterAllMessagesHandler(int classID, MessageHandlerFunc handler, CanHandleMessageFunc canHandle);
  static void InitializeMessageHandlers();

  IntrusiveListNode<GameObject>& GetActiveListNode() { return m_ActiveListNode; }

 private:
  struct AwakeQueue;
  void ActivateAwakeRecursivelyInternal(int mode, AwakeQueue& queue);
  bool ComputeActive();

  Container m_Component;
  uint32_t m_Layer;
  uint16_t m_Tag;
  uint8_t m_IsActive;
  uint8_t m_ActiveCache;
  uint8_t m_BeingDestroyed;
  uint8_t m_Activating;
  uint32_t m_SupportedMessages;
  SharedConstString m_Name;
  IntrusiveListNode<GameObject> m_ActiveListNode;
};

// Takes the transform's place handling from source into target; with copy the target also takes the
// source's local pose. Used when a game object ends up with more than one transform.
void MergeTransformInto(Transform& source, Transform& target, bool copy);

// A loader's step before it deletes an object that failed to load: the holder keeps no direct pointer to
// it, neither as a component entry (removed), nor as a child (removed), a father or a game object (null).
void ForgetStructuralLinksTo(Object& holder, const Object& gone);

// A new game object named by the argument ("New Game Object" for null) with one Transform.
GameObject* CreateGameObject(const char* name);

// The scripting bridge's share of adding components for scripts. All null until the bridge fills the
// table; then no managed type resolves to a class.
struct GameObjectScriptingHooks {
  // The managed class of a System.Type, or null.
  ScriptingClassPtr (*getClassOfType)(void* managedType);
  // The class derives from the script component base class.
  bool (*isScriptComponentClass)(ScriptingClassPtr managedClass);
  const char* (*getClassName)(ScriptingClassPtr managedClass);
  // Makes sure a script asset exists for the class (finds it, else creates it); null when it cannot.
  Object* (*ensureScriptForClass)(ScriptingClassPtr managedClass);
  // The managed wrapper of an object, made when it has none yet.
  void* (*getManagedWrapper)(Object& object);
};
void SetGameObjectScriptingHooks(const GameObjectScriptingHooks& hooks);

// The script API's AddComponent: the managed wrapper of the new component, or null (reported).
void* AddComponentFromManagedType(GameObject& gameObject, void* managedType);

namespace game_object_detail {

template <class TransferFunction>
bool IsStoredVersionAtMost(TransferFunction& transfer, int version) {
  if constexpr (requires { transfer.IsStoredVersionAtMost(version); })
    return transfer.IsStoredVersionAtMost(version);
  else
    return false;
}

}  // namespace game_object_detail

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);

  if ((transfer_detail::Flags(transfer) & kTransferFlagNoStructuralLinks) == 0) {
    dynamic_array<SerializedComponentPair> pairs(kMemTempAlloc);
    pairs.reserve(m_Component.size());
    for (const ComponentPair& pair : m_Component) {
      SerializedComponentPair& entry = pairs.emplace_back();
      entry.first = pair.classID;
      entry.second = PPtr<Component>(pair.component);
    }
    transfer.Transfer(pairs, "m_Component", kStructuralReferenceMetaFlags);
    if constexpr (transfer_detail::StoresReferencesBack<TransferFunction>()) {
      if (transfer_detail::HandsReferencesBack(transfer)) {
        BumpObjectStructureVersion();
        m_Component.resize_initialized(pairs.size(), ComponentPair{0, nullptr});
        for (size_t i = 0; i < pairs.size(); ++i) {
          // The stored class ID is only a cache of the component's own: a damaged one must not decide a
          // downcast (the transform look-up, a renderer's query) before any repair runs.
          Component* component = transfer_detail::ResolvePointer(transfer, pairs[i].second);
          m_Component[i].classID = component != nullptr ? component->GetCachedClassID() : pairs[i].first;
          m_Component[i].component = component;
        }
        // As a read transform keeps no child that did not load, a read game object keeps no component
        // that did not: its after-load step and every later walk of the list run before any repair.
        if constexpr (TransferFunction::IsReading())
          m_Component.erase(std::remove_if(m_Component.begin(), m_Component.end(),
                                           [](const ComponentPair& pair) { return pair.component == nullptr; }),
                            m_Component.end());
      }
    }
  }

  transfer.Transfer(m_Layer, "m_Layer");
  if constexpr (TransferFunction::IsReading()) {
    EngineString name(m_Name.c_str());
    transfer.Transfer(name, "m_Name");
    m_Name.assign(name.c_str(), kMemString);
  } else {
    EngineString name(m_Name.c_str());
    transfer.Transfer(name, "m_Name");
  }
  transfer.Align();
  transfer.Transfer(m_Tag, "m_Tag");
  bool isActive = m_IsActive != 0;
  transfer.Transfer(isActive, "m_IsActive");
  if constexpr (TransferFunction::IsReading()) {
    m_IsActive = isActive ? 1 : 0;
    // Version 3 and older stored no meaningful switch for assets: they were always on.
    if (game_object_detail::IsStoredVersionAtMost(transfer, 3) && IsPersistent()) m_IsActive = 1;
  }
}
