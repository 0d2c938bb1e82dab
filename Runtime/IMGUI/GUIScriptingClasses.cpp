/*
 * Keeps one heap-allocated table of managed GUI methods and classes behind a file-level pointer.
 * The getter fills it on first use and registers the rebuild and clean-up functions as callbacks.
 * Rebuilding frees the old table before it makes the new one, so a pointer fetched earlier dangles
 * after a rebuild and has to be fetched again.
 */
#include "Runtime/IMGUI/GUIScriptingClasses.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace {

constexpr const char* kEngineAssembly = "OrvexEngine.dll";
constexpr const char* kEngineNamespace = "OrvexEngine";

GUIScriptingClasses* gClasses = nullptr;
bool gCallbacksRegistered = false;

ScriptingMethodPtr Method(const char* className, const char* methodName) {
  return FindScriptingMethod(kEngineAssembly, kEngineNamespace, className, methodName);
}

}  // namespace

void RebuildGUIScriptingClasses() {
  CleanupGUIScriptingClasses();
  GUIScriptingClasses* fresh = NewObjectWithLabel<GUIScriptingClasses>(kMemScriptManager, __FILE__, __LINE__);
  if (fresh == nullptr) return;
  // In this order, so that the missing ones are reported in it.
  fresh->makeMasterEventCurrent = Method("Event", "Internal_MakeMasterEventCurrent");
  fresh->callWindowDelegate = Method("GUI", "CallWindowDelegate");
  fresh->guiSkin = FindScriptingClass(kEngineAssembly, kEngineNamespace, "GUISkin");
  fresh->guiStyle = FindScriptingClass(kEngineAssembly, kEngineNamespace, "GUIStyle");
  fresh->getGUITargetAttrValue = Method("GUITargetAttribute", "GetGUITargetAttrValue");
  fresh->endGUIFromException = Method("GUIUtility", "EndGUIFromException");
  fresh->beginGUI = Method("GUIUtility", "BeginGUI");
  fresh->endGUI = Method("GUIUtility", "EndGUI");
  fresh->sliderState = FindScriptingClass(kEngineAssembly, kEngineNamespace, "SliderState");
  // Published last: when the allocation above fails the pointer stays null, and the next getter
  // call tries again.
  gClasses = fresh;
}

void CleanupGUIScriptingClasses() {
  if (gClasses == nullptr) return;
  DeleteObjectWithLabel(gClasses, kMemScriptManager);
  gClasses = nullptr;
}

GUIScriptingClasses* GetGUIScriptingClasses() {
  if (gClasses == nullptr) {
    RebuildGUIScriptingClasses();
    // A clean-up makes the pointer null again, so this separate flag is what keeps the callbacks
    // from being registered a second time.
    if (!gCallbacksRegistered) {
      gCallbacksRegistered = true;
      RegisterScriptingClassCacheCallbacks(&RebuildGUIScriptingClasses, &CleanupGUIScriptingClasses);
    }
  }
  return gClasses;
}

GUIScriptingClasses* GetIMGUIScriptingClasses() { return GetGUIScriptingClasses(); }
