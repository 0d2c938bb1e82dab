// The software decoders' dispatch, warnings, clipping and region decoding, and PVRTC from hand-made
// blocks whose colours are known (ETC2 and ASTC are checked against Mesa in MesaDecodeTests.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureFormats/TextureDecompression.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

// The tests hand byte vectors to DecompressTextureImage and DecompressRegion and compare the
// output at four bytes per pixel. Pattern supplies repeatable filler where only the relation
// between two results matters, while PvrtcBlocks builds blocks whose exact colours can be worked
// out. Destinations start with a marker value, and several are longer than the level, so a stray
// or excess write shows up as a changed byte. Pixels returned by DecompressRegion belong to the
// caller, who gives them back through FreeWithLabel with kMemTempAlloc.
std::vector<uint8_t> Pattern(size_t bytes, uint8_t seed) {
  std::vector<uint8_t> data(bytes);
  // The shifted term adds a further 11 at each eighth byte, so successive 8-byte blocks do not
  // simply repeat. With seed 5, byte 8 is 5 + 296 + 11 = 312, which the cast wraps to 56.
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(seed + i * 37 + (i >> 3) * 11);
  return data;
}

TEST(TextureDecompression, FamiliesWithoutADecoderReturnFalseAndWriteNothing) {
  // 256 bytes is a full 8x8 image at four bytes per pixel, so the refusal of kTexFormatRGBA32
  // below cannot be put down to a short source.
  const std::vector<uint8_t> blocks = Pattern(256, 3);
  for (int format : {kTexFormatDXT1, kTexFormatDXT5, kTexFormatATC_RGB4, kTexFormatATC_RGBA8, kTexFormatEAC_R,
                     kTexFormatEAC_RG_SIGNED, kTexFormatCrunchDXT1, kTexFormatCrunchDXT5, kTexFormatRGBA32}) {
    // A fresh buffer for each format keeps a write made for one from being blamed on the next.
    std::vector<uint8_t> destination(8 * 8 * 4, 0x77);
    EXPECT_FALSE(DecompressTextureImage(format, 8, 8, blocks.data(), blocks.size(), 8, 8, destination.data())) << format;
    EXPECT_EQ(destination, std::vector<uint8_t>(8 * 8 * 4, 0x77)) << format;
  }
}

TEST(TextureDecompression, ShortSourceIsRefused) {
  const std::vector<uint8_t> blocks = Pattern(15, 1);  // two ETC blocks need 16
  std::vector<uint8_t> destination(5 * 3 * 4, 0x11);
  // The first block is complete within the 15 bytes, yet no pixel of it may appear: a source one
  // byte short has to be turned down before anything is written.
  EXPECT_FALSE(DecompressTextureImage(kTexFormatETC_RGB4, 5, 3, blocks.data(), blocks.size(), 5, 3, destination.data()));
  EXPECT_EQ(destination, std::vector<uint8_t>(5 * 3 * 4, 0x11));
}

