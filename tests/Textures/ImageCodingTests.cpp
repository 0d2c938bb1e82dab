// PNG and JPEG decoding against PIL's decode of files PIL made, encoding checked by PIL reading the
// bytes back, and the load into a texture: the decoder chosen by the first byte, the question mark,
// the kept-compressed path and stores made without pre-filling.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormats/ImageBlit.h"
#include "Runtime/Textures/ImageCoding.h"
#include "Runtime/Textures/ImageLoad.h"

namespace {

// One picture made by the peer: its encoded bytes and the decode they are compared with. A default
// one has zero sides and empty vectors, which is what Get falls back to.
struct Fixture {
  int width = 0, height = 0;
  std::vector<uint8_t> file;
  std::vector<uint8_t> pixels;  // PIL's decode, rows top-down: RGBA for PNG, RGB for JPEG
};

// Reads two digits a byte, so "0aff" gives 0x0A, 0xFF. A lone last digit is dropped by the i + 1
// bound, and digits that std::stoi cannot read make it throw.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  // An empty byte string has to travel as "-", because the callers split lines at whitespace and
  // an empty field would vanish.
  if (hex == "-") return bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string PeerScript() {
  std::ifstream in(std::string(build_paths::kTestsSourceDir) + "/Textures/image_peer.py");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration. If the script cannot be opened the result is an empty string, which is then what
  // gets run.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The peer runs once per process, on the first call, and every later call shares the same map.
// Nothing changes the map afterwards, so references into it stay valid for the whole run.
const std::map<std::string, Fixture>& Fixtures() {
  static const std::map<std::string, Fixture> fixtures = [] {
    std::map<std::string, Fixture> made;
    std::vector<std::string> lines;
    // EXPECT and not ASSERT: ASSERT returns void from the enclosing function, and this lambda
    // returns a map. After a failure the loop still takes whatever lines arrived.
    EXPECT_TRUE(python_reference::Run(PeerScript(), "make\n", &lines)) << "the PIL peer did not run";
    for (const std::string& line : lines) {
      std::istringstream fields(line);
      std::string name, file, pixels;
      Fixture fixture;
      // A line with fewer than five fields, or with a side that is not a number, is passed over
      // without a failure here. The gap shows up later, when Get is asked for the name.
      if (!(fields >> name >> fixture.width >> fixture.height >> file >> pixels)) continue;
      fixture.file = FromHex(file);
      fixture.pixels = FromHex(pixels);
      made[name] = fixture;
    }
    return made;
  }();
  return fixtures;
}

// A missing name records a test failure and yields the static empty fixture, so the returned
// reference is valid either way and the calling test runs on.
const Fixture& Get(const std::string& name) {
  const auto& all = Fixtures();
  const auto it = all.find(name);
  static const Fixture none;
  EXPECT_NE(it, all.end()) << name << " missing from the peer's fixtures";
  return it == all.end() ? none : it->second;
}

// What PIL reports of an encoded file. Left at its defaults when the peer answers nothing, so that
// the caller's checks of format and size fail instead of reading stale values.
struct PeerView {
  std::string format, mode;
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

PeerView OpenInPeer(const dynamic_array<uint8_t>& bytes) {
  std::vector<std::string> lines;
  // The bytes go over as hex because the peer is driven by lines of text.
  const std::string input = "open " + python_reference::ToHex(bytes.data(), bytes.size()) + "\n";
  EXPECT_TRUE(python_reference::Run(PeerScript(), input, &lines)) << "PIL could not open the bytes";
  PeerView view;
  if (lines.empty()) return view;
  // A single picture was sent, so the first line of the answer is the one that is read, its fields
  // in the order format, mode, width, height, pixels.
  std::istringstream fields(lines[0]);
  std::string pixels;
  fields >> view.format >> view.mode >> view.width >> view.height >> pixels;
  view.pixels = FromHex(pixels);
  return view;
}

// Runs one whole decode in the order the decoder is used: source, sizes, pixels, then the error
// state. The sizes are asked for twice, first to lay out the buffer and again for the caller,
// because a failed decode is expected to leave them at zero.
template <class Decoder>
std::vector<uint8_t> Decode(const std::vector<uint8_t>& file, int format, int flags, bool* ok, int* width = nullptr,
                            int* height = nullptr) {
  Decoder decoder;
  SetSourceMemory(decoder, file.data(), file.size());
  const int w = decoder.GetWidth(), h = decoder.GetHeight();
  const int bpp = GetTextureFormatBytesPerPixel(format);
  // At least one pixel of one byte is allocated, so a decoder reporting 0 x 0 still gets a real
  // pointer: for RGBA32 that is 1 * 1 * 4 = 4 bytes. The 0x5A fill makes bytes the decoder skipped
  // show up in the comparison.
  std::vector<uint8_t> pixels(static_cast<size_t>(std::max(w, 1)) * std::max(h, 1) * std::max(bpp, 1), 0x5A);
  // The row stride is exactly width times pixel size, with no padding, so the result can be
  // compared with PIL's packed bytes as one block.
  decoder.Decode(pixels.data(), w * bpp, flags, format);
  *ok = !decoder.HasError();
  if (width) *width = decoder.GetWidth();
  if (height) *height = decoder.GetHeight();
  return pixels;
}

// ----- decoders against PIL

TEST(ImageDecoders, PngFilesDecodeToPilsPixels) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  for (const char* name : {"png_rgb", "png_rgba", "png_grey", "png_grey_alpha", "png_palette", "png_bilevel",
                           "png_grey_trns", "png_palette_trns", "png_optimized"}) {
    SCOPED_TRACE(name);
    const Fixture& fixture = Get(name);
    bool ok = false;
    // Unflipped, the rows come out in the file's top-down order, as PIL gives them.
    const std::vector<uint8_t> pixels = Decode<PngDecoder>(fixture.file, kTexFormatRGBA32, 0, &ok);
    ASSERT_TRUE(ok);
    // PNG is lossless, so the bytes must match exactly, whatever the file's own colour type; both
    // sides are RGBA.
    EXPECT_EQ(pixels, fixture.pixels);
  }
}

TEST(ImageDecoders, JpegFilesDecodeWithinOneOfPil) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  for (const char* name : {"jpg_rgb", "jpg_grey", "jpg_progressive", "jpg_444"}) {
    SCOPED_TRACE(name);
    const Fixture& fixture = Get(name);
    bool ok = false;
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = Decode<JpegDecoder>(fixture.file, kTexFormatRGB24, 0, &ok, &width, &height);
    ASSERT_TRUE(ok);
    EXPECT_EQ(width, fixture.width);
    EXPECT_EQ(height, fixture.height);
    // Must stop the test on a mismatch, since the loop below indexes both vectors by the size of
    // the first.
    ASSERT_EQ(pixels.size(), fixture.pixels.size());
    int worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i) worst = std::max(worst, std::abs(pixels[i] - fixture.pixels[i]));
    // JPEG decoders may round the inverse transform and the colour conversion differently, so one
    // step per channel is allowed.
    EXPECT_LE(worst, 1);
  }
}

