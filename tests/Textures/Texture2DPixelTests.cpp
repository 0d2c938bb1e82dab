// Texture2D's pixel operations: the early exits and their messages, the once-per-texture reports of a
// missing or degenerate store, the read-back's checks, clipping and flip against a device whose frame
// buffer is a known pattern, 32-bit level copies with their capacity check, encoding refusals, resize and
// image extraction.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

// A frame buffer of 64x64 ARGB32 pixels whose pixel (x, y) is (x, y, 7, 255); read-back copies from it.
class PatternDevice : public RecordingGfxDevice {
 public:
  // The colour written depends on the source position alone, so a destination pixel tells which
  // source pixel landed there: red is the column, green the row. Both are cast to a byte, which
  // keeps them distinct for coordinates 0 to 255. No clipping is done here, so the caller must
  // hand over a rectangle that fits the image.
  bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                     int destY) override {
    // Recorded before a pixel is written, so the list holds the rectangle as the device receives
    // it, after the texture's own clipping. A refused call shows as an empty list.
    reads.push_back({left, bottom, width, height, destX, destY});
    for (int j = 0; j < height; ++j)
      for (int i = 0; i < width; ++i) {
        const ColorRGBA32 c{static_cast<uint8_t>(left + i), static_cast<uint8_t>(bottom + j), 7, 255};
        // Encoding in the image's own format lets the same pattern serve ARGB32 and Alpha8
        // destinations.
        EncodeColor32ToPixel(image.GetRowPtr(destY + j) + (destX + i) * GetTextureFormatBytesPerPixel(image.GetFormat()),
                             c, image.GetFormat());
      }
    return true;
  }
  // Null until a test sets the flag, so a test chooses when the active surface is the back buffer.
  RenderSurfaceBase* GetActiveRenderColorSurface(int) override { return activeIsBackBuffer ? &backBuffer : nullptr; }
  using GfxDevice::SetRenderer;
  struct Read {
    int left, bottom, width, height, destX, destY;
  };
  std::vector<Read> reads;
  bool activeIsBackBuffer = false;
  RenderSurfaceBase backBuffer{};
};

// Holds the device and the hooks that the texture code reaches through global setters. The fixture
// owns the textures it makes and destroys them in TearDown.
class Texture2DPixelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Texture::InitializeClass();
    // GetGfxDevice() gives a reference, so presence is asked first; null then stands for no
    // earlier device and is what TearDown restores.
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&device);
    device.backBuffer.backBuffer = 1;
    hooks.getNpotSupport = [] { return 2; };
    SetTextureDeviceHooks(&hooks);
  }
  // Textures go first, while the device, the hooks and the class state they may need are still
  // installed. The setters hold pointers to members of this fixture, so these are taken back
  // before the members die.
  void TearDown() override {
    for (Texture2D* t : textures) DestroySingleObject(t);
    SetTextureDeviceHooks(nullptr);
    SetGfxDevice(previous);
    Texture::CleanupClass();
    // Some messages are given once. Without this, a report from one test could silence the same
    // report in a later one.
    ClearLogMessageOnceSet();
  }
  // A negative width skips InitTexture and leaves the texture without a store. Width 0 does go
  // through it and gives a created but degenerate texture, so the two cases stay apart. Names are
  // all "Ball", which the expected messages quote.
  Texture2D& Make(int width, int height, int format, bool mips = false) {
    auto* t = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
    textures.push_back(t);
    t->SetName("Ball");
    if (width >= 0) {
      EXPECT_TRUE(t->InitTexture(width, height, format, mips ? uint32_t{kTexture2DMipChain} : 0u, 1, -1, nullptr));
    }
    return *t;
  }
  // Reads one pixel of level 0. A refused read fails the test and gives zeros.
  ColorRGBA32 Pixel32(Texture2D& t, int x, int y) {
    ColorRGBA32 c{};
    EXPECT_TRUE(t.GetPixels32Rect(x, y, 1, 1, 0, &c, 0));
    return c;
  }

  PatternDevice device;
  GfxDevice* previous = nullptr;
  TextureDeviceHooks hooks;
  std::vector<Texture2D*> textures;
};

