/*
 * Ties each manager slot to a class name, a class ID and, once loaded, an object.
 * InitializeManagerContext has to run before either load step, because both pass over slots whose
 * class ID is -1. LoadGameManagersNoGraphics stops at the first manager that is absent or of the
 * wrong class. LoadGameManagersGraphics lets a manager be absent but insists on the preload table.
 */
#include "Runtime/Settings/ManagerTable.h"

#include "Runtime/Files/SerializedFiles/PersistentManager.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Settings/PreloadData.h"

// In slot order: entry kManagerSlotX of ManagerContext.h is "X".
const char* const kManagerNameTable[kManagerSlotCount] = {
    "PlayerSettings",      "InputManager",          "TagManager",
    "AudioManager",        "ScriptMapper",          "MonoManager",
    "GraphicsSettings",    "TimeManager",           "DelayedCallManager",
    "PhysicsManager",      "BuildSettings",         "QualitySettings",
    "ResourceManager",     "NetworkManager",        "MasterServerInterface",
    "NavMeshAreas",        "Physics2DSettings",     "OrvexAdsSettings",
    "ClusterInputManager", "RuntimeInitializeOnLoadManager", "CloudWebServicesManager",
    "OrvexAnalyticsManager", "OrvexConnectSettings", "SceneSettings",
    "RenderSettings",      "LightmapSettings",      "NavMeshSettings",
};

namespace {

// All 27 slots start as absent; a zero left here would pass the -1 tests of the load steps.
int gManagerClassIDs[kManagerSlotCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                            -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Local file IDs start at 1, so slot 0 is looked up as ID 1 and slot 10 as ID 11. The result may
// be null, which each caller handles in its own way.
Object* ResolveGlobalManager(const char* fileName, int slot) {
  const int32_t instanceID = GetPersistentManager().InstanceIDFromPathAndLocalID(fileName, slot + 1);
  return PPtr<Object>(instanceID).Resolve();
}

}  // namespace

// The index is not checked: slot must be 0 to 26.
int ManagerClassID(int slot) { return gManagerClassIDs[slot]; }

EngineString MissingManagerMessage(int slot) {
  return FormatString(
      "Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with "
      "mismatching\r\neditor and platform support versions.",
      kManagerNameTable[slot], slot);
}

void InitializeManagerContext() {
  for (int& classID : gManagerClassIDs) classID = -1;
  for (int slot = 0; slot < kManagerSlotCount; ++slot) {
    // A class registered only by name (its subsystem is not built) cannot have objects: it counts as absent.
    const int classID = ClassNameToID(kManagerNameTable[slot]);
    const ClassRecord* record = classID == -1 ? nullptr : FindClassRecord(classID);
    gManagerClassIDs[slot] = record != nullptr && record->factory != nullptr ? classID : -1;
  }
}

void ClearManagerContext() {
  for (int slot = 0; slot < kManagerSlotCount; ++slot) SetManagerInContext(slot, nullptr);
}

EngineString LoadGameManagersNoGraphics(const char* fileName) {
  // Each setting may read the ones before it: player settings first, the start-up methods last.
  constexpr int kOrder[] = {kManagerSlotPlayerSettings,    kManagerSlotInputManager,
                            kManagerSlotBuildSettings,     kManagerSlotGraphicsSettings,
                            kManagerSlotQualitySettings,   kManagerSlotRuntimeInitializeOnLoadManager};
  for (int slot : kOrder) {
    const int classID = gManagerClassIDs[slot];
    if (classID == -1) continue;
    Object* manager = ResolveGlobalManager(fileName, slot);
    // Stored before the check, so after a failure the slot keeps what was found, even null or an
    // object of another class.
    SetManagerInContext(slot, manager);
    // A class derived from the slot's class is accepted too.
    if (manager == nullptr || !IsDerivedFrom(manager->GetClassID(), classID)) return MissingManagerMessage(slot);
  }
  return EngineString();
}

EngineString LoadGameManagersGraphics(const char* fileName, const char* assetsFileName, uint32_t slotMask) {
  for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot) {
    // Bit n of the mask selects slot n: 0x82 loads slots 1 and 7. Slots left out keep their
    // present manager, such as one set by the first step.
    if ((slotMask & (1u << slot)) == 0 || gManagerClassIDs[slot] == -1) continue;
    SetManagerInContext(slot, ResolveGlobalManager(fileName, slot));
  }
  PersistentManager& persistent = GetPersistentManager();
  // The preload table must be the object with local ID 1 in the assets file. The exact class test
  // below is what makes the later static_cast valid.
  Object* preloadObject = PPtr<Object>(persistent.InstanceIDFromPathAndLocalID(assetsFileName, 1)).Resolve();
  if (preloadObject == nullptr || preloadObject->GetClassID() != kClassIDPreloadData)
    return EngineString("PreloadData is missing. It should always be there.");
  // Copied first: loading may replace or destroy the preload table's list.
  const auto& listed = static_cast<PreloadData*>(preloadObject)->m_Assets;
  dynamic_array<int32_t> assets(kMemTempAlloc);
  assets.assign(listed.data(), listed.data() + listed.size());
  for (int32_t instanceID : assets) PPtr<Object>(instanceID).Resolve();
  // A true result means failure here. The call comes after the listed assets, so those are
  // resolved first, in the table's order.
  if (persistent.LoadAllObjectsOfFile(assetsFileName))
    return EngineString("PlayerInitEngineGraphics: Loading game manager assets failed");
  persistent.ReserveLowInstanceIDs();
  return EngineString();
}
