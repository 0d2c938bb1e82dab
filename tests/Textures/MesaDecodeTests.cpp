// The software decoders against Mesa's own decode of the same blocks: ETC2 (and ETC1 data through the
// same path), punch-through alpha and EAC alpha from random blocks, every mode included; ASTC of all six
// block sizes from blocks the astcenc command-line encoder made of a test picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "MesaDecoder.h"
#include "Runtime/GfxDevice/TextureFormats/TextureDecompression.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"

using mesa_peer::MesaDecoder;

namespace {

MesaDecoder& Peer() {
  static MesaDecoder* decoder = new MesaDecoder();
  return *decoder;
}

std::vector<uint8_t> RandomBlocks(size_t bytes, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> data(bytes);
  for (uint8_t& b : data) b = static_cast<uint8_t>(random());
  return data;
}

std::vector<uint8_t> Ours(int format, int width, int height, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0x5A);
  EXPECT_TRUE(DecompressTextureImage(format, width, height, data.data(), data.size(), width, height, pixels.data()));
  return pixels;
}

// The first differing pixel, for a readable failure.
std::string FirstDifference(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& peer, int width) {
  for (size_t i = 0; i < ours.size() && i < peer.size(); i += 4)
    if (std::memcmp(&ours[i], &peer[i], 4) != 0) {
      char text[128];
      std::snprintf(text, sizeof(text), "pixel (%zu, %zu): ours %d %d %d %d, Mesa %d %d %d %d", (i / 4) % width,
                    (i / 4) / width, ours[i], ours[i + 1], ours[i + 2], ours[i + 3], peer[i], peer[i + 1], peer[i + 2],
                    peer[i + 3]);
      return text;
    }
  return ours.size() == peer.size() ? "" : "sizes differ";
}

struct EtcCase {
  const char* name;
  int format;
  unsigned glFormat;
  int width, height;
};

class MesaEtcDecode : public ::testing::TestWithParam<EtcCase> {};

TEST_P(MesaEtcDecode, RandomBlocksDecodeAsMesaDecodesThem) {
  ASSERT_EQ(Peer().Error(), "");
  const EtcCase& c = GetParam();
  const size_t bytes = static_cast<size_t>(CalculateImageSize(c.width, c.height, c.format));
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    const std::vector<uint8_t> blocks = RandomBlocks(bytes, seed * 7919 + static_cast<uint32_t>(c.format));
    std::vector<uint8_t> peer;
    ASSERT_TRUE(Peer().Decode(c.glFormat, c.width, c.height, blocks.data(), blocks.size(), &peer)) << Peer().Error();
    const std::vector<uint8_t> ours = Ours(c.format, c.width, c.height, blocks);
    EXPECT_EQ(FirstDifference(ours, peer, c.width), "") << c.name << " seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MesaEtcDecode,
    ::testing::Values(EtcCase{"ETC2_RGB", kTexFormatETC2_RGB, mesa_peer::kGLCompressedRGB8ETC2, 64, 64},
                      EtcCase{"ETC_RGB4", kTexFormatETC_RGB4, mesa_peer::kGLCompressedRGB8ETC2, 32, 48},
                      EtcCase{"ETC2_RGB_odd", kTexFormatETC2_RGB, mesa_peer::kGLCompressedRGB8ETC2, 13, 10},
                      EtcCase{"ETC2_RGBA1", kTexFormatETC2_RGBA1, mesa_peer::kGLCompressedRGB8PunchThroughAlpha1ETC2, 64, 64},
                      EtcCase{"ETC2_RGBA8", kTexFormatETC2_RGBA8, mesa_peer::kGLCompressedRGBA8ETC2EAC, 64, 64},
                      EtcCase{"ETC2_RGBA8_odd", kTexFormatETC2_RGBA8, mesa_peer::kGLCompressedRGBA8ETC2EAC, 7, 5}),
    [](const ::testing::TestParamInfo<EtcCase>& info) { return std::string(info.param.name); });

