// The back end's texture uploads on llvmpipe: every level of an uncompressed texture read back through a
// framebuffer equals the bytes uploaded (ARGB32 arrives reordered as RGBA32, RGB565 expanded the way GL
// expands it); cube faces land in face order; compressed textures decoded in software draw exactly
// like Mesa's native decode of the same blocks; a family without a software decoder uploads zeros.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/GLES/BlitHelperGLES.h"
#include "Runtime/GfxDevice/GLES/TextureGLES.h"
#include "Runtime/GfxDevice/GLES/TexturesGLES.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "tests/GfxDevice/GLES/GLESTestSupport.h"

namespace {

using gles_test::GLESContextFixture;

// The standard fixes mt19937's sequence, so a seed gives the same bytes on every run and a
// reported difference can be reproduced.
std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() & 0xFF);
  return bytes;
}

// The RGBA8 pixels of one level (or cube face) of a texture, read through a framebuffer.
std::vector<uint8_t> ReadLevel(ApiLayerGLES& api, uint32_t texture, GLenum target, int level, int width, int height) {
  GLuint framebuffer = 0;
  api.gl.GenFramebuffers(1, &framebuffer);
  api.gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  api.gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, level);
  // If the framebuffer is incomplete, the 0xEE fill is returned and the caller's comparison fails.
  // A fill of zeros would let the test that expects zeros pass without a read.
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0xEE);
  if (api.gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    // Rows are packed tight, as the callers index them: width * 4 bytes from one row to the next.
    api.gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    api.gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  }
  api.gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  api.gl.DeleteFramebuffers(1, &framebuffer);
  // The calls above went straight to api.gl, past the layer's own methods, so the layer is reset
  // before anything else draws or uploads through it.
  api.ResetState();
  return pixels;
}

// Empty when equal. Otherwise it names the first differing byte, taking four bytes a pixel: at
// width 64, index 263 is pixel 65, reported as (1, 1) byte 3. The sizes are compared first, so the
// loop never runs past the shorter vector.
std::string FirstDifference(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected, int width) {
  if (actual.size() != expected.size()) return "sizes " + std::to_string(actual.size()) + " vs " + std::to_string(expected.size());
  for (size_t i = 0; i < actual.size(); ++i)
    if (actual[i] != expected[i]) {
      const size_t pixel = i / 4;
      return "pixel (" + std::to_string(pixel % width) + ", " + std::to_string(pixel / width) + ") byte " +
             std::to_string(i % 4) + ": " + std::to_string(actual[i]) + " vs " + std::to_string(expected[i]);
    }
  return "";
}

class TextureUploads : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps gtest from running the test body, so the tests use gl.api and
    // caps without checking them.
    ASSERT_TRUE(gl.ok) << "no GL context: " << gl.error;
    caps = &GetGraphicsCaps();
  }
  GLESContextFixture gl{2};
  GraphicsCaps* caps = nullptr;
};

