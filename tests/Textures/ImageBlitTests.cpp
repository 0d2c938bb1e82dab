// The blitter against an independent numpy model of its fixed-point rules (every pair of integer formats
// in modes 0, 1 and 2), the float path, clearing, mip generation and the high-quality resize; and the
// half conversions against numpy's float16.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/GfxDevice/TextureFormats/HalfConversion.h"
#include "Runtime/GfxDevice/TextureFormats/ImageBlit.h"

#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace {

// Reads the whole Python source as text. A file that cannot be opened yields an empty program,
// which shows up in the callers as missing output lines.
std::string ReadModel() {
  std::ifstream in(std::string(build_paths::kTestsSourceDir) + "/Textures/pixel_model.py");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the model once and returns what it printed, line by line. An ASSERT cannot be used in a
// function that returns a value, so callers check the number or content of the lines before
// relying on them.
std::vector<std::string> RunModel(const std::string& input) {
  std::vector<std::string> lines;
  EXPECT_TRUE(python_reference::Run(ReadModel(), input, &lines)) << "the numpy model did not run";
  return lines;
}

// Covers whole rows, including any padding after the last pixel, so a blit that writes into the
// padding is noticed too.
std::string Hex(const ImageReference& image) {
  const size_t bytes = static_cast<size_t>(image.GetRowBytes()) * image.GetHeight();
  return python_reference::ToHex(image.GetImageData(), bytes);
}

// Takes the low byte of each random number and fills padding as well as pixels, which leaves no
// undefined bytes in the hex dump.
void Fill(Image& image, std::mt19937& random) {
  const size_t bytes = static_cast<size_t>(image.GetRowBytes()) * image.GetHeight();
  for (size_t i = 0; i < bytes; ++i) image.GetImageData()[i] = static_cast<uint8_t>(random());
}

// Ten formats, each used as source and as destination, which with three modes and four sizes makes
// 1200 blits.
const int kIntegerFormats[] = {kTexFormatAlpha8,  kTexFormatRGB565,   kTexFormatRGB24,  kTexFormatARGB4444,
                               kTexFormatARGB32,  kTexFormatBGR24,    kTexFormatABGR32, kTexFormatRGBA4444,
                               kTexFormatBGRA32,  kTexFormatRGBA32};

TEST(ImageBlitModel, IntegerConversionsAndScalersMatchTheModel) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  struct Sizes {
    int sw, sh, dw, dh;
  };
  // The first pair shrinks in width and grows in height, the second does the opposite, and the
  // third shrinks both ways. The last has a single source column and a single destination row,
  // where a step computed from size minus one would divide by zero or have nowhere to go.
  const Sizes sizes[] = {{5, 4, 3, 7}, {3, 3, 8, 2}, {9, 6, 4, 3}, {1, 5, 6, 1}};
  // A fixed seed, so a failing case comes back with the same bytes on the next run.
  std::mt19937 random(20261216);
  // All cases are gathered into one input, so Python starts once and not 1200 times.
  std::string input;
  std::vector<std::string> ours;
  for (int sf : kIntegerFormats)
    for (int df : kIntegerFormats)
      for (unsigned mode = 0; mode <= 2; ++mode)
        for (const Sizes& s : sizes) {
          Image source(s.sw, s.sh, sf), destination(s.dw, s.dh, df);
          Fill(source, random);
          // The destination is random too: pixels that a blit must leave alone then have to match
          // the model as well.
          Fill(destination, random);
          // The line is built before the blit, since the model needs the destination as it was
          // beforehand.
          input += "blit " + std::to_string(mode) + " " + std::to_string(sf) + " " + std::to_string(s.sw) + " " +
                   std::to_string(s.sh) + " " + std::to_string(df) + " " + std::to_string(s.dw) + " " + std::to_string(s.dh) +
                   " " + Hex(source) + " " + Hex(destination) + "\n";
          BlitImage(destination, source, mode);
          ours.push_back(Hex(destination));
        }
  const std::vector<std::string> model = RunModel(input);
  // Must stop the test on a mismatch, because the loops below index both lists with the same
  // counter.
  ASSERT_EQ(model.size(), ours.size());
  // The loops repeat the order in which the cases were generated; changing one set without the
  // other would attach the wrong description to a result.
  size_t line = 0;
  for (int sf : kIntegerFormats)
    for (int df : kIntegerFormats)
      for (unsigned mode = 0; mode <= 2; ++mode)
        for (const Sizes& s : sizes) {
          EXPECT_EQ(ours[line], model[line]) << "formats " << sf << " -> " << df << " mode " << mode << " " << s.sw << "x"
                                             << s.sh << " -> " << s.dw << "x" << s.dh;
          ++line;
        }
}