// The emptiness check must come before the store check: this texture has no store, and a silent
// log is what tells the two orders apart.
TEST_F(Texture2DPixelTest, EmptyRectanglesReturnAtOnceEvenWithoutAStore) {
  LogCapture log;
  Texture2D& none = Make(-1, 0, 0);
  // Width is 0 here and height is 0 in the read below; either one makes the rectangle empty. With
  // nothing to copy, the null colours are not a reason for a report.
  none.SetPixels(0, 0, 0, 5, 0, nullptr, 0, 0);
  ColorRGBAf untouched(0.25f, 0.5f, 0.75f, 1.0f);
  EXPECT_TRUE(none.GetPixels(0, 0, 3, 0, 0, &untouched, 0));
  EXPECT_EQ(untouched.r, 0.25f);
  EXPECT_EQ(log.All(), "");
}

TEST_F(Texture2DPixelTest, AMissingStoreIsReportedOncePerTextureAndReadsWhite) {
  LogCapture log;
  Texture2D& none = Make(-1, 0, 0);
  const ColorRGBAf white = none.GetPixelBilinear(0, 0.5f, 0.5f);
  // White has 1 in each of its four channels, so they add up to 4.
  EXPECT_EQ(white.r + white.g + white.b + white.a, 4.0f);
  EXPECT_TRUE(log.Contains("Texture 'Ball' has no data"));
  // The log keeps the first report, so searching for its text again would pass either way.
  // Comparing the number of entries shows that the second read added none.
  const size_t reports = log.Entries().size();
  none.GetPixelBilinear(0, 0.1f, 0.1f);
  EXPECT_EQ(log.Entries().size(), reports);

  // A fresh texture is needed because the first one has used up its report. This one lacks a store
  // too, yet the readable flag decides which message appears.
  Texture2D& unreadable = Make(-1, 0, 0);
  unreadable.SetIsReadable(false);
  EXPECT_FALSE(unreadable.CheckHasPixelData());
  EXPECT_TRUE(log.Contains("Texture 'Ball' is not readable, the texture memory can not be accessed from scripts."));

  // InitTexture accepts the 0 side, so the refusal comes later, from the pixel check, which quotes
  // both dimensions.
  Texture2D& degenerate = Make(0, 4, kTexFormatARGB32);
  EXPECT_FALSE(degenerate.CheckHasPixelData());
  EXPECT_TRUE(log.Contains("Texture 'Ball' is degenerate (dimensions 0x4)"));
}

