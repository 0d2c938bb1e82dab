// The cube texture on the recording device: its creation refusals, the one cube upload it makes (no
// shrinking for the device maximum, clamp forced), mip rebuilding face by face, the refusals of a store
// without six faces, and files from the independent Python writer (fixture_writer.py "cubemaps") loaded
// in both byte orders, the streamed one through the asynchronous upload.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Files/FilesTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Cubemap.h"

using files_test::PersistentManagerTest;

namespace {

// Keeps the bytes of every cube upload.
class CubeCapturingDevice : public RecordingGfxDevice {
 public:
  // A cube upload as the device received it. The bytes are copied because the caller's buffer may
  // be released once the call returns, as happens with a store that is not readable.
  struct Upload {
    uint32_t texture;
    std::vector<uint8_t> bytes;
    int faceSize, size, mipCount, flags;
  };
  bool UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size,
                         GfxTextureFormat format, int mipCount, int uploadFlags, int colorSpace) override {
    // Recorded before the refusal is considered, so a refused upload still counts as an attempt.
    // The refusal test counts these entries.
    uploads.push_back({texture, std::vector<uint8_t>(data, data + dataSize), faceDataSize, size, mipCount, uploadFlags});
    if (refuse) return false;
    return RecordingGfxDevice::UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount,
                                                 uploadFlags, colorSpace);
  }
  // Finds recorded calls by name. The parenthesis is part of the prefix, so a longer name that
  // merely starts with the same letters does not match.
  std::vector<std::string> Calls(const std::string& name) const {
    std::vector<std::string> found;
    for (const std::string& call : GetCalls())
      if (call.rfind(name + "(", 0) == 0) found.push_back(call);
    return found;
  }
  // Kept apart from the base class's call list: ClearCalls does not empty it, so a test that
  // starts over has to clear both.
  std::vector<Upload> uploads;
  bool refuse = false;  // every cube upload fails
};

// The writer's texel of face f, level l, (x, y) on a face of side n at that level.
std::vector<uint8_t> WriterFaces(int side, int levels) {
  std::vector<uint8_t> bytes;
  for (int face = 0; face < 6; ++face)
    for (int level = 0; level < levels; ++level) {
      // A side of 8 with four levels gives 8, 4, 2 and 1. The lower bound of 1 keeps a level from
      // having no texels.
      const int n = std::max(side >> level, 1);
      // Rows run outermost within a level, and all levels of a face come before the next face.
      // Texel (1, 0) of face 2 at level 1, with n = 4, is 101, 32, 16, 245. With the cases used
      // here the first byte stays within 20 to 223, so faces and levels remain distinguishable.
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
          bytes.insert(bytes.end(), {static_cast<uint8_t>(40 * face + 20 + level), static_cast<uint8_t>(16 + 64 * x / n),
                                     static_cast<uint8_t>(16 + 64 * y / n), static_cast<uint8_t>(255 - 10 * level)});
    }
  return bytes;
}

// Runs each test against a capturing device of its own, and owns the cube maps the test makes
// through Make.
class CubemapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Texture::InitializeClass();
    SetGfxDevice(&m_Device);
  }
  // The cubes are destroyed while the device is still set and the texture class still initialised;
  // detaching either earlier would leave their destruction without them.
  void TearDown() override {
    for (Cubemap* c : m_Cubes) DestroySingleObject(c);
    SetGfxDevice(nullptr);
    Texture::CleanupClass();
  }
  // Hands out a reset cube that the fixture keeps ownership of. A test must not destroy it, since
  // TearDown destroys everything in the list.
  Cubemap* Make() {
    auto* cube = static_cast<Cubemap*>(ProduceObject(kClassIDCubemap, 0, kMemTexture, CreationMode::Register));
    cube->Reset();
    m_Cubes.push_back(cube);
    return cube;
  }

  CubeCapturingDevice m_Device;
  std::vector<Cubemap*> m_Cubes;
};

