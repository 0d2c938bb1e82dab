// The choice of an object's pixel, vertex and spherical-harmonics lights, and the built-in values that
// the lighting passes read.
#include "Runtime/RenderPipeline/ForwardLights.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace {

// Matches the four components of the packed position and attenuation vectors filled by
// SetupForwardBaseLights, one light per component.
constexpr int kMaxForwardVertexLights = 4;
constexpr int kMaxVertexLitLights = 8;

Vector4f& Vec(GfxDevice& device, int slot) { return device.GetBuiltinParamValues().vectors[slot]; }

Vector4f Times(const Vector4f& v, float k) { return Vector4f(v.x * k, v.y * k, v.z * k, v.w * k); }

// Each result has at most one bit set, and the bit's index is the keyword index used by
// SetLightKeywords. A point light with a cookie gives 16, which is keyword 4; a spot light gives 1
// with or without a cookie.
uint32_t LightKeywordBits(const SharedLightData& light, bool hasCookie) {
  switch (light.m_Type) {
    case kLightSpot: return 1;
    case kLightDirectional: return hasCookie ? 4 : 2;
    case kLightPoint: return hasCookie ? 16 : 8;
    default: return 0;
  }
}

void SetLightKeywords(ShaderPassContext& state, uint32_t bits) {
  // Every one of the five keywords is written, on or off, so none survives from the previous
  // light.
  for (int bit = 0; bit < 5; ++bit) {
    if ((bits >> bit) & 1)
      state.keywords.Enable(bit);
    else
      state.keywords.Disable(bit);
  }
}

// The matrix from world space to the light's cookie or fall-off space; false when none applies.
bool LightMatrix(const SharedLightData& light, bool hasCookie, Matrix4x4f& out) {
  Matrix4x4f m;
  switch (light.m_Type) {
    case kLightPoint: {
      // Dividing by the range puts the edge of the light at length 1: with range 10, a point 5
      // units away maps to length 0.5.
      const float s = 1.0f / light.m_Range;
      m.SetScale(Vector3f(s, s, s));
      break;
    }
    case kLightDirectional: {
      if (!hasCookie) return false;
      // Centres the cookie on the light's axis and drops depth. With a cookie size of 4, local x
      // from -2 to 2 maps to 0 to 1.
      const float s = 1.0f / light.m_CookieSize;
      m.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
      m.Scale(Vector3f(s, s, 0.0f));
      break;
    }
    case kLightSpot: {
      m.SetIdentity();
      // Puts a multiple of local z into w, so dividing by w projects the cone. The range cancels
      // out of x / w, which becomes x * cotangent / (2 * z): with cotangent 1, the point x = z
      // lands at 0.5.
      m.Get(3, 2) = 2.0f / light.m_SpotCotangent;
      m.Get(3, 3) = 0.0f;
      const float s = 1.0f / light.m_Range;
      m.Scale(Vector3f(s, s, s));
      break;
    }
    default: return false;
  }
  m.MultiplyInPlace(light.m_WorldToLocal);
  out = m;
  return true;
}

// Picks the light's own cookie first, then a default: the render settings' cookie for spot lights,
// the built-in attenuation texture for point lights. A directional light without a cookie leaves
// the texture property as it was.
void SetLightTexture(ShaderPassContext& state, const SharedLightData& light) {
  if (state.properties == nullptr) return;
  int32_t cookie = light.m_Cookie.GetInstanceID();
  Object* texture = cookie != 0 ? ResolvePPtr(&cookie) : nullptr;
  if (texture == nullptr && light.m_Type == kLightSpot) texture = GetRenderSettings().GetSpotCookie();
  if (texture == nullptr && light.m_Type == kLightPoint) texture = GetBuiltinAttenuationTexture();
  if (texture == nullptr || !IsDerivedFrom(texture->GetCachedClassID(), kClassIDTexture)) return;
  const Texture& t = *static_cast<const Texture*>(texture);
  static constinit const CachedPropertyID nameID("_LightTexture0");
  state.properties->SetTextureID(nameID.Get(), static_cast<int32_t>(t.GetTextureID()), t.GetDimension());
}

