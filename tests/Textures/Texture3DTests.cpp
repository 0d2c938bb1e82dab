// The volume texture on the recording device: its refusals, sizes and fill, level writes, uploads and
// deletions, extraction of the first slice, its stored form, and buffers shorter than their sides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/Texture3D.h"
#include "Serialize/LayoutTestSupport.h"
#include "Serialize/SerializeTestSupport.h"

namespace {

// Runs volume textures on a device that records its calls as text. Tests check the uploads and
// deletions by comparing that text.
class Texture3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Texture::InitializeClass();
    // The capability is global, and one test turns it off, so the value found here is what
    // TearDown puts back.
    m_Saved3D = GetGraphicsCaps().supports3DTextures;
    GetGraphicsCaps().supports3DTextures = true;
    SetGfxDevice(&m_Device);
  }
  void TearDown() override {
    // Destroyed while the recording device is still set, since releasing a texture can delete its
    // device texture.
    for (Texture3D* t : m_Textures) DestroySingleObject(t);
    SetGfxDevice(nullptr);
    GetGraphicsCaps().supports3DTextures = m_Saved3D;
    Texture::CleanupClass();
  }
  // Gives a registered texture without pixels; a test calls InitTexture itself. The fixture
  // destroys it, so tests must not.
  Texture3D* Make() {
    Texture3D* t = NewObjectWithLabel<Texture3D>(kMemTexture, __FILE__, __LINE__, kMemTexture, CreationMode::Register);
    t->AllocateInstanceID();
    m_Textures.push_back(t);
    return t;
  }
  // The recorded calls of the named operation.
  std::vector<std::string> Calls(const std::string& name) const {
    std::vector<std::string> found;
    // rfind with position 0 matches at the start only, and the added "(" keeps a longer operation
    // name with the same beginning from being counted.
    for (const std::string& call : m_Device.GetCalls())
      if (call.rfind(name + "(", 0) == 0) found.push_back(call);
    return found;
  }

  RecordingGfxDevice m_Device;
  std::vector<Texture3D*> m_Textures;
  bool m_Saved3D = false;
};

TEST_F(Texture3DTest, InitTextureRefusals) {
  struct Case {
    int w, h, d, format;
    bool mipmap;
    const char* message;
  };
  // Zero and negative sides get the same message as 12, since none of them is a power of two. Side
  // 2048 passes the range check and fails on the total, 2^33 pixels of 4 bytes. The last case is
  // 2^29 * 4 = 2^31, one more than a signed 32-bit size can hold.
  const Case cases[] = {
      {16, 16, 12, 5, false, "Texture3D has non-power of two size"},
      {0, 16, 16, 5, false, "Texture3D has non-power of two size"},
      {16, -16, 16, 5, false, "Texture3D has non-power of two size"},
      {16, 16, 16, 10, false, "Invalid texture format for Texture3D"},
      {16, 16, 16, 0, false, "Invalid texture format for Texture3D"},
      {16, 16, 16, -1, false, "Invalid texture format for Texture3D"},
      {4096, 1, 1, 1, false, "Texture3D has out of range width / height / depth"},
      {1, 1, 4096, 5, false, "Texture3D has out of range width / height / depth"},
      {2048, 2048, 2048, 5, false, "Texture3D is too large"},
      {1024, 1024, 512, 5, false, "Texture3D is too large"},  // exactly 2^31 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Texture3D* texture = Make();
    LogCapture log;
    EXPECT_FALSE(texture->InitTexture(c.w, c.h, c.d, c.format, c.mipmap));
    EXPECT_TRUE(log.Contains(c.message)) << log.All();
    // A refusal leaves neither a buffer nor a size behind.
    EXPECT_EQ(texture->GetImageData(), nullptr);
    EXPECT_EQ(texture->GetDataSize(), 0u);
  }
}

