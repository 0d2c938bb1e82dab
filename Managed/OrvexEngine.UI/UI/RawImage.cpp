// The raw image: a texture, or the rectangle of its texture coordinates that uvRect names, as one quad
// over the pixel-adjusted rectangle, and the native size of that part of the texture.
#include <cmath>

#include "UI/GraphicSupport.h"

using namespace orvex_engine::ui;

namespace {

using RawImage = OrvexEngine_UI_RawImage_o;
using Rect = OrvexEngine_Rect_t;

#define GRAPHIC_VIRTUAL(Result, self, name, count, ...) ORVEX_UI_VIRTUAL(Result, self, "OrvexEngine.UI", "Graphic", name, count __VA_OPT__(, ) __VA_ARGS__)

// Clamps first, then truncates, so 0.5 gives 127 (from 127.5) and 1.0 or more gives 255. Without
// the clamp, a colour brighter than 1 would not fit the byte it is converted to.
uint8_t Channel(float value) {
  const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
  return static_cast<uint8_t>(clamped * 255.0f);
}

// Asked through the object's table, so an override decides. SetNativeSize and OnPopulateMesh both
// come here, which keeps the size and the quad on the same texture.
OrvexEngine_Texture_o* MainTexture(RawImage* self) { return GRAPHIC_VIRTUAL(OrvexEngine_Texture_o*, self, "get_mainTexture", 0); }

// A render texture answers its own size, so the texture's size is asked through its table (each call
// site finds its method once).
int32_t TextureWidth(OrvexEngine_Texture_o* texture) { return ORVEX_UI_VIRTUAL(int32_t, texture, "OrvexEngine", "Texture", "get_width", 0); }
int32_t TextureHeight(OrvexEngine_Texture_o* texture) { return ORVEX_UI_VIRTUAL(int32_t, texture, "OrvexEngine", "Texture", "get_height", 0); }

}  // namespace

void OrvexEngine_UI_RawImage_ctor(RawImage* self, const MethodInfo*) {
  // The whole texture by default. A width and height of zero would collapse the quad's coordinates
  // to one point and make SetNativeSize ask for a size of zero.
  Checked(self)->m_UVRect = Rect{0.0f, 0.0f, 1.0f, 1.0f};
  OrvexEngine_UI_MaskableGraphic_ctor(self, nullptr);
  OrvexEngine_UI_Graphic_set_useLegacyMeshGeneration(self, false, nullptr);
}

OrvexEngine_Texture_o* OrvexEngine_UI_RawImage_get_mainTexture(RawImage* self, const MethodInfo*) {
  // The image's own texture wins, then its material's, then the base graphic's, so the result may
  // differ from what get_texture returns.
  if (Alive(Checked(self)->m_Texture)) return self->m_Texture;
  if (OrvexEngine_Material_o* material = GRAPHIC_VIRTUAL(OrvexEngine_Material_o*, self, "get_material", 0); Alive(material)) {
    if (OrvexEngine_Texture_o* texture = OrvexEngine_Material_get_mainTexture(material, nullptr); Alive(texture)) return texture;
  }
  return OrvexEngine_UI_Graphic_get_mainTexture(self, nullptr);
}

OrvexEngine_Texture_o* OrvexEngine_UI_RawImage_get_texture(RawImage* self, const MethodInfo*) { return Checked(self)->m_Texture; }
void OrvexEngine_UI_RawImage_set_texture(RawImage* self, OrvexEngine_Texture_o* value, const MethodInfo*) {
  if (SameObject(Checked(self)->m_Texture, value)) return;
  self->m_Texture = value;
  // Both are marked: the material draws with another texture, and the mesh changes too when a
  // texture appears or goes, since OnPopulateMesh makes no quad without one.
  GRAPHIC_VIRTUAL(void, self, "SetVerticesDirty", 0);
  GRAPHIC_VIRTUAL(void, self, "SetMaterialDirty", 0);
}

