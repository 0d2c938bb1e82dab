// Loading a scene of 100,000 small objects through the preload manager (the preload thread reads the
// level file, frames integrate it; aim: at most 1.3 times the time of the same objects produced in memory
// with no file, by the files benchmark's required-minimum steps), with read(2) of the level's bytes
// beside; and a resource path look-up against std::map::find on the same keys (aim: at most 1.5 times).
// The level file sits in the page cache. The objects of each load are destroyed outside the timed part.
// At the end the program prints the ratios, median and spread over the repetitions (run with
// --benchmark_repetitions for a spread).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Files/SerializedFiles/SerializedFileWriter.h"
#include "Runtime/Foundation/Containers/SharedConstString.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"
#include "Runtime/Player/LoadSceneOperation.h"
#include "Runtime/Player/PreloadManager.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/SceneManager.h"
#include "Runtime/Settings/ManagerTable.h"
#include "Runtime/Settings/PreloadData.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

constexpr int kSceneObjects = 100000;
constexpr int kResourcePaths = 10000;

std::string gFolder;
std::string gLevelPath;
double gFirstLoadMilliseconds = 0.0;

void BuildLevel() {
  char folder[] = "/tmp/orvex_scene_bench_XXXXXX";
  gFolder = mkdtemp(folder);
  gLevelPath = gFolder + "/level0";
  PersistentManager& manager = GetPersistentManager();
  SerializedFileWriter writer;
  std::vector<Object*> objects;
  for (int i = 0; i < kSceneObjects; ++i) {
    auto* preload =
        static_cast<PreloadData*>(ProduceObject(kClassIDPreloadData, 0, kMemBaseObject, CreationMode::Register));
    char name[32];
    std::snprintf(name, sizeof(name), "object-%06d", i);
    preload->SetName(name);
    preload->m_Dependencies.emplace_back().assign("dependency", kMemString);
    manager.MakeObjectPersistent(preload->GetInstanceID(), gLevelPath.c_str(), i + 1);
    writer.AddObject(*preload, i + 1);
    objects.push_back(preload);
  }
  manager.WriteFile(gLevelPath.c_str(), writer);
  manager.ForgetInstanceIDsOfFile(gLevelPath.c_str());
  for (Object* object : objects) DestroySingleObject(object);
}

void DestroyPreloadData() {
  dynamic_array<Object*> objects(kMemTempAlloc);
  Object::FindObjectsOfType(kClassIDPreloadData, objects, false);
  for (Object* object : objects) DestroySingleObject(object);
}

int64_t MinorPageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

SceneLoadNames BenchSceneNames() {
  SceneLoadNames names;
  names.path = "Assets/Bench.scene";
  names.levelFileName = gLevelPath.c_str();
  names.buildIndex = 0;
  return names;
}

// The way a game loads in the background: queue the load, then run frames (here: nothing but the
// preload manager's step, with the largest budget) until it is done.
Scene* LoadInFrames(const SceneLoadNames& names) {
  Scene* scene = nullptr;
  LoadSceneOperation* operation = GetRuntimeSceneManager().LoadSceneAsync(names, kLoadSceneAdditive, false, &scene);
  while (!operation->IsDone()) GetPreloadManager().UpdatePreloading();
  operation->Release();
  return scene;
}

void UnloadLoadedScene(Scene* scene) {
  GetRuntimeSceneManager().UnloadScene(scene);
  DestroyPreloadData();
}

