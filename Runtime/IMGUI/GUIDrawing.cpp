/*
 * Draws textured GUI quads, optionally with fixed-size borders, and keeps the clip rectangle, clip
 * texture and built-in materials that GUI drawing shares. A draw picks a material, fills a dynamic
 * vertex chunk through BuildGUITextureMesh and issues that chunk once per usable material pass.
 * Clipping works through a small texture bound globally and a matrix that maps the clip rectangle
 * onto it. The shared objects are created on first use and kept in file-level variables without
 * locking.
 */
#include "Runtime/IMGUI/GUIDrawing.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Files/SerializedFiles/BuiltinResourceTable.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace {

using gui_drawing::GUIVertex;

// Position, colour and the first texture coordinate.
constexpr uint32_t kGUIChannels = 0x0D;
constexpr int kHiddenAndDontSave = 61;
// The after-load mode of an object a program made rather than loaded.
constexpr int kMadeByProgram = 4;

// Instance IDs rather than pointers, 0 meaning none yet. The ID is resolved again on each use, so
// a destroyed object leads to a new one instead of a dangling pointer.
int32_t gGUITextureMaterial = 0;
int32_t gGUIClipMaterial = 0;
int32_t gGUIBlitMaterial = 0;
int32_t gGUIClipTextMaterial = 0;
int32_t gGUIClipTexture = 0;
Rectf gGUIClipRect{0, 0, 0, 0};

// Returns the remembered material while its ID still resolves to one, else makes another and
// records it through the reference. A missing shader gives null and leaves the ID as it was, so
// the next call searches again.
Orvex::Material* BuiltinMaterial(int32_t& remembered, const char* shaderName) {
  Object* existing = remembered != 0 ? ResolvePPtr(&remembered) : nullptr;
  if (existing != nullptr && existing->GetClassID() == kClassIDMaterial) return static_cast<Orvex::Material*>(existing);
  auto* shader = static_cast<Shader*>(GetBuiltinResourceTable().GetResource(kClassIDShader, shaderName));
  if (shader == nullptr) return nullptr;
  Orvex::Material* material = Orvex::Material::CreateMaterial(shader, kHiddenAndDontSave);
  remembered = material != nullptr ? material->GetInstanceID() : 0;
  return material;
}

int32_t MainTexID() {
  static constinit const CachedPropertyID id("_MainTex");
  return id.Get();
}

// Rounds to the nearest whole number with halves going up: 2.5 gives 3 and -2.5 gives -2.
float Snap(float value) { return std::floor(value + 0.5f); }

}  // namespace

