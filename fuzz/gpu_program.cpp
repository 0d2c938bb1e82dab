// Binary GPU program data as shaders store it. A rejected input yields null; an accepted one gives a
// program whose code came from inside the input and whose channel table and masks agree. The runtime
// shaders' decoding of the same bytes accepts exactly what the reader accepts, and builds a variant.
#include <cstdint>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Shaders/Runtime/GpuProgramBlob.h"
#include "Runtime/Shaders/Runtime/SubProgramData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A copy of exactly size bytes, so that a read past the end is seen by the address sanitizer.
  const std::vector<uint8_t> bytes(data, data + size);
  const uint8_t* begin = bytes.data();
  const uint8_t* end = begin + bytes.size();
  const int32_t type = ReadGpuProgramBlobType(begin, end);
  BinaryGpuProgram* program = ReadGpuProgramBlob(begin, end);
  Shadeform::ParserSubProgram* decoded = Shadeform::DecodeSubProgram(begin, end);
  FUZZ_CHECK((decoded != nullptr) == (program != nullptr));
  if (decoded != nullptr) {
    dynamic_array<int32_t> used(kMemShader);
    SubProgram* sub = Shadeform::CreateSubProgram(*decoded, &used, nullptr);
    DeleteObjectWithLabel(sub, kMemShader);
    DeleteObjectWithLabel(decoded, kMemShader);
  }
  if (program == nullptr) return 0;
  FUZZ_CHECK(program->programType == type);
  FUZZ_CHECK(program->code.size() <= size);
  for (int target = 0; target < kVertexComponentCount; ++target) {
    const bool bound = (program->channels.targetMask >> target) & 1;
    const int source = program->channels.sourceForTarget[target];
    FUZZ_CHECK(bound == (source != -1));
    if (bound) FUZZ_CHECK(source >= 0 && source < kShaderChannelCount && ((program->channels.sourceMask >> source) & 1));
  }
  FUZZ_CHECK((program->channels.sourceMask >> kShaderChannelCount) == 0);
  DeleteObjectWithLabel(program, kMemShader);
  return 0;
}