void SetMainLightValues(GfxDevice& device, const CulledLight& record, ShaderPassContext& state, float factor) {
  const SharedLightData& light = *record.light;
  const LightRenderData& r = light.m_RenderData;
  if (light.m_Type == kLightDirectional)
    Vec(device, kBuiltinVectorWorldSpaceLightPos0) =
        Vector4f(-r.positionOrDirection.x, -r.positionOrDirection.y, -r.positionOrDirection.z, 0.0f);
  else
    Vec(device, kBuiltinVectorWorldSpaceLightPos0) = Vector4f(r.positionOrDirection.x, r.positionOrDirection.y,
                                                       r.positionOrDirection.z, 1.0f);
  Matrix4x4f matrix;
  // When no matrix applies, the slot keeps its earlier value. That is the case for a directional
  // light without a cookie.
  if (LightMatrix(light, record.hasCookie, matrix))
    device.GetBuiltinParamValues().matrices[kBuiltinMatrixLightMatrix0] = matrix;
  SetLightKeywords(state, LightKeywordBits(light, record.hasCookie));
  Vec(device, kBuiltinVectorMainLightColor) = Times(r.color, factor);
  SetLightTexture(state, light);
}

// Approximates a light as a directional one as seen from the object's centre, with the distance
// fall-off folded into its colour.
void AddLightToSH(SphericalHarmonicsL2& sh, const CulledLight& record, const ObjectLightInput& object, float weight) {
  const SharedLightData& light = *record.light;
  const Vector4f& c = light.m_LinearColor;
  if (light.m_Type == kLightDirectional) {
    const Vector3f forward = light.GetForward();
    sh.AddDirectionalLight(-forward, ColorRGBAf(c.x * weight, c.y * weight, c.z * weight, 0.0f));
    return;
  }
  const Vector3f toLight = record.position - object.worldCenter;
  const float sqr = SqrMagnitude(toLight);
  const float distance = std::sqrt(sqr);
  // A light practically at the object's centre has no usable direction; the zero vector avoids a
  // division by zero.
  const Vector3f direction = distance > 1e-5f ? toLight / distance : Vector3f(0, 0, 0);
  const float r2 = SqrMagnitude(object.localExtents);
  const float range2 = record.range * record.range;
  // The squared distance is never taken below the object's squared extent, so a light inside a
  // large object does not flare up. With range 10 and distance 5 on a small object, the result is
  // 1 / (0.25 * 25 + 1), about 0.14.
  float attenuation = 1.0f / (25.0f / range2 * std::max(sqr, r2) + 1.0f);
  // An object larger than the light's reach is only partly lit, so the light is weakened further:
  // an extent of 20 against a range of 10 multiplies by 100 / 400 = 0.25.
  if (r2 > range2) attenuation *= range2 / r2;
  const float k = attenuation * weight;
  sh.AddDirectionalLight(direction, ColorRGBAf(c.x * k, c.y * k, c.z * k, 0.0f));
}

}  // namespace