// Every destination format of each decoder puts PIL's channels where the format says, flipped or not.
TEST(ImageDecoders, DestinationFormatsOrderTheChannels) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  struct Case {
    const char* fixture;
    bool png;
    int format;
    // For ARGB32 the row {3, 0, 1, 2} says that byte 0 holds alpha and bytes 1 to 3 hold red,
    // green and blue.
    int order[4];  // source channel (R 0, G 1, B 2, A 3) of each destination byte; -1 none
  };
  const Case cases[] = {
      {"png_rgba", true, kTexFormatRGBA32, {0, 1, 2, 3}},  {"png_rgba", true, kTexFormatARGB32, {3, 0, 1, 2}},
      {"png_rgba", true, kTexFormatBGRA32, {2, 1, 0, 3}},  {"png_rgb", true, kTexFormatARGB32, {3, 0, 1, 2}},
      {"png_rgb", true, kTexFormatBGRA32, {2, 1, 0, 3}},   {"jpg_444", false, kTexFormatRGB24, {0, 1, 2, -1}},
      {"jpg_444", false, kTexFormatBGR24, {2, 1, 0, -1}},  {"jpg_444", false, kTexFormatRGBA32, {0, 1, 2, 3}},
      {"jpg_444", false, kTexFormatARGB32, {3, 0, 1, 2}},  {"jpg_444", false, kTexFormatBGRA32, {2, 1, 0, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " format " + std::to_string(c.format));
    const Fixture& fixture = Get(c.fixture);
    // The size of a pixel in the fixture, not in the destination: PIL's PNG pixels are RGBA even
    // for png_rgb, its JPEG pixels RGB.
    const int sourceBpp = c.png ? 4 : 3;
    const int bpp = GetTextureFormatBytesPerPixel(c.format);
    bool ok = false;
    const std::vector<uint8_t> pixels =
        c.png ? Decode<PngDecoder>(fixture.file, c.format, kImageDecodeFlipVertically, &ok)
              : Decode<JpegDecoder>(fixture.file, c.format, kImageDecodeFlipVertically, &ok);
    ASSERT_TRUE(ok);
    int worst = 0;
    for (int y = 0; y < fixture.height; ++y)
      for (int x = 0; x < fixture.width; ++x) {
        // Flipped: the file's first row is the last row in memory.
        const uint8_t* out = &pixels[(static_cast<size_t>(fixture.height - 1 - y) * fixture.width + x) * bpp];
        // The fixture is read top-down while the output row counts from the other end. In the 9 x
        // 5 PNG as RGBA32, the file's pixel (0, 0) is at output byte (4 * 9 + 0) * 4 = 144.
        const uint8_t* in = &fixture.pixels[(static_cast<size_t>(y) * fixture.width + x) * sourceBpp];
        for (int k = 0; k < bpp; ++k) {
          // A JPEG has no alpha to compare with, so a destination alpha byte must be opaque. The
          // -1 entries are not reached, because those formats have three bytes a pixel and k stops
          // at 2.
          const int expected = c.order[k] == 3 && sourceBpp == 3 ? 255 : in[c.order[k]];
          worst = std::max(worst, std::abs(out[k] - expected));
        }
      }
    EXPECT_LE(worst, c.png ? 0 : 1);
  }
}

