#pragma once
// A script asset: which managed class of which assembly a script component runs, its execution order
// and the hash of its serialized properties.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Objects/NamedObject.h"

// Registered as a TextAsset; until that class is built the C++ base is NamedObject, and the transfer names
// NamedObject directly because a script's data never carried the text asset's fields.
class MonoScript : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDMonoScript;
  static constexpr int kSerializedVersion = 4;
  // The meta flags of the five fields before "m_IsEditorScript".
  static constexpr uint32_t kScriptFieldMetaFlags = 0x10;

  MonoScript(MemLabel label, CreationMode mode);
  ~MonoScript() override;

  int GetClassID() const override { return kClassIDMonoScript; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  int32_t m_ExecutionOrder = 0;
  Hash128 m_PropertiesHash;
  EngineString m_ClassName;
  EngineString m_Namespace;
  EngineString m_AssemblyName;
  bool m_IsEditorScript = false;

 private:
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
