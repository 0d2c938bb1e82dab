// Texture2D: creation limits, the device sizes and the two device textures of non-power-of-two data, the
// mip levels the master texture limit skips, the placeholder for a texture no level of which fits the
// device, copy on write, and the load refusing stored fields that disagree with each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureDevice.h"
#include "Serialize/LayoutTestSupport.h"

namespace {

// One upload as the device received it. The bytes are copied because the pointer is valid only for
// the call as far as a test may assume: a texture can drop its store right after uploading.
struct UploadCall {
  uint32_t texture;
  int width, height, format, mipCount, flags;
  std::vector<uint8_t> data;
};

class UploadDevice : public RecordingGfxDevice {
 public:
  bool UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
                       GfxTextureFormat format, int mipCount, int uploadFlags, int usageMode, int colorSpace) override {
    uploads.push_back({texture, width, height, format, mipCount, uploadFlags, std::vector<uint8_t>(data, data + dataSize)});
    // The base device still gets the call, so its own recording goes on as for other devices.
    return RecordingGfxDevice::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                               uploadFlags, usageMode, colorSpace);
  }
  std::vector<UploadCall> uploads;
};

// The hook is a lambda without captures, so it reads this variable at each call. A test can
// therefore change the answer after SetUp has installed the hook.
int gNpot = 2;

// Unlike a single texture's state, the size cap, the master limit, the hooks and the device are
// global, so the fixture sets or restores them around each test.
class Texture2DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Texture::InitializeClass();
    previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&device);
    savedMax = GetGraphicsCaps().maxTextureSize;
    // A fixed cap makes the results independent of the machine. It lies below the 8192 side that
    // the placeholder test uses.
    GetGraphicsCaps().maxTextureSize = 4096;
    // The variable outlives the fixture, so a test that set 1 would otherwise pass it on to the
    // next.
    gNpot = 2;
    hooks.getNpotSupport = [] { return gNpot; };
    SetTextureDeviceHooks(&hooks);
  }
  void TearDown() override {
    // Textures are destroyed before the device and the hooks they use are taken away.
    for (Texture2D* t : textures) DestroySingleObject(t);
    Texture::SetMasterTextureLimit(0, false);
    SetTextureDeviceHooks(nullptr);
    GetGraphicsCaps().maxTextureSize = savedMax;
    SetGfxDevice(previous);
    Texture::CleanupClass();
  }
  // No InitTexture here: the texture starts without a store, which the load tests and the refusals
  // rely on.
  Texture2D& Make() {
    auto* t = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register));
    textures.push_back(t);
    return *t;
  }

  UploadDevice device;
  GfxDevice* previous = nullptr;
  int savedMax = 0;
  TextureDeviceHooks hooks;
  std::vector<Texture2D*> textures;
};

TEST_F(Texture2DTest, SidesAboveTheLimitAndInvalidFormatsAreRefused) {
  LogCapture log;
  Texture2D& t = Make();
  // 16385 is one above the limit and 16384, tried below, is the limit itself. The device cap of
  // 4096 plays no part at creation; it matters at upload.
  EXPECT_FALSE(t.InitTexture(16385, 4, kTexFormatRGBA32, 0, 1, -1, nullptr));
  EXPECT_TRUE(log.Contains("Texture has out of range width / height"));
  EXPECT_EQ(t.GetTexData(), nullptr);
  // One row of one-byte pixels keeps the largest side down to 16 KB of pixels.
  EXPECT_TRUE(t.InitTexture(16384, 1, kTexFormatAlpha8, 0, 1, -1, nullptr));
  ASSERT_NE(t.GetTexData(), nullptr);
  EXPECT_EQ(t.GetTexData()->GetWidth(), 16384);
  EXPECT_FALSE(t.InitTexture(4, 4, 99, 0, 1, -1, nullptr));
  EXPECT_TRUE(log.Contains("TextureFormat is invalid!"));
}