TEST_F(CubemapTest, CreationRefusesNonSquareAndNonPowerOfTwoFacesAndAlwaysMakesSix) {
  struct Case {
    int width, height, imageCount;
    const char* message;  // null: created
  };
  // 64x48 breaks both rules and expects the power-of-two message, so that check comes before the
  // square one. 64x32 passes the first and reaches the second. A size of zero counts as not a
  // power of two. The row asking for one image must still end up with six.
  const Case cases[] = {
      {64, 32, 6, "Cubemap faces must be square"},
      {48, 48, 6, "Texture has non-power of two size"},
      {64, 48, 6, "Texture has non-power of two size"},
      {0, 0, 6, "Texture has non-power of two size"},
      {64, 64, 1, nullptr},
      {64, 64, 6, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    Cubemap* cube = Make();
    // A capture for each case, so a message logged by an earlier row cannot satisfy a later one.
    LogCapture log;
    const bool made = cube->InitTexture(c.width, c.height, kTexFormatRGBA32, 0, c.imageCount, -1, nullptr);
    EXPECT_EQ(made, c.message == nullptr);
    if (c.message != nullptr) {
      EXPECT_TRUE(log.Contains(c.message)) << log.All();
      // A refused creation leaves no store behind, so the checks below the continue would have
      // nothing to read.
      EXPECT_EQ(cube->GetTexData(), nullptr);
      continue;
    }
    EXPECT_EQ(cube->GetImageCount(), 6);
    // The size is that of a single face, 16384 bytes, without further levels because no mip chain
    // was asked for.
    EXPECT_EQ(cube->GetTexData()->GetImageSize(), 64 * 64 * 4);
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);
    // Written as a number, so a change in the value of the class constant would show up here.
    EXPECT_EQ(cube->GetClassID(), 89);
  }
  // A fresh cube map's source list holds six null references.
  Cubemap* fresh = Make();
  ASSERT_EQ(fresh->m_SourceTextures.size(), 6u);
  for (const PPtr<Texture2D>& source : fresh->m_SourceTextures) EXPECT_EQ(source.GetInstanceID(), 0);
}

TEST_F(CubemapTest, UploadSendsAllSixFacesOnceClampsAndNeverShrinksForTheDeviceMaximum) {
  // The capabilities are shared by the whole process, so the old maximum is kept and put back
  // after the uploads.
  GraphicsCaps& caps = GetGraphicsCaps();
  const int savedMax = caps.maxTextureSize;
  caps.maxTextureSize = 8;  // the faces below are twice that
  // A second reason to shrink, besides the maximum of 8. With both in force the upload must still
  // carry 16-wide faces and all five levels.
  Texture::SetMasterTextureLimit(1, false);
  Cubemap* cube = Make();
  cube->SetName("sky");
  ASSERT_TRUE(cube->InitTexture(16, 16, kTexFormatRGBA32, kTexture2DMipChain, 6, -1, nullptr));
  // The multiplier is odd, so the byte pattern repeats only after 256 bytes, and shifted data
  // would not match.
  for (size_t i = 0; i < cube->GetTexData()->GetData().size(); ++i) cube->GetTexData()->GetData()[i] = static_cast<uint8_t>(i * 13);
  // Copied before the upload and cut to six faces, so anything the buffer holds beyond them is not
  // compared.
  const std::vector<uint8_t> store(cube->GetTexData()->GetData().begin(),
                                   cube->GetTexData()->GetData().begin() + cube->GetTexData()->GetImageSize() * 6);
  // The wrap mode has to start as repeat, or the clamp check after the upload would prove nothing.
  ASSERT_EQ(cube->GetSettings().m_WrapMode, kTexWrapRepeat);
  m_Device.ClearCalls();
  // Uploaded twice on purpose: the first call creates the device's texture contents and the second
  // repeats them, and the two are expected to differ in their flags.
  cube->UpdateImageDataDontTouchMipmap();
  cube->UpdateImageDataDontTouchMipmap();
  Texture::SetMasterTextureLimit(0, false);
  caps.maxTextureSize = savedMax;

  // Levels of 16, 8, 4, 2 and 1 at four bytes a texel come to 1364 bytes a face.
  const int faceSize = 4 * (256 + 64 + 16 + 4 + 1);
  ASSERT_EQ(m_Device.uploads.size(), 2u);
  EXPECT_EQ(m_Device.uploads[0].bytes, store);
  EXPECT_EQ(m_Device.uploads[0].faceSize, faceSize);
  EXPECT_EQ(m_Device.uploads[0].size, 16);
  EXPECT_EQ(m_Device.uploads[0].mipCount, 5);
  // The first upload carries 3 and the repeat 1, so the bit of value 2 is gone once the texture
  // has been sent.
  EXPECT_EQ(m_Device.uploads[0].flags, 3);
  EXPECT_EQ(m_Device.uploads[1].flags, 1);
  // A cube must not also pass through the path for flat textures.
  EXPECT_TRUE(m_Device.Calls("UploadTexture2D").empty());
  EXPECT_EQ(cube->GetSettings().m_WrapMode, kTexWrapClamp);
  EXPECT_EQ(m_Device.Calls("SetTextureName").back(), "SetTextureName(" + std::to_string(cube->GetTextureID()) + ", \"sky\")");
  EXPECT_EQ(TextureIDMap::Find(cube->GetTextureID()), cube);
  EXPECT_TRUE(cube->IsUploaded());
  // The device's reference to the store was handed back: the texture holds it alone again.
  EXPECT_EQ(cube->GetTexData()->GetRefCount(), 1);

  // Not readable: the store goes after the upload.
  cube->SetIsReadable(false);
  cube->UploadToGfxDevice();
  EXPECT_EQ(m_Device.uploads.back().flags, 3);
  EXPECT_EQ(cube->GetTexData(), nullptr);
}

