/*
 * Implements the flagged setter, which replaces the text unconditionally, and defines the virtual
 * transfer functions for the class.
 */
#include "Runtime/Shaders/Assets/TextAsset.h"

#include "Runtime/Objects/ObjectTransferEntries.h"

TextAsset::TextAsset(MemLabel label, CreationMode mode) : NamedObject(label, mode) {}

TextAsset::~TextAsset() = default;

bool TextAsset::SetScript(const EngineString& text, bool flag) {
  (void)flag;
  m_Script = text;
  return true;
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(TextAsset)
