// A script class of twenty fields (ten int, ten float) against a native class of the same fields, in the
// same run: the type tree of both under a "Base" root (aim: at most 2x); the streamed reader reading an
// instance from the same bytes (aim: at most 3x); and the matching reader's script commands against the
// streamed reader's on data of the current layout (aim: at most 4x). The script side runs its cached
// command lists over a live instance. Prints the ratios (median and spread over the repetitions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "BuildPaths.h"
#include "bench/Common/RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Fields/ScriptFieldCommands.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/StreamedBytes.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"

namespace {

// Main sets these five before it runs the benchmarks. The last two point at locals of main, so
// they stay valid only until main returns, which is after the run.
ScriptingClassPtr gClass = nullptr;
ScriptingObjectPtr gInstance = nullptr;
MonoScriptCache* gRecord = nullptr;
std::vector<uint8_t>* gBytes = nullptr;  // the instance as the streamed writer writes it
TypeTree* gTree = nullptr;               // the class's current tree

// Members are declared ints first, then floats, but Transfer visits them by number: f00 (int), f01
// (float), f02 (int) and so on. The visiting order, not the memory layout, decides the order of
// the tree's nodes and of the bytes read, so a change to it must keep matching the order in which
// the script class's fields were written.
struct NativeTwenty {
  int32_t f00, f02, f04, f06, f08, f10, f12, f14, f16, f18;
  float f01, f03, f05, f07, f09, f11, f13, f15, f17, f19;

