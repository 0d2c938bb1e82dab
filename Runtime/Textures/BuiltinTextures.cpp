/*
 * Builds the small procedural textures that shaders fall back on and hands them to the device.
 * InitializeBuiltinTextures runs the creators; each makes a texture object, fills its texels
 * through a generator function and records the instance ID under its slot. Later lookups go from
 * slot to ID to object, so no texture pointer is kept here. Default texture IDs per dimension and
 * the device's named texture properties are filled from the finished textures, which is why
 * creation comes first. CleanupBuiltinTextures destroys the objects and puts the shared state
 * back, after which creation can run again.
 */
#include "Runtime/Textures/BuiltinTextures.h"

#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/TextureProperties.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"

namespace {

// Kept out of scene saving and asset unloading.
constexpr int kBuiltinHideFlags = 61;
constexpr int kCreationMode = 4;
constexpr float kTwoPi = 6.2831855f;

// Indexes both kNames and gInstanceIDs, so a new slot goes before kSlotCount and needs its name at
// the same position in kNames.
enum BuiltinSlot {
  kNormalMap,
  kWhite,
  kBlack,
  kRandomRotation,
  kRed,
  kGrey,
  kGrayscaleRamp,
  kHalo,
  kAttenuation,
  kBlackCube,
  kDefault2D,
  kDefault3D,
  kDefaultCube,
  kDitherMask2D,
  kDitherMask3D,
  kNHxRoughness,
  kSlotCount
};

const char* const kNames[kSlotCount] = {
    "OrvexNormalMap", "OrvexWhite",       "OrvexBlack",        "OrvexRandomRotation", "OrvexRed",        "OrvexGrey",
    "OrvexGrayscaleRamp", "OrvexHalo",    "OrvexAttenuation",  "OrvexBlackCube",      "OrvexDefault2D",  "OrvexDefault3D",
    "OrvexDefaultCube", "OrvexDitherMask2D", "OrvexDitherMask3D", "OrvexNHxRoughness",
};

// Zero means the slot has no texture: not created yet, creation failed, or cleaned up.
int32_t gInstanceIDs[kSlotCount] = {};
// Set before the first texture is made, so a slot whose creation failed is not tried again until a
// clean-up.
bool gCreated = false;
// Indexed by texture dimension, 0 to 5; entry 5 stands for "any".
BuiltinTexEnv gDefaultTexEnvs[6];

// The rotation noise's generator state, seeded from 0 with the usual multiplier; a clean-up seeds it
// again so that every creation makes the same noise.
constexpr uint32_t kRandomSeed[4] = {0u, 1u, 1812433254u, 1900727103u};
// Advances once per texel, so the noise depends on the order in which texels are generated.
uint32_t gRandomState[4] = {kRandomSeed[0], kRandomSeed[1], kRandomSeed[2], kRandomSeed[3]};

// Clamps before the cast, because converting an out-of-range float to an integer is undefined.
// Rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
uint8_t ToByte(float v) {
  if (v < 0.0f) return 0;
  if (v > 1.0f) return 255;
  return static_cast<uint8_t>(static_cast<int>(v * 255.0f + 0.5f));
}

// Receives the texture, the texel, its column and row and the sides.
using Generator2D = void (*)(Texture2D& texture, uint8_t* texel, int x, int y, int width, int height);
using Generator3D = void (*)(uint8_t* texel, int x, int y, int z, int width, int height, int depth);
using GeneratorCube = void (*)(uint8_t* texel, float dx, float dy, float dz);

// The colour is a template argument, so each colour is a plain function that fits the generator
// pointer type without carrying data.
template <uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void Constant2D(Texture2D&, uint8_t* texel, int, int, int, int) {
  texel[0] = R, texel[1] = G, texel[2] = B, texel[3] = A;
}
template <uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void Constant3D(uint8_t* texel, int, int, int, int, int, int) {
  texel[0] = R, texel[1] = G, texel[2] = B, texel[3] = A;
}
template <uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void ConstantCube(uint8_t* texel, float, float, float) {
  texel[0] = R, texel[1] = G, texel[2] = B, texel[3] = A;
}

void RandomRotation(Texture2D&, uint8_t* texel, int, int, int, int) {
  builtin_textures_detail::RandomRotationTexel(gRandomState, texel);
}

// The column is the value itself, which needs a width of at most 256: column 255 gives 255, while
// column 256 would wrap to 0.
void GrayscaleRamp(Texture2D&, uint8_t* texel, int x, int, int, int) {
  texel[0] = texel[1] = texel[2] = texel[3] = static_cast<uint8_t>(x);
}

void Halo(Texture2D&, uint8_t* texel, int x, int y, int width, int height) {
  *texel = builtin_textures_detail::HaloTexel(x, y, width, height);
}

// Expects v within 0 to 1 and does not clamp: 1 gives floor(65535.5) = 65535, the largest value
// that fits. The copy writes the machine's byte order and asks no alignment of texel.
void Store16(uint8_t* texel, float v) {
  const uint16_t value = static_cast<uint16_t>(std::floor(v * 65535.0f + 0.5f));
  std::memcpy(texel, &value, sizeof(value));
}
void Store8(uint8_t* texel, float v) { *texel = static_cast<uint8_t>(std::floor(v * 255.0f + 0.5f)); }

// Divides by the width, not width - 1, so t stops at 1023/1024 in the last of 1024 columns. The
// curve is about 0.0001 there, stored as 7 in 16 bits but as 0 by the 8-bit variant.
void Attenuation16(Texture2D&, uint8_t* texel, int x, int, int width, int) {
  Store16(texel, builtin_textures_detail::Attenuation(static_cast<float>(x) / static_cast<float>(width)));
}
void Attenuation8(Texture2D&, uint8_t* texel, int x, int, int width, int) {
  Store8(texel, builtin_textures_detail::Attenuation(static_cast<float>(x) / static_cast<float>(width)));
}
void NHxRoughness16(Texture2D&, uint8_t* texel, int x, int y, int width, int height) {
  Store16(texel, builtin_textures_detail::NHxRoughness(x, y, width, height));
}
void NHxRoughness8(Texture2D&, uint8_t* texel, int x, int y, int width, int height) {
  Store8(texel, builtin_textures_detail::NHxRoughness(x, y, width, height));
}

// Allocated, constructed, registered, reset and after-loaded as a script's new texture is.
template <class T>
T* NewTexture() {
  auto* texture = static_cast<T*>(ProduceObject(T::kStaticClassID, 0, kMemBaseObject, CreationMode::Register));
  if (texture == nullptr) return nullptr;
  texture->Reset();
  texture->AfterLoad(kCreationMode);
  texture->SetHideFlags(kBuiltinHideFlags);
  return texture;
}

// Clamping keeps a filtered lookup at one edge from blending in texels of the opposite edge, which
// matters for ramps whose two ends differ.
void SetWrapClamp(Texture& texture) {
  texture.GetSettings().m_WrapMode = kTexWrapClamp;
  texture.ApplySettings();
}

// Returns null on failure and leaves the slot's ID at 0, so later lookups also give null.
Texture2D* CreateBuiltinTexture2D(BuiltinSlot slot, int width, int height, int format, Generator2D generator,
                                  int colorSpace, bool mipChain) {
  Texture2D* texture = NewTexture<Texture2D>();
  if (texture == nullptr) return nullptr;
  if (!texture->InitTexture(width, height, format, mipChain ? uint32_t{kTexture2DMipChain} : 0u, 1, -1, nullptr)) {
    DestroySingleObject(texture);
    return nullptr;
  }
  texture->SetStoredColorSpaceNoApply(colorSpace);
  texture->SetName(kNames[slot]);
  texture->GetSettings().m_Aniso = 0;
  // The write pointer is fetched after this call, so the texels go into the data the texture holds
  // from here on.
  texture->UnshareData();
  uint8_t* texel = texture->GetTexData()->GetData().data();
  // The loop walks the store as tightly packed rows, one whole pixel per step, so the format must
  // be uncompressed.
  const int step = GetTextureFormatBytesPerPixel(format);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, texel += step) generator(*texture, texel, x, y, width, height);
  // The loop wrote width x height texels, the top level only; with a mip chain the smaller levels
  // still have to be made from it.
  if (mipChain)
    texture->UpdateImageData();
  else
    texture->UpdateImageDataDontTouchMipmap();
  // Recorded last, so a lookup by slot can't reach a half-built texture.
  gInstanceIDs[slot] = texture->GetInstanceID();
  return texture;
}

