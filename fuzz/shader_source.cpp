// Shader texts through the shader-language parser, as a shader asset's source reaches it: whatever the
// bytes, the parse returns a tree or null without crashing, leaking or ending the process; null always
// comes with a parse error, and the scanner on its own ends on the same bytes. A tree then goes on
// through the runtime construction and its post-load step on the null device.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"
#include "Runtime/Shaders/Language/ShaderErrors.h"
#include "Runtime/Shaders/Language/ShaderParser.h"
#include "Runtime/Shaders/Language/ShaderScanner.h"
#include "Runtime/Shaders/Runtime/ShaderBuilder.h"
#include "Runtime/Shaders/Runtime/ShaderHost.h"

namespace {
// A shader asset without sub-program data: every stored program reference is reported missing.
class FuzzShaderHost : public Shadeform::ShaderHost {
 public:
  const char* GetShaderName() const override { return "fuzz"; }
  int32_t GetInstanceID() const override { return 0; }
  bool IsPersistent() const override { return true; }
  bool GetSubProgramData(uint32_t, const uint8_t**, size_t*) const override { return false; }
  void QueueForRecheck() override {}
  void QueueForDefault() override {}
};
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  // The keyword limit's report would flood the console on every run that passes it.
  SetConsoleHook([](int, const char*, va_list) { return 0; });
  // OpenGL ES 2 keeps the sub-programs whose description names "gles ".
  GraphicsCaps& caps = GetGraphicsCaps();
  caps.platformNames[0] = "gles ";
  caps.platformNameCount = 1;
  caps.supportsRenderTextures = true;
  caps.npotRenderTextureSupport = 2;
  SetGfxDevice(new NullGfxDevice());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Fresh tables per input, as after a shader-system start-up: a run's registrations stay its own.
  DestroyShaderKeywordTable();
  CreateShaderKeywordTable();
  DestroyShaderTagRegistry();
  CreateShaderTagRegistry();
  ClearLogMessageOnceSet();

  const char* text = size != 0 ? reinterpret_cast<const char*>(data) : "";
  ShaderErrors errors;
  Shadeform::ParserShader* shader = ParseShaderSource(text, size, 8, errors);
  if (shader == nullptr) {
    bool parseError = false;
    for (const ShaderError& e : errors)
      if (!e.warning && std::strncmp(e.message.c_str(), "Parse error: ", 13) == 0) parseError = true;
    FUZZ_CHECK(parseError);
  }
  if (shader != nullptr && !errors.HasErrors()) {
    FuzzShaderHost host;
    dynamic_array<int32_t> dependencies(kMemShader);
    Shadeform::RuntimeShader* runtime = Shadeform::BuildRuntimeShader(*shader, &dependencies, false, errors, &host);
    if (!runtime->subShaders.empty()) {
      runtime->PostLoad();
      FUZZ_CHECK(runtime->activeSubShader >= 0 &&
                 static_cast<size_t>(runtime->activeSubShader) < runtime->subShaders.size());
    }
    DeleteObjectWithLabel(runtime, kMemShader);
  }
  DeleteParserShader(shader);

  // The scanner alone reaches the end of the same bytes, and stays there.
  StackAllocator texts(32768, kMemShader, "fuzz token texts");
  SetShaderTokenTextAllocator(&texts);
  ScanShaderBegin(text, size);
  size_t tokens = 0;
  for (;;) {
    const int kind = ScanShaderToken();
    if (kind == 0) break;
    if (GetShaderTokenValueKind(kind) == kShaderTokenText) FreeShaderTokenText(gShaderTokenValue.text);
    FUZZ_CHECK(++tokens <= size);
  }
  FUZZ_CHECK(ScanShaderToken() == 0);
  ScanShaderEnd();
  SetShaderTokenTextAllocator(nullptr);
  return 0;
}
