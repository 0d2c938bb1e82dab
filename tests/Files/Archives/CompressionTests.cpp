#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Files/Archives/Compression.h"
#include "Runtime/Files/Archives/CompressionLz4.h"
#include "Runtime/Files/Archives/CompressionLzma.h"

namespace {

std::string FromHex(const std::string& hex) {
  std::string bytes;
  if (hex == "-") return bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Plain text and its LZMA unit (5 property bytes, then the raw LZMA1 stream) from Python's lzma.
struct LzmaSample {
  std::string plain;
  std::string stored;
};

const LzmaSample& GetLzmaSample() {
  static LzmaSample sample = [] {
    const char* script = R"(
import lzma, struct, random
rng = random.Random(7)
plain = b"".join(rng.choice([b"orvex ", b"archive ", bytes([rng.getrandbits(8)])]) for _ in range(60000))
raw = lzma.compress(plain, format=lzma.FORMAT_RAW,
                    filters=[{"id": lzma.FILTER_LZMA1, "dict_size": 1 << 16, "lc": 3, "lp": 0, "pb": 2}])
print(plain.hex())
print((bytes([(2 * 5 + 0) * 9 + 3]) + struct.pack("<I", 1 << 16) + raw).hex())
)";
    std::vector<std::string> lines;
    LzmaSample s;
    if (python_reference::Run(script, "", &lines) && lines.size() == 2) {
      s.plain = FromHex(lines[0]);
      s.stored = FromHex(lines[1]);
    }
    return s;
  }();
  return sample;
}

std::string Lz4Compress(const std::string& plain) {
  Lz4Compressor compressor;
  std::string out(compressor.GetMaxCompressedSize(uint32_t(plain.size())), '\0');
  uint64_t size = out.size();
  if (!compressor.Compress(plain.data(), plain.size(), out.data(), &size)) return std::string();
  out.resize(size);
  return out;
}

}  // namespace

TEST(Compression, FactoriesMakeOnlyTheCodecsThatExist) {
  const struct {
    CompressionType type;
    bool compressor;
    int decompressorType;  // -1: none
  } cases[] = {
      {kCompressionNone, false, -1},
      {kCompressionLzma, false, kCompressionLzma},
      {kCompressionLz4, true, kCompressionLz4},
      {kCompressionLz4HC, false, kCompressionLz4},
      {CompressionType(4), false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    ICompressor* compressor = CreateCompressor(c.type, kMemFile);
    EXPECT_EQ(compressor != nullptr, c.compressor);
    if (compressor != nullptr) {
      EXPECT_EQ(compressor->GetCompressionType(), kCompressionLz4);
    }
    DestroyCodec(compressor, kMemFile);
    IDecompressor* decompressor = CreateDecompressor(c.type, kMemFile);
    EXPECT_EQ(decompressor != nullptr ? int(decompressor->GetCompressionType()) : -1, c.decompressorType);
    DestroyCodec(decompressor, kMemFile);
  }
}

TEST(Compression, Lz4BoundAndBufferLimits) {
  Lz4Compressor compressor;
  EXPECT_EQ(compressor.GetMaxCompressedSize(0), 16u);
  EXPECT_EQ(compressor.GetMaxCompressedSize(255), 272u);
  EXPECT_EQ(compressor.GetMaxCompressedSize(0x7E000000), 0x7E000000u + 0x7E000000u / 255 + 16);
  EXPECT_EQ(compressor.GetMaxCompressedSize(0x7E000001), 0u);

  // Noise does not compress: an output of exactly the bound still holds it, one byte of output never does.
  std::string noise(5000, '\0');
  uint32_t state = 12345;
  for (char& c : noise) c = char((state = state * 1103515245 + 12345) >> 24);
  std::string out(compressor.GetMaxCompressedSize(uint32_t(noise.size())), '\0');
  uint64_t size = out.size();
  EXPECT_TRUE(compressor.Compress(noise.data(), noise.size(), out.data(), &size));
  uint64_t tiny = 1;
  EXPECT_FALSE(compressor.Compress(noise.data(), noise.size(), out.data(), &tiny));
  uint64_t huge = 0x7FFFFFFF;
  EXPECT_FALSE(compressor.Compress(noise.data(), noise.size(), out.data(), &huge));
}

TEST(Compression, Lz4DecodesExactlyIntoItsSizeAndRefusesLess) {
  const std::string plain(20000, 'x');
  const std::string stored = Lz4Compress(plain + "tail");
  ASSERT_FALSE(stored.empty());
  Lz4Decompressor decompressor;
  std::string out(plain.size() + 4, '\0');
  uint64_t in = stored.size();
  uint64_t size = out.size();
  ASSERT_TRUE(decompressor.Decompress(stored.data(), &in, out.data(), &size));
  EXPECT_EQ(size, out.size());
  EXPECT_EQ(in, stored.size());
  EXPECT_EQ(out, plain + "tail");
  size = out.size() - 1;
  EXPECT_FALSE(decompressor.Decompress(stored.data(), &in, out.data(), &size));
  // Cut input and oversized counts fail without touching more than the output.
  in = stored.size() / 2;
  size = out.size();
  EXPECT_FALSE(decompressor.Decompress(stored.data(), &in, out.data(), &size));
  in = 0x7FFFFFFF;
  size = out.size();
  EXPECT_FALSE(decompressor.Decompress(stored.data(), &in, out.data(), &size));
  void* state = nullptr;
  EXPECT_FALSE(decompressor.CreateStreamState(&state, 0));
  EXPECT_EQ(state, nullptr);
}

TEST(Compression, LzmaOneCallMatchesPythonsEncoder) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const LzmaSample& sample = GetLzmaSample();
  ASSERT_FALSE(sample.stored.empty());
  LzmaDecompressor decompressor;
  std::string out(sample.plain.size(), '\0');
  uint64_t in = sample.stored.size();
  uint64_t size = out.size();
  ASSERT_TRUE(decompressor.Decompress(sample.stored.data(), &in, out.data(), &size));
  EXPECT_EQ(size, sample.plain.size());
  EXPECT_LE(in, sample.stored.size());
  EXPECT_TRUE(out == sample.plain);
  uint64_t four = 4;
  size = out.size();
  EXPECT_FALSE(decompressor.Decompress(sample.stored.data(), &four, out.data(), &size));
  // Input that ends early is a failure, and leaves both sizes as they were.
  in = sample.stored.size() / 2;
  size = out.size();
  EXPECT_FALSE(decompressor.Decompress(sample.stored.data(), &in, out.data(), &size));
  EXPECT_EQ(in, sample.stored.size() / 2);
  EXPECT_EQ(size, out.size());
}

