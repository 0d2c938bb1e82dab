#include "Runtime/Objects/TextAsset.h"

TextAsset::TextAsset(MemLabel label, CreationMode mode) : NamedObject(label, mode) {}

TextAsset::~TextAsset() = default;

bool TextAsset::SetScript(const EngineString& script, bool) {
  m_Script = script;
  return true;
}

const EngineString& TextAsset::GetScriptClassName() const {
  // Made on first use and kept for the rest of the run, so callers may hold the reference.
  static const EngineString* empty = new EngineString();
  return *empty;
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(TextAsset)
