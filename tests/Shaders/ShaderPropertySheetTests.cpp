// Property sheets: kind slices and append-only values, the colour conversions of flagged values, the
// auxiliary vectors of texture properties, the dimension check, the content hash (against a
// MurmurHash2A written apart in Python) and the flattened form (read back with Python's struct).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Shaders/PythonMurmur2A.h"
#include "Shaders/ShaderTestSupport.h"

namespace {

using shader_tests::ColorSpaceScope;
using shader_tests::ID;
using shader_tests::RunAcrossRestart;

struct FakeTexture final : TexturePropertySource {
  int32_t id = 11, unscaledID = 12, dimension = kTexDim2D;
  int32_t dataWidth = 100, dataHeight = 50, glWidth = 128, glHeight = 64;
  int32_t lightmapFormat = 0, colorSpace = 0;
  int32_t GetTextureID() const override { return id; }
  int32_t GetDimension() const override { return dimension; }
  int32_t GetUnscaledTextureID() const override { return unscaledID; }
  int32_t GetDataWidth() const override { return dataWidth; }
  int32_t GetDataHeight() const override { return dataHeight; }
  int32_t GetGLWidth() const override { return glWidth; }
  int32_t GetGLHeight() const override { return glHeight; }
  // Texel sizes follow the GL size, never the data size, so they stay 1/128 and 1/64 even for a
  // write that records 100x50.
  float GetTexelSizeX() const override { return 1.0f / static_cast<float>(glWidth); }
  float GetTexelSizeY() const override { return 1.0f / static_cast<float>(glHeight); }
  int32_t GetLightmapFormat() const override { return lightmapFormat; }
  int32_t GetStoredColorSpace() const override { return colorSpace; }
};

// EXPECT_FLOAT_EQ accepts a difference of up to 4 ULPs. Tests that depend on a smaller difference
// compare with EXPECT_EQ instead.
void ExpectVector(const Vector4f& v, float x, float y, float z, float w, const char* what = "") {
  EXPECT_FLOAT_EQ(v.x, x) << what;
  EXPECT_FLOAT_EQ(v.y, y) << what;
  EXPECT_FLOAT_EQ(v.z, z) << what;
  EXPECT_FLOAT_EQ(v.w, w) << what;
}

// Looks the vector up by name and returns the raw stored value, with no colour conversion undone.
// A missing name fails the test and yields -9 in each component, so the buffer is never read at
// offset -1.
Vector4f VectorOf(const ShaderPropertySheet& sheet, const char* name) {
  const int32_t offset = sheet.FindVector(ID(name));
  EXPECT_GE(offset, 0) << name;
  return offset >= 0 ? sheet.ValueAt<Vector4f>(offset) : Vector4f(-9, -9, -9, -9);
}

// With no properties the flattened form is just six 4-byte kind starts and the 4-byte hash: 24 + 4
// = 28.
TEST(ShaderPropertySheet, AnEmptySheetFindsNothingHashesToZeroAndFlattensTo28Bytes) {
  RunAcrossRestart([] {
    ShaderPropertySheet sheet(kMemMaterial);
    const int32_t name = ID("_Color");
    EXPECT_EQ(sheet.FindFloat(name), -1);
    EXPECT_EQ(sheet.FindVector(name), -1);
    EXPECT_EQ(sheet.FindMatrix(name), -1);
    EXPECT_EQ(sheet.FindTexture(name), -1);
    EXPECT_EQ(sheet.FindBuffer(name), -1);
    EXPECT_FALSE(sheet.HasProperty(name));
    sheet.ComputeHash();
    // Zero is the defined hash of a sheet without properties; the hash seed does not show through.
    // The Python reader further down relies on the same rule.
    EXPECT_EQ(sheet.GetHash(), 0);
    EXPECT_EQ(sheet.GetFlattenedSize(), 28u);
    EXPECT_EQ(sheet.GetRefCount(), 1);
  });
}

// Two orders live side by side: names are grouped by kind and shift when an earlier kind grows,
// while values are appended and keep their offsets. Code may therefore hold on to a value offset,
// but not to a property index.
TEST(ShaderPropertySheet, AFloatAddedLaterTakesTheEndOfItsKindAndNoOffsetMoves) {
  RunAcrossRestart([] {
    ShaderPropertySheet sheet(kMemMaterial);
    sheet.SetVector(ID("_Color"), Vector4f(1, 2, 3, 4), false);
    sheet.SetVector(ID("_Tint"), Vector4f(5, 6, 7, 8), false);
    sheet.SetTextureID(ID("_MainTex"), 9, kTexDim2D);
    const int32_t colorOffset = sheet.FindVector(ID("_Color"));
    const int32_t texOffset = sheet.FindTexture(ID("_MainTex"));
    // The start of kind 1, the vectors, is also the number of floats, so it is 0 until the first
    // float arrives.
    EXPECT_EQ(sheet.GetKindStart(1), 0);
    sheet.SetFloat(ID("_Glossiness"), false, 0.5f);
    EXPECT_EQ(sheet.GetKindStart(1), 1);
    // The new float takes index 0 and pushes the rest up by one: _Color to 1, _Tint to 2, _MainTex
    // to 3.
    EXPECT_EQ(sheet.GetNameAt(0), ID("_Glossiness"));
    EXPECT_EQ(sheet.GetNameAt(1), ID("_Color"));
    EXPECT_EQ(sheet.GetNameAt(3), ID("_MainTex"));
    EXPECT_EQ(sheet.GetPropertyCount(), 4);
    EXPECT_EQ(sheet.FindVector(ID("_Color")), colorOffset);
    EXPECT_EQ(sheet.FindTexture(ID("_MainTex")), texOffset);
    // Two 16-byte vectors and one 28-byte texture entry come first, so the float lands at offset
    // 60 although its name is at index 0.
    EXPECT_EQ(sheet.FindFloat(ID("_Glossiness")), 16 + 16 + 28) << "values stay in the order they were added";
    ExpectVector(VectorOf(sheet, "_Tint"), 5, 6, 7, 8);
  });
}

// Lookups search one kind only, so a name is unique within its kind and not across the sheet. All
// four setters below must add a property rather than overwrite another kind's value.
TEST(ShaderPropertySheet, TheSameNameInTwoKindsIsTwoProperties) {
  RunAcrossRestart([] {
    ShaderPropertySheet sheet(kMemMaterial);
    const int32_t name = ID("_Cutoff");
    sheet.SetFloat(name, false, 0.25f);
    sheet.SetVector(name, Vector4f(1, 1, 1, 1), false);
    EXPECT_EQ(sheet.GetPropertyCount(), 2);
    EXPECT_FLOAT_EQ(sheet.ValueAt<float>(sheet.FindFloat(name)), 0.25f);
    ExpectVector(sheet.ValueAt<Vector4f>(sheet.FindVector(name)), 1, 1, 1, 1);
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i) m.m_Data[i] = static_cast<float>(i);
    sheet.SetMatrix(name, m);
    sheet.SetBuffer(name, 77);
    // A raw comparison of 16 floats, 64 bytes, which also shows that the elements are stored in
    // m_Data order without transposing.
    EXPECT_EQ(std::memcmp(sheet.GetValueBuffer() + sheet.FindMatrix(name), m.m_Data, 64), 0);
    EXPECT_EQ(sheet.ValueAt<int32_t>(sheet.FindBuffer(name)), 77);
    EXPECT_EQ(sheet.GetPropertyCount(), 4);
  });
}

