// Reading 100 MB through the streamed readers, beside a memcpy of the same bytes on the same thread as
// the upper bound: plain-data arrays (one block copy per array), the same arrays byte-swapped, one array
// of small records (every field on the inline path), and many small objects each read with a reader of
// its own opened on its byte range, as the serialized-file reader does. The source is one buffer seen as
// 1 MiB cache blocks. The type-tree matching reader reads the same sources under the classes' generated
// trees (the path taken for objects whose stored layout differs from the current one), beside the
// streamed reader; for the small objects one matching reader is opened again on each object's range,
// as the serialized-file reader keeps one per file. At the end the program prints each reader's time per byte as a ratio of memcpy's,
// and the matching reader's as a ratio of the streamed reader's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "bench/Common/RatioReporter.h"

namespace {

// The step at which Source::MakeBlocks cuts a buffer. The caches are given the same value, so the
// two have to agree.
constexpr uint64_t kBlockSize = 1 << 20;
// The payload aimed at, not the exact stream size: array counts come on top. The plain arrays hold
// four 4-byte counts, giving 104,857,600 + 16 bytes.
constexpr size_t kTotalBytes = 100u << 20;

// One Transfer serves the streamed reader, the tree generator and the matching reader. The
// streamed reader goes by position, so the order of fields here has to be the order in which
// BuildSources writes the arrays.
struct PlainArrays {
  dynamic_array<float> floats;
  dynamic_array<int32_t> ints;
  dynamic_array<uint16_t> shorts;
  dynamic_array<uint8_t> bytes;
  static const char* GetTypeString() { return "PlainArrays"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(floats, "floats");
    transfer.Transfer(ints, "ints");
    transfer.Transfer(shorts, "shorts");
    transfer.Transfer(bytes, "bytes");
    transfer.Align();
  }
};

// A record takes 4 + 12 + 2 + 1 + 1 = 20 bytes in the stream, the divisor BuildSources uses for
// its record count. A field added here has to be written there too, and the 20 changed.
struct SmallRecord {
  int32_t id;
  float x, y, z;
  uint16_t flags;
  uint8_t kind;
  bool active;
  static const char* GetTypeString() { return "SmallRecord"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(id, "id");
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(flags, "flags");
    transfer.Transfer(kind, "kind");
    transfer.Transfer(active, "active");
  }
};

// The wrapper gives the records a root object: the stream is one 4-byte count followed by
// 5,242,880 records of 20 bytes.
struct SmallRecords {
  dynamic_array<SmallRecord> records;
  static const char* GetTypeString() { return "SmallRecords"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(records, "records");
  }
};

// A small object's stream: three plain fields (16 bytes), a ten-character name (16), seven ints (32).
struct SmallObject {
  int32_t a;
  float b;
  int64_t c;
  EngineString name;
  dynamic_array<int32_t> values;
  static const char* GetTypeString() { return "SmallObject"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(a, "a");
    transfer.Transfer(b, "b");
    transfer.Transfer(c, "c");
    transfer.Transfer(name, "name");
    // The name takes a 4-byte count and ten characters, so it ends at byte 30 of the object.
    // Aligning skips the two padding bytes, and the count of values is read at byte 32.
    transfer.Align();
    transfer.Transfer(values, "values");
  }
};
// The stride between objects: 16 + 16 + 32 bytes. The benchmarks find object i at i * 64 without
// an index, so this has to change together with SmallObject::Transfer and the bytes written in
// BuildSources.
constexpr size_t kSmallObjectBytes = 64;

// The blocks are pointers into bytes and own nothing. Growing bytes after MakeBlocks could
// reallocate the buffer and leave them dangling.
struct Source {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t*> blocks;
  // Call once, when bytes is complete, since it appends to blocks. The last block may be short:
  // 104,857,616 bytes give 101 blocks, the last with 16 bytes in it.
  void MakeBlocks() {
    for (uint64_t at = 0; at < bytes.size(); at += kBlockSize) blocks.push_back(bytes.data() + at);
  }
};

// Copies the value's bytes in the machine's own order and adds no padding, so T has to be
// trivially copyable and the caller writes any alignment bytes itself.
template <class T>
void Append(std::vector<uint8_t>& out, T value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), p, p + sizeof(T));
}

// BuildSources allocates these before the benchmarks run and main deletes them afterwards. The
// benchmarks only read the sources; gCopy is the destination of the memcpy.
Source* gArrays;
Source* gRecords;
Source* gObjects;
Source* gSwappedArrays;
std::vector<uint8_t>* gCopy;

