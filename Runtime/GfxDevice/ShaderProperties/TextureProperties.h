#pragma once
// What shader property sheets need of textures, defined here below the textures so that the sheet never
// includes them: the entry a texture property stores, the dimension check on assignment, the decode
// vector of an HDR encoding, and the small interface a texture implements to be assigned to a sheet.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector4.h"

enum TextureDimension : int32_t {
  kTexDimNone = 0,
  kTexDim1D = 1,
  kTexDim2D = 2,
  kTexDim3D = 3,
  kTexDimCube = 4,
  kTexDimAny = 5,
};
// "NONE", "1D", "2D", "3D", "cubemap", "any"; "unknown" outside 0..5.
const char* GetTextureDimensionName(int32_t dimension);

// One texture property's value in a sheet; the three offsets point at its auxiliary vectors in the same
// sheet's value buffer, -1 until they exist.
struct TexturePropertyEntry {
  int32_t textureID;           // device texture handle; 0 = none
  int32_t dimension;           // of the assigned texture; 0 when none
  int32_t declaredDimension;   // what the shader declares; kTexDimAny accepts every dimension
  int32_t defaultTextureName;  // property name ID of the shader's default texture; -1 = none
  int32_t stOffset;            // "_ST" scale and offset
  int32_t texelSizeOffset;     // "_TexelSize"
  int32_t hdrOffset;           // "_HDR" decode values
};
static_assert(sizeof(TexturePropertyEntry) == 28, "a texture property takes 28 bytes of a sheet's value buffer");

// Writes the ID and dimension. A non-empty assignment whose dimension differs from a declared one other
// than "any" logs "Error assigning %s texture to %s texture property '%s': Dimensions must match" and
// is stored all the same.
void AssignTexturePropertyValue(TexturePropertyEntry& entry, int32_t textureID, int32_t dimension, int32_t nameID);

// The shader vector that decodes a texture stored with an HDR encoding kind, in linear or gamma space.
Vector4f GetTextureDecodeValues(int32_t encodingKind, bool linear);

// The texture members a sheet reads. The texture class implements it; sheets hold no reference to it.
class TexturePropertySource {
 public:
  virtual int32_t GetTextureID() const = 0;  // the device handle of the uploaded texture
  virtual int32_t GetDimension() const = 0;  // a TextureDimension
  // A 2D texture that keeps a copy at its source size, when its uploaded size differs, returns that
  // copy's ID; others their texture ID.
  virtual int32_t GetUnscaledTextureID() const = 0;
  virtual int32_t GetDataWidth() const = 0;  // the source image size
  virtual int32_t GetDataHeight() const = 0;
  virtual int32_t GetGLWidth() const = 0;  // the uploaded size
  virtual int32_t GetGLHeight() const = 0;
  virtual float GetTexelSizeX() const = 0;  // 1/width of the uploaded size
  virtual float GetTexelSizeY() const = 0;  // 1/height; negative for flipped render targets
  virtual int32_t GetLightmapFormat() const = 0;  // the stored HDR encoding kind
  virtual int32_t GetStoredColorSpace() const = 0;

 protected:
  ~TexturePropertySource() = default;
};