// The direction of texel (column, row) of a face in store order (+x, -x, +y, -y, +z, -z), as cube
// sampling addresses it.
void FaceDirection(int face, float s, float t, float& dx, float& dy, float& dz) {
  // s and t run from -1 to 1 across the face, and t grows downwards. The result is not normalised:
  // its main axis is 1 or -1. On face 4, s = 0.5 and t = -0.5 give (0.5, 0.5, 1).
  switch (face) {
    case 0: dx = 1, dy = -t, dz = -s; break;
    case 1: dx = -1, dy = -t, dz = s; break;
    case 2: dx = s, dy = 1, dz = t; break;
    case 3: dx = s, dy = -1, dz = -t; break;
    case 4: dx = s, dy = -t, dz = 1; break;
    default: dx = -s, dy = -t, dz = -1; break;
  }
}

Cubemap* CreateBuiltinCubemap(BuiltinSlot slot, int size, int format, GeneratorCube generator, int colorSpace) {
  Cubemap* cube = NewTexture<Cubemap>();
  if (cube == nullptr) return nullptr;
  if (!cube->InitTexture(size, size, format, 0, Cubemap::kFaceCount, -1, nullptr)) {
    DestroySingleObject(cube);
    return nullptr;
  }
  cube->SetStoredColorSpaceNoApply(colorSpace);
  cube->SetName(kNames[slot]);
  cube->UnshareData();
  SharedTextureData& data = *cube->GetTexData();
  const int step = GetTextureFormatBytesPerPixel(format);
  for (int face = 0; face < Cubemap::kFaceCount; ++face) {
    // Each face starts at its own multiple of the image size instead of where the previous one
    // ended, so the faces stay aligned even if an image holds more than its top-level texels.
    uint8_t* texel = data.GetData().data() + static_cast<size_t>(data.GetImageSize()) * face;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x, texel += step) {
        float dx, dy, dz;
        // Samples at texel centres: a face of size 2 gets -0.5 and 0.5, and a face of size 1 gets
        // 0, the middle of the face.
        FaceDirection(face, (x + 0.5f) / size * 2.0f - 1.0f, (y + 0.5f) / size * 2.0f - 1.0f, dx, dy, dz);
        generator(texel, dx, dy, dz);
      }
  }
  cube->UpdateImageDataDontTouchMipmap();
  SetWrapClamp(*cube);
  gInstanceIDs[slot] = cube->GetInstanceID();
  return cube;
}

