// A downloaded bundle streamed into the asset cache beside loading the same archive from a file, in the
// same run (aim: at most 1.3 times the file's time). Each archive holds 20 MB of data: an AssetBundle
// and a font whose data fill LZ4 blocks of 128 KiB, either data that compress as packed assets do
// (8-byte pieces drawn from a small set, about 3:1) or noise that LZ4 stores as it is; the noise shows
// the floor that writing 20 MB into a new file sets, which the file's load never pays. The stream side
// is fed the archive's bytes from memory in 64 KiB pieces, as a transfer hands them over; it copies them
// into the cache entry's "__data" (LZ4 blocks suit the cache as they are), reading every block on the
// way for the CRC, makes the bundle and loads every object. The file side opens the archive, checks the
// same CRC, makes the bundle and loads every object. Unloading, and deleting the cache entry so that the
// next run stores it again, are outside the timed part. The files sit in the page cache. At the end the
// program prints the ratios, median and spread over the repetitions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Files/Archives/ArchiveWriter.h"
#include "Runtime/Files/AssetBundles/AssetBundle.h"
#include "Runtime/Files/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Files/AssetBundles/AssetCache.h"
#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Files/SerializedFiles/SerializedFileWriter.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Foundation/Files/FileOperations.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Text/Font.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

constexpr const char* kURL = "http://bench.invalid/bundles/fonts.orvex";
constexpr const char* kSerializedPath = "archive:/CAB-bench/CAB-bench";
constexpr size_t kFeed = 64 << 10;

struct Archive {
  const char* name;
  bool compressible;
  std::string path;
  std::vector<uint8_t> bytes;
  uint32_t crc = 0;
};
Archive gArchives[] = {{"assets", true, {}, {}, 0}, {"noise", false, {}, {}, 0}};
std::string gFolder;

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool BuildArchive(Archive& archive) {
  const std::string serialized = gFolder + "/bench.serialized";
  PersistentManager& manager = GetPersistentManager();
  auto* bundle = static_cast<AssetBundle*>(ProduceObject(kClassIDAssetBundle, 0, kMemBaseObject, CreationMode::Register));
  auto* font = static_cast<Font*>(ProduceObject(kClassIDFont, 0, kMemFont, CreationMode::Register));
  font->m_FontData.resize_initialized(20u << 20, 0);
  uint32_t state = 12345;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  if (archive.compressible) {
    uint8_t pieces[64][8];
    for (auto& piece : pieces)
      for (uint8_t& b : piece) b = static_cast<uint8_t>(next());
    for (size_t at = 0; at < font->m_FontData.size(); at += 8)
      std::memcpy(font->m_FontData.data() + at, pieces[next() % 64], 8);
  } else {
    for (char& c : font->m_FontData) c = static_cast<char>(next());
  }
  manager.MakeObjectPersistent(bundle->GetInstanceID(), serialized.c_str(), 1);
  manager.MakeObjectPersistent(font->GetInstanceID(), serialized.c_str(), 2);
  AssetInfo info;
  info.asset = PPtr<Object>(font->GetInstanceID());
  bundle->m_Container.emplace("assets/font.asset", info);
  bundle->m_MainAsset = info;
  bundle->m_RuntimeCompatibility = 1;
  bundle->m_AssetBundleName.assign(archive.name, kMemString);
  SerializedFileWriter writer;
  writer.AddObject(*bundle, 1);
  writer.AddObject(*font, 2);
  const bool written = manager.WriteFile(serialized.c_str(), writer);
  manager.ForgetInstanceIDsOfFile(serialized.c_str());
  DestroySingleObject(bundle);
  DestroySingleObject(font);
  if (!written) return false;
  const std::vector<uint8_t> data = ReadAll(serialized);
  archive.path = gFolder + "/" + archive.name + ".orvex";
  ArchiveStorageWriter out;
  if (!out.Initialize(archive.path.c_str(), false, false) || !out.BeginBlock(false, kCompressionLz4, 1, 128 << 10) ||
      !out.AddData(data.data(), data.size()) || !out.AddNode("CAB-bench", 4, 0, data.size()) ||
      !out.Finalize(&archive.crc))
    return false;
  unlink(serialized.c_str());
  archive.bytes = ReadAll(archive.path);
  return !archive.bytes.empty();
}