namespace gui_drawing {

// Maps the rectangle's edges to 0.0625 and 0.9375 of the clip texture, not to 0 and 1. With x 100
// and width 200, sx is 0.004375 and the offset -0.375, so 100 lands on 0.0625 and 300 on 0.9375.
void GUIClipTextureMatrix(const Rectf& rect, float* m) {
  const float infinity = std::numeric_limits<float>::infinity();
  const float sx = rect.width > 0 ? 0.875f / rect.width : infinity;
  const float sy = rect.height > 0 ? 0.875f / rect.height : infinity;
  for (int i = 0; i < 16; ++i) m[i] = 0;
  m[0] = sx;
  m[5] = sy;
  m[12] = 0.0625f - rect.x * sx;
  m[13] = 0.0625f - rect.y * sy;
  m[14] = 1;
  m[15] = 1;
}

// The buffer must hold kGUIClipTextureSize squared bytes. The outermost ring is zero, so sampled
// values drop to zero at the texture's edges.
void FillGUIClipTexels(uint8_t* texels) {
  for (int y = 0; y < kGUIClipTextureSize; ++y)
    for (int x = 0; x < kGUIClipTextureSize; ++x) {
      const bool border = x == 0 || y == 0 || x == kGUIClipTextureSize - 1 || y == kGUIClipTextureSize - 1;
      texels[y * kGUIClipTextureSize + x] = border ? 0 : 255;
    }
}

// Writes 4 vertices and 6 indices without borders, else 16 and 54; the caller must size both
// arrays for the same case. The texture size is used only with borders and must then not be zero.
int BuildGUITextureMesh(const Rectf& screenRect, const Rectf& sourceRect, int left, int right, int top, int bottom,
                        float textureWidth, float textureHeight, ColorRGBA32 color, GUIVertex* vertices,
                        uint16_t* indices, int* indexCount) {
  // Both edges are rounded, not the width: x 10.4 with width 20.2 gives 10 and 31. Quads that
  // share an edge coordinate therefore meet without a gap.
  const float x0 = Snap(screenRect.x), x1 = Snap(screenRect.x + screenRect.width);
  const float yTop = Snap(screenRect.y), yBottom = Snap(screenRect.y + screenRect.height);
  const float u0 = sourceRect.x, u1 = sourceRect.x + sourceRect.width;
  const float vb = sourceRect.y, vt = sourceRect.y + sourceRect.height;
  if (left == 0 && right == 0 && top == 0 && bottom == 0) {
    // The bottom row comes first. The larger v goes with yTop because screen y grows downwards
    // while v grows upwards.
    vertices[0] = GUIVertex{x0, yBottom, 0, color, u0, vb};
    vertices[1] = GUIVertex{x1, yBottom, 0, color, u1, vb};
    vertices[2] = GUIVertex{x0, yTop, 0, color, u0, vt};
    vertices[3] = GUIVertex{x1, yTop, 0, color, u1, vt};
    const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
    std::memcpy(indices, quad, sizeof(quad));
    *indexCount = 6;
    return 4;
  }
  // A border covers as many screen units as texels, so corners keep their size while the middle
  // stretches. With left 10, u0 0 and a texture 100 wide, the second column sits at x0 + 10 with u
  // 0.1.
  const float xs[4] = {x0, x0 + static_cast<float>(left), x1 - static_cast<float>(right), x1};
  const float us[4] = {u0, u0 + static_cast<float>(left) / textureWidth, u1 - static_cast<float>(right) / textureWidth,
                       u1};
  const float ys[4] = {yBottom, yBottom - static_cast<float>(bottom), yTop + static_cast<float>(top), yTop};
  const float vs[4] = {vb, vb + static_cast<float>(bottom) / textureHeight, vt - static_cast<float>(top) / textureHeight,
                       vt};
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      vertices[row * 4 + column] = GUIVertex{xs[column], ys[row], 0, color, us[column], vs[row]};
  int n = 0;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      const uint16_t i = static_cast<uint16_t>(row * 4 + column);
      // Rows run from the bottom up, so i + 4 is the vertex above i. The winding matches the plain
      // quad; the first cell is 0, 4, 1, 1, 4, 5.
      const uint16_t cell[6] = {i, static_cast<uint16_t>(i + 4), static_cast<uint16_t>(i + 1),
                                static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 4), static_cast<uint16_t>(i + 5)};
      std::memcpy(indices + n, cell, sizeof(cell));
      n += 6;
    }
  }
  *indexCount = n;
  return 16;
}

}  // namespace gui_drawing

// Returns null when the texture can't be made. The ID is recorded last, after the upload, so a
// failed attempt is repeated on the next call.
Texture2D* EnsureGUIClipTexture() {
  Object* existing = gGUIClipTexture != 0 ? ResolvePPtr(&gGUIClipTexture) : nullptr;
  auto* texture = existing != nullptr && existing->GetClassID() == kClassIDTexture2D ? static_cast<Texture2D*>(existing)
                                                                                       : nullptr;
  if (texture == nullptr) {
    texture = static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemBaseObject, CreationMode::Register));
    if (texture == nullptr) return nullptr;
    texture->Reset();
    texture->AfterLoad(kMadeByProgram);
    if (!texture->InitTexture(kGUIClipTextureSize, kGUIClipTextureSize, kTexFormatAlpha8, 0, 1, -1, nullptr)) {
      DestroySingleObject(texture);
      return nullptr;
    }
    texture->SetName("OrvexGUIClip");
    texture->SetHideFlags(kHiddenAndDontSave);
    texture->GetSettings().m_Aniso = 0;
    texture->SetFilterMode(0);
    texture->SetWrapMode(1);
    texture->UnshareData();
    uint8_t* texels = texture->GetTexData()->GetData().data();
    gui_drawing::FillGUIClipTexels(texels);
    texture->UpdateImageDataDontTouchMipmap();
    gGUIClipTexture = texture->GetInstanceID();
  }
  // Bound every time a clip material is asked for: a global sheet cleared since still finds it.
  ShaderPassContext& context = GetDefaultPassContext();
  if (context.properties != nullptr) {
    static constinit const CachedPropertyID clipTextureID("_GUIClipTexture");
    context.properties->SetTextureID(clipTextureID.Get(), static_cast<int32_t>(texture->GetTextureID()), texture->GetDimension());
  }
  return texture;
}

