/*
 * Renders into cube maps one face and mip level at a time, either to blend two cubes or to build a
 * blurred mip chain. The materials outlive the calls through instance IDs held in file-level
 * variables, while each call makes its own CubemapGPUPass. A material must be selected before
 * CubemapGPUDrawFace, which uses the channels that selection produced, and the per-draw values
 * must be set anew each time because the draw clears them. The convolution alternates between its
 * two cubes by level parity, then either finishes the chain or brings the odd levels back into A.
 */
#include "Runtime/Camera/CubemapGPUUtility.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Textures/RenderTexture.h"

namespace {

// Each face's corner directions in drawing order c0..c3; the quad puts them at (0, 0), (1, 0), (1, 1),
// (0, 1) as c0, c1, c2, c3.
constexpr float kCubeFaceCorners[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},        // +X
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},    // -X
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},        // +Y
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},    // -Y
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},        // +Z
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},    // -Z
};
constexpr int kFaceCount = 6;
constexpr float kDepthStep = 1.0f / 65536.0f;
constexpr int kFilterPoint = 0, kFilterTrilinear = 2;

// Instance IDs, with 0 for none. They are resolved on each call, and one that gives null makes the
// caller create the material again.
int32_t gBlendMaterialID = 0;
int32_t gCopyMaterialID = 0;
int32_t gBlurMaterialID = 0;

struct CubePropertyNames {
  int32_t mainTex, texel, level, scale, radius, texA, texB, value;
};
CubePropertyNames Names() {
  static constinit const CachedPropertyID mainTex("_MainTex"), texel("_Texel"), level("_Level"), scale("_Scale"),
      radius("_Radius"), texA("_TexA"), texB("_TexB"), value("_value");
  // The values fill the struct by position, so this list must keep the order in which the fields
  // are declared.
  return {mainTex.Get(), texel.Get(), level.Get(), scale.Get(), radius.Get(), texA.Get(), texB.Get(), value.Get()};
}

Shader* FindHiddenShader(const char* name) {
  ScriptMapper* mapper = GetScriptMapper();
  return mapper != nullptr ? mapper->FindShader(name) : nullptr;
}

Orvex::Material* Kept(int32_t id) { return id != 0 ? PPtr<Orvex::Material>(id).Get() : nullptr; }

Orvex::Material* MakeKept(Shader* shader, int32_t& id) {
  Orvex::Material* material = Orvex::Material::CreateMaterial(shader, Orvex::Material::kEngineHideFlags);
  // A failed creation stores 0, so the next call tries again.
  id = material != nullptr ? material->GetInstanceID() : 0;
  return material;
}

void SetCubeTexture(ShaderPropertySheet& sheet, int32_t nameID, const Texture* texture) {
  sheet.SetTextureID(nameID, static_cast<int32_t>(texture->GetTextureID()), kTexDimCube);
}

}  // namespace

CubemapGPUPass::CubemapGPUPass()
    : m_Properties(NewObjectWithLabel<ShaderPropertySheet>(kMemShader, __FILE__, __LINE__, kMemShader)) {}

CubemapGPUPass::~CubemapGPUPass() { ThreadSharedObject::Release(m_Properties, kMemShader); }

void CubemapGPUPass::Select(Orvex::Material* material) {
  // The early return keeps the channels of the earlier SetPass, so a run of draws with one
  // material applies its pass once.
  if (material == m_Material) return;
  m_Material = material;
  const Shader* shader = material->GetShader();
  const int subShader =
      shader != nullptr && shader->GetRuntimeShader() != nullptr ? shader->GetRuntimeShader()->activeSubShader : 0;
  m_Channels = material->SetPass(0, GetDefaultPassContext(), subShader);
}

void CubemapGPUDrawFace(GfxDevice& device, CubemapGPUPass& pass, RenderTexture* target, int mipLevel, int face,
                        float depth) {
  RenderTexture::SetActive(target, mipLevel, face, 0);
  LoadFullScreenOrthoMatrix(false, device, -1, 100);
  device.SetShaderProperties(pass.GetProperties());
  // The values serve one draw only. Callers must fill the sheet again before each face, even when
  // nothing has changed.
  pass.GetProperties().Clear(true);
  const float(&c)[4][3] = kCubeFaceCorners[face];
  device.ImmediateBegin(kPrimitiveQuads, pass.GetChannels());
  // The corner index pairs each position with its direction, and the quad is walked as c0, c3, c2,
  // c1. On +Z, position (0, 1) takes corner 3, (-1, -1, 1); interpolation gives the middle of the
  // quad (0, 0, 1), the face's axis.
  const struct {
    float x, y;
    int corner;
  } vertices[4] = {{0, 0, 0}, {0, 1, 3}, {1, 1, 2}, {1, 0, 1}};
  for (const auto& v : vertices) {
    device.ImmediateTexCoordAll(c[v.corner][0], c[v.corner][1], c[v.corner][2]);
    device.ImmediateVertex(v.x, v.y, depth);
  }
  device.ImmediateEnd();
}

