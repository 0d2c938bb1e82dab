#include "Runtime/Objects/ManagerContext.h"

#include <cassert>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/TagManager.h"

constinit ManagerContext gManagerContext = {};

namespace {
// Set once the object now in the slot was reported as of another class; storing clears it.
bool gReportedOtherClass[kManagerSlotCount] = {};
}  // namespace

void SetManagerInContext(int index, Object* manager) {
  assert(index >= 0 && index < kManagerSlotCount);
  gManagerContext.managers[index] = manager;
  gManagerContext.checkedClassIDs[index] = 0;
  gReportedOtherClass[index] = false;
}

Object* CheckManagerOfClass(int index, int classID) {
  Object* manager = ManagerPtrByIndex(index);
  if (manager == nullptr) return nullptr;
  if (manager->GetClassID() == classID) {
    gManagerContext.checkedClassIDs[index] = classID;
    return manager;
  }
  ReportManagerOfOtherClass(index, classID);
  return nullptr;
}

void ReportManagerOfOtherClass(int index, int expectedClassID) {
  assert(index >= 0 && index < kManagerSlotCount);
  // A getter runs every frame: one report per stored object, not one per frame.
  if (gReportedOtherClass[index]) return;
  gReportedOtherClass[index] = true;
  const Object* manager = ManagerPtrByIndex(index);
  const EngineString message =
      FormatString("Manager slot %d holds a %s where a %s belongs; it is not used.", index,
                   manager != nullptr ? ClassIDToName(manager->GetClassID()) : "", ClassIDToName(expectedClassID));
  ORVEX_LOG_ERROR(message.c_str());
}

TagManager* GetTagManager() { return ManagerOfClass<TagManager>(kManagerSlotTagManager); }