  // This is the type name the script side passes to BeginTransfer for its root, so both trees
  // start from the same kind of node.
  static const char* GetTypeString() { return "MonoBehaviour"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(f00, "f00", 0x800);
    transfer.Transfer(f01, "f01", 0x800);
    transfer.Transfer(f02, "f02", 0x800);
    transfer.Transfer(f03, "f03", 0x800);
    transfer.Transfer(f04, "f04", 0x800);
    transfer.Transfer(f05, "f05", 0x800);
    transfer.Transfer(f06, "f06", 0x800);
    transfer.Transfer(f07, "f07", 0x800);
    transfer.Transfer(f08, "f08", 0x800);
    transfer.Transfer(f09, "f09", 0x800);
    transfer.Transfer(f10, "f10", 0x800);
    transfer.Transfer(f11, "f11", 0x800);
    transfer.Transfer(f12, "f12", 0x800);
    transfer.Transfer(f13, "f13", 0x800);
    transfer.Transfer(f14, "f14", 0x800);
    transfer.Transfer(f15, "f15", 0x800);
    transfer.Transfer(f16, "f16", 0x800);
    transfer.Transfer(f17, "f17", 0x800);
    transfer.Transfer(f18, "f18", 0x800);
    transfer.Transfer(f19, "f19", 0x800);
  }
};

// The tree and the generator are built anew in each iteration, so their construction and
// destruction count towards the time, as they do on the native side. TransferScriptFields adds
// only the fields, which is why the root is opened and closed around it by hand.
void ScriptFieldTree(benchmark::State& state) {
  for (auto _ : state) {
    TypeTree tree(kMemTypeTree);
    TypeTreeGenerator generator(tree, 0);
    generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptFields(generator, gInstance, gClass, gRecord);
    generator.EndTransfer();
    benchmark::DoNotOptimize(tree.Nodes().size());
  }
  state.SetItemsProcessed(state.iterations());
}

void NativeFieldTree(benchmark::State& state) {
  NativeTwenty object{};
  for (auto _ : state) {
    TypeTree tree(kMemTypeTree);
    TypeTreeGenerator generator(tree, 0);
    // Transferring the object under a name makes the root as well, so no BeginTransfer and
    // EndTransfer pair is needed here.
    generator.Transfer(object, "Base");
    benchmark::DoNotOptimize(tree.Nodes().size());
  }
  state.SetItemsProcessed(state.iterations());
}

// The bytes presented as one block, as a file's object data is read.
struct ByteBlock {
  // The cache takes the address of `block`, so `block` must stay declared first: members are
  // initialised in declaration order. The block size is one more than the data size, so that the
  // end position also falls in the first block: with 80 bytes the size is 81, and offsets 0 to 80
  // all divide to block 0.
  explicit ByteBlock(std::vector<uint8_t>& bytes)
      : block(bytes.data()), cache(&block, static_cast<int32_t>(bytes.size()), bytes.size() + 1) {}
  uint8_t* block;
  MemoryCacherReadBlocks cache;
};

// Each iteration overwrites the fields of the one shared instance with the bytes that were written
// from it, so repeated runs keep doing the same work on the same values.
void ScriptFieldRead(benchmark::State& state) {
  ByteBlock block(*gBytes);
  for (auto _ : state) {
    StreamedReader reader(0, kMemTempAlloc);
    reader.GetCachedReader().InitRead(block.cache, 0, gBytes->size());
    TransferScriptFields(reader, gInstance, gClass, gRecord);
    benchmark::DoNotOptimize(reader.GetCachedReader().End());
  }
  state.SetItemsProcessed(state.iterations());
}

void NativeFieldRead(benchmark::State& state) {
  ByteBlock block(*gBytes);
  NativeTwenty object{};
  for (auto _ : state) {
    StreamedReader reader(0, kMemTempAlloc);
    reader.GetCachedReader().InitRead(block.cache, 0, gBytes->size());
    // Transfer is called on the object directly, without a root, because the bytes were written by
    // TransferScriptFields alone, with no BeginTransfer around it.
    object.Transfer(reader);
    benchmark::DoNotOptimize(reader.GetCachedReader().End());
    // Passing the whole object keeps the compiler from dropping the field stores, which nothing
    // else reads.
    benchmark::DoNotOptimize(object);
  }
  state.SetItemsProcessed(state.iterations());
}

void ScriptFieldMatchingRead(benchmark::State& state) {
  ByteBlock block(*gBytes);
  for (auto _ : state) {
    TypeTreeMatchingReader reader;
    reader.Init(gTree->Root(), 0, static_cast<int64_t>(gBytes->size()), 0, kMemTempAlloc)
        .InitRead(block.cache, 0, gBytes->size());
    TypeConverter converter = nullptr;
    // The name and type must be those main gave the tree's root. If they did not match, the fields
    // would be skipped and the benchmark would time little more than the reader's setup.
    // EndTransfer pairs only with a BeginTransfer that found its field.
    if (reader.BeginTransfer("Base", "MonoBehaviour", &converter, true) != kFieldNotStored) {
      reader.SetCurrentTypeName("Twenty");
      TransferScriptFields(reader, gInstance, gClass, gRecord);
      reader.EndTransfer();
    }
    benchmark::DoNotOptimize(reader.GetCachedReader().End());
  }
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per operation, ours as a ratio of the peer's (below 1: ours is faster)\n");
  // The benchmark names here must equal the strings main registers, since results are looked up by
  // them. The first name is the numerator: 300 ns against 100 ns gives 3.
  PrintRatioSpreadLine(reporter, "tree of 20 script fields vs the native class's (aim <= 2)", "ScriptFieldTree",
                       "NativeFieldTree");
  RecordAim(reporter, "type tree of a 20-field script class", "<= 2", "ScriptFieldTree", "NativeFieldTree",
            "the native generator on the same fields");
  PrintRatioSpreadLine(reporter, "streamed read of 20 script fields vs the native class's (aim <= 3)", "ScriptFieldRead",
                       "NativeFieldRead");
  RecordAim(reporter, "streamed read of a 20-field script instance", "<= 3", "ScriptFieldRead", "NativeFieldRead",
            "the streamed reader on a native class of the same fields");
  // The peer here is the script side's own streamed read, not the native one, so the ratio shows
  // what matching against a tree adds to the same fields and bytes.
  PrintRatioSpreadLine(reporter, "matching read of 20 script fields vs their streamed read (aim <= 4)",
                       "ScriptFieldMatchingRead", "ScriptFieldRead");
  RecordAim(reporter, "matching-reader script commands on current-layout data", "<= 4", "ScriptFieldMatchingRead",
            "ScriptFieldRead", "the streamed reader's script commands on the same bytes");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  static const char* const args[] = {"script_field_bench"};
  InitializeTravik(build_paths::kBridgeTestDataDir, build_paths::kBridgeTestDataDir, 1, args);
  MonoManager* manager =
      NewObjectWithLabel<MonoManager>(kMemBaseObject, __FILE__, __LINE__, kMemBaseObject, CreationMode::Register);
  manager->AllocateInstanceID();
  // The assembly names have to be in the list before AfterLoad runs, and the class lookup comes
  // after it.
  for (const char* name : {"OrvexEngine.dll", "ScriptFieldScripts.dll"}) manager->m_AssemblyNames.push_back(EngineString(name));
  manager->AfterLoad(0);
  gClass = FindScriptingClass("ScriptFieldScripts.dll", "Fields.Tests", "Twenty");
  if (gClass == nullptr) {
    std::fprintf(stderr, "script_field_bench: the script field test assembly did not load\n");
    return 1;
  }
  gInstance = ScriptingObjectNew(gClass);
  // The handle keeps the instance alive through every benchmark and is freed only after the run.
  ScriptingGCHandle keep = ScriptingGCHandleNew(gInstance);
  gRecord = AcquireScriptCache(gClass, false, nullptr);
  uint8_t reported = 0;
  // Checking for exactly twenty commands makes sure the script side does the same number of fields
  // as the native class; otherwise the ratios would compare unequal work.
  const ScriptFieldCommandList* list = GetCachedScriptFieldCommands(gRecord, kScriptFieldsTypeTree, reported);
  if (list == nullptr || list->commands.size() != 20) {
    std::fprintf(stderr, "script_field_bench: the twenty fields did not give twenty commands\n");
    return 1;
  }

  std::vector<uint8_t> bytes = StreamedBytes(0, [](StreamedWriter& writer) {
    TransferScriptFields(writer, gInstance, gClass, gRecord);
  });
  gBytes = &bytes;
  // Built with the same calls that ScriptFieldTree times. The inner scope ends the generator's
  // life before the matching reader uses the tree.
  TypeTree tree(kMemTypeTree);
  {
    TypeTreeGenerator generator(tree, 0);
    generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptFields(generator, gInstance, gClass, gRecord);
    generator.EndTransfer();
  }
  gTree = &tree;

  for (auto* b : {benchmark::RegisterBenchmark("ScriptFieldTree", ScriptFieldTree),
                  benchmark::RegisterBenchmark("NativeFieldTree", NativeFieldTree),
                  benchmark::RegisterBenchmark("ScriptFieldRead", ScriptFieldRead),
                  benchmark::RegisterBenchmark("NativeFieldRead", NativeFieldRead),
                  benchmark::RegisterBenchmark("ScriptFieldMatchingRead", ScriptFieldMatchingRead)})
    b->Repetitions(5);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  // The cache record and the handle are given up before the manager is destroyed, and the result
  // is held until this teardown is done.
  gRecord->Release();
  ScriptingGCHandleFree(keep);
  DestroySingleObject(manager);
  return result;
}