TEST_F(Texture2DTest, ANewStoreIsFilledWithCDAndAScriptTextureUploadsAtOnce) {
  Texture2D& t = Make();
  ASSERT_TRUE(t.InitTexture(8, 8, kTexFormatRGBA32, kTexture2DMipChain, 1, -1, nullptr));
  EXPECT_EQ(t.GetMipmapCount(), 4);
  // The chain is (64 + 16 + 4 + 1) pixels of 4 bytes, 340 in all.
  EXPECT_EQ(t.GetTexData()->GetImageSize(), CalculateCompleteImageSize(8, 8, kTexFormatRGBA32));
  // Mode 4 is creation from a script. InitTexture alone sends nothing, so the one upload counted
  // below comes from this call.
  t.AfterLoad(4);
  ASSERT_EQ(device.uploads.size(), 1u);
  const UploadCall& call = device.uploads[0];
  EXPECT_EQ(call.width, 8);
  EXPECT_EQ(call.mipCount, 4);
  EXPECT_EQ(call.flags, kUploadTextureFirst | kUploadTextureReadable);
  EXPECT_EQ(call.data, std::vector<uint8_t>(call.data.size(), 0xCD));
  EXPECT_TRUE(t.IsUploaded());
  // The upload also has to make the texture findable by its device ID.
  EXPECT_EQ(TextureIDMap::Find(t.GetTextureID()), &t);
}

// The first three fields are the input; width and mips are what the device should be given.
struct SkipCase {
  int side, levels, limit;
  int width, mips;
};

TEST_F(Texture2DTest, TheMasterLimitSkipsLevelsButNeverBelowEightTexels) {
  // Side 64 with limit 2 starts at 64 >> 2 = 16 and sends 7 - 2 = 5 levels. Side 4 is already
  // under 8, so nothing is skipped. Side 32 with limit 3 would start at 4, so it stops after two
  // levels, at 8, with 6 - 2 = 4 left.
  const SkipCase cases[] = {{64, 7, 2, 16, 5}, {4, 3, 2, 4, 3}, {64, 7, 0, 64, 7}, {32, 6, 3, 8, 4}};
  for (const SkipCase& c : cases) {
    // Cleared before the limit changes. Textures of earlier cases are still alive, so the single
    // upload expected below also shows that the change resends none of them.
    device.uploads.clear();
    Texture::SetMasterTextureLimit(c.limit, false);
    Texture2D& t = Make();
    ASSERT_TRUE(t.InitTexture(c.side, c.side, kTexFormatRGBA32, kTexture2DMipChain, 1, c.levels, nullptr));
    // Each level its own byte, so the data handed over shows where it starts.
    auto& bytes = t.GetTexData()->GetData();
    for (int level = 0; level < c.levels; ++level) {
      const int offset = CalculateMipMapOffset(c.side, c.side, kTexFormatRGBA32, level);
      // A side halves with each level but stays at least 1.
      const int size = CalculateImageSize(std::max(c.side >> level, 1), std::max(c.side >> level, 1), kTexFormatRGBA32);
      std::memset(bytes.data() + offset, level, size);
    }
    t.UploadTexture(false);
    ASSERT_EQ(device.uploads.size(), 1u) << c.side;
    EXPECT_EQ(device.uploads[0].width, c.width) << c.side << " limit " << c.limit;
    EXPECT_EQ(device.uploads[0].mipCount, c.mips) << c.side << " limit " << c.limit;
    // The first byte is the number of the level the data starts at, which equals the levels
    // skipped: 7 - 5 = 2 in the first case. A right width with wrong data would be caught here.
    EXPECT_EQ(device.uploads[0].data[0], c.levels - c.mips) << c.side << " limit " << c.limit;
  }
}

TEST_F(Texture2DTest, ATextureNoLevelOfWhichFitsUploadsThePlaceholder) {
  Texture2D& t = Make();
  // Without a mip chain, 8192 is the one level there is and it exceeds the cap of 4096. The pixels
  // are never compared, so filling 64 MB is left out.
  ASSERT_TRUE(t.InitTexture(8192, 8192, kTexFormatAlpha8, kTexture2DNoFill, 1, -1, nullptr));
  t.UploadTexture(false);
  ASSERT_EQ(device.uploads.size(), 1u);
  EXPECT_EQ(device.uploads[0].width, 1);
  EXPECT_EQ(device.uploads[0].height, 1);
  EXPECT_EQ(device.uploads[0].format, kTexFormatARGB32);
  // The bytes are in ARGB order: alpha 255, red 128, green 128, blue 255. The format is the
  // placeholder's, not the Alpha8 of the texture.
  EXPECT_EQ(device.uploads[0].data, (std::vector<uint8_t>{0xFF, 0x80, 0x80, 0xFF}));
}

