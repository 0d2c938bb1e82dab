/*
 * Draws a tinted texture as a grid of nine cells through the device's dynamic vertex buffer.
 * Beside its serialized fields the element holds derived state: a property sheet and the texture
 * size and mip limit it was built for. Loading and the setters refresh that state, and
 * RenderGUIElement compares it with the live texture before drawing, so changes made to the
 * texture elsewhere are picked up too. GetScreenRect then feeds BuildQuad, and the one chunk of
 * vertices is drawn by the passes of the active subshader.
 */
#include "Runtime/IMGUI/GUITexture.h"

#include <cmath>

#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Textures/Texture.h"

namespace {

using gui_drawing::GUIVertex;

// Position, colour and the first texture coordinate.
constexpr uint32_t kQuadChannels = 0x0D;
constexpr int kTextureDimension2D = 2;

// The ID object is constant-initialised, so this does not depend on the order in which statics are
// set up.
int32_t QuadMainTexID() {
  static constinit const CachedPropertyID id("_MainTex");
  return id.Get();
}

// Halves go up, for negative values too: 2.5 gives 3 and -2.5 gives -2.
float SnapToPixel(float value) { return std::floor(value + 0.5f); }

// Null when the material or its shader is missing; drawing then stops, and the property sheet is
// left as it was.
Shader* GUITextureShader() {
  Orvex::Material* material = GetGUITextureMaterial();
  return material != nullptr ? material->GetShader() : nullptr;
}

}  // namespace

namespace gui_texture {

void BuildQuad(const Rectf& screenRect, int left, int right, int top, int bottom, float textureWidth,
               float textureHeight, ColorRGBA32 color, GUIVertex (&vertices)[16], uint16_t (&indices)[54]) {
  // Both edges are rounded, not the width, so rectangles that share an edge meet without a gap: x
  // 10.4 and width 5.4 give edges 10 and 16.
  const float x0 = SnapToPixel(screenRect.x), x1 = SnapToPixel(screenRect.x + screenRect.width);
  const float y0 = SnapToPixel(screenRect.y), y1 = SnapToPixel(screenRect.y + screenRect.height);
  const float xs[4] = {x0, x0 + static_cast<float>(left), x1 - static_cast<float>(right), x1};
  // A border counts as many screen pixels as texture pixels, which keeps corners unscaled: left 8
  // of a 64-pixel texture ends at x0 + 8 with u 0.125. The texture size must not be zero.
  const float us[4] = {0, static_cast<float>(left) / textureWidth, 1 - static_cast<float>(right) / textureWidth, 1};
  // Rows from the bottom up; the inner ones on whole pixels.
  const float ys[4] = {y0, std::trunc(y0 + static_cast<float>(bottom)), std::trunc(y1 - static_cast<float>(top)), y1};
  const float vs[4] = {0, static_cast<float>(bottom) / textureHeight, 1 - static_cast<float>(top) / textureHeight, 1};
  // Stored row by row, so i + 1 is the neighbour to the right and i + 4 the one above; the indices
  // below rely on that.
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      vertices[row * 4 + column] = GUIVertex{xs[column], ys[row], 0, color, us[column], vs[row]};
  int n = 0;
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      // The cell's lower left vertex. Row 1, column 2 gives 6 and the triangles 6, 10, 7 and 7,
      // 10, 11. Nine cells of six indices fill the array exactly.
      const uint16_t i = static_cast<uint16_t>(row * 4 + column);
      for (uint16_t index : {i, static_cast<uint16_t>(i + 4), static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 1),
                             static_cast<uint16_t>(i + 4), static_cast<uint16_t>(i + 5)})
        indices[n++] = index;
    }
}

}  // namespace gui_texture

ORVEX_DEFINE_VIRTUAL_TRANSFERS(GUITexture)

GUITexture::GUITexture(MemLabel label, CreationMode mode) : GUIElement(label, mode) {}

// Also for an element that never went through destruction's release step (a reader's scratch object).
GUITexture::~GUITexture() { ThreadSharedObject::Release(m_Properties, kMemMaterial); }

// The texture reference is kept, so the cached size and the property sheet are left alone as well.
void GUITexture::Reset() {
  Super::Reset();
  m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
  m_PixelInset = Rectf(0, 0, 0, 0);
  m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

void GUITexture::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // The cached size and the sheet are not serialized, so they are derived again once the base
  // class has loaded.
  CacheTextureSize(GetTexture());
  UpdateMaterialProperties();
}

void GUITexture::ReleaseBeforeDestroy() {
  ThreadSharedObject::Release(m_Properties, kMemMaterial);
  // The destructor releases this pointer too, so without the null the sheet would be released
  // twice.
  m_Properties = nullptr;
  Super::ReleaseBeforeDestroy();
}

Texture* GUITexture::GetTexture() const { return PPtr<Texture>(m_Texture.GetInstanceID()).Get(); }

void GUITexture::CacheTextureSize(const Texture* texture) {
  const int limit = Texture::GetMasterTextureLimit();
  m_CachedWidth = texture != nullptr ? texture->GetDataWidth() : 0;
  m_CachedHeight = texture != nullptr ? texture->GetDataHeight() : 0;
  // A texture without mips records 0, as the limit does not affect it. RenderGUIElement uses the
  // same rule; if the two differed, the sheet would be rebuilt at each draw.
  m_CachedMipLimit = texture == nullptr || texture->HasMipMap() ? limit : 0;
}

