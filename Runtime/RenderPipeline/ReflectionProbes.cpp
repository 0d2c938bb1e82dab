#include "Runtime/RenderPipeline/ReflectionProbes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Shaders/Properties/FastPropertyName.h"
#include "Runtime/Shaders/Properties/ShaderPropertySheet.h"
#include "Runtime/Shaders/Properties/TextureProperties.h"
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/TextureDevice.h"

namespace {

const Texture* ResolveTexture(int32_t instanceID) {
  if (instanceID == 0) return nullptr;
  const Object* object = LookupObjectInMemory(instanceID);
  return object != nullptr && IsDerivedFrom(object->GetCachedClassID(), Texture::kStaticClassID)
             ? static_cast<const Texture*>(object)
             : nullptr;
}

// The decode values of a texture at an HDR value; the linear-space term only in linear colour space.
Vector4f DecodeValues(const Texture* texture, float hdr) {
  const bool linear = texture_device::GetActiveColorSpace() == 1;
  return GetTextureDecodeValuesScaled(texture != nullptr ? texture->GetLightmapFormat() : 0, linear, hdr);
}

bool Inside(const MinMaxAABB& inner, const MinMaxAABB& outer) {
  return inner.m_Min.x >= outer.m_Min.x && inner.m_Min.y >= outer.m_Min.y && inner.m_Min.z >= outer.m_Min.z &&
         inner.m_Max.x <= outer.m_Max.x && inner.m_Max.y <= outer.m_Max.y && inner.m_Max.z <= outer.m_Max.z;
}

// The overlap volume, or -1 when the boxes do not meet.
float IntersectionVolume(const MinMaxAABB& a, const MinMaxAABB& b) {
  const Vector3f lo = Max(a.m_Min, b.m_Min), hi = Min(a.m_Max, b.m_Max);
  if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return -1.0f;
  return (hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z);
}

struct Candidate {
  int32_t index;
  float weight;
  int32_t importance;
};

struct BlendNames {
  int32_t cube[2] = {GetPropertyNameID("orvex_SpecCube0"), GetPropertyNameID("orvex_SpecCube1")};
  int32_t hdr[2] = {GetPropertyNameID("orvex_SpecCube0_HDR"), GetPropertyNameID("orvex_SpecCube1_HDR")};
  int32_t boxMin[2] = {GetPropertyNameID("orvex_SpecCube0_BoxMin"), GetPropertyNameID("orvex_SpecCube1_BoxMin")};
  int32_t boxMax[2] = {GetPropertyNameID("orvex_SpecCube0_BoxMax"), GetPropertyNameID("orvex_SpecCube1_BoxMax")};
  int32_t position[2] = {GetPropertyNameID("orvex_SpecCube0_ProbePosition"),
                         GetPropertyNameID("orvex_SpecCube1_ProbePosition")};
};

}  // namespace