TEST(ImageDecoders, GreyPngGivesGreyInEveryColourChannelAndOpaqueAlpha) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const Fixture& fixture = Get("png_grey");
  bool ok = false;
  const std::vector<uint8_t> pixels = Decode<PngDecoder>(fixture.file, kTexFormatRGBA32, 0, &ok);
  ASSERT_TRUE(ok);
  // Steps a pixel at a time and checks how the channels relate; the grey values themselves are
  // compared with PIL's in the first decoder test.
  for (size_t i = 0; i < pixels.size(); i += 4) {
    EXPECT_EQ(pixels[i], pixels[i + 1]);
    EXPECT_EQ(pixels[i], pixels[i + 2]);
    EXPECT_EQ(pixels[i + 3], 255);
  }
}

std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height) {
  // The eight signature bytes, then the IHDR chunk's length, 13, and its type. Together with the
  // data chunk header added below, this declares a picture of any size without carrying pixels.
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // PNG stores the sides with the high byte first: 60000 is 0xEA60, written 00 00 EA 60. After
  // them come bit depth 8, colour type 6 (RGBA) and the default compression, filter and interlace
  // methods.
  const uint8_t ihdr[13] = {uint8_t(width >> 24),  uint8_t(width >> 16),  uint8_t(width >> 8),  uint8_t(width),
                            uint8_t(height >> 24), uint8_t(height >> 16), uint8_t(height >> 8), uint8_t(height),
                            8, 6, 0, 0, 0};
  png.insert(png.end(), ihdr, ihdr + 13);
  // A chunk's checksum covers its type and data but not its length, hence the start at byte 12.
  // With a wrong sum the header could be rejected for the checksum, and the test would not reach
  // the size limit.
  const uLong crc = crc32(crc32(0, png.data() + 12, 4), ihdr, 13);
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(crc >> shift));
  // The first data chunk's header, so that the header read completes.
  const uint8_t idat[8] = {0, 0, 0, 16, 'I', 'D', 'A', 'T'};
  png.insert(png.end(), idat, idat + 8);
  return png;
}

// The JPEG fixture with its frame header's sides replaced.
std::vector<uint8_t> JpegWithSides(std::vector<uint8_t> jpeg, int width, int height) {
  // Looks for the first baseline (FF C0) or progressive (FF C2) frame header, starting after the
  // two-byte start marker. The i + 8 bound keeps the last byte written below inside the vector.
  // The vector was passed by value, so the shared fixture keeps its own sides.
  for (size_t i = 2; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      // After the marker come two bytes of length and one of precision, then the height before the
      // width, high byte first: 65000 is 0xFDE8, stored as FD E8.
      jpeg[i + 5] = uint8_t(height >> 8), jpeg[i + 6] = uint8_t(height);
      jpeg[i + 7] = uint8_t(width >> 8), jpeg[i + 8] = uint8_t(width);
      break;
    }
  return jpeg;
}