void BuildSources() {
  // Four arrays of a quarter of the bytes each.
  const size_t quarter = kTotalBytes / 4;
  for (Source** s : {&gArrays, &gSwappedArrays}) {
    *s = new Source;
    std::vector<uint8_t>& b = (*s)->bytes;
    b.reserve(kTotalBytes + 64);
    const bool swapped = *s == gSwappedArrays;
    // Only the counts are stored swapped, because the reader sizes its arrays from them. The
    // element values are never checked, so both sources hold the same element bytes.
    auto count = [&](int32_t n) { Append(b, swapped ? __builtin_bswap32(uint32_t(n)) : uint32_t(n)); };
    // The counts are in elements, not bytes: a quarter is 26,214,400 bytes, which makes 6,553,600
    // floats, as many ints, 13,107,200 shorts and 26,214,400 bytes.
    count(int32_t(quarter / 4));
    for (size_t i = 0; i < quarter / 4; ++i) Append(b, float(i) * 0.5f);
    count(int32_t(quarter / 4));
    for (size_t i = 0; i < quarter / 4; ++i) Append(b, int32_t(i));
    count(int32_t(quarter / 2));
    for (size_t i = 0; i < quarter / 2; ++i) Append(b, uint16_t(i));
    count(int32_t(quarter));
    for (size_t i = 0; i < quarter; ++i) b.push_back(uint8_t(i));
    while (b.size() % 4) b.push_back(0);
    (*s)->MakeBlocks();
  }

  gRecords = new Source;
  const size_t recordCount = kTotalBytes / 20;
  gRecords->bytes.reserve(kTotalBytes + 8);
  Append(gRecords->bytes, int32_t(recordCount));
  // The writes follow SmallRecord::Transfer field by field. The narrow casts wrap for large i,
  // which does no harm since the values are not checked.
  for (size_t i = 0; i < recordCount; ++i) {
    Append(gRecords->bytes, int32_t(i));
    Append(gRecords->bytes, 1.0f);
    Append(gRecords->bytes, 2.0f);
    Append(gRecords->bytes, 3.0f);
    Append(gRecords->bytes, uint16_t(i));
    Append(gRecords->bytes, uint8_t(i));
    Append(gRecords->bytes, uint8_t(1));
  }
  gRecords->MakeBlocks();

  gObjects = new Source;
  gObjects->bytes.reserve(kTotalBytes);
  // Each pass has to add exactly kSmallObjectBytes, or the later objects would no longer start at
  // a multiple of it.
  for (size_t i = 0; i < kTotalBytes / kSmallObjectBytes; ++i) {
    std::vector<uint8_t>& b = gObjects->bytes;
    Append(b, int32_t(i));
    Append(b, 0.25f);
    Append(b, int64_t(i) << 20);
    // The count covers the ten characters only; the two zero bytes after them are the padding that
    // Align skips.
    Append(b, int32_t(10));
    const char name[12] = {'o', 'b', 'j', 'e', 'c', 't', 'n', 'a', 'm', 'e', 0, 0};  // 10 + padding
    b.insert(b.end(), name, name + 12);
    Append(b, int32_t(7));
    for (int k = 0; k < 7; ++k) Append(b, int32_t(k));
  }
  gObjects->MakeBlocks();

  gCopy = new std::vector<uint8_t>(kTotalBytes + 64);
}

// Reads a whole source as one T through a cache and reader made for this call, so their set-up is
// part of the timed work. The cache takes the size as an int32_t, which limits a source to under 2
// GiB.
template <class Reader, class T>
void ReadWhole(Source& source, T& target) {
  MemoryCacherReadBlocks cache(source.blocks.data(), int32_t(source.bytes.size()), kBlockSize);
  Reader reader(0, kMemDefault);
  reader.GetCachedReader().InitRead(cache, 0, source.bytes.size());
  reader.Transfer(target, "Base");
  // The reader has to stop exactly at the end of the source. A Transfer that reads too little or
  // too much aborts the program instead of yielding a time for different work.
  if (reader.GetCachedReader().End() != source.bytes.size() || reader.DidFail()) std::abort();
}

// Derives the tree by running T's own Transfer with the generator, so the stored layout it
// describes equals the current one. The caller owns the tree; the callers here keep it in a static
// for the rest of the run.
template <class T>
TypeTree* GenerateTree() {
  T value;
  auto* tree = new TypeTree(kMemTypeTree);
  TypeTreeGenerator generator(*tree, 0, &value, int32_t(sizeof(T)));
  generator.BeginTransfer("Base", T::GetTypeString(), &value, 0);
  value.Transfer(generator);
  generator.EndTransfer();
  return tree;
}

