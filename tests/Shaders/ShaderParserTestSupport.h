#pragma once
// Shared by the shader-language tests: a parse with its error list, and the scanner's tokens of a text
// in the one-line form the Python tokenizer prints.
#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Shaders/Language/ShaderErrors.h"
#include "Runtime/Shaders/Language/ShaderParser.h"
#include "Runtime/Shaders/Language/ShaderScanner.h"
#include "Shaders/ShaderParserDump.h"

namespace shader_parser_tests {

// The renderer code the tests parse for: OpenGL ES 2, whose sub-programs are chosen by the
// capabilities' platform names.
inline constexpr int32_t kTestPlatform = 8;

// The capabilities' platform names for the tests' parses, restored afterwards.
class PlatformNamesScope {
 public:
  explicit PlatformNamesScope(std::vector<const char*> names) {
    GraphicsCaps& caps = GetGraphicsCaps();
    m_Count = caps.platformNameCount;
    for (int i = 0; i < kGraphicsCapsMaxPlatformNames; ++i) m_Names[i] = caps.platformNames[i];
    caps.platformNameCount = static_cast<int32_t>(names.size());
    for (int i = 0; i < kGraphicsCapsMaxPlatformNames; ++i)
      caps.platformNames[i] = i < static_cast<int>(names.size()) ? names[i] : nullptr;
  }
  ~PlatformNamesScope() {
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.platformNameCount = m_Count;
    for (int i = 0; i < kGraphicsCapsMaxPlatformNames; ++i) caps.platformNames[i] = m_Names[i];
  }

 private:
  int32_t m_Count;
  const char* m_Names[kGraphicsCapsMaxPlatformNames];
};

struct ParseResult {
  Shadeform::ParserShader* shader = nullptr;
  ShaderErrors errors;
  ParseResult() = default;
  ParseResult(ParseResult&& other) noexcept : shader(other.shader), errors(std::move(other.errors)) { other.shader = nullptr; }
  ~ParseResult() { DeleteParserShader(shader); }
  std::string Dump() const { return shader_dump::Dump(shader, errors); }
};

inline ParseResult Parse(const std::string& text, int32_t platform = kTestPlatform) {
  PlatformNamesScope names({"gles "});
  ParseResult result;
  result.shader = ParseShaderSource(text.data(), text.size(), platform, result.errors);
  return result;
}

// "line KIND value" per token, up to and including the end; values as the dump writes them.
inline std::string ScanTokens(const std::string& text) {
  StackAllocator texts(32768, kMemShader, "scanner test texts");
  SetShaderTokenTextAllocator(&texts);
  ScanShaderBegin(text.data(), text.size());
  std::string out;
  for (;;) {
    const int kind = ScanShaderToken();
    out += std::to_string(GetShaderScanLine()) + " " + GetShaderTokenName(kind);
    switch (GetShaderTokenValueKind(kind)) {
      case kShaderTokenText:
        out += " " + shader_dump::Escape(gShaderTokenValue.text, std::strlen(gShaderTokenValue.text));
        FreeShaderTokenText(gShaderTokenValue.text);
        break;
      case kShaderTokenNumber: out += " " + shader_dump::Number(gShaderTokenValue.number); break;
      case kShaderTokenInteger: out += " " + std::to_string(gShaderTokenValue.integer); break;
      default:
        if (kind > 0 && kind < 256) out += " " + std::to_string(kind);
        break;
    }
    out += "\n";
    if (kind == 0) break;
  }
  ScanShaderEnd();
  SetShaderTokenTextAllocator(nullptr);
  return out;
}

}  // namespace shader_parser_tests