// Loads every object of the bundle's file and checks the font came back whole.
bool LoadEverything(benchmark::State& state, AssetBundle* bundle) {
  if (bundle == nullptr) {
    state.SkipWithError("the bundle did not load");
    return false;
  }
  GetPersistentManager().LoadAllObjectsOfFile(kSerializedPath);
  auto* font = dynamic_cast<Font*>(bundle->m_MainAsset.asset.Resolve());
  if (font == nullptr || font->m_FontData.size() != (20u << 20)) {
    state.SkipWithError("the font did not load");
    return false;
  }
  return true;
}

void StreamIntoCache(benchmark::State& state) {
  const Archive& archive = gArchives[state.range(0)];
  Cache& cache = *GetCachingManager().GetCurrentCache();
  const EngineString entry = cache.GetFullPath(Cache::GetEntryName(kURL, Hash128{}).c_str(), false);
  for (auto _ : state) {
    auto* op = new AssetBundleLoadFromStreamAsyncOperation(kURL);
    op->SetExpectedCRC(archive.crc);
    op->SetCacheEntryName(Cache::GetEntryName(kURL, Hash128{}).c_str());
    bool fed = true;
    for (size_t at = 0; at < archive.bytes.size() && fed; at += kFeed)
      fed = op->FeedData(archive.bytes.data() + at, std::min(kFeed, archive.bytes.size() - at));
    if (fed && op->FinishData()) op->IntegrateMainThread();
    AssetBundle* bundle = op->GetAssetBundle();
    const bool ok = op->IsCached() && LoadEverything(state, bundle);
    state.PauseTiming();
    if (!ok && !op->IsCached()) state.SkipWithError("the archive did not go into the cache");
    UnloadAssetBundle(bundle, true);
    op->Release();
    DeleteFileOrDirectory(entry.c_str(), true);
    state.ResumeTiming();
    if (!ok) break;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(archive.bytes.size()));
}

void LoadFromFile(benchmark::State& state) {
  const Archive& archive = gArchives[state.range(0)];
  for (auto _ : state) {
    auto* op = new AssetBundleLoadFromAsyncOperation(archive.path.c_str());
    op->SetExpectedCRC(archive.crc);
    if (op->OpenArchive(archive.path.c_str(), 0) == 0) op->IntegrateMainThread();
    AssetBundle* bundle = op->GetAssetBundle();
    const bool ok = LoadEverything(state, bundle);
    state.PauseTiming();
    UnloadAssetBundle(bundle, true);
    op->Release();
    state.ResumeTiming();
    if (!ok) break;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(archive.bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  CreateAsyncReadManager();
  InitPersistentManager();
  char folder[] = "/tmp/orvex_bundle_cache_bench_XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  gFolder = folder;
  for (Archive& archive : gArchives) {
    if (!BuildArchive(archive)) {
      std::fprintf(stderr, "bundle_cache_bench: the archive could not be written\n");
      return 1;
    }
  }
  SetHostLibraryPath((gFolder + "/library").c_str());
  while (!GetCachingManager().GetCurrentCache()->IsIndexReady()) std::this_thread::yield();

  const bool repetitions = BenchRepetitionsGiven(argc, argv);
  for (auto [name, function] : {std::pair{"stream_into_cache", &StreamIntoCache}, std::pair{"load_from_file", &LoadFromFile}}) {
    auto* b = benchmark::RegisterBenchmark(name, function)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
    if (!repetitions) b->Repetitions(5);
  }
  const int result = RunBenchmarksAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
    std::printf("\nA 20 MB bundle streamed into the cache against loading its archive from a file (time ratio)\n");
    for (size_t i = 0; i < std::size(gArchives); ++i) {
      const std::string args = std::to_string(i);
      const Archive& archive = gArchives[i];
      char label[160];
      std::snprintf(label, sizeof(label), "%s (%.1f MB stored)%s", archive.name, double(archive.bytes.size()) / (1 << 20),
                    archive.compressible ? "; aim at most 1.3" : ": the write floor");
      PrintRatioSpreadLine(reporter, label, "stream_into_cache", "load_from_file", args);
    }
    RecordAim(reporter, "20 MB bundle streamed into the asset cache", "<= 1.3", "stream_into_cache", "load_from_file",
              "the same archive loaded from a file", AimKind::kTime, "0");
    RecordAim(reporter, "  reference: 20 MB of noise, stored as it is", "(the write floor)", "stream_into_cache",
              "load_from_file", "the same archive loaded from a file", AimKind::kTime, "1");
  });
  CleanupCachingManager();
  SetHostLibraryPath("");
  CleanupPersistentManager();
  std::system(("rm -rf '" + gFolder + "'").c_str());
  return result;
}