// Texels are generated with x fastest, then y, then z, matching a store of consecutive slices.
Texture3D* CreateBuiltinTexture3D(BuiltinSlot slot, int width, int height, int depth, int format, Generator3D generator,
                                  int colorSpace) {
  Texture3D* texture = NewTexture<Texture3D>();
  if (texture == nullptr) return nullptr;
  if (!texture->InitTexture(width, height, depth, format, false)) {
    DestroySingleObject(texture);
    return nullptr;
  }
  texture->SetStoredColorSpaceNoApply(colorSpace);
  texture->SetName(kNames[slot]);
  uint8_t* texel = texture->GetImageData();
  const int step = GetTextureFormatBytesPerPixel(format);
  for (int z = 0; z < depth; ++z)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x, texel += step) generator(texel, x, y, z, width, height, depth);
  texture->Apply(false);
  gInstanceIDs[slot] = texture->GetInstanceID();
  return texture;
}

// Makes sixteen 4x4 patterns, stacked downwards in a 4x64 texture and, where supported, as the
// slices of a 4x4x16 one. Both layouts put the same 256 bytes in the same order, so one array
// fills both. If the 2D mask can't be made, the 3D one isn't tried.
void CreateDitherMasks(bool with3D) {
  uint8_t patterns[256];
  builtin_textures_detail::DitherPatterns(patterns);
  Texture2D* mask2D = NewTexture<Texture2D>();
  if (mask2D == nullptr) return;
  if (!mask2D->InitTexture(4, 64, kTexFormatAlpha8, 0, 1, -1, nullptr)) {
    DestroySingleObject(mask2D);
    return;
  }
  mask2D->SetName(kNames[kDitherMask2D]);
  mask2D->GetSettings().m_Aniso = 0;
  // Point sampling keeps the on/off texels from blending with each other or with the pattern
  // stacked next to them.
  mask2D->GetSettings().m_FilterMode = kTexFilterPoint;
  mask2D->ApplySettings();
  mask2D->UnshareData();
  std::memcpy(mask2D->GetTexData()->GetData().data(), patterns, sizeof(patterns));
  gInstanceIDs[kDitherMask2D] = mask2D->GetInstanceID();
  if (with3D) {
    if (Texture3D* mask3D = NewTexture<Texture3D>()) {
      if (mask3D->InitTexture(4, 4, 16, kTexFormatAlpha8, false)) {
        mask3D->SetName(kNames[kDitherMask3D]);
        mask3D->GetSettings().m_Aniso = 0;
        mask3D->GetSettings().m_FilterMode = kTexFilterPoint;
        mask3D->ApplySettings();
        std::memcpy(mask3D->GetImageData(), patterns, sizeof(patterns));
        mask3D->Apply(false);
        gInstanceIDs[kDitherMask3D] = mask3D->GetInstanceID();
      } else {
        DestroySingleObject(mask3D);
      }
    }
  }
  mask2D->UpdateImageData();
}