TEST_F(Texture2DPixelTest, SetAndGetRefuseBadMipsAndImages) {
  Texture2D& t = Make(8, 8, kTexFormatARGB32, true);
  const ColorRGBAf red(1, 0, 0, 1);
  struct Case {
    int mip, image;
    const char* message;
  };
  // An 8x8 chain has levels 0 to 3 (8, 4, 2, 1), so 4 is the first level past the end. With one
  // image the valid range reads "0 - 0".
  const Case cases[] = {{-1, 0, "Invalid mip level"},
                        {4, 0, "Invalid mip level"},
                        {0, 1, "SetPixels called on an undefined image (valid values are 0 - 0"}};
  for (const Case& c : cases) {
    // A capture for each case keeps the message of one case from satisfying the next.
    LogCapture log;
    t.SetPixels(0, 0, 1, 1, 1, &red, c.mip, c.image);
    EXPECT_TRUE(log.Contains(c.message)) << c.message << " / " << log.All();
  }
  LogCapture log;
  // SetPixel takes the image first, so this is image 2 at (0, 0). GetPixels takes it last, after
  // the level and the output, so the 3 below is the image too.
  t.SetPixel(2, 0, 0, red);
  EXPECT_TRUE(log.Contains("SetPixel called on an undefined image (valid values are 0 - 0"));
  ColorRGBAf out;
  EXPECT_FALSE(t.GetPixels(0, 0, 1, 1, 0, &out, 3));
  EXPECT_TRUE(log.Contains("GetPixels called on an undefined image (valid values are 0 - 0"));

  // A write into mip 1 lands in level 1's 4x4 pixels and nowhere in level 0.
  const std::vector<ColorRGBAf> green(16, ColorRGBAf(0, 1, 0, 1));
  t.SetPixels(0, 0, 4, 4, green.size(), green.data(), 1, 0);
  ColorRGBAf level1[16];
  ASSERT_TRUE(t.GetPixels(0, 0, 4, 4, 1, level1, 0));
  // Index 15 is 3 * 4 + 3, the last pixel of the 4x4 level, so the write reached its end.
  EXPECT_EQ(level1[15].g, 1.0f);
  ColorRGBAf level0;
  // (7, 7) is the last pixel of level 0, the one nearest to level 1 in the store. It still holds
  // the fill 0xCD, which reads as 205 / 255, about 0.8, and not 1.
  ASSERT_TRUE(t.GetPixels(7, 7, 1, 1, 0, &level0, 0));
  EXPECT_NE(level0.g, 1.0f);
}

