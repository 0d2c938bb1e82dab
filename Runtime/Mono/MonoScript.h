#pragma once
// A script asset: which managed class of which assembly a script component runs, its execution order
// and the hash of its serialized properties. It holds the shared method cache of its class, rebuilt
// whenever the script is read or made.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Objects/TextAsset.h"

class MonoScriptCache;

// The transfer names NamedObject directly: a script's data never carries the text asset's fields.
class MonoScript : public TextAsset {
 public:
  using Super = TextAsset;
  static constexpr int kStaticClassID = kClassIDMonoScript;
  static constexpr int kSerializedVersion = 4;
  // The meta flags of the five fields before "m_IsEditorScript".
  static constexpr uint32_t kScriptFieldMetaFlags = 0x10;

  MonoScript(MemLabel label, CreationMode mode);
  ~MonoScript() override;

  int GetClassID() const override { return kClassIDMonoScript; }
  // Releases the cache.
  void ReleaseBeforeDestroy() override;
  // The base's step, then Rebuild unless the mode has bit 2 (the reading thread rebuilt it already).
  void AfterLoad(int mode) override;
  void AfterLoadThreaded() override { Rebuild(); }
  const EngineString& GetScriptClassName() const override { return m_ClassName; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  // Sets the text and the four names, zeroes the properties hash and enters the script into the
  // scripting manager's known scripts.
  void Init(const EngineString& script, const char* className, const char* namespaceName, const char* assemblyName,
            bool isEditorScript);
  // From a class: no text, its names, its image name with "dll" as extension; the script stays bound to
  // that class.
  void InitFromClass(ScriptingClassPtr klass);
  // Finds the class by the three names and takes the cache of it (the "ClassNotFound" one when missing).
  // A script made from a class whose assembly the scripting manager does not list keeps that class.
  void Rebuild();

  ScriptingClassPtr GetClass() const;
  // -1 without a cache.
  int32_t GetScriptType() const;
  MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
  // The class name, after the namespace and a dot when there is one.
  EngineString GetFullClassName() const;

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  int32_t m_ExecutionOrder = 0;
  Hash128 m_PropertiesHash;
  EngineString m_ClassName;
  EngineString m_Namespace;
  EngineString m_AssemblyName;
  bool m_IsEditorScript = false;

 private:
  // Set by InitFromClass: such a script is found by its class, which a look-up by name may not reach.
  ScriptingClassPtr m_MadeForClass = nullptr;
  MonoScriptCache* m_ScriptCache = nullptr;

  // Layouts up to version 1 named the assembly by an identifier; the two engine assemblies had special
  // ones, user assemblies were named after it.
  void UpgradeAssemblyIdentifier();
};

template <class TransferFunction>
void MonoScript::Transfer(TransferFunction& transfer) {
  NamedObject::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", kScriptFieldMetaFlags);
  transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", kScriptFieldMetaFlags);
  transfer.Transfer(m_ClassName, "m_ClassName", kScriptFieldMetaFlags);
  transfer.Align();
  transfer.Transfer(m_Namespace, "m_Namespace", kScriptFieldMetaFlags);
  transfer.Align();
  transfer.Transfer(m_AssemblyName, "m_AssemblyName", kScriptFieldMetaFlags);
  transfer.Align();
  transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", 1);
  if constexpr (TransferFunction::IsReading()) {
    if (transfer.IsStoredVersionAtMost(1)) {
      transfer.Transfer(m_AssemblyName, "m_AssemblyIdentifier");
      transfer.Align();
      // Without a stored identifier the name is not an identifier and stays as it is.
      if (transfer.DidReadLastField()) UpgradeAssemblyIdentifier();
    }
  }
}

// The scripting manager's known scripts: an ordered set of instance IDs, locked, since scripts made on
// the reading thread enter it too.
void RegisterMonoScript(MonoScript& script);
// The first known script (in instance-ID order) whose class is the class, or whose class name is the
// name (namespaces not compared); IDs that no longer resolve are dropped on the way.
MonoScript* FindMonoScriptForClass(ScriptingClassPtr klass);
MonoScript* FindMonoScriptByClassName(const char* name);
// A script made at run time for a class that has none; its after-load builds its cache.
MonoScript* CreateMonoScriptForClass(ScriptingClassPtr klass);