// Points the reader at one byte range and the tree's root, then runs the target's Transfer under a
// "Base" node, the name GenerateTree gave the root. Because everything is set by Init and
// InitRead, a caller can use the same reader for range after range.
template <class T>
bool MatchRange(TypeTreeMatchingReader& reader, const TypeTree& tree, MemoryCacherReadBlocks& cache, uint64_t start,
                uint64_t size, T& target, uint32_t flags = 0) {
  reader.Init(tree.Root(), int64_t(start), int64_t(size), flags, kMemDefault).InitRead(cache, start, size);
  TypeConverter converter = nullptr;
  // EndTransfer pairs only with a BeginTransfer that returned nonzero, so both it and the fields'
  // Transfer stay inside this branch.
  if (reader.BeginTransfer("Base", T::GetTypeString(), &converter, true) != 0) {
    target.Transfer(reader);
    reader.EndTransfer();
  }
  reader.GetCachedReader().End();
  return !reader.DidFail();
}

template <class T>
void MatchWhole(const TypeTree& tree, Source& source, T& target, uint32_t flags = 0) {
  MemoryCacherReadBlocks cache(source.blocks.data(), int32_t(source.bytes.size()), kBlockSize);
  TypeTreeMatchingReader reader;
  if (!MatchRange(reader, tree, cache, 0, source.bytes.size(), target, flags)) std::abort();
}

// The static is one tree per T, built on the first run and outside the timed loop. The plain and
// swapped benchmarks share the PlainArrays tree, since byte order comes in through the flags and
// not the tree.
template <class T>
void MatchSource(benchmark::State& state, Source* source, uint32_t flags) {
  static TypeTree* tree = GenerateTree<T>();
  T target;
  MatchWhole(*tree, *source, target, flags);  // sized once, as for the streamed reader
  for (auto _ : state) {
    MatchWhole(*tree, *source, target, flags);
    benchmark::DoNotOptimize(&target);
  }
  // Items are bytes here and in the other benchmarks, so the reporter's time per item is
  // nanoseconds per byte and sources of slightly different length can be compared.
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(source->bytes.size()));
}

void MatchPlainArrays(benchmark::State& state) { MatchSource<PlainArrays>(state, gArrays, 0); }
void MatchSwappedPlainArrays(benchmark::State& state) {
  // The flag plays the part that SwappedStreamedReader plays for the streamed read of the same
  // source.
  MatchSource<PlainArrays>(state, gSwappedArrays, kTransferSwapEndianess);
}
void MatchSmallRecords(benchmark::State& state) { MatchSource<SmallRecords>(state, gRecords, 0); }

