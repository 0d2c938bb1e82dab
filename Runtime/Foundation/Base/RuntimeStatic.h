#pragma once
// Holder of a lazily created engine singleton: one static holder per singleton type. The holder is
// constant-initialised, so it is usable from any other static initialiser.
#include <cstddef>
#include <cstdint>
#include <new>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"

enum RuntimeStaticMode : int {
  kRuntimeStaticCreateNow = 0,         // created by Initialize itself
  kRuntimeStaticCreateAtStartup = 1,   // created by the registered initialiser
  kRuntimeStaticCreateOnFirstUse = 2,  // created by the first Get
};

class RuntimeStaticBase : public NonCopyable {
 public:
  static constexpr size_t kMaxNameLength = 31;

  // Names are for memory statistics only.
  const char* GetAreaName() const { return m_AreaName; }
  const char* GetObjectName() const { return m_ObjectName; }
  MemLabel GetLabel() const { return m_Label; }
  size_t GetAlignment() const { return m_Alignment; }

 protected:
  constexpr RuntimeStaticBase(MemLabel label, size_t alignment) : m_Label(label), m_Alignment(alignment) {}
  ~RuntimeStaticBase() = default;

  // Copies the names and registers (create or nothing, destroy, order, this) with the registry.
  void SetUpAndRegister(const char* areaName, const char* objectName, RuntimeStaticMode mode, int32_t order,
                        StaticInitFunction create, StaticInitFunction destroy, void* holder,
                        StaticInitRegistry& registry);
  // In the holder's label. Defined with the memory manager, above this folder (Memory/RuntimeStaticMemory.cpp).
  void* AllocateInstance(size_t size, size_t alignment) const;
  void FreeInstance(void* p) const;

  void* m_Instance = nullptr;
  MemLabel m_Label;
  size_t m_Alignment;
  char m_AreaName[kMaxNameLength + 1] = {};
  char m_ObjectName[kMaxNameLength + 1] = {};
};

// Not thread-safe: the first Get of a first-use singleton must not race another.
template <class T>
class RuntimeStatic : public RuntimeStaticBase {
 public:
  explicit constexpr RuntimeStatic(MemLabel label, size_t alignment = alignof(T))
      : RuntimeStaticBase(label, alignment) {}

  void Initialize(const char* areaName, const char* objectName, RuntimeStaticMode mode, int32_t order,
                  StaticInitRegistry& registry = GetStaticInitRegistry()) {
    SetUpAndRegister(areaName, objectName, mode, order, &CreateCallback, &DestroyCallback, this, registry);
  }

  // The instance, created on the first call. Null only when memory ran out (already reported).
  T* Get() {
    if (m_Instance == nullptr) Create();
    return static_cast<T*>(m_Instance);
  }
  T* GetIfCreated() const { return static_cast<T*>(m_Instance); }

  void Create() {
    if (m_Instance != nullptr) return;
    const size_t alignment = m_Alignment > alignof(T) ? m_Alignment : alignof(T);
    void* p = AllocateInstance(sizeof(T), alignment);
    if (p != nullptr) m_Instance = new (p) T();
  }
  // Also the reset path: a later Get creates a fresh instance.
  void Destroy() {
    if (m_Instance == nullptr) return;
    T* instance = static_cast<T*>(m_Instance);
    m_Instance = nullptr;
    instance->~T();
    FreeInstance(instance);
  }

 private:
  static void CreateCallback(void* holder) { static_cast<RuntimeStatic*>(holder)->Create(); }
  static void DestroyCallback(void* holder) { static_cast<RuntimeStatic*>(holder)->Destroy(); }
};