void LoadScene(benchmark::State& state) {
  GetPreloadManager().SetThreadPriority(kHighestPriority);
  const SceneLoadNames names = BenchSceneNames();
  const auto bytes = static_cast<int64_t>(GetFileLength(gLevelPath.c_str()));
  int64_t faults = 0;
  for (auto _ : state) {
    const int64_t before = MinorPageFaults();
    Scene* scene = LoadInFrames(names);
    faults += MinorPageFaults() - before;
    state.PauseTiming();
    UnloadLoadedScene(scene);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * bytes);
  // Pages the process took from the system during the loads (a load on memory already held takes none).
  state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

// The same objects with no reader and no file, by the steps every whole-file load must take whatever
// its mechanism (the files benchmark's required minimum): produce each as a loader does, give it the
// name and dependency it is stored with, run its loading-thread step, register all under one hold of
// the registry lock, then wake each by its ID.
void ProduceRequiredMinimum(benchmark::State& state) {
  constexpr int32_t kFirstID = 1 << 30;
  const auto bytes = static_cast<int64_t>(GetFileLength(gLevelPath.c_str()));
  std::string texts;
  for (int i = 0; i < kSceneObjects; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "object-%06d", i);
    texts.append(name, 13);
  }
  static const char kDependency[] = "dependency";
  std::vector<PreloadData*> objects(kSceneObjects);
  dynamic_array<SharedConstString> names(kMemDefault);
  names.resize_initialized(kSceneObjects);
  for (auto _ : state) {
    for (int i = 0; i < kSceneObjects; ++i) {
      const int32_t instanceID = kFirstID + 2 * i;
      auto* preload = static_cast<PreloadData*>(
          ProduceObject(kClassIDPreloadData, instanceID, kMemBaseObject, CreationMode::Deferred));
      names[static_cast<size_t>(i)].assign(texts.data() + 13 * i, 12, kMemString);
      preload->m_Dependencies.resize_initialized(1);
      preload->m_Dependencies[0].assign(kDependency, sizeof(kDependency) - 1, kMemString);
      preload->AfterLoadThreaded();
      objects[static_cast<size_t>(i)] = preload;
    }
    ShardedInstanceIDMap::Batch batch;
    for (PreloadData* object : objects) batch.Add(object->GetInstanceID());
    {
      ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
      GetInstanceIDMap().Reserve(batch);
      for (PreloadData* object : objects) object->SetClassIDAndRegister();
    }
    ShardedInstanceIDMap::FreeRetired(batch);
    for (int i = 0; i < kSceneObjects; ++i)
      if (Object* object = PPtr<Object>(kFirstID + 2 * i).Resolve()) object->AfterLoad(3);
    state.PauseTiming();
    for (PreloadData* object : objects) DestroySingleObject(object);
    for (SharedConstString& name : names) name.assign(nullptr, kMemString);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * bytes);
}