TEST(TextureDecompression, WarningsNameTheFamily) {
  struct Case {
    int format;
    const char* text;
  };
  // One or two formats stand for each family. Code 37 falls in none of the named families, so its
  // message carries the number itself.
  const Case cases[] = {
      {kTexFormatDXT3, "WARNING: DXT texture format is not supported, decompressing texture\n"},
      {kTexFormatPVRTC_RGBA4, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
      {kTexFormatETC_RGB4, "WARNING: ETC texture format is not supported, decompressing texture\n"},
      {kTexFormatATC_RGBA8, "WARNING: ATC texture format is not supported, decompressing texture\n"},
      {kTexFormatEAC_RG, "WARNING: EAC texture format is not supported, decompressing texture\n"},
      {kTexFormatETC2_RGBA1, "WARNING: ETC2 texture format is not supported, decompressing texture\n"},
      {kTexFormatASTC_RGBA_12x12, "WARNING: ASTC texture format is not supported, decompressing texture\n"},
      {kTexFormatCrunchDXT5, "WARNING: Crunch texture format is not supported, decompressing texture\n"},
      {37, "WARNING: Compressed texture format (37) is not supported, decompressing texture\n"},
  };
  for (const Case& c : cases) {
    // The capture lives for one iteration, so All() holds a single message and the comparison
    // covers its trailing newline too.
    LogCapture capture;
    PrintDecompressionWarning(c.format);
    EXPECT_EQ(capture.All(), c.text);
  }
  LogCapture capture;
  ReportAstcInternalError("astc.cpp", 12);
  EXPECT_EQ(capture.All(), "ASTCenc: Internal error: File=astc.cpp Line=12\n");
}

// Stands in for a device that can sample whatever format it is asked about.
bool SupportsEverything(int) { return true; }

TEST(TextureDecompression, NeedsSoftwareDecompressionAsksTheDevice) {
  EXPECT_TRUE(NeedsSoftwareDecompression(kTexFormatETC2_RGB));
  EXPECT_FALSE(NeedsSoftwareDecompression(kTexFormatRGBA32));
  TextureDeviceHooks hooks;
  hooks.supportsTextureFormat = &SupportsEverything;
  // The hooks are a local object handed over by address, so they must be unset before the test
  // returns. The check in between is an EXPECT, which lets a failing run still reach that reset.
  SetTextureDeviceHooks(&hooks);
  EXPECT_FALSE(NeedsSoftwareDecompression(kTexFormatETC2_RGB));
  SetTextureDeviceHooks(nullptr);
}

TEST(TextureDecompression, OddEtcLevelWritesExactlyItsPixels) {
  const std::vector<uint8_t> blocks = Pattern(16, 9);
  // Five columns and three rows, then guard bytes that must stay untouched.
  std::vector<uint8_t> destination(5 * 3 * 4 + 64, 0x42);
  ASSERT_TRUE(DecompressTextureImage(kTexFormatETC_RGB4, 5, 3, blocks.data(), blocks.size(), 5, 3, destination.data()));
  // This format stores no alpha, so the decoder has to fill in 255 for each of the 15 pixels.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(destination[i * 4 + 3], 255) << i;
  // 15 pixels of 4 bytes end at byte 60, where the guard begins.
  for (size_t i = 60; i < destination.size(); ++i) EXPECT_EQ(destination[i], 0x42) << i;
}

TEST(TextureDecompression, RegionHoldsTheBlocksUnderTheRectangle) {
  const int size = 12;
  // A 12x12 level is 3x3 blocks of 8 bytes, 72 bytes in all.
  const std::vector<uint8_t> blocks = Pattern(static_cast<size_t>(CalculateImageSize(size, size, kTexFormatETC_RGB4)), 5);
  std::vector<uint8_t> whole(size * size * 4);
  ASSERT_TRUE(DecompressTextureImage(kTexFormatETC_RGB4, size, size, blocks.data(), blocks.size(), size, size, whole.data()));

  // Columns 5 to 6 and row 6 lie inside the single block that starts at (4, 4), so the 2x1 request
  // grows to 4x4 pixels. The caller has to find its own pixel by subtracting that block origin.
  const DecompressedRegion region = DecompressRegion(blocks.data(), blocks.size(), size, size, kTexFormatETC_RGB4, 5, 6, 2, 1);
  ASSERT_NE(region.pixels, nullptr);
  EXPECT_EQ(region.width, 4);
  EXPECT_EQ(region.height, 4);
  EXPECT_EQ(region.blockSide, 4);
  // Pixel (5, 6) at (1, 2), and the whole 4x4 block from (4, 4).
  EXPECT_EQ(std::memcmp(region.pixels + (2 * 4 + 1) * 4, &whole[(6 * size + 5) * 4], 4), 0);
  for (int y = 0; y < 4; ++y)
    EXPECT_EQ(std::memcmp(region.pixels + y * 16, &whole[((4 + y) * size + 4) * 4], 16), 0) << y;
  FreeWithLabel(region.pixels, kMemTempAlloc);

  // Columns 3 to 8 touch all three block columns and rows 9 to 11 only the last block row. The
  // result is therefore 12x4 pixels starting at (0, 8), with rows of 12 * 4 = 48 bytes.
  const DecompressedRegion wide = DecompressRegion(blocks.data(), blocks.size(), size, size, kTexFormatETC_RGB4, 3, 9, 6, 3);
  ASSERT_NE(wide.pixels, nullptr);
  EXPECT_EQ(wide.width, 12);
  EXPECT_EQ(wide.height, 4);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(std::memcmp(wide.pixels + y * 48, &whole[((8 + y) * size) * 4], 48), 0) << y;
  FreeWithLabel(wide.pixels, kMemTempAlloc);

  // 10 + 4 = 14 runs past the 12-pixel side. Such a rectangle is refused rather than clipped, and
  // a null result leaves nothing to free.
  EXPECT_EQ(DecompressRegion(blocks.data(), blocks.size(), size, size, kTexFormatETC_RGB4, 10, 10, 4, 4).pixels, nullptr);
}

TEST(TextureDecompression, AstcLevelIsClippedToTheDestination) {
  // Four constant-colour (void-extent) blocks of 5x5 for a 6x6 level.
  std::vector<uint8_t> blocks;
  for (int i = 0; i < 4; ++i) {
    const uint8_t block[16] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x80, 0x00, 0x40, 0xFF, 0xFF, 0x00, 0x20};
    blocks.insert(blocks.end(), block, block + 16);
  }
  std::vector<uint8_t> destination(6 * 6 * 4 + 40, 0x99);
  // The 2x2 blocks cover 10x10 pixels, so the right and lower blocks contribute just one column or
  // row each. Writing them whole would overrun the rows and the buffer.
  ASSERT_TRUE(DecompressTextureImage(kTexFormatASTC_RGBA_5x5, 6, 6, blocks.data(), blocks.size(), 6, 6, destination.data()));
  for (int i = 0; i < 36; ++i) {
    const uint8_t expected[4] = {0x80, 0x40, 0xFF, 0x20};
    EXPECT_EQ(std::memcmp(&destination[i * 4], expected, 4), 0) << i;
  }
  for (size_t i = 144; i < destination.size(); ++i) EXPECT_EQ(destination[i], 0x99) << i;
}

