// Procedural materials and textures: their stored layouts against the independent Python writer in both
// byte orders, the loading rules, the normalising of input values, the texture's device uploads on the
// recording device, and the cache files of generated outputs round-tripped through LZ4.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Files/AssetBundles/AssetCache.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterialCache.h"
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"
#include "Runtime/ProceduralMaterials/SubstanceArchive.h"
#include "Files/FilesTestSupport.h"
#include "Serialize/LayoutTestSupport.h"

using layout_test::ObjectBytes;
using layout_test::ReadObject;

namespace {

// The writer runs as a Python script through runpy, with sys.argv replaced so that kind arrives as
// its one argument. Both kind and the source path are pasted unescaped between single quotes, so
// pass plain words such as "texture" that need no escaping in a Python string.
layout_test::ReferenceStreams WriterStreams(const std::string& kind) {
  const std::string script = "import runpy, sys\nsys.argv = ['procedural_writer.py', '" + kind +
                             "']\nrunpy.run_path('" + std::string(build_paths::kTestsSourceDir) +
                             "/ProceduralMaterials/procedural_writer.py', run_name='__main__')\n";
  return layout_test::RunReferenceWriter(script.c_str());
}

// Keeps a copy of what each texture upload hands to the device, then forwards the call, so the
// recording device still does its own work and its result is returned unchanged.
class UploadCapturingDevice : public RecordingGfxDevice {
 public:
  struct Upload {
    int width, height, format, mipCount, flags;
    size_t size;
    // An owned copy rather than the caller's pointer: a texture drops its baked bytes once they
    // are uploaded, and the tests look at them after that.
    std::vector<uint8_t> bytes;
  };
  bool UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
                       GfxTextureFormat format, int mipCount, int uploadFlags, int usageMode, int colorSpace) override {
    // The copy reads dataSize bytes from data, so a caller's buffer must really hold the size it
    // states, mip levels included.
    uploads.push_back({width, height, format, mipCount, uploadFlags, dataSize, std::vector<uint8_t>(data, data + dataSize)});
    return RecordingGfxDevice::UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount,
                                               uploadFlags, usageMode, colorSpace);
  }
  std::vector<Upload> uploads;
};

// Gives each test an initialised texture class and its own capturing device, installed as the
// global one. Teardown runs in reverse, and the global pointer is cleared while m_Device still
// exists. Objects made inside a test have to be gone by then, because they may still need the
// device.
class ProceduralTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Texture::InitializeClass();
    SetGfxDevice(&m_Device);
  }
  void TearDown() override {
    SetGfxDevice(nullptr);
    Texture::CleanupClass();
  }
  UploadCapturingDevice m_Device;
};

// Each byte order runs through the whole life of a baked texture: read, write back, then
// AfterLoad, which uploads. Values read from the big-endian stream must equal those from the
// little-endian one, so one set of expectations serves both.
TEST_F(ProceduralTest, TheTextureReadsTheWritersStreamsInBothOrdersAndUploadsItsBakedPixels) {
  const layout_test::ReferenceStreams reference = WriterStreams("texture");
  ASSERT_TRUE(reference.ok);
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    ProceduralTexture texture(kMemTexture, CreationMode::Register);
    const std::vector<uint8_t>& bytes = big ? reference.big : reference.little;
    const serialize_test::ReadOutcome outcome =
        big ? ReadObject<SwappedStreamedReader>(bytes, texture, 8) : ReadObject<StreamedReader>(bytes, texture, 8);
    ASSERT_FALSE(outcome.failed);
    // Ending exactly at the last byte shows that the reader's layout is as long as the writer's; a
    // field too few would leave bytes over even if the values before it looked right.
    EXPECT_EQ(outcome.position, bytes.size());
    // A reference, not a snapshot: the checks after AfterLoad use the same name to see the state
    // and format that loading has changed.
    const ProceduralTextureOutput& out = texture.GetOutput();
    EXPECT_STREQ(texture.GetName(), "Bricks_diffuse");
    EXPECT_EQ(out.LinkedUID(), 7u);
    EXPECT_EQ(out.PackageUID(), 110u);
    // Two 32-bit ids share one 64-bit field, 111 in the high half and 9 in the low half, so a
    // mistake in swapping the halves would show here.
    EXPECT_EQ(out.m_AlphaSourceUID, (uint64_t{111} << 32) | 9);
    EXPECT_EQ(out.Type, 1);
    EXPECT_EQ(out.AlphaSource, 2);
    EXPECT_FALSE(out.AlphaSourceIsGrayscale);
    EXPECT_TRUE(out.m_AlphaSourceIsInverted);
    EXPECT_EQ(out.m_Mipmaps, 5);
    EXPECT_EQ(out.Format, 0) << "a stored 7 reads as 0";
    EXPECT_EQ(texture.GetSettings().m_FilterMode, 2);
    EXPECT_EQ(texture.GetSettings().m_MipBias, -0.5f);
    EXPECT_EQ(texture.GetBakedData().size(), 16u);
    EXPECT_EQ(texture.GetBakedParameters().width, 2);
    EXPECT_EQ(texture.GetBakedParameters().textureFormat, 4);
    EXPECT_EQ(texture.GetLightmapFormat(), 4);
    EXPECT_EQ(texture.GetStoredColorSpace(), 1);

    // What was read writes back as the little-endian stream, with the out-of-range format stored as 0.
    if (!big) {
      std::vector<uint8_t> expected = reference.little;
      const std::vector<uint8_t> written = ObjectBytes(texture);
      ASSERT_EQ(written.size(), expected.size());
      size_t differ = 0;
      // Counts unequal bytes instead of comparing the vectors, since one difference is expected.
      // The format went in as 7 and comes out as 0, and in a little-endian integer these differ in
      // the lowest byte alone.
      for (size_t i = 0; i < expected.size(); ++i) differ += expected[i] != written[i];
      EXPECT_EQ(differ, 1u) << "only the Format byte";
    }

    // The device outlives both passes of the loop, so without this the second pass would also
    // count the upload of the first.
    m_Device.uploads.clear();
    // This call does the upload, moves the output to the baked state and empties the baked data,
    // which is why the baked bytes had to be checked earlier.
    texture.AfterLoad(0);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].width, 2);
    EXPECT_EQ(m_Device.uploads[0].flags, 2);
    EXPECT_EQ(m_Device.uploads[0].bytes[4], 40);
    EXPECT_EQ(out.state, ProceduralTextureOutput::kStateBaked);
    EXPECT_EQ(texture.GetDataWidth(), 2);
    EXPECT_TRUE(texture.GetBakedData().empty()) << "baked bytes live until they are uploaded";
    EXPECT_EQ(out.textureFormat, 33) << "Format 0 resolves to 33";
    EXPECT_EQ(out.textureInstanceID, texture.GetInstanceID());
  }
}

