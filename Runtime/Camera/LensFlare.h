#pragma once
// Lens flares: the flare component (class 123) and the flare layer (class 124) that makes its camera
// draw flares, and the process-wide manager that keeps a slot per flare (of components and of lights)
// and, per camera with a flare layer, each flare's brightness: a flare fades in while its source is in
// view and no collider lies between it and the camera (raycasts in jobs of ten flares), and out half as
// fast otherwise. The flare asset (class 121) is not a class of this engine, so no flare reference
// resolves and nothing is drawn; the brightness still fades. Main thread, but for the occlusion jobs,
// which write only their own flares' brightness for the current camera.
#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/NamedPPtr.h"

class Camera;
namespace Orvex {
class Material;
}

// The layers a flare's occlusion rays pass through, as stored (a "BitField" record of version 2).
struct FlareIgnoreLayers {
  uint32_t m_Bits = 6;
  static const char* GetTypeString() { return "BitField"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.SetVersion(2);
    transfer.Transfer(m_Bits, "m_Bits", 0x400001);
  }
};

class LensFlare : public Behaviour {
 public:
  using Super = Behaviour;
  static constexpr int kStaticClassID = kClassIDLensFlare;

  LensFlare(MemLabel label, CreationMode mode) : Behaviour(label, mode) {}
  ~LensFlare() override;

  int GetClassID() const override { return kClassIDLensFlare; }
  void Reset() override;
  void AfterLoad(int mode) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  void AddToManager() override;
  void RemoveFromManager() override;
  // Pushes the flare's state to its slot (registered flares only).
  void UpdateFlare();
  static void InitializeClass();

  int32_t GetHandle() const { return m_Handle; }

  NamedPPtr<"PPtr<Flare>"> m_Flare;
  ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 0);
  float m_Brightness = 1.0f;
  float m_FadeSpeed = 3.0f;
  FlareIgnoreLayers m_IgnoreLayers;
  bool m_Directional = false;

 private:
  int32_t m_Handle = -1;
};

// Marks its game object's camera as one that draws flares.
class FlareLayer : public Behaviour {
 public:
  using Super = Behaviour;
  static constexpr int kStaticClassID = kClassIDFlareLayer;

  FlareLayer(MemLabel label, CreationMode mode) : Behaviour(label, mode) {}
  ~FlareLayer() override;

  int GetClassID() const override { return kClassIDFlareLayer; }

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    Super::Transfer(transfer);
  }

  void AddToManager() override;
  void RemoveFromManager() override;
};

struct FlareSlot {
  ColorRGBAf color = ColorRGBAf(0, 0, 0, 0);
  Vector3f positionOrDirection = Vector3f(0, 0, 0);
  int32_t flare = 0;
  uint32_t layerBit = 0xFFFFFFFFu;
  uint32_t ignoreLayers = 0xFFFFFFFFu;
  float brightness = 0.0f;
  float fadeSpeed = 3.0f;
  bool directional = false;
  bool used = true;
};

class LensFlareManager {
 public:
  static constexpr int kFlaresPerOcclusionJob = 10;

  LensFlareManager();
  ~LensFlareManager();
  // Made on first use, destroyed by CleanupLensFlareManager.
  static LensFlareManager& Instance();

  int32_t CreateSlot();
  void SetSlot(int32_t handle, int32_t flare, const Vector3f& positionOrDirection, bool directional,
               const ColorRGBAf& color, uint32_t layerBit, uint32_t ignoreLayers, float brightness, float fadeSpeed);
  void FreeSlot(int32_t handle);
  void AttachCamera(const Camera& camera);
  void DetachCamera(const Camera& camera);
  // Occlusion and fading of every used slot for the camera manager's current camera (the camera's
  // brightness array only).
  void UpdateOcclusion();
  // The current camera's flares: their occlusion and fading, then the drawing of those whose flare asset
  // and texture resolve (none do in this engine).
  void DrawFlares();

  const dynamic_array<FlareSlot>& GetSlots() const { return m_Slots; }
  // The camera's brightness of each slot; null for a camera without a flare layer.
  const dynamic_array<float>* GetBrightness(const Camera& camera) const;

 private:
  std::map<const Camera*, dynamic_array<float>> m_CameraBrightness;
  dynamic_array<FlareSlot> m_Slots;
  Orvex::Material* m_Material = nullptr;
  bool m_MaterialLooked = false;
};

// Whether the camera's game object has an enabled flare layer.
bool HasEnabledFlareLayer(const Camera& camera);
// Brightness after one step towards the target: up by the step, down by half of it, within 0..1.
float StepFlareBrightness(float brightness, float target, float step);
void CleanupLensFlareManager();

template <class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_Flare, "m_Flare", 0x800);
  transfer.Transfer(m_Color, "m_Color", 0x800);
  transfer.Transfer(m_Brightness, "m_Brightness");
  transfer.Transfer(m_FadeSpeed, "m_FadeSpeed");
  transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
  transfer.Transfer(m_Directional, "m_Directional");
}
