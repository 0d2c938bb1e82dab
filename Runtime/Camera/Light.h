#pragma once
// The light component and the record it shares with render jobs. Almost every setting lives in a
// reference-counted SharedLightData so that culling and drawing jobs keep a stable view while the main
// thread edits the light: each write first makes the component the record's only holder (copy on
// write). The component keeps itself in the process-wide list of enabled lights while it is live and
// derives its render-ready values (spot terms, linear colour, the packed render block) once per change.
// Main thread only, except the records that jobs read.
#include <cstdint>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/NamedPPtr.h"

class SharedLightData;

class Transform;

enum LightType : int32_t { kLightSpot = 0, kLightDirectional = 1, kLightPoint = 2, kLightArea = 3 };
enum LightRenderMode : int32_t { kLightRenderAuto = 0, kLightRenderImportant = 1, kLightRenderNotImportant = 2 };
enum LightmappingMode : int32_t { kLightmappingBakedAndRealtime = 1, kLightmappingBakedOnly = 2, kLightmappingRealtimeOnly = 4 };

struct ShadowSettings {
  int32_t m_Type = 0;
  int32_t m_Resolution = -1;
  float m_Strength = 1.0f;
  float m_Bias = 0.05f;
  float m_NormalBias = 0.4f;
  float m_NearPlane = 0.2f;

  static const char* GetTypeString() { return "ShadowSettings"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_Type, "m_Type", Camera::kEditorVisibleMetaFlags);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_Strength, "m_Strength");
    transfer.Transfer(m_Bias, "m_Bias");
    transfer.Transfer(m_NormalBias, "m_NormalBias");
    transfer.Transfer(m_NearPlane, "m_NearPlane");
  }
};

// The render-ready block: sixteen four-byte values.
struct LightRenderData {
  Vector4f positionOrDirection = Vector4f(0, 0, 0, 1);
  Vector4f spotDirection = Vector4f(0, 0, 1, 1);
  Vector4f color = Vector4f(0, 0, 0, 1);
  float range = 0.0f;
  float attenuation = 0.0f;
  float spotAngle = 0.0f;
  int32_t type = kLightDirectional;
};
static_assert(sizeof(LightRenderData) == 64, "sixteen four-byte values");

class SharedLightData : public ThreadSharedObject {
 public:
  explicit SharedLightData(MemLabel label);
  SharedLightData(const SharedLightData& other, MemLabel label);

  // Drops one reference; the last one frees the record under the label it was made with.
  static void Release(SharedLightData* data) {
    if (data != nullptr) ThreadSharedObject::Release(data, data->m_Label);
  }

  void Reset();
  void CheckConsistency();
  void UpdateTransform(Transform& transform);
  void Precalc();

  // The world position, and the direction the light shines in.
  Vector3f GetWorldPosition() const { return m_LocalToWorld.GetPosition(); }
  Vector3f GetForward() const { return m_LocalToWorld.GetAxis(2); }

  int32_t m_OwnerInstanceID = 0;
  ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 1);
  uint32_t m_CullingMask = 0xFFFFFFFFu;
  int32_t m_Type = kLightPoint;
  float m_Intensity = 1.0f;
  float m_Range = 10.0f;
  float m_SpotAngle = 30.0f;
  float m_CookieSize = 10.0f;
  float m_SpotCotangent = 3.7320507f;
  float m_SpotInverseCosine = 1.0352762f;
  int32_t m_RenderMode = kLightRenderAuto;
  int32_t m_Lightmapping = kLightmappingRealtimeOnly;
  bool m_HasCookie = false;
  bool m_DrawHalo = false;
  bool m_ActuallyLightmapped = false;
  NamedPPtr<"PPtr<Flare>"> m_Flare;
  NamedPPtr<"PPtr<Texture>"> m_Cookie;
  ShadowSettings m_Shadows;
  LightRenderData m_RenderData;
  Vector4f m_LinearColor = Vector4f(1, 1, 1, 1);
  // By light event: 0/1 around the shadow map, 2/3 around the screen-space shadow mask. A copy of the
  // record copies every buffer.
  CommandBufferEvents m_CommandBuffers{CommandBufferEvents::kLightEventCount, kMemRenderer};
  Matrix4x4f m_LocalToWorld;
  Matrix4x4f m_WorldToLocal;
  MemLabel m_Label;
};

