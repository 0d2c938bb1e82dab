// The built-in textures on the recording device, with and without 16-bit and volume texture support:
// the plain colours in every texel and level, the generated ones against an independent numpy model
// (tests/Textures/builtin_textures_model.py), the device's built-in texture properties, the defaults of
// each dimension, and a second start-up making nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

namespace {

// One device profile per run. SetUp writes both flags into the graphics caps, and the tests read
// them again to pick the expected formats and which volume textures should exist.
struct CapsCase {
  bool has16;
  bool has3D;
};

class BuiltinTexturesTest : public ::testing::TestWithParam<CapsCase> {
 protected:
  // The caps must be changed before InitializeBuiltinTextures, because the lookup format and the
  // volume textures follow from them. The recording device must also be current by then, since
  // Property reads the results back from m_Device.
  void SetUp() override {
    Texture::InitializeClass();
    GraphicsCaps& caps = GetGraphicsCaps();
    m_Saved16 = caps.supportsTextureFormat[kTexFormatAlpha16];
    m_Saved3D = caps.supports3DTextures;
    caps.supportsTextureFormat[kTexFormatAlpha16] = GetParam().has16;
    caps.supports3DTextures = GetParam().has3D;
    SetGfxDevice(&m_Device);
    InitializeBuiltinTextures();
  }
  // Cleanup runs while m_Device is still current, before it is detached. The caps are shared by
  // the whole process, so the saved values go back to keep one profile from leaking into later
  // tests.
  void TearDown() override {
    CleanupBuiltinTextures();
    SetGfxDevice(nullptr);
    GetGraphicsCaps().supportsTextureFormat[kTexFormatAlpha16] = m_Saved16;
    GetGraphicsCaps().supports3DTextures = m_Saved3D;
    Texture::CleanupClass();
  }
  // The device's built-in texture property of that name.
  BuiltinTexEnvValue Property(const char* name) const {
    int index = -1;
    // EXPECT is used because googletest's ASSERT macros need a function returning void. An unknown
    // name therefore marks the test failed and carries on with a value-initialised entry instead
    // of indexing with -1.
    EXPECT_TRUE(FindBuiltinTexEnvParam(name, &index)) << name;
    return index >= 0 ? m_Device.GetBuiltinParamValues().texEnvs[index] : BuiltinTexEnvValue{};
  }
  template <class T>
  T* ByProperty(const char* name) const {
    // The cast is unchecked, so T must match the kind of texture bound to the property: Texture3D
    // for the volume mask, Texture2D for the flat ones.
    return static_cast<T*>(TextureIDMap::Find(Property(name).textureID));
  }
  static std::vector<uint8_t> Bytes(const Texture2D& texture) {
    // Copies just the first GetImageSize bytes. For a mipmapped texture that count takes in the
    // smaller levels, as the 84 bytes expected of the red texture show.
    const auto& data = texture.GetTexData()->GetData();
    return std::vector<uint8_t>(data.begin(), data.begin() + texture.GetTexData()->GetImageSize());
  }