TEST(ImageDecoders, EdgeCases) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<uint8_t>& png = Get("png_rgb").file;
  const std::vector<uint8_t>& jpg = Get("jpg_rgb").file;
  struct Case {
    const char* what;
    bool png;
    std::vector<uint8_t> bytes;
    int format;
    bool decodes;
    int width, height;  // after the decode
  };
  // The PNG cuts fall on either side of the header's end: signature and IHDR take 8 + 25 = 33
  // bytes. Cutting at 20 leaves the width but no height, while cutting at 60 leaves a full header
  // and breaks off later.
  const Case cases[] = {
      {"png into RGB24 is refused", true, png, kTexFormatRGB24, false, 0, 0},
      {"png into RGB565 is refused", true, png, kTexFormatRGB565, false, 0, 0},
      {"jpeg into RGBA4444 is refused", false, jpg, kTexFormatRGBA4444, false, 0, 0},
      {"png cut inside its data fails", true, std::vector<uint8_t>(png.begin(), png.begin() + 60), kTexFormatRGBA32,
       false, 0, 0},
      {"png cut inside its header fails", true, std::vector<uint8_t>(png.begin(), png.begin() + 20), kTexFormatRGBA32,
       false, 0, 0},
      // The last 100 bytes lie inside the scan data.
      {"jpeg cut short still decodes", false, std::vector<uint8_t>(jpg.begin(), jpg.end() - 100),
       kTexFormatRGB24, true, 33, 17},
      {"jpeg cut inside its header fails", false, std::vector<uint8_t>(jpg.begin(), jpg.begin() + 30), kTexFormatRGB24,
       false, 0, 0},
      {"png declaring 60000 x 60000 is refused", true, PngHeaderOnly(60000, 60000), kTexFormatRGBA32, false, 0, 0},
      {"jpeg declaring 65000 x 65000 is refused", false, JpegWithSides(jpg, 65000, 65000), kTexFormatRGB24, false, 0, 0},
      {"empty bytes fail", true, {}, kTexFormatRGBA32, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool ok = false;
    // Starting from -1 shows that the zeros expected of a failure were reported by the decoder and
    // are not just initial values.
    int width = -1, height = -1;
    if (c.png)
      Decode<PngDecoder>(c.bytes, c.format, 0, &ok, &width, &height);
    else
      Decode<JpegDecoder>(c.bytes, c.format, 0, &ok, &width, &height);
    EXPECT_EQ(ok, c.decodes);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
  }
}

TEST(ImageDecoders, NullSourceFailsWithZeroSizesAndLaterCallsDoNothing) {
  PngDecoder decoder;
  // The length of 10 is deliberately at odds with the null pointer: the source must be refused for
  // the pointer, whatever length is claimed.
  SetSourceMemory(decoder, nullptr, 10);
  EXPECT_TRUE(decoder.HasError());
  EXPECT_EQ(decoder.GetWidth(), 0);
  uint8_t sentinel[4] = {1, 2, 3, 4};
  // A decoder already in error must leave the caller's buffer alone; the sentinel would change if
  // it wrote.
  decoder.Decode(sentinel, 4, 0, kTexFormatRGBA32);
  EXPECT_EQ(sentinel[0], 1);
}

// ----- encoders, read back by PIL

Image PatternImage(int width, int height, int format) {
  // The pattern is drawn in RGBA32 and converted at the end, so each format starts from the same
  // picture.
  Image source(width, height, kTexFormatRGBA32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = source.GetRowPtr(y) + x * 4;
      // Values wrap at 256 and each channel follows its own formula, so swapped channels or rows
      // show up. At x = 10, y = 5: red 375 wraps to 119, green 265 to 9, blue 550 to 38, and alpha
      // is 255 - 90 = 165.
      p[0] = uint8_t(x * 37 + y), p[1] = uint8_t(y * 53), p[2] = uint8_t(x * y * 11), p[3] = uint8_t(255 - x * 9);
    }
  if (format == kTexFormatRGBA32) return source;
  Image converted(width, height, format);
  BlitImage(converted, source, kBlitModeCopy);
  return converted;
}

// The image's pixels top-down as RGBA32 or RGB24 bytes.
std::vector<uint8_t> TopDown(const ImageReference& image, int format) {
  Image converted(image.GetWidth(), image.GetHeight(), format);
  BlitImage(converted, image, kBlitModeCopy);
  std::vector<uint8_t> bytes;
  // Just the pixel bytes of a row are copied, so the result is packed like the peer's.
  const int rowBytes = GetTextureFormatRowBytes(image.GetWidth(), format);
  // Row 0 in memory is the bottom of the picture, so the rows are taken from the last to the
  // first.
  for (int y = image.GetHeight() - 1; y >= 0; --y)
    bytes.insert(bytes.end(), converted.GetRowPtr(y), converted.GetRowPtr(y) + rowBytes);
  return bytes;
}

