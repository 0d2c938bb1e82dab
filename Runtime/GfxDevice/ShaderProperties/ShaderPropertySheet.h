#pragma once
// A set of named shader property values: floats, vectors (colours included), matrices, textures and
// compute buffers, keyed by property name ID. Shader defaults, material values, the global values and
// per-renderer overrides all travel in one.
//
// Layout: positions are grouped by kind (m_KindStart[k] .. m_KindStart[k+1]), in the order properties
// were added; three parallel arrays give each position its name, value offset and flag byte. Values sit
// in one byte buffer that only grows at its end, so an offset never changes once handed out (positions
// do shift when a property of an earlier kind arrives). A name is unique within its kind.
//
// Written on the main thread only; other threads read sheets nobody writes any more (a material copies
// a shared sheet before changing it) or a flattened copy. The reference count is the only atomic field.
#include <cstddef>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/ShaderProperties/TextureProperties.h"

enum ShaderPropertyKind : int32_t {
  kShaderPropFloat = 0,    // 4 bytes
  kShaderPropVector = 1,   // 16 bytes: x, y, z, w (a colour is r, g, b, a)
  kShaderPropMatrix = 2,   // 64 bytes, as passed in
  kShaderPropTexture = 3,  // one TexturePropertyEntry
  kShaderPropBuffer = 4,   // a 32-bit compute-buffer handle
  kShaderPropKindCount = 5,
};

enum ShaderPropertyFlags : uint8_t {
  // A colour authored in gamma space: converted on write and read while the colour space is linear.
  // Once set, no write clears it.
  kShaderPropGammaFlag = 1,
  // A texture's "_ST", "_TexelSize" or "_HDR" vector, not a material colour.
  kShaderPropAuxiliaryFlag = 2,
};

// What a shader declares for a texture property, when it declares a default.
struct TexturePropertyDefault {
  int32_t dimension;               // TextureDimension
  const char* defaultTextureName;  // e.g. "white", "bump"
};

// The colour conversions of flagged values. Not exact inverses of each other: pivots differ, values
// above 1 use a pure power curve, and negatives survive one direction and clamp in the other.
float GammaToLinearSpace(float value);
float LinearToGammaSpace(float value);

class ShaderPropertySheet : public ThreadSharedObject {
 public:
  explicit ShaderPropertySheet(MemLabel label);
  ShaderPropertySheet(MemLabel label, const ShaderPropertySheet& other);
  ~ShaderPropertySheet() override = default;

  // An exact copy of other; this sheet keeps its labels and reuses its capacity.
  void CopyFrom(const ShaderPropertySheet& other);
  // Empty again, hash 0; without keepMemory, owned storage is freed (borrowed storage is dropped).
  void Clear(bool keepMemory);
  void ReserveProperties(size_t count);

  // Lookups: the value's byte offset in the value buffer, or -1.
  int32_t FindFloat(int32_t nameID) const { return Find(kShaderPropFloat, nameID); }
  int32_t FindVector(int32_t nameID) const { return Find(kShaderPropVector, nameID); }
  int32_t FindMatrix(int32_t nameID) const { return Find(kShaderPropMatrix, nameID); }
  int32_t FindTexture(int32_t nameID) const { return Find(kShaderPropTexture, nameID); }
  int32_t FindBuffer(int32_t nameID) const { return Find(kShaderPropBuffer, nameID); }
  bool HasProperty(int32_t nameID) const;
  // The position of a property (what GetFloatAt and GetVectorAt take), -1 when absent.
  int32_t FindPropertyPosition(int kind, int32_t nameID) const { return FindPosition(kind, nameID); }
  // The same, trying a remembered position first: it is taken when it still holds the name in that kind
  // (a name is held once per kind), so a stale guess only costs the scan.
  int32_t FindPropertyPosition(int kind, int32_t nameID, int32_t guess) const {
    if (guess >= m_KindStart[kind] && guess < m_KindStart[kind + 1] && m_Names.data()[guess] == nameID) return guess;
    return FindPosition(kind, nameID);
  }
  // SetFloat for a property at a known position (from FindPropertyPosition); false, writing nothing, when
  // the position does not hold the name as a float without gamma flag.
  bool SetFloatAt(int32_t position, int32_t nameID, float value) {
    if (position < m_KindStart[kShaderPropFloat] || position >= m_KindStart[kShaderPropFloat + 1] ||
        m_Names.data()[position] != nameID || (m_PropertyFlags.data()[position] & kShaderPropGammaFlag) != 0)
      return false;
    MutableValueAt<float>(m_ValueOffsets.data()[position]) = value;
    return true;
  }