// The cast is unchecked, so T must be the slot's own texture class or a base of it; Texture fits
// every slot.
template <class T>
T* Get(BuiltinSlot slot) {
  if (gInstanceIDs[slot] == 0) return nullptr;
  Object* object = ResolvePPtr(&gInstanceIDs[slot]);
  return object != nullptr ? static_cast<T*>(object) : nullptr;
}

TextureID IDOf(BuiltinSlot slot) {
  const Texture* texture = Get<Texture>(slot);
  return texture != nullptr ? texture->GetTextureID() : 0;
}

// Several properties may share one slot. A name the device doesn't list is skipped, and a slot
// without a texture writes ID 0 and dimension 0, as _DitherMaskLOD gets when 3D textures are
// unsupported.
void FillDeviceTextureProperties() {
  if (!HasGfxDevice()) return;
  struct Entry {
    const char* property;
    BuiltinSlot slot;
  };
  static const Entry kEntries[] = {
      {"white", kWhite},
      {"black", kBlack},
      {"red", kRed},
      {"gray", kGrey},
      {"grey", kGrey},
      {"grayscaleRamp", kGrayscaleRamp},
      {"greyscaleRamp", kGrayscaleRamp},
      {"bump", kNormalMap},
      {"blackCube", kBlackCube},
      {"lightmap", kBlack},
      {"orvex_Lightmap", kBlack},
      {"orvex_LightmapInd", kBlack},
      {"orvex_DynamicLightmap", kBlack},
      {"orvex_DynamicDirectionality", kBlack},
      {"orvex_DynamicNormal", kBlack},
      {"_DitherMaskLOD", kDitherMask3D},
      {"_DitherMaskLOD2D", kDitherMask2D},
      {"orvex_RandomRotation16", kRandomRotation},
      {"orvex_NHxRoughness", kNHxRoughness},
      {"orvex_SpecCube0", kBlackCube},
  };
  BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
  for (const Entry& entry : kEntries) {
    int index = -1;
    if (!FindBuiltinTexEnvParam(entry.property, &index) || index < 0 || index >= kBuiltinTexEnvParamCount) continue;
    const Texture* texture = Get<Texture>(entry.slot);
    values.texEnvs[index].textureID = texture != nullptr ? texture->GetTextureID() : 0;
    values.texEnvs[index].dimension = texture != nullptr ? texture->GetDimension() : 0;
  }
}

}  // namespace