TEST(ImageEncoders, PngReadsBackInPilAsTheSamePixels) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  struct Case {
    int format;
    const char* mode;  // PIL's mode of the file
    int peerFormat;    // the pixels PIL gives, in our terms
  };
  // Formats without alpha must come back as RGB, the others as RGBA. Alpha8 counts among the
  // latter, so its file carries colour channels too.
  const Case cases[] = {
      {kTexFormatRGBA32, "RGBA", kTexFormatRGBA32}, {kTexFormatARGB32, "RGBA", kTexFormatRGBA32},
      {kTexFormatRGB24, "RGB", kTexFormatRGB24},    {kTexFormatRGB565, "RGB", kTexFormatRGB24},
      {kTexFormatARGB4444, "RGBA", kTexFormatRGBA32}, {kTexFormatAlpha8, "RGBA", kTexFormatRGBA32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    const Image image = PatternImage(11, 6, c.format);
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(EncodeToPNG(image, bytes));
    const PeerView view = OpenInPeer(bytes);
    EXPECT_EQ(view.format, "PNG");
    EXPECT_EQ(view.mode, c.mode);
    EXPECT_EQ(view.width, 11);
    EXPECT_EQ(view.height, 6);
    // The expected pixels are converted from the image in its own format, so what RGB565 or
    // ARGB4444 lost in PatternImage is missing on both sides and the match can be exact.
    EXPECT_EQ(view.pixels, TopDown(image, c.peerFormat));
  }
}

TEST(ImageEncoders, JpegOpensInPilAtItsSize) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // JPEG has no alpha, so the 32-bit formats must also open as RGB. Pixels are not compared,
  // because the coding is lossy.
  for (int format : {kTexFormatRGB24, kTexFormatARGB32, kTexFormatRGBA32}) {
    const Image image = PatternImage(70, 300, format);
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(EncodeToJPG(image, bytes, 75));
    const PeerView view = OpenInPeer(bytes);
    EXPECT_EQ(view.format, "JPEG");
    EXPECT_EQ(view.mode, "RGB");
    EXPECT_EQ(view.width, 70);
    EXPECT_EQ(view.height, 300);
  }
}

TEST(ImageEncoders, JpegLargerThanOneOutputChunkIsWholeAndDecodes) {
  // Noise keeps the file above the 65,535-byte output chunk, so the chunk hand-over runs.
  Image image(256, 256, kTexFormatRGB24);
  uint32_t state = 12345;
  // The fixed seed gives the same noise on each run, and the unsigned multiplication wraps by
  // definition. Bits 16 to 23 are used because the low bits of such a generator repeat after short
  // periods.
  for (int i = 0; i < 256 * 256 * 3; ++i) image.GetImageData()[i] = uint8_t((state = state * 1103515245 + 12345) >> 16);
  dynamic_array<uint8_t> bytes;
  ASSERT_TRUE(EncodeToJPG(image, bytes, 100));
  // Guards the test itself: with a smaller file the hand-over between chunks would not be
  // exercised.
  EXPECT_GT(bytes.size(), 65535u);
  JpegDecoder decoder;
  SetSourceMemory(decoder, bytes.data(), bytes.size());
  std::vector<uint8_t> pixels(256 * 256 * 3);
  decoder.Decode(pixels.data(), 256 * 3, kImageDecodeFlipVertically, kTexFormatRGB24);
  EXPECT_FALSE(decoder.HasError());
  // FF D9 is JPEG's end marker. Finding it as the last two bytes shows that the final, partly
  // filled chunk was written out and that nothing follows it.
  EXPECT_EQ(bytes[bytes.size() - 2], 0xFF);
  EXPECT_EQ(bytes[bytes.size() - 1], 0xD9);
}

TEST(ImageEncoders, PngColourTypeFollowsTheFormatsAlpha) {
  struct Case {
    int format;
    uint8_t colourType;
  };
  for (const Case& c : {Case{kTexFormatRGB565, 2}, Case{kTexFormatARGB4444, 6}, Case{kTexFormatRGB24, 2},
                        Case{kTexFormatBGRA32, 6}, Case{kTexFormatRGBAHalf, 6}}) {
    SCOPED_TRACE(c.format);
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(EncodeToPNG(PatternImage(3, 2, c.format), bytes));
    // The offsets below are fixed by the PNG layout: 8 signature bytes, 4 of length, 4 of type and
    // 8 for the sides put the bit depth at 24 and the colour type at 25. Type 2 is RGB and 6 is
    // RGBA.
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[24], 8);  // bit depth
    EXPECT_EQ(bytes[25], c.colourType);
  }
}

TEST(ImageEncoders, JpegQualityIsClampedToZeroToOneHundred) {
  const Image image = PatternImage(16, 16, kTexFormatRGB24);
  // Copies into a std::vector so that whole files can be compared with EXPECT_EQ.
  auto encode = [&](int quality) {
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(EncodeToJPG(image, bytes, quality));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  };
  EXPECT_EQ(encode(-40), encode(0));
  EXPECT_EQ(encode(1000), encode(100));
  // Without this, an encoder that ignored the quality would pass the two checks above.
  EXPECT_NE(encode(0), encode(100));
}

