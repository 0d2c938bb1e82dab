// Format facts, level and chain sizes, and the image records' operations.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/TextureFormats/Image.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/Textures/SharedTextureData.h"

namespace {

// The checks begin with byte sizes of single levels and mip chains, then use the same size
// functions to predict where an image lies inside a SharedTextureData store. Image allocates its
// own buffer, while ImageReference describes memory held by someone else. Both report null data
// when the format has no plain pixels or the image is empty, so callers must test the pointer even
// when width and height look valid. Flipping and edge padding change the pixels in place.
struct SizeCase {
  int width, height, format;
  int32_t bytes;
};

TEST(TextureFormatSizes, LevelSizesCountWholeBlocks) {
  // Sides round up to whole blocks: 6x6 in 5x5 blocks is 2x2 blocks of 16 bytes, 64 in all. PVRTC
  // never goes below a 2x2 grid of 8-byte blocks, hence 32 bytes for one pixel. Uncompressed rows
  // have no padding, as in 7 * 3 * 3 = 63, and a zero or negative side gives 0.
  const SizeCase cases[] = {
      {3, 3, kTexFormatDXT1, 8},
      {1, 1, kTexFormatPVRTC_RGB2, 32},
      {16, 8, kTexFormatPVRTC_RGB2, 32},
      {1, 1, kTexFormatPVRTC_RGB4, 32},
      {5, 5, kTexFormatASTC_RGB_4x4, 64},
      {5, 5, kTexFormatASTC_RGB_5x5, 16},
      {6, 6, kTexFormatASTC_RGBA_5x5, 64},
      // Two blocks across take 16 bytes even though the level is only 5 pixels wide and 3 high.
      {5, 3, kTexFormatETC_RGB4, 16},
      {5, 3, kTexFormatETC2_RGBA8, 32},
      {5, 5, kTexFormatEAC_R, 32},
      // Where the sides are multiples of 4 (or below 4), whole blocks give what the bit count gives.
      {8, 4, kTexFormatETC2_RGB, 16},
      {2, 2, kTexFormatETC2_RGBA1, 8},
      {8, 8, kTexFormatEAC_RG, 64},
      {7, 3, kTexFormatRGB24, 63},
      {7, 3, kTexFormat21, 42},
      {7, 3, kTexFormat22, 0},
      {0, 3, kTexFormatRGBA32, 0},
      {3, -1, kTexFormatRGBA32, 0},
  };
  for (const SizeCase& c : cases)
    EXPECT_EQ(CalculateImageSize(c.width, c.height, c.format), c.bytes) << c.width << "x" << c.height << " format " << c.format;
}

TEST(TextureFormatSizes, MipCountsAndChainSizes) {
  EXPECT_EQ(CalculateMipMapCount3D(1, 1, 1), 1);
  // The largest side decides: 256 halves eight times to reach 1, giving nine levels.
  EXPECT_EQ(CalculateMipMapCount3D(256, 64, 1), 9);
  EXPECT_EQ(CalculateMipMapCount3D(0, 0, 0), 0);
  // Odd sides round down, so 17 goes 17, 8, 4, 2, 1. The depth counts as much as the other two
  // sides.
  EXPECT_EQ(CalculateMipMapCount3D(3, 1, 17), 5);
  EXPECT_EQ(CalculateMipMapCount3D(1 << 30, 1, 1), 31);
  // The height stays at 1 while the width halves: 16 + 8 + 4 = 28 bytes.
  EXPECT_EQ(CalculateImageMipMapsSize(4, 1, kTexFormatRGBA32, 3), 28);
  EXPECT_EQ(CalculateImageMipMapsSize(4, 1, kTexFormatRGBA32, 0), 0);
  EXPECT_EQ(CalculateCompleteImageSize(4, 4, kTexFormatRGBA32), 64 + 16 + 4);
  // The levels of side 4, 2 and 1 each still take one whole 8-byte block.
  EXPECT_EQ(CalculateCompleteImageSize(8, 8, kTexFormatDXT1), 32 + 8 + 8 + 8);
}

TEST(TextureFormatFacts, PredicatesAndDescriptors) {
  EXPECT_EQ(GetTextureFormatBytesPerPixel(kTexFormatABGR32), 4);
  EXPECT_EQ(GetTextureFormatBytesPerPixel(kTexFormatDXT1), 0);
  // Codes 62 and -3 give 0 just as a block format does, so 0 means "no whole number of bytes per
  // pixel" and must not be used as a divisor.
  EXPECT_EQ(GetTextureFormatBytesPerPixel(62), 0);
  EXPECT_EQ(GetTextureFormatBytesPerPixel(-3), 0);
  EXPECT_TRUE(IsValidTextureFormat(22));
  EXPECT_FALSE(IsValidTextureFormat(23));
  // The two predicates answer separate questions: code 28 counts as compressed although it is not
  // valid.
  EXPECT_FALSE(IsValidTextureFormat(28));
  EXPECT_TRUE(IsCompressedTextureFormat(28));
  // ASTC reports 1 here whatever its footprint, so this function cannot be used to count ASTC
  // blocks.
  EXPECT_EQ(GetTextureFormatBlockSize(kTexFormatASTC_RGB_8x8), 1);
  EXPECT_EQ(GetTextureFormatBlockSize(kTexFormatETC2_RGBA8), 4);
  // The minimum is two blocks across, at 8 pixels per block for the 2-bit format and 4 for the
  // 4-bit one.
  EXPECT_EQ(GetTextureFormatMinimumSize(kTexFormatPVRTC_RGBA2), 16);
  EXPECT_EQ(GetTextureFormatMinimumSize(kTexFormatPVRTC_RGB4), 8);
  EXPECT_TRUE(HasAlphaTextureFormat(kTexFormatETC2_RGBA1));
  EXPECT_FALSE(HasAlphaTextureFormat(kTexFormatRGB565));
  EXPECT_TRUE(IsFloatFormat(kTexFormatRGBFloat));
  // Half-precision formats are not counted as float by this predicate.
  EXPECT_FALSE(IsFloatFormat(kTexFormatRHalf));
  // The addresses are compared: DXT1 borrows the RGBA32 descriptor itself. A descriptor therefore
  // does not prove that a format has that pixel layout.
  EXPECT_EQ(&GetPixelFormatDescriptor(kTexFormatDXT1), &GetPixelFormatDescriptor(kTexFormatRGBA32));
  const PixelFormatDescriptor& rgb565 = GetPixelFormatDescriptor(kTexFormatRGB565);
  EXPECT_EQ(rgb565.channels[kChannelR].mask, 0xF800u);
  EXPECT_EQ(rgb565.channels[kChannelG].mask, 0x07E0u);
  // An empty mask marks a channel the format does not store.
  EXPECT_EQ(rgb565.channels[kChannelA].mask, 0u);
  EXPECT_EQ(GetPixelFormatDescriptor(kTexFormatRGBAHalf).channels[kChannelA].index, 3);
}

TEST(ImageRecords, DataOnlyForImageFormats) {
  // The size is kept for a block format, but no pixel buffer comes with it.
  Image dxt(8, 8, kTexFormatDXT5);
  EXPECT_EQ(dxt.GetImageData(), nullptr);
  EXPECT_EQ(dxt.GetWidth(), 8);
  Image half(3, 2, kTexFormatRHalf);
  EXPECT_NE(half.GetImageData(), nullptr);
  EXPECT_EQ(half.GetRowBytes(), 6);
  uint8_t bytes[16];
  // A zero width discards the pointer that was passed in, while the valid 1x1 case below keeps it
  // unchanged.
  EXPECT_EQ(ImageReference(0, 2, 4, kTexFormatRGBA32, bytes).GetImageData(), nullptr);
  EXPECT_EQ(ImageReference(1, 1, 4, kTexFormatABGR32, bytes).GetImageData(), bytes);
}

TEST(ImageRecords, ReformatKeepsALargeEnoughBufferUnlessExact) {
  Image image(64, 64, kTexFormatRGBA32);
  uint8_t* before = image.GetImageData();
  // Shrinking reuses the buffer but works out the row length again, 32 * 4 = 128 bytes. A pointer
  // taken earlier stays usable, yet the old row stride is wrong.
  image.Reformat(32, 32, kTexFormatRGBA32);
  EXPECT_EQ(image.GetImageData(), before);
  EXPECT_EQ(image.GetRowBytes(), 128);
  Image exact(64, 64, kTexFormatRGBA32);
  exact.Reformat(32, 32, kTexFormatRGBA32, true);
  // The address is not compared with the old one, since an allocator may hand the same block out
  // again.
  EXPECT_NE(exact.GetImageData(), nullptr);
  EXPECT_EQ(exact.GetWidth(), 32);
  image.Reformat(4, 4, kTexFormatDXT1);
  EXPECT_EQ(image.GetImageData(), nullptr);
}

TEST(ImageRecords, ClipAndFlip) {
  Image image(8, 8, kTexFormatAlpha8);
  for (int i = 0; i < 64; ++i) image.GetImageData()[i] = static_cast<uint8_t>(i);
  // The start is moved to 0 without shortening the width, so 10 is then cut to 8; a true
  // intersection would have given 5. The height is cut to 8 - 2 = 6, and the view starts two rows
  // of 8 bytes in.
  const ImageReference view = image.ClipImage(-5, 2, 10, 100);
  EXPECT_EQ(view.GetWidth(), 8);
  EXPECT_EQ(view.GetHeight(), 6);
  EXPECT_EQ(view.GetImageData(), image.GetImageData() + 16);
  EXPECT_EQ(image.ClipImage(9, 0, 3, 3).GetWidth(), 0);
  EXPECT_EQ(ImageReference().ClipImage(0, 0, 1, 1).GetRowBytes(), 0);

  Image one(2, 1, kTexFormatRGB24);
  std::memset(one.GetImageData(), 7, 6);
  one.FlipImageY();
  EXPECT_EQ(one.GetImageData()[5], 7);
  // With an odd row count the middle row stays put. Rows are four floats long, so the last one, 8
  // to 11, moves to the top and 0 to 3 to the bottom.
  Image three(1, 3, kTexFormatRGBAFloat);
  float* f = reinterpret_cast<float*>(three.GetImageData());
  for (int i = 0; i < 12; ++i) f[i] = static_cast<float>(i);
  three.FlipImageY();
  EXPECT_EQ(f[0], 8.0f);
  EXPECT_EQ(f[4], 4.0f);
  EXPECT_EQ(f[11], 3.0f);
}

TEST(ImageRecords, PadImageEdgesRepeatsTheContentBorder) {
  Image image(4, 3, kTexFormatAlpha8);
  std::memset(image.GetImageData(), 0, 12);
  // Content 2x2: rows 0 and 1 hold 1 2 / 3 4.
  uint8_t* p = image.GetImageData();
  p[0] = 1, p[1] = 2, p[4] = 3, p[5] = 4;
  // The last content pixel of each row fills columns 2 and 3, and the finished row 1 is then
  // repeated below. That is why row 2 reads 3 4 4 4 and has no zeros left.
  PadImageEdges(image, 2, 2);
  const uint8_t expected[12] = {1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4};
  EXPECT_EQ(std::memcmp(p, expected, 12), 0);
}

TEST(ImageRecords, PadCompressedImageDataMovesBlockRows) {
  std::vector<uint8_t> source(2 * 8);  // 8x4 DXT1: two blocks
  // Values start at 1, so no source byte can be mistaken for the zero padding.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i + 1);
  std::vector<uint8_t> destination(4 * 2 * 8, 0xEE);  // 16x8: four blocks across, two rows
  // The 16 source bytes fill the first half of the upper block row. The other 48 bytes must turn
  // from 0xEE to 0, which covers the rest of that row and all of the second.
  PadCompressedImageData(kTexFormatDXT1, source.data(), 8, 4, destination.data(), 16, 8, true);
  EXPECT_EQ(std::memcmp(destination.data(), source.data(), 16), 0);
  for (size_t i = 16; i < destination.size(); ++i) EXPECT_EQ(destination[i], 0) << i;
}

TEST(SharedTextureDataStore, SizesFillAndImageAddressing) {
  SharedTextureData data(kMemTexture, 7, 3, kTexFormatRGBA32, 84, 1, 1, true, true);
  // 7 * 3 * 4 = 84 bytes are asked for and 88 are held, while the 32-byte block store below stays
  // at 32. GetData().size() is thus not the image size.
  ASSERT_EQ(data.GetData().size(), 88u);
  for (uint8_t b : data.GetData()) EXPECT_EQ(b, 0xCD);
  // The creator holds the first reference.
  EXPECT_EQ(data.GetRefCount(), 1);

  const int chain = CalculateCompleteImageSize(16, 4, kTexFormatRGBA32);
  SharedTextureData mips(kMemTexture, 16, 4, kTexFormatRGBA32, chain, 2, 5, false, true);
  ImageReference level;
  ASSERT_TRUE(mips.GetImageReference(level, 1, 4));
  EXPECT_EQ(level.GetWidth(), 1);
  EXPECT_EQ(level.GetHeight(), 1);
  // Image 1 starts one full chain in, at 348 bytes, and level 4 follows 256 + 64 + 16 + 8 = 344
  // bytes later, so the offset is 692.
  EXPECT_EQ(level.GetImageData(), mips.GetData().data() + chain + CalculateImageMipMapsSize(16, 4, kTexFormatRGBA32, 4));
  EXPECT_FALSE(mips.GetImageReference(level, 2, 0));  // no third image

  SharedTextureData blocks(kMemTexture, 8, 8, kTexFormatETC2_RGB, 32, 1, 1, true, true);
  EXPECT_EQ(blocks.GetData().size(), 32u);
  // The block data exists, but it cannot be addressed as pixels. This form returns false, and the
  // two-argument form returns an empty reference instead.
  EXPECT_FALSE(blocks.GetImageReference(level, 0, 0));
  EXPECT_EQ(blocks.GetImageReference(0, 0).GetImageData(), nullptr);

  // With the last argument false the store knows its size but allocates nothing.
  SharedTextureData empty(kMemTexture, 4, 4, kTexFormatRGBA32, 64, 1, 1, true, false);
  EXPECT_TRUE(empty.GetData().empty());
  EXPECT_FALSE(empty.GetImageReference(level, 0, 0));
}

}  // namespace

namespace {

// Code 21 has no channel layout of its own: its 2-byte pixels must not be handled as the 4-byte pixels
// of the layout it borrows.
TEST(ImageRecords, FormatsWithoutALayoutFlipByTheirOwnPixelSize) {
  std::vector<uint8_t> bytes = {1, 2, 3, 4};  // two rows of one 2-byte pixel, nothing behind them
  ImageReference image(1, 2, 2, kTexFormat21, bytes.data());
  // Each row is 2 bytes, so the flip swaps 1 2 with 3 4. Treating the pixel as 4 bytes would reach
  // past the end of the vector.
  image.FlipImageY();
  EXPECT_EQ(bytes, (std::vector<uint8_t>{3, 4, 1, 2}));
}

}  // namespace