bool CubemapGPUBlend(Texture* a, Texture* b, RenderTexture* target, float blend) {
  Orvex::Material* material = Kept(gBlendMaterialID);
  if (material == nullptr) {
    // Nothing is kept when the shader is missing, so the next call looks again.
    Shader* shader = FindHiddenShader("Hidden/CubeBlend");
    if (shader == nullptr) return false;
    material = MakeKept(shader, gBlendMaterialID);
    if (material == nullptr) return false;
  }
  // With no target or no device the call still counts as a success, and the material has been made
  // by then.
  if (target == nullptr || !HasGfxDevice()) return true;
  const CubePropertyNames names = Names();
  // Set on the material before Select applies its pass, since these hold for the whole call; only
  // the level goes through the per-draw sheet.
  material->SetTexture(names.texA, a);
  material->SetTexture(names.texB, b);
  material->SetFloat(names.value, std::clamp(blend, 0.0f, 1.0f));
  GfxDevice& device = GetGfxDevice();
  CubemapGPUPass pass;
  pass.Select(material);
  const int width = target->GetWidth();
  // Runs down to the 1-pixel level, so the target needs a full mip chain: width 128 gives levels 0
  // to 7, 48 draws. Each face and level is drawn once, so one depth serves them all.
  for (int level = 0; (width >> level) >= 1; ++level) {
    for (int face = 0; face < kFaceCount; ++face) {
      pass.GetProperties().SetFloat(names.level, false, static_cast<float>(level));
      CubemapGPUDrawFace(device, pass, target, level, face, kCubemapGPUFirstDepth);
    }
  }
  RenderTexture::SetActive(nullptr, 0, -1, 0);
  return true;
}

namespace {

// The draws of one convolution call: each goes 2^-16 nearer than the one before, on the faces of the mask.
struct ConvolutionDraws {
  GfxDevice& device;
  CubemapGPUPass& pass;
  int faceMask;
  float depth = kCubemapGPUFirstDepth;

  // For each face of the mask: the material, the values fill sets, then a draw into target at level.
  template <class Fill>
  void EachFace(Orvex::Material* material, RenderTexture* target, int level, Fill fill) {
    for (int face = 0; face < kFaceCount; ++face) {
      // A mask of 0x21 draws faces 0 and 5. Skipped faces use up no depth step.
      if ((faceMask & (1 << face)) == 0) continue;
      pass.Select(material);
      fill(pass.GetProperties());
      CubemapGPUDrawFace(device, pass, target, level, face, depth);
      // The depth runs on across levels and passes, because the final stage can draw again into a
      // face and level already drawn in this call.
      depth -= kDepthStep;
    }
  }
};

// The level of the blurred chain a glossy level k samples: r = k / 6 maps through x = r^1.9 * 2W to the
// level whose size brackets x, linearly between its neighbours.
float GlossyLevel(int k, int width) {
  const float r = static_cast<float>(k) / 6.0f;
  const float x = std::pow(r, 1.9f) * 2.0f * static_cast<float>(width);
  for (int e = 8; e >= 0; --e) {
    const float low = std::ldexp(1.0f, e);
    // For k 3 and width 128, r is 0.5 and x about 68.6. That lies between 64 and 128, so the
    // result is 5 + 4.6 / 64, about 5.07. An x below 1 falls through to -1.
    if (low <= x) return static_cast<float>(e - 1) + (x - low) / (std::ldexp(1.0f, e + 1) - low);
  }
  return -1.0f;
}

}  // namespace