// PVRTC blocks all alike: colour A opaque red, colour B opaque blue, so the upscaled colours are A and B
// everywhere and each pixel shows its modulation.
std::vector<uint8_t> PvrtcBlocks(int count, uint32_t modulation, uint32_t color) {
  // A block is eight bytes, the modulation word first and the colour word second. Shifting the
  // bytes out low end first gives the same data whatever the machine's byte order.
  std::vector<uint8_t> data;
  for (int i = 0; i < count; ++i)
    for (uint32_t word : {modulation, color})
      for (int b = 0; b < 4; ++b) data.push_back(static_cast<uint8_t>(word >> (8 * b)));
  return data;
}
// The low half, 0xFC00, is colour A: the opaque flag and five red bits. The high half, 0x801F, is
// colour B: the opaque flag and five blue bits. Bit 0 is the mode bit, clear here and set with "|
// 1" for punch-through.
constexpr uint32_t kRedAndBlue = 0x801FFC00u;

TEST(TextureDecompression, Pvrtc4BitModulationBlendsTheTwoColours) {
  // Row 0 of every block: modulation 0, 3, 1, 2.
  const std::vector<uint8_t> blocks = PvrtcBlocks(4, 0x9C, kRedAndBlue);
  std::vector<uint8_t> pixels(8 * 8 * 4);
  ASSERT_TRUE(DecompressTextureImage(kTexFormatPVRTC_RGB4, 8, 8, blocks.data(), blocks.size(), 8, 8, pixels.data()));
  // Each pixel takes two bits from the low end, and 0x9C is 10 01 11 00. Value 1 mixes five
  // eighths of A with three eighths of B: 255 * 5 / 8 gives 159 and 255 * 3 / 8 gives 95, both cut
  // down. Value 2 is the reverse.
  const uint8_t expected[4][4] = {{255, 0, 0, 255}, {0, 0, 255, 255}, {159, 0, 95, 255}, {95, 0, 159, 255}};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(std::memcmp(&pixels[x * 4], expected[x % 4], 4), 0) << x;
  // 0x9C fills only the lowest byte of the modulation word, so rows 1 to 3 have value 0 and show
  // pure colour A.
  for (int y = 1; y < 4; ++y) EXPECT_EQ(std::memcmp(&pixels[(y * 8 + 2) * 4], expected[0], 4), 0) << y;

  // Punch-through mode: value 2 is half way and transparent, value 1 half way and opaque.
  const std::vector<uint8_t> punch = PvrtcBlocks(4, 0x9C, kRedAndBlue | 1);
  ASSERT_TRUE(DecompressTextureImage(kTexFormatPVRTC_RGBA4, 8, 8, punch.data(), punch.size(), 8, 8, pixels.data()));
  // Half of 255 is cut down to 127. Both values give the same colour here and differ in alpha
  // alone.
  const uint8_t half[4] = {127, 0, 127, 255}, clear[4] = {127, 0, 127, 0};
  EXPECT_EQ(std::memcmp(&pixels[2 * 4], half, 4), 0);
  EXPECT_EQ(std::memcmp(&pixels[3 * 4], clear, 4), 0);
}