// ValueAt shows the number as stored and GetFloatAt the number converted back, so checking both
// separates the conversion on write from the one on read.
TEST(ShaderPropertySheet, FlaggedValuesConvertOnlyInLinearColourSpace) {
  RunAcrossRestart([] {
    const int32_t name = ID("_Glossiness");
    // Neither 0 nor -1 counts as linear, so a flagged value must be stored bit for bit as written.
    for (int32_t space : {0, -1}) {
      ColorSpaceScope scope(space);
      ShaderPropertySheet sheet(kMemMaterial);
      sheet.SetFloat(name, true, 0.5f);
      EXPECT_EQ(sheet.ValueAt<float>(sheet.FindFloat(name)), 0.5f) << "colour space " << space;
      EXPECT_EQ(sheet.GetFloatAt(0), 0.5f);
    }
    ColorSpaceScope linear(1);
    struct Case {
      float written, stored, readBack;
    };
    // One case for each branch of the curve. 0.5 takes the power segment, ((0.5 + 0.055) /
    // 1.055)^2.4 = 0.214; 1 maps to itself; 2 uses the plain 2.2 power above one; -0.1 takes the
    // straight segment to about -0.0077. The way back clamps at zero, so -0.1 reads as 0 and does
    // not survive the round trip.
    const Case cases[] = {
        {0.5f, 0.21404114f, 0.5f},
        {1.0f, 1.0f, 1.0f},
        {2.0f, std::pow(2.0f, 2.2f), 2.0f},
        {-0.1f, -0.1f / 12.92f, 0.0f},
        {0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
      ShaderPropertySheet sheet(kMemMaterial);
      sheet.SetFloat(name, true, c.written);
      EXPECT_NEAR(sheet.ValueAt<float>(sheet.FindFloat(name)), c.stored, 1e-6f) << c.written;
      // The tolerance is wider than for the stored value because the number has passed through
      // both curves.
      EXPECT_NEAR(sheet.GetFloatAt(0), c.readBack, 2e-5f) << c.written;
    }
    // Without the flag the value stays exact even while the colour space is linear.
    ShaderPropertySheet unflagged(kMemMaterial);
    unflagged.SetFloat(name, false, 0.5f);
    EXPECT_EQ(unflagged.GetFloatAt(0), 0.5f);
  });
}

// The flag belongs to the property, not to the single write: passing true adds it, and passing
// false later neither removes it nor skips the conversion.
TEST(ShaderPropertySheet, TheGammaFlagOnceSetStaysAndKeepsConverting) {
  RunAcrossRestart([] {
    ColorSpaceScope linear(1);
    ShaderPropertySheet sheet(kMemMaterial);
    const int32_t name = ID("_Emission");
    sheet.SetFloat(name, false, 0.5f);
    // Offset 0 can be read directly because this float is the only value in the sheet, and later
    // writes to the same name reuse its slot.
    EXPECT_EQ(sheet.ValueAt<float>(0), 0.5f);
    sheet.SetFloat(name, true, 0.5f);
    EXPECT_EQ(sheet.GetFlagsAt(0) & kShaderPropGammaFlag, kShaderPropGammaFlag);
    sheet.SetFloat(name, false, 0.5f);
    EXPECT_EQ(sheet.GetFlagsAt(0) & kShaderPropGammaFlag, kShaderPropGammaFlag);
    // The last write passed false with 0.5, yet the stored value is the converted one, since the
    // flag set earlier decides.
    EXPECT_NEAR(sheet.ValueAt<float>(0), 0.21404114f, 1e-6f);
  });
}

TEST(ShaderPropertySheet, AFlaggedColourKeepsItsAlphaAndComponentsConvert) {
  RunAcrossRestart([] {
    ColorSpaceScope linear(1);
    ShaderPropertySheet sheet(kMemMaterial);
    sheet.SetVector(ID("_Color"), Vector4f(0.5f, 0.5f, 0.5f, 0.5f), true);
    const Vector4f stored = VectorOf(sheet, "_Color");
    EXPECT_NEAR(stored.x, 0.21404114f, 1e-6f);
    EXPECT_NEAR(stored.z, 0.21404114f, 1e-6f);
    // A whole-vector write treats w as alpha and leaves it alone, hence the exact comparison here
    // and in the read back.
    EXPECT_EQ(stored.w, 0.5f);
    const Vector4f back = sheet.GetVectorAt(0);
    EXPECT_NEAR(back.x, 0.5f, 2e-5f);
    EXPECT_EQ(back.w, 0.5f);

    // _Rim does not exist yet, so the call first creates it from the default vector and then
    // replaces component 1. The default's y of 1 would have stayed 1 after conversion; the 0.214
    // found there comes from the written 0.5.
    sheet.SetVectorComponent(ID("_Rim"), 1, Vector4f(0.5f, 1, 0, 0.5f), true, 0.5f);
    const Vector4f rim = VectorOf(sheet, "_Rim");
    EXPECT_NEAR(rim.x, 0.21404114f, 1e-6f) << "the default is converted as it is stored";
    EXPECT_NEAR(rim.y, 0.21404114f, 1e-6f);
    EXPECT_EQ(rim.w, 0.5f);
    // Component 3 is converted here, unlike the w of a whole-vector write. The false argument
    // makes no difference because _Rim was flagged when it was created.
    sheet.SetVectorComponent(ID("_Rim"), 3, Vector4f(0, 0, 0, 0), false, 0.5f);
    EXPECT_NEAR(VectorOf(sheet, "_Rim").w, 0.21404114f, 1e-6f) << "a flagged property converts the component written";
  });
}

// The texture entry stores the value offsets of its auxiliary vectors. That works only because the
// vectors are added first and value offsets do not move afterwards.
TEST(ShaderPropertySheet, TexturePropertiesCarryTheirAuxiliaryVectorsBeforeThem) {
  RunAcrossRestart([] {
    ShaderPropertySheet sheet(kMemShader);
    const int32_t mainTex = ID("_MainTex");
    // An "_ST" vector already present is reused, flagged auxiliary and reset.
    sheet.SetVector(ID("_MainTex_ST"), Vector4f(7, 7, 7, 7), false);
    const TexturePropertyDefault declared{kTexDim2D, "bump"};
    sheet.AddTextureProperty(mainTex, &declared);
    // The existing _ST vector is reused, so the four properties are _ST, _TexelSize, _HDR and the
    // texture itself; a duplicate _ST would make five.
    EXPECT_EQ(sheet.GetPropertyCount(), 4);
    // Index 0 is _MainTex_ST, the first vector in a sheet without floats. The flags must equal the
    // auxiliary bit alone.
    EXPECT_EQ(sheet.GetFlagsAt(0), kShaderPropAuxiliaryFlag);
    // The earlier 7s are gone: declaring the texture puts scale back to 1 and offset back to 0.
    ExpectVector(VectorOf(sheet, "_MainTex_ST"), 1, 1, 0, 0);
    ExpectVector(VectorOf(sheet, "_MainTex_TexelSize"), 1, 1, 1, 1);
    ExpectVector(VectorOf(sheet, "_MainTex_HDR"), 1, 0.01f, 0, 0);
    const TexturePropertyEntry& entry = *sheet.GetTextureEntry(sheet.FindTexture(mainTex));
    EXPECT_EQ(entry.textureID, 0);
    EXPECT_EQ(entry.declaredDimension, kTexDim2D);
    EXPECT_EQ(entry.defaultTextureName, static_cast<int32_t>(0xC0000007u));
    EXPECT_EQ(entry.stOffset, sheet.FindVector(ID("_MainTex_ST")));
    EXPECT_EQ(entry.hdrOffset, sheet.FindVector(ID("_MainTex_HDR")));
    EXPECT_GT(sheet.FindTexture(mainTex), entry.hdrOffset);
  });
}

// Scale snaps to 1 only if both of its components are close to 1, and offset to 0 only if both are
// close to 0. The two pairs are judged separately.
TEST(ShaderPropertySheet, ScaleAndOffsetSnapOnlyAsPairs) {
  RunAcrossRestart([] {
    struct Case {
      Vector2f scale, offset;
      Vector4f stored;
    };
    // In the second case 1.0000005 is kept because its partner is 1.5, and in the third 0.0000005
    // is kept because its partner is 0.2. In the last case both offsets are tiny, one of them
    // negative, and both become 0.
    const Case cases[] = {
        {{1.0000005f, 1.0f}, {0.0f, 0.0f}, {1, 1, 0, 0}},
        {{1.0000005f, 1.5f}, {0.0f, 0.0f}, {1.0000005f, 1.5f, 0, 0}},
        {{2.0f, 2.0f}, {0.0000005f, 0.2f}, {2, 2, 0.0000005f, 0.2f}},
        {{2.0f, 2.0f}, {0.0000005f, -0.0000005f}, {2, 2, 0, 0}},
    };
    for (const Case& c : cases) {
      ShaderPropertySheet sheet(kMemMaterial);
      sheet.SetTextureScaleOffset(ID("_MainTex"), c.scale, c.offset);
      const Vector4f st = VectorOf(sheet, "_MainTex_ST");
      // Exact comparison is needed here: 1.0000005f is only 4 ULPs from 1, so ExpectVector would
      // accept either and miss a wrong snap.
      EXPECT_EQ(st.x, c.stored.x);
      EXPECT_EQ(st.y, c.stored.y);
      EXPECT_EQ(st.z, c.stored.z);
      EXPECT_EQ(st.w, c.stored.w);
      const TexturePropertyEntry& entry = *sheet.GetTextureEntry(sheet.FindTexture(ID("_MainTex")));
      ExpectVector(sheet.GetScaleOffsetAt(entry.stOffset), st.x, st.y, st.z, st.w);
    }
    ShaderPropertySheet sheet(kMemMaterial);
    // Offset -1 is what an entry holds when it has no _ST vector, and it reads as the identity:
    // scale 1, offset 0.
    ExpectVector(sheet.GetScaleOffsetAt(-1), 1, 1, 0, 0);
  });
}

// A texture set by ID starts as a bare entry. Each later kind of write adds just the vectors it
// fills: SetTexture adds texel size and HDR, and the scale and offset setter adds _ST.
TEST(ShaderPropertySheet, ARawTextureIDGetsItsAuxiliaryVectorsFromLaterWrites) {
  RunAcrossRestart([] {
    ShaderPropertySheet sheet(kMemMaterial);
    const int32_t name = ID("_LightTex");
    sheet.SetTextureID(name, 5, kTexDim3D);
    EXPECT_EQ(sheet.GetPropertyCount(), 1);
    {
      // The entry is looked up again after each write and its reference kept in a short scope,
      // since adding vectors can grow the storage the reference points into.
      const TexturePropertyEntry& entry = *sheet.GetTextureEntry(sheet.FindTexture(name));
      EXPECT_EQ(entry.textureID, 5);
      EXPECT_EQ(entry.dimension, kTexDim3D);
      // A property created by a write has no declaration, so it accepts any dimension.
      EXPECT_EQ(entry.declaredDimension, kTexDimAny);
      EXPECT_EQ(entry.stOffset, -1);
      EXPECT_EQ(entry.texelSizeOffset, -1);
      EXPECT_EQ(entry.hdrOffset, -1);
    }
    FakeTexture texture;
    sheet.SetTexture(name, &texture);
    {
      const TexturePropertyEntry& entry = *sheet.GetTextureEntry(sheet.FindTexture(name));
      EXPECT_EQ(entry.textureID, 11);
      EXPECT_EQ(entry.texelSizeOffset, sheet.FindVector(ID("_LightTex_TexelSize")));
      EXPECT_EQ(entry.hdrOffset, sheet.FindVector(ID("_LightTex_HDR")));
      // Assigning a texture does not create _ST; the entry still reads as the identity until a
      // scale is written.
      EXPECT_EQ(entry.stOffset, -1);
    }
    // The layout is 1/width, 1/height, width, height.
    ExpectVector(VectorOf(sheet, "_LightTex_TexelSize"), 1 / 128.0f, 1 / 64.0f, 128, 64);
    sheet.SetTextureScaleOffset(name, Vector2f(2, 3), Vector2f(0.5f, 0.25f));
    const TexturePropertyEntry& entry = *sheet.GetTextureEntry(sheet.FindTexture(name));
    EXPECT_EQ(entry.stOffset, sheet.FindVector(ID("_LightTex_ST")));
    ExpectVector(sheet.GetScaleOffsetAt(entry.stOffset), 2, 3, 0.5f, 0.25f);
  });
}

TEST(ShaderPropertySheet, TextureWritesFillTexelSizeAndDecodeValues) {
  RunAcrossRestart([] {
    FakeTexture texture;
    texture.lightmapFormat = 2;
    texture.colorSpace = 1;
    ShaderPropertySheet sheet(kMemMaterial);
    const int32_t name = ID("_MainTex");
    sheet.SetUnscaledTextureWithScaleOffset(name, &texture, Vector2f(1, 1), Vector2f(0, 0));
    EXPECT_EQ(sheet.GetTextureEntry(sheet.FindTexture(name))->textureID, 12) << "the source-size copy";
    // The unscaled write mixes two sources: z and w are the data size 100x50, while x and y remain
    // the texel sizes of the 128x64 GL texture.
    ExpectVector(VectorOf(sheet, "_MainTex_TexelSize"), 1 / 128.0f, 1 / 64.0f, 100, 50);
    ExpectVector(VectorOf(sheet, "_MainTex_HDR"), 5, 1, 0, 0, "gamma space decodes as gamma");
    {
      // Decode values are worked out when the texture is written, so the same texture has to be
      // assigned again for the colour space to take effect.
      ColorSpaceScope linear(1);
      sheet.SetTextureWithScaleOffset(name, &texture, Vector2f(2, 2), Vector2f(0, 0));
      // 34.493244 is 5 raised to 2.2, the linear counterpart of the 5 stored in gamma space.
      ExpectVector(VectorOf(sheet, "_MainTex_HDR"), 34.493244f, 2.2f, 0, 0);
      ExpectVector(VectorOf(sheet, "_MainTex_TexelSize"), 1 / 128.0f, 1 / 64.0f, 128, 64);
      ExpectVector(VectorOf(sheet, "_MainTex_ST"), 2, 2, 0, 0);
    }
    // A null texture resets the ID to 0 and the texel size to all ones, but leaves _ST alone.
    sheet.SetTexture(name, nullptr);
    EXPECT_EQ(sheet.GetTextureEntry(sheet.FindTexture(name))->textureID, 0);
    ExpectVector(VectorOf(sheet, "_MainTex_TexelSize"), 1, 1, 1, 1);
    ExpectVector(VectorOf(sheet, "_MainTex_ST"), 2, 2, 0, 0, "clearing the texture keeps its scale");
    // This setter has no texture object to ask, so the caller supplies size and texel size, and
    // the dimension is always 2D.
    sheet.SetTexture2DFromID(name, 40, 256, 512, 1 / 256.0f, 1 / 512.0f);
    EXPECT_EQ(sheet.GetTextureEntry(sheet.FindTexture(name))->dimension, kTexDim2D);
    ExpectVector(VectorOf(sheet, "_MainTex_TexelSize"), 1 / 256.0f, 1 / 512.0f, 256, 512);
  });
}

// The dimension check only reports. The assignment still goes through, so callers cannot take a
// logged error to mean that the old texture is still bound.
TEST(ShaderPropertySheet, AMismatchedDimensionIsReportedAndStored) {
  RunAcrossRestart([] {
    ShaderPropertySheet sheet(kMemMaterial);
    const TexturePropertyDefault declared{kTexDim2D, "white"};
    const int32_t name = ID("_MainTex");
    sheet.AddTextureProperty(name, &declared);
    FakeTexture volume;
    volume.dimension = kTexDim3D;
    LogCapture log;
    sheet.SetTexture(name, &volume);
    EXPECT_NE(log.All().find("Error assigning 3D texture to 2D texture property '_MainTex': Dimensions must match"),
              std::string::npos)
        << log.All();
    EXPECT_EQ(sheet.GetTextureEntry(sheet.FindTexture(name))->textureID, 11);
    const size_t before = log.Entries().size();
    sheet.SetTexture(name, nullptr);
    // _Any was never declared, so its declared dimension matches a cube as well as anything else.
    sheet.SetTextureID(ID("_Any"), 3, kTexDimCube);
    EXPECT_EQ(log.Entries().size(), before) << "clearing, and any dimension, never report";
  });
}

// The colour space is passed in as an argument here, so the function can be tested without a sheet
// or a ColorSpaceScope.
TEST(ShaderPropertySheet, DecodeValuesByEncodingKind) {
  struct Case {
    int32_t kind;
    bool linear;
    Vector4f v;
  };
  // The linear multipliers are the gamma ones raised to 2.2: 2 becomes 4.594794 and 5 becomes
  // 34.493244. Kinds 0 and 3 give the neutral multiplier 1, and kind 4 is the only case with a z
  // of -1.
  const Case cases[] = {{1, false, {2, 0.01f, 0, 0}},      {7, true, {4.594794f, 0.01f, 0, 0}},
                        {2, false, {5, 1, 0, 0}},          {5, true, {34.493244f, 2.2f, 0, 0}},
                        {4, true, {2, 0.01f, -1, 0}},      {0, true, {1, 0.01f, 0, 0}},
                        {3, false, {1, 0.01f, 0, 0}}};
  for (const Case& c : cases) {
    const Vector4f v = GetTextureDecodeValues(c.kind, c.linear);
    ExpectVector(v, c.v.x, c.v.y, c.v.z, c.v.w, std::to_string(c.kind).c_str());
  }
}

TEST(ShaderPropertySheet, CopiesAndClearsKeepTheirOwnLabels) {
  RunAcrossRestart([] {
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetFloat(ID("_A"), false, 1);
    sheet.AddTextureProperty(ID("_T"), nullptr);
    sheet.ComputeHash();
    ShaderPropertySheet copy(kMemMaterial, sheet);
    // The hash travels with the copy. It is compared before copy.ComputeHash() runs, so it cannot
    // have been recomputed by the test.
    EXPECT_EQ(copy.GetHash(), sheet.GetHash());
    EXPECT_EQ(copy.GetPropertyCount(), sheet.GetPropertyCount());
    copy.ComputeHash();
    EXPECT_EQ(copy.GetHash(), sheet.GetHash()) << "equal property sets hash equally";
    copy.SetFloat(ID("_A"), false, 2);
    copy.ComputeHash();
    // A changed value reaches the hash only through ComputeHash, which is why it is called again
    // after SetFloat.
    EXPECT_NE(copy.GetHash(), sheet.GetHash());
    copy.Clear(true);
    EXPECT_EQ(copy.GetPropertyCount(), 0);
    EXPECT_EQ(copy.GetHash(), 0);
    copy.CopyFrom(sheet);
    // Equal offsets matter beyond lookup: texture entries hold offsets to their auxiliary vectors,
    // which stay valid in the copy only if the layout is identical.
    EXPECT_EQ(copy.FindTexture(ID("_T")), sheet.FindTexture(ID("_T")));
    copy.Clear(false);
    EXPECT_EQ(copy.GetValueBufferSize(), 0u);
  });
}

TEST(ShaderPropertySheet, AFlattenedViewReadsLikeItsSheetAndNeverFreesTheBlock) {
  RunAcrossRestart([] {
    ShaderPropertySheet sheet(kMemMaterial);
    sheet.SetFloat(ID("_A"), false, 1.5f);
    sheet.SetVector(ID("_C"), Vector4f(1, 2, 3, 4), false);
    sheet.AddTextureProperty(ID("_T"), nullptr);
    sheet.SetBuffer(ID("_B"), 9);
    sheet.ComputeHash();
    // Allocated as 32-bit words, rounded up, so that the block is aligned for the integers and
    // floats a view reads from it. A size of 29 bytes would need 8 words.
    std::vector<uint32_t> block((sheet.GetFlattenedSize() + 3) / 4);
    sheet.Flatten(block.data());
    {
      // The view is created on the heap because it is reference counted. It starts with one
      // reference, so the single Release below destroys it while the block is still in use.
      auto* view = NewObjectWithLabel<ShaderPropertySheet>(kMemMaterial, __FILE__, __LINE__, kMemMaterial);
      view->InitFromFlattened(block.data(), sheet.GetFlattenedSize());
      EXPECT_EQ(view->GetHash(), sheet.GetHash());
      // The list covers each kind stored above, one auxiliary vector and one absent name. Asking
      // all four lookups for every name also compares the -1 results.
      for (const char* name : {"_A", "_C", "_T", "_B", "_T_ST", "_Missing"}) {
        EXPECT_EQ(view->FindFloat(ID(name)), sheet.FindFloat(ID(name))) << name;
        EXPECT_EQ(view->FindVector(ID(name)), sheet.FindVector(ID(name))) << name;
        EXPECT_EQ(view->FindTexture(ID(name)), sheet.FindTexture(ID(name))) << name;
        EXPECT_EQ(view->FindBuffer(ID(name)), sheet.FindBuffer(ID(name))) << name;
      }
      ASSERT_EQ(view->GetValueBufferSize(), sheet.GetValueBufferSize());
      EXPECT_EQ(std::memcmp(view->GetValueBuffer(), sheet.GetValueBuffer(), sheet.GetValueBufferSize()), 0);
      ShaderPropertySheet copy(kMemMaterial);
      copy.CopyFrom(*view);
      copy.SetFloat(ID("_New"), false, 3);  // grows its own storage, not the block
      ThreadSharedObject::Release(view, kMemMaterial);
    }
    // A second view over the same memory is the proof that destroying the first did not free or
    // alter it.
    ShaderPropertySheet again(kMemMaterial);
    again.InitFromFlattened(block.data(), sheet.GetFlattenedSize());
    EXPECT_FLOAT_EQ(again.ValueAt<float>(again.FindFloat(ID("_A"))), 1.5f) << "the block outlived the first view";
  });
}

// The flattened layout and the chained hash, checked by code that shares nothing with ours.
TEST(ShaderPropertySheet, PythonReadsTheFlattenedSheetAndRecomputesItsHash) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  shader_tests::RestartShaderSystem();
  // Linear space makes the flagged vectors go into the block converted, so hash and layout are
  // checked on the stored values.
  ColorSpaceScope linear(1);
  std::string input;
  // Six sheets with 0 to 5 properties, one input line each, so the empty sheet and several flag
  // paddings are covered.
  for (int properties = 0; properties < 6; ++properties) {
    ShaderPropertySheet sheet(kMemMaterial);
    for (int i = 0; i < properties; ++i) {
      const std::string name = "_P" + std::to_string(i);
      switch (i % 4) {
        case 0: sheet.SetFloat(ID(name.c_str()), i == 4, 0.25f * static_cast<float>(i)); break;
        case 1: sheet.SetVector(ID(name.c_str()), Vector4f(1, 2, 3, static_cast<float>(i)), true); break;
        case 2: sheet.AddTextureProperty(ID(name.c_str()), nullptr); break;
        default: sheet.SetBuffer(ID(name.c_str()), i * 100); break;
      }
    }
    sheet.ComputeHash();
    std::vector<unsigned char> block(sheet.GetFlattenedSize());
    sheet.Flatten(block.data());
    // Index 0 is a float only if the float slice is not empty. Otherwise -1 is sent and the script
    // skips its value check.
    const int32_t firstFloat = sheet.GetKindStart(1) > 0 ? sheet.FindFloat(sheet.GetNameAt(0)) : -1;
    const float floatValue = firstFloat >= 0 ? sheet.ValueAt<float>(firstFloat) : 0.0f;
    char line[96];
    // Nine significant digits are enough to restore a float32 exactly, which the script needs
    // because it compares the repacked bytes.
    std::snprintf(line, sizeof(line), " %d %u %d %.9g\n", sheet.GetPropertyCount(),
                  static_cast<uint32_t>(sheet.GetHash()), firstFloat, floatValue);
    input += python_reference::ToHex(block.data(), block.size()) + line;
  }
  // The script expects six kind starts, the last being the count n, then n names, n offsets, n
  // flag bytes padded to a multiple of four, the values and the hash. With n = 6 the values start
  // at 24 + 48 + 8 = 80. Names, offsets, flags and values are hashed in that order, each with the
  // previous result as seed, and the flag padding is left out of the hash.
  const std::string script = std::string(kPythonMurmur2A) + R"PY(
for line in sys.stdin:
    hexed, count, hashed, float_offset, float_value = line.split()
    block = bytes.fromhex(hexed)
    kinds = struct.unpack_from('<6i', block, 0)
    n = kinds[5]
    assert kinds[0] == 0 and n == int(count), kinds
    assert list(kinds) == sorted(kinds), kinds
    names = block[24:24 + 4 * n]
    offsets = block[24 + 4 * n:24 + 8 * n]
    flags = block[24 + 8 * n:24 + 9 * n]
    values_at = 24 + 8 * n + ((n + 3) & ~3)
    values = block[values_at:len(block) - 4]
    assert len(block) == 28 + 8 * n + ((n + 3) & ~3) + len(values)
    (stored,) = struct.unpack_from('<I', block, len(block) - 4)
    expected = 0
    if n:
        expected = murmur2a(names, 0x9747b28c)
        expected = murmur2a(offsets, expected)
        expected = murmur2a(flags, expected)
        expected = murmur2a(values, expected)
    assert stored == expected == int(hashed), (stored, expected, hashed)
    for (offset,) in struct.iter_unpack('<i', offsets):
        assert 0 <= offset < len(values), offset
    if int(float_offset) >= 0:
        (value,) = struct.unpack_from('<f', values, int(float_offset))
        assert struct.pack('<f', value) == struct.pack('<f', float(float_value)), (value, float_value)
    print('ok', n)
)PY";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, input, &lines)) << "the Python reader disagreed";
  ASSERT_EQ(lines.size(), 6u);
  // The last sheet has floats _P0 and _P4, vector _P1, texture _P2 with its three vectors, and
  // buffer _P3: 2 + 1 + 4 + 1 = 8.
  EXPECT_EQ(lines[5], "ok 8") << "five properties, the texture's three auxiliary vectors among them";
}

