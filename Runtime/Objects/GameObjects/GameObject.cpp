/*
 * Holds the behaviour of a scene's named container: its component list, its active state and the
 * messages it sends to its components. A change to the list moves the structure version and keeps
 * the component's back pointer in step. Activation is one walk down the transform's children that
 * refreshes the cached active state, switches components off on the spot and queues those to be
 * woken until the walk has ended. The cache also decides membership in one of two global lists,
 * split by whether the tag is zero. The consistency steps repair a loaded list and move the
 * transform to the front.
 */
#include "Runtime/Objects/GameObjects/GameObject.h"

#include <algorithm>
#include <cstdio>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Serialize/ReferenceRemapper.h"

namespace {

bool IsTransformClass(int classID) { return classID == kClassIDTransform || classID == kClassIDRectTransform; }

// Null maps to ID 0, so the duplicate search in CheckConsistency can compare null entries like any
// others.
int32_t InstanceIDOf(const Component* component) { return component != nullptr ? component->GetInstanceID() : 0; }

}  // namespace

GameObjectList& GetActiveTaggedGameObjects() {
  static GameObjectList list;
  return list;
}

GameObjectList& GetActiveUntaggedGameObjects() {
  static GameObjectList list;
  return list;
}

// The lists live in static storage so that they exist before the class initialisation phase; these
// only make sure they start and end empty.
void CreateActiveGameObjectLists() {
  GetActiveTaggedGameObjects().clear();
  GetActiveUntaggedGameObjects().clear();
}
void DestroyActiveGameObjectLists() { CreateActiveGameObjectLists(); }

// The awake-from-load queue of one activation walk. The loader's queue orders by its own priorities;
// until it exists, components are woken in the order the walk met them.
struct GameObject::AwakeQueue {
  dynamic_array<PPtr<Component>> components{kMemTempAlloc};
};

// A new object is switched off, and its cache is unknown, so the first IsActive call computes the
// answer instead of trusting a default.
GameObject::GameObject(MemLabel label, CreationMode mode)
    : EditorExtension(label, mode),
      m_Component(label),
      m_Layer(0),
      m_Tag(0),
      m_IsActive(0),
      m_ActiveCache(kActiveUnknown),
      m_BeingDestroyed(0),
      m_Activating(0),
      m_SupportedMessages(0),
      m_ActiveListNode(this) {}

GameObject::~GameObject() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(GameObject)

void GameObject::Reset() {
  Super::Reset();
  m_Layer = 0;
  m_Tag = 0;
}

void GameObject::SetName(const char* name) { m_Name.assign(name, GetMemoryLabel()); }

void GameObject::SetHideFlags(int flags) {
  Super::SetHideFlags(flags);
  // Components carry the same flags as their game object; AddComponentInternal gives a newcomer
  // the current ones.
  for (const ComponentPair& pair : m_Component)
    if (pair.component != nullptr) pair.component->SetHideFlags(flags);
}

// Component list

void GameObject::AddComponentInternal(Component* component) {
  assert(component != nullptr);
  BumpObjectStructureVersion();
  m_Component.push_back(ComponentPair{component->GetCachedClassID(), component});
  // The back pointer must be set before AfterLoad, which may ask the component for its game
  // object. AfterLoad gets the activation mode only if the object is active at this moment.
  component->SetGameObjectInternal(this);
  component->SetHideFlags(GetHideFlags());
  component->AfterLoad(IsActive() ? kAfterLoadActivation : 0);
  UpdateSupportedMessages();
}

// Links the entry and the back pointer, no more: hide flags, AfterLoad and the message mask are
// left alone, so the mask does not cover the newcomer until UpdateSupportedMessages runs.
void GameObject::AddComponentNoNotify(Component* component) {
  assert(component != nullptr);
  BumpObjectStructureVersion();
  m_Component.push_back(ComponentPair{component->GetCachedClassID(), component});
  component->SetGameObjectInternal(this);
}

// Detaches the component without destroying it; the caller still has to deal with the object
// itself.
void GameObject::RemoveComponentAtIndex(int index) {
  assert(index >= 0 && index < GetComponentCount());
  BumpObjectStructureVersion();
  Component* component = m_Component[static_cast<size_t>(index)].component;
  m_Component.erase(m_Component.begin() + index);
  if (component != nullptr) component->SetGameObjectInternal(nullptr);
  // The entry is already gone, so the message reaches the remaining components and carries the
  // pointer of the removed one.
  MessageData data = MessageData::Pointer(kClassIDComponent, component);
  SendMessageAny(Messages::kOnDidRemoveComponent, data);
  UpdateSupportedMessages();
}