TEST(TextureDecompression, Pvrtc2BitDirectModulationAndSmallLevels) {
  // One bit per pixel: the first row's odd pixels take colour B.
  const std::vector<uint8_t> blocks = PvrtcBlocks(4, 0xAA, kRedAndBlue);
  std::vector<uint8_t> pixels(16 * 8 * 4);
  ASSERT_TRUE(DecompressTextureImage(kTexFormatPVRTC_RGB2, 16, 8, blocks.data(), blocks.size(), 16, 8, pixels.data()));
  // 0xAA has its odd bits set, counting from the low end. Odd columns are therefore checked in the
  // blue byte, at offset 2, and even columns in the red byte, at offset 0.
  for (int x = 0; x < 16; ++x) EXPECT_EQ(pixels[x * 4 + (x % 2 == 1 ? 2 : 0)], 255) << x;
  EXPECT_EQ(pixels[(16 + 1) * 4], 255);  // row 1 is all colour A

  // A 2x2 level still decodes over a 2x2 block grid, and writes 2x2 pixels only.
  std::vector<uint8_t> small(2 * 2 * 4 + 32, 0x33);
  const std::vector<uint8_t> grid = PvrtcBlocks(4, 0, kRedAndBlue);
  ASSERT_TRUE(DecompressTextureImage(kTexFormatPVRTC_RGB4, 2, 2, grid.data(), grid.size(), 2, 2, small.data()));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(small[i * 4], 255) << i;
  for (size_t i = 16; i < small.size(); ++i) EXPECT_EQ(small[i], 0x33) << i;

  // A region of a PVRTC level is the whole level.
  const DecompressedRegion region = DecompressRegion(grid.data(), grid.size(), 8, 8, kTexFormatPVRTC_RGB4, 3, 3, 1, 1);
  ASSERT_NE(region.pixels, nullptr);
  // PVRTC blends colours across neighbouring blocks, so a block cannot be decoded alone. A
  // blockSide of 0 tells the caller that no block origin is to be subtracted: pixel (3, 3) is
  // found at its own level coordinates.
  EXPECT_EQ(region.blockSide, 0);
  EXPECT_EQ(region.width, 8);
  EXPECT_EQ(region.pixels[(3 * 8 + 3) * 4], 255);
  FreeWithLabel(region.pixels, kMemTempAlloc);
}

}  // namespace