TEST_F(Texture2DTest, NonPowerOfTwoDataOnRestrictedSupport) {
  gNpot = 1;
  {
    Texture2D& t = Make();
    ASSERT_TRUE(t.InitTexture(100, 60, kTexFormatRGBA32, kTexture2DMipChain, 1, -1, nullptr));
    // Each side goes up to the next power of two, 100 to 128 and 60 to 64, because the texture has
    // a mip chain.
    EXPECT_EQ(t.GetGLWidth(), 128);
    EXPECT_EQ(t.GetGLHeight(), 64);
    t.UploadTexture(false);
    // The scaled texture is sent first and the one in original size second, under an ID of its
    // own. Code that counts uploads has to expect both.
    ASSERT_EQ(device.uploads.size(), 2u);
    EXPECT_EQ(device.uploads[0].texture, t.GetTextureID());
    EXPECT_EQ(device.uploads[0].width, 128);
    EXPECT_EQ(device.uploads[1].texture, t.GetUnscaledTextureID());
    EXPECT_NE(t.GetUnscaledTextureID(), t.GetTextureID());
    EXPECT_EQ(device.uploads[1].flags & kUploadTextureReadable, 0);
  }
  // The next block looks at index 0, so the uploads of the first block must go.
  device.uploads.clear();
  {
    Texture2D& t = Make();
    ASSERT_TRUE(t.InitTexture(100, 60, kTexFormatRGBA32, 0, 1, -1, nullptr));
    // Without mips the original size is kept under the same support level, and wrapping becomes
    // clamp.
    EXPECT_EQ(t.GetGLWidth(), 100);
    EXPECT_EQ(t.GetSettings().m_WrapMode, kTexWrapClamp);
    t.UploadTexture(false);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].width, 100);
    // Equal IDs mean that no second device texture was made.
    EXPECT_EQ(t.GetUnscaledTextureID(), t.GetTextureID());
  }
}

TEST_F(Texture2DTest, AWriteToAStoreSomeoneElseHoldsCopiesItFirst) {
  Texture2D& t = Make();
  ASSERT_TRUE(t.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr));
  SharedTextureData* held = t.GetTexData();
  // The extra reference makes the store shared and also keeps the pointer valid after the texture
  // has moved to its copy.
  held->Retain();
  t.UnshareData();
  ASSERT_NE(t.GetTexData(), held);
  EXPECT_EQ(t.GetTexData()->GetData().size(), held->GetData().size());
  // A write through the texture must not show in the held store, which keeps its fill.
  t.GetTexData()->GetData()[0] = 7;
  EXPECT_EQ(held->GetData()[0], 0xCD);
  // Gives back the reference taken above; the pointer must not be used afterwards.
  ThreadSharedObject::Release(held, kMemTexture);
  // A store held by the texture alone is written in place.
  SharedTextureData* own = t.GetTexData();
  t.UnshareData();
  EXPECT_EQ(t.GetTexData(), own);
}

TEST_F(Texture2DTest, ANonReadableTextureDropsItsStoreAfterUpload) {
  Texture2D& t = Make();
  ASSERT_TRUE(t.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, nullptr));
  // The second argument gives up the pixels once they are sent, so one upload is recorded and the
  // store is gone.
  t.Apply(false, true);
  EXPECT_EQ(device.uploads.size(), 1u);
  EXPECT_EQ(t.GetTexData(), nullptr);
  t.UnloadFromGfxDevice(false);
  // With no store there is nothing to send, so the count stays at 1, yet IsUploaded() answers
  // true. That answer alone does not prove that pixels were sent.
  t.UploadToGfxDevice();
  EXPECT_TRUE(t.IsUploaded());
  EXPECT_EQ(device.uploads.size(), 1u);
}

