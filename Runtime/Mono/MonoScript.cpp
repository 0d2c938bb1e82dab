/*
 * Ties a script asset to its managed class and keeps the scripting manager's list of known
 * scripts. Names set by Init or read from a file are resolved in Rebuild, which swaps in the
 * shared MonoScriptCache that GetClass and GetScriptType answer from. Look-ups walk a sorted copy
 * of the known IDs, load each script as needed and test it. The list is read and changed here
 * under one lock, which is not held while scripts are resolved.
 */
#include "Runtime/Mono/MonoScript.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/InstanceIDMap.h"

namespace {

// The known scripts are entered from the reading thread (scripts made there) and from the main thread.
Mutex& KnownScriptsLock() {
  static Mutex* mutex = new Mutex();
  return *mutex;
}

// The known scripts' IDs in ascending order, copied under the lock so that resolving (which may load)
// runs without it.
dynamic_array<int32_t> KnownScriptIDs() {
  dynamic_array<int32_t> ids(kMemTempAlloc);
  ScriptingManager* manager = GetScriptingManagerPtr();
  if (manager == nullptr) return ids;
  Mutex::AutoLock lock(KnownScriptsLock());
  for (const PPtr<MonoScript>& script : manager->m_Scripts) ids.push_back(script.GetInstanceID());
  // The order decides which script wins when several match: with IDs 40 and 12 both fitting,
  // FindKnownScript returns 12.
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Takes the lock itself, so it must be called without it. The entry is searched again by ID
// because positions may have shifted since the IDs were copied.
void ForgetScript(int32_t instanceID) {
  ScriptingManager* manager = GetScriptingManagerPtr();
  if (manager == nullptr) return;
  Mutex::AutoLock lock(KnownScriptsLock());
  auto& scripts = manager->m_Scripts;
  for (size_t i = 0; i < scripts.size(); ++i)
    if (scripts[i].GetInstanceID() == instanceID) {
      scripts.erase(scripts.begin() + i);
      return;
    }
}

// Runs on a copy of the IDs, so ForgetScript can erase from the real list during the loop, and Get
// can load a script that registers itself.
template <class Matches>
MonoScript* FindKnownScript(Matches matches) {
  for (int32_t id : KnownScriptIDs()) {
    MonoScript* script = PPtr<MonoScript>(id).Get();
    if (script == nullptr) {
      ForgetScript(id);
      continue;
    }
    if (matches(*script)) return script;
  }
  return nullptr;
}

}  // namespace

MonoScript::MonoScript(MemLabel label, CreationMode mode) : TextAsset(label, mode) {}

MonoScript::~MonoScript() {
  // A script destroyed without the release step (a failed load) still lets its cache go.
  if (m_ScriptCache != nullptr) m_ScriptCache->Release();
}

void MonoScript::ReleaseBeforeDestroy() {
  if (m_ScriptCache != nullptr) {
    m_ScriptCache->Release();
    // Cleared so that the destructor does not release the same reference a second time.
    m_ScriptCache = nullptr;
  }
  Super::ReleaseBeforeDestroy();
}

void MonoScript::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  if ((mode & 2) == 0) Rebuild();
}

void MonoScript::Init(const EngineString& script, const char* className, const char* namespaceName,
                      const char* assemblyName, bool isEditorScript) {
  SetScriptText(script);
  m_ClassName = className != nullptr ? className : "";
  m_Namespace = namespaceName != nullptr ? namespaceName : "";
  m_AssemblyName = assemblyName != nullptr ? assemblyName : "";
  m_IsEditorScript = isEditorScript;
  m_PropertiesHash = Hash128();
  RegisterMonoScript(*this);
}

void MonoScript::InitFromClass(ScriptingClassPtr klass) {
  const char* image = ScriptingClassGetAssemblyName(klass);
  const EngineString assembly = AppendPathExtension(image != nullptr ? image : "", "dll");
  Init(EngineString(), ScriptingClassGetName(klass), ScriptingClassGetNamespace(klass), assembly.c_str(), false);
  // Has to be set before AfterLoad runs, since Rebuild falls back on it when the look-up by names
  // fails.
  m_MadeForClass = klass;
}