Rect OrvexEngine_UI_RawImage_get_uvRect(RawImage* self, const MethodInfo*) { return Checked(self)->m_UVRect; }
void OrvexEngine_UI_RawImage_set_uvRect(RawImage* self, Rect value, const MethodInfo*) {
  const Rect& r = Checked(self)->m_UVRect;
  // Exact comparison: setting an equal rectangle again costs no mesh rebuild.
  if (r.m_XMin == value.m_XMin && r.m_YMin == value.m_YMin && r.m_Width == value.m_Width && r.m_Height == value.m_Height) return;
  self->m_UVRect = value;
  // Only the quad's coordinates depend on uvRect, so the material is left as it is.
  GRAPHIC_VIRTUAL(void, self, "SetVerticesDirty", 0);
}

void OrvexEngine_UI_RawImage_SetNativeSize(RawImage* self, const MethodInfo*) {
  OrvexEngine_Texture_o* texture = MainTexture(self);
  if (!Alive(texture)) return;
  // A 256 wide texture with a uvRect width of 0.25 gives 64. Halves go to the even number in the
  // default rounding mode, so 2.5 gives 2.
  const float w = std::nearbyint(static_cast<float>(TextureWidth(texture)) * self->m_UVRect.m_Width);
  const float h = std::nearbyint(static_cast<float>(TextureHeight(texture)) * self->m_UVRect.m_Height);
  OrvexEngine_RectTransform_o* rect = Checked(OrvexEngine_UI_Graphic_get_rectTransform(self, nullptr));
  // With both anchors at one point, sizeDelta is the size itself. With anchors apart it would be
  // added to the span between them.
  OrvexEngine_RectTransform_set_anchorMax(rect, OrvexEngine_RectTransform_get_anchorMin(rect, nullptr), nullptr);
  OrvexEngine_RectTransform_set_sizeDelta(rect, OrvexEngine_Vector2_t{w, h}, nullptr);
}

void OrvexEngine_UI_RawImage_OnPopulateMesh(RawImage* self, OrvexEngine_UI_VertexHelper_o* vh, const MethodInfo*) {
  OrvexEngine_Texture_o* texture = MainTexture(self);
  // Cleared before the texture is tested, so an image that lost its texture ends with an empty
  // mesh and not with its old quad.
  OrvexEngine_UI_VertexHelper_Clear(Checked(vh), nullptr);
  if (!Alive(texture)) return;
  const Rect r = OrvexEngine_UI_Graphic_GetPixelAdjustedRect(self, nullptr);
  const Rect& uv = self->m_UVRect;
  const float x0 = r.m_XMin, y0 = r.m_YMin, x1 = r.m_XMin + r.m_Width, y1 = r.m_YMin + r.m_Height;
  const float u0 = uv.m_XMin, v0 = uv.m_YMin, u1 = uv.m_XMin + uv.m_Width, v1 = uv.m_YMin + uv.m_Height;
  const OrvexEngine_Color_t c = GRAPHIC_VIRTUAL(OrvexEngine_Color_t, self, "get_color", 0);
  const OrvexEngine_Color32_t colour{Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)};
  // The corners go bottom left, top left, top right, bottom right. The two triangles name them by
  // this order as 0 to 3 and share the diagonal from 0 to 2.
  OrvexEngine_UI_VertexHelper_AddVert_Short(vh, {x0, y0, 0.0f}, colour, {u0, v0}, nullptr);
  OrvexEngine_UI_VertexHelper_AddVert_Short(vh, {x0, y1, 0.0f}, colour, {u0, v1}, nullptr);
  OrvexEngine_UI_VertexHelper_AddVert_Short(vh, {x1, y1, 0.0f}, colour, {u1, v1}, nullptr);
  OrvexEngine_UI_VertexHelper_AddVert_Short(vh, {x1, y0, 0.0f}, colour, {u1, v0}, nullptr);
  OrvexEngine_UI_VertexHelper_AddTriangle(vh, 0, 1, 2, nullptr);
  OrvexEngine_UI_VertexHelper_AddTriangle(vh, 2, 3, 0, nullptr);
}