TEST(ImageEncoders, LibraryErrorsFailTheEncodeInsteadOfEndingTheProcess) {
  // Wider than JPEG's largest side: the library raises, the encode returns false with nothing written.
  const Image wide(65501, 1, kTexFormatRGB24);
  dynamic_array<uint8_t> bytes;
  // A leftover byte, so that the empty result below shows that a failed encode clears what the
  // caller passed in.
  bytes.push_back(7);
  EXPECT_FALSE(EncodeToJPG(wide, bytes, 90));
  EXPECT_TRUE(bytes.empty());
  // And the next encode works.
  EXPECT_TRUE(EncodeToJPG(PatternImage(4, 4, kTexFormatRGB24), bytes, 90));
}

TEST(ImageEncoders, ImagesWithoutPixelsEncodeToNothing) {
  const ImageReference empty;
  dynamic_array<uint8_t> bytes;
  EXPECT_FALSE(EncodeToPNG(empty, bytes));
  EXPECT_FALSE(EncodeToJPG(empty, bytes, 50));
  EXPECT_TRUE(bytes.empty());
}

TEST(ImageEncoders, SaveImageAsPngWritesTheEncodedBytes) {
  char path[] = "/tmp/orvex_png_XXXXXX";
  // mkstemp writes the chosen name into the array, which is why path is not a const pointer. It
  // also creates and opens the file; the descriptor is closed because the save goes by name.
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  const Image image = PatternImage(5, 4, kTexFormatRGBA32);
  ASSERT_TRUE(SaveImageAsPNG(image, path));
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  dynamic_array<uint8_t> expected;
  ASSERT_TRUE(EncodeToPNG(image, expected));
  EXPECT_EQ(written, std::vector<uint8_t>(expected.begin(), expected.end()));
  unlink(path);
  EXPECT_FALSE(SaveImageAsPNG(image, "/nonexistent-folder/x.png"));
}

// ----- the load into a texture

class FakeTexture : public ImageLoadTarget {
 public:
  int GetTextureFormat() const override { return format; }
  bool HasMipMap() const override { return mipMap; }
  int GetDataWidth() const override { return width; }
  int GetDataHeight() const override { return height; }
  // Notes the request before deciding whether it fails, so refused calls also appear in inits. A
  // refused call leaves size, format and store as they were, which the fallback tests rely on.
  bool InitTexture(int w, int h, int f, int flags) override {
    // An entry reads "width x height, format, flags": "13x7 5 16" is a 13 by 7 request for format
    // 5 with flags 16.
    inits.push_back(std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(f) + " " + std::to_string(flags));
    // The count already includes this call, so it is at least 1 and the default failInitAt of 0
    // matches none.
    if (failInitAt == static_cast<int>(inits.size())) return false;
    width = w, height = h, format = f;
    const int levels = (flags & kCreateMipChain) != 0 ? CalculateMipMapCount3D(w, h, 1) : 1;
    // Without pre-filling the store holds whatever the allocator left: a marker stands for it here.
    store.assign(static_cast<size_t>(CalculateImageMipMapsSize(w, h, f, levels)),
                 (flags & kCreateNotPrefilled) != 0 ? 0xAB : 0xCD);
    return true;
  }
  // Null with a size of zero until an InitTexture call has succeeded.
  uint8_t* GetWritableImageData(size_t* bytes) override {
    *bytes = store.size();
    return store.empty() ? nullptr : store.data();
  }
  void MarkNonReadable() override { nonReadable = true; }
  void UpdateImageData() override { ++updates; }

  // Scans the whole store, mip levels included. Asked for 0xAB, it finds bytes left from a store
  // made without pre-filling; a pre-filled store holds 0xCD instead.
  bool AnyByte(uint8_t value) const { return std::find(store.begin(), store.end(), value) != store.end(); }

  int format = kTexFormatARGB32;
  int width = 0, height = 0;
  bool mipMap = false;
  std::vector<uint8_t> store;
  std::vector<std::string> inits;
  int failInitAt = 0;  // the InitTexture call (counted from 1) that fails
  bool nonReadable = false;
  int updates = 0;
};

// 192 is 8 * 8 pixels of 3 bytes. The store's size is tested before memcmp so that the comparison
// cannot run past its end, and a longer store also passes.
bool IsQuestionMark(const FakeTexture& texture) {
  return texture.width == 8 && texture.height == 8 && texture.format == kTexFormatRGB24 &&
         texture.store.size() >= 192 && std::memcmp(texture.store.data(), GetImageLoadFallbackPixels(), 192) == 0;
}

