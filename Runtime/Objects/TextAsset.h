#pragma once
// An asset that carries a text or a block of raw bytes (zero bytes included), with a path name kept
// beside it. Script assets and shaders derive from it: it lives with the object model so that both
// the scripting bridge and the shader assets stand on one class.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Objects/NamedObject.h"

class TextAsset : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDTextAsset;
  // "m_Script" is stored with these meta flags, "m_PathName" with 1.
  static constexpr uint32_t kScriptMetaFlags = 0x4000001;

  TextAsset(MemLabel label, CreationMode mode);
  ~TextAsset() override;

  int GetClassID() const override { return kClassIDTextAsset; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Stores the text; the flag is part of the operation's shape and not used here.
  virtual bool SetScript(const EngineString& script, bool unused);
  virtual void SetScriptText(const EngineString& script) { SetScript(script, false); }
  // Shaders parse the text they are given and answer whether it was taken.
  virtual bool SetScript(const EngineString& script) { return SetScript(script, false); }
  // The name a derived asset reads out of its text (a shader's declared name); empty for plain text.
  virtual EngineString GetParsedName() const { return EngineString(); }
  // Empty for a plain text asset; script assets answer their class name.
  virtual const EngineString& GetScriptClassName() const;

  const EngineString& GetScript() const { return m_Script; }
  const EngineString& GetPathName() const { return m_PathName; }
  void SetPathName(const EngineString& path) { m_PathName = path; }

 protected:
  // Script assets store the base's name but not the text, so they transfer the named object directly.
  template <class TransferFunction>
  void TransferTextFields(TransferFunction& transfer);

 protected:
  EngineString m_Script;
  EngineString m_PathName;
};

template <class TransferFunction>
void TextAsset::TransferTextFields(TransferFunction& transfer) {
  transfer.Transfer(m_Script, "m_Script", kScriptMetaFlags);
  transfer.Align();
  transfer.Transfer(m_PathName, "m_PathName", 1);
  transfer.Align();
}

template <class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  TransferTextFields(transfer);
}
