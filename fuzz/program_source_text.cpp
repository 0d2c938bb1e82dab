// GPU program source text as shaders store it: the text before the first NUL names the define whose
// "#ifdef" blocks are taken out, the rest is the source. The blocks and the rest never hold more than the
// source, a block never reads past it, and the name test agrees with its definition.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/GfxDevice/GpuProgram.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string define(input.substr(0, split == std::string_view::npos ? 0 : std::min<size_t>(split, 64)));
  const std::string_view sourceText = split == std::string_view::npos ? input : input.substr(split + 1);
  // A copy of exactly the source's bytes, so that a read past its end is seen by the address sanitizer.
  const std::vector<char> source(sourceText.begin(), sourceText.end());
  EngineString rest;
  const EngineString blocks = ExtractIfdefBlocks(define.c_str(), source.data(), source.size(), &rest);
  FUZZ_CHECK(blocks.size() + rest.size() <= source.size());
  if (std::string_view(source.data(), source.size()).find("#ifdef " + define) == std::string_view::npos)
    FUZZ_CHECK(blocks.empty() && rest.size() == source.size());
  const EngineString again = ExtractIfdefBlocks(define.c_str(), source.data(), source.size(), nullptr);
  FUZZ_CHECK(again == blocks);

  const int32_t arraySize = size > 0 ? static_cast<int8_t>(data[0]) : 1;
  bool endsWithZero = false;
  const bool isArray = IsArrayUniformName(source.data(), source.size(), arraySize, &endsWithZero);
  const bool expectedZero =
      source.size() >= 4 && std::memcmp(source.data() + source.size() - 3, "[0]", 3) == 0;
  FUZZ_CHECK(endsWithZero == expectedZero);
  FUZZ_CHECK(isArray == (expectedZero || arraySize > 1));
  return 0;
}