// Sorts an object's lights into main, pixel, vertex and spherical-harmonics lights and appends the
// result to the buffer. It returns an offset because the buffer may move when it grows. The list
// should run from most to least important, since the limits favour early entries and the fades
// compare neighbours. The stored pointers refer into the light set, which must outlive the block.
size_t SetupForwardLights(dynamic_array<uint8_t>& buffer, const ObjectLightEntry* list, int32_t count,
                          const CulledLightSet& lights, const ObjectLightInput& object, uint32_t flags,
                          int32_t pixelLightLimit, const SphericalHarmonicsL2& ambient) {
  // The candidates: lights fading in from outside the view are left out unless vertex lit.
  dynamic_array<ObjectLightEntry> filtered(kMemTempAlloc);
  if ((flags & kObjectVertexLit) == 0 && object.fadingLight) {
    for (int32_t j = 0; j < count; ++j)
      if (!lights.lights[static_cast<size_t>(list[j].lightIndex)].outsideView) filtered.push_back(list[j]);
    // From here the list points into the local array, which therefore has to live until the
    // function ends.
    list = filtered.data();
    count = static_cast<int32_t>(filtered.size());
  }
  const CulledLight* pixel[64];
  // The extra element gives the shift further down a place for the light it pushes out.
  const CulledLight* vertex[kMaxVertexLitLights + 1];
  int32_t pixelCount = 0, vertexCount = 0;
  ObjectLightSet header;
  header.sh.Clear();
  header.mainLight = nullptr;
  header.lastPixelLightFade = 1.0f;
  header.lastVertexLightFade = 1.0f;
  // The layer must lie between 0 and 31 for this shift to be defined.
  const uint32_t layerMask = 1u << object.layer;
  auto at = [&](int32_t j) -> const CulledLight& { return lights.lights[static_cast<size_t>(list[j].lightIndex)]; };

  if ((flags & kObjectVertexLit) != 0) {
    // Vertex-lit objects take the first eight lights in list order and keep a null main light and
    // empty harmonics.
    for (int32_t j = 0; j < count && vertexCount < kMaxVertexLitLights; ++j) vertex[vertexCount++] = &at(j);
  } else {
    if (lights.hasMainLight) {
      const CulledLight& first = lights.lights[0];
      if ((first.cullingMask & layerMask) != 0 && !first.hasCookie && !(object.usesProbeSH && first.lightmapState == 1))
        header.mainLight = &first;
    }
    // Objects lit by probes start from zero instead of the ambient term; their probe is added at
    // the end.
    if (!object.usesProbeSH) header.sh = ambient;
    const bool noForward = (flags & kObjectNoForwardLighting) != 0;
    const bool lightmapped = (flags & kObjectLightmapped) != 0;
    int32_t lastAuto = -1;
    for (int32_t j = 0; j < count; ++j) {
      const CulledLight& light = at(j);
      const int32_t i = list[j].lightIndex;
      const bool bakedHere = lightmapped && light.lightmapState == 0;
      if (!bakedHere && i == 0 && header.mainLight != nullptr) continue;
      // With no main light yet, the first suitable directional light in the list takes that place
      // and uses up no pixel slot.
      if (header.mainLight == nullptr && light.renderMode != kLightRenderNotImportant &&
          light.type == kLightDirectional && !bakedHere && !light.hasCookie) {
        header.mainLight = &light;
        continue;
      }
      // Important lights ignore the limit but count towards it. With a limit of 2, one important
      // light followed by three automatic ones leaves room for a single automatic pixel light.
      if ((light.renderMode == kLightRenderImportant && !noForward) ||
          (light.renderMode == kLightRenderAuto && pixelCount < pixelLightLimit && !noForward)) {
        if (pixelCount < 64) pixel[pixelCount++] = &light;
        // Remembers the automatic light that fills the last allowed pixel slot, the only one that
        // gets a cross-fade.
        if (light.renderMode != kLightRenderImportant && pixelCount == pixelLightLimit) lastAuto = j;
      } else if (!lightmapped) {
        if (light.type == kLightDirectional || vertexCount >= kMaxForwardVertexLights)
          AddLightToSH(header.sh, light, object, 1.0f);
        else
          vertex[vertexCount++] = &light;
      }
    }
    auto imp = [&](int32_t j) { return list[j].importance; };
    if (lastAuto > 0 && lastAuto < count - 1) {
      const float gap = imp(lastAuto - 1) - imp(lastAuto + 1);
      if (gap < 1000.0f) {
        // The fade falls to 0 as the last pixel light's importance nears that of the next light,
        // so the two can swap places without a visible jump. Importances of 10, 6 and 4 give 2 /
        // 6.001, about 0.33. The small constant prevents division by zero when all three are
        // equal.
        const float fade = std::clamp((imp(lastAuto) - imp(lastAuto + 1)) / (gap + 0.001f), 0.0f, 1.0f);
        header.lastPixelLightFade = fade;
        if (!lightmapped) {
          const CulledLight& light = at(lastAuto);
          if (light.type == kLightDirectional) {
            // The share that the pixel light loses is returned through the harmonics, so the total
            // stays the same.
            AddLightToSH(header.sh, light, object, 1.0f - fade);
          } else {
            // A local light hands its lost share to vertex slot 0, which SetupForwardBaseLights
            // scales by one minus the pixel fade. If four vertex lights were already chosen, the
            // last is pushed out and the count stays at 4.
            for (int32_t k = vertexCount; k > 0; --k) vertex[k] = vertex[k - 1];
            vertex[0] = &light;
            vertexCount = std::min(vertexCount + 1, kMaxForwardVertexLights);
          }
        }
      }
    }
    if (vertexCount > 0) {
      const int32_t v = pixelCount + vertexCount - 1;
      // The fade needs a neighbour on both sides; at either end of the list the factor stays 1.
      if (v > 0 && v < count - 1) {
        const float gap = imp(v - 1) - imp(v + 1);
        if (gap < 1000.0f)
          header.lastVertexLightFade = std::clamp((imp(v) - imp(v + 1)) / (gap + 0.001f), 0.0f, 1.0f);
      }
    }
    if (object.usesProbeSH && object.probeSH != nullptr) header.sh.Add(*object.probeSH);
  }
  header.pixelLightCount = pixelCount;
  header.vertexLightCount = vertexCount;

  const size_t offset = buffer.size();
  // The block is the header followed by the pixel light pointers and then the vertex light
  // pointers. SetupForwardBaseLights relies on this order when it skips pixelLightCount entries.
  const size_t bytes = sizeof(ObjectLightSet) + sizeof(const CulledLight*) * static_cast<size_t>(pixelCount + vertexCount);
  // Growing to at least double keeps repeated appends cheap, while the second bound covers a block
  // larger than that.
  if (buffer.capacity() < offset + bytes) buffer.reserve(std::max(buffer.capacity() * 2, offset + bytes));
  buffer.resize_uninitialized(offset + bytes);
  std::memcpy(buffer.data() + offset, &header, sizeof(header));
  const CulledLight** pointers = reinterpret_cast<const CulledLight**>(buffer.data() + offset + sizeof(ObjectLightSet));
  for (int32_t k = 0; k < pixelCount; ++k) pointers[k] = pixel[k];
  for (int32_t k = 0; k < vertexCount; ++k) pointers[pixelCount + k] = vertex[k];
  return offset;
}