namespace builtin_textures_detail {

// Fades with the squared distance from the centre, so no root is needed. At 64x64, texel (32, 32)
// has d of about 0.0005 and gives 255, while corner (0, 0) has d of about 1.94 and gives 0. Both
// sides must be at least 2, or the halves become zero divisors.
uint8_t HaloTexel(int x, int y, int width, int height) {
  const int hw = width / 2, hh = height / 2;
  const float dx = (x - hw + 0.5f) / hw, dy = (y - hh + 0.5f) / hh;
  const float d = dx * dx + dy * dy;
  return d > 1.0f ? 0 : static_cast<uint8_t>(std::floor((1.0f - d) * 255.0f + 0.5f));
}

float Attenuation(float t) {
  if (t > 1.0f) return 0.0f;
  float a = 1.0f / (1.0f + 25.0f * t);
  // The reciprocal curve alone would still be 1/26 at t = 1, a visible edge. From 0.64 on, a
  // linear factor takes it down to zero: at t = 0.82 the factor is 0.5, so 1/21.5 becomes about
  // 0.023.
  if (t >= 0.64f) a *= 1.0f - (t - 0.64f) / 0.36f;
  return a;
}

// A specular highlight table: columns follow the normal-to-half-vector cosine, rows the roughness.
// Needs a width of at least 2.
float NHxRoughness(int x, int y, int width, int height) {
  // The fourth root gives most columns to cosines near 1, where the highlight changes fastest:
  // column 128 of 256 already stands for about 0.84.
  const float nh = std::pow(static_cast<float>(x) / static_cast<float>(width - 1), 0.25f);
  const float r = static_cast<float>(y) / (static_cast<float>(height) - 0.5f);
  // The argument stays between 0.03 and 0.998, so the logarithm is always negative and never zero,
  // and the division below stays finite. With 64 rows the exponent n falls from about 3 million in
  // row 0 to about 1.1 in row 63.
  const float l = std::log2((1.0f - r) * 0.968f + 0.03f);
  const float n = (10.0f / l) * (10.0f / l) * 0.25f;
  // Normalised Blinn-Phong, scaled down to fit the texture. The smoothest rows still exceed 1 in
  // the last column, hence the clamp.
  float v = (n + 2.0f) / kTwoPi * std::pow(nh, n) / 445.72195f;
  v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
  // Applies the sRGB encoding curve, which gives dark values more of the stored steps. 0 and 1 map
  // to themselves and are skipped.
  if (v > 0.0f && v < 1.0f) v = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 0.4166667f) - 0.055f;
  // In the last column the cosine is 1 and the smoothest rows would be at full brightness. This
  // ramps them up from 0: with 64 rows it touches rows 0 to 3, and row 2 (r about 0.031) keeps
  // about 63 percent.
  if (x == width - 1 && r <= 0.05f) v *= r / 0.05f;
  return v;
}

// Pattern i lights the i positions ranked below i, and pattern 15 - i is its exact complement. The
// rank 9 is above every i, so those eight positions light only in the upper half. Lit counts run 0
// to 7, then 9 to 16: pattern 7 has 7 texels on, pattern 8 has 9.
void DitherPatterns(uint8_t out[256]) {
  static const int kOrder[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 16; ++j) {
      out[i * 16 + j] = kOrder[j] < i ? 0xFF : 0;
      out[(15 - i) * 16 + j] = kOrder[j] >= i ? 0xFF : 0;
    }
}

