#pragma once
// The base of everything that lives on a game object. It links to its owner, forwards naming and
// messaging to it, and declares the four notifications a game object sends its components.
#include <cstdint>
#include <type_traits>

#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/PPtr.h"

class GameObject;
class GenerateIDFunctor;
struct MessageIdentifier;
struct MessageData;

// Transfer flag: structural links (a game object's components, a component's game object, a
// transform's children and parent) are left out; cloning rebuilds them itself.
constexpr uint32_t kTransferFlagNoStructuralLinks = 0x4000;
// Transfer flag: references are resolved without starting a load.
constexpr uint32_t kTransferFlagResolveWithoutLoad = 1u << 23;
// The meta flags of the structural reference fields.
constexpr uint32_t kStructuralReferenceMetaFlags = 0x10041;

namespace transfer_detail {

template <class TransferFunction>
uint32_t Flags(TransferFunction& transfer) {
  if constexpr (requires { transfer.GetFlags(); })
    return static_cast<uint32_t>(transfer.GetFlags());
  else
    return 0;
}

// Readers and the remapper in its writing mode hand back references that direct-pointer fields must
// turn into objects again.
template <class TransferFunction>
constexpr bool StoresReferencesBack() {
  return TransferFunction::IsReading() || std::is_same_v<TransferFunction, ReferenceRemapper>;
}

// Whether this run hands references back: a remapper that only visits them (a reachability walk)
// leaves direct pointers alone, so resolving them again would be wasted lookups.
template <class TransferFunction>
bool HandsReferencesBack(TransferFunction& transfer) {
  if constexpr (std::is_same_v<TransferFunction, ReferenceRemapper>)
    return transfer.StoresBack();
  else
    return StoresReferencesBack<TransferFunction>();
}

template <class T, class TransferFunction>
T* ResolvePointer(TransferFunction& transfer, const PPtr<T>& reference) {
  const bool withoutLoad = TransferFunction::IsReading() && (Flags(transfer) & kTransferFlagResolveWithoutLoad) != 0;
  Object* object = ResolveReferenceForTransfer(reference.GetInstanceID(), withoutLoad);
  if (object == nullptr || !IsDerivedFrom(object->GetCachedClassID(), T::kStaticClassID)) return nullptr;
  return static_cast<T*>(object);
}

// A field that holds a direct pointer in memory and a reference on disk.
template <class T, class TransferFunction>
void TransferPointer(TransferFunction& transfer, T*& pointer, const char* name, uint32_t metaFlags) {
  PPtr<T> reference(pointer);
  transfer.Transfer(reference, name, metaFlags);
  if constexpr (StoresReferencesBack<TransferFunction>())
    if (HandsReferencesBack(transfer)) pointer = ResolvePointer(transfer, reference);
}

}  // namespace transfer_detail

class Component : public EditorExtension {
 public:
  using Super = EditorExtension;
  static constexpr int kStaticClassID = kClassIDComponent;

  Component(MemLabel label, CreationMode mode) : EditorExtension(label, mode) {}
  ~Component() override;

  void CheckConsistency() override;
  // The game object's name when attached, else the class name.
  const char* GetName() const override;
  void SetName(const char* name) override;
  int GetClassID() const override { return kClassIDComponent; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // The four notifications of a game object to its components.
  virtual uint32_t GetSupportedMessages() { return 0; }
  virtual void SupportedMessagesDidChange(uint32_t mask) { (void)mask; }
  virtual void WillDestroyGameObject() {}
  virtual void Deactivate(int mode) { (void)mode; }

  GameObject* GetGameObjectPtr() const { return m_GameObject; }
  GameObject& GetGameObject() const { return *m_GameObject; }
  bool IsAttached() const { return m_GameObject != nullptr; }
  // The reachability collector's fast path: the game object is reported (instance ID 0 when not
  // attached).
  void CollectReferences(GenerateIDFunctor& collector) const;
  // Only the game object's component list keeps this consistent.
  void SetGameObjectInternal(GameObject* gameObject) {
    m_GameObject = gameObject;
    GameObjectDidChange();
  }
  // After SetGameObjectInternal, for a component that keeps its game object elsewhere too.
  virtual void GameObjectDidChange() {}

  // To the game object's components; nothing when unattached.
  void SendMessageAny(const MessageIdentifier& message, MessageData& data);

 private:
  GameObject* m_GameObject = nullptr;
};

template <class TransferFunction>
void Component::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  if ((transfer_detail::Flags(transfer) & kTransferFlagNoStructuralLinks) == 0)
    transfer_detail::TransferPointer(transfer, m_GameObject, "m_GameObject", kStructuralReferenceMetaFlags);
}
