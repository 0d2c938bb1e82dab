#pragma once
// The static script methods the build marked to run once at start-up, before or after the first scene's
// objects are woken. The manager holds names only (assemblies, namespaces, classes, methods) and four
// ordered lists of method indices; when the first scene loads it finds each method by name and calls it.
// Main thread only.
#include <cstdint>
#include <type_traits>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/GameManager.h"

class ReferenceRemapper;

struct RuntimeInitializeClassInfo {
  // Two indices, an empty name, two more ints and the flag padded to four bytes: stored counts are refused
  // when fewer bytes than this per record are left.
  static constexpr uint64_t kMinimumStreamedSize = 4 + 4 + 4 + 4 + 4 + 4;
  static const char* GetTypeString() { return "ClassInfo"; }

  int32_t m_AssemblyNameIndex = 0;
  int32_t m_NamespaceIndex = 0;
  EngineString m_ClassName;
  int32_t m_NumOfMethods = 0;
  int32_t m_MethodIndex = 0;
  bool m_IsOrvexClass = false;

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
    transfer.Transfer(m_ClassName, "m_ClassName");
    transfer.Align();
    transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
    transfer.Transfer(m_MethodIndex, "m_MethodIndex");
    transfer.Transfer(m_IsOrvexClass, "m_IsOrvexClass");
    transfer.Align();
  }
};

struct RuntimeInitializeMethodInfo {
  static constexpr uint64_t kMinimumStreamedSize = 4 + 4 + 4;
  static const char* GetTypeString() { return "ClassMethodInfo"; }

  int32_t m_ClassIndex = 0;
  EngineString m_MethodName;
  int32_t m_OrderNumber = 0;

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_ClassIndex, "m_ClassIndex");
    transfer.Transfer(m_MethodName, "m_MethodName");
    transfer.Align();
    transfer.Transfer(m_OrderNumber, "m_OrderNumber");
  }
};

// What one listed entry names, once its indices have been checked against their arrays.
struct RuntimeInitializeMethodName {
  const char* assembly;
  const char* namespaceName;
  const char* className;
  const char* methodName;
};

class RuntimeInitializeOnLoadManager : public GlobalGameManager {
 public:
  using Super = GlobalGameManager;
  static constexpr int kStaticClassID = kClassIDRuntimeInitializeOnLoadManager;
  static constexpr int kSerializedVersion = 1;

  RuntimeInitializeOnLoadManager(MemLabel label, CreationMode mode);
  ~RuntimeInitializeOnLoadManager() override;

  int GetClassID() const override { return kClassIDRuntimeInitializeOnLoadManager; }
  bool HasNoObjectReferences() const override { return true; }
  // Joins (and leaves) the scene-load callbacks that run the lists.
  static void InitializeClass();
  static void CleanupClass();

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // The scene-load callbacks: act only for the start-up's first scene, on the manager of slot 19.
  static void ExecuteBeforeSceneLoadMethods(int sceneHandle, void* loadData, int loadMode);
  static void ExecuteAfterSceneLoadMethods(int sceneHandle, void* loadData, int loadMode);

  // Runs the listed methods in order, from a copy of the list.
  void ExecuteMethods(const dynamic_array<int32_t>& order);
  // The names behind one index of m_ClassMethodInfos; false, with an error logged, when the index or one
  // of the indices it leads to lies outside its array.
  bool ResolveMethodName(int32_t methodIndex, RuntimeInitializeMethodName& name) const;

  dynamic_array<EngineString> m_AssemblyNames;
  dynamic_array<EngineString> m_NamespaceNames;
  dynamic_array<RuntimeInitializeClassInfo> m_ClassInfos;
  dynamic_array<RuntimeInitializeMethodInfo> m_ClassMethodInfos;
  dynamic_array<int32_t> m_BeforeOrvexMethodExecutionOrders;
  dynamic_array<int32_t> m_AfterOrvexMethodExecutionOrders;
  dynamic_array<int32_t> m_BeforeMethodExecutionOrders;
  dynamic_array<int32_t> m_AfterMethodExecutionOrders;
};

// The manager in slot 19, or null.
RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr();

template <class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  if constexpr (std::is_same_v<TransferFunction, ReferenceRemapper>) return;
  transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
  transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
  transfer.Align();
  transfer.Transfer(m_ClassInfos, "m_ClassInfos");
  transfer.Align();
  transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
  transfer.Align();
  transfer.Transfer(m_BeforeOrvexMethodExecutionOrders, "m_BeforeOrvexMethodExecutionOrders");
  transfer.Transfer(m_AfterOrvexMethodExecutionOrders, "m_AfterOrvexMethodExecutionOrders");
  transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
  transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
  transfer.Align();
}
