#include "Runtime/Mono/RuntimeInitializeOnLoadManager.h"

#include <vector>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/ManagerContext.h"

namespace {

// The start-up's single load of the first scene (the scene manager's kLoadSceneFirst).
constexpr int kFirstSceneLoadMode = 2;

template <class T>
bool InRange(int32_t index, const dynamic_array<T>& array) {
  return index >= 0 && static_cast<size_t>(index) < array.size();
}

}  // namespace

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemLabel label, CreationMode mode)
    : GlobalGameManager(label, mode),
      m_AssemblyNames(label),
      m_NamespaceNames(label),
      m_ClassInfos(label),
      m_ClassMethodInfos(label),
      m_BeforeOrvexMethodExecutionOrders(label),
      m_AfterOrvexMethodExecutionOrders(label),
      m_BeforeMethodExecutionOrders(label),
      m_AfterMethodExecutionOrders(label) {}

RuntimeInitializeOnLoadManager::~RuntimeInitializeOnLoadManager() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(RuntimeInitializeOnLoadManager)

void RuntimeInitializeOnLoadManager::InitializeClass() {
  GetGlobalCallbacks().BeforeSceneAwakeCallbacks.Register(&ExecuteBeforeSceneLoadMethods);
  GetGlobalCallbacks().AfterSceneAwakeCallbacks.Register(&ExecuteAfterSceneLoadMethods);
}

void RuntimeInitializeOnLoadManager::CleanupClass() {
  GetGlobalCallbacks().BeforeSceneAwakeCallbacks.Unregister(&ExecuteBeforeSceneLoadMethods);
  GetGlobalCallbacks().AfterSceneAwakeCallbacks.Unregister(&ExecuteAfterSceneLoadMethods);
}

void RuntimeInitializeOnLoadManager::ExecuteBeforeSceneLoadMethods(int, void*, int loadMode) {
  if (loadMode != kFirstSceneLoadMode) return;
  RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr();
  if (manager == nullptr) return;
  manager->ExecuteMethods(manager->m_BeforeOrvexMethodExecutionOrders);
  manager->ExecuteMethods(manager->m_BeforeMethodExecutionOrders);
}

void RuntimeInitializeOnLoadManager::ExecuteAfterSceneLoadMethods(int, void*, int loadMode) {
  if (loadMode != kFirstSceneLoadMode) return;
  RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManagerPtr();
  if (manager == nullptr) return;
  manager->ExecuteMethods(manager->m_AfterOrvexMethodExecutionOrders);
  manager->ExecuteMethods(manager->m_AfterMethodExecutionOrders);
}

bool RuntimeInitializeOnLoadManager::ResolveMethodName(int32_t methodIndex, RuntimeInitializeMethodName& name) const {
  // The build writes consistent indices, but the file is outside input: an entry that points outside an
  // array is skipped rather than read past.
  if (!InRange(methodIndex, m_ClassMethodInfos)) {
    ORVEX_LOG_ERROR(FormatString("Run-on-load method index %d is out of range (%d methods)", methodIndex,
                                 static_cast<int>(m_ClassMethodInfos.size())).c_str());
    return false;
  }
  const RuntimeInitializeMethodInfo& method = m_ClassMethodInfos[static_cast<size_t>(methodIndex)];
  if (!InRange(method.m_ClassIndex, m_ClassInfos)) {
    ORVEX_LOG_ERROR(FormatString("Run-on-load method %s: class index %d is out of range (%d classes)",
                                 method.m_MethodName.c_str(), method.m_ClassIndex,
                                 static_cast<int>(m_ClassInfos.size())).c_str());
    return false;
  }
  const RuntimeInitializeClassInfo& klass = m_ClassInfos[static_cast<size_t>(method.m_ClassIndex)];
  if (!InRange(klass.m_AssemblyNameIndex, m_AssemblyNames) || !InRange(klass.m_NamespaceIndex, m_NamespaceNames)) {
    ORVEX_LOG_ERROR(FormatString("Run-on-load class %s: assembly index %d or namespace index %d is out of range",
                                 klass.m_ClassName.c_str(), klass.m_AssemblyNameIndex, klass.m_NamespaceIndex).c_str());
    return false;
  }
  name.assembly = m_AssemblyNames[static_cast<size_t>(klass.m_AssemblyNameIndex)].c_str();
  name.namespaceName = m_NamespaceNames[static_cast<size_t>(klass.m_NamespaceIndex)].c_str();
  name.className = klass.m_ClassName.c_str();
  name.methodName = method.m_MethodName.c_str();
  return true;
}

void RuntimeInitializeOnLoadManager::ExecuteMethods(const dynamic_array<int32_t>& order) {
  // A method may load further data, which may replace or destroy this manager: the names of every entry
  // are copied first, and only the copies are read while the methods run.
  struct Entry {
    EngineString assembly, namespaceName, className, methodName;
  };
  std::vector<Entry> entries;
  entries.reserve(order.size());
  for (int32_t index : order) {
    RuntimeInitializeMethodName name;
    if (ResolveMethodName(index, name))
      entries.push_back({EngineString(name.assembly), EngineString(name.namespaceName), EngineString(name.className),
                         EngineString(name.methodName)});
  }
  // Without a scripting manager no script assembly is open: there is nothing to find or call.
  if (GetScriptingManagerPtr() == nullptr) return;
  for (const Entry& entry : entries) {
    ScriptingClassPtr klass =
        FindScriptingClassInAssembly(entry.assembly.c_str(), entry.namespaceName.c_str(), entry.className.c_str());
    if (klass == nullptr) continue;
    ScriptingMethodPtr method = ScriptingClassFindMethod(klass, entry.methodName.c_str(), -1);
    if (method == nullptr) continue;
    ScriptingInvocation invocation(method);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);  // an exception is logged by the invocation; the next entry runs
  }
}

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr() {
  return ManagerOfClass<RuntimeInitializeOnLoadManager>(kManagerSlotRuntimeInitializeOnLoadManager);
}
