#include "Runtime/Objects/ClassRegistration.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Text/Font.h"

namespace {

// The base column of Object.
constexpr int kClassIDNone = -1;
void RegisterClassStub_None() {}

template <class T>
Object* ProduceInstance(MemLabel label, CreationMode mode) {
  static_assert(alignof(T) <= 16);
  void* memory = AllocateWithLabel(sizeof(T), 16, label, 0, "", __LINE__);
  if (memory == nullptr) return nullptr;
  return new (memory) T(label, mode);
}

template <class T, bool Abstract>
constexpr ClassFactory FactoryOf() {
  if constexpr (Abstract)
    return nullptr;
  else
    return &ProduceInstance<T>;
}

#define ORVEX_CLASS_SIZE_Built(name) static_cast<int>(sizeof(name))
#define ORVEX_CLASS_SIZE_Pending(name) 0
#define ORVEX_CLASS_FACTORY_Built(name, abstract) FactoryOf<name, abstract>()
#define ORVEX_CLASS_FACTORY_Pending(name, abstract) nullptr

#define ORVEX_CLASS(id, name, base, abstract, flag, type) void RegisterClassStub_##name();
#include "Runtime/Objects/ClassIDs.inc"
#undef ORVEX_CLASS

#define ORVEX_CLASS(id, name, base, abstract, flag, type)                                            \
  void RegisterClassStub_##name() {                                                                  \
    if (kClassID##base != kClassIDNone && FindClassRecord(kClassID##base) == nullptr)                 \
      RegisterClassStub_##base();                                                                    \
    RegisterClass(id, kClassID##base, #name, ORVEX_CLASS_SIZE_##type(name),                          \
                  ORVEX_CLASS_FACTORY_##type(name, abstract), abstract, flag);                        \
  }
#include "Runtime/Objects/ClassIDs.inc"
#undef ORVEX_CLASS

// The classes with work of their own in the later phases.
struct ClassPhaseCallbacks {
  int classID;
  ClassCallback initialization;
  ClassCallback postInitialization;
  ClassCallback cleanup;
};
constexpr ClassPhaseCallbacks kClassPhaseCallbacks[] = {
    {kClassIDBehaviour, &CreateBehaviourManagers, nullptr, &DestroyBehaviourManagers},
};

void RegisterEngineClass(int classID, ClassCallback registration) {
  for (const ClassPhaseCallbacks& entry : kClassPhaseCallbacks)
    if (entry.classID == classID) {
      RegisterClassCallbacks(classID, registration, entry.initialization, entry.postInitialization, entry.cleanup);
      return;
    }
  RegisterClassCallbacks(classID, registration, nullptr, nullptr, nullptr);
}

}  // namespace

void RegisterEngineClassCallbacks() {
#define ORVEX_CLASS(id, name, base, abstract, flag, type) \
  if (id != kClassIDObject) RegisterEngineClass(id, &RegisterClassStub_##name);
#include "Runtime/Objects/ClassIDs.inc"
#undef ORVEX_CLASS
}
