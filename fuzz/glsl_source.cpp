// GLSL program texts as shaders carry them: the split into stages and the patches each stage gets
// before it is compiled (precision statement, vendor definition, the cube-LOD rename). The first byte
// picks the options, the rest is the text. Every stage is built from bytes of the text alone, the
// statement lands right after the leading directives, and the rename keeps the length.
#include <cstdint>
#include <string>
#include <string_view>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/GfxDevice/GLES/GlslProgramGLES.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  const GlslStageTextsGLES stages = SplitGlslStages(text.data(), text.size());
  for (const EngineString* stage : {&stages.vertex, &stages.fragment, &stages.geometry, &stages.hull, &stages.domain})
    FUZZ_CHECK(stage->size() <= text.size());

  GlslPrepareOptionsGLES options;
  options.level = (flags & 1) != 0 ? 2 : 13;
  options.highPrecisionFragment = (flags & 2) != 0;
  options.adreno = (flags & 4) != 0;
  options.fixTextureCubeLodEXT = true;
  const std::string_view view(text);
  const size_t header = GlslHeaderLength(view);
  FUZZ_CHECK(header <= view.size());

  bool rewrote = false;
  const EngineString plain = PrepareGlslFragmentSource(view, options, false, &rewrote);
  FUZZ_CHECK(!rewrote);
  if (options.level == 13) {
    FUZZ_CHECK(plain.view() == view);
  } else {
    FUZZ_CHECK(plain.view().substr(0, header) == view.substr(0, header));
    FUZZ_CHECK(plain.size() >= view.size());
  }
  const EngineString fixed = PrepareGlslFragmentSource(view, options, true, &rewrote);
  FUZZ_CHECK(fixed.size() == plain.size());
  if (!rewrote) FUZZ_CHECK(fixed.view() == plain.view());
  const EngineString vertex = PrepareGlslVertexSource(view, options);
  FUZZ_CHECK(vertex.view().substr(0, header) == view.substr(0, header));
  return 0;
}