TEST(ImageBlit, CopyWithoutScalingTouchesOnlyTheOverlap) {
  // The two overlap in 4 columns and 10 rows. The source is wider and the destination taller, so
  // each image has a part the copy must not use.
  Image source(10, 10, kTexFormatAlpha8), destination(4, 20, kTexFormatAlpha8);
  std::memset(source.GetImageData(), 9, 100);
  std::memset(destination.GetImageData(), 1, 80);
  BlitImage(destination, source, kBlitModeCopy);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(destination.GetRowPtr(y)[x], y < 10 ? 9 : 1) << x << "," << y;
}

TEST(ImageBlit, BilinearStepsSampleBetweenPixels) {
  // Four into two samples halfway between neighbours: (10 + 20) / 2 = 15 and (100 + 200) / 2 =
  // 150.
  Image four(4, 1, kTexFormatAlpha8), two(2, 1, kTexFormatAlpha8);
  const uint8_t values[4] = {10, 20, 100, 200};
  std::memcpy(four.GetImageData(), values, 4);
  BlitImage(two, four, kBlitModeBilinear);
  EXPECT_EQ(two.GetImageData()[0], 15);
  EXPECT_EQ(two.GetImageData()[1], 150);

  Image up(4, 1, kTexFormatAlpha8);
  two.GetImageData()[0] = 0, two.GetImageData()[1] = 240;
  BlitImage(up, two, kBlitModeBilinear);
  // Steps of 65536 / 3 = 21845 from 0: the first output is the first pixel; the step's truncation keeps
  // the last one just short of the second.
  EXPECT_EQ(up.GetImageData()[0], 0);
  // A third of 240 would be 80, but the truncated step falls just short of it and the result is
  // cut down to 79.
  EXPECT_EQ(up.GetImageData()[1], 79);
  EXPECT_EQ(up.GetImageData()[3], 239);
}

TEST(ImageBlit, BilinearScalingNeverReadsPastTheLastColumnOfAView) {
  // The source ends exactly at its last pixel (no padding behind it), and 3 into 5 steps by exactly two
  // pixels' worth over four steps, so the last output column lands on the last source column.
  for (int format : {kTexFormatRGBA32, kTexFormatRGB24, kTexFormatRGB565, kTexFormatARGB4444, kTexFormatAlpha8}) {
    // The view is given exactly 3 * 2 * bpp bytes, so its size follows the format and nothing lies
    // behind the last pixel.
    const int bpp = GetTextureFormatBytesPerPixel(format);
    std::vector<uint8_t> bytes(static_cast<size_t>(3 * 2 * bpp));
    // At most 24 bytes are needed, so the values run from 3 to 233 without wrapping and no two are
    // alike.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 10 + 3);
    const ImageReference source(3, 2, 3 * bpp, format, bytes.data());
    Image destination(5, 3, format);
    BlitImage(destination, source, kBlitModeBilinear);
    // Four steps of 32768 make 131072, exactly column 2. The weight of the column after it is
    // zero, so the last source pixel must come through unchanged.
    EXPECT_EQ(std::memcmp(destination.GetRowPtr(0) + 4 * bpp, bytes.data() + 2 * bpp, bpp), 0) << format;
    // The same holds downwards: two into three steps by half a row, so output row 2 lands on
    // source row 1, whose last pixel is number 3 + 2 = 5.
    EXPECT_EQ(std::memcmp(destination.GetRowPtr(2) + 4 * bpp, bytes.data() + 5 * bpp, bpp), 0) << format;
  }
}