int CubemapGPUConvolution(RenderTexture* a, RenderTexture* b, int flags, int faceMask, int firstMip, int lastMip,
                          bool finalPass) {
  if (a == nullptr || b == nullptr) return -1;
  Orvex::Material* copy = Kept(gCopyMaterialID);
  Orvex::Material* blur = Kept(gBlurMaterialID);
  // If either material is gone both shaders must be found, but only the missing material is made.
  // Failing here leaves the cubes' filter modes as they were.
  if (copy == nullptr || blur == nullptr) {
    Shader* copyShader = FindHiddenShader("Hidden/CubeCopy");
    Shader* blurShader = FindHiddenShader("Hidden/CubeBlur");
    if (copyShader == nullptr || blurShader == nullptr) return -1;
    if (copy == nullptr) copy = MakeKept(copyShader, gCopyMaterialID);
    if (blur == nullptr) blur = MakeKept(blurShader, gBlurMaterialID);
    if (copy == nullptr || blur == nullptr) return -1;
  }
  if (!HasGfxDevice()) return -1;
  a->SetFilterMode(kFilterPoint);
  b->SetFilterMode(kFilterPoint);
  GfxDevice& device = GetGfxDevice();
  int result = 0;
  {
    DeviceMatricesState savedMatrices(device);
    // A frame is opened only when none is running, and only then closed below, so a caller's own
    // frame stays open.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame) device.BeginFrame();
    const CubePropertyNames names = Names();
    const int width = a->GetWidth();
    CubemapGPUPass pass;
    ConvolutionDraws draws{device, pass, faceMask};

    // Blur chain: even levels live in A, odd ones in B, each blurred from the level before.
    bool reachedLast = false;
    // One over the size of the level being written, doubled as the size halves: width 128 starts
    // at 1/64 for level 1.
    float texel = width / 2 > 0 ? 1.0f / static_cast<float>(width / 2) : 0.0f;
    for (int i = 1, h = width / 2; h >= 1; ++i, h /= 2, texel *= 2.0f) {
      if (i > lastMip) continue;
      // Levels above lastMip never get here, so this ends up true only if lastMip takes in the
      // 1-pixel level, which is level 7 for width 128.
      reachedLast = h == 1;
      if (i < firstMip) {
        // Only the level the first blurred level reads, when it must move into B.
        if (a != b && i == firstMip - 1 && (i & 1) != 0 && (flags & 1) == 0)
          draws.EachFace(copy, b, firstMip - 1, [&](ShaderPropertySheet& sheet) {
            SetCubeTexture(sheet, names.mainTex, a);
            sheet.SetFloat(names.level, false, static_cast<float>(firstMip - 1));
          });
        continue;
      }
      // Taking source and target from different cubes keeps a draw from sampling the cube it
      // renders into, as long as a and b differ.
      const bool odd = (i & 1) != 0;
      draws.EachFace(blur, odd ? b : a, i, [&](ShaderPropertySheet& sheet) {
        sheet.SetFloat(names.texel, false, texel);
        sheet.SetFloat(names.scale, false, 1.0f);
        sheet.SetFloat(names.radius, false, 3.0f);
        sheet.SetFloat(names.level, false, static_cast<float>(i - 1));
        SetCubeTexture(sheet, names.mainTex, odd ? a : b);
      });
    }

    if (reachedLast && finalPass) {
      // The whole blurred chain gathered into B.
      for (int k = 0; (width >> k) >= 1; ++k) {
        // From firstMip on, the odd levels were blurred straight into B and must not be
        // overwritten from A. With firstMip 1 and width 128, levels 0, 2, 4 and 6 are copied.
        if (k >= firstMip && (k & 1) != 0) continue;
        draws.EachFace(copy, b, k, [&](ShaderPropertySheet& sheet) {
          SetCubeTexture(sheet, names.mainTex, a);
          sheet.SetFloat(names.level, false, static_cast<float>(k));
        });
      }
      // GlossyLevel returns fractions such as 5.07, which need blending between two mip levels.
      b->SetFilterMode(kFilterTrilinear);
      // The glossy levels into A, each sampling B's chain at its roughness.
      for (int k = 1; ((width / 2) >> (k - 1)) >= 1; ++k) {
        const float level = ((width / 2) >> (k - 1)) > 1 ? GlossyLevel(k, width) : 7.0f;
        draws.EachFace(copy, a, k, [&](ShaderPropertySheet& sheet) {
          SetCubeTexture(sheet, names.mainTex, b);
          sheet.SetFloat(names.level, false, level);
        });
      }
      result = (faceMask >> 5) & 1;
    } else if (a != b && width / 2 >= 1) {
      // The odd levels made in B copied back into A.
      for (int k = 1, h = width / 2; h > 0; k += 2, h /= 4) {
        if (k < firstMip || k > lastMip) continue;
        draws.EachFace(copy, a, k, [&](ShaderPropertySheet& sheet) {
          sheet.SetFloat(names.level, false, static_cast<float>(k));
          SetCubeTexture(sheet, names.mainTex, b);
        });
        result = h == 1 && (faceMask & 0x20) != 0 ? 1 : 0;
      }
    }
    RenderTexture::SetActive(nullptr, 0, -1, 0);
    // Unless the chain is complete, A stays on point filtering for the calls still to come.
    if (result == 1) a->SetFilterMode(kFilterTrilinear);
    if (beganFrame) device.EndFrame();
  }
  return result;
}

void CleanupCubemapGPUMaterials() {
  // The ID is zeroed even if it no longer resolves, so no stale ID remains.
  for (int32_t* id : {&gBlendMaterialID, &gCopyMaterialID, &gBlurMaterialID}) {
    if (Orvex::Material* kept = Kept(*id)) DestroySingleObject(kept);
    *id = 0;
  }
}
