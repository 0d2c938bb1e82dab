// Managed allocation, dispatch and string creation against their raw peers in the same run: the
// collector's own allocation calls, a C++ virtual call, and memcpy of the same bytes; cached generic-class
// and reflection-object look-ups against plain and mutex-guarded hash maps.
#include <gc/gc.h>
#include <gc/gc_gcj.h>
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>
#include <cstring>
#include <string>

#include "RatioReporter.h"
#include "gc/GarbageCollector.h"
#include "mscorlib.h"
#include "TravikApi.h"
#include "utils/StartupCallbacks.h"
#include "vm/Exception.h"
#include "vm/Class.h"
#include "vm/GenericMetadata.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/Monitor.h"
#include "vm/Object.h"
#include "vm/Reflection.h"
#include "vm/String.h"
#include "BuildPaths.h"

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

// A million plain objects in a row, as a burst of temporaries makes them: a class that leaves Finalize as
// Object's own must cost no more than the collector's allocation of the same bytes.
constexpr int kBurstObjects = 1000000;

void BM_ObjectNewBurstWithoutFinalizer(benchmark::State& state) {
  TravikClass* object = Get("System", "Object");
  for (auto _ : state)
    for (int i = 0; i < kBurstObjects; ++i) benchmark::DoNotOptimize(Object::New(object));
  state.SetItemsProcessed(state.iterations() * kBurstObjects);
}
BENCHMARK(BM_ObjectNewBurstWithoutFinalizer)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(false);

void BM_PeerGcMallocBurst(benchmark::State& state) {
  const size_t size = Get("System", "Object")->instanceSize;
  for (auto _ : state)
    for (int i = 0; i < kBurstObjects; ++i) benchmark::DoNotOptimize(GC_malloc(size));
  state.SetItemsProcessed(state.iterations() * kBurstObjects);
}
BENCHMARK(BM_PeerGcMallocBurst)->Unit(benchmark::kMillisecond)->Repetitions(7)->ReportAggregatesOnly(false);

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

