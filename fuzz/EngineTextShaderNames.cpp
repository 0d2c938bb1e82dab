// The shader names scripts hand the engine, checked on the engine text target's input: property names
// (Shader.PropertyToID and the by-name material calls), keyword names and keyword lists (a material's
// EnableKeyword and its stored keywords), and shader names looked up through the rename table
// (Shader.Find).
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"

void CheckShaderNames(std::string_view bytes) {
  InitializePropertyNameRegistry();
  // A managed string reaches these as a C string: up to its first NUL.
  const std::string name(bytes.substr(0, bytes.find('\0')));
  const int32_t id = GetPropertyNameID(name.c_str());
  FUZZ_CHECK(id != -1);
  FUZZ_CHECK(GetPropertyNameID(name.c_str()) == id);
  FastPropertyName record;
  record.Init(name.c_str());
  FUZZ_CHECK(record.index == id);
  if (record.IsBuiltinVector()) FUZZ_CHECK(std::strcmp(GetBuiltinVectorName(record.BuiltinIndex()), name.c_str()) == 0);

  const int keyword = GetShaderKeywordIndex(name);
  FUZZ_CHECK(keyword >= 0 && keyword < 128);
  if (keyword < 127) FUZZ_CHECK(name == GetShaderKeywordName(keyword));
  // A keyword list read, written and read again names the same set.
  ShaderKeywordSet set;
  SetShaderKeywordsFromString(bytes, set);
  EngineString text;
  ShaderKeywordSetToString(set, text);
  ShaderKeywordSet again;
  SetShaderKeywordsFromString(text.view(), again);
  FUZZ_CHECK(again == set);

  if (const char* renamed = GetRenamedShaderName(name)) FUZZ_CHECK(std::strlen(renamed) > 0 && !name.empty());
}