  // Belongs to the fixture, so every test starts with a fresh recording, and it outlives TearDown,
  // which unsets it as the current device.
  RecordingGfxDevice m_Device;
  bool m_Saved16 = false;
  bool m_Saved3D = false;
};

TEST_P(BuiltinTexturesTest, PlainColoursPropertiesAndDefaults) {
  const CapsCase caps = GetParam();
  struct Plain {
    const char* property;
    const char* name;
    // The four bytes of one texel in stored order; the whole image, smaller levels included, must
    // repeat them.
    uint8_t bytes[4];
    int levels;
    int colorSpace;
  };
  const Plain plains[] = {
      {"white", "OrvexWhite", {0xFF, 0xFF, 0xFF, 0xFF}, 1, 1},
      {"black", "OrvexBlack", {0, 0, 0, 0}, 1, 1},
      {"red", "OrvexRed", {0xFF, 0, 0, 0}, 3, 1},
      {"grey", "OrvexGrey", {0x7F, 0x7F, 0x7F, 0x7F}, 1, 1},
      {"bump", "OrvexNormalMap", {0x7F, 0x7F, 0xFF, 0x7F}, 1, 0},
  };
  for (const Plain& p : plains) {
    SCOPED_TRACE(p.name);
    Texture2D* texture = ByProperty<Texture2D>(p.property);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), p.name);
    EXPECT_EQ(texture->GetHideFlags(), 61);
    EXPECT_EQ(texture->GetStoredColorSpace(), p.colorSpace);
    EXPECT_EQ(texture->GetDataWidth(), 4);
    EXPECT_EQ(texture->GetMipmapCount(), p.levels);
    EXPECT_TRUE(texture->IsUploaded());
    const std::vector<uint8_t> bytes = Bytes(*texture);
    // Four bytes per texel: a single 4x4 level gives 4 * 16 = 64 bytes, and the three levels of
    // red give 4 * (16 + 4 + 1) = 84. Checking the size first keeps short data from passing the
    // loop below.
    ASSERT_EQ(bytes.size(), static_cast<size_t>(4 * (16 + (p.levels > 1 ? 4 + 1 : 0))));
    for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], p.bytes[i % 4]) << "byte " << i;
  }
  EXPECT_EQ(GetBuiltinWhiteTexture(), ByProperty<Texture2D>("white"));
  EXPECT_EQ(GetBuiltinBlackTexture(), ByProperty<Texture2D>("black"));
  EXPECT_EQ(GetBuiltinBlackTextureID(), GetBuiltinBlackTexture()->GetTextureID());
  // Both spellings must reach one texture. The loop above has already shown "grey" to be non-null,
  // so this can't pass on two nulls.
  EXPECT_EQ(ByProperty<Texture2D>("gray"), ByProperty<Texture2D>("grey"));

  // Every property the table names, with its texture's dimension; the lightmaps all sample black.
  const char* const blacks[] = {"lightmap", "orvex_Lightmap", "orvex_LightmapInd", "orvex_DynamicLightmap",
                                "orvex_DynamicDirectionality", "orvex_DynamicNormal"};
  for (const char* name : blacks) EXPECT_EQ(Property(name).textureID, GetBuiltinBlackTextureID()) << name;
  Cubemap* blackCube = GetBuiltinBlackCubeTexture();
  ASSERT_NE(blackCube, nullptr);
  EXPECT_EQ(GetBuiltinBlackCubeTextureID(), blackCube->GetTextureID());
  for (const char* name : {"blackCube", "orvex_SpecCube0"}) {
    EXPECT_EQ(Property(name).textureID, blackCube->GetTextureID()) << name;
    EXPECT_EQ(Property(name).dimension, kTexDimCube) << name;
  }
  EXPECT_EQ(Property("white").dimension, kTexDim2D);
  EXPECT_EQ(blackCube->GetImageCount(), 6);
  EXPECT_EQ(blackCube->GetSettings().m_WrapMode, kTexWrapClamp);
  for (uint8_t b : Bytes(*blackCube)) EXPECT_EQ(b, 0);
  Texture2D* ramp = ByProperty<Texture2D>("grayscaleRamp");
  ASSERT_NE(ramp, nullptr);
  EXPECT_EQ(ByProperty<Texture2D>("greyscaleRamp"), ramp);
  EXPECT_EQ(ramp->GetSettings().m_WrapMode, kTexWrapClamp);
  const std::vector<uint8_t> rampBytes = Bytes(*ramp);
  // All four bytes of a texel hold its position within a run of 256: bytes 1020 to 1023 are 255,
  // and byte 1024, if there is one, starts again at 0.
  for (size_t i = 0; i < rampBytes.size(); ++i) ASSERT_EQ(rampBytes[i], (i / 4) % 256) << i;
  // A property whose texture is not in the table stays unset.
  EXPECT_EQ(Property("orvex_SpecCube1").textureID, 0u);

  // The lookup tables: 16-bit where the device samples it.
  const int lookupFormat = caps.has16 ? kTexFormatAlpha16 : kTexFormatAlpha8;
  ASSERT_NE(GetBuiltinAttenuationTexture(), nullptr);
  EXPECT_EQ(GetBuiltinAttenuationTexture()->GetTextureFormat(), lookupFormat);
  EXPECT_EQ(GetBuiltinAttenuationTexture()->GetSettings().m_WrapMode, kTexWrapClamp);
  EXPECT_EQ(ByProperty<Texture2D>("orvex_NHxRoughness")->GetTextureFormat(), lookupFormat);
  ASSERT_NE(GetBuiltinHaloTexture(), nullptr);
  EXPECT_EQ(GetBuiltinHaloTexture()->GetSettings().m_WrapMode, kTexWrapClamp);
  Texture2D* mask2D = ByProperty<Texture2D>("_DitherMaskLOD2D");
  ASSERT_NE(mask2D, nullptr);
  EXPECT_EQ(mask2D->GetSettings().m_FilterMode, kTexFilterPoint);

  // Defaults by dimension: 2 and 5 the grey 2D one, 4 the default cube, 3 only with volume textures.
  auto* default2D = static_cast<Texture2D*>(TextureIDMap::Find(GetDefaultTextureID(kTexDim2D)));
  ASSERT_NE(default2D, nullptr);
  EXPECT_STREQ(default2D->GetName(), "OrvexDefault2D");
  EXPECT_EQ(default2D->GetDataWidth(), 16);
  // This is 128, one step above the 0x7F of the "grey" property texture, so the two greys can't
  // stand in for each other.
  for (uint8_t b : Bytes(*default2D)) ASSERT_EQ(b, 0x80);
  EXPECT_EQ(GetDefaultTextureID(5), default2D->GetTextureID());
  EXPECT_EQ(GetDefaultTextureID(0), 0u);
  EXPECT_EQ(GetDefaultTextureID(1), 0u);
  auto* defaultCube = static_cast<Cubemap*>(TextureIDMap::Find(GetDefaultTextureID(kTexDimCube)));
  ASSERT_NE(defaultCube, nullptr);
  EXPECT_STREQ(defaultCube->GetName(), "OrvexDefaultCube");
  for (uint8_t b : Bytes(*defaultCube)) ASSERT_EQ(b, 0x80);
  const int32_t nameID = GetPropertyNameID("default TexEnvs");
  // Dimensions without a texture still get a filled entry: 0 and 1 carry ID 0 with their own
  // dimension number and the shared name. Entry 5 reuses the 2D texture's ID but reports dimension
  // 5.
  for (int d = 0; d < 6; ++d) {
    EXPECT_EQ(GetDefaultTexEnv(d).textureID, GetDefaultTextureID(d)) << d;
    EXPECT_EQ(GetDefaultTexEnv(d).dimension, d);
    EXPECT_EQ(GetDefaultTexEnv(d).nameID, nameID);
  }
  if (caps.has3D) {
    auto* default3D = static_cast<Texture3D*>(TextureIDMap::Find(GetDefaultTextureID(kTexDim3D)));
    ASSERT_NE(default3D, nullptr);
    EXPECT_STREQ(default3D->GetName(), "OrvexDefault3D");
    auto* mask3D = ByProperty<Texture3D>("_DitherMaskLOD");
    ASSERT_NE(mask3D, nullptr);
    EXPECT_EQ(Property("_DitherMaskLOD").dimension, kTexDim3D);
    // Comparing vectors also compares lengths, so the 2D mask must be exactly 256 bytes and hold
    // the volume's bytes in the same order.
    EXPECT_EQ(std::vector<uint8_t>(mask3D->GetImageData(), mask3D->GetImageData() + 256), Bytes(*mask2D));
  } else {
    EXPECT_EQ(GetDefaultTextureID(kTexDim3D), 0u);
    // The 2D mask was found above under either profile; only the volume version depends on the
    // caps.
    EXPECT_EQ(Property("_DitherMaskLOD").textureID, 0u);
  }

  // A second start-up makes nothing.
  m_Device.ClearCalls();
  const TextureID white = GetBuiltinWhiteTexture()->GetTextureID();
  InitializeBuiltinTextures();
  EXPECT_TRUE(m_Device.GetCalls().empty());
  EXPECT_EQ(GetBuiltinWhiteTexture()->GetTextureID(), white);
}

