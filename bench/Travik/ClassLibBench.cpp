// The class library's stream and string helpers against their peers in the same run: 100 MB through
// GZipStream over a file stream against gzip(1) at level 6 (child processes, so the streams are timed by
// the wall clock) and against plain zlib calls on the same bytes, and an ordinal compare against memcmp of
// the same UTF-16 bytes.
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "System.h"
#include "gc/GCHandle.h"
#include "gc/GarbageCollector.h"
#include "icalls/CoreClasses.h"
#include "utils/StartupCallbacks.h"
#include "vm/Array.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/Object.h"
#include "vm/String.h"
#include "BuildPaths.h"

namespace {

// 100 MB; the test suite's brief run sets ORVEX_CLASSLIB_BENCH_MB to something smaller.
size_t DataSize() {
  // atol gives 0 for text that is not a number, so unset, malformed, negative and over-large
  // values all fall back to 100. The limit of 1000 keeps the size at 1048576000 bytes at most,
  // which fits the int32_t array length and offsets and zlib's 32-bit avail_in.
  const char* megabytes = std::getenv("ORVEX_CLASSLIB_BENCH_MB");
  const long value = megabytes != nullptr ? std::atol(megabytes) : 0;
  return (value > 0 && value <= 1000 ? static_cast<size_t>(value) : 100u) << 20;
}
const size_t kDataSize = DataSize();
// The data size is a whole number of MiB, and so a multiple of this: 100 MiB is exactly 1600
// chunks. The write loop in BM_GZipStreamCompress relies on that, as it passes a full chunk each
// time without clipping the last.
const int32_t kChunk = 65536;

struct Fixture {
  std::string folder;
  std::string input;        // the 100 MB, as a file for gzip(1)
  std::string toolGzip;     // the same bytes compressed by gzip -6
  TravikArray* data = nullptr;  // the 100 MB as a managed array
  // Taken on data as soon as the array exists and not released during the run.
  uint32_t dataHandle = 0;
};

Fixture& Get() {
  // The initializer runs once, on the first call. Benchmarks call Get() ahead of their timed loop,
  // so starting the runtime and making the data is not measured. A failure in here that is checked
  // ends the process, as no benchmark could run without the fixture.
  static Fixture fixture = [] {
    Fixture f;
    travik::gc::GarbageCollector::Initialize();
    travik::utils::StartupCallbacks::RunAll();
    std::string error;
    if (!travik::vm::MetadataCache::Initialize(build_paths::kManagedDataDir, &error)) {
      std::fprintf(stderr, "classlib_bench: %s\n", error.c_str());
      std::exit(1);
    }
    // A writable array, not a string literal pointer, because mkdtemp replaces the X characters in
    // place.
    char pattern[] = "/tmp/orvex_classlib_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::exit(1);
    f.folder = pattern;
    f.input = f.folder + "/input";
    f.toolGzip = f.folder + "/tool.gz";
    // Text-like bytes that compress about three to one, as game logs and saved data do.
    static const char* const kWords[] = {"kick ", "pass ", "goal ", "keeper ", "corner ", "offside ", "\n", "score "};
    // The fixed seed gives the same bytes on every run, so sizes and times can be compared between
    // runs.
    std::mt19937 random(3);
    f.data = travik::vm::Array::New(travik::icalls::ByteClass(), static_cast<int32_t>(kDataSize));
    f.dataHandle = travik::gc::GCHandle::New(f.data, false);
    char* bytes = static_cast<char*>(TravikArrayElements(f.data));
    size_t at = 0;
    // Each pass appends a word and a number, such as "pass 417 ". Both copy loops test the end as
    // well, so the last piece is cut off where needed and the array is filled to exactly
    // kDataSize.
    while (at < kDataSize) {
      const char* word = kWords[random() % 8];
      char digits[16];
      const int n = std::snprintf(digits, sizeof(digits), "%u ", static_cast<unsigned>(random() % 1000));
      for (const char* p = word; *p != '\0' && at < kDataSize; ++p) bytes[at++] = *p;
      for (int i = 0; i < n && at < kDataSize; ++i) bytes[at++] = digits[i];
    }
    FILE* file = std::fopen(f.input.c_str(), "wb");
    std::fwrite(bytes, 1, kDataSize, file);
    // Closing flushes the file, which has to happen before gzip reads it in the command below.
    std::fclose(file);
    // The result is the input of all three decompression benchmarks, so they decode one identical
    // stream, made by neither GZipStream nor the direct zlib calls.
    const std::string command = "gzip -6 -c '" + f.input + "' > '" + f.toolGzip + "'";
    if (std::system(command.c_str()) != 0) std::exit(1);
    return f;
  }();
  return fixture;
}

TravikClass* SystemClass(const char* namespaceName, const char* name) {
  // GZipStream is looked up in System.dll, while OpenFile finds FileStream in the core library.
  return travik::vm::Image::ClassFromName(travik::vm::Image::GetByName("System.dll"), namespaceName, name);
}

System_IO_FileStream_o* OpenFile(const std::string& path, int32_t mode, int32_t access) {
  auto* stream = reinterpret_cast<System_IO_FileStream_o*>(
      travik::vm::Object::New(travik::vm::Image::ClassFromName(travik::vm::Image::GetCorlib(), "System.IO", "FileStream")));
  // Object::New only makes the object; the constructor is a separate call here, as in NewGzip. The
  // numbers are .NET's enum values: mode 2 is Create and 3 is Open, access 1 is Read and 2 is
  // Write.
  System_IO_FileStream_ctor(stream, travik::vm::String::New(path.c_str()), mode, access, 0, nullptr);
  return stream;
}

System_IO_Compression_GZipStream_o* NewGzip(System_IO_Stream_o* base, int32_t mode) {
  auto* stream = reinterpret_cast<System_IO_Compression_GZipStream_o*>(
      travik::vm::Object::New(SystemClass("System.IO.Compression", "GZipStream")));
  // The mode is .NET's CompressionMode: 0 decompresses and 1 compresses.
  System_IO_Compression_GZipStream_ctor(stream, base, mode, nullptr);
  return stream;
}

void Shell(benchmark::State& state, const std::string& command) {
  // std::system waits for the command, so the time includes starting the shell and the tool. A
  // non-zero exit status marks the benchmark as failed.
  if (std::system(command.c_str()) != 0) state.SkipWithError(("failed: " + command).c_str());
}

// ---- compressing -----------------------------------------------------------------------------------

void BM_GZipStreamCompress(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state) {
    System_IO_Compression_GZipStream_o* gzip = NewGzip(OpenFile(f.folder + "/ours.gz", 2, 2), 1);
    for (size_t at = 0; at < kDataSize; at += kChunk)
      System_IO_Compression_GZipStream_Write(gzip, f.data, static_cast<int32_t>(at), kChunk, nullptr);
    // Close belongs inside the timed loop: the compressor still holds data until then, and the end
    // of the gzip stream is written here.
    System_IO_Compression_GZipStream_Close(gzip, nullptr);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kDataSize));
}
// One iteration is a full pass over the data, and the three repetitions supply the samples for the
// ratio's spread.
BENCHMARK(BM_GZipStreamCompress)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

