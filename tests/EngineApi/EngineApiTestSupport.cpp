/*
 * Starts the scripting runtime once for the test process and gives tests short ways to find
 * classes, inflate generic methods, box values, read heap totals and put a managed exception into
 * words. Class lookups and the scoped manager go through the start-up first, so a test can begin
 * with either. Failed lookups are recorded as test failures and come back as null, so the test
 * body carries on.
 */
#include "EngineApiTestSupport.h"

#include <gc/gc.h>

#include "BuildPaths.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "TravikApi.h"
#include "vm/Exception.h"
#include "vm/GenericMethod.h"
#include "vm/MetadataCache.h"

namespace engine_api_test {

void EnsureStarted() {
  // The static's initialiser runs on the first call only; later calls test the remembered result,
  // so a failed start fails each of them without another attempt.
  static const bool started = [] {
    static const char* const argv[] = {"engine_api_tests"};
    return InitializeTravik(build_paths::kManagedDataDir, build_paths::kManagedDataDir, 1, argv);
  }();
  ASSERT_TRUE(started);
}

ScopedScriptingManager::ScopedScriptingManager() {
  EnsureStarted();
  if (GetMessageHandlerTable() == nullptr) GameObject::InitializeMessageIdentifiers();
  void* memory = AllocateWithLabel(sizeof(MonoManager), 16, kMemBaseObject, 0, "", __LINE__);
  m_Manager = new (memory) MonoManager(kMemBaseObject, CreationMode::Register);
  m_Manager->AllocateInstanceID();
  // The assembly name has to be in the list before AfterLoad, which works on the manager as filled
  // in here.
  m_Manager->m_AssemblyNames.push_back(EngineString("OrvexEngine.dll"));
  m_Manager->AfterLoad(0);
}

ScopedScriptingManager::~ScopedScriptingManager() {
  DestroySingleObject(m_Manager);
  CleanupCoreScriptingClasses();
}

TravikClass* Class(const char* namespaceName, const char* name) {
  EnsureStarted();
  // Only the exact namespace "System" selects mscorlib; a nested one such as "System.Collections"
  // is looked up in OrvexEngine, so use ClassIn for it.
  const bool core = std::string(namespaceName) == "System";
  const TravikAssemblyDefinition* assembly = travik_domain_assembly_open(ScriptingDomainGet(), core ? "mscorlib" : "OrvexEngine");
  TravikClass* klass = assembly != nullptr ? ScriptingClassFromName(travik_assembly_get_image(assembly), namespaceName, name) : nullptr;
  EXPECT_NE(nullptr, klass) << namespaceName << "." << name;
  return klass;
}

TravikClass* ClassIn(const char* assemblyName, const char* namespaceName, const char* name) {
  EnsureStarted();
  const TravikAssemblyDefinition* assembly = travik_domain_assembly_open(ScriptingDomainGet(), assemblyName);
  TravikClass* klass = assembly != nullptr ? ScriptingClassFromName(travik_assembly_get_image(assembly), namespaceName, name) : nullptr;
  EXPECT_NE(nullptr, klass) << assemblyName << ": " << namespaceName << "." << name;
  return klass;
}

const MethodInfo* GenericInstance(TravikClass* owner, const char* name, int parameters, TravikClass* argument) {
  void* iterator = nullptr;
  while (const MethodInfo* method = travik_class_get_methods(owner, &iterator)) {
    // Bit 0 marks a generic method. Parameter types are not compared, so of two generic overloads
    // with the same name and count the first one listed wins.
    if (std::string(method->name) != name || (method->bits & 1) == 0 || method->parameterCount != parameters) continue;
    const TravikType* type = travik_class_get_type(argument);
    return travik::vm::GenericMethod::GetMethod(
        travik::vm::MetadataCache::GetGenericMethod(method, nullptr, travik::vm::MetadataCache::GetGenericInst(&type, 1)));
  }
  ADD_FAILURE() << owner->name << "::" << name << " has no generic form with " << parameters << " parameters";
  return nullptr;
}

TravikObject* Box(TravikClass* klass, const void* value) { return ScriptingValueBox(klass, const_cast<void*>(value)); }

HeapState HeapState::Now() {
  HeapState state;
  MemoryManager& manager = GetMemoryManager();
  for (int i = 0; i < manager.GetAllocatorCount(); ++i) {
    state.counts.push_back(manager.GetAllocatorAt(i)->GetNumberOfAllocations());
    state.bytes.push_back(manager.GetAllocatorAt(i)->GetAllocatedMemorySize());
  }
  // The fallback allocator lies outside the indexed ones, so its figures are the last entry of
  // both vectors.
  state.counts.push_back(manager.GetFallbackAllocator()->GetNumberOfAllocations());
  state.bytes.push_back(manager.GetFallbackAllocator()->GetAllocatedMemorySize());
  // This total doesn't drop when garbage is collected, so it also shows allocations already
  // reclaimed, which the live counts above miss.
  state.collectorTotal = GC_get_total_bytes();
  return state;
}

std::string Describe(const TravikException* exception) {
  const TravikClass* klass = exception->klass;
  std::string text = std::string(klass->namespaceName) + "." + klass->name;
  const std::string message = travik::vm::Exception::GetMessageUtf8(exception);
  // Without a message the text is the class name alone, as in "System.IndexOutOfRangeException",
  // with no trailing colon.
  if (!message.empty()) text += ": " + message;
  return text;
}

}  // namespace engine_api_test