// Compares addresses; null finds the first null entry, and -1 means no entry matches.
int GameObject::GetComponentIndex(const Component* component) const {
  for (size_t i = 0; i < m_Component.size(); ++i)
    if (m_Component[i].component == component) return static_cast<int>(i);
  return -1;
}

// Goes by the recorded class IDs, so it relies on them matching the real classes before the
// downcast.
Transform* GameObject::GetTransform() const {
  for (const ComponentPair& pair : m_Component)
    if (IsTransformClass(pair.classID)) return static_cast<Transform*>(pair.component);
  return nullptr;
}

uint32_t GameObject::CountDerivedComponents(int classID) const {
  uint32_t count = 0;
  for (const ComponentPair& pair : m_Component) count += IsDerivedFrom(pair.classID, classID) ? 1u : 0u;
  return count;
}

// Messages

void GameObject::SendMessageAny(const MessageIdentifier& message, MessageData& data) {
  const MessageHandlerTable* table = GetMessageHandlerTable();
  const int32_t index = message.messageIndex;
  if (table == nullptr || index < 0) return;
  const uint32_t* matrix = table->GetMatrixWords();
  const uint32_t classCount = static_cast<uint32_t>(table->GetClassCount());
  // The matrix has one row per message and one column per class, packed as bits. With 100 classes,
  // message 2 and class 5 give bit 205: word 6, bit 13.
  const size_t row = static_cast<size_t>(index) * classCount;
  // Handlers may add and remove components: the list and its size are read again for every entry.
  for (size_t k = 0; k < m_Component.size(); ++k) {
    // Copied by value, because a handler that changes the list may move its storage.
    const ComponentPair pair = m_Component[k];
    const uint32_t classID = static_cast<uint32_t>(pair.classID);
    // The unsigned cast turns a negative ID into a huge one, so this one test keeps both ends out
    // of the matrix.
    if (classID >= classCount) continue;
    const size_t bit = row + classID;
    if ((matrix[bit >> 5] >> (bit & 31)) & 1u) table->HandleMessage(pair.component, pair.classID, index, &data);
  }
}

// Asks the table for each component instead of reading the matrix, and stops at the first that
// accepts.
bool GameObject::WillHandleMessage(const MessageIdentifier& message) {
  const MessageHandlerTable* table = GetMessageHandlerTable();
  if (table == nullptr || message.messageIndex < 0) return false;
  for (size_t k = 0; k < m_Component.size(); ++k) {
    const ComponentPair pair = m_Component[k];
    if (table->WillHandleMessage(pair.component, pair.classID, message.messageIndex)) return true;
  }
  return false;
}

void GameObject::UpdateSupportedMessages() {
  const uint32_t previous = m_SupportedMessages;
  // Cleared before the early return, so an object being destroyed reports no messages and its
  // components get no change callback.
  m_SupportedMessages = 0;
  if (m_BeingDestroyed) return;
  uint32_t mask = 0;
  for (const ComponentPair& pair : m_Component)
    if (pair.component != nullptr) mask |= pair.component->GetSupportedMessages();
  // Stored before the callbacks, so a component that asks the game object from within one reads
  // the new mask.
  m_SupportedMessages = mask;
  if (mask == previous) return;
  for (size_t k = 0; k < m_Component.size(); ++k)
    if (Component* component = m_Component[k].component) component->SupportedMessagesDidChange(mask);
}

// Activation

bool GameObject::ComputeActive() {
  // Objects that belong to a file and were not instantiated (assets) are never active.
  const bool self = m_IsActive != 0 && !IsPersistent();
  // The object's own answer is final if it is a root or switched off. Otherwise the parent
  // decides, and asking it fills unknown caches up the chain: with the root on, the child off and
  // the grandchild on, the grandchild ends up 0.
  m_ActiveCache = self ? 1 : 0;
  Transform* transform = GetTransform();
  if (transform == nullptr || transform->GetParent() == nullptr ||
      transform->GetParent()->GetGameObjectPtr() == nullptr)
    return self;
  if (!self) return false;
  const bool parentActive = transform->GetParent()->GetGameObject().IsActive();
  m_ActiveCache = parentActive ? 1 : 0;
  return parentActive;
}

// Under an inactive parent this records the switch and walks, but the computed state stays off, so
// nothing is woken until the parent comes on.
void GameObject::Activate() {
  if (IsActive()) return;
  m_IsActive = 1;
  ActivateAwakeRecursively(0);
}