std::string Hex(const uint8_t* data, size_t size) { return python_reference::ToHex(data, size); }

// Bytes of two hex strings that differ by more than tolerance (per byte, or per 16-bit value).
int Mismatches(const std::string& got, const std::string& want, int tolerance, bool wide) {
  // A length mismatch gives -1, which fails the callers' comparison with 0 and can't be mistaken
  // for a count. It also keeps substr within both strings.
  if (got.size() != want.size()) return -1;
  auto value = [wide](const std::string& hex, size_t i) {
    const int lo = std::stoi(hex.substr(i * 2, 2), nullptr, 16);
    if (!wide) return lo;
    // Low byte first: "3412" reads as 0x34 | 0x12 << 8 = 0x1234. Whole values are needed because
    // 0x00FF and 0x0100 are one step apart, yet their low bytes differ by 255.
    return lo | std::stoi(hex.substr(i * 2 + 2, 2), nullptr, 16) << 8;
  };
  int bad = 0;
  // The index counts bytes, each two hex digits. Wide data must have an even number of bytes, or
  // the last read would hand stoi an empty string, which throws.
  for (size_t i = 0; i < got.size() / 2; i += wide ? 2 : 1)
    if (std::abs(value(got, i) - value(want, i)) > tolerance) ++bad;
  return bad;
}