void GUITexture::SetTexture(Texture* texture) {
  // Null is stored as ID 0. The old sheet then stays, but nothing is drawn with it, since drawing
  // stops at the missing texture.
  m_Texture.SetInstanceID(texture != nullptr ? texture->GetInstanceID() : 0);
  CacheTextureSize(texture);
  UpdateMaterialProperties();
}

void GUITexture::SetColor(const ColorRGBAf& color) {
  m_Color = color;
  UpdateMaterialProperties();
}

void GUITexture::UpdateMaterialProperties() {
  Shader* shader = GUITextureShader();
  Texture* texture = GetTexture();
  // These tests come before the release, so a failed update keeps the sheet it had.
  if (shader == nullptr || texture == nullptr || shader->GetRuntimeShader() == nullptr) return;
  ThreadSharedObject::Release(m_Properties, kMemMaterial);
  m_Properties = shader->GetRuntimeShader()->CreatePropertySheet();
  // A 2D texture also hands over its size and texel size; other dimensions pass just their ID and
  // dimension.
  if (texture->GetDimension() == kTextureDimension2D)
    m_Properties->SetTexture2DFromID(QuadMainTexID(), static_cast<int32_t>(texture->GetTextureID()), texture->GetDataWidth(),
                                     texture->GetDataHeight(), texture->GetTexelSizeX(), texture->GetTexelSizeY());
  else
    m_Properties->SetTextureID(QuadMainTexID(), static_cast<int32_t>(texture->GetTextureID()), texture->GetDimension());
  // Textures whose image is smaller than their surface are uploaded scaled to fill it, never padded, so
  // the whole texture is always the image.
  m_Properties->SetTextureScaleOffset(QuadMainTexID(), Vector2f(1, 1), Vector2f(0, 0));
}

Rectf GUITexture::GetScreenRect(const Rectf& cameraRect) {
  const GameObject* gameObject = GetGameObjectPtr();
  const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
  const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
  const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1, 1, 1);
  const float w = cameraRect.width, h = cameraRect.height;
  // The transform's position is the centre, and the inset is added in pixels. In a camera 800
  // wide, x 0.5, scale 0.25 and an inset of x 10, width 20 give x 310 and width 220: the inset's x
  // moves the image, its width widens it.
  const float x = (p.x - s.x / 2) * w + m_PixelInset.x;
  const float y = (p.y - s.y / 2) * h + m_PixelInset.y;
  const float width = (p.x + s.x / 2) * w + m_PixelInset.x + m_PixelInset.width - x;
  const float height = (p.y + s.y / 2) * h + m_PixelInset.y + m_PixelInset.height - y;
  return Rectf(x, y, width, height);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect) {
  Texture* texture = GetTexture();
  if (texture == nullptr) return;
  const int limit = texture->HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
  // The null test also retries a sheet that could not be built earlier, for example because the
  // shader was not there yet.
  if (texture->GetDataWidth() != m_CachedWidth || texture->GetDataHeight() != m_CachedHeight ||
      limit != m_CachedMipLimit || m_Properties == nullptr) {
    CacheTextureSize(texture);
    UpdateMaterialProperties();
  }
  Shader* shader = GUITextureShader();
  MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
  Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
  if (runtime == nullptr || formats == nullptr || m_Properties == nullptr) return;
  // An index outside the list means there is no subshader to draw with.
  const int active = runtime->activeSubShader;
  if (active < 0 || active >= static_cast<int>(runtime->subShaders.size())) return;

  GfxDevice& device = GetGfxDevice();
  DeviceMatricesState savedMatrices(device);
  // Starts at 0, not at the camera's own x and y, to match GetScreenRect, which uses just the
  // camera's width and height.
  LoadPixelMatrix(Rectf(0, 0, cameraRect.width, cameraRect.height), device, true);
  DynamicVBO& vbo = device.GetDynamicVBO();
  DynamicVBOChunk chunk;
  if (!vbo.GetChunk(sizeof(GUIVertex), 16, 54, kPrimitiveTriangles, &chunk)) return;
  // The chunk was asked for with exactly the 16 vertices and 54 indices the array casts assume.
  // The tint travels in the vertices, not in the property sheet.
  gui_texture::BuildQuad(GetScreenRect(cameraRect), m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder,
                         static_cast<float>(m_CachedWidth), static_cast<float>(m_CachedHeight),
                         ColorRGBA32::FromPacked(ConvertColorToRGBA32(m_Color)),
                         *static_cast<GUIVertex(*)[16]>(chunk.vertices), *static_cast<uint16_t(*)[54]>(chunk.indices));
  // The chunk is handed back filled before the first draw reads it.
  vbo.ReleaseChunk(chunk, 16, 54);
  ShaderPassContext& context = GetDefaultPassContext();
  Shadeform::SubShader& sub = *runtime->subShaders[static_cast<size_t>(active)];
  for (size_t pass = 0; pass < sub.passes.size(); ++pass) {
    const ChannelAssigns* channels =
        sub.passes[pass]->ApplyPass(0, m_Properties, context, shader, static_cast<int32_t>(pass));
    if (channels == nullptr) continue;
    // Looked up for each pass, because passes may read different channels from the same vertices.
    VertexDeclaration* declaration =
        formats->GetDefaultVertexFormat(kQuadChannels)->GetVertexDeclaration(channels->GetSourceMap());
    vbo.DrawChunk(chunk, *channels, kQuadChannels, declaration, nullptr, 0);
  }
}