TEST_F(Texture3DTest, ScriptCreationLeavesNoTextureWhenRefused) {
  // Counts the registered volume textures, so an object left over from a refused creation would
  // show.
  auto count = [] {
    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(kClassIDTexture3D, found, false);
    return found.size();
  };
  // Compared with the number found at the start, not with 0, so other live textures do no harm.
  const size_t before = count();
  m_Device.ClearCalls();
  {
    LogCapture log;
    EXPECT_EQ(Texture3D::CreateForScript(16, 16, 12, kTexFormatARGB32, false), nullptr);
    EXPECT_TRUE(log.Contains("Texture3D has non-power of two size"));
  }
  EXPECT_EQ(count(), before);
  EXPECT_TRUE(Calls("UploadTexture3D").empty());

  Texture3D* made = Texture3D::CreateForScript(4, 4, 2, kTexFormatRGBA32, true);
  ASSERT_NE(made, nullptr);
  // Handed to the fixture, which destroys it with the others.
  m_Textures.push_back(made);
  EXPECT_EQ(count(), before + 1);
  // The levels are 4x4x2, 2x2x1 and 1x1x1. The largest side decides the count, and the shorter
  // ones stay at 1.
  EXPECT_EQ(made->GetMipmapCount(), 3);
  // Made with pixels, so it is sent at once.
  EXPECT_EQ(Calls("UploadTexture3D").size(), 1u);
  EXPECT_TRUE(made->IsUploaded());
}

TEST_F(Texture3DTest, MipChainSizeAndFill) {
  Texture3D* texture = Make();
  ASSERT_TRUE(texture->InitTexture(32, 32, 32, kTexFormatARGB32, true));
  EXPECT_EQ(texture->GetMipmapCount(), 6);
  EXPECT_EQ(texture->GetDataSize(), 4u * (32768 + 4096 + 512 + 64 + 8 + 1));
  // The same total as a plain number: 37449 pixels of 4 bytes. It guards against a mistake in the
  // sum above.
  EXPECT_EQ(texture->GetDataSize(), 149796u);
  EXPECT_FLOAT_EQ(texture->GetTexelSizeX(), 1 / 32.0f);
  // Every byte, the slack pixel included, reads 0xCD.
  for (uint32_t i = 0; i < texture->GetDataSize() + 4; ++i) ASSERT_EQ(texture->GetImageData()[i], 0xCD) << i;
  // Three levels of 8x2x1: 16 pixels, then 4x1x1 and 2x1x1, at 16 bytes each, which makes 352.
  EXPECT_EQ(CalculateTexture3DSize(3, 8, 2, 1, kTexFormatRGBAFloat), 16u * (16 + 4 + 2));
  // A second InitTexture replaces the first: one level of 4 * 8 * 2 = 64 one-byte pixels, and no
  // trace of the six levels before.
  ASSERT_TRUE(texture->InitTexture(4, 8, 2, kTexFormatAlpha8, false));
  EXPECT_EQ(texture->GetMipmapCount(), 1);
  EXPECT_EQ(texture->GetDataSize(), 64u);
}

TEST_F(Texture3DTest, SetPixelsWritesOneLevelAtItsOffset) {
  Texture3D* texture = Make();
  ASSERT_TRUE(texture->InitTexture(4, 4, 4, kTexFormatARGB32, true));
  std::vector<ColorRGBAf> colors;
  // Red rises by 1/8 from pixel to pixel, so the order of the eight pixels is checked as well.
  for (int i = 0; i < 8; ++i) colors.push_back(ColorRGBAf(i / 8.0f, 1.0f, 0.0f, 1.0f));
  ASSERT_TRUE(texture->SetPixels(8, colors.data(), 1));
  const uint8_t* data = texture->GetImageData();
  // Level 0 is 64 pixels of 4 bytes, so level 1 starts at byte 256, and nothing before it may
  // change.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(data[i], 0xCD) << i;
  for (int i = 0; i < 8; ++i) {
    const uint8_t* p = data + 256 + i * 4;  // ARGB
    EXPECT_EQ(p[0], 255);
    // Channels are rounded to the nearest byte: i = 1 gives 31.875, which becomes 32.
    EXPECT_EQ(p[1], uint8_t(i / 8.0f * 255 + 0.5f));
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(p[3], 0);
  }
  // Level 1 ends at 288. The one pixel of level 2 follows, up to the size of 292, and must keep
  // its fill.
  for (uint32_t i = 256 + 32; i < texture->GetDataSize(); ++i) ASSERT_EQ(data[i], 0xCD) << i;
}

