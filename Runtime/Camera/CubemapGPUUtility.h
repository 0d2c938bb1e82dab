#pragma once
// Cube render textures worked on entirely on the GPU: a blend of two cubes into every level and face of
// a third, and the convolution of a cube's mip chain into progressively blurred levels for glossy
// reflections, with a second cube of the same size as scratch. Both draw one full-face quad per level
// and face through immediate mode with three hidden shaders found by name ("Hidden/CubeBlend",
// "Hidden/CubeCopy", "Hidden/CubeBlur"), whose materials are made on first use and kept. Main thread only.
#include <cstdint>

class GfxDevice;
class RenderTexture;
class ShaderPropertySheet;
class Texture;
struct ChannelAssigns;
namespace Orvex {
class Material;
}

// The drawing state of one call: the per-face values handed to the device before each draw (then
// cleared keeping their memory), and the material whose pass 0 is applied.
class CubemapGPUPass {
 public:
  CubemapGPUPass();
  ~CubemapGPUPass();
  CubemapGPUPass(const CubemapGPUPass&) = delete;
  CubemapGPUPass& operator=(const CubemapGPUPass&) = delete;

  // Applies pass 0 of the material unless it is the current one already.
  void Select(Orvex::Material* material);
  ShaderPropertySheet& GetProperties() { return *m_Properties; }
  const ChannelAssigns* GetChannels() const { return m_Channels; }
  Orvex::Material* GetMaterial() const { return m_Material; }

 private:
  ShaderPropertySheet* m_Properties;
  Orvex::Material* m_Material = nullptr;
  const ChannelAssigns* m_Channels = nullptr;
};

// The depth of the first draw of a call; each convolution draw goes 2^-16 nearer.
inline constexpr float kCubemapGPUFirstDepth = 0.99998474f;

// One quad over the target's face at the mip level, at the depth, each corner carrying its cube direction.
void CubemapGPUDrawFace(GfxDevice& device, CubemapGPUPass& pass, RenderTexture* target, int mipLevel, int face,
                        float depth);
// A and B blended by the value (clamped to 0..1) into every level and face of the target; false only
// when the blend shader is missing.
bool CubemapGPUBlend(Texture* a, Texture* b, RenderTexture* target, float blend);
// Flags bit 0: B already holds level firstMip - 1. Face mask bit f: face f. -1 when A or B is null or a
// shader is missing; 1 when the call completed the chain for face 5; else 0.
int CubemapGPUConvolution(RenderTexture* a, RenderTexture* b, int flags, int faceMask, int firstMip, int lastMip,
                          bool finalPass);
// Forgets the kept materials (destroying them); the next call looks the shaders up again.
void CleanupCubemapGPUMaterials();
