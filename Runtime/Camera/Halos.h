#pragma once
// The lights' halos: one process-wide manager, a queue drawer of the camera manager at queue 3000, that
// keeps an entry per halo and draws the visible ones of the current camera as eight-triangle fans in view
// space, built in geometry jobs of 64 halos and drawn in one call with "Hidden/Internal-Halo". Made and
// destroyed with the camera manager; it fills the lights' halo hooks meanwhile. Main thread, but for the
// jobs, which read copies of the entries.
#include <cstdint>

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"

namespace Orvex {
class Material;
}

struct HaloEntry {
  Vector3f position = Vector3f(0, 0, 0);
  Vector3f viewPosition = Vector3f(0, 0, 0);
  uint32_t color = 0xFF000000u;  // red in the lowest byte
  float size = 1.0f;
  int32_t handle = 0;
  uint32_t layerMask = 1;
};

class HaloManager : public Renderable {
 public:
  static constexpr int32_t kRenderQueue = 3000;
  static constexpr int kHalosPerJob = 64;
  static constexpr int kVerticesPerHalo = 21;

  HaloManager();
  ~HaloManager() override;

  // Null before the camera manager made it and after it went.
  static HaloManager* Instance();

  // The last entry's handle plus one (1 for the first).
  int32_t CreateHalo();
  // Nothing for a handle no entry has.
  void SetHalo(int32_t handle, const Vector3f& position, uint32_t color, uint32_t layerMask, float size);
  void FreeHalo(int32_t handle);
  const dynamic_array<HaloEntry>& GetEntries() const { return m_Entries; }

  void AddRenderQueueEntries(void* queue, int32_t queueValue) override;
  // Draws the current camera's visible halos; nothing while it renders with a replacement shader.
  void RenderQueueEntries() override;

 private:
  friend void CleanupHaloManager();
  dynamic_array<HaloEntry> m_Entries;
  Orvex::Material* m_Material = nullptr;
};

// The 21 strip vertices (24 bytes each: view position, RGBA32 colour, uv) of one halo at view centre
// `center` of that size and colour; linear asks for the colour's red, green and blue in linear space.
void WriteHaloVertices(const Vector3f& center, float size, uint32_t color, bool linear, void* vertices);

void InitializeHaloManager();
void CleanupHaloManager();