// One texture goes through all the rows, so each row's expected flags depend on the upload before
// it. Reordering the table changes the right answers.
TEST_F(ProceduralTest, GeneratedUploadsKeepTheDeviceTextureOnlyForTheSameShape) {
  // Produce has already uploaded a one-pixel placeholder by the time it returns, hence the single
  // upload seen below. The object doesn't end with the scope and needs DestroySingleObject.
  ProceduralTexture* texture = ProceduralTexture::Produce(4, kMemTexture);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetOutput().state, ProceduralTextureOutput::kStatePlaceholder);
  EXPECT_EQ(texture->GetDataWidth(), 0) << "the placeholder leaves the data description alone";
  ASSERT_EQ(m_Device.uploads.size(), 1u);
  EXPECT_EQ(m_Device.uploads[0].width, 1);
  EXPECT_EQ(m_Device.uploads[0].bytes, (std::vector<uint8_t>{0xFF, 0x00, 0x00, 0xFF}));

  // Large enough for every row: a 64x64 image at four bytes a pixel takes 16384 bytes, its full
  // chain 21844, and this holds 32768. The capturing device copies the whole stated size, so a
  // smaller buffer would be read past its end.
  std::vector<uint8_t> pixels(64 * 64 * 4 * 2, 7);
  // The first four values describe the block that is passed in, the next three what must come of
  // it: the upload flags, the device format and the mip count left in the block. A null log means
  // that no message is checked.
  struct Case {
    int width, height, mips;
    unsigned kitFormat;
    int flags, format, mipsAfter;
    const char* log;
  };
  // The first row replaces the 1x1 placeholder, so its flags are 2. The second repeats 64x64 with
  // 7 levels, the count the first row's 0 grew to, and is the one row with flags 0. After that the
  // height changes, then the format goes from 4 to 12, then back to 4 through the unknown kit
  // format 99, and each change brings 2 again.
  const Case cases[] = {
      {64, 64, 0, 0, 2, 4, 7, nullptr},
      {64, 64, 7, 0, 0, 4, 7, nullptr},
      {64, 32, 7, 0, 2, 4, 7, nullptr},
      {64, 32, 7, 17, 2, 12, 7, nullptr},
      {64, 32, 7, 99, 2, 4, 7, "Substance output format 99 is not supposed to be generated by the Substance engine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " kit " + std::to_string(c.kitFormat));
    // The block must be a variable that can be changed, because the upload writes the resolved mip
    // count into it. For 64x64 a count of 0 becomes 7: sides 64, 32, 16, 8, 4, 2 and 1.
    CachedTextureData block{pixels.data(), static_cast<uint16_t>(c.width), static_cast<uint16_t>(c.height),
                            static_cast<uint8_t>(c.kitFormat), 0, static_cast<uint8_t>(c.mips)};
    // Made anew in each pass, so a message found in it comes from this row's upload.
    LogCapture log;
    m_Device.uploads.clear();
    texture->UploadSubstanceData(block);
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].flags, c.flags);
    EXPECT_EQ(m_Device.uploads[0].format, c.format);
    EXPECT_EQ(block.mipCount, c.mipsAfter) << "a count of 0 becomes the full chain, written back";
    EXPECT_EQ(texture->GetOutput().state, ProceduralTextureOutput::kStateGenerated);
    if (c.log != nullptr) {
      EXPECT_TRUE(log.Contains(c.log)) << log.All();
    }
  }
  DestroySingleObject(texture);
}