TEST_F(CubemapTest, MipsAreRebuiltFaceByFace) {
  Cubemap* cube = Make();
  ASSERT_TRUE(cube->InitTexture(8, 8, kTexFormatRGBA32, kTexture2DMipChain, 6, -1, nullptr));
  SharedTextureData& data = *cube->GetTexData();
  // Each face's level 0 holds its own colour; the levels below start as another.
  for (int face = 0; face < 6; ++face) {
    // One face with its levels takes 4 * (64 + 16 + 4 + 1) = 340 bytes, so face 2 starts at byte
    // 680.
    uint8_t* p = data.GetData().data() + static_cast<size_t>(data.GetImageSize()) * face;
    // Face 2 gets 67, 68, 69, 70 in its first 256 bytes. The colours span 7 to 160 and the filler
    // is 170, so a byte that was not rebuilt cannot pass for a right one.
    for (int i = 0; i < data.GetImageSize(); ++i) p[i] = i < 8 * 8 * 4 ? static_cast<uint8_t>(30 * face + 7 + i % 4) : 0xAA;
  }
  // Averaging a uniform colour gives that colour again, so every lower level must equal its own
  // face. A rebuild that strayed into a neighbouring face would bring in another colour.
  cube->RebuildMipMap();
  for (int face = 0; face < 6; ++face) {
    const uint8_t* p = cube->GetTexData()->GetData().data() + static_cast<size_t>(data.GetImageSize()) * face;
    for (int i = 0; i < cube->GetTexData()->GetImageSize(); ++i)
      ASSERT_EQ(p[i], 30 * face + 7 + i % 4) << "face " << face << " byte " << i;
  }

  // Refusals: a block-compressed cube, and a store that does not hold six faces.
  Cubemap* compressed = Make();
  ASSERT_TRUE(compressed->InitTexture(8, 8, kTexFormatETC2_RGB, kTexture2DMipChain, 6, -1, nullptr));
  Cubemap* single = Make();
  // The qualified call goes round the cube's own InitTexture, which makes six images whatever it
  // is asked for. This is how the test obtains a cube with a single one.
  ASSERT_TRUE(single->Texture2D::InitTexture(8, 8, kTexFormatRGBA32, kTexture2DMipChain, 1, -1, nullptr));
  LogCapture log;
  compressed->RebuildMipMap();
  EXPECT_TRUE(log.Contains("Rebuilding mipmaps of compressed textures is not supported")) << log.All();
  single->RebuildMipMap();
  EXPECT_TRUE(log.Contains("Cubemap must have 6 faces")) << log.All();
  m_Device.ClearCalls();
  // Both records are emptied, so an upload found below can only come from the single-image cube.
  m_Device.uploads.clear();
  single->UploadToGfxDevice();
  EXPECT_TRUE(log.Contains("GetGLWidth() != GetGLHeight() || GetImageCount() != 6")) << log.All();
  // The refusal comes before the device is reached; the log message alone would not show that.
  EXPECT_TRUE(m_Device.uploads.empty());
  EXPECT_FALSE(single->IsUploaded());
}

// Files of the independent writer.
class CubemapFileLoad : public PersistentManagerTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The base fixture comes first, because the data folder set here is its temporary folder.
  void SetUp() override {
    PersistentManagerTest::SetUp();
    Texture::InitializeClass();
    GetPersistentManager().SetDataFolder(m_Folder.c_str());
    // Remembers the device that was current, or null when there was none, so that TearDown can put
    // it back.
    m_Previous = HasGfxDevice() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&m_Device);
  }
  // The earlier device returns before the base fixture shuts down, and the texture class is
  // cleaned up last, after the loaded objects' fixture has finished.
  void TearDown() override {
    SetGfxDevice(m_Previous);
    PersistentManagerTest::TearDown();
    Texture::CleanupClass();
  }
  // Turns a local ID in the written file into an instance ID and dereferences it, which loads the
  // object if needed. Repeated calls give the same instance ID, which the source comparison at the
  // end relies on.
  Cubemap* Load(int64_t localID) {
    const int32_t id = GetPersistentManager().InstanceIDFromPathAndLocalID(PathOf("cubemaps.assets").c_str(), localID);
    return PPtr<Cubemap>(id).Get();
  }

  CubeCapturingDevice m_Device;
  GfxDevice* m_Previous = nullptr;
};