TEST(ImageBlit, ConversionsThroughARGB32AndLuminance) {
  Image rgb(1, 1, kTexFormatRGB24), rgba(1, 1, kTexFormatRGBA32);
  const uint8_t pixel[3] = {1, 2, 3};
  std::memcpy(rgb.GetImageData(), pixel, 3);
  BlitImage(rgba, rgb, kBlitModeCopy);
  // The source has no alpha, so the missing channel is filled with full opacity.
  const uint8_t expected[4] = {1, 2, 3, 255};
  EXPECT_EQ(std::memcmp(rgba.GetImageData(), expected, 4), 0);
  // White does not reach 255: the integer weighting loses one.
  EXPECT_EQ(LuminanceOf(255, 255, 255), 254);

  // A format outside the converter list is not converted at all.
  Image unlisted(2, 2, kTexFormat21), target(2, 2, kTexFormatRGBA32);
  std::memset(unlisted.GetImageData(), 0, 8);
  std::memset(target.GetImageData(), 0x3C, 16);
  BlitImage(target, unlisted, kBlitModeCopy);
  // The source is all zeros, so a conversion that did take place would be unlikely to leave 0x3C
  // behind.
  EXPECT_EQ(target.GetImageData()[5], 0x3C);
}

TEST(ImageBlit, FloatAndHalfPaths) {
  Image rhalf(1, 1, kTexFormatRHalf), rgbaHalf(1, 1, kTexFormatRGBAHalf);
  const uint16_t quarter = FloatToHalf(0.25f);
  std::memcpy(rhalf.GetImageData(), &quarter, 2);
  BlitImage(rgbaHalf, rhalf, kBlitModeCopy);
  const uint16_t* h = reinterpret_cast<const uint16_t*>(rgbaHalf.GetImageData());
  EXPECT_EQ(h[0], quarter);
  // 0x3C00 is 1.0 as a half: channels the source lacks become one, not zero.
  EXPECT_EQ(h[1], 0x3C00);
  EXPECT_EQ(h[2], 0x3C00);
  EXPECT_EQ(h[3], 0x3C00);

  Image rfloat(1, 1, kTexFormatRFloat), argb(1, 1, kTexFormatARGB32);
  const float value = 0.5f;
  std::memcpy(rfloat.GetImageData(), &value, 4);
  BlitImage(argb, rfloat, kBlitModeCopy);
  // In memory order A, R, G, B. The red value 0.5 * 255 = 127.5 rounds up to 128, and the missing
  // channels become one, hence 255.
  const uint8_t expected[4] = {255, 128, 255, 255};
  EXPECT_EQ(std::memcmp(argb.GetImageData(), expected, 4), 0);

  Image big(4, 2, kTexFormatRGBAFloat), small(2, 1, kTexFormatRGBAFloat);
  float* f = reinterpret_cast<float*>(big.GetImageData());
  // Channel c of pixel p holds 4p + c, so each value tells which pixel it came from.
  for (int i = 0; i < 32; ++i) f[i] = static_cast<float>(i);
  BlitImage(small, big, kBlitModePoint);  // bilinear whatever the mode
  const float* out = reinterpret_cast<const float*>(small.GetImageData());
  // The red values of pixels 0 and 1 in the first row and 4 and 5 in the second, averaging 10.
  // Point sampling would have given one of the four.
  EXPECT_FLOAT_EQ(out[0], (0 + 4 + 16 + 20) / 4.0f);

  LogCapture capture;
  Image r1(4, 4, kTexFormatRFloat), r2(2, 2, kTexFormatRFloat);
  std::memset(r2.GetImageData(), 0, 16);
  // Single-channel floats could be converted above at equal size; it is the scaling that is
  // refused here.
  BlitImage(r2, r1, kBlitModeBilinear);
  EXPECT_TRUE(capture.Contains("Bilinear floating-point blitter is only supported for RGBA float formats"));
  Image other(2, 2, kTexFormatARGBFloat);
  // Both images have four float channels, but in a different order, and the scaler does not
  // reorder them.
  BlitImage(other, big, kBlitModeBilinear);
  EXPECT_TRUE(capture.Contains("Bilinear floating-point blitter is not supported for different pixel formats"));
}