// Where lights register and update their halos and lens flares; filled by the halo and flare managers.
// Empty slots mean no light has a halo or a flare.
struct LightEffectHooks {
  // A new halo's handle (0: none could be made).
  int32_t (*addHalo)() = nullptr;
  void (*updateHalo)(int32_t handle, const Vector3f& position, uint32_t packedColor, uint32_t layerMask,
                     const SharedLightData& light, float size) = nullptr;
  void (*deleteHalo)(int32_t handle) = nullptr;
  // A new flare's index (-1: none).
  int32_t (*addFlare)() = nullptr;
  void (*updateFlare)(int32_t index, int32_t flareInstanceID, const Vector3f& positionOrDirection, bool directional,
                      const ColorRGBAf& color, uint32_t layerMask, uint32_t ignoreLayers, float brightness,
                      float fadeSpeed) = nullptr;
  void (*deleteFlare)(int32_t index) = nullptr;
};
void SetLightEffectHooks(const LightEffectHooks& hooks);
const LightEffectHooks& GetLightEffectHooks();

// Links of the enabled-light list; both null while a light is not listed.
struct LightListNode {
  LightListNode* m_Previous = nullptr;
  LightListNode* m_Next = nullptr;
};

// A layer mask as lights store it; version 1 kept the upper half in one bit.
struct LightCullingMask {
  uint32_t& m_Bits;
  static const char* GetTypeString() { return "BitField"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.SetVersion(2);
    transfer.Transfer(m_Bits, "m_Bits", BitField::kBitsMetaFlags);
    if (transfer.IsStoredVersionAtMost(1) && (m_Bits & (1u << 5)) != 0) m_Bits |= 0xFFFF0000u;
  }
};

// Data stored before version 6 held half the intensity, in the colour space of the project.
void ConvertStoredIntensity(SharedLightData& data);

class Light : public Behaviour, public LightListNode {
 public:
  using Super = Behaviour;
  static constexpr int kStaticClassID = kClassIDLight;
  static constexpr int kSerializedVersion = 6;

  Light(MemLabel label, CreationMode mode);
  ~Light() override;

  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void CheckConsistency() override;
  void Reset() override;
  int GetClassID() const override { return kClassIDLight; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  void AddToManager() override;
  void RemoveFromManager() override;

  // Class set-up: the transform-change handler.
  static void InitializeClass();

  // The record as jobs see it; callers that keep it past this frame take a reference.
  const SharedLightData& GetLightData() const { return *m_Shared; }
  SharedLightData* GetSharedLightData() const { return m_Shared; }
  // Each makes the record the light's own first.
  bool AddCommandBuffer(int32_t event, RenderingCommandBuffer* buffer);
  void RemoveCommandBuffer(int32_t event, const RenderingCommandBuffer* buffer);
  void RemoveAllCommandBuffers();

  void UnshareLightData();
  void Precalc();
  void OnTransformChanged();
  void SetupHalo();
  void SetupFlare();

  int32_t GetType() const { return m_Shared->m_Type; }
  void SetType(int32_t type);
  const ColorRGBAf& GetColor() const { return m_Shared->m_Color; }
  void SetColor(const ColorRGBAf& color);
  float GetIntensity() const { return m_Shared->m_Intensity; }
  void SetIntensity(float intensity);
  float GetRange() const { return m_Shared->m_Range; }
  void SetRange(float range);
  float GetSpotAngle() const { return m_Shared->m_SpotAngle; }
  void SetSpotAngle(float angle);
  int32_t GetRenderMode() const { return m_Shared->m_RenderMode; }
  void SetRenderMode(int32_t mode);
  uint32_t GetCullingMask() const { return m_Shared->m_CullingMask; }
  void SetCullingMask(uint32_t mask);
  int32_t GetShadowType() const { return m_Shared->m_Shadows.m_Type; }
  void SetShadowType(int32_t type);
  int32_t GetCookie() const { return m_Shared->m_Cookie.GetInstanceID(); }
  void SetCookie(int32_t instanceID);
  float GetCookieSize() const { return m_Shared->m_CookieSize; }
  int32_t GetLightmapping() const { return m_Shared->m_Lightmapping; }
  void SetLightmapping(int32_t mode);
  void SetActuallyLightmapped(bool baked);
  float GetBounceIntensity() const { return m_BounceIntensity; }
  bool IsInLightManager() const { return m_Previous != nullptr; }
  static Light* FromNode(LightListNode* node) { return static_cast<Light*>(node); }
  int32_t GetHaloHandle() const { return m_HaloHandle; }
  int32_t GetFlareHandle() const { return m_FlareHandle; }
  void SetDrawHalo(bool draw);
  void SetFlare(int32_t instanceID);

 private:
  SharedLightData* m_Shared;
  float m_BounceIntensity = 1.0f;
  int32_t m_HaloHandle = 0;
  int32_t m_FlareHandle = -1;
};

// The process-wide list of enabled lights, in the order they were added.
class LightManager {
 public:
  LightManager();
  void AddLight(Light& light);
  void RemoveLight(Light& light);
  bool Empty() const { return m_Sentinel.m_Next == &m_Sentinel; }
  size_t Count() const;