Orvex::Material* GetGUITextureMaterial() { return BuiltinMaterial(gGUITextureMaterial, "Internal-GUITexture.shader"); }
// The result of EnsureGUIClipTexture is ignored here and in the two getters below, so a non-null
// material doesn't prove that the clip texture exists.
Orvex::Material* GetGUIClipMaterial() {
  Orvex::Material* material = BuiltinMaterial(gGUIClipMaterial, "Internal-GUITextureClip.shader");
  if (material != nullptr) EnsureGUIClipTexture();
  return material;
}
Orvex::Material* GetGUIBlitMaterial() {
  Orvex::Material* material = BuiltinMaterial(gGUIBlitMaterial, "Internal-GUITextureBlit.shader");
  if (material != nullptr) EnsureGUIClipTexture();
  return material;
}
Orvex::Material* GetGUIClipTextMaterial() {
  Orvex::Material* material = BuiltinMaterial(gGUIClipTextMaterial, "Internal-GUITextureClipText.shader");
  if (material != nullptr) EnsureGUIClipTexture();
  return material;
}

// The rectangle is stored before the device check, so GetGUIClipRect returns it even when there is
// no device whose matrix could be written.
void SetGUIClipRect(const Rectf& rect) {
  gGUIClipRect = rect;
  if (!HasGfxDevice()) return;
  Matrix4x4f& matrix = GetGfxDevice().GetBuiltinParamValues().matrices[kBuiltinMatrixGUIClipTextureMatrix];
  gui_drawing::GUIClipTextureMatrix(rect, matrix.GetPtr());
}

const Rectf& GetGUIClipRect() { return gGUIClipRect; }

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, ColorRGBA32 color, Orvex::Material* material) {
  if (texture == nullptr) {
    ORVEX_LOG_ERROR("DrawGUITexture: texture is null");
    return;
  }
  // The GUI texture material is looked for only when it is needed: without the built-in shader every
  // call would report the missing resource again.
  if (material == nullptr) material = GetGUITextureMaterial();
  MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
  if (material == nullptr || formats == nullptr) return;
  GfxDevice& device = GetGfxDevice();
  DynamicVBO& vbo = device.GetDynamicVBO();
  // This must stay the same test as in BuildGUITextureMesh, since it sizes the chunk that function
  // fills: 3 by 3 cells of 6 indices make 54. A negative border counts as a border too.
  const bool bordered = leftBorder != 0 || rightBorder != 0 || topBorder != 0 || bottomBorder != 0;
  DynamicVBOChunk chunk;
  if (!vbo.GetChunk(sizeof(GUIVertex), bordered ? 16 : 4, bordered ? 54 : 6, kPrimitiveTriangles, &chunk)) return;
  int indexCount = 0;
  const int vertexCount = gui_drawing::BuildGUITextureMesh(
      screenRect, sourceRect, leftBorder, rightBorder, topBorder, bottomBorder, static_cast<float>(texture->GetDataWidth()),
      static_cast<float>(texture->GetDataHeight()), color, static_cast<GUIVertex*>(chunk.vertices),
      static_cast<uint16_t*>(chunk.indices), &indexCount);
  // The counts passed are those actually written, and the chunk's vertex and index pointers aren't
  // used after this.
  vbo.ReleaseChunk(chunk, static_cast<uint32_t>(vertexCount), static_cast<uint32_t>(indexCount));

  // Textures whose image is smaller than their surface are uploaded scaled to fill it, never padded, so
  // the whole texture is always the image.
  const int32_t mainTex = MainTexID();
  // This changes the material itself, including one passed in by the caller, and isn't undone
  // after the draw.
  material->SetTexture(mainTex, texture);
  material->SetTextureScaleAndOffset(mainTex, Vector2f(1, 1), Vector2f(0, 0));
  Shader* shader = material->GetShader();
  const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
  ShaderPassContext& context = GetDefaultPassContext();
  const int passes = material->GetPassCount();
  for (int pass = 0; pass < passes; ++pass) {
    // A pass without channels is skipped; the others reuse the same chunk. The declaration depends
    // on the pass's channels, so it is looked up inside the loop.
    const ChannelAssigns* channels = material->SetPass(pass, context, subShader);
    if (channels == nullptr) continue;
    VertexDeclaration* declaration = formats->GetDefaultVertexFormat(kGUIChannels)->GetVertexDeclaration(channels->GetSourceMap());
    vbo.DrawChunk(chunk, *channels, kGUIChannels, declaration, nullptr, 0);
  }
}

// The source rectangle 0, 0, 1, 1 takes in the whole texture, and zero borders select the
// four-vertex quad.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Orvex::Material* material) {
  DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, color, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Orvex::Material* material) {
  DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder, color, material);
}