TEST(ImageBlit, ClearImageWritesMaskedChannels) {
  Image image(3, 2, kTexFormatRGB565);
  std::memset(image.GetImageData(), 0, 12);
  const uint8_t red[4] = {255, 0, 0, 0};
  ClearImage(image, red, kClearImageColor);
  // Red at full strength fills the top five of the sixteen bits: 31 << 11 = 0xF800.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(reinterpret_cast<const uint16_t*>(image.GetImageData())[i], 0xF800) << i;
  // The format stores no alpha, so a clear of alpha alone must change nothing. The colour's alpha
  // of 0 would otherwise have a chance to show.
  ClearImage(image, red, kClearImageAlpha);
  EXPECT_EQ(reinterpret_cast<const uint16_t*>(image.GetImageData())[0], 0xF800);

  Image rgb(2, 1, kTexFormatRGB24);
  std::memset(rgb.GetImageData(), 0, 6);
  const uint8_t color[4] = {1, 2, 3, 4};
  // Asking for alpha as well does no harm in a format without it: the fourth value is dropped and
  // the pixels stay three bytes apart.
  ClearImage(rgb, color, kClearImageColor | kClearImageAlpha);
  const uint8_t expected[6] = {1, 2, 3, 1, 2, 3};
  EXPECT_EQ(std::memcmp(rgb.GetImageData(), expected, 6), 0);

  LogCapture capture;
  Image floats(1, 1, kTexFormatRGBAFloat);
  ClearImage(floats, color, kClearImageColor);
  EXPECT_TRUE(capture.Contains("Clearing float images not supported in player"));
}

TEST(ImageBlit, BlitAtClipsToBothImages) {
  Image destination(4, 4, kTexFormatAlpha8), source(3, 3, kTexFormatAlpha8);
  std::memset(destination.GetImageData(), 0, 16);
  // Source pixel (x, y) holds 3y + x + 1, so a result tells which pixel was copied.
  for (int i = 0; i < 9; ++i) source.GetImageData()[i] = static_cast<uint8_t>(i + 1);
  BlitImageAt(destination, 2, -1, source);
  // Source rows 1 and 2 land on destination rows 0 and 1, columns 2 and 3.
  EXPECT_EQ(destination.GetRowPtr(0)[2], 4);
  // Destination (3, 1) takes source (1, 2), which is 3 * 2 + 1 + 1 = 8.
  EXPECT_EQ(destination.GetRowPtr(1)[3], 8);
  // This row would need source row 3, which does not exist, so it keeps its zero.
  EXPECT_EQ(destination.GetRowPtr(2)[2], 0);
  EXPECT_EQ(destination.GetRowPtr(0)[1], 0);
}

TEST(ImageBlit, VolumeMipsAverageTheTwoSlices) {
  const int levelBytes = 4 * 4 * 2 * 4;
  // The levels follow one another without gaps: 128 bytes for 4x4x2, 16 for 2x2x1 and 4 for 1x1x1.
  std::vector<uint8_t> data(levelBytes + 2 * 2 * 1 * 4 + 4, 0);
  for (int i = 0; i < 64; ++i) data[i] = 40;       // slice 0
  for (int i = 64; i < 128; ++i) data[i] = 100;    // slice 1
  GenerateMipMaps(data.data(), 4, 4, 2, kTexFormatRGBA32);
  // Each slice is uniform, so averaging within a slice changes nothing and (40 + 100) / 2 = 70 can
  // only come from mixing the two.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(data[levelBytes + i], 70) << i;
  // The depth is already 1 at the level before, so the last step halves width and height only and
  // must not look for a second slice.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(data[levelBytes + 16 + i], 70) << i;
}

TEST(ImageBlit, ReconstructNormalZ) {
  Image image(1, 1, kTexFormatRGBA32);
  // Only green and alpha carry a value. Red is 0 in the input and 128 in the result, which shows
  // that it is taken from alpha.
  const uint8_t flat[4] = {0, 128, 0, 128};
  std::memcpy(image.GetImageData(), flat, 4);
  ReconstructNormalZ(image);
  EXPECT_EQ(image.GetImageData()[0], 128);
  EXPECT_EQ(image.GetImageData()[1], 128);
  // Both inputs decode to nearly zero, so the rebuilt component is just under one and ends at 254,
  // not 255.
  EXPECT_EQ(image.GetImageData()[2], 254);
  EXPECT_EQ(image.GetImageData()[3], 255);
}