// Read-back needs two things at once: an output Format of 1 and the material's 0x1000 flag. The
// first two rows each lack one of them and must name it in the warning; the third has both.
TEST_F(ProceduralTest, PixelReadBackServesOnlyRawOutputsOfReadableMaterials) {
  ProceduralMaterial material(kMemMaterial, CreationMode::Register);
  material.SetName("Bricks");
  ProceduralTexture* texture = ProceduralTexture::Produce(4, kMemTexture);
  // The link matters because the readable flag, and the name that appears in the warnings, belong
  // to the material and not to the texture.
  texture->SetMaterialIfMissing(&material);
  // Nine levels take a 256 side down to 1. The upload gets the whole chain, although the image
  // read back has the size of the top level alone.
  std::vector<uint8_t> pixels(CalculateImageMipMapsSize(256, 256, kTexFormatRGBA32, 9));
  // Neighbouring bytes differ, so a copy that is shifted by a byte or has its channels swapped
  // fails the comparison.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> image(256 * 256 * 4);
  ImageReference destination(256, 256, 256 * 4, kTexFormatRGBA32, image.data());
  struct Case {
    int format;
    uint32_t flags;
    const char* warning;  // null: read back
  };
  const Case cases[] = {
      {0, 0x1000, "Substance Bricks should be set to RAW in order to use GetPixels32 on its texture outputs."},
      {1, 0, "The isReadable property of Substance Bricks should be set to true in order to use GetPixels32 on its texture outputs."},
      {1, 0x1000, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    // Flags and format are set before the upload, so the upload and the read that follows both see
    // this row's state.
    material.GetData().m_Flags = c.flags;
    texture->GetOutput().Format = c.format;
    CachedTextureData block{pixels.data(), 256, 256, 0, 0, 9};
    texture->UploadSubstanceData(block);
    LogCapture log;
    const bool read = texture->CopyPixelsToImage(destination, 0);
    EXPECT_EQ(read, c.warning == nullptr);
    if (c.warning != nullptr) {
      EXPECT_TRUE(log.Contains(c.warning)) << log.All();
      EXPECT_TRUE(log.Contains("Texture data not accessible.")) << log.All();
    } else {
      // 262144 is 256 * 256 * 4, one full-size level: the smaller levels aren't kept, while the
      // parameters below still report all nine.
      EXPECT_EQ(texture->GetBakedData().size(), 262144u);
      EXPECT_EQ(texture->GetBakedParameters().mipLevels, 9);
      EXPECT_EQ(0, std::memcmp(image.data(), pixels.data(), image.size()));
    }
  }
  // A compressed output keeps nothing to read back.
  texture->GetBakedData().clear();
  // Material flags and output format still have the values of the last row, which allowed reading.
  // What keeps the baked data empty is therefore the block and not the material's settings. The
  // data was cleared first so that bytes from the earlier upload can't be mistaken for a result.
  CachedTextureData compressed{pixels.data(), 256, 256, 7, 0, 1};
  texture->UploadSubstanceData(compressed);
  EXPECT_TRUE(texture->GetBakedData().empty());
  DestroySingleObject(texture);
}

// Covers what loading changes on purpose as well as what it reads: flag bits, the loading
// behaviour, the prototype name and the state of the inputs. The object is then written and read
// again to show that the result of these rules is stable.
TEST_F(ProceduralTest, TheMaterialReadsTheWritersStreamsWithItsLoadingRules) {
  const layout_test::ReferenceStreams reference = WriterStreams("material");
  ASSERT_TRUE(reference.ok);
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    ProceduralMaterial material(kMemMaterial, CreationMode::Register);
    const std::vector<uint8_t>& bytes = big ? reference.big : reference.little;
    const serialize_test::ReadOutcome outcome =
        big ? ReadObject<SwappedStreamedReader>(bytes, material, 8) : ReadObject<StreamedReader>(bytes, material, 8);
    ASSERT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.position, bytes.size());
    const ProceduralMaterialData& data = material.GetData();
    EXPECT_EQ(material.m_Width, 256);
    EXPECT_EQ(material.m_Height, 128);
    EXPECT_FALSE(material.m_GenerateMipmaps);
    EXPECT_EQ(material.m_Textures.size(), 2u);
    EXPECT_EQ(data.m_Flags, 0x1000u | 0x20u | 0x80000u) << "bits 0x1 and 0x20000 cleared, 0x80000 set";
    EXPECT_EQ(data.m_LoadingBehavior, 4) << "the stored behaviour replaces bit 0";
    EXPECT_EQ(data.m_PrototypeName, "Bricks") << "an empty prototype name becomes the material's name";
    EXPECT_EQ(material.m_AnimationUpdateRate, 100);
    // The hash is a run of single bytes, so it reads as 1 to 16 in both byte orders; treating it
    // as wider integers would reverse groups of it in the swapped stream.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(data.m_Hash.bytes[i], i + 1);
    ASSERT_EQ(data.m_Inputs.size(), 3u);
    for (const SubstanceInput& input : data.m_Inputs) {
      // The mask 0xC looks at two bits together: 0x8, dirty, must be set, and 0x4, the hint, must
      // be clear. Other bits, such as the 0x10 on the first input, are left out of this check.
      EXPECT_EQ(input.flags & 0xC, 0x8u) << input.name.c_str() << ": dirty, no hint";
    }
    EXPECT_EQ(data.m_Inputs[0].flags, 0x18u);
    EXPECT_EQ(data.m_Inputs[1].alteredTexturesUID, (std::set<uint32_t>{110, 111, 112}));
    EXPECT_EQ(data.m_Inputs[2].enumValues.size(), 2u);
    EXPECT_EQ(data.m_Inputs[2].enumValues[1].text, "noisy");
    EXPECT_EQ(data.m_Inputs[0].value.scalar[1], 0.3f);

    // The writer keeps the flags as they are and then clears the stale-cache bit in the object.
    material.GetData().m_Flags |= 0x20000;
    // Writing has a side effect on the object: the bytes get the flags with 0x20000 in them, and
    // the object loses that bit afterwards. Flags read before and after a write may therefore
    // differ.
    const std::vector<uint8_t> written = ObjectBytes(material);
    EXPECT_EQ(material.GetData().m_Flags & 0x20000, 0u);
    // ObjectBytes writes in native order, so the plain reader is right here even in the big-endian
    // pass. The stale-cache bit that went into the bytes is dropped by the loading rules, which
    // gives the same flags as the first read.
    ProceduralMaterial reread(kMemMaterial, CreationMode::Register);
    ASSERT_FALSE(ReadObject<StreamedReader>(written, reread, 8).failed);
    EXPECT_EQ(reread.GetData().m_Flags, 0x1000u | 0x20u | 0x80000u);
    EXPECT_EQ(reread.GetData().m_Inputs.size(), 3u);
  }
}

