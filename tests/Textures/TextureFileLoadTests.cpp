// Files from the independent Python writer (tests/Files/SerializedFiles/fixture_writer.py, "textures")
// loaded through the persistent manager in both byte orders, with and without stored trees: 2D textures
// of four formats (the RGB565 pixels swapped into the machine's order), a render texture, a sprite that
// refers to one of the textures, and a rect transform.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Files/FilesTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

using files_test::PersistentManagerTest;

namespace {

// Each case has the Python writer create its files in the fixture's folder, after which Load turns
// a file name and local ID into an object. The first test compares the loaded fields and pixels
// with the values the writer is known to store. The second installs a recording device and checks
// when lost pixels are read again, using Uploads to count the upload calls. The writer must have
// finished before the first Load, and the recording device has to be in place before any upload is
// counted.
int Uploads(const RecordingGfxDevice& device) {
  int count = 0;
  for (const std::string& name : device.GetCallNames()) count += name == "UploadTexture2D";
  return count;
}

// Both flags go to the writer as arguments and also form the test's name.
struct TextureFileCase {
  bool bigEndian;
  bool trees;
};

class TextureFileLoad : public PersistentManagerTest, public ::testing::WithParamInterface<TextureFileCase> {
 protected:
  // The persistent manager is set up first and the texture class second, both before a test loads
  // anything.
  void SetUp() override {
    PersistentManagerTest::SetUp();
    Texture::InitializeClass();
  }
  // The manager goes first here as well, so the texture class's shared state still exists while
  // the manager is torn down.
  void TearDown() override {
    PersistentManagerTest::TearDown();
    Texture::CleanupClass();
  }
  // No separate load call is made: the path and local ID give an instance ID, and PPtr::Get brings
  // the object in on demand. Callers check for null before using the result.
  template <class T>
  T* Load(const char* file, int64_t localID) {
    const int32_t id = GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf(file).c_str(), localID);
    return PPtr<T>(id).Get();
  }
};

TEST_P(TextureFileLoad, EveryLayoutArrivesWhole) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const TextureFileCase c = GetParam();
  // The folder is quoted so that a path with spaces stays one argument. A big-endian case with
  // trees ends in "textures be 1".
  const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kFilesFixtureWriter + " '" +
                              m_Folder + "' textures " + (c.bigEndian ? "be " : "le ") + (c.trees ? "1" : "0");
  // A non-zero status means the files may be absent or partial, so the test stops here instead of
  // failing on each load.
  ASSERT_EQ(std::system(command.c_str()), 0);
  LogCapture log;

  Texture2D* mips = Load<Texture2D>("textures.assets", 1);
  ASSERT_NE(mips, nullptr) << log.All();
  EXPECT_STREQ(mips->GetName(), "mips");
  EXPECT_EQ(mips->GetDataWidth(), 8);
  EXPECT_EQ(mips->GetMipmapCount(), 4);
  EXPECT_EQ(mips->GetTextureFormat(), kTexFormatRGBA32);
  EXPECT_EQ(mips->GetSettings().m_WrapMode, kTexWrapClamp);
  ASSERT_NE(mips->GetTexData(), nullptr);
  // 340 bytes is the whole RGBA32 chain: 256 + 64 + 16 + 4 for sides 8, 4, 2 and 1. The store may
  // be larger than its pixels, hence the lower bound.
  ASSERT_GE(mips->GetTexData()->GetData().size(), 340u);
  // The values repeat every 251 bytes, not every 256, so data shifted by a whole 256-byte level
  // would not match.
  for (size_t i = 0; i < 340; ++i) ASSERT_EQ(mips->GetTexData()->GetData()[i], i % 251) << i;

  Texture2D* etc2 = Load<Texture2D>("textures.assets", 2);
  ASSERT_NE(etc2, nullptr);
  EXPECT_EQ(etc2->GetTextureFormat(), kTexFormatETC2_RGB);
  EXPECT_EQ(etc2->GetTexData()->GetData()[1], (37 + 11) % 256);
  Texture2D* astc = Load<Texture2D>("textures.assets", 3);
  ASSERT_NE(astc, nullptr);
  EXPECT_EQ(astc->GetTextureFormat(), kTexFormatASTC_RGBA_4x4);
  // 64 bytes are four ASTC blocks of 16 bytes.
  EXPECT_EQ(astc->GetTexData()->GetImageSize(), 64);

  Texture2D* rgb565 = Load<Texture2D>("textures.assets", 4);
  ASSERT_NE(rgb565, nullptr);
  for (int i = 0; i < 8; ++i) {
    uint16_t pixel;
    // The copy reads the pixel in the machine's own order, so one expectation serves both kinds of
    // file. For i = 2 it is 0x0306, and unswapped bytes would give 0x0603.
    std::memcpy(&pixel, rgb565->GetTexData()->GetData().data() + i * 2, 2);
    EXPECT_EQ(pixel, 0x0102 * (i + 1)) << i;
  }

  // With stored trees the last three objects come from a second file. The sprite's texture is
  // compared with mips only when both come from the same file.
  const char* current = c.trees ? "textures_current.assets" : "textures.assets";
  RenderTexture* target = Load<RenderTexture>(current, 5);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetWidth(), 128);
  EXPECT_EQ(target->GetHeight(), 64);
  EXPECT_EQ(target->GetAntiAliasing(), 2);
  EXPECT_EQ(target->GetDepthFormat(), 1);
  EXPECT_EQ(target->GetColorFormat(), 2);
  EXPECT_TRUE(target->GetGenerateMips());

  RectTransform* rect = Load<RectTransform>(current, 7);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->GetAnchorMin(), Vector2f(0.25f, 0.5f));
  EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(10, -5));
  EXPECT_EQ(rect->GetSizeDelta(), Vector2f(30, 20));
  EXPECT_EQ(rect->GetPivot(), Vector2f(0, 1));

  Sprite* ball = Load<Sprite>(current, 6);
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->GetRect(), Rectf(2, 4, 16, 8));
  const SharedSpriteRenderData& mesh = *ball->GetRenderData().GetSharedRenderData();
  // The sprite is a plain quad: four corners and two triangles.
  ASSERT_EQ(mesh.vertices.size(), 4u);
  ASSERT_EQ(mesh.indices.size(), 6u);
  if (!c.trees) {
    // The sprite's texture is the file's first object; its coordinates follow from the 8x8 size.
    EXPECT_EQ(ball->GetRenderData().texture.Get(), mips);
    EXPECT_FALSE(ball->GetRenderData().uvUpdatePending);
    // The coordinates are the rectangle's origin over the texture's side: 2 / 8 = 0.25 and 4 / 8 =
    // 0.5.
    EXPECT_FLOAT_EQ(mesh.vertices[0].uv.x, 0.25f);
    EXPECT_FLOAT_EQ(mesh.vertices[3].uv.y, 0.5f);
  }
  // Leaving out the first letter matches both "Error" and "error".
  EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

