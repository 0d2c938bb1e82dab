// The shader-language parser against its own scanner over the same bytes: the corpus of Content/Shaders
// (the texts that parse), repeated to 4 MB, parsed text by text into trees and deleted again, against
// the scanner alone reading every token of the same texts. The ratio is what the grammar's actions and
// the tree cost on top of tokenizing; both report MB/s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../Common/RatioReporter.h"
#include "BuildPaths.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Shaders/Language/ShaderErrors.h"
#include "Runtime/Shaders/Language/ShaderParser.h"
#include "Runtime/Shaders/Language/ShaderScanner.h"
#include "ShaderLanguageBench.h"

namespace {

constexpr size_t kTotalBytes = 4u << 20;
std::vector<std::string> gTexts;  // the corpus texts, repeated in turn until they add up to 4 MB
size_t gBytes = 0;

void LoadCorpus() {
  std::vector<std::string> corpus;
  for (const auto& entry : std::filesystem::directory_iterator(build_paths::kShaderCorpusDir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    ShaderErrors errors;
    const std::string text = bytes.str();
    Shadeform::ParserShader* shader = ParseShaderSource(text.data(), text.size(), 8, errors);
    // A text that fails stops at its error: it would measure less than its bytes.
    if (shader != nullptr) corpus.push_back(text);
    DeleteParserShader(shader);
  }
  if (corpus.empty()) {
    std::fprintf(stderr, "no shader corpus in %s\n", build_paths::kShaderCorpusDir);
    std::abort();
  }
  for (size_t i = 0; gBytes < kTotalBytes; ++i) {
    gTexts.push_back(corpus[i % corpus.size()]);
    gBytes += gTexts.back().size();
  }
}

void Parse(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& text : gTexts) {
      ShaderErrors errors;
      Shadeform::ParserShader* shader = ParseShaderSource(text.data(), text.size(), 8, errors);
      benchmark::DoNotOptimize(shader);
      DeleteParserShader(shader);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(gBytes));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gBytes));
}

void Scan(benchmark::State& state) {
  StackAllocator texts(32768, kMemShader, "bench token texts");
  SetShaderTokenTextAllocator(&texts);
  for (auto _ : state) {
    for (const std::string& text : gTexts) {
      ScanShaderBegin(text.data(), text.size());
      int tokens = 0;
      while (const int kind = ScanShaderToken()) {
        if (GetShaderTokenValueKind(kind) == kShaderTokenText) FreeShaderTokenText(gShaderTokenValue.text);
        ++tokens;
      }
      ScanShaderEnd();
      benchmark::DoNotOptimize(tokens);
    }
  }
  SetShaderTokenTextAllocator(nullptr);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(gBytes));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gBytes));
}

}  // namespace

void RegisterShaderLanguageBenchmarks(int repetition) {
  if (repetition == 0) LoadCorpus();
  benchmark::RegisterBenchmark("shaderlang/parse", Parse)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("shaderlang/scan", Scan)->Unit(benchmark::kMillisecond);
}

void PrintShaderLanguageRatios(const RatioReporter& reporter) {
  const double parse = reporter.NsPerItem("shaderlang/parse", "", 1);
  const double scan = reporter.NsPerItem("shaderlang/scan", "", 1);
  if (parse > 0 && scan > 0)
    std::printf("Shader texts, %.1f MB: parse %.1f MB/s, scanner alone %.1f MB/s\n", gBytes / 1048576.0,
                1e3 / parse, 1e3 / scan);
  PrintRatioSpreadLine(reporter, "Parse of the shader corpus vs the scanner alone (aim: at most 2.5)", "shaderlang/parse",
                       "shaderlang/scan");
}