void GameObject::Deactivate(int mode) {
  // Already off, perhaps through a parent: clearing the switch is enough, and keeps the object off
  // when the parent returns.
  if (!IsActive()) {
    m_IsActive = 0;
    return;
  }
  m_IsActive = 0;
  ActivateAwakeRecursively(mode);
}

void GameObject::ActivateAwakeRecursively(int mode) {
  AwakeQueue queue;
  // The walk finishes first, so components wake when the states of the whole subtree are settled.
  ActivateAwakeRecursivelyInternal(mode, queue);
  // A component woken earlier in the queue may destroy a later one; the queue holds references.
  for (const PPtr<Component>& reference : queue.components)
    if (Object* component = reference.Resolve()) component->AfterLoad(kAfterLoadActivation);
}

void GameObject::ActivateAwakeRecursivelyInternal(int mode, AwakeQueue& queue) {
  // Component code called during the walk may switch this same object again; the nested walk is
  // refused.
  if (m_Activating) {
    ORVEX_LOG_ERROR_OBJECT("GameObject is already being activated or deactivated.", GetInstanceID());
    return;
  }
  m_Activating = 1;

  const uint8_t old = m_ActiveCache;
  // Forces IsActive to compute afresh. It also settles this object's cache before the children ask
  // for it.
  m_ActiveCache = kActiveUnknown;
  const bool now = IsActive();
  // An unknown old state counts as a change, so a first walk notifies the components. Old 0 and
  // still off is no change, yet the children are visited all the same.
  const bool changed = old == kActiveUnknown || (old != 0) != now;
  // Before any child or component hears of it: their code may ask again.
  if (changed) BumpObjectStructureVersion();

  for (size_t k = 0; k < m_Component.size(); ++k) {
    if (!IsTransformClass(m_Component[k].classID)) continue;
    Transform* transform = static_cast<Transform*>(m_Component[k].component);
    // Children come before the object's own components, so on deactivation a child's components
    // are switched off ahead of its parent's.
    for (int c = 0; c < transform->GetChildCount(); ++c)
      if (GameObject* child = transform->GetChild(c).GetGameObjectPtr()) child->ActivateAwakeRecursivelyInternal(mode, queue);
    break;
  }

  if (changed) {
    for (size_t k = 0; k < m_Component.size(); ++k) {
      Component* component = m_Component[k].component;
      if (component == nullptr) continue;
      if (now) {
        component->SetGameObjectInternal(this);
        queue.components.push_back(PPtr<Component>(component));
      } else {
        component->Deactivate(mode);
      }
    }
    if (now)
      UpdateActiveListMembership();
    else
      m_ActiveListNode.RemoveFromList();
  }
  m_Activating = 0;
}

// The switch itself stays as it is; the state derived from it and the parents is worked out again.
// An unknown cache needs no walk, since the next IsActive call computes it.
void GameObject::ReevaluateActivation() {
  if (m_ActiveCache != kActiveUnknown) ActivateAwakeRecursively(0);
}

void GameObject::UpdateActiveListMembership() {
  // Unlinking first lets a tag change move the object between the lists and keeps a repeated call
  // from linking it twice.
  m_ActiveListNode.RemoveFromList();
  if (!IsActive()) return;
  (m_Tag != 0 ? GetActiveTaggedGameObjects() : GetActiveUntaggedGameObjects()).push_back(m_ActiveListNode);
}

// Properties

void GameObject::SetLayer(uint32_t layer) {
  if (layer >= 32) {
    ORVEX_LOG_ERROR("A game object can only be in one layer. The layer needs to be in the range [0...31]");
    return;
  }
  m_Layer = layer;
  MessageData empty;
  SendMessageAny(Messages::kOnLayersChanged, empty);
}

void GameObject::SetTag(uint16_t tag) {
  m_Tag = tag;
  // The tag picks the list: going from 0 to 5 moves an active object from the untagged to the
  // tagged one.
  UpdateActiveListMembership();
  MessageData empty;
  SendMessageAny(Messages::kOnLayersChanged, empty);
}

void GameObject::CopyPropertiesForClone(GameObject& clone) const {
  clone.m_Layer = m_Layer;
  clone.m_Tag = m_Tag;
  clone.m_IsActive = m_IsActive;
  clone.m_Name = m_Name;
  // The clone may have another parent or not belong to a file, so the source's cached answer is
  // not taken over.
  clone.m_ActiveCache = kActiveUnknown;
}

// Life cycle

void GameObject::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // Reading fills the component list without notifying anyone, so the mask and the list membership
  // are derived here.
  UpdateSupportedMessages();
  UpdateActiveListMembership();
}