// The data builder's procedural file (Content/TestData/procedural.desc) holds the Python writer's bytes of
// its texture, and a material that reads back with the described values.
class ProceduralFileTest : public files_test::PersistentManagerTest {};

// Depends on a file the build writes, so it fails with a hint when that hasn't run. Local id 1 is
// the texture, compared byte for byte; local id 2 is the material, checked by its values after
// reading.
TEST_F(ProceduralFileTest, TheDataBuildersObjectsHaveTheWritersBytes) {
  const layout_test::ReferenceStreams reference = WriterStreams("texture-built");
  ASSERT_TRUE(reference.ok);
  const std::string built = std::string(build_paths::kTestDataDir) + "/procedural.assets";
  const auto actual = files_test::ObjectDataByLocalID(built);
  // Checked with ASSERT because the at() calls below throw on an id that isn't there.
  ASSERT_EQ(actual.size(), 2u) << "run the build: it writes " << built;
  EXPECT_EQ(actual.at(1), reference.little);
  ProceduralMaterial material(kMemMaterial, CreationMode::Register);
  ASSERT_FALSE(ReadObject<StreamedReader>(actual.at(2), material, 8).failed);
  EXPECT_EQ(material.m_Width, 256);
  // The same flags that loading gives in the stream test, so 0x80000 is there because loading sets
  // it.
  EXPECT_EQ(material.GetData().m_Flags, 0x1020u | 0x80000u);
  EXPECT_EQ(material.GetData().m_LoadingBehavior, 4);
  EXPECT_EQ(material.GetData().m_PrototypeName, "Bricks");
  ASSERT_EQ(material.m_Textures.size(), 1u);
  ASSERT_EQ(material.GetData().m_Inputs.size(), 1u);
  EXPECT_EQ(material.GetData().m_Inputs[0].value.scalar[2], 0.2f);
  // Clears the objects this test brought in through the file, so that they don't carry over to the
  // next one.
  files_test::DestroyFileObjects();
}