// The stream of an 8x8 RGBA32 texture with 4 levels; field offsets below are those of an empty name.
std::vector<uint8_t> GoodStream(Texture2D& t) {
  EXPECT_TRUE(t.InitTexture(8, 8, kTexFormatRGBA32, kTexture2DMipChain, 1, -1, nullptr));
  // Bytes count up and wrap after 255, so a load that shifts the data or leaves part of it out
  // differs from the source.
  for (size_t i = 0; i < t.GetTexData()->GetData().size(); ++i) t.GetTexData()->GetData()[i] = static_cast<uint8_t>(i);
  return layout_test::ObjectBytes(t);
}

// Overwrites four bytes in the host's byte order, which is how StreamedReader takes them. The
// caller must keep offset + 4 within the stream.
void Put(std::vector<uint8_t>& bytes, size_t offset, int32_t value) { std::memcpy(bytes.data() + offset, &value, 4); }

// One stored field replaced by a value that conflicts with the others, which stay as they were.
struct BadField {
  const char* what;
  size_t offset;
  int32_t value;
  const char* message;
};

TEST_F(Texture2DTest, ALoadRefusesFieldsThatDisagreeAndKeepsNoStore) {
  Texture2D& source = Make();
  const std::vector<uint8_t> good = GoodStream(source);
  {
    Texture2D& t = Make();
    // The untouched stream has to load first; otherwise the refusals below could come from a bad
    // stream and not from the changed field.
    const auto outcome = layout_test::ReadObject<StreamedReader>(good, t);
    EXPECT_FALSE(outcome.failed);
    ASSERT_NE(t.GetTexData(), nullptr);
    EXPECT_EQ(t.GetTexData()->GetData().size(), source.GetTexData()->GetData().size());
    EXPECT_EQ(std::memcmp(t.GetTexData()->GetData().data(), source.GetTexData()->GetData().data(), 340), 0);
    EXPECT_EQ(t.GetMipmapCount(), 4);
  }
  const int32_t chain = CalculateCompleteImageSize(8, 8, kTexFormatRGBA32);
  // An 8x8 texture has at most 4 levels, so 5 and 0 both fall outside. With 0 images, the 340
  // stored bytes are more than the images hold. With 0x40000000 images the total is 2^30 * 340 =
  // 85 * 2^32, which would wrap to 0 in 32 bits, so the size has to be judged before it can wrap.
  const BadField cases[] = {
      {"width", 4, 16385, "Texture has out of range width / height"},
      {"negative height", 8, -3, "Texture has out of range width / height"},
      {"format", 16, 77, "TextureFormat is invalid!"},
      {"mip count", 20, 5, "Texture mip count is outside its full mip chain"},
      {"zero mips", 20, 0, "Texture mip count is outside its full mip chain"},
      {"image size", 12, chain + 4, "Texture image size does not match its mip chain"},
      {"image count", 28, 0, "Texture image data is larger than its images"},
      {"huge image count", 28, 0x40000000, "Texture image data is too large"},
  };
  for (const BadField& c : cases) {
    LogCapture log;
    // Each case damages a fresh copy, so one field at a time is wrong.
    std::vector<uint8_t> bytes = good;
    Put(bytes, c.offset, c.value);
    Texture2D& t = Make();
    // The outcome is not looked at: the refusal shows in the message and in the empty texture.
    layout_test::ReadObject<StreamedReader>(bytes, t);
    EXPECT_TRUE(log.Contains(c.message)) << c.what << ": " << log.All();
    EXPECT_EQ(t.GetTexData(), nullptr) << c.what;
    // Width is 0 even when another field was the bad one, so a refused load clears the sizes and
    // does not keep those it had read.
    EXPECT_EQ(t.GetDataWidth(), 0) << c.what;
    // The texture is left empty: an after-load step reports it has nothing to upload and sends nothing.
    const size_t before = device.uploads.size();
    t.AfterLoad(3);
    EXPECT_EQ(device.uploads.size(), before) << c.what;
  }
}

