#pragma once
// The base of assets that carry a serialized name (textures, meshes, materials, clips, fonts and the
// rest). The name is a SharedConstString: names equal to a common string cost no memory.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/SharedConstString.h"
#include "Runtime/Objects/EditorExtension.h"

class NamedObject : public EditorExtension {
 public:
  using Super = EditorExtension;
  static constexpr int kStaticClassID = kClassIDNamedObject;
  // The meta flags of the "m_Name" field.
  static constexpr uint32_t kNameMetaFlags = 1;

  NamedObject(MemLabel label, CreationMode mode);
  ~NamedObject() override;

  int GetClassID() const override { return kClassIDNamedObject; }
  // Never null; the empty string when unnamed.
  const char* GetName() const override { return m_Name.c_str(); }
  // Text equal to the current name changes nothing; other text is stored under the object's own label.
  void SetName(const char* name) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  // "m_Name" as a "string", aligned after. A name read back is stored under label String.
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

 private:
  SharedConstString m_Name;
};

template <class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  if constexpr (requires { transfer.ReadSharedString(m_Name, kMemString); }) {
    // The streamed readers put the stored bytes straight into the name.
    transfer.ReadSharedString(m_Name, kMemString);
  } else if constexpr (TransferFunction::IsReading()) {
    EngineString name;
    transfer.Transfer(name, "m_Name", kNameMetaFlags);
    m_Name.assign(name.c_str(), kMemString);
  } else {
    EngineString name(m_Name.c_str());
    transfer.Transfer(name, "m_Name", kNameMetaFlags);
  }
  transfer.Align();
}