  template <class F>
  void ForEach(F&& f) const {
    for (LightListNode* node = m_Sentinel.m_Next; node != &m_Sentinel;) {
      LightListNode* next = node->m_Next;
      f(*Light::FromNode(node));
      node = next;
    }
  }

 private:
  LightListNode m_Sentinel;
};

// Made and destroyed by the render settings' class start-up and clean-up; null before and after.
LightManager* GetLightManager();
void CreateLightManager();
void DestroyLightManager();

// Four bytes r, g, b, a: below 0 gives 0, above 1 gives 255, else x * 255 + 0.5 truncated.
uint32_t ConvertColorToRGBA32(const ColorRGBAf& color);

// The brightness that ranks lights: intensity times the colour's luminance.
float LightBrightness(const SharedLightData& light);

template <class TransferFunction>
void Light::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  SharedLightData& d = *m_Shared;
  transfer.Transfer(d.m_Type, "m_Type", Camera::kEditorVisibleMetaFlags);
  transfer.Transfer(d.m_Color, "m_Color", Camera::kEditorVisibleMetaFlags | 0x200000);
  transfer.Transfer(d.m_Intensity, "m_Intensity");
  transfer.Transfer(d.m_Range, "m_Range", Camera::kEditorVisibleMetaFlags);
  transfer.Transfer(d.m_SpotAngle, "m_SpotAngle", Camera::kEditorVisibleMetaFlags);
  transfer.Transfer(d.m_CookieSize, "m_CookieSize");
  transfer.Transfer(d.m_Shadows, "m_Shadows");
  transfer.Transfer(d.m_Cookie, "m_Cookie");
  transfer.Transfer(d.m_DrawHalo, "m_DrawHalo", Camera::kEditorVisibleMetaFlags);
  transfer.Transfer(d.m_ActuallyLightmapped, "m_ActuallyLightmapped", 0x800001);
  transfer.Align();
  transfer.Transfer(d.m_Flare, "m_Flare");
  transfer.Transfer(d.m_RenderMode, "m_RenderMode");
  LightCullingMask mask{d.m_CullingMask};
  transfer.Transfer(mask, "m_CullingMask");
  transfer.Transfer(d.m_Lightmapping, "m_Lightmapping");
  transfer.Transfer(m_BounceIntensity, "m_BounceIntensity");
  if (transfer.IsStoredVersionAtMost(2)) d.m_CookieSize = d.m_SpotAngle * 2.0f;
  if (transfer.IsStoredVersionAtMost(5)) ConvertStoredIntensity(d);
}