void BM_PeerGzipTool6(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state) Shell(state, "gzip -6 -c '" + f.input + "' > '" + f.folder + "/peer.gz'");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kDataSize));
}
BENCHMARK(BM_PeerGzipTool6)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

void BM_PeerZlibDeflate(benchmark::State& state) {
  Fixture& f = Get();
  std::vector<unsigned char> out(kChunk);
  for (auto _ : state) {
    FILE* file = std::fopen((f.folder + "/zlib.gz").c_str(), "wb");
    z_stream stream = {};
    // Window bits of 31 are 15 for the largest window plus 16 for a gzip header and trailer. The
    // default level is zlib's 6, which matches gzip -6.
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    stream.next_in = static_cast<Bytef*>(TravikArrayElements(f.data));
    stream.avail_in = static_cast<uInt>(kDataSize);
    int status = Z_OK;
    // All the input is handed over at once, so Z_FINISH is right from the first call. deflate
    // stops whenever the output chunk is full, and the loop writes it out and calls again until
    // the trailer is done. If the last call leaves avail_out at 60000, 5536 bytes are written.
    while (status != Z_STREAM_END) {
      stream.next_out = out.data();
      stream.avail_out = kChunk;
      status = deflate(&stream, Z_FINISH);
      std::fwrite(out.data(), 1, kChunk - stream.avail_out, file);
    }
    deflateEnd(&stream);
    std::fclose(file);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kDataSize));
}
BENCHMARK(BM_PeerZlibDeflate)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

// ---- decompressing ---------------------------------------------------------------------------------

void BM_GZipStreamDecompress(benchmark::State& state) {
  Fixture& f = Get();
  TravikArray* buffer = travik::vm::Array::New(travik::icalls::ByteClass(), kChunk);
  for (auto _ : state) {
    System_IO_Compression_GZipStream_o* gzip = NewGzip(OpenFile(f.toolGzip, 3, 1), 0);
    size_t total = 0;
    // A read may return less than a full chunk, so the sizes are summed; zero marks the end. The
    // sum is checked below, so a decode that stops early cannot pass as a fast one.
    for (int32_t got; (got = System_IO_Compression_GZipStream_Read(gzip, buffer, 0, kChunk, nullptr)) > 0;) total += got;
    System_IO_Compression_GZipStream_Close(gzip, nullptr);
    if (total != kDataSize) state.SkipWithError("short read");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kDataSize));
}
BENCHMARK(BM_GZipStreamDecompress)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

void BM_PeerGzipToolDecompress(benchmark::State& state) {
  Fixture& f = Get();
  for (auto _ : state) Shell(state, "gzip -d -c '" + f.toolGzip + "' > /dev/null");
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kDataSize));
}
BENCHMARK(BM_PeerGzipToolDecompress)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