TEST_F(TextureUploads, EveryLevelOfAnRGBA32ChainReadsBackAsUploaded) {
  ApiLayerGLES& api = *gl.api;
  // Seven levels take 64 down to 1: 64, 32, 16, 8, 4, 2, 1.
  const int side = 64, levels = 7;
  const std::vector<uint8_t> data = Pattern(static_cast<size_t>(CalculateImageMipMapsSize(side, side, kTexFormatRGBA32, levels)), 1);
  uint32_t texture = api.GenTexture();
  TextureUploadGLES upload;
  upload.data = data.data();
  upload.dataSize = data.size();
  upload.format = kTexFormatRGBA32;
  upload.width = upload.height = side;
  upload.mipCount = levels;
  EXPECT_EQ(UploadTextureLevelsGLES(api, *caps, texture, upload), data.size());
  // The byte count alone would not show an upload call that GL refused.
  EXPECT_EQ(api.gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  size_t offset = 0;
  for (int level = 0; level < levels; ++level) {
    const int s = side >> level;
    const std::vector<uint8_t> expected(data.begin() + offset, data.begin() + offset + s * s * 4);
    EXPECT_EQ(FirstDifference(ReadLevel(api, texture, GL_TEXTURE_2D, level, s, s), expected, s), "") << "level " << level;
    // Levels lie back to back without padding: the 64x64 level fills 16384 bytes, so the 32x32 one
    // starts there and the 16x16 one at 20480.
    offset += static_cast<size_t>(s) * s * 4;
  }
  api.DeleteTexture(texture);
}

TEST_F(TextureUploads, ARGB32IsReorderedIntoRGBA32AndRGB565ExpandsAsGLExpandsIt) {
  ApiLayerGLES& api = *gl.api;
  // Each format maps to one of the same pixel size with its channels in another order. The
  // conversion therefore keeps the byte count, and the ARGB32 upload below is expected to report
  // argb.size().
  EXPECT_EQ(GetTextureUploadFormatGLES(kTexFormatARGB32, *caps), kTexFormatRGBA32);
  EXPECT_EQ(GetTextureUploadFormatGLES(kTexFormatARGB4444, *caps), kTexFormatRGBA4444);
  EXPECT_EQ(GetTextureUploadFormatGLES(kTexFormatBGR24, *caps), kTexFormatRGB24);
  const int side = 16;
  {
    const std::vector<uint8_t> argb = Pattern(side * side * 4, 2);
    uint32_t texture = api.GenTexture();
    TextureUploadGLES upload;
    upload.data = argb.data();
    upload.dataSize = argb.size();
    upload.format = kTexFormatARGB32;
    upload.width = upload.height = side;
    EXPECT_EQ(UploadTextureLevelsGLES(api, *caps, texture, upload), argb.size());
    std::vector<uint8_t> expected(argb.size());
    for (size_t i = 0; i < argb.size(); i += 4) {
      // Memory order A, R, G, B becomes R, G, B, A: 10 20 30 40 is expected back as 20 30 40 10.
      expected[i] = argb[i + 1], expected[i + 1] = argb[i + 2], expected[i + 2] = argb[i + 3], expected[i + 3] = argb[i];
    }
    EXPECT_EQ(FirstDifference(ReadLevel(api, texture, GL_TEXTURE_2D, 0, side, side), expected, side), "");
    api.DeleteTexture(texture);
  }
  {
    const std::vector<uint8_t> rgb565 = Pattern(side * side * 2, 3);
    uint32_t texture = api.GenTexture();
    TextureUploadGLES upload;
    upload.data = rgb565.data();
    upload.dataSize = rgb565.size();
    upload.format = kTexFormatRGB565;
    upload.width = upload.height = side;
    EXPECT_EQ(UploadTextureLevelsGLES(api, *caps, texture, upload), rgb565.size());
    std::vector<uint8_t> expected(side * side * 4);
    for (int i = 0; i < side * side; ++i) {
      // The low byte comes first: 0x34 0x12 is 0x1234, which splits into r 2, g 17 and b 20.
      const unsigned v = rgb565[i * 2] | rgb565[i * 2 + 1] << 8;
      const unsigned r = v >> 11, g = v >> 5 & 63, b = v & 31;
      // The field's top bits are repeated in the low ones, so that 0 stays 0 and a full 31 or 63
      // reaches 255. Red 2 becomes 16, green 17 becomes 69 and blue 20 becomes 165.
      expected[i * 4] = static_cast<uint8_t>(r << 3 | r >> 2);
      expected[i * 4 + 1] = static_cast<uint8_t>(g << 2 | g >> 4);
      expected[i * 4 + 2] = static_cast<uint8_t>(b << 3 | b >> 2);
      // The format has no alpha, and GL reads a missing alpha as one.
      expected[i * 4 + 3] = 255;
    }
    EXPECT_EQ(FirstDifference(ReadLevel(api, texture, GL_TEXTURE_2D, 0, side, side), expected, side), "");
    api.DeleteTexture(texture);
  }
}

TEST_F(TextureUploads, CubeFacesArriveInFaceOrderOneStrideApart) {
  ApiLayerGLES& api = *gl.api;
  const int side = 8, levels = 4;
  const size_t faceBytes = static_cast<size_t>(CalculateImageMipMapsSize(side, side, kTexFormatRGBA32, levels));
  const std::vector<uint8_t> data = Pattern(faceBytes * 6, 4);
  uint32_t texture = api.GenTexture();
  TextureUploadGLES upload;
  upload.data = data.data();
  upload.dataSize = data.size();
  // Each face brings its whole mip chain before the next face begins. A chain of 8, 4, 2 and 1 is
  // 85 texels or 340 bytes, so face 1 starts at byte 340.
  upload.faceStride = faceBytes;
  upload.format = kTexFormatRGBA32;
  upload.width = upload.height = side;
  upload.mipCount = levels;
  upload.kind = kGLTextureCube;
  EXPECT_EQ(UploadTextureLevelsGLES(api, *caps, texture, upload), data.size());
  for (int face = 0; face < 6; ++face) {
    // Level 0 leads each face's chain, so its 256 bytes begin right at the face's offset.
    const std::vector<uint8_t> expected(data.begin() + faceBytes * face, data.begin() + faceBytes * face + side * side * 4);
    // GL numbers the six face targets consecutively from positive X, so adding the face index
    // selects the target.
    EXPECT_EQ(FirstDifference(ReadLevel(api, texture, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, side, side), expected, side), "")
        << "face " << face;
  }
  api.DeleteTexture(texture);
}

TEST_F(TextureUploads, AFamilyWithoutADecoderUploadsZeros) {
  ApiLayerGLES& api = *gl.api;
  // Cleared by hand, so that the software path is taken even where the driver could decode the
  // format itself.
  caps->supportsTextureFormat[kTexFormatEAC_R] = false;
  ASSERT_TRUE(NeedsTextureDecompressionGLES(kTexFormatEAC_R, *caps));
  const int side = 16;
  const std::vector<uint8_t> blocks = Pattern(static_cast<size_t>(CalculateImageSize(side, side, kTexFormatEAC_R)), 5);
  uint32_t texture = api.GenTexture();
  TextureUploadGLES upload;
  upload.data = blocks.data();
  upload.dataSize = blocks.size();
  upload.format = kTexFormatEAC_R;
  upload.width = upload.height = side;
  // The count is of the bytes handed to GL after decoding, 16 * 16 * 4 = 1024, not of the
  // compressed blocks passed in.
  EXPECT_EQ(UploadTextureLevelsGLES(api, *caps, texture, upload), static_cast<size_t>(side * side * 4));
  EXPECT_EQ(FirstDifference(ReadLevel(api, texture, GL_TEXTURE_2D, 0, side, side),
                            std::vector<uint8_t>(side * side * 4, 0), side),
            "");
  api.DeleteTexture(texture);
}

// An uncompressed 32-bit TGA for the ASTC encoder: bottom-up rows, BGRA.
void WriteTga(const std::string& path, int width, int height, uint32_t seed) {
  // The 18-byte TGA header. Type 2 is uncompressed true colour, the sizes are little-endian, and
  // the last byte declares 8 alpha bits while its clear origin bits mean rows from the bottom up.
  std::vector<uint8_t> file(18, 0);
  file[2] = 2;
  file[12] = static_cast<uint8_t>(width), file[13] = static_cast<uint8_t>(width >> 8);
  file[14] = static_cast<uint8_t>(height), file[15] = static_cast<uint8_t>(height >> 8);
  file[16] = 32;
  file[17] = 8;
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Smooth gradients with a little noise: blocks of every kind the encoder picks.
      file.push_back(static_cast<uint8_t>(x * 4 + (random() & 7)));
      file.push_back(static_cast<uint8_t>(y * 4));
      file.push_back(static_cast<uint8_t>((x ^ y) * 4));
      // Alpha falls from 255 to 129 across 64 columns, so the encoded blocks carry a varying alpha
      // too.
      file.push_back(static_cast<uint8_t>(255 - x * 2));
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// Writes a picture, has the encoder compress it and returns the bare blocks. A failed run or a
// file shorter than the header gives an empty vector, which the caller's size check turns into a
// test failure.
std::vector<uint8_t> AstcBlocks(int width, int height) {
  // The process id keeps test processes running side by side out of each other's files.
  const std::string base = "/tmp/orvex_upload_astc_" + std::to_string(getpid());
  WriteTga(base + ".tga", width, height, 6);
  const std::string command =
      "/usr/bin/astcenc -cl " + base + ".tga " + base + ".astc 4x4 -fast -silent > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(base + ".astc", std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove((base + ".tga").c_str());
  std::remove((base + ".astc").c_str());
  if (file.size() < 16) return {};
  // An .astc file opens with a 16-byte header. At 64x64, 256 blocks of 16 bytes, 4096 in all,
  // follow it.
  return std::vector<uint8_t>(file.begin() + 16, file.end());
}

// The name becomes part of the gtest name, so it may hold only letters, digits and underscores; it
// also names the picture left on disk.
struct CompressedCase {
  const char* name;
  int format;
};

class CompressedUploads : public ::testing::TestWithParam<CompressedCase> {};

// The display is 64x64: a 64x64 texture drawn over it point-sampled puts each texel on one pixel.
std::vector<uint8_t> DrawUploaded(ApiLayerGLES& api, GraphicsCaps& caps, const std::vector<uint8_t>& blocks, int format,
                                  bool native) {
  // This flag alone picks the path: set, the blocks go to GL as they are; clear, they are decoded
  // in software first. It stays changed after the return, so each call sets it anew.
  caps.supportsTextureFormat[format] = native;
  NullGfxDevice device;
  BlitHelperGLES helper;
  if (!helper.Create(device, 1, 0)) return {};
  uint32_t texture = api.GenTexture();
  TextureUploadGLES upload;
  upload.data = blocks.data();
  upload.dataSize = blocks.size();
  upload.format = format;
  upload.width = upload.height = gles_test::kDisplaySize;
  UploadTextureLevelsGLES(api, caps, texture, upload);
  api.BindTexture(texture, kGLTexture2D);
  api.SetTextureSampling(kGLTexture2D, 0, 1, 0, false, 0, -1, -1);
  TextureGLES record{texture, kGLTexture2D};
  const TextureID id = 0x7100;
  // The map is given the address of a local, so the entry has to be erased before this function
  // returns.
  GetDeviceTextureMap().Set(id, &record);
  api.gl.Viewport(0, 0, gles_test::kDisplaySize, gles_test::kDisplaySize);
  api.SetCullMode(kCullOff);
  helper.DrawFull(device, id);
  std::vector<uint8_t> pixels;
  GetHostGLContext().ReadDisplayPixels(&pixels);
  GetDeviceTextureMap().Erase(id);
  helper.Destroy();
  api.DeleteTexture(texture);
  return pixels;
}

TEST_P(CompressedUploads, SoftwareDecodeDrawsLikeMesasNativeDecode) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  GraphicsCaps& caps = GetGraphicsCaps();
  const int format = GetParam().format;
  const int side = gles_test::kDisplaySize;
  std::vector<uint8_t> blocks;
  // Random bits can form illegal ASTC blocks, so these come from a real encoder. ETC2 and EAC give
  // random bits a meaning, so a seeded pattern serves there.
  if (IsASTCFormat(format)) {
    ASSERT_EQ(access("/usr/bin/astcenc", X_OK), 0) << "no astcenc: scripts/setup.sh installs it";
    blocks = AstcBlocks(side, side);
  } else {
    blocks = Pattern(static_cast<size_t>(CalculateImageSize(side, side, format)), 7 + format);
  }
  ASSERT_EQ(blocks.size(), static_cast<size_t>(CalculateImageSize(side, side, format)));
  const std::vector<uint8_t> native = DrawUploaded(*gl.api, caps, blocks, format, true);
  const std::vector<uint8_t> software = DrawUploaded(*gl.api, caps, blocks, format, false);
  // DrawUploaded returns nothing when the helper cannot be created. Without this check two empty
  // pictures would compare equal.
  ASSERT_EQ(native.size(), static_cast<size_t>(side * side * 4));
  EXPECT_EQ(FirstDifference(software, native, side), "");
  // Left for a look: the software draw's rows, bottom-up RGBA8.
  std::ofstream(std::string(testing::TempDir()) + "gles_upload_" + GetParam().name + ".rgba", std::ios::binary)
      .write(reinterpret_cast<const char*>(software.data()), static_cast<std::streamsize>(software.size()));
  // The draw shows texels, not the cleared display.
  EXPECT_NE(native, std::vector<uint8_t>(native.size(), 0));
}

// The last argument names each instance after its case, so a failure reads ".../ETC2EAC" instead
// of a bare index.
INSTANTIATE_TEST_SUITE_P(Formats, CompressedUploads,
                         ::testing::Values(CompressedCase{"ETC2", kTexFormatETC2_RGB},
                                           CompressedCase{"ETC2PunchThrough", kTexFormatETC2_RGBA1},
                                           CompressedCase{"ETC2EAC", kTexFormatETC2_RGBA8},
                                           CompressedCase{"ASTC4x4", kTexFormatASTC_RGBA_4x4}),
                         [](const ::testing::TestParamInfo<CompressedCase>& info) { return std::string(info.param.name); });

}  // namespace