// One xorshift step over four words. The state must not be all zero, since it would then stay
// zero; a single zero word, as in the seed, is fine.
void RandomRotationTexel(uint32_t state[4], uint8_t out[4]) {
  const uint32_t t = state[0] ^ (state[0] << 11);
  state[0] = state[1];
  state[1] = state[2];
  state[2] = state[3];
  state[3] = state[3] ^ (state[3] >> 19) ^ t ^ (t >> 8);
  // The low 23 bits fit a float exactly, so dividing by 2^23 gives an even fraction from 0 to just
  // under 1 of a full turn.
  const float angle = static_cast<float>(state[3] & 0x7FFFFFu) * (1.0f / 8388608.0f) * kTwoPi;
  const float s = std::sin(angle), c = std::cos(angle);
  // Stores the 2x2 rotation matrix cos, -sin, sin, cos, moved from the range -1 to 1 into 0 to 1.
  // Angle 0 gives 255, 128, 128, 255; a shader undoes it with value * 2 - 1.
  out[0] = ToByte(c / 2.0f + 0.5f);
  out[1] = ToByte(0.5f - s / 2.0f);
  out[2] = ToByte(s / 2.0f + 0.5f);
  out[3] = out[0];
}

}  // namespace builtin_textures_detail

void InitializeBuiltinTextures() {
  if (gCreated) return;
  gCreated = true;
  const GraphicsCaps& caps = GetGraphicsCaps();
  // Without 16-bit alpha textures, the attenuation and highlight tables hold the same curves in 8
  // bits, with coarser steps.
  const bool has16 = caps.supportsTextureFormat[kTexFormatAlpha16];
  const bool has3D = caps.supports3DTextures;

  // A flat normal: 127 decodes to 127 / 255 * 2 - 1, about -0.004, and blue to 1, so it points
  // almost straight out of the surface.
  CreateBuiltinTexture2D(kNormalMap, 4, 4, kTexFormatRGBA32, &Constant2D<0x7F, 0x7F, 0xFF, 0x7F>, 0, false);
  CreateBuiltinTexture2D(kWhite, 4, 4, kTexFormatRGBA32, &Constant2D<0xFF, 0xFF, 0xFF, 0xFF>, 1, false);
  CreateBuiltinTexture2D(kBlack, 4, 4, kTexFormatRGBA32, &Constant2D<0, 0, 0, 0>, 1, false);
  CreateBuiltinTexture2D(kRandomRotation, 16, 16, kTexFormatRGBA32, &RandomRotation, 0, false);
  CreateBuiltinTexture2D(kRed, 4, 4, kTexFormatRGBA32, &Constant2D<0xFF, 0, 0, 0>, 1, true);
  CreateBuiltinTexture2D(kGrey, 4, 4, kTexFormatRGBA32, &Constant2D<0x7F, 0x7F, 0x7F, 0x7F>, 1, false);
  if (Texture2D* ramp = CreateBuiltinTexture2D(kGrayscaleRamp, 256, 2, kTexFormatRGBA32, &GrayscaleRamp, 0, false))
    SetWrapClamp(*ramp);
  if (Texture2D* halo = CreateBuiltinTexture2D(kHalo, 64, 64, kTexFormatAlpha8, &Halo, 0, false)) SetWrapClamp(*halo);
  if (Texture2D* attenuation =
          has16 ? CreateBuiltinTexture2D(kAttenuation, 1024, 1, kTexFormatAlpha16, &Attenuation16, 0, false)
                : CreateBuiltinTexture2D(kAttenuation, 1024, 1, kTexFormatAlpha8, &Attenuation8, 0, false))
    SetWrapClamp(*attenuation);

  CreateBuiltinCubemap(kBlackCube, 1, kTexFormatRGBA32, &ConstantCube<0, 0, 0, 0>, 1);
  if (Texture2D* default2D =
          CreateBuiltinTexture2D(kDefault2D, 16, 16, kTexFormatRGBA32, &Constant2D<0x80, 0x80, 0x80, 0x80>, 1, false))
    SetDefaultTextureID(kTexDim2D, default2D->GetTextureID());
  if (has3D)
    if (Texture3D* default3D =
            CreateBuiltinTexture3D(kDefault3D, 1, 1, 1, kTexFormatRGBA32, &Constant3D<0x80, 0x80, 0x80, 0x80>, 1))
      SetDefaultTextureID(kTexDim3D, default3D->GetTextureID());
  if (Cubemap* defaultCube = CreateBuiltinCubemap(kDefaultCube, 1, kTexFormatRGBA32, &ConstantCube<0x80, 0x80, 0x80, 0x80>, 1))
    SetDefaultTextureID(kTexDimCube, defaultCube->GetTextureID());

  // Takes the defaults as set so far, so this must follow the 2D, 3D and cube defaults above. A
  // dimension that got none keeps whatever ID the device table already had.
  const int32_t nameID = GetPropertyNameID("default TexEnvs");
  for (int dimension = 0; dimension < 6; ++dimension)
    gDefaultTexEnvs[dimension] = {GetDefaultTextureID(dimension), dimension, nameID};

  CreateDitherMasks(has3D);
  if (Texture2D* nh = has16 ? CreateBuiltinTexture2D(kNHxRoughness, 256, 64, kTexFormatAlpha16, &NHxRoughness16, 0, false)
                            : CreateBuiltinTexture2D(kNHxRoughness, 256, 64, kTexFormatAlpha8, &NHxRoughness8, 0, false))
    SetWrapClamp(*nh);

  // Dimension 5 ("any") samples the 2D default.
  SetDefaultTextureID(5, GetDefaultTextureID(kTexDim2D));
  // Written again because the loop above copied entry 5 before its default was set.
  gDefaultTexEnvs[5] = {GetDefaultTextureID(kTexDim2D), 5, nameID};
  // Runs last, since it copies the texture IDs of the slots as they are now.
  FillDeviceTextureProperties();
}