TEST_F(Texture2DPixelTest, SetPixelOnACompressedTextureNamesTheFormats) {
  LogCapture log;
  Texture2D& t = Make(8, 8, kTexFormatDXT1);
  t.SetPixel(0, 1, 1, ColorRGBAf(1, 1, 1, 1));
  EXPECT_TRUE(log.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"));
  dynamic_array<uint8_t> bytes(kMemTempAlloc);
  // A refused encode must also leave the output array empty, not partly filled.
  EXPECT_FALSE(t.EncodeToPNG(bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST_F(Texture2DPixelTest, ReadPixelsRefusals) {
  Texture2D& t = Make(32, 16, kTexFormatARGB32);
  Texture2D& alpha = Make(8, 8, kTexFormatAlpha8);
  Texture2D& rgb565 = Make(8, 8, kTexFormatRGB565);
  struct Case {
    Texture2D* texture;
    int renderer, x, width, destX, destY, image;
    const char* message;
  };
  const char* kFormat = "Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat or RGBAHalf";
  // The first texture is 32x16, so column 32 and row 16 are the first ones outside and -1 is the
  // last one before it. A start corner outside is refused, while a rectangle that starts inside
  // and runs over is clipped. Alpha8 is refused or accepted depending on the renderer, so its
  // cases set one.
  const Case cases[] = {
      {&t, 11, 0, 4, 32, 0, 0, "Trying to read pixels out of bounds"},
      {&t, 11, 0, 4, -1, 0, 0, "Trying to read pixels out of bounds"},
      {&t, 11, 0, 4, 0, 16, 0, "Trying to read pixels out of bounds"},
      {&t, 11, 0, -4, 0, 0, 0, "Negative read pixels rectangle width|height"},
      {&t, 11, 0, 4, 0, 0, 1, "ReadPixels called on undefined image 1 (valid values are 0 - 0"},
      {&rgb565, 11, 0, 4, 0, 0, 0, kFormat},
      {&alpha, 4, 0, 4, 0, 0, 0, kFormat},
      {&alpha, 17, 0, 4, 0, 0, 0, kFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    device.SetRenderer(c.renderer);
    // Cleared for each case so that the emptiness check below speaks of this call alone: a refusal
    // has to come before the device is asked.
    device.reads.clear();
    LogCapture log;
    c.texture->ReadPixels(c.image, c.x, 0, c.width, 4, c.destX, c.destY, 0);
    EXPECT_TRUE(log.Contains(c.message)) << log.All();
    EXPECT_TRUE(device.reads.empty());
  }
  // The same Alpha8 texture that renderers 4 and 17 refuse is read under these three.
  for (int renderer : {8, 11, 16}) {
    device.SetRenderer(renderer);
    device.reads.clear();
    LogCapture log;
    alpha.ReadPixels(0, 0, 0, 4, 4, 0, 0, 0);
    EXPECT_EQ(device.reads.size(), 1u) << renderer << log.All();
  }
}

TEST_F(Texture2DPixelTest, ReadPixelsClipsTheSourceAndTheDestination) {
  Texture2D& t = Make(64, 8, kTexFormatARGB32);
  LogCapture log;
  // From x -10 with width 50: 40 pixels from x 0.
  t.ReadPixels(0, -10, 0, 50, 2, 0, 0, 0);
  // Columns -10 to 39 are asked for and 0 to 39 remain, which is 40.
  ASSERT_EQ(device.reads.size(), 1u);
  EXPECT_EQ(device.reads[0].left, 0);
  EXPECT_EQ(device.reads[0].width, 40);
  // Red 39 in column 39 shows that the destination start does not move when the source is cut on
  // the left: source column 0 lands in column 0, with no gap of 10.
  EXPECT_EQ(Pixel32(t, 39, 1).r, 39);
  EXPECT_EQ(Pixel32(t, 39, 1).g, 1);
  // The device writes 7 into blue, so 0xCD here proves that column 40 was not touched.
  EXPECT_EQ(Pixel32(t, 40, 0).b, 0xCD);
  // A rectangle past the destination's right side is cut at it.
  t.ReadPixels(0, 5, 0, 30, 1, 50, 4, 0);
  // Columns 50 to 79 are asked for in a texture 64 wide, so 64 - 50 = 14 remain.
  EXPECT_EQ(device.reads.back().width, 14);
  // Column 63 is 13 past the start at 50, so it holds source column 5 + 13 = 18.
  EXPECT_EQ(Pixel32(t, 63, 4).r, 5 + 13);
  // The back buffer outside a frame is reported and still read.
  device.activeIsBackBuffer = true;
  t.ReadPixels(0, 0, 0, 1, 1, 0, 0, 0);
  EXPECT_TRUE(log.Contains("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame."));
  // Two reads came before, so a third one shows that the message does not stop the call.
  EXPECT_EQ(device.reads.size(), 3u);
}

TEST_F(Texture2DPixelTest, ReadPixelsFlipsTheDestinationRectangleAndRebuildsMips) {
  Texture2D& t = Make(8, 8, kTexFormatARGB32, true);
  t.ReadPixels(0, 0, 0, 8, 8, 0, 0, 1 | Texture2D::kReadPixelsRecalculateMipMaps);
  // Green holds the source row, so after the flip row 0 has 7 and row 7 has 0.
  EXPECT_EQ(Pixel32(t, 0, 0).g, 7);
  EXPECT_EQ(Pixel32(t, 0, 7).g, 0);
  ColorRGBA32 last{};
  // Level 3 is the 1x1 end of the 8x8 chain. Blue is 7 in all the pixels read, so averaging gives
  // exactly 7, free of the rounding that red and green would bring.
  ASSERT_TRUE(t.GetPixels32Rect(0, 0, 1, 1, 3, &last, 0));
  EXPECT_EQ(last.b, 7);  // the 1x1 level is rebuilt from the read pixels, not left at 0xCD
}

TEST_F(Texture2DPixelTest, GetPixels32NeedsTheWholeLevel) {
  Texture2D& t = Make(64, 64, kTexFormatRGBA32, true);
  std::vector<ColorRGBA32> out(256);
  {
    LogCapture log;
    // Level 2 of 64x64 is 16x16, which is 256 pixels, so 255 is one too few.
    EXPECT_FALSE(t.GetPixels32(2, out.data(), 255));
    EXPECT_TRUE(log.Contains("GetPixels32 failed: insufficent pixel buffer size (255), must be at least 16 x 16"));
  }
  EXPECT_TRUE(t.GetPixels32(2, out.data(), 256));
  EXPECT_EQ(out[255].r, 0xCD);

  // A 6x6 ETC2 level (not whole blocks) decodes through a padded temporary into exactly 36 pixels.
  Texture2D& dxt = Make(6, 6, kTexFormatETC2_RGB);
  std::memset(dxt.GetTexData()->GetData().data(), 0, dxt.GetTexData()->GetData().size());
  // 36 pixels are wanted and the 37th element is a guard. Whole 4x4 blocks cover 8x8, or 64
  // pixels, so decoding straight into this buffer would run over it.
  std::vector<ColorRGBA32> decoded(37, ColorRGBA32{1, 2, 3, 4});
  EXPECT_TRUE(dxt.GetPixels32(0, decoded.data(), 36));
  // The format has no alpha, so a decoded pixel is opaque; the guard's alpha of 4 must survive.
  EXPECT_EQ(decoded[35].a, 255);
  EXPECT_EQ(decoded[36].a, 4);

  Texture2D& none = Make(-1, 0, 0);
  EXPECT_FALSE(none.GetPixels32(0, out.data(), 256));
}

TEST_F(Texture2DPixelTest, ResizeKeepsFormatAndMipFlagWithCDPixels) {
  Texture2D& t = Make(4, 4, kTexFormatARGB32, true);
  EXPECT_TRUE(t.Resize(8, 8, t.GetCurrentFormat(), t.HasMipMap()));
  EXPECT_EQ(t.GetDataWidth(), 8);
  EXPECT_EQ(t.GetCurrentFormat(), kTexFormatARGB32);
  // The level count follows the new size: 3 levels for 4x4 become 4 for 8x8.
  EXPECT_EQ(t.GetMipmapCount(), 4);
  // (7, 7) lies outside the old 4x4 area, so its value comes from the resize.
  const ColorRGBA32 c = Pixel32(t, 7, 7);
  EXPECT_EQ(c.r, 0xCD);
  EXPECT_EQ(c.a, 0xCD);
  LogCapture log;
  EXPECT_FALSE(t.Resize(8, 8, kTexFormatDXT5, false));
  EXPECT_TRUE(log.Contains("Can't resize to a compressed texture format"));
  // The format asked for next is one that was accepted above, so the readable flag alone causes
  // the refusal.
  t.SetIsReadable(false);
  EXPECT_FALSE(t.Resize(8, 8, kTexFormatARGB32, false));
  EXPECT_TRUE(log.Contains("Texture is not readable."));
}

TEST_F(Texture2DPixelTest, ExtractImagePadsOrScales) {
  Texture2D& t = Make(2, 2, kTexFormatARGB32);
  // Colours run row by row from (0, 0): red and green fill row 0, blue and white row 1.
  const ColorRGBAf colors[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
  t.SetPixels(0, 0, 2, 2, 4, colors, 0, 0);
  Image padded(4, 3, kTexFormatRGBA32);
  ASSERT_TRUE(t.ExtractImage(padded, 0, false, 0));
  const uint8_t* corner = padded.GetRowPtr(2) + 3 * 4;  // repeats the last copied row and column: white
  EXPECT_EQ(corner[0], 255);
  EXPECT_EQ(corner[1], 255);
  // Row 2 lies past the 2x2 source and repeats row 1, so column 0 is blue: red 0, blue 255.
  EXPECT_EQ(padded.GetRowPtr(2)[0], 0);  // above the blue pixel
  EXPECT_EQ(padded.GetRowPtr(2)[2], 255);
  Texture2D& none = Make(-1, 0, 0);
  LogCapture log;
  EXPECT_FALSE(none.ExtractImage(padded, 0, false, 0));
  EXPECT_TRUE(log.Contains("Texture is not accessible."));
}

}  // namespace