TEST_P(BuiltinTexturesTest, GeneratedTexturesMatchTheModel) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const bool wide = GetParam().has16;
  std::ifstream in(std::string(build_paths::kTestsSourceDir) + "/Textures/builtin_textures_model.py");
  // The script's whole source is passed to Run as text. The extra parentheses stop the line from
  // being parsed as a function declaration.
  const std::string model((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  // One request per line, and the order fixes which entry of lines each texture is compared with
  // below. Attenuation and nhx ask for the width this profile should have produced.
  const std::string input = std::string("rotation\nhalo\n") + (wide ? "attenuation16\nnhx16\n" : "attenuation8\nnhx8\n") + "dither\n";
  ASSERT_TRUE(python_reference::Run(model, input, &lines)) << "the numpy model did not run";
  ASSERT_EQ(lines.size(), 5u);

  const std::vector<uint8_t> rotation = Bytes(*ByProperty<Texture2D>("orvex_RandomRotation16"));
  const std::vector<uint8_t> halo = Bytes(*GetBuiltinHaloTexture());
  const std::vector<uint8_t> attenuation = Bytes(*GetBuiltinAttenuationTexture());
  const std::vector<uint8_t> nhx = Bytes(*ByProperty<Texture2D>("orvex_NHxRoughness"));
  const std::vector<uint8_t> dither = Bytes(*ByProperty<Texture2D>("_DitherMaskLOD2D"));
  // Sines, powers and logarithms may round one step apart between the two; the rest is exact.
  EXPECT_EQ(Mismatches(Hex(rotation.data(), rotation.size()), lines[0], 1, false), 0);
  EXPECT_EQ(Hex(halo.data(), halo.size()), lines[1]);
  EXPECT_EQ(Mismatches(Hex(attenuation.data(), attenuation.size()), lines[2], 1, wide), 0);
  EXPECT_EQ(Mismatches(Hex(nhx.data(), nhx.size()), lines[3], 1, wide), 0);
  EXPECT_EQ(Hex(dither.data(), dither.size()), lines[4]);

  // The tables' own edge cases: the first draw, the halo's corners and centre, the curve's ends.
  const uint32_t w = 1900727103u ^ (1900727103u >> 19);
  const float angle = static_cast<float>(w & 0x7FFFFF) * (1.0f / 8388608.0f) * 6.2831855f;
  // Maps a cosine from -1..1 onto 0..255 with a half added for rounding. Here the cosine is about
  // -0.86, giving roughly 17.9, and the tolerance of 1 covers the cut to a whole byte.
  EXPECT_NEAR(rotation[0], std::cos(angle) / 2 * 255 + 0.5f * 255 + 0.5f, 1.0f);
  // One byte per texel in rows of 64, so the corners are 0, 63, 4032 and 4095.
  for (int corner : {0, 63, 64 * 63, 64 * 64 - 1}) EXPECT_EQ(halo[corner], 0) << corner;
  // An even width has no single middle texel, so the four around the centre, rows and columns 31
  // and 32, must all be full.
  for (int centre : {64 * 31 + 31, 64 * 31 + 32, 64 * 32 + 31, 64 * 32 + 32}) EXPECT_EQ(halo[centre], 255) << centre;
  if (wide) {
    // The curve starts at the format's maximum, put together here from two bytes, low one first.
    EXPECT_EQ(attenuation[0] | attenuation[1] << 8, 65535);
  } else {
    EXPECT_EQ(attenuation[0], 255);
  }
  EXPECT_FLOAT_EQ(builtin_textures_detail::Attenuation(1.0f), 0.0f);
  // Past the end of the range the curve must stay at zero, neither going negative nor rising
  // again.
  EXPECT_FLOAT_EQ(builtin_textures_detail::Attenuation(1.5f), 0.0f);
}

// Three of the four combinations run; 8-bit lookups together with volume textures are left out.
// The suffixes become WideWith3D, NarrowWithout3D and WideWithout3D, as googletest needs unique
// names made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Caps, BuiltinTexturesTest,
                         ::testing::Values(CapsCase{true, true}, CapsCase{false, false}, CapsCase{true, false}),
                         [](const auto& info) {
                           return std::string(info.param.has16 ? "Wide" : "Narrow") + (info.param.has3D ? "With3D" : "Without3D");
                         });

}  // namespace