TEST(Compression, LzmaStreamFedByteByByteEqualsOneCall) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const LzmaSample& sample = GetLzmaSample();
  ASSERT_FALSE(sample.stored.empty());
  LzmaDecompressor decompressor;
  void* state = nullptr;
  ASSERT_TRUE(decompressor.CreateStreamState(&state, sample.plain.size()));
  uint64_t few = 4;
  uint64_t none = 16;
  char sink[16];
  EXPECT_FALSE(decompressor.DecompressStream(state, sample.stored.data(), &few, sink, &none, false));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The second round reuses the state for a new stream.
    void* before = state;
    ASSERT_TRUE(decompressor.CreateStreamState(&state, sample.plain.size()));
    EXPECT_EQ(state, before);
    std::string out;
    // The first call needs the 5 property bytes; from then on the stream takes a byte at a time.
    std::string pending = sample.stored.substr(0, 5);
    size_t next = 5;
    while (out.size() < sample.plain.size()) {
      // The unconsumed input is fed again with one more byte appended.
      if (next < sample.stored.size()) pending.push_back(sample.stored[next++]);
      char buffer[4096];
      uint64_t in = pending.size();
      uint64_t produced = sizeof(buffer);
      const bool final = next == sample.stored.size() && sample.plain.size() - out.size() <= sizeof(buffer);
      if (final) produced = sample.plain.size() - out.size();
      ASSERT_TRUE(decompressor.DecompressStream(state, pending.data(), &in, buffer, &produced, final));
      pending.erase(0, in);
      out.append(buffer, produced);
      if (next == sample.stored.size() && in == 0 && produced == 0) break;
    }
    EXPECT_TRUE(out == sample.plain);
  }
  decompressor.DestroyStreamState(state);
  decompressor.DestroyStreamState(nullptr);
}

TEST(Compression, LzmaStreamRefusesAWindowItWouldAllocateOnTheFilesWord) {
  // Properties naming a 4 GiB window for a stream of unknown length.
  const unsigned char props[] = {0x5D, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
  LzmaDecompressor decompressor;
  void* state = nullptr;
  ASSERT_TRUE(decompressor.CreateStreamState(&state, 0));
  char out[16];
  uint64_t in = sizeof(props);
  uint64_t size = sizeof(out);
  EXPECT_FALSE(decompressor.DecompressStream(state, props, &in, out, &size, false));
  // Known to produce at most 16 bytes, the same stream needs only a small window.
  ASSERT_TRUE(decompressor.CreateStreamState(&state, 16));
  in = sizeof(props);
  size = sizeof(out);
  EXPECT_TRUE(decompressor.DecompressStream(state, props, &in, out, &size, false));
  decompressor.DestroyStreamState(state);
}