void MatchSmallObjects(benchmark::State& state) {
  static TypeTree* tree = GenerateTree<SmallObject>();
  const size_t count = gObjects->bytes.size() / kSmallObjectBytes;
  // The 1,638,400 objects go round 1,024 targets, so memory for the results stays small. The index
  // i & 1023 needs the size to be a power of two: object 1,025 lands in slot 1.
  std::vector<SmallObject> targets(1024);
  MemoryCacherReadBlocks cache(gObjects->blocks.data(), int32_t(gObjects->bytes.size()), kBlockSize);
  // One reader opened again on each object's range, as the serialized-file reader keeps one per file.
  TypeTreeMatchingReader reader;
  for (auto _ : state) {
    for (size_t i = 0; i < count; ++i)
      if (!MatchRange(reader, *tree, cache, i * kSmallObjectBytes, kSmallObjectBytes, targets[i & 1023]))
        std::abort();
    benchmark::DoNotOptimize(targets.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(gObjects->bytes.size()));
}

void ReadPlainArrays(benchmark::State& state) {
  PlainArrays target;
  ReadWhole<StreamedReader>(*gArrays, target);  // sized once: the timed reads allocate nothing
  for (auto _ : state) {
    ReadWhole<StreamedReader>(*gArrays, target);
    benchmark::DoNotOptimize(target.bytes.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(gArrays->bytes.size()));
}

void ReadSwappedPlainArrays(benchmark::State& state) {
  PlainArrays target;
  // As for the plain arrays, an untimed read sizes the target first.
  ReadWhole<SwappedStreamedReader>(*gSwappedArrays, target);
  for (auto _ : state) {
    ReadWhole<SwappedStreamedReader>(*gSwappedArrays, target);
    benchmark::DoNotOptimize(target.bytes.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(gSwappedArrays->bytes.size()));
}

void ReadSmallRecords(benchmark::State& state) {
  SmallRecords target;
  ReadWhole<StreamedReader>(*gRecords, target);
  for (auto _ : state) {
    ReadWhole<StreamedReader>(*gRecords, target);
    benchmark::DoNotOptimize(target.records.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(gRecords->bytes.size()));
}

void ReadSmallObjects(benchmark::State& state) {
  const size_t count = gObjects->bytes.size() / kSmallObjectBytes;
  std::vector<SmallObject> targets(1024);
  MemoryCacherReadBlocks cache(gObjects->blocks.data(), int32_t(gObjects->bytes.size()), kBlockSize);
  for (auto _ : state) {
    for (size_t i = 0; i < count; ++i) {
      // A new reader for every object puts the cost of opening one into the time, which is what
      // this benchmark is meant to include. The cache is shared by all objects.
      StreamedReader reader(0, kMemDefault);
      reader.GetCachedReader().InitRead(cache, i * kSmallObjectBytes, kSmallObjectBytes);
      reader.Transfer(targets[i & 1023], "Base");
      // End gives a position in the whole source, not in the object's range: object 2 covers bytes
      // 128 to 192, so it has to return 192.
      if (reader.GetCachedReader().End() != (i + 1) * kSmallObjectBytes) std::abort();
    }
    benchmark::DoNotOptimize(targets.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(gObjects->bytes.size()));
}

void CopyMemcpy(benchmark::State& state) {
  for (auto _ : state) {
    // The plain arrays' 104,857,616 bytes fit in gCopy, which was made 64 bytes larger than
    // kTotalBytes for the counts.
    std::memcpy(gCopy->data(), gArrays->bytes.data(), gArrays->bytes.size());
    // Makes the compiler assume the copied bytes are read, so that it cannot drop the memcpy.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(gArrays->bytes.size()));
}

void PrintRatios(const RatioReporter& reporter) {
  // The names looked up in this function have to match those registered in main. A time that is
  // not above 0 skips its table or row, which also keeps the divisions below valid.
  const double copy = reporter.NsPerItem("memcpy", "", 1);
  if (copy > 0) {
    std::printf("\nTime per byte as a ratio of memcpy's (%.4f ns/B); speed as a fraction of memcpy's\n", copy);
    for (const char* name :
         {"read/plain_arrays", "read/plain_arrays_swapped", "read/small_records", "read/small_objects"}) {
      const double ours = reporter.NsPerItem(name, "", 1);
      if (ours <= 0) continue;
      // The two figures are reciprocals: 0.10 ns/B against a memcpy of 0.05 prints ratio 2.00 and
      // speed 0.50.
      std::printf("  %-28s %7.4f ns/B: ratio %5.2f, speed %.2f of memcpy\n", name, ours, ours / copy, copy / ours);
    }
  }
  std::printf("\nMatching reader against the streamed reader on the same bytes (time ratio; above 1 is slower)\n");
  for (const char* kind : {"plain_arrays", "plain_arrays_swapped", "small_records", "small_objects"}) {
    const double streamed = reporter.NsPerItem(std::string("read/") + kind, "", 1);
    const double matched = reporter.NsPerItem(std::string("match/") + kind, "", 1);
    if (streamed <= 0 || matched <= 0) continue;
    std::printf("  %-28s %7.4f ns/B against %7.4f ns/B: ratio %5.2f\n", kind, matched, streamed, matched / streamed);
  }
  // Repetition by repetition (side by side with --benchmark_enable_random_interleaving).
  for (const char* kind : {"plain_arrays", "plain_arrays_swapped", "small_records", "small_objects"}) {
    const std::string streamed = std::string("read/") + kind;
    const std::string matched = std::string("match/") + kind;
    PrintRatioSpreadLine(reporter, kind, matched.c_str(), streamed.c_str());
  }
  RecordAim(reporter, "matching reader, an array of small records", "<= 5", "match/small_records",
            "read/small_records", "the streamed reader on the same bytes");
  RecordAim(reporter, "matching reader, many small objects", "<= 4", "match/small_objects", "read/small_objects",
            "the streamed reader on the same bytes");
}

}  // namespace

int main(int argc, char** argv) {
  InitializeMainThreadMemory();
  // The sources have to exist before any benchmark runs, as the benchmark functions use the global
  // pointers unchecked.
  BuildSources();
  benchmark::RegisterBenchmark("memcpy", CopyMemcpy)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("read/plain_arrays", ReadPlainArrays)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("read/plain_arrays_swapped", ReadSwappedPlainArrays)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("read/small_records", ReadSmallRecords)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("read/small_objects", ReadSmallObjects)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("match/plain_arrays", MatchPlainArrays)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("match/plain_arrays_swapped", MatchSwappedPlainArrays)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("match/small_records", MatchSmallRecords)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("match/small_objects", MatchSmallObjects)->Unit(benchmark::kMillisecond);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  // The benchmarks have finished by now, so nothing still reads the buffers or the block pointers
  // into them.
  for (Source* s : {gArrays, gSwappedArrays, gRecords, gObjects}) delete s;
  delete gCopy;
  return result;
}