// A picture with gradients, hard edges and alpha, as a 32-bit uncompressed TGA (rows bottom-up).
void WriteTestPicture(const std::string& path, int width, int height) {
  std::vector<uint8_t> file(18, 0);
  file[2] = 2;
  file[12] = static_cast<uint8_t>(width), file[13] = static_cast<uint8_t>(width >> 8);
  file[14] = static_cast<uint8_t>(height), file[15] = static_cast<uint8_t>(height >> 8);
  file[16] = 32, file[17] = 8;
  std::mt19937 random(99);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t noise = static_cast<uint8_t>(random() & 31);
      const uint8_t r = static_cast<uint8_t>(x * 255 / width), g = static_cast<uint8_t>(((x / 7 + y / 5) & 1) ? 230 : 20);
      const uint8_t b = static_cast<uint8_t>(y * 255 / height ^ noise), a = static_cast<uint8_t>((x + y) * 255 / (width + height));
      file.insert(file.end(), {b, g, r, a});
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

struct AstcCase {
  int side;
  int format;
  unsigned glFormat;
};

// The blocks the astcenc command-line encoder makes of the test picture at the case's block side.
void EncodeTestPicture(const AstcCase& c, int width, int height, std::vector<uint8_t>* blocks) {
  ASSERT_EQ(access("/usr/bin/astcenc", X_OK), 0) << "no astcenc: scripts/setup.sh installs it";
  const std::string base = "/tmp/orvex_astc_" + std::to_string(getpid()) + "_" + std::to_string(c.side) + "_" +
                           std::to_string(width);
  WriteTestPicture(base + ".tga", width, height);
  const std::string command = "/usr/bin/astcenc -cl " + base + ".tga " + base + ".astc " + std::to_string(c.side) + "x" +
                              std::to_string(c.side) + " -fast -silent > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(base + ".astc", std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove((base + ".tga").c_str());
  std::remove((base + ".astc").c_str());
  ASSERT_GT(file.size(), 16u);
  blocks->assign(file.begin() + 16, file.end());
  ASSERT_EQ(blocks->size(), static_cast<size_t>(CalculateImageSize(width, height, c.format)));
}

class MesaAstcDecode : public ::testing::TestWithParam<AstcCase> {};

TEST_P(MesaAstcDecode, EncoderBlocksDecodeAsMesaDecodesThem) {
  ASSERT_EQ(Peer().Error(), "");
  const AstcCase& c = GetParam();
  const int width = 61, height = 37;  // not multiples of any block side
  std::vector<uint8_t> blocks;
  ASSERT_NO_FATAL_FAILURE(EncodeTestPicture(c, width, height, &blocks));

  std::vector<uint8_t> peer;
  ASSERT_TRUE(Peer().Decode(c.glFormat, width, height, blocks.data(), blocks.size(), &peer)) << Peer().Error();
  // The encoder's rows run top-down from the picture's first stored row; both decoders keep that order.
  EXPECT_EQ(FirstDifference(Ours(c.format, width, height, blocks), peer, width), "");
}

// A level so wide that each call to the library decodes a single row of blocks, over several such rows
// (the 61-pixel level above takes several rows a call).
TEST_P(MesaAstcDecode, WideLevelDecodesRowByRowAsMesaDecodesIt) {
  ASSERT_EQ(Peer().Error(), "");
  const AstcCase& c = GetParam();
  const int width = 1003, height = 3 * c.side + 1;
  std::vector<uint8_t> blocks;
  ASSERT_NO_FATAL_FAILURE(EncodeTestPicture(c, width, height, &blocks));

  std::vector<uint8_t> peer;
  ASSERT_TRUE(Peer().Decode(c.glFormat, width, height, blocks.data(), blocks.size(), &peer)) << Peer().Error();
  EXPECT_EQ(FirstDifference(Ours(c.format, width, height, blocks), peer, width), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, MesaAstcDecode,
                         ::testing::Values(AstcCase{4, kTexFormatASTC_RGBA_4x4, mesa_peer::kGLCompressedRGBAASTC4x4},
                                           AstcCase{5, kTexFormatASTC_RGBA_5x5, mesa_peer::kGLCompressedRGBAASTC5x5},
                                           AstcCase{6, kTexFormatASTC_RGBA_6x6, mesa_peer::kGLCompressedRGBAASTC6x6},
                                           AstcCase{8, kTexFormatASTC_RGBA_8x8, mesa_peer::kGLCompressedRGBAASTC8x8},
                                           AstcCase{10, kTexFormatASTC_RGBA_10x10, mesa_peer::kGLCompressedRGBAASTC10x10},
                                           AstcCase{12, kTexFormatASTC_RGB_12x12, mesa_peer::kGLCompressedRGBAASTC12x12}),
                         [](const ::testing::TestParamInfo<AstcCase>& info) { return std::to_string(info.param.side); });

// The four-pixel conversion runs only on CPUs without AVX2; here both run, on the encoder's blocks and
// on random ones (whose invalid blocks come out as NaN and take the error colour), with the wide one
// restored afterwards where the CPU has it.
TEST(MesaAstcConversions, BothDecodeAsMesaDecodesThem) {
  ASSERT_EQ(Peer().Error(), "");
  struct Restore {
    ~Restore() { SetWideAstcConversion(true); }
  } restore;
  const AstcCase c{4, kTexFormatASTC_RGBA_4x4, mesa_peer::kGLCompressedRGBAASTC4x4};
  const int width = 61, height = 37;
  std::vector<uint8_t> encoded;
  ASSERT_NO_FATAL_FAILURE(EncodeTestPicture(c, width, height, &encoded));
  const std::vector<uint8_t> random = RandomBlocks(encoded.size(), 77);
  const std::vector<uint8_t>* inputs[] = {&encoded, &random};
  for (bool wide : {false, true}) {
    if (!SetWideAstcConversion(wide)) continue;
    for (const std::vector<uint8_t>* blocks : inputs) {
      std::vector<uint8_t> peer;
      ASSERT_TRUE(Peer().Decode(c.glFormat, width, height, blocks->data(), blocks->size(), &peer)) << Peer().Error();
      EXPECT_EQ(FirstDifference(Ours(c.format, width, height, *blocks), peer, width), "")
          << (wide ? "wide" : "four at a time") << (blocks == &random ? ", random blocks" : ", encoded");
    }
  }
}

}  // namespace

namespace {

// Random 16-byte blocks: mostly invalid or reserved encodings, which both decoders show in the error
// colour, and some valid ones of every kind.
TEST(MesaAstcRandomBlocks, DecodeAsMesaDecodesThem) {
  ASSERT_EQ(Peer().Error(), "");
  const struct {
    int format;
    unsigned glFormat;
  } cases[] = {{kTexFormatASTC_RGBA_4x4, mesa_peer::kGLCompressedRGBAASTC4x4},
               {kTexFormatASTC_RGBA_6x6, mesa_peer::kGLCompressedRGBAASTC6x6},
               {kTexFormatASTC_RGBA_12x12, mesa_peer::kGLCompressedRGBAASTC12x12}};
  for (const auto& c : cases) {
    const int width = 48, height = 24;
    const std::vector<uint8_t> blocks = RandomBlocks(static_cast<size_t>(CalculateImageSize(width, height, c.format)),
                                                     static_cast<uint32_t>(c.format) * 31);
    std::vector<uint8_t> peer;
    ASSERT_TRUE(Peer().Decode(c.glFormat, width, height, blocks.data(), blocks.size(), &peer)) << Peer().Error();
    EXPECT_EQ(FirstDifference(Ours(c.format, width, height, blocks), peer, width), "") << c.format;
  }
}

}  // namespace