TEST(ImageBlit, HighQualityResizeUsesMitchellToShrinkAndTheBSplineToGrow) {
  std::mt19937 random(5);
  // The width goes from 9 to 4 and the height from 6 to 11, so a single resize exercises both
  // filters.
  Image source(9, 6, kTexFormatRGB565), destination(4, 11, kTexFormatRGB565);
  Fill(source, random);
  BlitImage(destination, source, kBlitModeHighQuality);
  // The same steps by hand: RGB24 as the working format, stb's resize with the filter per axis.
  Image wide(9, 6, kTexFormatRGB24), resized(4, 11, kTexFormatRGB24), expected(4, 11, kTexFormatRGB565);
  BlitImage(wide, source, kBlitModeCopy);
  // The horizontal filter is Mitchell because the width shrinks, and the vertical one the cubic
  // B-spline because the height grows.
  ASSERT_TRUE(stbir_resize(wide.GetImageData(), 9, 6, wide.GetRowBytes(), resized.GetImageData(), 4, 11,
                           resized.GetRowBytes(), STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP,
                           STBIR_EDGE_CLAMP, STBIR_FILTER_MITCHELL, STBIR_FILTER_CUBICBSPLINE, STBIR_COLORSPACE_LINEAR,
                           nullptr));
  // The way back to RGB565 uses the plain copy too, so its rounding is the same on both sides of
  // the comparison.
  BlitImage(expected, resized, kBlitModeCopy);
  EXPECT_EQ(Hex(destination), Hex(expected));

  // Formats without a working format are left alone.
  Image half(4, 4, kTexFormatRHalf), halfOut(2, 2, kTexFormatRHalf);
  std::memset(halfOut.GetImageData(), 0x21, 8);
  BlitImage(halfOut, half, kBlitModeHighQuality);
  EXPECT_EQ(halfOut.GetImageData()[0], 0x21);
}

// ---------------------------------------------------------------------------------------------------
// Half conversions

float FromBits(uint32_t u) {
  float f;
  // Copying the bytes keeps the exact bit pattern without reading an integer through a float
  // pointer, which the language does not allow.
  std::memcpy(&f, &u, 4);
  return f;
}

TEST(HalfConversion, KnownValues) {
  // The largest finite half. 65520 lies exactly midway between it and 65536, the next step, and
  // goes up to infinity.
  EXPECT_EQ(FloatToHalf(65504.0f), 0x7BFF);
  EXPECT_EQ(FloatToHalf(65520.0f), 0x7C00);
  // The smallest subnormal half. 1e-8 is less than half of it, about 2.98e-8, and so becomes zero.
  EXPECT_EQ(FloatToHalf(std::ldexp(1.0f, -24)), 0x0001);
  EXPECT_EQ(FloatToHalf(1e-8f), 0);
  // The sign is lost when a value becomes zero, and negative zero itself turns positive. The
  // comparison with numpy has to allow for this.
  EXPECT_EQ(FloatToHalf(-1e-8f), 0);
  EXPECT_EQ(FloatToHalf(-0.0f), 0);
  EXPECT_EQ(FloatToHalf(1.0f), 0x3C00);
  EXPECT_EQ(FloatToHalf(-2.0f), 0xC000);
  // The payload is only the lowest mantissa bit, which the shift to ten bits would drop. Without a
  // bit set again, the result would be infinity.
  EXPECT_EQ(FloatToHalf(FromBits(0x7F800001)) & 0x7FFF, 0x7C01);  // a NaN stays a NaN
  // The table is indexed by the float's sign and exponent, nine bits in all. The bias changes from
  // 127 to 15, so entry 127 holds exponent 15.
  EXPECT_EQ(GetHalfExponentTable()[127], 15 << 10);
  // 256 selects the negative half of the table, and exponent 113 - 112 = 1 is the smallest of a
  // normal half.
  EXPECT_EQ(GetHalfExponentTable()[256 + 113], 0x8000 | (1 << 10));
  // Exponent 142 would be 30, still finite, yet the entry is 0. That does not mean a zero result:
  // 65504 has this exponent and converts to 0x7BFF above.
  EXPECT_EQ(GetHalfExponentTable()[142], 0);
}

// The process ID keeps test processes running at the same time apart, and the tag separates the
// files within one process.
std::string TempPath(const char* tag) { return "/tmp/orvex_half_" + std::to_string(getpid()) + "_" + tag; }

