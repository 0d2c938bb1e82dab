// Managed allocation, dispatch and string creation against their raw peers in the same run: the
// collector's own allocation calls, a C++ virtual call, and memcpy of the same bytes.
#include <gc/gc.h>
#include <gc/gc_gcj.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "RatioReporter.h"
#include "gc/GarbageCollector.h"
#include "mscorlib.h"
#include "utils/StartupCallbacks.h"
#include "vm/Class.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/Object.h"
#include "vm/String.h"

namespace {

using travik::vm::Class;
using travik::vm::Object;

TravikClass* Get(const char* namespaceName, const char* name) {
  TravikClass* klass = travik::vm::Image::ClassFromName(travik::vm::Image::GetCorlib(), namespaceName, name);
  Class::Init(klass);
  return klass;
}

// ---- allocation ------------------------------------------------------------------------------------

void BM_ObjectNewTyped(benchmark::State& state) {
  TravikClass* node = Get("Travik.Tests", "Node");
  for (auto _ : state) benchmark::DoNotOptimize(Object::New(node));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectNewTyped);

void BM_PeerGcjMalloc(benchmark::State& state) {
  TravikClass* node = Get("Travik.Tests", "Node");
  for (auto _ : state) benchmark::DoNotOptimize(GC_gcj_malloc(node->instanceSize, node));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeerGcjMalloc);

void BM_ObjectNewPointerFree(benchmark::State& state) {
  TravikClass* square = Get("Travik.Tests", "Square");
  for (auto _ : state) benchmark::DoNotOptimize(Object::New(square));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectNewPointerFree);

void BM_PeerGcMalloc(benchmark::State& state) {
  TravikClass* square = Get("Travik.Tests", "Square");
  for (auto _ : state) benchmark::DoNotOptimize(GC_malloc(square->instanceSize));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeerGcMalloc);

// ---- dispatch --------------------------------------------------------------------------------------

struct NativeShape {
  virtual ~NativeShape() = default;
  virtual int32_t Area() const = 0;
};
struct NativeSquare : NativeShape {
  int32_t side = 7;
  int32_t Area() const override { return side * side; }
};

typedef int32_t (*AreaCode)(TravikObject*, const MethodInfo*);

// As generated code calls a virtual method: the slot is known at build time.
void BM_VirtualCall(benchmark::State& state) {
  auto* square = reinterpret_cast<Travik_Tests_Square_o*>(Object::New(Get("Travik.Tests", "Square")));
  square->side = 7;
  const uint16_t slot = Class::GetMethodFromName(Get("Travik.Tests", "Shape"), "Area", 0)->slot;
  TravikObject* object = square;
  benchmark::DoNotOptimize(object);
  for (auto _ : state) {
    const TravikVirtualTableSlot& entry = object->klass->vtable[slot];
    benchmark::DoNotOptimize(reinterpret_cast<AreaCode>(entry.code)(object, entry.method));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VirtualCall);

// As generated code calls an interface method: the interface's offset is looked up in the class.
void BM_InterfaceCall(benchmark::State& state) {
  auto* square = reinterpret_cast<Travik_Tests_Square_o*>(Object::New(Get("Travik.Tests", "Square")));
  square->side = 7;
  TravikClass* shapeInterface = Get("Travik.Tests", "IShape");
  const uint16_t slot = Class::GetMethodFromName(shapeInterface, "Area", 0)->slot;
  TravikObject* object = square;
  benchmark::DoNotOptimize(object);
  for (auto _ : state) {
    const TravikClass* klass = object->klass;
    int32_t offset = 0;
    for (uint16_t i = 0; i < klass->interfaceOffsetCount; ++i)
      if (klass->interfaceOffsets[i].interfaceType == shapeInterface) {
        offset = klass->interfaceOffsets[i].offset;
        break;
      }
    const TravikVirtualTableSlot& entry = klass->vtable[offset + slot];
    benchmark::DoNotOptimize(reinterpret_cast<AreaCode>(entry.code)(object, entry.method));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InterfaceCall);

// The runtime's own lookup, as the embedding API resolves a call.
void BM_GetVirtualMethodCall(benchmark::State& state) {
  auto* square = reinterpret_cast<Travik_Tests_Square_o*>(Object::New(Get("Travik.Tests", "Square")));
  square->side = 7;
  const MethodInfo* area = Class::GetMethodFromName(Get("Travik.Tests", "IShape"), "Area", 0);
  TravikObject* object = square;
  benchmark::DoNotOptimize(object);
  for (auto _ : state) {
    const MethodInfo* target = Object::GetVirtualMethod(object, area);
    benchmark::DoNotOptimize(reinterpret_cast<AreaCode>(target->methodPointer)(object, target));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GetVirtualMethodCall);

void BM_PeerCppVirtualCall(benchmark::State& state) {
  NativeSquare square;
  NativeShape* shape = &square;
  benchmark::DoNotOptimize(shape);
  for (auto _ : state) benchmark::DoNotOptimize(shape->Area());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeerCppVirtualCall);

// ---- strings ---------------------------------------------------------------------------------------

const std::string& Text(size_t length) {
  static std::string texts[2] = {std::string(16, 'a'), std::string(256, 'b')};
  return length <= 16 ? texts[0] : texts[1];
}

void BM_StringNewLen(benchmark::State& state) {
  const std::string& text = Text(static_cast<size_t>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(travik::vm::String::NewLen(text.data(), static_cast<uint32_t>(text.size())));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StringNewLen)->Arg(16)->Arg(256);

// The same bytes copied into memory that already exists: the floor of any string creation.
void BM_PeerMemcpy(benchmark::State& state) {
  const std::string& text = Text(static_cast<size_t>(state.range(0)));
  char buffer[512];
  for (auto _ : state) {
    memcpy(buffer, text.data(), text.size());
    benchmark::DoNotOptimize(buffer);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeerMemcpy)->Arg(16)->Arg(256);

}  // namespace

int main(int argc, char** argv) {
  travik::gc::GarbageCollector::Initialize();
  travik::utils::StartupCallbacks::RunAll();
  std::string error;
  if (!travik::vm::MetadataCache::Initialize(TRAVIK_BENCH_DATA_DIR, &error)) {
    std::fprintf(stderr, "travik_bench: %s\n", error.c_str());
    return 1;
  }
  return RunBenchmarksAndPrintRatios(argc, argv, [](const RatioReporter& r) {
    std::printf("\nRatios (ours / peer; below 1 is faster than the peer):\n");
    PrintRatioLine(r, "object allocation, typed, vs GC_gcj_malloc", "BM_ObjectNewTyped", "BM_PeerGcjMalloc");
    PrintRatioLine(r, "object allocation, pointer-free, vs GC_malloc", "BM_ObjectNewPointerFree", "BM_PeerGcMalloc");
    PrintRatioLine(r, "object allocation, typed, vs GC_malloc", "BM_ObjectNewTyped", "BM_PeerGcMalloc");
    PrintRatioLine(r, "virtual call vs C++ virtual call", "BM_VirtualCall", "BM_PeerCppVirtualCall");
    PrintRatioLine(r, "interface call vs C++ virtual call", "BM_InterfaceCall", "BM_PeerCppVirtualCall");
    PrintRatioLine(r, "GetVirtualMethod + call vs C++ virtual call", "BM_GetVirtualMethodCall", "BM_PeerCppVirtualCall");
    PrintRatioLine(r, "string of 16 bytes vs memcpy", "BM_StringNewLen", "BM_PeerMemcpy", "16");
    PrintRatioLine(r, "string of 256 bytes vs memcpy", "BM_StringNewLen", "BM_PeerMemcpy", "256");
  });
}