// Both curves against numpy's float32 arithmetic on 10,000 values, within one unit in the last place.
TEST(ShaderPropertySheet, ColourCurvesMatchNumpyFloat32WithinOneUlp) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // Special values come first: both zeros, the thresholds where the curves change formula,
  // negatives, and a very small and a very large number.
  std::vector<float> values = {0.0f, -0.0f, 1.0f, 0.04045f, 0.0031308f, -0.1f, -1.0f, 2.0f, 1e-8f, 1e30f};
  // Eight neighbouring floats on each side of every threshold catch a comparison that picks the
  // wrong branch, which random values would hardly ever hit.
  for (float pivot : {0.04045f, 0.0031308f, 1.0f, 0.0f}) {
    float up = pivot, down = pivot;
    for (int i = 0; i < 8; ++i) {
      up = std::nextafter(up, 10.0f);
      down = std::nextafter(down, -10.0f);
      values.push_back(up);
      values.push_back(down);
    }
  }
  // The fixed seed makes each run test the same numbers; unsigned overflow wraps by definition.
  uint32_t state = 12345;
  while (values.size() < 10000) {
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly. Dividing by 2^24 gives 0 up to but not including 1,
    // and scaling moves that to -1 up to 3, which reaches the negative, middle and above-one
    // branches.
    values.push_back(static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 4.0f - 1.0f);
  }
  std::string input;
  char line[64];
  for (float v : values) {
    uint32_t in, g2l, l2g;
    const float a = GammaToLinearSpace(v), b = LinearToGammaSpace(v);
    // Inputs and results travel as bit patterns, so decimal printing cannot add an error of its
    // own and -0 keeps its sign.
    std::memcpy(&in, &v, 4);
    std::memcpy(&g2l, &a, 4);
    std::memcpy(&l2g, &b, 4);
    std::snprintf(line, sizeof(line), "%08x %08x %08x\n", in, g2l, l2g);
    input += line;
  }
  // The ulps helper turns float bits into integers that grow with the value, negating the
  // magnitude of negative numbers. Neighbouring floats then differ by 1, and -0 and +0 count as
  // equal.
  const std::string script = R"PY(