TEST(HalfConversion, HalfToFloatEqualsNumpyOnEveryHalf) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::string out = TempPath("halves");
  // The dash stands where the other command names its input file; this one needs none, since the
  // model goes through every half itself.
  const std::vector<std::string> lines = RunModel("halves - " + out + "\n");
  ASSERT_EQ(lines, std::vector<std::string>{"ok"});
  std::vector<uint32_t> expected(65536);
  // Read as raw 32-bit values, one for each half in numerical order, so the half itself is the
  // index.
  std::ifstream(out, std::ios::binary).read(reinterpret_cast<char*>(expected.data()), 65536 * 4);
  std::remove(out.c_str());
  for (uint32_t h = 0; h < 65536; ++h) {
    // Bits are compared, not floats: a NaN would never equal itself, and the two zeros would look
    // alike.
    ASSERT_EQ(HalfToFloatBits(static_cast<uint16_t>(h)), expected[h]) << std::hex << h;
    // Every half's value converts back to itself (NaNs to a NaN).
    const uint16_t back = FloatBitsToHalf(expected[h]);
    if ((h & 0x7FFF) == 0) EXPECT_EQ(back, 0) << h;  // both zeros give positive zero
    else if ((h & 0x7C00) == 0x7C00 && (h & 0x3FF) != 0) EXPECT_EQ(back & 0x7C00, 0x7C00) << h;
    else EXPECT_EQ(back, h) << std::hex << h;
  }
}

TEST(HalfConversion, FloatToHalfEqualsNumpyExceptTiesAndNegativeUnderflow) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // A fixed seed keeps the million inputs the same from run to run.
  std::mt19937 random(77);
  std::vector<uint32_t> floats(1000000);
  for (uint32_t& f : floats) {
    // Any bit pattern may come up, including NaNs and infinities. About seven in ten then keep
    // their sign and mantissa but get an exponent from 96 to 147, that is, magnitudes from 2^-31
    // up to just under 2^21.
    f = static_cast<uint32_t>(random());
    // Most values near the half range, where rounding, subnormals and overflow happen.
    if (random() % 10 < 7) f = (f & 0x807FFFFFu) | ((96 + random() % 52) << 23);
  }
  const std::string in = TempPath("floats_in"), out = TempPath("floats_out");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the model opens it.
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(floats.data()), static_cast<std::streamsize>(floats.size() * 4));
  const std::vector<std::string> lines = RunModel("floats " + in + " " + out + "\n");
  ASSERT_EQ(lines, std::vector<std::string>{"ok"});
  std::vector<uint16_t> expected(floats.size());
  std::ifstream(out, std::ios::binary).read(reinterpret_cast<char*>(expected.data()), static_cast<std::streamsize>(expected.size() * 2));
  std::remove(in.c_str());
  std::remove(out.c_str());
  size_t compared = 0;
  for (size_t i = 0; i < floats.size(); ++i) {
    const uint32_t b = floats[i];
    // From exponent 113 up, a half drops 13 mantissa bits, and below that one more for each step.
    // At 102 it drops 24, the implied leading one included, so 2^-25, with the significand
    // 0x800000, is exactly a tie.
    const int exponent = static_cast<int>((b >> 23) & 0xFF);
    // Ties: the dropped bits are exactly half a unit of the half's last place (away from zero here,
    // to even in numpy).
    const int dropped = exponent >= 113 ? 13 : 13 + (113 - exponent);
    // The order of the conditions matters: dropped is known to be below 32 before it is used as a
    // shift. Exponent 255 is left out because infinities and NaNs are not rounded, and below 102 a
    // value is less than half the smallest half.
    const bool tie = exponent != 255 && dropped < 32 && exponent >= 102 &&
                     ((((b & 0x7FFFFF) | (exponent > 0 ? 0x800000u : 0)) & ((1u << dropped) - 1)) == (1u << (dropped - 1)));
    // Negative values that round to zero: numpy keeps the sign.
    const bool negativeUnderflow = (b & 0x80000000u) != 0 && expected[i] == 0x8000;
    if (tie || negativeUnderflow) continue;
    ++compared;
    ASSERT_EQ(FloatBitsToHalf(b), expected[i]) << std::hex << "float bits " << b;
  }
  // Guards against the exclusions swallowing the test. Roughly a tenth of the inputs are negative
  // values that underflow, and ties are rare, so around 900000 should remain.
  EXPECT_GT(compared, 850000u);
}

}  // namespace

namespace {

TEST(ImageBlit, ClearLeavesFormatsWithoutALayoutAlone) {
  // The buffer ends with the second pixel, so a clear that assumed four bytes a pixel would write
  // beyond it.
  std::vector<uint8_t> bytes = {9, 9, 9, 9};  // two 2-byte pixels, nothing behind them
  ImageReference image(2, 1, 4, kTexFormat21, bytes.data());
  const uint8_t color[4] = {1, 2, 3, 4};
  ClearImage(image, color, kClearImageColor | kClearImageAlpha);
  // All four bytes are compared: with both masks set, neither colour nor alpha may be written.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 9, 9, 9}));
}

}  // namespace