void SetupForwardBaseLights(GfxDevice& device, const ObjectLightSet& block, ShaderPassContext& state) {
  const int32_t vertexCount = block.vertexLightCount;
  if (vertexCount > 0) {
    const CulledLight* const* vertex = block.Lights() + block.pixelLightCount;
    Vector4f x(0, 0, 0, 0), y(0, 0, 0, 0), z(0, 0, 0, 0), atten(1, 1, 1, 1);
    for (int i = 0; i < kMaxForwardVertexLights; ++i) {
      if (i >= vertexCount) {
        // Unused slots are made black, since a colour from the previous object would otherwise
        // remain in them.
        Vec(device, kBuiltinVectorLightColor0 + i) = Vector4f(0, 0, 0, 0);
        continue;
      }
      float factor = 1.0f;
      // Complements the fade of the last pixel light: if that is drawn at 0.33, this slot gets
      // 0.67. Slot 0 checks this first, so a lone vertex light does not also take the vertex fade.
      if (i == 0 && block.lastPixelLightFade != 1.0f)
        factor = 1.0f - block.lastPixelLightFade;
      else if (i == vertexCount - 1)
        factor = block.lastVertexLightFade;
      const LightRenderData& r = vertex[i]->light->m_RenderData;
      x[i] = r.positionOrDirection.x;
      y[i] = r.positionOrDirection.y;
      z[i] = r.positionOrDirection.z;
      atten[i] = r.attenuation;
      Vec(device, kBuiltinVectorLightColor0 + i) = Times(r.color, factor);
    }
    Vec(device, kBuiltinVector4LightPosX0) = x;
    Vec(device, kBuiltinVector4LightPosY0) = y;
    Vec(device, kBuiltinVector4LightPosZ0) = z;
    Vec(device, kBuiltinVector4LightAtten0) = atten;
    state.keywords.Enable(kShaderKeywordVertexLightOn);
  } else {
    state.keywords.Disable(kShaderKeywordVertexLightOn);
  }
  if (block.mainLight != nullptr) {
    SetMainLightValues(device, *block.mainLight, state, 1.0f);
  } else {
    // Without a main light its colour goes black and all light keywords go off; the position and
    // matrix slots keep their old contents.
    SetLightKeywords(state, 0);
    Vec(device, kBuiltinVectorMainLightColor) = Vector4f(0, 0, 0, 0);
  }
}

void SetupForwardAddLight(GfxDevice& device, const CulledLight& light, ShaderPassContext& state, float intensity) {
  // Vertex lights belong to the base pass; leaving the keyword on would add them again for each
  // additional light.
  state.keywords.Disable(kShaderKeywordVertexLightOn);
  SetMainLightValues(device, light, state, intensity);
}