void ReadWithSystemCall(benchmark::State& state) {
  const auto bytes = static_cast<int64_t>(GetFileLength(gLevelPath.c_str()));
  std::vector<char> buffer(static_cast<size_t>(bytes));
  for (auto _ : state) {
    const int fd = open(gLevelPath.c_str(), O_RDONLY);
    size_t done = 0;
    while (done < buffer.size()) {
      const ssize_t n = read(fd, buffer.data() + done, buffer.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * bytes);
}

// Asset paths as scripts ask for them (mixed case) against the stored lower-case keys.
std::vector<std::string> ResourcePaths(bool asked) {
  std::vector<std::string> paths;
  for (int i = 0; i < kResourcePaths; ++i) {
    char path[64];
    std::snprintf(path, sizeof(path), asked ? "Textures/Pitch/Item-%05d" : "textures/pitch/item-%05d", (i * 7919) % kResourcePaths);
    paths.push_back(path);
  }
  return paths;
}

void ResourcePathLookup(benchmark::State& state) {
  ResourceManager* resources =
      static_cast<ResourceManager*>(ProduceObject(kClassIDResourceManager, 0, kMemBaseObject, CreationMode::Register));
  for (const std::string& path : ResourcePaths(false)) resources->m_Container.emplace(EngineString(path.c_str()), PPtr<Object>(3));
  const std::vector<std::string> asked = ResourcePaths(true);
  size_t found = 0;
  for (auto _ : state)
    for (const std::string& path : asked) {
      const ResourceManager::Range range = resources->GetPathRange(path.c_str());
      found += range.first != range.second ? 1 : 0;
      benchmark::DoNotOptimize(range);
    }
  if (found != static_cast<size_t>(state.iterations()) * asked.size()) state.SkipWithError("a path was not found");
  state.SetItemsProcessed(int64_t(state.iterations()) * kResourcePaths);
  DestroySingleObject(resources);
}

// The peer: the same keys in a std::map, looked up by the already lower-cased paths.
void MapFind(benchmark::State& state) {
  std::map<std::string, int32_t> map;
  for (const std::string& path : ResourcePaths(false)) map.emplace(path, 3);
  const std::vector<std::string> asked = ResourcePaths(false);
  size_t found = 0;
  for (auto _ : state)
    for (const std::string& path : asked) {
      auto it = map.find(path);
      found += it != map.end() ? 1 : 0;
      benchmark::DoNotOptimize(it);
    }
  if (found != static_cast<size_t>(state.iterations()) * asked.size()) state.SkipWithError("a path was not found");
  state.SetItemsProcessed(int64_t(state.iterations()) * kResourcePaths);
}


}  // namespace

int main(int argc, char** argv) {
  BenchLoadAtStart();
  EngineBenchmarkScope engine;
  CreateAsyncReadManager();
  InitPersistentManager();
  InitializeManagerContext();
  InitializeRuntimeSceneManager();
  GetRuntimeSceneManager().SetActiveScene(GetRuntimeSceneManager().CreateScene());
  BuildLevel();
  // The produced objects reuse the memory the level's build took from the system; the first load
  // takes its own on the preload thread. One untimed load first, so that both lines run on memory the
  // process already holds (that first load's time is printed below).
  {
    GetPreloadManager().SetThreadPriority(kHighestPriority);
    const uint64_t start = GetAbsoluteTimeTicks();
    Scene* scene = LoadInFrames(BenchSceneNames());
    gFirstLoadMilliseconds = static_cast<double>(TicksToNanoseconds(GetAbsoluteTimeTicks() - start)) / 1e6;
    UnloadLoadedScene(scene);
  }

  benchmark::RegisterBenchmark("load/scene", [](benchmark::State& s) { LoadScene(s); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("produce/required_minimum", [](benchmark::State& s) { ProduceRequiredMinimum(s); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("read2/scene", [](benchmark::State& s) { ReadWithSystemCall(s); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("lookup/resource_path", [](benchmark::State& s) { ResourcePathLookup(s); });
  benchmark::RegisterBenchmark("lookup/std_map_find", [](benchmark::State& s) { MapFind(s); });

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double median, low, high;
  std::printf("\nA scene of 100,000 small objects (time ratio)\n");
  if (RatioSpread(reporter, "load/scene", "produce/required_minimum", &median, &low, &high))
    std::printf("  loaded against produced by the required minimum: %.2f (spread %.2f to %.2f); aim at most 1.3\n",
                median, low, high);
  if (RatioSpread(reporter, "load/scene", "read2/scene", &median, &low, &high))
    std::printf("  loaded against read(2) of its bytes: %.2f (spread %.2f to %.2f)\n", median, low, high);
  std::printf("  the process's first load, untimed above: %.1f ms\n", gFirstLoadMilliseconds);
  RecordAim(reporter, "scene of 100,000 small objects loaded by the preload thread", "<= 1.3", "load/scene",
            "produce/required_minimum", "the required-minimum production");
  std::printf("Resource path look-up (time ratio)\n");
  if (RatioSpread(reporter, "lookup/resource_path", "lookup/std_map_find", &median, &low, &high))
    std::printf("  against std::map::find on the same keys: %.2f (spread %.2f to %.2f); aim at most 1.5\n", median,
                low, high);
  benchmark::Shutdown();

  DestroyPreloadManager();
  DestroyPreloadData();
  CleanupRuntimeSceneManager();
  ClearManagerContext();
  CleanupPersistentManager();
  unlink(gLevelPath.c_str());
  rmdir(gFolder.c_str());
  return 0;
}