// The package object the data builder writes has the Python writer's bytes (its name, then the package
// the graph model writes), and reads back in both orders with the same assembly.
TEST_F(ProceduralFileTest, ThePackageObjectHasTheWritersBytesAndReadsBackItsAssembly) {
  // The writer's little-endian stream is used three ways: compared with the built file, read back,
  // and compared with what the object writes again after either read.
  const layout_test::ReferenceStreams reference = WriterStreams("archive-built");
  ASSERT_TRUE(reference.ok);
  const std::string built = std::string(build_paths::kTestDataDir) + "/procedural_package.assets";
  const auto actual = files_test::ObjectDataByLocalID(built);
  ASSERT_EQ(actual.count(1), 1u) << "run the build: it writes " << built;
  EXPECT_EQ(actual.at(1), reference.little);
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big-endian" : "little-endian");
    Orvex::SubstanceArchive archive(kMemMaterial, CreationMode::Register);
    const std::vector<uint8_t>& bytes = big ? reference.big : reference.little;
    const serialize_test::ReadOutcome outcome =
        big ? ReadObject<SwappedStreamedReader>(bytes, archive, 8) : ReadObject<StreamedReader>(bytes, archive, 8);
    ASSERT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.position, bytes.size());
    EXPECT_STREQ(archive.GetName(), "Package");
    // An ASSERT, since the memcmp after it reads four bytes and must not run on a shorter package.
    ASSERT_GT(archive.GetPackageBytes().size(), 4u);
    EXPECT_EQ(std::memcmp(archive.GetPackageBytes().data(), "PTXG", 4), 0);
    // Even after the big-endian read the output equals the little-endian stream, so nothing of the
    // source's byte order stays in the object.
    EXPECT_EQ(ObjectBytes(archive), reference.little) << "written back in native order";
  }
  files_test::DestroyFileObjects();
}