TEST(LoadImage, QuestionMarkIsTheDrawnTable) {
  // Rows bottom-up, red columns of each row.
  const char* rows[8] = {"...##...", "...##...", "........", "...##...",
                         "....##..", ".##..##.", ".##..##.", "..####.."};
  const uint8_t* pixels = GetImageLoadFallbackPixels();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Pixel (3, 3) starts at byte (3 * 8 + 3) * 3 = 81. It is a '#', so its bytes are 255, 0, 0;
      // a '.' is white, which is why the red byte is 255 in both cases.
      const uint8_t* p = pixels + (y * 8 + x) * 3;
      const bool red = rows[y][x] == '#';
      EXPECT_EQ(p[0], 255);
      EXPECT_EQ(p[1], red ? 0 : 255) << x << "," << y;
      EXPECT_EQ(p[2], red ? 0 : 255) << x << "," << y;
    }
}

TEST(LoadImage, PngLoadsAsARGB32InTheFilesPixelsFlippedIntoRowsBottomUp) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const Fixture& fixture = Get("png_rgba");
  FakeTexture texture;
  EXPECT_TRUE(LoadImage(texture, fixture.file.data(), fixture.file.size(), false, false));
  ASSERT_EQ(texture.inits, std::vector<std::string>{"9x5 5 16"});
  EXPECT_EQ(texture.updates, 1);
  EXPECT_FALSE(texture.nonReadable);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 9; ++x) {
      // The file's row y lands in row 4 - y, so its top-left pixel is at byte 4 * 9 * 4 = 144. The
      // four checks below then expect alpha first, followed by red, green and blue.
      const uint8_t* out = &texture.store[((4 - y) * 9 + x) * 4];
      const uint8_t* in = &fixture.pixels[(y * 9 + x) * 4];
      EXPECT_EQ(out[0], in[3]);
      EXPECT_EQ(out[1], in[0]);
      EXPECT_EQ(out[2], in[1]);
      EXPECT_EQ(out[3], in[2]);
    }
}

TEST(LoadImage, JpegLoadsAsRGB24WithinOneOfPil) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const Fixture& fixture = Get("jpg_rgb");
  FakeTexture texture;
  EXPECT_TRUE(LoadImage(texture, fixture.file.data(), fixture.file.size(), false, true));
  ASSERT_EQ(texture.inits, std::vector<std::string>{"33x17 3 16"});
  EXPECT_TRUE(texture.nonReadable);
  int worst = 0;
  // A row is 33 * 3 = 99 bytes, so x counts bytes here, not pixels. The file's first row is
  // compared with the one starting at 16 * 99 = 1584.
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 33 * 3; ++x)
      worst = std::max(worst, std::abs(texture.store[(16 - y) * 99 + x] - fixture.pixels[y * 99 + x]));
  EXPECT_LE(worst, 1);
}

TEST(LoadImage, EdgeCases) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<uint8_t>& png = Get("png_rgb").file;
  const std::vector<uint8_t>& jpg = Get("jpg_rgb").file;
  std::vector<uint8_t> notJpeg = png;
  notJpeg[0] = 0xFF;  // a PNG behind a JPEG's first byte: only the JPEG decoder is tried
  // The rest is still a valid PNG, so a load that probed the content beyond the first byte might
  // accept it; it must go straight to the question mark.
  std::vector<uint8_t> otherFirst = png;
  otherFirst[0] = 0x88;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool loads;
    std::vector<std::string> inits;
    bool questionMark;
  };
  // The inits tell how far a load got. A lone 8x8 entry means that no picture size was ever
  // applied; the cut PNG first makes its 13x7 store from the intact header and then replaces it
  // when the data runs out.
  const Case cases[] = {
      {"empty bytes", {}, false, {"8x8 3 0"}, true},
      {"0xFF but no JPEG", notJpeg, false, {"8x8 3 0"}, true},
      {"another first byte", otherFirst, false, {"8x8 3 0"}, true},
      {"png short of its data", std::vector<uint8_t>(png.begin(), png.begin() + 60), false, {"13x7 5 16", "8x8 3 0"},
       true},
      {"jpeg cut inside its scan", std::vector<uint8_t>(jpg.begin(), jpg.end() - 100), true, {"33x17 3 16"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeTexture texture;
    // A false result does not mean that the texture is untouched: in the failing cases here the
    // question mark is in place and has been uploaded.
    EXPECT_EQ(LoadImage(texture, c.bytes.data(), c.bytes.size(), false, false), c.loads);
    EXPECT_EQ(texture.inits, c.inits);
    EXPECT_EQ(IsQuestionMark(texture), c.questionMark);
    // The question mark is still applied.
    EXPECT_EQ(texture.updates, 1);
    // A decoded picture may hold the marker's value itself; the question mark's store is never left so.
    if (c.questionMark) {
      EXPECT_FALSE(texture.AnyByte(0xAB)) << "bytes nobody wrote are left in the store";
    }
  }
}

TEST(LoadImage, TextureOfTheSameSizeAndFormatIsNotRecreated) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const Fixture& fixture = Get("png_rgb");
  FakeTexture texture;
  texture.InitTexture(13, 7, kTexFormatARGB32, 0);
  // Drops the setup's own entry, so that whatever is logged from here on comes from the load.
  texture.inits.clear();
  EXPECT_TRUE(LoadImage(texture, fixture.file.data(), fixture.file.size(), false, false));
  EXPECT_TRUE(texture.inits.empty());
  // Same size in another format: made again.
  texture.format = kTexFormatRGBA32;
  EXPECT_TRUE(LoadImage(texture, fixture.file.data(), fixture.file.size(), false, false));
  EXPECT_EQ(texture.inits, std::vector<std::string>{"13x7 5 16"});
}

