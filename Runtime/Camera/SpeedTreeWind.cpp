/*
 * Advances the wind of registered trees once per player-loop step and hands out the shader
 * property IDs and layout hashes that go with it. Static initialization resolves the property
 * names, then creates the pool and the manager and hooks WindStep into the loop; cleanup undoes
 * this. WindStep passes the current time to Update, which samples directional wind for the entries
 * in m_TreeWinds and adds the spherical zones around the bounds for those in m_LocalWinds. The
 * manager and pool are null before initialization and after cleanup.
 */
#include "Runtime/Camera/SpeedTreeWind.h"

#include <cmath>

#include "Runtime/Camera/WindZones.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Containers/MemoryPool.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Settings/TimeManager.h"

namespace {

SpeedTreeWindManager* gWindManager = nullptr;
MemoryPool* gLocalWindPool = nullptr;
int32_t gLayoutHashes[2] = {0, 0};
FastPropertyName gWindEnabled, gWindAnimation, gVectorNames[kTreeWindVectorCount];

int32_t BuildWindPropertyLayout(WindPropertyLayout layout) {
  ShaderPropertySheet sheet(kMemTerrain);
  const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
  if (layout == kWindLayoutFull) {
    sheet.ReserveProperties(16);
    sheet.SetFloat(gWindEnabled.index, false, 0.0f);
    for (const FastPropertyName& name : gVectorNames) sheet.SetVector(name.index, zero, false);
  } else {
    // Four slots: the enabled float and the three vectors set below.
    sheet.ReserveProperties(4);
    sheet.SetFloat(gWindEnabled.index, false, 0.0f);
    for (int vector : {kTreeWindVector, kTreeWindGlobal, kTreeWindBranchAdherences})
      sheet.SetVector(gVectorNames[vector].index, zero, false);
  }
  sheet.ComputeHash();
  return sheet.GetHash();
}

void WindStep() {
  if (gWindManager == nullptr) return;
  TimeManager* time = GetTimeManagerPtr();
  gWindManager->Update(time != nullptr ? time->GetCurTime() : 0.0);
}

// The wind that reaches a tree: unit direction and strength, or the tree's own direction with no strength
// when the zones cancel out.
void BlowAt(TreeWindState& wind, const Vector3f& w) {
  const float strength = Magnitude(w);
  // The threshold avoids dividing by a length near zero, so a calm tree keeps its old direction.
  // For w = (3, 0, 4), strength is 5 and the direction (0.6, 0, 0.8).
  if (strength <= 1e-6f)
    wind.SetDirectionAndStrength(wind.direction, 0.0f);
  else
    wind.SetDirectionAndStrength(w / strength, strength);
}

// Names are resolved before InitializeSpeedTreeWind, because the layout hashes are built from
// their indices.
void InitializeFromStaticInit(void*) {
  gWindEnabled.Init("_WindEnabled");
  gWindAnimation.Init("_ST_WindAnimation");
  for (int i = 0; i < kTreeWindVectorCount; ++i) gVectorNames[i].Init(kTreeWindVectorNames[i]);
  InitializeSpeedTreeWind();
}

void CleanupFromStaticCleanup(void*) { CleanupSpeedTreeWind(); }

const StaticInitRegistrar gSpeedTreeWindRegistrar(&InitializeFromStaticInit, &CleanupFromStaticCleanup, 1, nullptr);

}  // namespace

SpeedTreeWindManager::SpeedTreeWindManager() : m_TreeWinds(kMemTerrain), m_LocalWinds(kMemTerrain) {}

Vector3f SpeedTreeWindManager::GetGlobalWind() {
  // The sum is stamped with the time of the last finished step. After Update(1.0), the first call
  // sums the zones and stamps 1.0; later calls, including the one that opens Update(1.02), reuse
  // that sum.
  if (m_GlobalWindTime != m_LastUpdateTime) {
    m_GlobalWind = SumWindZones(AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)), kWindZoneDirectional);
    m_GlobalWindTime = m_LastUpdateTime;
  }
  return m_GlobalWind;
}

void SpeedTreeWindManager::Update(double time) {
  const Vector3f g = GetGlobalWind();
  for (SpeedTreeWindEntry& entry : m_TreeWinds) {
    // The flag is cleared only after Advance has read it; an unchanged entry gets the new time
    // without a new wind sample.
    if (entry.changed) {
      BlowAt(*entry.wind, g);
      entry.wind->Advance(entry.changed, time);
      entry.changed = false;
    } else {
      entry.wind->SetTime(time);
    }
  }
  for (SpeedTreeLocalWind* local : m_LocalWinds) {
    if (local->changed) {
      // The directional part is the same for all local winds, so only spherical zones are summed
      // per item.
      BlowAt(local->wind, g + SumWindZones(local->bounds, kWindZoneSpherical));
      local->wind.Advance(local->changed, time);
      local->changed = false;
    } else {
      local->wind.SetTime(time);
    }
  }
  m_LastUpdateTime = time;
}

void InitializeSpeedTreeWind() {
  if (gWindManager != nullptr) return;
  gLocalWindPool = NewObjectWithLabel<MemoryPool>(kMemTerrain, __FILE__, __LINE__, true, "SpeedTreeLocalWind",
                                                  static_cast<int>(sizeof(SpeedTreeLocalWind)),
                                                  static_cast<int>(sizeof(SpeedTreeLocalWind)) * 20, kMemTerrain, 16);
  gWindManager = NewObjectWithLabel<SpeedTreeWindManager>(kMemTerrain, __FILE__, __LINE__);
  GetPlayerLoopCallbacks().speedTreeWindUpdate = &WindStep;
  gLayoutHashes[kWindLayoutFull] = BuildWindPropertyLayout(kWindLayoutFull);
  gLayoutHashes[kWindLayoutSimple] = BuildWindPropertyLayout(kWindLayoutSimple);
}

void CleanupSpeedTreeWind() {
  if (gWindManager == nullptr) return;
  // The slot is cleared only while it still holds WindStep, so a callback installed later by other
  // code stays.
  if (GetPlayerLoopCallbacks().speedTreeWindUpdate == &WindStep) GetPlayerLoopCallbacks().speedTreeWindUpdate = nullptr;
  DeleteObjectWithLabel(gWindManager, kMemTerrain);
  gWindManager = nullptr;
  DeleteObjectWithLabel(gLocalWindPool, kMemTerrain);
  gLocalWindPool = nullptr;
}

SpeedTreeWindManager* GetSpeedTreeWindManager() { return gWindManager; }
MemoryPool* GetSpeedTreeLocalWindPool() { return gLocalWindPool; }
int32_t GetWindPropertyLayoutHash(WindPropertyLayout layout) { return gLayoutHashes[layout]; }
int32_t GetWindEnabledPropertyID() { return gWindEnabled.index; }
int32_t GetTreeWindVectorPropertyID(int vector) { return gVectorNames[vector].index; }
int32_t GetWindAnimationPropertyID() { return gWindAnimation.index; }