// A texture whose pixels went with its upload comes back by reading its file again, keeping the sampler
// settings it was given since; one a script locked non-readable is left alone.
TEST_P(TextureFileLoad, ANonReadableTextureReloadsItsPixelsFromItsFile) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const TextureFileCase c = GetParam();
  const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kFilesFixtureWriter + " '" +
                              m_Folder + "' textures " + (c.bigEndian ? "be " : "le ") + (c.trees ? "1" : "0");
  ASSERT_EQ(std::system(command.c_str()), 0);
  RecordingGfxDevice device;
  // The current device is asked for only if there is one. Null then stands for "none", and passing
  // it back at the end restores that state.
  GfxDevice* previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
  SetGfxDevice(&device);
  Texture2D* mips = Load<Texture2D>("textures.assets", 1);
  ASSERT_NE(mips, nullptr);
  mips->SetWrapMode(kTexWrapRepeat);  // the file says clamp
  // The texture must be non-readable before the upload, because that is what makes the upload drop
  // the pixels checked for next.
  mips->SetIsReadable(false);
  mips->UploadTexture(false);
  ASSERT_EQ(mips->GetTexData(), nullptr);
  // Clearing the record leaves just the calls of the next step to be counted.
  device.ClearCalls();
  mips->UploadToGfxDevice();
  EXPECT_EQ(Uploads(device), 1);
  ASSERT_NE(mips->GetTexData(), nullptr);  // the file's texture is readable
  // Byte 339 is the last of the chain, so the smallest level came back too.
  EXPECT_EQ(mips->GetTexData()->GetData()[339], 339 % 251);
  EXPECT_EQ(mips->GetSettings().m_WrapMode, kTexWrapRepeat);

  Texture2D* etc2 = Load<Texture2D>("textures.assets", 2);
  ASSERT_NE(etc2, nullptr);
  // The second argument locks the texture. The upload below then neither reads the file nor
  // reaches the device, unlike the case above where SetIsReadable alone was used.
  etc2->Apply(false, true);
  ASSERT_EQ(etc2->GetTexData(), nullptr);
  device.ClearCalls();
  etc2->UploadToGfxDevice();
  EXPECT_EQ(Uploads(device), 0);
  EXPECT_EQ(etc2->GetTexData(), nullptr);
  // The recording device is a local object, so the global pointer must stop referring to it before
  // the test ends.
  SetGfxDevice(previous);
}

INSTANTIATE_TEST_SUITE_P(Files, TextureFileLoad,
                         ::testing::Values(TextureFileCase{false, false}, TextureFileCase{true, false},
                                           TextureFileCase{false, true}, TextureFileCase{true, true}),
                         [](const ::testing::TestParamInfo<TextureFileCase>& info) {
                           // Test names must be unique and free of punctuation. The case {true,
                           // true} becomes BigEndianStoredTrees.
                           return std::string(info.param.bigEndian ? "BigEndian" : "LittleEndian") +
                                  (info.param.trees ? "StoredTrees" : "");
                         });

}  // namespace