  // Reads by position, converted back to gamma for flagged values in linear colour space (alpha never).
  float GetFloatAt(int32_t position) const {
    const float value = ValueAt<float>(m_ValueOffsets.data()[position]);
    return (m_PropertyFlags.data()[position] & kShaderPropGammaFlag) ? FlaggedFloatToGamma(value) : value;
  }
  Vector4f GetVectorAt(int32_t position) const;
  // The four floats at a value offset, or (1, 1, 0, 0) for a negative one (a texture without "_ST").
  Vector4f GetScaleOffsetAt(int32_t valueOffset) const;

  // Writes find the property in its kind and add it at the kind's end when absent.
  // Inline for the common write, a property already there with nothing to convert, stored in place;
  // every other write takes the shared find-or-add step.
  void SetFloat(int32_t nameID, bool gamma, float value) {
    if (!gamma) {
      const int32_t position = FindPosition(kShaderPropFloat, nameID);
      if (position >= 0 && (m_PropertyFlags.data()[position] & kShaderPropGammaFlag) == 0) {
        MutableValueAt<float>(m_ValueOffsets.data()[position]) = value;
        return;
      }
    }
    SetFloatFlagged(nameID, gamma, value);
  }
  void SetVector(int32_t nameID, const Vector4f& value, bool gamma);
  // A property this adds starts as defaultValue.
  void SetVectorComponent(int32_t nameID, int component, const Vector4f& defaultValue, bool gamma, float value);
  void SetMatrix(int32_t nameID, const Matrix4x4f& value);
  void SetBuffer(int32_t nameID, int32_t handle);

  // Texture writes refresh the property's "_TexelSize" and "_HDR" vectors; those with a scale and offset
  // also write "_ST". The unscaled form binds the texture's source-size copy and data size.
  void SetTexture(int32_t nameID, const TexturePropertySource* texture);
  void SetTextureWithScaleOffset(int32_t nameID, const TexturePropertySource* texture, Vector2f scale, Vector2f offset);
  void SetUnscaledTextureWithScaleOffset(int32_t nameID, const TexturePropertySource* texture, Vector2f scale,
                                         Vector2f offset);
  void SetTextureScaleOffset(int32_t nameID, Vector2f scale, Vector2f offset);
  void SetTexture2DFromID(int32_t nameID, int32_t textureID, int32_t width, int32_t height, float texelWidth,
                          float texelHeight);
  // A property this adds gets no auxiliary vectors.
  void SetTextureID(int32_t nameID, int32_t textureID, int32_t dimension);
  // Overwrites the whole entry with one taken from this same sheet (its offsets refer to this sheet).
  void CopyTextureEntry(int32_t nameID, const TexturePropertyEntry& entry);
  // A texture property with its three auxiliary vectors, as a shader's defaults declare it.
  void AddTextureProperty(int32_t nameID, const TexturePropertyDefault* declared);

  void ComputeHash();
  int32_t GetHash() const { return m_Hash; }

  // One contiguous block for another thread or a recorded command list:
  // kind boundaries (24 bytes), names (4n), value offsets (4n), flags (n, padded to 4), values, hash.
  size_t GetFlattenedSize() const;
  void Flatten(void* destination) const;
  // A view over a flattened block: borrows it, never frees it; the block must outlive the view.
  void InitFromFlattened(const void* block, size_t totalSize);

