#pragma once
// The small textures the engine makes in code once graphics is up: plain colours, a flat normal map, a
// rotation-noise texture, ramps and lookup tables for lights and shading, the default texture of each
// dimension and the dither masks. Each is an ordinary texture hidden from scene saving and unloading,
// reachable through the getters below and through the device's built-in texture properties ("white",
// "bump", "blackCube", ...). Main thread only.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture2D;
class Cubemap;
class Texture3D;

// Makes every built-in texture; later calls return at once. The render settings' class runs it once the
// device exists.
void InitializeBuiltinTextures();
// Destroys them at shut-down (and between tests); the next InitializeBuiltinTextures makes them again.
void CleanupBuiltinTextures();

// Null before creation (or where a texture could not be made).
Texture2D* GetBuiltinWhiteTexture();
Texture2D* GetBuiltinBlackTexture();
Texture2D* GetBuiltinAttenuationTexture();
Texture2D* GetBuiltinHaloTexture();
Cubemap* GetBuiltinBlackCubeTexture();
TextureID GetBuiltinBlackTextureID();
TextureID GetBuiltinBlackCubeTextureID();

// The default texture-property entry of a dimension (0 to 5): the texture a property of that dimension
// samples when nothing was set. The texture IDs themselves are GetDefaultTextureID's (GpuProgram.h).
struct BuiltinTexEnv {
  TextureID textureID = 0;
  int32_t dimension = 0;
  int32_t nameID = -1;  // "default TexEnvs"
};
BuiltinTexEnv GetDefaultTexEnv(int dimension);

namespace builtin_textures_detail {
// The generators, per texel, exposed for their tables.
uint8_t HaloTexel(int x, int y, int width, int height);
float Attenuation(float t);
float NHxRoughness(int x, int y, int width, int height);
// The 256 bytes of the 16 dither patterns of 4x4 texels, pattern after pattern.
void DitherPatterns(uint8_t out[256]);
// The rotation texel of one draw of the generator, from its state (x, y, z, w), which it advances.
void RandomRotationTexel(uint32_t state[4], uint8_t out[4]);
}  // namespace builtin_textures_detail