// An ID that no longer resolves is skipped, so textures already destroyed elsewhere do no harm.
// The device defaults go back to 0 so they don't name destroyed textures.
void CleanupBuiltinTextures() {
  for (int32_t& id : gInstanceIDs) {
    if (id != 0)
      if (Object* object = ResolvePPtr(&id)) DestroySingleObject(object);
    id = 0;
  }
  for (int dimension = 0; dimension < 6; ++dimension) SetDefaultTextureID(dimension, 0);
  for (BuiltinTexEnv& entry : gDefaultTexEnvs) entry = {};
  std::memcpy(gRandomState, kRandomSeed, sizeof(gRandomState));
  gCreated = false;
}

// These getters give null, or ID 0, before creation, after clean-up and for a slot whose creation
// failed.
Texture2D* GetBuiltinWhiteTexture() { return Get<Texture2D>(kWhite); }
Texture2D* GetBuiltinBlackTexture() { return Get<Texture2D>(kBlack); }
Texture2D* GetBuiltinAttenuationTexture() { return Get<Texture2D>(kAttenuation); }
Texture2D* GetBuiltinHaloTexture() { return Get<Texture2D>(kHalo); }
Cubemap* GetBuiltinBlackCubeTexture() { return Get<Cubemap>(kBlackCube); }
TextureID GetBuiltinBlackTextureID() { return IDOf(kBlack); }
TextureID GetBuiltinBlackCubeTextureID() { return IDOf(kBlackCube); }

// A dimension outside 0 to 5 gives an empty entry instead of reading past the table.
BuiltinTexEnv GetDefaultTexEnv(int dimension) {
  return dimension >= 0 && dimension < 6 ? gDefaultTexEnvs[dimension] : BuiltinTexEnv{};
}