  int32_t GetKindStart(int kind) const { return m_KindStart[kind]; }
  int32_t GetPropertyCount() const { return m_KindStart[kShaderPropKindCount]; }
  int32_t GetNameAt(int32_t position) const { return m_Names[position]; }
  int32_t GetValueOffsetAt(int32_t position) const { return m_ValueOffsets[position]; }
  uint8_t GetFlagsAt(int32_t position) const { return m_PropertyFlags[position]; }
  const uint8_t* GetValueBuffer() const { return m_ValueBuffer.data(); }
  size_t GetValueBufferSize() const { return m_ValueBuffer.size(); }
  const TexturePropertyEntry* GetTextureEntry(int32_t valueOffset) const {
    return reinterpret_cast<const TexturePropertyEntry*>(m_ValueBuffer.data() + valueOffset);
  }
  template <class T>
  const T& ValueAt(int32_t valueOffset) const {
    return *reinterpret_cast<const T*>(m_ValueBuffer.data() + valueOffset);
  }

 private:
  // Inline: every draw looks values up, and the scan is shorter than a call.
  int32_t Find(int kind, int32_t nameID) const {
    const int32_t position = FindPosition(kind, nameID);
    return position < 0 ? -1 : m_ValueOffsets.data()[position];
  }
  int32_t FindPosition(int kind, int32_t nameID) const {
    const int32_t* names = m_Names.data();
    int32_t i = m_KindStart[kind];
    const int32_t end = m_KindStart[kind + 1];
#if defined(__SSE2__)
    // Still a scan in position order, four names per compare: the first match wins as in the plain loop.
    const __m128i wanted = _mm_set1_epi32(nameID);
    for (; i + 4 <= end; i += 4) {
      const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(names + i));
      const int hits = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, wanted)));
      if (hits != 0) return i + __builtin_ctz(static_cast<unsigned>(hits));
    }
#endif
    for (; i < end; ++i)
      if (names[i] == nameID) return i;
    return -1;
  }
  int32_t AddProperty(int32_t nameID, int kind, size_t valueSize, uint8_t flags);
  void SetFloatFlagged(int32_t nameID, bool gamma, float value);
  // The shared first steps of the float and vector writes: find or add, OR in the gamma flag, and say
  // whether the value written must be converted.
  struct FlaggedSlot {
    int32_t offset = -1;
    bool added = false;
    bool convert = false;
  };
  FlaggedSlot FindOrAddFlagged(int kind, int32_t nameID, size_t valueSize, bool gamma);
  // A gamma-flagged value as read back: converted in linear colour space only.
  static float FlaggedFloatToGamma(float value);
  int32_t AddAuxiliaryProperty(int32_t textureNameID, const char* suffix);
  int32_t GetOrAddTextureEntry(int32_t nameID);
  void UpdateTextureEntry(int32_t entryOffset, int32_t nameID, const TexturePropertySource* texture, bool scaled);
  void WriteScaleOffset(int32_t entryOffset, int32_t nameID, Vector2f scale, Vector2f offset);
  void WriteAuxiliary(int32_t entryOffset, int32_t TexturePropertyEntry::*field, int32_t nameID, const char* suffix,
                      const Vector4f& value);
  TexturePropertyEntry& EntryAt(int32_t valueOffset) {
    return *reinterpret_cast<TexturePropertyEntry*>(m_ValueBuffer.data() + valueOffset);
  }
  template <class T>
  T& MutableValueAt(int32_t valueOffset) {
    return *reinterpret_cast<T*>(m_ValueBuffer.data() + valueOffset);
  }

  int32_t m_KindStart[kShaderPropKindCount + 1] = {};
  dynamic_array<int32_t> m_Names;
  dynamic_array<int32_t> m_ValueOffsets;
  dynamic_array<uint8_t> m_PropertyFlags;
  dynamic_array<uint8_t> m_ValueBuffer;
  int32_t m_Hash = 0;
};