void MonoScript::Rebuild() {
  ScriptingClassPtr klass = FindScriptingClassInAssembly(m_AssemblyName.c_str(), m_Namespace.c_str(), m_ClassName.c_str());
  // Otherwise every managed AddComponent of such a class would find no script for it and make another.
  // A script whose names were changed since does not keep it.
  if (klass == nullptr && m_MadeForClass != nullptr) {
    const char* name = ScriptingClassGetName(m_MadeForClass);
    const char* namespaceName = ScriptingClassGetNamespace(m_MadeForClass);
    if (m_ClassName == (name != nullptr ? name : "") && m_Namespace == (namespaceName != nullptr ? namespaceName : ""))
      klass = m_MadeForClass;
  }
  MonoScriptCache* old = m_ScriptCache;
  // The new cache is taken before the old one is released. If both are the same record and this
  // script is its last user, the opposite order would destroy it and build it again.
  m_ScriptCache = AcquireScriptCache(klass, m_IsEditorScript, this);
  if (old != nullptr) old->Release();
}

ScriptingClassPtr MonoScript::GetClass() const { return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr; }

int32_t MonoScript::GetScriptType() const { return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptType() : -1; }

EngineString MonoScript::GetFullClassName() const {
  if (m_Namespace.empty()) return m_ClassName;
  EngineString name(m_Namespace);
  name += '.';
  name += m_ClassName;
  return name;
}

void MonoScript::UpgradeAssemblyIdentifier() {
  // For example "CSharp" becomes "Assembly - CSharp.dll" and keeps its namespace, while the two
  // special identifiers also replace the namespace.
  if (m_AssemblyName == "Orvex Engine Special") {
    m_AssemblyName = "OrvexEngine.dll";
    m_Namespace = "OrvexEngine";
  } else if (m_AssemblyName == "Orvex Editor Special") {
    m_AssemblyName = "OrvexEditor.dll";
    m_Namespace = "OrvexEditor";
  } else {
    EngineString name("Assembly - ");
    name += m_AssemblyName;
    name += ".dll";
    m_AssemblyName = name;
  }
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(MonoScript)

// Known scripts.

void RegisterMonoScript(MonoScript& script) {
  ScriptingManager* manager = GetScriptingManagerPtr();
  if (manager == nullptr) return;
  Mutex::AutoLock lock(KnownScriptsLock());
  auto& scripts = manager->m_Scripts;
  const int32_t id = script.GetInstanceID();
  // The list read from the global managers file comes in file order, so it is searched, not bisected.
  for (const PPtr<MonoScript>& entry : scripts)
    if (entry.GetInstanceID() == id) return;
  scripts.push_back(PPtr<MonoScript>(id));
}

MonoScript* FindMonoScriptForClass(ScriptingClassPtr klass) {
  // A script without a cache has a null class, so a null argument would otherwise match it.
  if (klass == nullptr) return nullptr;
  return FindKnownScript([klass](MonoScript& script) { return script.GetClass() == klass; });
}

MonoScript* FindMonoScriptByClassName(const char* name) {
  if (name == nullptr) return nullptr;
  return FindKnownScript([name](MonoScript& script) { return script.m_ClassName == name; });
}

MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass) {
  if (klass == nullptr) return nullptr;
  Object* made = ProduceObject(kClassIDMonoScript, 0, kMemBaseObject, CreationMode::Register);
  if (made == nullptr) return nullptr;
  auto* script = static_cast<MonoScript*>(made);
  // The order matters: InitFromClass sets the names and the class that Rebuild needs and enters
  // the script in the known list. Mode 4 lacks bit 2, so AfterLoad then builds the cache.
  script->Reset();
  script->InitFromClass(klass);
  script->AfterLoad(4);
  return script;
}