// The table gives each row a start value, sets a new one through ApplyInputValue, and checks the
// stored number and bit 0x2, which marks a change. Flag 0x10 turns clamping on; rows with 0x8
// alone ignore their range. Integer kinds appear here with internal types 4 and 8, a float with 0.
TEST_F(ProceduralTest, InputValuesAreNormalisedByTheirKind) {
  ProceduralMaterial material(kMemMaterial, CreationMode::Register);
  struct Case {
    const char* what;
    int type, internalType;
    uint32_t flags;
    float minimum, maximum;
    std::vector<int> enums;
    float start, given, stored;
    bool changed;
  };
  // The largest finite floats, for rows in which the range plays no part.
  const float kMin = -3.4028235e38f, kMax = 3.4028235e38f;
  // Integers clamp to limits that are truncated first: 0.9 to 5.9 becomes 0 to 5, so 7.2 gives 5
  // and -3 gives 0, below the stated 0.9. Without clamping, 2.6 gives 3 but -1.7 gives -1, where
  // the nearest integer would be -2. An enumeration value of 9.3 matches the item 9 and yet is
  // stored as 9.3, not rounded.
  const Case cases[] = {
      {"an integer rounds half up", 1, 4, 0x8, kMin, kMax, {}, 0, 2.6f, 3, true},
      {"a negative integer truncates toward zero", 1, 4, 0x8, kMin, kMax, {}, 0, -1.7f, -1, true},
      {"a clamped integer stays in the truncated range", 1, 4, 0x18, 0.9f, 5.9f, {}, 0, 7.2f, 5, true},
      {"below the truncated minimum", 1, 8, 0x18, 0.9f, 5.9f, {}, 3, -3.0f, 0, true},
      {"a clamped float", 1, 0, 0x18, 0.25f, 0.75f, {}, 0.5f, 0.9f, 0.75f, true},
      {"an unclamped float is left alone", 1, 0, 0x8, 0.25f, 0.75f, {}, 0, 0.9f, 0.9f, true},
      {"a float set to its value changes nothing", 1, 0, 0x8, kMin, kMax, {}, 0.5f, 0.5f, 0.5f, false},
      {"an enumeration off its items takes the first", 7, 4, 0x8, kMin, kMax, {4, 9}, 9, 5.0f, 4, true},
      {"an enumeration item", 7, 4, 0x8, kMin, kMax, {4, 9}, 4, 9.3f, 9.3f, true},
      {"an enumeration without items is a number", 7, 4, 0x8, kMin, kMax, {}, 0, 5.0f, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SubstanceInput input;
    input.type = c.type;
    input.internalType = c.internalType;
    input.flags = c.flags;
    input.minimum = c.minimum;
    input.maximum = c.maximum;
    for (int v : c.enums) input.enumValues.push_back({v, EngineString("item")});
    // The start value is written directly and no row's flags contain 0x2, so if that bit is set
    // afterwards, ApplyInputValue set it.
    input.value.scalar[0] = c.start;
    SubstanceValue value;
    value.scalar[0] = c.given;
    material.ApplyInputValue(input, value);
    EXPECT_EQ(input.value.scalar[0], c.stored);
    EXPECT_EQ((input.flags & 0x2) != 0, c.changed);
  }

  // A texture input set to the texture it has still counts as changed; under behaviour 4 a change makes
  // the cache stale and every input dirty.
  material.GetData().m_LoadingBehavior = 4;
  // Sized before the reference below is taken; growing the vector later could move its elements
  // and leave textureInput dangling.
  material.GetData().m_Inputs.resize(2);
  material.GetData().m_Inputs[1].flags = 0;
  SubstanceInput& textureInput = material.GetData().m_Inputs[0];
  textureInput.type = 8;
  textureInput.internalType = 5;
  textureInput.flags = 0;
  // The value passed is the one the input already has. For a float this would leave bit 0x2 clear,
  // as in the table above; a texture input gets the bit all the same.
  material.ApplyInputValue(textureInput, textureInput.value);
  EXPECT_EQ(textureInput.flags & 0x2, 0x2u);
  // 0xA0000 is two bits, 0x20000 for the stale cache and 0x80000, which loading sets as well; the
  // change has to raise both.
  EXPECT_EQ(material.GetData().m_Flags & 0xA0000, 0xA0000u);
  // This input was never touched and began with no flags, so its dirty bit can only come from the
  // change to the other one.
  EXPECT_EQ(material.GetData().m_Inputs[1].flags & 0x8, 0x8u);
  // FindInput goes by name first, then by label.
  material.GetData().m_Inputs[0].name = "a";
  material.GetData().m_Inputs[0].label = "b";
  material.GetData().m_Inputs[1].name = "b";
  // "b" is the label of the first input and the name of the second. The second wins although it
  // comes later, so the names of all inputs are tried before any label.
  EXPECT_EQ(material.FindInput("b"), &material.GetData().m_Inputs[1]);
  material.GetData().m_Inputs[1].name = "c";
  EXPECT_EQ(material.FindInput("b"), &material.GetData().m_Inputs[0]);
  EXPECT_EQ(material.FindInput("d"), nullptr);
}

// SetupOutputs decides whether a material is broken. One with no textures is broken even if it has
// a package. One with textures but no package is broken under behaviour 1 and fine under behaviour
// 3, which is bake and discard.
TEST_F(ProceduralTest, AMaterialWithoutTexturesOrPackageIsBrokenButBakeAndDiscardNeedsNoPackage) {
  ProceduralTexture* texture = ProceduralTexture::Produce(4, kMemTexture);
  auto* archive = static_cast<Orvex::SubstanceArchive*>(
      ProduceObject(kClassIDSubstanceArchive, 0, kMemMaterial, CreationMode::Register));
  // Any bytes will do: setup accepts these three, so it doesn't look at whether they form a real
  // package.
  archive->SetPackageBytes({1, 2, 3});
  struct Case {
    bool withTexture;
    int behaviour;
    bool withPackage;
    bool broken;
  };
  for (const Case& c : {Case{false, 1, true, true}, Case{true, 1, false, true}, Case{true, 3, false, false},
                        Case{true, 1, true, false}}) {
    SCOPED_TRACE(std::to_string(c.withTexture) + " " + std::to_string(c.behaviour) + " " + std::to_string(c.withPackage));
    ProceduralMaterial material(kMemMaterial, CreationMode::Register);
    // Behaviour, textures and package must all be in place before SetupOutputs, which works from
    // them.
    material.GetData().m_LoadingBehavior = c.behaviour;
    if (c.withTexture) material.m_Textures.push_back(PPtr<ProceduralTexture>(texture));
    if (c.withPackage) material.m_SubstancePackage = archive;
    material.SetupOutputs();
    EXPECT_EQ(material.IsBroken(), c.broken);
    // The first row has a package but no texture and must still give null, so having a package
    // assigned is not enough for its data to be handed out.
    EXPECT_EQ(material.GetPackageData(), c.withPackage && c.withTexture ? archive->GetPackageData() : nullptr);
    if (!c.broken) {
      ASSERT_EQ(material.GetData().outputs.size(), 1u);
      EXPECT_EQ(material.GetData().outputs[0].textureInstanceID, texture->GetInstanceID());
      // Setup also links the other way: each texture learns its material, which its pixel
      // read-back relies on.
      EXPECT_EQ(texture->GetMaterial(), &material);
    }
  }
  DestroySingleObject(archive);
  DestroySingleObject(texture);
}

// Gives the cache tests a library folder of their own. The path is set before the caching manager
// is cleaned up, so the manager used next works in the temporary folder, and the wait lets its
// index finish before a test touches files. Teardown drops the manager before it resets the path,
// and m_Folder outlives both steps.
class ProceduralCacheTest : public ProceduralTest {
 protected:
  void SetUp() override {
    ProceduralTest::SetUp();
    ASSERT_TRUE(m_Folder.IsValid());
    SetHostLibraryPath((m_Folder.Path() + "/library").c_str());
    CleanupCachingManager();
    while (!GetCachingManager().GetCurrentCache()->IsIndexReady()) std::this_thread::yield();
  }
  void TearDown() override {
    CleanupCachingManager();
    SetHostLibraryPath("");
    ProceduralTest::TearDown();
  }
  // Pixel buffers remain the caller's after WriteAll and become the caller's after ReadAll, also
  // when ReadAll returns false with some outputs read. They go back through FreePixels, and the
  // map is emptied so that no freed pointer stays in it.
  static void FreeAll(ProceduralMaterialCache::ComputedOutputs& computed) {
    for (auto& [id, data] : computed) ProceduralMaterialCache::FreePixels(data.pixels);
    computed.clear();
  }
  TemporaryFolder m_Folder{"orvex_procedural_"};
};

// Bytes are printed without padding: 1, 2 and 255 give "12255", then come 13 zeros for the rest. A
// name therefore has from 16 to 48 characters.
TEST_F(ProceduralCacheTest, FolderNamesAreTheHashBytesInDecimal) {
  Hash128 hash;
  EXPECT_EQ(ProceduralMaterialCache::GetFolderName(hash), "0000000000000000");
  hash.bytes[0] = 1;
  hash.bytes[1] = 2;
  hash.bytes[2] = 255;
  EXPECT_EQ(ProceduralMaterialCache::GetFolderName(hash), "12255" + std::string(13, '0'));
  ProceduralTextureOutput output;
  // The file name is the high half of the id; the low half, 5, doesn't appear. 4000000000 is above
  // the signed 32-bit limit, so printing it as a signed number would show up as a negative name.
  output.m_SubstanceTextureUID = (uint64_t{4000000000u} << 32) | 5;
  EXPECT_EQ(ProceduralMaterialCache::GetFileName(output), "4000000000.cache");
}

// Follows one cache folder through its life: write, full read, one damaged file, rewriting the
// missing output, a stale cache and finally the loss of the last file. Each step starts from the
// files and flags the previous one left, so the order matters.
TEST_F(ProceduralCacheTest, OutputsRoundTripAndAMissingOrInvalidFileIsReadAgainAlone) {
  ProceduralMaterialData block;
  block.m_LoadingBehavior = 4;
  block.m_Hash.bytes[3] = 9;
  std::vector<std::vector<uint8_t>> pixels;
  ProceduralMaterialCache::ComputedOutputs computed;
  for (int k = 0; k < 2; ++k) {
    ProceduralTextureOutput output;
    // Two kinds of key are in play. The computed map uses the instance ids, 100 and 101; the files
    // and the fromCache set use the high half of the texture id, 110 and 111.
    output.textureInstanceID = 100 + k;
    output.m_SubstanceTextureUID = (uint64_t(110 + k) << 32) | (7 + k);
    block.outputs.push_back(output);
    // Five levels take 16x8 down to 1x1: 128 + 32 + 8 + 2 + 1 = 171 pixels, or 684 bytes.
    const size_t bytes = CalculateImageMipMapsSize(16, 8, kTexFormatRGBA32, 5);
    auto* p = static_cast<uint8_t*>(ProceduralMaterialCache::AllocatePixels(bytes));
    // Adding k makes the two outputs differ, so files that were swapped would fail the comparison.
    for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>((i * 31 + k) % 251);
    // Kept apart from the allocated buffer, which is freed right after writing, so there is still
    // something to compare the read pixels with.
    pixels.emplace_back(p, p + bytes);
    computed[100 + k] = CachedTextureData{p, 16, 8, 0, 42, 5};
  }
  // Ids listed in this set count as already read from the cache and are not written; an empty set
  // makes WriteAll write both outputs.
  std::set<uint32_t> none;
  ProceduralMaterialCache::WriteAll(block, computed, none);
  FreeAll(computed);
  EXPECT_EQ(block.m_Flags & 0x10000, 0x10000u);
  const std::string folder = ProceduralMaterialCache::GetFolder(block).c_str();
  EXPECT_NE(folder.find("/0009" + std::string(12, '0')), std::string::npos) << folder;

  // Every output comes back from its file, header fields and all.
  std::set<uint32_t> fromCache;
  // True means that every output came from its file. fromCache and computed are filled on the way,
  // so the caller learns which outputs it has even when the answer is false.
  EXPECT_TRUE(ProceduralMaterialCache::ReadAll(block, fromCache, computed));
  EXPECT_EQ(fromCache, (std::set<uint32_t>{110, 111}));
  for (int k = 0; k < 2; ++k) {
    const CachedTextureData& d = computed.at(100 + k);
    EXPECT_EQ(d.width, 16);
    EXPECT_EQ(d.height, 8);
    EXPECT_EQ(d.formatByte, 42);
    EXPECT_EQ(d.mipCount, 5);
    EXPECT_EQ(0, std::memcmp(d.pixels, pixels[k].data(), pixels[k].size()));
  }
  FreeAll(computed);

  // One byte too many makes the second file invalid: it is deleted and its output alone is missing.
  const std::string second = folder + "/111.cache";
  std::string contents = ReadWholeFile(second);
  ASSERT_TRUE(WriteWholeFile(second, contents + "x"));
  fromCache.clear();
  EXPECT_FALSE(ProceduralMaterialCache::ReadAll(block, fromCache, computed));
  // The good file still counts: output 110 stays loaded, and just the other one has to be
  // generated again.
  EXPECT_EQ(fromCache, (std::set<uint32_t>{110}));
  EXPECT_EQ(ReadWholeFile(second), "<missing>");
  EXPECT_EQ(computed.count(101), 0u);
  FreeAll(computed);

  // Writing again writes only what was not read from the cache.
  block.m_Flags &= ~0x10000u;
  // Stands for the output being generated again. The map now holds 101 alone, which is enough
  // because 110 is in fromCache.
  auto* again = static_cast<uint8_t*>(ProceduralMaterialCache::AllocatePixels(pixels[1].size()));
  std::memcpy(again, pixels[1].data(), pixels[1].size());
  computed[101] = CachedTextureData{again, 16, 8, 0, 42, 5};
  ProceduralMaterialCache::WriteAll(block, computed, fromCache);
  FreeAll(computed);
  fromCache.clear();
  // Getting both back shows that the second write added 111 without disturbing the file of 110.
  EXPECT_TRUE(ProceduralMaterialCache::ReadAll(block, fromCache, computed));
  FreeAll(computed);

  // A stale cache is neither read nor written.
  block.m_Flags |= 0x20000;
  EXPECT_FALSE(ProceduralMaterialCache::ReadAll(block, fromCache, computed));

  // After the last file fails, the folder goes.
  block.m_Flags &= ~0x20000u;
  // The stale bit has to be off by now, or ReadAll would refuse before looking at these files.
  // Three bytes are less than the 20-byte header, so both files fail.
  ASSERT_TRUE(WriteWholeFile(folder + "/110.cache", "bad"));
  ASSERT_TRUE(WriteWholeFile(second, "bad"));
  EXPECT_FALSE(ProceduralMaterialCache::ReadAll(block, fromCache, computed));
  EXPECT_EQ(ReadWholeFile(folder + "/__info"), "<missing>");
}

// Works on bytes in memory, so it needs neither the device nor the cache fixture. A file is
// accepted only if its header, its block length and its decoded size all agree.
TEST(ProceduralCacheBytes, TheHeaderAndTheLevelsItStatesAreCheckedAgainstTheBytes) {
  CachedTextureData data;
  const uint8_t header[20] = {0x01, 0x0D, 0x00, 0xF0, 4, 0, 4, 0, 0, 0, 1, 0, 1, 0, 0, 0, 64, 0, 0, 0};
  std::vector<uint8_t> file(header, header + 20);
  EXPECT_FALSE(ProceduralMaterialCache::ReadTextureBytes(file.data(), file.size(), &data)) << "short of its block";
  file.push_back(0x00);  // an LZ4 block of no literals, which decodes to nothing: too short
  EXPECT_FALSE(ProceduralMaterialCache::ReadTextureBytes(file.data(), file.size(), &data));
  file[0] = 0;
  EXPECT_FALSE(ProceduralMaterialCache::ReadTextureBytes(file.data(), file.size(), &data));

  // A block that decodes whole but holds fewer bytes than the stated sides and levels take.
  const std::vector<uint8_t> literals = {0xF0, 0x01, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  struct Case {
    uint16_t width, height;
    uint8_t mips;
    bool accepted;
  };
  // The block always decodes to 16 bytes, which is exactly 2x2 or 1x4 at four bytes a pixel. 4x4
  // would need 64 and is refused. A count of 0 levels is refused, and so is 3 for 2x2, which has
  // only two: 2x2 and 1x1.
  for (const Case& c : {Case{2, 2, 1, true}, Case{4, 4, 1, false}, Case{2, 2, 0, false}, Case{2, 2, 3, false},
                        Case{1, 4, 1, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " mips " + std::to_string(c.mips));
    // The header is built by hand from the row: width, height and level count, then the length of
    // the packed block and the 16 bytes it decodes to. The two lengths are true in every row, so a
    // refusal is due to the sides or levels.
    std::vector<uint8_t> bytes = {0x01, 0x0D, 0x00, 0xF0, static_cast<uint8_t>(c.width), 0, static_cast<uint8_t>(c.height),
                                  0, 0, 0, c.mips, 0, static_cast<uint8_t>(literals.size()), 0, 0, 0, 16, 0, 0, 0};
    bytes.insert(bytes.end(), literals.begin(), literals.end());
    CachedTextureData read;
    EXPECT_EQ(ProceduralMaterialCache::ReadTextureBytes(bytes.data(), bytes.size(), &read), c.accepted);
    if (c.accepted) {
      // The last decoded byte, which shows that the block was unpacked to its end. An accepted
      // read gives the caller a buffer to release; a refused one is not freed here.
      EXPECT_EQ(read.pixels[15], 15);
      ProceduralMaterialCache::FreePixels(read.pixels);
    }
  }
}

}  // namespace