Vector3f ReflectionProbe::GetPosition() const {
  return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

AABB ReflectionProbe::GetBox() const { return AABB(GetPosition() + boxOffset, Abs(boxSize) * 0.5f); }

int32_t ReflectionProbe::GetTexture() const {
  switch (mode) {
    case 2: return customTexture;
    case 1: {
      // Before its first render result the arrays bind the built-in default cube (0 resolves to none).
      const Texture* own = hasRealtimeTexture ? ResolveTexture(realtimeTexture) : nullptr;
      return own != nullptr ? realtimeTexture : 0;
    }
    case 0: return bakedTexture;
    default: ORVEX_LOG_ERROR(FormatString("Unknown probe mode: %d", mode).c_str()); return 0;
  }
}

void ReflectionProbeRegistry::SetDefaultReflection(int32_t textureInstanceID, float hdr) {
  m_DefaultTexture = textureInstanceID;
  m_DefaultHDR = hdr;
  RebuildArrays();
}

void ReflectionProbeRegistry::AddProbe(ReflectionProbe& probe) {
  if (std::find(m_Probes.begin(), m_Probes.end(), &probe) == m_Probes.end()) m_Probes.push_back(&probe);
  RebuildArrays();
}

void ReflectionProbeRegistry::RemoveProbe(ReflectionProbe& probe) {
  m_Probes.erase(std::remove(m_Probes.begin(), m_Probes.end(), &probe), m_Probes.end());
  probe.arrayIndex = -1;
  RebuildArrays();
}

int32_t ReflectionProbeRegistry::GetDefaultReflectionTexture() const {
  const Texture* texture = ResolveTexture(m_DefaultTexture);
  return texture != nullptr ? static_cast<int32_t>(texture->GetTextureID())
                            : static_cast<int32_t>(GetDefaultTextureID(kTexDimCube));
}

Vector4f ReflectionProbeRegistry::GetDefaultDecodeValues() const {
  return DecodeValues(ResolveTexture(m_DefaultTexture), m_DefaultHDR);
}

void ReflectionProbeRegistry::RebuildArrays() {
  m_CubeBoxes.clear();
  m_CubeData.clear();
  m_TwoDPositions.clear();
  m_TwoDTextures.clear();
  for (ReflectionProbe* probe : m_Probes) {
    const Texture* texture = ResolveTexture(probe->GetTexture());
    const int32_t dimension = probe->type == 0 ? kTexDimCube : kTexDim2D;
    const int32_t id = texture != nullptr ? static_cast<int32_t>(texture->GetTextureID())
                                          : static_cast<int32_t>(GetDefaultTextureID(dimension));
    if (probe->type == 0) {
      probe->arrayIndex = static_cast<int32_t>(m_CubeBoxes.size());
      m_CubeBoxes.push_back(probe->GetBox());
      m_CubeData.push_back(CubeData{id, DecodeValues(texture, m_DefaultHDR), probe->GetPosition(),
                                    probe->boxProjection ? 1.0f : 0.0f, probe->importance});
    } else {
      probe->arrayIndex = static_cast<int32_t>(m_TwoDPositions.size());
      m_TwoDPositions.push_back(probe->GetPosition());
      m_TwoDTextures.push_back(id);
    }
  }
  const float inf = std::numeric_limits<float>::infinity();
  for (ReflectionProbeEntry& entry : m_DefaultBlend.probes) {
    entry.boxCenter = Vector3f(0, 0, 0);
    entry.boxExtents = Vector3f(inf, inf, inf);
    entry.textureID = GetDefaultReflectionTexture();
    entry.hdr = GetDefaultDecodeValues();
    entry.position = Vector3f(0, 0, 0);
    entry.boxProjection = 0.0f;
  }
  m_DefaultBlend.weight = 1.0f;
}

void ReflectionProbeRegistry::GetBlendForObject(const AABB& objectBox, int32_t anchor, int32_t usage,
                                                ReflectionProbeBlend& out) const {
  out = m_DefaultBlend;
  if (m_CubeBoxes.empty()) return;
  AABB box = objectBox;
  dynamic_array<Candidate> candidates(kMemTempAlloc);  // per drawn object: kept off the general heap
  int32_t mode = usage;
  const Object* anchorObject = anchor != 0 ? LookupObjectInMemory(anchor) : nullptr;
  if (anchorObject != nullptr && anchorObject->GetCachedClassID() == kClassIDTransform) {
    const Transform* transform = static_cast<const Transform*>(anchorObject);
    for (const ReflectionProbe* probe : m_Probes) {
      if (probe->transform == transform && probe->type == 0 && probe->arrayIndex >= 0 &&
          static_cast<size_t>(probe->arrayIndex) < m_CubeData.size()) {
        candidates.push_back(Candidate{probe->arrayIndex, 1.0f, probe->importance});
        mode = 3;
        break;
      }
    }
    if (candidates.empty()) box.m_Center = transform->GetPosition();
  }
  const MinMaxAABB object(box);
  if (candidates.empty()) {
    for (size_t i = 0; i < m_CubeBoxes.size(); ++i) {
      const float volume = IntersectionVolume(MinMaxAABB(m_CubeBoxes[i]), object);
      if (volume < 0.0f) continue;
      candidates.push_back(Candidate{static_cast<int32_t>(i), std::max(volume, 1e-5f), m_CubeData[i].importance});
    }
  }
  if (candidates.empty()) return;
  std::sort(candidates.begin(), candidates.end(), [&](const Candidate& a, const Candidate& b) {
    if (a.importance != b.importance) return a.importance > b.importance;
    const float d = a.weight - b.weight;
    if (d * d > 1e-5f) return a.weight > b.weight;
    const Vector3f da = m_CubeBoxes[static_cast<size_t>(a.index)].m_Center - box.m_Center;
    const Vector3f db = m_CubeBoxes[static_cast<size_t>(b.index)].m_Center - box.m_Center;
    return Dot(da, da) < Dot(db, db);
  });
  for (size_t e = 0; e < 2 && e < candidates.size(); ++e) {
    const size_t i = static_cast<size_t>(candidates[e].index);
    const CubeData& data = m_CubeData[i];
    out.probes[e] = ReflectionProbeEntry{m_CubeBoxes[i].m_Center, m_CubeBoxes[i].m_Extent, data.textureID,
                                         data.hdr,            data.position,          data.boxProjection};
  }

  const Vector3f& x = box.m_Extent;
  const float volume = std::max(8.0f * x.x * x.y * x.z, 1e-5f);
  const float c0 = candidates[0].weight;
  const float c1 = candidates.size() > 1 ? candidates[1].weight : 0.0f;
  const float w = c0 / volume;
  float weight = 1.0f;
  if (mode != 3) {
    if (c1 > 0.0f) {
      const int32_t i0 = candidates[0].importance, i1 = candidates[1].importance;
      if (i1 < i0) {
        weight = w;
      } else if (i1 == i0) {
        const MinMaxAABB first(m_CubeBoxes[static_cast<size_t>(candidates[0].index)]);
        const MinMaxAABB second(m_CubeBoxes[static_cast<size_t>(candidates[1].index)]);
        if (Inside(first, second)) weight = w;
        else if (!Inside(second, first)) weight = c0 / (c0 + c1);
        else weight = 1.0f - c1 / volume;
      } else {
        weight = 1.0f - c1 / volume;
      }
    } else {
      weight = usage == 2 ? std::clamp(w, 0.0f, 1.0f) : 1.0f;
    }
  }
  out.weight = weight;

  for (ReflectionProbeEntry& entry : out.probes) {
    if (entry.boxProjection == 0.0f) continue;
    MinMaxAABB grown(AABB(entry.boxCenter, entry.boxExtents));
    grown.Encapsulate(object.m_Min);
    grown.Encapsulate(object.m_Max);
    entry.boxCenter = grown.GetCenter();
    entry.boxExtents = grown.GetExtent();
  }
}

ReflectionProbeRegistry& GetReflectionProbeRegistry() {
  static ReflectionProbeRegistry registry;
  return registry;
}

void ClearReflectionProbeBlend(ReflectionProbeBlend& blend) { blend = ReflectionProbeBlend{}; }

void SetupRendererReflectionProbes(const BaseRenderer& renderer, const AABB& object, const ReflectionProbeBlend& defaults,
                                   ReflectionProbeBlend& out) {
  if (renderer.GetReflectionProbeUsage() > 0)
    GetReflectionProbeRegistry().GetBlendForObject(object, renderer.GetProbeAnchor(), renderer.GetReflectionProbeUsage(),
                                                   out);
  else
    out = defaults;
}

void SetReflectionProbeProperties(const ReflectionProbeBlend& blend, ShaderPassContext& state) {
  static const BlendNames names;
  for (int e = 0; e < 2; ++e) {
    const ReflectionProbeEntry& entry = blend.probes[e];
    const Vector3f lo = entry.boxCenter - entry.boxExtents, hi = entry.boxCenter + entry.boxExtents;
    state.properties->SetTextureID(names.cube[e], entry.textureID, kTexDimCube);
    state.properties->SetVector(names.hdr[e], entry.hdr, false);
    state.properties->SetVector(names.boxMin[e], Vector4f(lo.x, lo.y, lo.z, e == 0 ? blend.weight : 1.0f), false);
    state.properties->SetVector(names.boxMax[e], Vector4f(hi.x, hi.y, hi.z, 1.0f), false);
    state.properties->SetVector(names.position[e],
                                Vector4f(entry.position.x, entry.position.y, entry.position.z, entry.boxProjection), false);
  }
}

void ApplyRendererReflectionProbes(const BaseRenderer& renderer, ShaderPassContext& state) {
  ReflectionProbeBlend blend;
  const ReflectionProbeRegistry& registry = GetReflectionProbeRegistry();
  SetupRendererReflectionProbes(renderer, renderer.GetTransformInfo().worldAABB, registry.GetDefaultBlend(), blend);
  SetReflectionProbeProperties(blend, state);
}
