#pragma once
// Objects of any class ID for tests: most engine classes have no C++ type yet, so a test object stands
// in for one by answering its class ID. Objects made here are entered in the map with a runtime ID.
#include <new>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/Object.h"

template <int ClassID, class Base = EditorExtension>
class TestObjectOfClass : public Base {
 public:
  using Base::Base;
  static constexpr int kStaticClassID = ClassID;
  int GetClassID() const override { return ClassID; }
};

template <class T>
T* NewRegisteredObject(MemLabel label = kMemBaseObject) {
  // As the class registration allocates: at least 16, more where the class asks for it.
  void* memory = AllocateWithLabel(sizeof(T), alignof(T) > 16 ? alignof(T) : 16, label, 0, "", __LINE__);
  T* object = new (memory) T(label, CreationMode::Register);
  object->AllocateInstanceID();
  return object;
}

// Destroys what a test made, even when the test fails half-way.
class ScopedObjects {
 public:
  ~ScopedObjects() {
    for (Object* object : m_Objects) DestroySingleObject(object);
  }
  template <class T>
  T* Add(T* object) {
    m_Objects.push_back(object);
    return object;
  }
  // For objects the test destroys itself.
  void Forget(Object* object) {
    for (Object*& entry : m_Objects)
      if (entry == object) entry = nullptr;
  }

 private:
  std::vector<Object*> m_Objects;
};
