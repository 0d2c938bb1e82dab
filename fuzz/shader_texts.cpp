// Keyword and tag texts as stored materials carry them: the keyword text ("m_ShaderKeywords"), a NUL,
// then tag names and values one a line. Keywords must survive the round trip through the stored form;
// every tag must read back as its text, up to ASCII letter case.
#include <cstdarg>
#include <cstdint>
#include <string_view>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  // The keyword limit's report would flood the console on every run that passes it.
  SetConsoleHook([](int, const char*, va_list) { return 0; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Fresh tables per input, as after a shader-system start-up: a run's registrations stay its own.
  DestroyShaderKeywordTable();
  CreateShaderKeywordTable();
  DestroyShaderTagRegistry();
  CreateShaderTagRegistry();
  ClearLogMessageOnceSet();

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string_view keywords = input.substr(0, split);
  const std::string_view tags = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  ShaderKeywordSet set;
  SetShaderKeywordsFromString(keywords, set);
  EngineString stored;
  ShaderKeywordSetToString(set, stored);
  FUZZ_CHECK(set.IsEmpty() == stored.empty());
  ShaderKeywordSet again;
  SetShaderKeywordsFromString(stored.view(), again);
  FUZZ_CHECK(again == set);
  for (int i = 0; i < kMaxShaderKeywords; ++i)
    if (set.IsEnabled(i)) FUZZ_CHECK(*GetShaderKeywordName(i) != '\0');

  size_t start = 0;
  while (start <= tags.size() && !tags.empty()) {
    size_t end = tags.find('\n', start);
    if (end == std::string_view::npos) end = tags.size();
    const std::string_view text = tags.substr(start, end - start);
    const int32_t id = GetShaderTagID(text);
    FUZZ_CHECK(id >= 0);
    FUZZ_CHECK(GetShaderTagID(text) == id);
    FUZZ_CHECK(CompareCaseInsensitive(GetShaderTagName(id).view(), text) == 0);
    start = end + 1;
  }
  return 0;
}
