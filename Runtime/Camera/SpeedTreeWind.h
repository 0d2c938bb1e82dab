#pragma once
// The engine's driver of the tree wind objects: once per frame (the player loop's tree wind slot) it works
// out the wind the scene's zones blow at each registered tree — one global wind from the directional zones,
// plus the spherical zones near a tree that has a local wind object — and hands direction, strength and
// time to their TreeWindState. The start-up also names the wind block's shader properties and records the
// hashes of its full and simple layouts. No tree renderer registers entries yet. Main thread only.
#include <cstdint>

#include "Runtime/Camera/TreeWindState.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"

class MemoryPool;

struct SpeedTreeWindEntry {
  TreeWindState* wind;
  bool changed;
};

// A tree with a wind of its own: the global wind plus the spherical zones that reach its bounds.
struct SpeedTreeLocalWind {
  TreeWindState wind;
  bool changed = false;
  AABB bounds;
};

class SpeedTreeWindManager {
 public:
  SpeedTreeWindManager();

  void Update(double time);
  // The sum of the directional zones, computed at most once per update time.
  Vector3f GetGlobalWind();

  dynamic_array<SpeedTreeWindEntry> m_TreeWinds;
  dynamic_array<SpeedTreeLocalWind*> m_LocalWinds;

 private:
  Vector3f m_GlobalWind{0.0f, 0.0f, 0.0f};
  double m_GlobalWindTime = -1.0;
  double m_LastUpdateTime = 0.0;
};

enum WindPropertyLayout { kWindLayoutFull = 0, kWindLayoutSimple = 1 };

void InitializeSpeedTreeWind();
void CleanupSpeedTreeWind();
// Null before the start-up and after the shut-down.
SpeedTreeWindManager* GetSpeedTreeWindManager();
// The pool local wind objects come from (one block each, 20 blocks a chunk, label Terrain).
MemoryPool* GetSpeedTreeLocalWindPool();
// The hash of a layout's zero-filled property sheet, recorded at start-up (0 before).
int32_t GetWindPropertyLayoutHash(WindPropertyLayout layout);
// The property name of _WindEnabled and of each wind vector (TreeWindVector order), then _ST_WindAnimation.
int32_t GetWindEnabledPropertyID();
int32_t GetTreeWindVectorPropertyID(int vector);
int32_t GetWindAnimationPropertyID();