TEST_F(Texture3DTest, SetPixelsRefusals) {
  Texture3D* empty = Make();
  const std::vector<ColorRGBAf> colors(64, ColorRGBAf(1, 1, 1, 1));
  struct Case {
    bool initialised;
    int count;
    bool colours;
    int mip;
    const char* message;  // null: refused silently
  };
  // A 4x4x4 chain has levels 0 to 2, so 3 is the first one outside. Level 0 needs 4 * 4 * 4 = 64
  // colours, and 63 is refused although it is more than 4 * 4, so depth counts too. A negative
  // count is reported, while a count of 0 or missing colours are refused without a word.
  const Case cases[] = {
      {true, 0, true, 0, nullptr},
      {true, 64, false, 0, nullptr},
      {false, 64, true, 0, "Texture has no data"},
      {true, 64, true, -1, "Invalid mip level"},
      {true, 64, true, 3, "Invalid mip level"},
      {true, 63, true, 0, "Array size must be at least width*height"},
      {true, -5, true, 0, "Array size must be at least width*height"},
  };
  Texture3D* texture = Make();
  ASSERT_TRUE(texture->InitTexture(4, 4, 4, kTexFormatRGBA32, true));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mip);
    LogCapture log;
    Texture3D* target = c.initialised ? texture : empty;
    EXPECT_FALSE(target->SetPixels(c.count, c.colours ? colors.data() : nullptr, c.mip));
    // A null message means that the log must be empty, not that it goes unchecked.
    if (c.message != nullptr)
      EXPECT_TRUE(log.Contains(c.message)) << log.All();
    else
      EXPECT_EQ(log.All(), "");
  }
  // All the refused calls on this texture came before, so an intact fill shows that none of them
  // wrote a part first.
  for (uint32_t i = 0; i < texture->GetDataSize(); ++i) ASSERT_EQ(texture->GetImageData()[i], 0xCD);
}