// What a load does not read keeps the pattern of a new store: no byte of the store is left as the heap
// had it.
TEST_F(Texture2DTest, ALoadFillsWhatTheStoredBytesDoNotCover) {
  Texture2D& source = Make();
  const std::vector<uint8_t> good = GoodStream(source);
  // The byte count is at 60 and the pixels start right after it, at 64. The store has 4 bytes more
  // than the 340 of the chain, and these extra bytes are not in the stream.
  constexpr size_t kCountAt = 60, kPixelsAt = 64, kChain = 340, kStore = kChain + 4;
  ASSERT_EQ(source.GetTexData()->GetData().size(), kStore);
  const std::vector<uint8_t> after(good.begin() + kPixelsAt + kChain, good.end());  // the streaming info
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
    size_t stored;  // leading store bytes that hold the source's pixels; the rest holds the pattern
  };
  std::vector<uint8_t> partial(good.begin(), good.begin() + kPixelsAt + 100);
  // The count has to be changed along with the pixels; otherwise the reader would take the fields
  // that follow for pixel data.
  Put(partial, kCountAt, 100);
  partial.insert(partial.end(), after.begin(), after.end());
  std::vector<uint8_t> none(good.begin(), good.begin() + kPixelsAt);
  Put(none, kCountAt, 0);
  none.insert(none.end(), after.begin(), after.end());
  // The count still says 340 while 200 bytes are left, so none of those 200 may end up in the
  // store.
  const std::vector<uint8_t> cut(good.begin(), good.begin() + kPixelsAt + 200);
  const Case cases[] = {
      {"every pixel stored", good, kChain},
      {"the first 100 bytes stored", partial, 100},
      {"no pixel bytes", none, 0},
      // A count larger than the bytes left is reported and read as 0.
      {"pixel bytes cut by the end of the stream", cut, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture quiet;
    Texture2D& t = Make();
    t.SetIsReadable(true);
    layout_test::ReadObject<StreamedReader>(c.stream, t);
    ASSERT_NE(t.GetTexData(), nullptr);
    const dynamic_array<uint8_t>& store = t.GetTexData()->GetData();
    ASSERT_EQ(store.size(), kStore);
    // Starts as all pattern, then takes the stored part. The last 4 bytes stay 0xCD even when all
    // pixels are stored.
    std::vector<uint8_t> expected(kStore, 0xCD);
    std::copy_n(source.GetTexData()->GetData().begin(), c.stored, expected.begin());
    EXPECT_EQ(std::vector<uint8_t>(store.begin(), store.end()), expected);
  }
}

TEST_F(Texture2DTest, AByteSwappedRGB565LoadSwapsEveryPixel) {
  Texture2D& source = Make();
  ASSERT_TRUE(source.InitTexture(4, 2, kTexFormatRGB565, 0, 1, -1, nullptr));
  auto& pixels = source.GetTexData()->GetData();
  // Values 1 to 16 make the two bytes of each pixel differ, so a missing swap cannot pass
  // unnoticed.
  for (size_t i = 0; i < 16; ++i) pixels[i] = static_cast<uint8_t>(i + 1);
  std::vector<uint8_t> bytes = layout_test::ObjectBytes(source);
  // The same stream as the other byte order stores it: every 4-byte field reversed, the pixels as stored
  // by a big-endian writer (each 16-bit pixel reversed).
  std::vector<uint8_t> swapped = bytes;
  // The four bytes at 24 are not one 4-byte value, so reversing them would move single bytes to
  // the wrong place.
  for (size_t at = 0; at < 64; at += 4)
    if (at != 24) std::reverse(swapped.begin() + at, swapped.begin() + at + 4);
  // Eight pixels of two bytes fill 64 to 79. They are swapped in pairs; reversing four bytes would
  // also exchange neighbouring pixels.
  for (size_t at = 64; at < 80; at += 2) std::swap(swapped[at], swapped[at + 1]);
  for (size_t at = 80; at < swapped.size(); at += 4) std::reverse(swapped.begin() + at, swapped.begin() + at + 4);
  Texture2D& t = Make();
  layout_test::ReadObject<SwappedStreamedReader>(swapped, t);
  ASSERT_NE(t.GetTexData(), nullptr);
  EXPECT_EQ(t.GetTextureFormat(), kTexFormatRGB565);
  // The loaded store is compared with the source in host order, so the pixels must have been
  // swapped once and not twice.
  EXPECT_EQ(std::vector<uint8_t>(t.GetTexData()->GetData().begin(), t.GetTexData()->GetData().begin() + 16),
            std::vector<uint8_t>(pixels.begin(), pixels.begin() + 16));
}

}  // namespace