TEST(LoadImage, MipChainBeyondLevelZeroIsZeroedUntilRebuilt) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const Fixture& fixture = Get("png_rgb");
  FakeTexture texture;
  texture.mipMap = true;
  EXPECT_TRUE(LoadImage(texture, fixture.file.data(), fixture.file.size(), false, false));
  EXPECT_EQ(texture.inits, std::vector<std::string>{"13x7 5 17"});
  // Level 0 takes 13 * 7 * 4 = 364 bytes; the smaller levels follow it in the store.
  const size_t level0 = 13 * 7 * 4;
  ASSERT_GT(texture.store.size(), level0);
  // InitTexture fills the store with a non-zero marker, so zeros here must have been written by
  // the load itself.
  for (size_t i = level0; i < texture.store.size(); ++i) ASSERT_EQ(texture.store[i], 0) << i;
}

TEST(LoadImage, FallbackThatCannotBeMadeFailsAndLeavesNoUnwrittenBytes) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<uint8_t>& png = Get("png_rgb").file;
  const std::vector<uint8_t> cut(png.begin(), png.begin() + 60);
  FakeTexture texture;
  // The first call, for 13x7, succeeds and the second, for 8x8, is refused, so the texture keeps
  // the 13x7 store. The load must have overwritten its marker bytes even though no question mark
  // could replace it.
  texture.failInitAt = 2;  // the question mark's
  EXPECT_FALSE(LoadImage(texture, cut.data(), cut.size(), false, false));
  EXPECT_EQ(texture.updates, 0);
  EXPECT_FALSE(texture.AnyByte(0xAB));

  FakeTexture refusing;
  refusing.failInitAt = 1;
  EXPECT_FALSE(LoadImage(refusing, nullptr, 0, false, false));
  // A single entry: once the question mark itself is refused, the load gives up without another
  // attempt.
  EXPECT_EQ(refusing.inits, std::vector<std::string>{"8x8 3 0"});
}

TEST(LoadImage, KeptCompressedLeavesAZeroedDXT5TextureAndFails) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const Fixture& fixture = Get("png_rgb");
  GraphicsCaps& caps = GetGraphicsCaps();
  // The caps are global and read by other code, so the value found here is put back on the last
  // line.
  const bool saved = caps.hasS3TC;
  {
    // Without DXT sampling the request is ignored.
    caps.hasS3TC = false;
    FakeTexture texture;
    EXPECT_TRUE(LoadImage(texture, fixture.file.data(), fixture.file.size(), true, false));
    EXPECT_EQ(texture.format, kTexFormatARGB32);
  }
  {
    caps.hasS3TC = true;
    FakeTexture texture;
    EXPECT_FALSE(LoadImage(texture, fixture.file.data(), fixture.file.size(), true, false));
    // One entry and no 8x8 after it: this failure does not bring in the question mark, and with
    // updates at 0 nothing is uploaded either.
    EXPECT_EQ(texture.inits, std::vector<std::string>{"13x7 12 16"});
    EXPECT_EQ(texture.format, kTexFormatDXT5);
    EXPECT_EQ(texture.updates, 0);
    ASSERT_FALSE(texture.store.empty());
    // DXT5 uses 16 bytes for each 4 x 4 block, so 13 x 7 takes 4 * 2 blocks, 128 bytes. All of
    // them must be zero, not the marker that InitTexture put there.
    for (uint8_t byte : texture.store) ASSERT_EQ(byte, 0);
  }
  caps.hasS3TC = saved;
}

}  // namespace
