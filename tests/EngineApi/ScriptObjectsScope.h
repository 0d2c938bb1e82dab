#pragma once
// Destroys, at the end of its scope, the script records (MonoScript objects) made during it: adding a
// component of a managed behaviour class makes the class's record, which nothing else frees in a test
// process.
#include <set>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/Object.h"

class ScriptObjectsScope {
 public:
  ScriptObjectsScope() : m_Before(Ids()) {}
  ~ScriptObjectsScope() {
    dynamic_array<Object*> scripts;
    Object::FindObjectsOfType(kClassIDMonoScript, scripts, false);
    for (Object* script : scripts)
      if (m_Before.count(script->GetInstanceID()) == 0) DestroySingleObject(script);
  }
  ScriptObjectsScope(const ScriptObjectsScope&) = delete;
  ScriptObjectsScope& operator=(const ScriptObjectsScope&) = delete;

 private:
  static std::set<int32_t> Ids() {
    dynamic_array<Object*> scripts;
    Object::FindObjectsOfType(kClassIDMonoScript, scripts, false);
    std::set<int32_t> ids;
    for (Object* script : scripts) ids.insert(script->GetInstanceID());
    return ids;
  }
  std::set<int32_t> m_Before;
};
