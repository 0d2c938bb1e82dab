#pragma once
// The table of global manager slots. The player subsystem owns its contents (which manager goes in
// which slot, and when); the object layer keeps the table because destroyed managers must leave it.
// Main thread only.
#include <cassert>

#include "Runtime/Objects/Object.h"

class TagManager;

// Every slot by the class of the manager it holds, the one list of slot numbers. Slots 0 to 22 hold the
// global managers (read from the global managers file at local file ID slot + 1); 23 to 26 belong to
// the active scene. The player's manager table names each slot's class in this order.
constexpr int kManagerSlotPlayerSettings = 0;
constexpr int kManagerSlotInputManager = 1;
constexpr int kManagerSlotTagManager = 2;
constexpr int kManagerSlotAudioManager = 3;
constexpr int kManagerSlotScriptMapper = 4;
constexpr int kManagerSlotMonoManager = 5;
constexpr int kManagerSlotGraphicsSettings = 6;
constexpr int kManagerSlotTimeManager = 7;
constexpr int kManagerSlotDelayedCallManager = 8;
constexpr int kManagerSlotPhysicsManager = 9;
constexpr int kManagerSlotBuildSettings = 10;
constexpr int kManagerSlotQualitySettings = 11;
constexpr int kManagerSlotResourceManager = 12;
constexpr int kManagerSlotNetworkManager = 13;
constexpr int kManagerSlotMasterServerInterface = 14;
constexpr int kManagerSlotNavMeshAreas = 15;
constexpr int kManagerSlotPhysics2DSettings = 16;
constexpr int kManagerSlotOrvexAdsSettings = 17;
constexpr int kManagerSlotClusterInputManager = 18;
constexpr int kManagerSlotRuntimeInitializeOnLoadManager = 19;
constexpr int kManagerSlotCloudWebServicesManager = 20;
constexpr int kManagerSlotOrvexAnalyticsManager = 21;
constexpr int kManagerSlotOrvexConnectSettings = 22;
constexpr int kManagerSlotSceneSettings = 23;
constexpr int kManagerSlotRenderSettings = 24;
constexpr int kManagerSlotLightmapSettings = 25;
constexpr int kManagerSlotNavMeshSettings = 26;
constexpr int kManagerSlotCount = 27;

struct ManagerContext {
  Object* managers[kManagerSlotCount];
  // The class ID a typed getter found the slot's object to be, 0 until one has looked: an object's class
  // never changes, so later getters of that class skip the virtual class query. Storing clears it.
  int32_t checkedClassIDs[kManagerSlotCount];
};

// Read by every frame several times over: the look-ups below are inline reads of this record.
extern constinit ManagerContext gManagerContext;

inline ManagerContext& GetManagerContext() { return gManagerContext; }
void SetManagerInContext(int index, Object* manager);  // null empties the slot
inline Object* ManagerPtrByIndex(int index) {
  assert(index >= 0 && index < kManagerSlotCount);
  return gManagerContext.managers[index];
}
inline bool IsManagerLoaded(int index) { return ManagerPtrByIndex(index) != nullptr; }

// The loading steps store whatever object the global managers file holds at a slot's path ID, so a
// damaged file can put another class in a slot. Reports that once per stored object.
void ReportManagerOfOtherClass(int index, int expectedClassID);
// The slot's manager when it is of class classID (recording the answer), else null (reporting another
// class once).
Object* CheckManagerOfClass(int index, int classID);
// The slot's manager when it is of class T, else null: what every typed getter returns.
template <class T>
inline T* ManagerOfClass(int index) {
  assert(index >= 0 && index < kManagerSlotCount);
  if (gManagerContext.checkedClassIDs[index] == T::kStaticClassID) [[likely]] {
    // A class is recorded only for an object in the slot, and storing clears it: the caller's null
    // test folds away.
    Object* const manager = gManagerContext.managers[index];
    if (manager == nullptr) __builtin_unreachable();
    return static_cast<T*>(manager);
  }
  return static_cast<T*>(CheckManagerOfClass(index, T::kStaticClassID));
}

// Null while the slot is empty (before the global managers are loaded, after the manager is destroyed)
// or holds another class.
TagManager* GetTagManager();
