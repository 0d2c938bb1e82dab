// The engine assembly's JSON reader against jsoncpp on the same 100 KB text of analytics-like events
// (objects of strings, integers, doubles, booleans and lists), in the same run (aim: at most 3x: ours
// builds managed objects and boxes every number).
#include <benchmark/benchmark.h>
#include <json/json.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

#include "BuildPaths.h"
#include "OrvexEngine.h"
#include "RatioReporter.h"
#include "gc/GCHandle.h"
#include "gc/GarbageCollector.h"
#include "utils/StartupCallbacks.h"
#include "vm/Class.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/String.h"

namespace {

std::string gText;
TravikString* gManagedText = nullptr;

std::string MakeText(size_t size) {
  std::mt19937 random(84);
  std::string text = "{\"events\":[";
  for (int i = 0; text.size() < size; ++i) {
    if (i > 0) text += ",";
    text += "{\"name\":\"event_" + std::to_string(random() % 1000) + "\",\"ts\":" + std::to_string(1700000000000ull + random()) +
            ",\"value\":" + std::to_string(random() % 100000) + "." + std::to_string(random() % 1000) +
            ",\"ok\":" + (random() % 2 ? "true" : "false") + ",\"tags\":[\"a\",\"b\\u00e9\",\"c\\n\"],\"level\":" +
            std::to_string(random() % 50) + "}";
  }
  return text + "]}";
}

void OursTryParse(benchmark::State& state) {
  for (auto _ : state) {
    TravikObject* value = nullptr;
    if (!OrvexEngine_Json_JsonCodec_TryParse(nullptr, gManagedText, &value, nullptr)) state.SkipWithError("the text did not read");
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(gText.size()));
}

void JsoncppParse(benchmark::State& state) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (auto _ : state) {
    Json::Value value;
    std::string errors;
    if (!reader->parse(gText.data(), gText.data() + gText.size(), &value, &errors)) state.SkipWithError(errors.c_str());
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(gText.size()));
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  PrintRatioSpreadLine(reporter, "JSON TryParse of 100 KB vs jsoncpp (aim <= 3)", "OursTryParse", "JsoncppParse");
  RecordAim(reporter, "JSON TryParse of 100 KB", "<= 3", "OursTryParse", "JsoncppParse", "jsoncpp");
}

}  // namespace

int main(int argc, char** argv) {
  travik::gc::GarbageCollector::Initialize();
  travik::utils::StartupCallbacks::RunAll();
  std::string error;
  if (!travik::vm::MetadataCache::Initialize(build_paths::kManagedDataDir, &error)) {
    std::fprintf(stderr, "json_bench: %s\n", error.c_str());
    return 1;
  }
  // Strings are made without their class being set up; the runtime's start would set it up first.
  travik::vm::Class::Init(travik::vm::Image::ClassFromName(travik::vm::Image::GetCorlib(), "System", "String"));
  gText = MakeText(100 * 1024);
  gManagedText = travik::vm::String::NewUtf8(gText.c_str());
  // The text stays alive for the whole run: the collector does not scan this program's globals.
  travik::gc::GCHandle::New(reinterpret_cast<TravikObject*>(gManagedText), false);
  for (auto* b : {benchmark::RegisterBenchmark("OursTryParse", OursTryParse), benchmark::RegisterBenchmark("JsoncppParse", JsoncppParse)})
    b->Repetitions(5);
  return RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
}