void BM_PeerZlibInflate(benchmark::State& state) {
  Fixture& f = Get();
  std::vector<unsigned char> in(kChunk), out(kChunk);
  for (auto _ : state) {
    FILE* file = std::fopen(f.toolGzip.c_str(), "rb");
    // Zeroing selects zlib's default allocators and leaves avail_in at 0, which makes the first
    // pass of the loop read from the file.
    z_stream stream = {};
    inflateInit2(&stream, 31);
    int status = Z_OK;
    size_t total = 0;
    while (status != Z_STREAM_END) {
      // Refilled only when used up: inflate also stops when the output chunk is full, and the
      // input left over must not be overwritten.
      if (stream.avail_in == 0) {
        stream.avail_in = static_cast<uInt>(std::fread(in.data(), 1, kChunk, file));
        stream.next_in = in.data();
        // The file ended before the stream did. Leaving here, or on an inflate error below, still
        // reaches the cleanup, and the total then shows the shortfall.
        if (stream.avail_in == 0) break;
      }
      stream.next_out = out.data();
      stream.avail_out = kChunk;
      status = inflate(&stream, Z_NO_FLUSH);
      if (status != Z_OK && status != Z_STREAM_END) break;
      total += kChunk - stream.avail_out;
    }
    inflateEnd(&stream);
    std::fclose(file);
    if (total != kDataSize) state.SkipWithError("short read");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kDataSize));
}
BENCHMARK(BM_PeerZlibInflate)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

// ---- ordinal compare -------------------------------------------------------------------------------

const int32_t kUnits = 1000;

std::u16string Units(char16_t last) {
  std::u16string units;
  // The alphabet repeats for 999 units and the caller picks the last one. Strings made with 'x'
  // and 'y' therefore differ only at the very end, and a compare has to go through all 1000 units.
  for (int32_t i = 0; i < kUnits - 1; ++i) units.push_back(static_cast<char16_t>(u'a' + i % 26));
  units.push_back(last);
  return units;
}

void BM_OrdinalCompare(benchmark::State& state) {
  // Called for its effect alone: the runtime must be up before managed strings can be made.
  Get();
  const std::u16string a = Units(u'x'), b = Units(u'y');
  TravikString* left = travik::vm::String::NewUtf16(a.data(), kUnits);
  TravikString* right = travik::vm::String::NewUtf16(b.data(), kUnits);
  // 0x40000000 is .NET's CompareOptions.Ordinal, which compares code units without culture rules.
  for (auto _ : state)
    benchmark::DoNotOptimize(System_Globalization_CompareInfo_internal_compare(nullptr, left, 0, kUnits, right, 0, kUnits,
                                                                               0x40000000, nullptr));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OrdinalCompare)->Repetitions(5);

void BM_PeerMemcmp(benchmark::State& state) {
  const std::u16string a = Units(u'x'), b = Units(u'y');
  std::vector<char16_t> left(a.begin(), a.end()), right(b.begin(), b.end());
  for (auto _ : state) {
    // Exposes the buffer to the optimizer's view of outside code, so the memcmp of unchanging data
    // is not computed once and reused.
    benchmark::DoNotOptimize(left.data());
    benchmark::DoNotOptimize(std::memcmp(left.data(), right.data(), sizeof(char16_t) * kUnits));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PeerMemcmp)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
  const int result = RunBenchmarksAndPrintRatios(argc, argv, [](const RatioReporter& reporter) {
    std::printf("\nRatios (time per byte or per call, ours over the peer; below 1 is faster):\n");
    // The names must match the benchmark functions above. Each GZipStream time is set against both
    // the tool and direct zlib calls; the second shows what the stream layers add to the
    // compression itself.
    PrintRatioSpreadLine(reporter, "GZipStream compress vs gzip -6", "BM_GZipStreamCompress", "BM_PeerGzipTool6");
    PrintRatioSpreadLine(reporter, "GZipStream compress vs plain zlib deflate", "BM_GZipStreamCompress", "BM_PeerZlibDeflate");
    PrintRatioSpreadLine(reporter, "GZipStream decompress vs gzip -d", "BM_GZipStreamDecompress", "BM_PeerGzipToolDecompress");
    PrintRatioSpreadLine(reporter, "GZipStream decompress vs plain zlib inflate", "BM_GZipStreamDecompress", "BM_PeerZlibInflate");
    PrintRatioSpreadLine(reporter, "ordinal compare vs memcmp (1000 units)", "BM_OrdinalCompare", "BM_PeerMemcmp");
  });
  // Removed only after the run, since the benchmarks read and write their files in this folder. A
  // failed removal turns the exit status into 1.
  const std::string command = "rm -rf '" + Get().folder + "'";
  if (std::system(command.c_str()) != 0) return 1;
  return result;
}