namespace {

// Writes one light into slot i with position and directions in view space, so the view matrix
// passed in must be the one used for drawing.
void WriteVertexLight(GfxDevice& device, int i, const SharedLightData& light, float fade, const Matrix4x4f& view) {
  const LightRenderData& r = light.m_RenderData;
  Vec(device, kBuiltinVectorLightColor0 + i) = Times(r.color, fade);
  const Vector3f p(r.positionOrDirection.x, r.positionOrDirection.y, r.positionOrDirection.z);
  if (light.m_Type == kLightDirectional) {
    const Vector3f d = view.MultiplyVector3(p);
    Vec(device, kBuiltinVectorLightPosition0 + i) = Vector4f(-d.x, -d.y, -d.z, 0.0f);
  } else {
    const Vector3f q = view.MultiplyPoint3(p);
    Vec(device, kBuiltinVectorLightPosition0 + i) = Vector4f(q.x, q.y, q.z, 1.0f);
  }
  const float range2 = r.range * r.range;
  if (light.m_Type == kLightSpot && r.spotAngle > 0.0f) {
    const Vector3f s = view.MultiplyVector3(Vector3f(r.spotDirection.x, r.spotDirection.y, r.spotDirection.z));
    Vec(device, kBuiltinVectorSpotDirection0 + i) = Vector4f(-s.x, -s.y, -s.z, 0.0f);
    const float angle = r.spotAngle * 3.14159265358979f / 180.0f;
    // The cone is stored as the cosine of the half angle and the inverse of its distance to the
    // cosine of the quarter angle. A 60 degree spot gives cos 30 = 0.866 and 1 / (0.966 - 0.866),
    // about 10. The test for zero guards the division.
    const float outer = std::cos(angle * 0.5f);
    const float diff = std::cos(angle * 0.25f) - outer;
    Vec(device, kBuiltinVectorLightAtten0 + i) =
        Vector4f(outer, diff != 0.0f ? 1.0f / diff : 1.0f, r.attenuation, range2);
  } else {
    Vec(device, kBuiltinVectorSpotDirection0 + i) = Vector4f(0, 0, 1, 0);
    // An outer cosine of -1 makes the cone cover every direction, so lights that are not spots
    // need no separate case.
    Vec(device, kBuiltinVectorLightAtten0 + i) = Vector4f(-1.0f, 1.0f, r.attenuation, range2);
  }
}

void FinishVertexLights(GfxDevice& device, int32_t count, uint32_t bits, ShaderPassContext& state) {
  // Fills the rest of the eight slots with black lights, so those of an earlier object with more
  // lights do not linger.
  for (int i = count; i < kMaxVertexLitLights; ++i) {
    Vec(device, kBuiltinVectorLightColor0 + i) = Vector4f(0, 0, 0, 0);
    Vec(device, kBuiltinVectorLightPosition0 + i) = Vector4f(0, 0, 1, 0);
  }
  Vec(device, kBuiltinVectorVertexLightParams) = Vector4f(static_cast<float>(count), 0, 1, 0);
  SetLightKeywords(state, bits);
}

}  // namespace

void SetupVertexLitLights(GfxDevice& device, int32_t count, const CulledLight* const* lights, ShaderPassContext& state) {
  count = std::min(count, kMaxVertexLitLights);
  // Read from the device, so the view matrix has to be set before this call.
  const Matrix4x4f view = device.GetViewMatrix();
  bool spot = false, local = false;
  for (int32_t i = 0; i < count; ++i) {
    WriteVertexLight(device, i, *lights[i]->light, lights[i]->fade, view);
    spot |= lights[i]->type == kLightSpot;
    local |= lights[i]->type != kLightDirectional;
  }
  // One keyword stands for the whole set: any spot light selects the spot bit, otherwise any local
  // light selects the point bit, and purely directional sets select none.
  FinishVertexLights(device, count, spot ? 1u : (local ? 8u : 0u), state);
}

// Works from bare light data without a culling record, so there is no fade to apply and each light
// counts in full.
void SetupVertexLightsFromData(GfxDevice& device, int32_t count, const SharedLightData* const* lights,
                               ShaderPassContext& state) {
  count = std::min(count, kMaxVertexLitLights);
  const Matrix4x4f view = device.GetViewMatrix();
  bool spot = false, local = false;
  for (int32_t i = 0; i < count; ++i) {
    WriteVertexLight(device, i, *lights[i], 1.0f, view);
    spot |= lights[i]->m_Type == kLightSpot;
    local |= lights[i]->m_Type != kLightDirectional;
  }
  FinishVertexLights(device, count, spot ? 1u : (local ? 8u : 0u), state);
}

void SetLightScissorRect(GfxDevice& device, const Rectf& rect, const float viewport[4], bool absolute) {
  // The rectangle is given in fractions of the viewport, whose array holds x, y, width and height.
  // For a viewport of (100, 0, 800, 600), a rectangle at x 0.25 with width 0.5 becomes x 200 and
  // width 400, and the viewport's origin moves x to 300 unless absolute is set.
  Rectf r(rect.x * viewport[2], rect.y * viewport[3], rect.width * viewport[2], rect.height * viewport[3]);
  if (!absolute) {
    r.x += viewport[0];
    r.y += viewport[1];
  }
  device.SetScissorRect(RectfToPixelRect(r));
}