void GameObject::WillDestroyGameObject() {
  // Set before the components are told, so a mask update they trigger already sees the object as
  // dying.
  m_BeingDestroyed = 1;
  for (size_t k = 0; k < m_Component.size(); ++k)
    if (Component* component = m_Component[k].component) component->WillDestroyGameObject();
}

void GameObject::CheckConsistency() {
  Super::CheckConsistency();
  BumpObjectStructureVersion();
  char message[1024];
  const int self = GetInstanceID();

  // 1. Duplicate entries of one object (two null entries count as the same).
  for (size_t i = 0; i < m_Component.size(); ++i) {
    const int32_t id = InstanceIDOf(m_Component[i].component);
    for (size_t j = i + 1; j < m_Component.size();) {
      if (InstanceIDOf(m_Component[j].component) == id) {
        std::snprintf(message, sizeof(message),
                      "Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                      GetClassName(), GetName(), ClassIDToName(m_Component[i].classID));
        ORVEX_LOG_ERROR_OBJECT(message, self);
        // The first entry stays. j is not advanced, as the next entry has moved into its place:
        // IDs 7, 9, 7 become 7, 9.
        m_Component.erase(m_Component.begin() + static_cast<ptrdiff_t>(j));
      } else {
        ++j;
      }
    }
  }

  // 2. Entries naming nothing that can be loaded.
  for (size_t i = 0; i < m_Component.size();) {
    const int32_t id = InstanceIDOf(m_Component[i].component);
    if (IsObjectAvailable(id)) {
      ++i;
      continue;
    }
    const int classID = m_Component[i].classID;
    m_Component.erase(m_Component.begin() + static_cast<ptrdiff_t>(i));
    if (classID == 17) {
      UnloadObject(id);
    } else {
      std::snprintf(message, sizeof(message), "Component %s could not be loaded when loading game object. Cleaning up!",
                    ClassIDToName(classID));
      ORVEX_LOG_ERROR_OBJECT(message, self);
    }
  }

  // 3. The stored class IDs are only a cache of the components' own.
  for (ComponentPair& pair : m_Component)
    if (pair.component != nullptr) pair.classID = pair.component->GetCachedClassID();

  // 4. Back references.
  for (size_t i = 0; i < m_Component.size();) {
    // An entry pointing back here is kept and one pointing nowhere is adopted. A null entry, or
    // one that belongs to another game object, is dropped from the list but not destroyed.
    Component* component = m_Component[i].component;
    if (component != nullptr && component->GetGameObjectPtr() == this) {
      ++i;
      continue;
    }
    if (component != nullptr && component->GetGameObjectPtr() == nullptr) {
      component->SetGameObjectInternal(this);
      std::snprintf(message, sizeof(message), "Component (%s) has a broken GameObject reference. Fixing!",
                    component->GetClassName());
      ORVEX_LOG_ERROR_OBJECT(message, self);
      ++i;
      continue;
    }
    if (component != nullptr) component->SetHideFlags(61);
    std::snprintf(message, sizeof(message), "Failed to load component (%s)! Removing it!",
                  component != nullptr ? component->GetClassName() : ClassIDToName(m_Component[i].classID));
    ORVEX_LOG_ERROR_OBJECT(message, self);
    m_Component.erase(m_Component.begin() + static_cast<ptrdiff_t>(i));
  }

  // 5. Exactly one transform, first.
  int found = 0;
  // Counted before the merge, which removes the extras. A count of zero is reported by
  // EnsureUniqueTransform itself.
  for (const ComponentPair& pair : m_Component)
    if (pair.component != nullptr && IsTransformClass(pair.component->GetCachedClassID())) ++found;
  if (!EnsureUniqueTransform(false, false) && found > 1)
    ORVEX_LOG_ERROR_OBJECT(IsPersistent() ? "Prefab has multiple Transform components! Removing them automatically "
                                            "would not be safe."
                                          : "GameObject has multiple Transform components! Merged into single one.",
                           self);
}

// Returns true only if exactly one transform was there at the start; a successful merge or
// addition still returns false.
bool GameObject::EnsureUniqueTransform(bool keepAddedTransform, bool alsoPersistent) {
  dynamic_array<Transform*> transforms(kMemTempAlloc);
  for (const ComponentPair& pair : m_Component)
    if (pair.component != nullptr && IsTransformClass(pair.component->GetCachedClassID()))
      transforms.push_back(static_cast<Transform*>(pair.component));

  auto removeAndDestroy = [this](Transform* transform) {
    const int index = GetComponentIndex(transform);
    if (index >= 0) m_Component.erase(m_Component.begin() + index);
    // Unlinked from both sides before it is destroyed, so that its destruction does not find this
    // game object through it.
    transform->SetGameObjectInternal(nullptr);
    DestroySingleObject(transform);
  };

  Transform* survivor = transforms.empty() ? nullptr : transforms[0];
  bool mergedMixed = false;
  for (size_t i = 1; i < transforms.size(); ++i) {
    if (!alsoPersistent && IsPersistent()) return false;
    Transform* other = transforms[i];
    // Same class, or a mixed pair already merged: the survivor keeps its own local pose.
    if (other->GetCachedClassID() == survivor->GetCachedClassID() || mergedMixed) {
      MergeTransformInto(*other, *survivor, false);
      removeAndDestroy(other);
    } else {
      // For a mixed pair the rect transform wins, unless keepAddedTransform is set and it came
      // first; then the later plain one wins. The winner takes the loser's local pose.
      if (survivor->GetCachedClassID() == kClassIDRectTransform && !keepAddedTransform) {
        MergeTransformInto(*other, *survivor, true);
        removeAndDestroy(other);
      } else {
        MergeTransformInto(*survivor, *other, true);
        removeAndDestroy(survivor);
        survivor = other;
      }
      mergedMixed = true;
    }
  }

  if (survivor == nullptr) {
    ORVEX_LOG_ERROR_OBJECT("Transform component could not be found on game object. Adding one!", GetInstanceID());
    Component* added = AddComponent(*this, kClassIDTransform, nullptr, nullptr);
    // The result is cast only once it is found in the list.
    survivor = added != nullptr && GetComponentIndex(added) >= 0 ? static_cast<Transform*>(added) : nullptr;
  }

  if (survivor != nullptr) {
    const int index = GetComponentIndex(survivor);
    if (index > 0) {
      const ComponentPair pair = m_Component[static_cast<size_t>(index)];
      // Shifts the entries before the transform up by one, keeping their order: A, B, T becomes A,
      // A, B and then T, A, B. The pair is saved first because its slot is overwritten.
      std::copy_backward(m_Component.begin(), m_Component.begin() + index, m_Component.begin() + index + 1);
      m_Component[0] = pair;
    }
  }
  return transforms.size() == 1;
}

bool GameObject::AddMissingTransformAfterRead() {
  // An asset's game object is no part of a scene: nothing of it wakes into one, and its stored form stays.
  if (GetTransform() != nullptr || IsDestroying() || IsPersistent()) return false;
  ORVEX_LOG_ERROR_OBJECT("Transform component could not be found on game object. Adding one!", GetInstanceID());
  Component* added = AddComponentUnchecked(*this, kClassIDTransform, nullptr, nullptr);
  const int index = added != nullptr ? GetComponentIndex(added) : -1;
  if (index < 0) return false;
  // The same shift as in EnsureUniqueTransform: the new transform goes first and the others keep
  // their order.
  if (index > 0) {
    const ComponentPair pair = m_Component[static_cast<size_t>(index)];
    std::copy_backward(m_Component.begin(), m_Component.begin() + index, m_Component.begin() + index + 1);
    m_Component[0] = pair;
  }
  return true;
}

// A null entry is reported as ID 0, so the collector gets one call per entry.
void GameObject::CollectReferences(GenerateIDFunctor& collector) const {
  for (const ComponentPair& pair : m_Component)
    collector.GenerateInstanceID(pair.component != nullptr ? pair.component->GetInstanceID() : 0, 0);
}

// Works by comparing addresses and reads nothing from the object that is going away. A game object
// loses every matching entry; a component loses its back pointer, and a transform its child and
// parent links too.
void ForgetStructuralLinksTo(Object& holder, const Object& gone) {
  const int classID = holder.GetCachedClassID();
  if (classID == kClassIDGameObject) {
    GameObject::Container& components = static_cast<GameObject&>(holder).GetComponentContainerInternal();
    components.erase(std::remove_if(components.begin(), components.end(),
                                    [&](const ComponentPair& pair) { return pair.component == &gone; }),
                     components.end());
    return;
  }
  if (!IsDerivedFrom(classID, kClassIDComponent)) return;
  auto& component = static_cast<Component&>(holder);
  if (component.GetGameObjectPtr() == &gone) component.SetGameObjectInternal(nullptr);
  if (!IsDerivedFrom(classID, kClassIDTransform)) return;
  auto& transform = static_cast<Transform&>(holder);
  Transform::TransformComList& children = transform.GetChildrenInternal();
  children.erase(std::remove(children.begin(), children.end(), &gone), children.end());
  if (transform.GetParent() == &gone) transform.SetParentInternal(nullptr);
}
