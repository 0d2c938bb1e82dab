#pragma once
// A text carried as an asset, and the base of shaders: "m_Script" (the text) and "m_PathName". Stored
// after the name as "m_Script" then "m_PathName", each a string aligned after it.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Objects/NamedObject.h"

class TextAsset : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDTextAsset;
  static constexpr uint32_t kScriptMetaFlags = 0x4000001;
  static constexpr uint32_t kPathNameMetaFlags = 1;

  TextAsset(MemLabel label, CreationMode mode);
  ~TextAsset() override;

  int GetClassID() const override { return kClassIDTextAsset; }

  // Replaces the text only; the flag is for derived classes. Always true.
  virtual bool SetScript(const EngineString& text, bool flag);
  virtual bool SetScript(const EngineString& text) { return SetScript(text, false); }
  virtual EngineString GetParsedName() const { return EngineString(); }
  const EngineString& GetScript() const { return m_Script; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  EngineString m_PathName;
  EngineString m_Script;
};

template <class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_Script, "m_Script", kScriptMetaFlags);
  transfer.Align();
  transfer.Transfer(m_PathName, "m_PathName", kPathNameMetaFlags);
  transfer.Align();
}