TEST_P(CubemapFileLoad, StoredCubeMapsLoadWithTheirFacesAndSourcesAndUploadClamped) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // The streamed entry sends its pixels through this manager, so the test cannot go on without it.
  ASSERT_NE(GetAsyncUploadManager(), nullptr);
  const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kFilesFixtureWriter + " '" +
                              m_Folder + "' cubemaps " + (GetParam() ? "be" : "le");
  // The writer must have finished successfully before the first load looks for its file.
  ASSERT_EQ(std::system(command.c_str()), 0);
  LogCapture log;
  struct Case {
    int64_t localID;
    const char* name;
    int side, levels;
    size_t sources;
    bool readable;
  };
  // The second entry stores three sources and must come back with three: the list is kept as
  // written and not padded to six. The third is the only one with several levels, and the fourth
  // the only one that is not readable.
  const Case cases[] = {
      {1, "faces", 4, 1, 6, true},
      {2, "three", 4, 1, 3, true},
      {3, "mips", 8, 4, 6, true},
      {4, "streamed", 4, 1, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cubemap* cube = Load(c.localID);
    ASSERT_NE(cube, nullptr);
    EXPECT_STREQ(cube->GetName(), c.name);
    EXPECT_EQ(cube->GetDataWidth(), c.side);
    EXPECT_EQ(cube->GetMipmapCount(), c.levels);
    EXPECT_EQ(cube->GetDimension(), kTexDimCube);
    ASSERT_EQ(cube->m_SourceTextures.size(), c.sources);
    // Stored with wrap mode 0; a cube map always samples clamped.
    EXPECT_EQ(cube->GetSettings().m_WrapMode, kTexWrapClamp);
    const std::vector<uint8_t> faces = WriterFaces(c.side, c.levels);
    const CubeCapturingDevice::Upload* upload = nullptr;
    // The list grows over all cases, so the texture ID picks out this cube's entry, the last one
    // if there were several. The pointer into the vector stays valid because nothing uploads again
    // before it is read.
    for (const auto& u : m_Device.uploads)
      if (u.texture == cube->GetTextureID()) upload = &u;
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->bytes, faces);
    // For a 4x4 cube with one level this is 384 / 6 = 64 bytes.
    EXPECT_EQ(upload->faceSize, static_cast<int>(faces.size() / 6));
    EXPECT_EQ(upload->size, c.side);
    EXPECT_EQ(upload->mipCount, c.levels);
    if (c.readable) {
      ASSERT_NE(cube->GetTexData(), nullptr);
      EXPECT_EQ(cube->GetTexData()->GetImageCount(), 6);
      // Only the length of six faces is compared, as the store's buffer may be longer.
      EXPECT_EQ(std::vector<uint8_t>(cube->GetTexData()->GetData().begin(),
                                     cube->GetTexData()->GetData().begin() + static_cast<long>(faces.size())),
                faces);
    } else {
      // Streamed: the pixels came from the resource file and the store went once they were sent.
      EXPECT_FALSE(cube->HasPendingStreamedUpload());
      EXPECT_EQ(cube->GetTexData(), nullptr);
    }
  }
  // The second entry's first source is the file's first cube map.
  EXPECT_EQ(Load(2)->m_SourceTextures[0].GetInstanceID(), Load(1)->GetInstanceID());
  // Leaving out the first letter catches both "Error" and "error".
  EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

TEST_P(CubemapFileLoad, AStreamedCubeMapTheDeviceRefusesIsReportedOnceAndItsLoadEnds) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::string command = std::string(python_reference::kInterpreter) + " " + build_paths::kFilesFixtureWriter + " '" +
                              m_Folder + "' cubemaps " + (GetParam() ? "be" : "le");
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Set before the load, because the upload takes place within it.
  m_Device.refuse = true;
  LogCapture log;
  Cubemap* cube = Load(4);  // "streamed"; the load waits for its upload
  ASSERT_NE(cube, nullptr);
  EXPECT_FALSE(cube->HasPendingStreamedUpload());
  // The store is released after a refusal just as after a successful upload.
  EXPECT_EQ(cube->GetTexData(), nullptr);
  int attempts = 0;
  // Each matching entry adds one; a retry would make it two.
  for (const auto& upload : m_Device.uploads) attempts += upload.texture == cube->GetTextureID();
  EXPECT_EQ(attempts, 1);
  const std::string all = log.All();
  const std::string message = "AsyncResourceUpload failed.";
  // Has to stop the test: with the message absent, both searches below would return npos and
  // compare equal.
  ASSERT_NE(all.find(message), std::string::npos) << all;
  EXPECT_EQ(all.find(message), all.rfind(message)) << all;  // once
  EXPECT_EQ(log.LevelOf(message), kConsoleLevelError);
}

// False selects the writer's "le" output and true its "be" output; the names make a failing byte
// order visible in the test's title.
INSTANTIATE_TEST_SUITE_P(Files, CubemapFileLoad, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

}  // namespace
