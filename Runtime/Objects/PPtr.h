#pragma once
// A persistent reference to an object. In memory it is the target's instance ID (0 = null); resolving it
// finds the object in the instance-ID map or, for an object of a serialized file, has the persistent
// manager load it.
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"

// Resolves the ID at instanceID: null for 0, the mapped object, else ReadObjectByInstanceID.
Object* ResolvePPtr(const int32_t* instanceID);

template <class T>
class PPtr {
 public:
  // Transfers treat the type as an object reference (Runtime/Serialize/TransferTraits.h).
  static constexpr bool kIsObjectReference = true;

  PPtr() = default;
  explicit PPtr(int32_t instanceID) : m_InstanceID(instanceID) {}
  PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}  // NOLINT: implicit

  int32_t GetInstanceID() const { return m_InstanceID; }
  void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }

  Object* Resolve() const { return ResolvePPtr(&m_InstanceID); }
  // The target as a T, or null when it is missing or of a class that does not derive from T.
  T* Get() const {
    Object* object = Resolve();
    if constexpr (std::is_same_v<T, Object>) {
      return object;
    } else {
      return object != nullptr && IsDerivedFrom(object->GetCachedClassID(), T::kStaticClassID)
                 ? static_cast<T*>(object)
                 : nullptr;
    }
  }

  bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }

  // "PPtr<" + the referenced class's registered name + ">"; built on first use, after registration.
  static const char* GetTypeString() {
    static const TypeName name;
    return name.text;
  }

 private:
  struct TypeName {
    TypeName() { std::snprintf(text, sizeof(text), "PPtr<%s>", ClassIDToName(T::kStaticClassID)); }
    char text[128];
  };

  int32_t m_InstanceID = 0;
};