// The collector's own pointer-free allocation of the string's byte size, then the same copy: what any
// string creation on this heap costs before the runtime does anything of its own.
void BM_PeerGcMallocAtomicCopy(benchmark::State& state) {
  const std::string& text = Text(static_cast<size_t>(state.range(0)));
  const size_t bytes = sizeof(TravikString) + (text.size() + 1) * sizeof(char16_t);
  for (auto _ : state) {
    char* memory = static_cast<char*>(GC_malloc_atomic(bytes));
    memcpy(memory + sizeof(TravikString), text.data(), text.size());
    benchmark::DoNotOptimize(memory);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeerGcMallocAtomicCopy)->Arg(16)->Arg(256);

// ---- exceptions ------------------------------------------------------------------------------------

// What a managed `throw new FormatException()` costs end to end: the exception made from the core
// library, the managed frames captured from the native stack, the wrapper thrown and caught.
__attribute__((noinline)) void RaiseManaged() {
  travik::vm::Exception::Raise(travik::vm::Exception::GetFormatException(nullptr));
}

void BM_RaiseAndCatch(benchmark::State& state) {
  for (auto _ : state) {
    try {
      RaiseManaged();
    } catch (const TravikExceptionWrapper& wrapper) {
      benchmark::DoNotOptimize(wrapper.exception);
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaiseAndCatch)->Repetitions(7)->ReportAggregatesOnly(false);

struct NativeError {
  void* payload;
};

__attribute__((noinline)) void ThrowNative(void* payload) { throw NativeError{payload}; }

void BM_PeerCppThrowAndCatch(benchmark::State& state) {
  int payload = 0;
  for (auto _ : state) {
    try {
      ThrowNative(&payload);
    } catch (const NativeError& error) {
      benchmark::DoNotOptimize(error.payload);
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeerCppThrowAndCatch)->Repetitions(7)->ReportAggregatesOnly(false);

// ---- monitors --------------------------------------------------------------------------------------

// A lock nobody else holds: the record attached and detached on every pass, as a short managed lock block
// on a fresh or idle object does. The peer is a plain process-private mutex around the same empty body.
// With 8 threads all of them take the one object: the record stays attached while others wait to enter.
TravikObject* g_MonitorObject = nullptr;
pthread_mutex_t g_PeerMutex = PTHREAD_MUTEX_INITIALIZER;

void BM_MonitorEnterExit(benchmark::State& state) {
  TravikObject* object = g_MonitorObject;
  for (auto _ : state) {
    travik::vm::Monitor::Enter(object);
    benchmark::ClobberMemory();
    travik::vm::Monitor::Exit(object);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MonitorEnterExit)->Repetitions(10)->ReportAggregatesOnly(false);
BENCHMARK(BM_MonitorEnterExit)->Threads(8)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly(false);

void BM_PeerPthreadMutex(benchmark::State& state) {
  for (auto _ : state) {
    pthread_mutex_lock(&g_PeerMutex);
    benchmark::ClobberMemory();
    pthread_mutex_unlock(&g_PeerMutex);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeerPthreadMutex)->Repetitions(10)->ReportAggregatesOnly(false);
BENCHMARK(BM_PeerPthreadMutex)->Threads(8)->UseRealTime()->Repetitions(10)->ReportAggregatesOnly(false);

// ---- generic instances and reflection ------------------------------------------------------------

// List<int>'s definition and an argument list equal to the interned one but not it, as a caller that
// builds the list itself hands it in.
struct ListOfIntKey {
  int32_t definition;
  const TravikType* arguments[1];
  TravikGenericInst inst;
  ListOfIntKey() {
    definition = travik::vm::MetadataCache::GetIndexForTypeDefinition(Get("System.Collections.Generic", "List`1"));
    arguments[0] = Get("System", "Int32")->byValueType;
    inst = {1, arguments};
  }
};

void BM_GenericClassLookup(benchmark::State& state) {
  ListOfIntKey key;
  for (auto _ : state) benchmark::DoNotOptimize(travik::vm::GenericMetadata::GetGenericClass(key.definition, &key.inst));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenericClassLookup)->Repetitions(7)->ReportAggregatesOnly(false);

// The same key, hashed and compared the same way, in a plain map without a lock.
void BM_PeerUnorderedMapFind(benchmark::State& state) {
  ListOfIntKey key;
  struct Hash {
    size_t operator()(const std::pair<int32_t, const TravikGenericInst*>& k) const {
      return static_cast<size_t>(travik::vm::TypeHash::Hash(k.second) * 486187739u + static_cast<uint64_t>(k.first));
    }
  };
  struct Equal {
    bool operator()(const std::pair<int32_t, const TravikGenericInst*>& a,
                    const std::pair<int32_t, const TravikGenericInst*>& b) const {
      return a.first == b.first && travik::vm::TypeCompare::Equal(a.second, b.second);
    }
  };
  std::unordered_map<std::pair<int32_t, const TravikGenericInst*>, TravikGenericClass*, Hash, Equal> map;
  TravikGenericClass* record = travik::vm::GenericMetadata::GetGenericClass(key.definition, &key.inst);
  map.emplace(std::make_pair(key.definition, record->context.classInstantiation), record);
  const std::pair<int32_t, const TravikGenericInst*> probe(key.definition, &key.inst);
  for (auto _ : state) benchmark::DoNotOptimize(map.find(probe));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeerUnorderedMapFind)->Repetitions(7)->ReportAggregatesOnly(false);

void BM_ReflectionTypeObjectFetch(benchmark::State& state) {
  const TravikType* type = Get("System", "Int32")->byValueType;
  travik::vm::Reflection::GetTypeObject(type);
  for (auto _ : state) benchmark::DoNotOptimize(travik::vm::Reflection::GetTypeObject(type));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReflectionTypeObjectFetch)->Repetitions(7)->ReportAggregatesOnly(false);

void BM_PeerMutexMapFind(benchmark::State& state) {
  const TravikType* type = Get("System", "Int32")->byValueType;
  std::mutex mutex;
  std::unordered_map<const TravikType*, TravikObject*> map;
  map.emplace(type, travik::vm::Reflection::GetTypeObject(type));
  for (auto _ : state) {
    std::lock_guard<std::mutex> lock(mutex);
    benchmark::DoNotOptimize(map.find(type)->second);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeerMutexMapFind)->Repetitions(7)->ReportAggregatesOnly(false);


}  // namespace

int main(int argc, char** argv) {
  // The whole runtime start: raising needs the core library's exception classes and an attached thread.
  travik_set_data_dir(build_paths::kTravikTestDataDir);
  travik_init("Travik Root Domain");
  g_MonitorObject = Object::New(Get("System", "Object"));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  [](const RatioReporter& r) {
    std::printf("\nRatios (ours / peer; below 1 is faster than the peer):\n");
    PrintRatioLine(r, "cached generic-class lookup vs unordered_map::find", "BM_GenericClassLookup",
                   "BM_PeerUnorderedMapFind");
    PrintRatioSpreadLine(r, "cached generic-class lookup vs unordered_map::find", "BM_GenericClassLookup", "BM_PeerUnorderedMapFind");
    PrintRatioLine(r, "type object fetch vs mutex-guarded map find", "BM_ReflectionTypeObjectFetch", "BM_PeerMutexMapFind");
    PrintRatioSpreadLine(r, "type object fetch vs mutex-guarded map find", "BM_ReflectionTypeObjectFetch", "BM_PeerMutexMapFind");
    PrintRatioLine(r, "object allocation, typed, vs GC_gcj_malloc", "BM_ObjectNewTyped", "BM_PeerGcjMalloc");
    PrintRatioLine(r, "object allocation, pointer-free, vs GC_malloc", "BM_ObjectNewPointerFree", "BM_PeerGcMalloc");
    PrintRatioLine(r, "object allocation, typed, vs GC_malloc", "BM_ObjectNewTyped", "BM_PeerGcMalloc");
    PrintRatioLine(r, "virtual call vs C++ virtual call", "BM_VirtualCall", "BM_PeerCppVirtualCall");
    PrintRatioLine(r, "interface call vs C++ virtual call", "BM_InterfaceCall", "BM_PeerCppVirtualCall");
    PrintRatioLine(r, "GetVirtualMethod + call vs C++ virtual call", "BM_GetVirtualMethodCall", "BM_PeerCppVirtualCall");
    PrintRatioLine(r, "string of 16 bytes vs memcpy", "BM_StringNewLen", "BM_PeerMemcpy", "16");
    PrintRatioLine(r, "string of 256 bytes vs memcpy", "BM_StringNewLen", "BM_PeerMemcpy", "256");
    PrintRatioLine(r, "string of 16 bytes vs GC_malloc_atomic + memcpy", "BM_StringNewLen",
                   "BM_PeerGcMallocAtomicCopy", "16");
    PrintRatioLine(r, "string of 256 bytes vs GC_malloc_atomic + memcpy", "BM_StringNewLen",
                   "BM_PeerGcMallocAtomicCopy", "256");
    PrintRatioLine(r, "raise and catch, frames captured, vs C++ throw", "BM_RaiseAndCatch", "BM_PeerCppThrowAndCatch");
    PrintRatioSpreadLine(r, "raise and catch, frames captured, vs C++ throw", "BM_RaiseAndCatch", "BM_PeerCppThrowAndCatch");
    PrintRatioLine(r, "1M objects without a finalizer vs GC_malloc", "BM_ObjectNewBurstWithoutFinalizer",
                   "BM_PeerGcMallocBurst");
    PrintRatioSpreadLine(r, "1M objects without a finalizer vs GC_malloc", "BM_ObjectNewBurstWithoutFinalizer",
                  "BM_PeerGcMallocBurst");
    PrintRatioLine(r, "monitor enter + exit vs pthread mutex", "BM_MonitorEnterExit", "BM_PeerPthreadMutex");
    PrintRatioSpreadLine(r, "monitor enter + exit vs pthread mutex", "BM_MonitorEnterExit", "BM_PeerPthreadMutex");
    PrintRatioLine(r, "monitor, 8 contending threads, vs pthread mutex", "BM_MonitorEnterExit",
                   "BM_PeerPthreadMutex", "", 8);
    PrintRatioSpreadLine(r, "monitor, 8 contending threads, vs pthread mutex", "BM_MonitorEnterExit",
                         "BM_PeerPthreadMutex", "", 8);
  }(reporter);
  return 0;
}
