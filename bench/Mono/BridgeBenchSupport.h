#pragma once
// The benchmarks on the bridge tests' metadata set start the runtime on its folder and load its three
// assemblies (with the UI's, for the benchmarks of UI scripts) through a scripting manager of their own, as
// the bridge tests do.
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/Object.h"

// The program name is the runtime's only argument; it must outlive the runtime.
inline MonoManager* StartBridgeScripting(const char* dataFolder, const char* const* programName,
                                         bool withUIAssembly = false) {
  InitializeTravik(dataFolder, dataFolder, 1, programName);
  auto* manager = NewObjectWithLabel<MonoManager>(kMemBaseObject, __FILE__, __LINE__, kMemBaseObject, CreationMode::Register);
  manager->AllocateInstanceID();
  manager->m_AssemblyNames.push_back(EngineString("OrvexEngine.dll"));
  if (withUIAssembly) manager->m_AssemblyNames.push_back(EngineString("OrvexEngine.UI.dll"));
  for (const char* name : {"BridgeEngine.dll", "BridgeScripts.dll"}) manager->m_AssemblyNames.push_back(EngineString(name));
  manager->AfterLoad(0);
  return manager;
}