TEST_F(Texture3DTest, UploadsReplaceOnceThenUpdateAndDeleteOnRelease) {
  Texture3D* texture = Make();
  texture->SetName("volume");
  ASSERT_TRUE(texture->InitTexture(4, 2, 2, kTexFormatRGBA32, false));
  // The ID is part of the expected text, so it is read from the texture and not assumed.
  const std::string id = std::to_string(texture->GetTextureID());
  m_Device.ClearCalls();
  texture->Apply(false);
  texture->Apply(false);
  // 64 is 4 * 2 * 2 pixels of 4 bytes, followed by the three sides. The two calls differ in the
  // last argument alone: 2 for the first, which replaces the device texture, and 0 for the second,
  // which updates it.
  EXPECT_EQ(Calls("UploadTexture3D"), (std::vector<std::string>{
                                           "UploadTexture3D(" + id + ", ptr, 64, 4, 2, 2, 4, 1, 2)",
                                           "UploadTexture3D(" + id + ", ptr, 64, 4, 2, 2, 4, 1, 0)",
                                       }));
  // The name is sent with both uploads, not just with the first.
  EXPECT_EQ(Calls("SetTextureName"), std::vector<std::string>(2, "SetTextureName(" + id + ", \"volume\")"));
  EXPECT_EQ(TextureIDMap::Find(texture->GetTextureID()), texture);
  EXPECT_TRUE(texture->IsUploaded());
  // Forced upload replaces again.
  texture->UploadToGfxDevice();
  EXPECT_EQ(Calls("UploadTexture3D").back(), "UploadTexture3D(" + id + ", ptr, 64, 4, 2, 2, 4, 1, 2)");
  // A new buffer deletes the device texture first.
  m_Device.ClearCalls();
  // The sides change here, so the old device texture cannot simply be updated.
  ASSERT_TRUE(texture->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
  EXPECT_EQ(Calls("DeleteTexture"), std::vector<std::string>{"DeleteTexture(" + id + ")"});
  EXPECT_FALSE(texture->IsUploaded());
  texture->UnloadFromGfxDevice(false);
  // The unload finds the device texture already deleted and must not delete it again, so the count
  // stays at 1.
  EXPECT_EQ(Calls("DeleteTexture").size(), 1u);
  // Uploads again so that the release below has something to delete.
  texture->Apply(false);
  m_Device.ClearCalls();
  texture->ReleaseBeforeDestroy();
  EXPECT_EQ(Calls("DeleteTexture"), std::vector<std::string>{"DeleteTexture(" + id + ")"});
}

TEST_F(Texture3DTest, NoUploadWithoutVolumeSupportOrBeforeScriptPixels) {
  Texture3D* texture = Make();
  m_Device.ClearCalls();
  // Created from a script (mode 4) before any pixels: nothing to send.
  texture->AfterLoad(4);
  EXPECT_TRUE(Calls("UploadTexture3D").empty());
  GetGraphicsCaps().supports3DTextures = false;
  // Missing volume support does not stop the creation; the pixels exist and just stay off the
  // device.
  ASSERT_TRUE(texture->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
  LogCapture log;
  texture->Apply(true);
  texture->AfterLoad(0);
  EXPECT_TRUE(Calls("UploadTexture3D").empty());
  // Leaving out the upload is silent, for Apply as well as for the step after loading.
  EXPECT_EQ(log.All(), "");
  GetGraphicsCaps().supports3DTextures = true;
  // The same texture with the same mode 4 as at the start, but it has pixels now and support is
  // back, so it is sent.
  texture->AfterLoad(4);
  EXPECT_EQ(Calls("UploadTexture3D").size(), 1u);
}

TEST_F(Texture3DTest, MipRebuildAveragesAllThreeSides) {
  Texture3D* texture = Make();
  ASSERT_TRUE(texture->InitTexture(2, 2, 2, kTexFormatRGBA32, true));
  std::vector<ColorRGBAf> colors;
  // Red changes along x and blue from slice to slice, while green is constant. Blue in level 1 can
  // reach the middle only if both slices are averaged; the first slice alone would give 0.
  for (int i = 0; i < 8; ++i) colors.push_back(ColorRGBAf(i % 2 == 0 ? 0.0f : 1.0f, 0.5f, i < 4 ? 0.0f : 1.0f, 1.0f));
  ASSERT_TRUE(texture->SetPixels(8, colors.data(), 0));
  texture->Apply(true);
  // Level 0 takes 8 pixels of 4 bytes, so level 1 starts at byte 32.
  const uint8_t* level1 = texture->GetImageData() + 32;
  // The exact mean is 127.5, so a difference of 1 leaves room for either rounding.
  EXPECT_NEAR(level1[0], 128, 1);
  EXPECT_NEAR(level1[1], 128, 1);
  EXPECT_NEAR(level1[2], 128, 1);
  EXPECT_EQ(level1[3], 255);
}

TEST_F(Texture3DTest, ExtractImageCopiesTheFirstSlice) {
  Texture3D* texture = Make();
  Image out(2, 2, kTexFormatRGBA32);
  // Without pixels, extraction is refused before there is a slice to copy.
  EXPECT_FALSE(texture->ExtractImage(out, 0, false, 0));
  ASSERT_TRUE(texture->InitTexture(2, 2, 2, kTexFormatRGBA32, false));
  std::vector<ColorRGBAf> colors;
  // Red goes up through both slices. The first one gives 0, 32, 64 and 96, and the second would
  // start at 128, so a copy of the wrong slice is noticed.
  for (int i = 0; i < 8; ++i) colors.push_back(ColorRGBAf(i * 0.125f, 0, 0, 1));
  ASSERT_TRUE(texture->SetPixels(8, colors.data(), 0));
  ASSERT_TRUE(texture->ExtractImage(out, 0, false, 0));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(out.GetImageData()[i * 4], uint8_t(i * 0.125f * 255 + 0.5f));
}

TEST_F(Texture3DTest, StoredFormReadsBackWhole) {
  Texture3D* texture = Make();
  texture->SetName("fog");
  ASSERT_TRUE(texture->InitTexture(4, 2, 8, kTexFormatRGB24, true));
  // The levels hold 64 + 8 + 2 + 1 = 75 pixels, 225 bytes. Multiplying by the odd number 7 gives
  // no repeat within 256 bytes, so each byte differs from the others and a misplaced one shows.
  for (uint32_t i = 0; i < texture->GetDataSize(); ++i) texture->GetImageData()[i] = uint8_t(i * 7);
  const std::vector<uint8_t> bytes = layout_test::ObjectBytes(*texture);
  Texture3D* read = Make();
  const serialize_test::ReadOutcome outcome = layout_test::ReadObject<StreamedReader>(bytes, *read, 8);
  EXPECT_FALSE(outcome.failed);
  // The reader must stop exactly at the end; a field left out or read twice would move the
  // position.
  EXPECT_EQ(outcome.position, bytes.size());
  EXPECT_STREQ(read->GetName(), "fog");
  EXPECT_EQ(read->GetDataWidth(), 4);
  EXPECT_EQ(read->GetDepth(), 8);
  EXPECT_EQ(read->GetFormat(), kTexFormatRGB24);
  EXPECT_EQ(read->GetMipmapCount(), 4);
  ASSERT_EQ(read->GetDataSize(), texture->GetDataSize());
  EXPECT_EQ(std::memcmp(read->GetImageData(), texture->GetImageData(), read->GetDataSize()), 0);
  // Writing the loaded texture again has to give the same stream, which also covers the stored
  // fields that are not compared one by one.
  EXPECT_EQ(layout_test::ObjectBytes(*read), bytes);
  // Loading sends the pixels.
  m_Device.ClearCalls();
  read->AfterLoad(0);
  EXPECT_EQ(Calls("UploadTexture3D").size(), 1u);
}

TEST_F(Texture3DTest, BufferShorterThanItsSidesIsNeverWrittenOrReadPastItsEnd) {
  // A stored 1x1x1 texture whose width is then claimed to be 64: the bytes still hold one pixel.
  Texture3D* small = Make();
  ASSERT_TRUE(small->InitTexture(1, 1, 1, kTexFormatRGBA32, false));
  std::vector<uint8_t> bytes = layout_test::ObjectBytes(*small);
  // After the empty name (a 4-byte length) comes "m_Width".
  ASSERT_EQ(bytes[4], 1);
  bytes[4] = 64;
  Texture3D* read = Make();
  // The load itself succeeds: it takes the width of 64 and keeps the 4 bytes. The methods that
  // touch pixels must therefore compare the buffer with the sides themselves.
  EXPECT_FALSE(layout_test::ReadObject<StreamedReader>(bytes, *read).failed);
  ASSERT_EQ(read->GetDataWidth(), 64);
  ASSERT_EQ(read->GetDataSize(), 4u);
  // 64 colours are enough for the claimed 64x1x1, so the refusal below cannot come from the count.
  const std::vector<ColorRGBAf> colors(64, ColorRGBAf(1, 0, 0, 1));
  LogCapture log;
  // The level would need 64 * 4 = 256 bytes and 4 are there, so the texture counts as having no
  // data.
  EXPECT_FALSE(read->SetPixels(64, colors.data(), 0));
  EXPECT_TRUE(log.Contains("Texture has no data"));
  // The output has the claimed size, so the short buffer is what makes the extraction fail.
  Image out(64, 1, kTexFormatRGBA32);
  EXPECT_FALSE(read->ExtractImage(out, 0, false, 0));
}

}  // namespace
