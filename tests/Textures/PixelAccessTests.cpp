// Single-pixel and rectangle access to pixel memory of every format: the codecs, addressing, bilinear
// reads, block-format reads through the software decoders, the refusals and their messages, and the HDR
// decode values.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/GfxDevice/TextureFormats/HalfConversion.h"
#include "Runtime/GfxDevice/TextureFormats/TextureDecompression.h"
#include "Runtime/Textures/PixelAccess.h"

namespace {

// The wording is compared literally with the log, so a change of the message in the reading code
// has to be made here too. Single reads, bilinear reads and rectangle reads are all expected to
// log it.
constexpr const char* kUnsupportedRead =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of "
    "supported compressed formats.";
// The counterpart for the encoders and SetPixels. It does not list BGRA32, which SetPixels refuses
// with this text although EncodeColorFToPixel can write that format.
constexpr const char* kUnsupportedWrite =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

// Counts occurrences rather than testing for presence, so a test can prove that each refused call
// logged its message exactly once.
size_t CountOf(const LogCapture& log, const std::string& text) {
  const std::string all = log.All();
  size_t count = 0;
  for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++count;
  return count;
}

// Pins the byte order of each format and the conversion to 8 bits. Floats are clamped to 0..1 and
// rounded: -1 gives 0, 2 gives 255, 0.5 (127.5) gives 128 and 0.25 (63.75) gives 64. Channels that
// a format lacks read as 255.
TEST(PixelCodecs, Decode32Table) {
  struct Case {
    int format;
    std::vector<uint8_t> pixel;
    ColorRGBA32 expected;
  };
  // Copies the floats in the host's own byte order, as they would lie in pixel memory.
  auto floats = [](std::initializer_list<float> values) {
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
  };
  // Stores each half with its low byte first, matching the 16-bit integer formats in the table.
  auto halves = [](std::initializer_list<float> values) {
    std::vector<uint8_t> bytes;
    for (float v : values) {
      const uint16_t h = FloatToHalf(v);
      bytes.push_back(uint8_t(h)), bytes.push_back(uint8_t(h >> 8));
    }
    return bytes;
  };
  const Case cases[] = {
      {kTexFormatAlpha8, {0x80}, {255, 255, 255, 128}},
      {kTexFormatARGB4444, {0x5A, 0xF3}, {0x33, 0x55, 0xAA, 0xFF}},  // 0xF35A: A F, R 3, G 5, B A
      {kTexFormatRGBA4444, {0x5A, 0xF3}, {0xFF, 0x33, 0x55, 0xAA}},
      {kTexFormatRGB24, {1, 2, 3}, {1, 2, 3, 255}},
      {kTexFormatBGR24, {1, 2, 3}, {3, 2, 1, 255}},
      {kTexFormatRGBA32, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {kTexFormatARGB32, {1, 2, 3, 4}, {2, 3, 4, 1}},
      {kTexFormatBGRA32, {1, 2, 3, 4}, {3, 2, 1, 4}},
      // 0xF81F: red 31, green 0, blue 31; 0x07E0: green 63.
      {kTexFormatRGB565, {0x1F, 0xF8}, {255, 0, 255, 255}},
      {kTexFormatRGB565, {0xE0, 0x07}, {0, 255, 0, 255}},
      {kTexFormatRGB565, {0x01, 0x08}, {8, 0, 8, 255}},  // 1 -> (1 << 3) | (1 >> 2)
      {kTexFormatRGBAFloat, floats({-1.0f, 0.5f, 2.0f, 0.25f}), {0, 128, 255, 64}},
      {kTexFormatARGBFloat, floats({1.0f, 0.0f, 0.5f, 1.0f}), {0, 128, 255, 255}},
      {kTexFormatRFloat, floats({0.2f}), {51, 255, 255, 255}},
      {kTexFormatRGHalf, halves({1.0f, 0.0f}), {255, 0, 255, 255}},
      {kTexFormatRGBAHalf, halves({0.0f, 1.0f, 0.5f, 0.0f}), {0, 255, 128, 0}},
      {kTexFormatRGBFloat, floats({0.0f, 0.0f, 1.0f}), {0, 0, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Starts from 9 in every channel, a value no row expects, so a channel the decoder forgets to
    // write fails the comparison.
    ColorRGBA32 out(9, 9, 9, 9);
    DecodePixelToColor32(c.pixel.data(), c.format, out);
    EXPECT_EQ(out, c.expected) << int(out.r) << " " << int(out.g) << " " << int(out.b) << " " << int(out.a);
  }
}

// The float decoder divides by the channel's own maximum instead of passing through 8 bits. 0x0821
// holds 1 in each RGB565 field and gives 1/31, about 0.0323; through 8 bits it would be 8/255,
// about 0.0314.
TEST(PixelCodecs, DecodeFloatTable) {
  struct Case {
    int format;
    std::vector<uint8_t> pixel;
    ColorRGBAf expected;
  };
  const Case cases[] = {
      {kTexFormatARGB4444, {0x5A, 0xF3}, {3 / 15.0f, 5 / 15.0f, 10 / 15.0f, 1.0f}},
      {kTexFormatRGB565, {0x21, 0x08}, {1 / 31.0f, 1 / 63.0f, 1 / 31.0f, 1.0f}},
      {kTexFormatRGB24, {51, 0, 255}, {0.2f, 0.0f, 1.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    ColorRGBAf out;
    DecodePixelToColorF(c.pixel.data(), c.format, out);
    EXPECT_FLOAT_EQ(out.r, c.expected.r);
    EXPECT_FLOAT_EQ(out.g, c.expected.g);
    EXPECT_FLOAT_EQ(out.b, c.expected.b);
    EXPECT_FLOAT_EQ(out.a, c.expected.a);
  }
}

// An unsupported format must leave the destination as it was, so callers keep whatever default
// they put there before the call.
TEST(PixelCodecs, UnsupportedFormatsReportAndWriteNothing) {
  LogCapture log;
  uint8_t pixel[16] = {};
  ColorRGBA32 out32(1, 2, 3, 4);
  DecodePixelToColor32(pixel, kTexFormatDXT1, out32);
  EXPECT_EQ(out32, ColorRGBA32(1, 2, 3, 4));
  EXPECT_TRUE(log.Contains(kUnsupportedRead));
  uint8_t target[16];
  std::memset(target, 0x77, sizeof(target));
  EncodeColorFToPixel(target, ColorRGBAf(1, 1, 1, 1), kTexFormatDXT5);
  // The 32-bit encoder does not take ARGBFloat, although EncodeColorFToPixel writes it in
  // EncodeTable. The two encoders accept different sets of formats.
  EncodeColor32ToPixel(target, ColorRGBA32(1, 1, 1, 1), kTexFormatARGBFloat);
  EXPECT_EQ(target[0], 0x77);
  EXPECT_TRUE(log.Contains(kUnsupportedWrite));
}

TEST(PixelCodecs, EncodeTable) {
  // Four different channel values make any swap of channels visible, and the negative blue checks
  // the clamp to 0 in the integer formats.
  const ColorRGBAf color(1.0f, 0.5f, -0.25f, 0.2f);
  struct Case {
    int format;
    std::vector<uint8_t> expected;
  };
  // 0.5 -> 128 (8 bits), 8 (4 bits), 16 of 31 and 32 of 63; 0.2 -> 51 and 3.
  const Case cases[] = {
      {kTexFormatAlpha8, {51}},
      {kTexFormatRGB24, {255, 128, 0}},
      {kTexFormatBGR24, {0, 128, 255}},
      {kTexFormatRGBA32, {255, 128, 0, 51}},
      {kTexFormatARGB32, {51, 255, 128, 0}},
      {kTexFormatBGRA32, {0, 128, 255, 51}},
      {kTexFormatABGR32, {51, 0, 128, 255}},
      {kTexFormatARGB4444, {0x80, 0x3F}},  // A 3, R F, G 8, B 0
      {kTexFormatRGBA4444, {0x03, 0xF8}},
      {kTexFormatRGB565, {0x00, 0xFC}},  // R 31, G 32, B 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // The buffer has exactly the size of one pixel and is filled with 0xEE, which no expected row
    // contains, so an unwritten byte shows up.
    std::vector<uint8_t> pixel(c.expected.size(), 0xEE);
    EncodeColorFToPixel(pixel.data(), color, c.format);
    EXPECT_EQ(pixel, c.expected);
  }
  // Float formats store the value without quantising it, so exact equality is right here. Alpha
  // comes first in ARGBFloat.
  float argb[4];
  EncodeColorFToPixel(reinterpret_cast<uint8_t*>(argb), color, kTexFormatARGBFloat);
  EXPECT_EQ(argb[0], 0.2f);
  EXPECT_EQ(argb[1], 1.0f);
  uint16_t half[2];
  EncodeColorFToPixel(reinterpret_cast<uint8_t*>(half), color, kTexFormatRGHalf);
  // 0x3C00 is 1.0 and 0x3800 is 0.5 as half floats.
  EXPECT_EQ(half[0], 0x3C00);
  EXPECT_EQ(half[1], 0x3800);
  // The 32-bit encoder takes the top bits.
  uint8_t p565[2];
  // The blue value 0x07 tells truncation from rounding: 7 >> 3 is 0, while 7 * 31 / 255 is about
  // 0.85 and would round to 1. Red gives 0xFF >> 3 = 31 and green 0x0C >> 2 = 3.
  EncodeColor32ToPixel(p565, ColorRGBA32(0xFF, 0x0C, 0x07, 0), kTexFormatRGB565);
  EXPECT_EQ(p565[0] | p565[1] << 8, (31 << 11) | (3 << 5) | 0);
}

// Repeat is a modulo whose result is never negative, unlike the % operator: -5 in size 4 gives 3,
// and INT_MIN in size 3 gives 1 because its remainder is -2. Size 0 has to give 0 in both modes
// without dividing. The INT_MIN and INT_MAX rows also catch arithmetic that overflows.
TEST(PixelAddressing, ClampAndRepeat) {
  struct Case {
    int c, size;
    bool clamp;
    int expected;
  };
  const Case cases[] = {
      {-1, 4, false, 3}, {-1, 4, true, 0},  {4, 4, false, 0},  {9, 4, true, 3},        {-4, 4, false, 0},
      {-5, 4, false, 3}, {3, 0, false, 0},  {3, 0, true, 0},   {INT_MIN, 3, false, 1}, {INT_MAX, 7, false, 1},
      {INT_MIN, 1, false, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(AddressPixelCoordinate(c.c, c.size, c.clamp), c.expected) << c.c << " " << c.size;
}

// Builds tightly packed rows, row 0 first. Steps of 10 make the source texel readable from a
// result, as 30 means column or row 3. Sides must stay at 25 or below, or the values no longer fit
// in a byte.
std::vector<uint8_t> Columns(int width, int height) {
  // RGBA32: red is the column, green the row.
  std::vector<uint8_t> data(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &data[(y * width + x) * 4];
      p[0] = uint8_t(x * 10), p[1] = uint8_t(y * 10), p[2] = 0, p[3] = 255;
    }
  return data;
}

// Column -1 wraps to column 3 (red 30) with repeat and stops at column 0 with clamp. Row 17 clamps
// to row 3, so green is 30.
TEST(PixelAccess, SinglePixelReadsAddressTheirCoordinates) {
  const std::vector<uint8_t> data = Columns(4, 4);
  EXPECT_FLOAT_EQ(GetPixelFromData(data.data(), 4, 4, kTexFormatRGBA32, false, -1, 0).r, 30 / 255.0f);
  EXPECT_FLOAT_EQ(GetPixelFromData(data.data(), 4, 4, kTexFormatRGBA32, true, -1, 0).r, 0.0f);
  EXPECT_FLOAT_EQ(GetPixelFromData(data.data(), 4, 4, kTexFormatRGBA32, true, 2, 17).g, 30 / 255.0f);
}

TEST(PixelAccess, ReadsOfImagesWithoutPixelsAreWhiteAndTouchNothing) {
  // A level of side 0 addresses every coordinate to 0, where no pixel is.
  const ColorRGBAf white(1, 1, 1, 1);
  // The null pointer shows that the size is checked before the data is read.
  EXPECT_EQ(GetPixelFromData(nullptr, 0, 0, kTexFormatRGBA32, false, 5, 5), white);
  const uint8_t one[4] = {1, 2, 3, 4};
  EXPECT_EQ(GetPixelFromData(one, 0, 1, kTexFormatRGBA32, true, 0, 0), white);
  EXPECT_EQ(GetPixelBilinear(one, 0, 0, kTexFormatRGBA32, false, 0.5f, 0.5f), white);
  // Outside a view: white, not memory beyond it.
  const ImageReference image(1, 1, 4, kTexFormatRGBA32, const_cast<uint8_t*>(one));
  // GetImagePixel neither wraps nor clamps, unlike GetPixelFromData: column 1 of a one-pixel image
  // is simply outside.
  EXPECT_EQ(GetImagePixel(image, 1, 0), white);
  EXPECT_EQ(GetImagePixel(image, 0, -1), white);
  EXPECT_FLOAT_EQ(GetImagePixel(image, 0, 0).g, 2 / 255.0f);
}

// The image is 4x2 RGB24 with a row stride of 12 bytes. Column 3 of row 0 starts at byte 9, where
// red lies; in row 1 the same column starts at 12 + 9, and its green is at 12 + 10.
TEST(PixelAccess, SetImagePixelAddressesThenEncodes) {
  std::vector<uint8_t> data(4 * 2 * 3, 0);
  ImageReference image(4, 2, 12, kTexFormatRGB24, data.data());
  SetImagePixel(image, -1, 2, false, ColorRGBAf(1, 0, 0, 1));  // column 3, row 0
  EXPECT_EQ(data[9], 255);
  SetImagePixel(image, 10, 10, true, ColorRGBAf(0, 1, 0, 1));  // column 3, row 1
  EXPECT_EQ(data[12 + 10], 255);
}

// The sample position is u * width with no half-texel shift, so texel n is hit exactly at u = n /
// width.
TEST(PixelAccess, BilinearMixesTheFourTexels) {
  const std::vector<uint8_t> data = Columns(4, 4);
  // u = v = 0 with repeat: no weight leaves texel (0, 0).
  const ColorRGBAf corner = GetPixelBilinear(data.data(), 4, 4, kTexFormatRGBA32, false, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(corner.r, 0.0f);
  EXPECT_FLOAT_EQ(corner.g, 0.0f);
  // Half-way between columns 1 and 2 and a quarter between rows 2 and 3.
  const ColorRGBAf mid = GetPixelBilinear(data.data(), 4, 4, kTexFormatRGBA32, true, 1.5f / 4, 2.25f / 4);
  EXPECT_NEAR(mid.r, 15 / 255.0f, 1e-6);
  EXPECT_NEAR(mid.g, 22.5f / 255.0f, 1e-6);
  // Just left of 0 with repeat mixes column 3 with column 0.
  const ColorRGBAf wrap = GetPixelBilinear(data.data(), 4, 4, kTexFormatRGBA32, false, -0.5f / 4, 0.0f);
  EXPECT_NEAR(wrap.r, 15 / 255.0f, 1e-6);
}

// Each bad rectangle goes through both the float and the 32-bit reader, which must refuse it with
// the same text.
TEST(PixelAccess, RectangleReadRefusals) {
  const std::vector<uint8_t> data = Columns(8, 8);
  struct Case {
    int x, y, w, h;
    const char* message;
  };
  const Case cases[] = {
      {0, 0, 0, 1, "Width and height must be positive"},
      {0, 0, 2, -1, "Width and height must be positive"},
      // The last applicable check's text wins.
      {-1, 10, 1, 1, "Texture rectangle is out of bounds (10 + 1 > 8)"},
      {-3, 0, 1, 1, "Texture rectangle is out of bounds (-3 < 0)"},
      {0, -2, 1, 1, "Texture rectangle is out of bounds (-2 < 0)"},
      {5, 0, 4, 1, "Texture rectangle is out of bounds (5 + 4 > 8)"},
      {0, 0, INT_MAX, 1, "Texture rectangle is out of bounds (0 + 2147483647 > 8)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    LogCapture log;
    // Room for only four pixels, so the INT_MAX row relies on the refusal coming before any pixel
    // is written.
    std::vector<ColorRGBAf> out(4);
    std::vector<ColorRGBA32> out32(4);
    EXPECT_FALSE(GetPixels(data.data(), 8, 8, kTexFormatRGBA32, c.x, c.y, c.w, c.h, out.data()));
    EXPECT_FALSE(GetPixels32(data.data(), 8, 8, kTexFormatRGBA32, c.x, c.y, c.w, c.h, out32.data()));
    EXPECT_EQ(CountOf(log, c.message), 2u) << log.All();
    // Two calls and two messages of either kind in total mean that a refused call logs just one
    // reason, even when several apply, as for the rectangle at (-1, 10).
    EXPECT_EQ(CountOf(log, "Texture rectangle") + CountOf(log, "Width and height"), 2u) << log.All();
  }
}

// Compares rectangle reads with the single-pixel decoders, whose values the codec tables above
// pin. The 2x2 rectangle at (3, 1) of a 5x3 image touches the last column and the last row, where
// a wrong stride or bound would show.
TEST(PixelAccess, RectangleReadsOfEveryReadableFormat) {
  const std::vector<uint8_t> base = Columns(5, 3);
  for (int format : {kTexFormatAlpha8, kTexFormatRGB24, kTexFormatRGBA32, kTexFormatARGB32, kTexFormatRGB565,
                     kTexFormatBGRA32, kTexFormatRGBAHalf, kTexFormatRGBAFloat}) {
    SCOPED_TRACE(format);
    const int bpp = GetTextureFormatBytesPerPixel(format);
    std::vector<uint8_t> data(5 * 3 * bpp);
    for (int i = 0; i < 15; ++i) {
      const uint8_t* p = &base[i * 4];
      EncodeColor32ToPixel(&data[i * bpp], ColorRGBA32(p[0], p[1], p[2], p[3]), format);
    }
    std::vector<ColorRGBAf> out(4);
    std::vector<ColorRGBA32> out32(4);
    ASSERT_TRUE(GetPixels(data.data(), 5, 3, format, 3, 1, 2, 2, out.data()));
    ASSERT_TRUE(GetPixels32(data.data(), 5, 3, format, 3, 1, 2, 2, out32.data()));
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        // Source rows are 5 pixels wide while the output is packed to the rectangle's width of 2.
        // For i = j = 1 this is pixel 2 * 5 + 4 = 14, the last of 15, and it lands in out[3].
        const uint8_t* pixel = &data[((1 + j) * 5 + 3 + i) * bpp];
        ColorRGBAf single;
        DecodePixelToColorF(pixel, format, single);
        ColorRGBA32 single32;
        DecodePixelToColor32(pixel, format, single32);
        EXPECT_EQ(out[j * 2 + i], single);
        EXPECT_EQ(out32[j * 2 + i], single32);
      }
  }
  LogCapture log;
  std::vector<ColorRGBAf> out(1);
  std::vector<uint8_t> data(64);
  // ARGB4444 is refused here although DecodePixelToColorF can decode it: rectangle reads accept
  // fewer formats than the single-pixel codec.
  EXPECT_FALSE(GetPixels(data.data(), 4, 4, kTexFormatARGB4444, 0, 0, 1, 1, out.data()));
  EXPECT_FALSE(GetPixels(data.data(), 4, 4, kTexFormatDXT1, 0, 0, 1, 1, out.data()));
  // PVRTC only decodes whole levels.
  EXPECT_FALSE(GetPixels(data.data(), 8, 8, kTexFormatPVRTC_RGB4, 0, 0, 1, 1, out.data()));
  EXPECT_EQ(CountOf(log, kUnsupportedRead), 3u);
}

TEST(PixelAccess, BlockFormatsReadThroughTheirDecoder) {
  // Two ETC1 blocks side by side (8x4), compared with the level decoded whole.
  std::mt19937 random(5);
  std::vector<uint8_t> blocks(16);
  for (uint8_t& b : blocks) b = uint8_t(random());
  std::vector<uint8_t> whole(8 * 4 * 4);
  ASSERT_TRUE(DecompressTextureImage(kTexFormatETC_RGB4, 8, 4, blocks.data(), blocks.size(), 8, 4, whole.data()));
  std::vector<ColorRGBA32> rect(3 * 2);
  // Columns 3 to 5 span the border between the blocks at column 4, so the read has to combine
  // texels from both.
  ASSERT_TRUE(GetPixels32(blocks.data(), 8, 4, kTexFormatETC_RGB4, 3, 1, 3, 2, rect.data()));
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 3; ++i) {
      const uint8_t* p = &whole[((1 + j) * 8 + 3 + i) * 4];
      EXPECT_EQ(rect[j * 3 + i], ColorRGBA32(p[0], p[1], p[2], p[3])) << i << "," << j;
    }
  const ColorRGBAf single = GetPixelFromData(blocks.data(), 8, 4, kTexFormatETC_RGB4, false, 5, 2);
  const uint8_t* p = &whole[(2 * 8 + 5) * 4];
  EXPECT_FLOAT_EQ(single.r, p[0] / 255.0f);
  // Bilinear inside the level reads one 2x2 rectangle; the same four texels read one by one agree.
  const ColorRGBAf inside = GetPixelBilinear(blocks.data(), 8, 4, kTexFormatETC_RGB4, false, 3.5f / 8, 1.5f / 4);
  float expected = 0;
  // k / 2 picks the row and k % 2 the column; the final + 1 selects green.
  for (int k = 0; k < 4; ++k) expected += whole[((1 + k / 2) * 8 + 3 + k % 2) * 4 + 1] / 255.0f * 0.25f;
  EXPECT_NEAR(inside.g, expected, 1e-5);
  // Formats without a decoder read white with the message.
  LogCapture log;
  EXPECT_EQ(GetPixelFromData(blocks.data(), 4, 4, kTexFormatDXT1, false, 0, 0), ColorRGBAf(1, 1, 1, 1));
  EXPECT_EQ(GetPixelBilinear(blocks.data(), 4, 4, kTexFormatATC_RGB4, false, 0, 0), ColorRGBAf(1, 1, 1, 1));
  EXPECT_EQ(CountOf(log, kUnsupportedRead), 2u);
}

// Covers the refusals and the successful writes of SetPixels on a 4x3 image. A refusal must leave
// the buffer as it was; a success must change the rectangle and nothing else.
TEST(PixelAccess, RectangleWrites) {
  struct Case {
    const char* what;
    int format, x, y, w, h;
    size_t count;
    const char* message;  // null when the write succeeds
  };
  // In the overflowing row, 1 + INT_MAX does not fit in an int, so a plain sum could wrap and pass
  // the bounds check. Its count equals INT_MAX, which keeps the array size check from refusing it
  // first. The row named one short offers 3 colours for 2 * 2 pixels.
  const Case cases[] = {
      {"block format", kTexFormatETC_RGB4, 0, 0, 1, 1, 1, kUnsupportedWrite},
      {"no width", kTexFormatRGBA32, 0, 0, 0, 1, 1, "Width and height must be positive"},
      {"one short", kTexFormatRGBA32, 0, 0, 2, 2, 3, "Array size must be at least width*height"},
      {"outside", kTexFormatRGBA32, 3, 0, 2, 1, 2, "Texture rectangle is out of bounds"},
      {"overflowing sum", kTexFormatRGBA32, 1, 0, INT_MAX, 1, size_t(INT_MAX), "Texture rectangle is out of bounds"},
      {"BGRA32", kTexFormatBGRA32, 0, 0, 1, 1, 1, kUnsupportedWrite},
      {"RGBA32", kTexFormatRGBA32, 1, 1, 2, 2, 4, nullptr},
      {"RGB565", kTexFormatRGB565, 0, 0, 4, 3, 12, nullptr},
      {"RHalf", kTexFormatRHalf, 2, 0, 2, 3, 6, nullptr},
      {"RGFloat", kTexFormatRGFloat, 0, 2, 4, 1, 4, nullptr},
      {"RGBAFloat", kTexFormatRGBAFloat, 1, 0, 3, 3, 9, nullptr},
  };
  std::vector<ColorRGBAf> colors;
  // Red and blue change with every entry, so a colour written to the wrong pixel is noticed.
  // Sixteen entries cover the largest successful write, which is 4 * 3 = 12.
  for (int i = 0; i < 16; ++i) colors.push_back(ColorRGBAf(i / 16.0f, 0.5f, 1.0f - i / 16.0f, 0.75f));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The lower bound of 1 gives the buffer a usable size even if a block format reports no whole
    // number of bytes per pixel.
    const int bpp = std::max(GetTextureFormatBytesPerPixel(c.format), 1);
    // The 64 extra bytes behind the image act as a guard zone that is checked after each
    // successful write.
    std::vector<uint8_t> data(4 * 3 * bpp + 64, 0x11);
    const std::vector<uint8_t> before = data;
    LogCapture log;
    const bool written = SetPixels(data.data(), 4, 3, c.format, c.x, c.y, c.w, c.h, c.count, colors.data());
    EXPECT_EQ(written, c.message == nullptr);
    if (c.message != nullptr) {
      EXPECT_TRUE(log.Contains(c.message)) << log.All();
      EXPECT_EQ(data, before);
      continue;
    }
    EXPECT_EQ(log.All(), "");
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 4; ++i) {
        const uint8_t* pixel = &data[(j * 4 + i) * bpp];
        const bool inside = i >= c.x && i < c.x + c.w && j >= c.y && j < c.y + c.h;
        if (!inside) {
          for (int k = 0; k < bpp; ++k) ASSERT_EQ(pixel[k], 0x11);
          continue;
        }
        std::vector<uint8_t> expected(bpp);
        // Colours are packed to the width of the rectangle, not of the image. For the RGBA32 row
        // at (1, 1) with size 2x2, pixel (2, 2) takes colour (2 - 1) * 2 + (2 - 1) = 3.
        EncodeColorFToPixel(expected.data(), colors[(j - c.y) * c.w + (i - c.x)], c.format);
        EXPECT_EQ(std::memcmp(pixel, expected.data(), bpp), 0) << i << "," << j;
      }
    EXPECT_EQ(std::vector<uint8_t>(data.end() - 64, data.end()), std::vector<uint8_t>(64, 0x11));
  }
}

TEST(TextureDecodeValues, PlainAndScaledTables) {
  struct Case {
    int kind;
    bool linear;
    float x, y, z;
  };
  // With linear set, the multiplier is the plain one raised to 2.2: 2 becomes about 4.5948 and 5
  // becomes about 34.4932. Kinds 0 and 9 yield a multiplier of 1, and kind 4 is the one row with
  // -1 in z.
  const Case cases[] = {
      {1, false, 2.0f, 0.01f, 0}, {7, true, 4.5947938f, 0.01f, 0}, {2, false, 5.0f, 1.0f, 0},
      {2, true, 34.493244f, 2.2f, 0}, {5, true, 34.493244f, 2.2f, 0}, {4, true, 2.0f, 0.01f, -1.0f},
      {0, false, 1.0f, 0.01f, 0}, {9, true, 1.0f, 0.01f, 0},
  };
  for (const Case& c : cases) {
    const Vector4f v = GetTextureDecodeValues(c.kind, c.linear);
    EXPECT_FLOAT_EQ(v.x, c.x) << c.kind;
    EXPECT_FLOAT_EQ(v.y, c.y) << c.kind;
    EXPECT_FLOAT_EQ(v.z, c.z) << c.kind;
    EXPECT_EQ(v.w, 0.0f);
  }
  // The expected curve is sRGB below 1 and a plain power of 2.2 above it, with exactly 1 kept at
  // 1.
  auto toLinear = [](double c) { return c <= 0.04045 ? c / 12.92 : c < 1 ? std::pow((c + 0.055) / 1.055, 2.4) : c == 1 ? 1.0 : std::pow(c, 2.2); };
  EXPECT_FLOAT_EQ(GetTextureDecodeValuesScaled(0, false, 0.7f).x, 0.7f);
  EXPECT_NEAR(GetTextureDecodeValuesScaled(0, true, 0.7f).x, toLinear(0.7), 1e-6);
  // For kind 1 the scale is doubled before the conversion: 0.3 is converted as 0.6, and 0.8 as
  // 1.6, which reaches the branch above 1.
  EXPECT_NEAR(GetTextureDecodeValuesScaled(1, true, 0.3f).x, toLinear(0.6), 1e-6);
  EXPECT_NEAR(GetTextureDecodeValuesScaled(1, true, 0.8f).x, toLinear(1.6), 1e-5);
  EXPECT_FLOAT_EQ(GetTextureDecodeValuesScaled(2, false, 0.5f).x, 2.5f);
  // For kind 5 only the scale is converted, and the result is then multiplied by the linear
  // factor.
  EXPECT_NEAR(GetTextureDecodeValuesScaled(5, true, 0.5f).x, toLinear(0.5) * 34.493244, 1e-4);
  EXPECT_FLOAT_EQ(GetTextureDecodeValuesScaled(5, true, 0.5f).y, 2.2f);
  EXPECT_FLOAT_EQ(GetTextureDecodeValuesScaled(4, true, 9.0f).z, -1.0f);
  EXPECT_FLOAT_EQ(GetTextureDecodeValuesScaled(1, false, 1.0f).x, 2.0f);
  // Kind 3 ignores the scale: 5 goes in and the multiplier stays 1.
  EXPECT_FLOAT_EQ(GetTextureDecodeValuesScaled(3, false, 5.0f).x, 1.0f);
}

}  // namespace