import sys
import numpy as np
f = np.float32
# numpy's vectorised float32 power is several ulps off in places; the power here is the float32 rounding
# of the exact power of the float32 operands, every other step float32 arithmetic.
def powf(x, y):
    return np.power(x.astype(np.float64), np.float64(f(y))).astype(np.float32)
rows = [l.split() for l in sys.stdin.read().splitlines()]
bits = np.array([[int(x, 16) for x in r] for r in rows], dtype=np.uint32)
v = bits[:, 0].view(np.float32)
with np.errstate(all='ignore'):
    g2l = np.where(v <= f(0.04045), v / f(12.92),
          np.where(v < f(1), powf((v + f(0.055)) / f(1.055), 2.4),
          np.where(v == f(1), f(1), powf(v, 2.2)))).astype(np.float32)
    l2g = np.where(v <= f(0), f(0),
          np.where(v <= f(0.0031308), v * f(12.92),
          np.where(v < f(1), f(1.055) * powf(v, 0.4166667) - f(0.055),
          np.where(v == f(1), f(1), powf(v, 0.45454547))))).astype(np.float32)
def ulps(ours, theirs):
    a = ours.view(np.int32).astype(np.int64)
    b = theirs.view(np.int32).astype(np.int64)
    a = np.where(a < 0, -(a & 0x7FFFFFFF), a)
    b = np.where(b < 0, -(b & 0x7FFFFFFF), b)
    return np.abs(a - b)
d1 = ulps(bits[:, 1], g2l)
d2 = ulps(bits[:, 2], l2g)
print(len(v), int(d1.max()), int(d2.max()))
)PY";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, input, &lines));
  ASSERT_EQ(lines.size(), 1u);
  int count = 0, worstG2L = -1, worstL2G = -1;
  ASSERT_EQ(std::sscanf(lines[0].c_str(), "%d %d %d", &count, &worstG2L, &worstL2G), 3) << lines[0];
  // The script reports how many rows it read, so truncated input cannot pass as a good match.
  EXPECT_EQ(count, 10000);
  EXPECT_LE(worstG2L, 1) << "gamma to linear";
  EXPECT_LE(worstL2G, 1) << "linear to gamma";
}

}  // namespace
