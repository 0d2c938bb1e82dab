#pragma once
// The managed GUI methods and classes the GUI module calls into (the master event, window functions,
// the display attribute, the begin, end and abort of a GUI pass), found by name in the engine assembly
// once and found again whenever the scripting classes are reloaded. A missing one is logged by the
// lookup and left empty. Main thread only.
#include "Runtime/Mono/ScriptingTypes.h"

struct GUIScriptingClasses {
  ScriptingMethodPtr makeMasterEventCurrent = nullptr;  // Event.Internal_MakeMasterEventCurrent
  ScriptingMethodPtr callWindowDelegate = nullptr;      // GUI.CallWindowDelegate
  ScriptingClassPtr guiSkin = nullptr;
  ScriptingClassPtr guiStyle = nullptr;
  ScriptingMethodPtr getGUITargetAttrValue = nullptr;  // GUITargetAttribute.GetGUITargetAttrValue
  ScriptingMethodPtr endGUIFromException = nullptr;    // GUIUtility.EndGUIFromException
  ScriptingMethodPtr beginGUI = nullptr;               // GUIUtility.BeginGUI
  ScriptingMethodPtr endGUI = nullptr;                 // GUIUtility.EndGUI
  ScriptingClassPtr sliderState = nullptr;
};

// Built (and its rebuild and clean-up registered) on first use; null only when memory ran out.
GUIScriptingClasses* GetGUIScriptingClasses();
// The same cache; the name the bindings use.
GUIScriptingClasses* GetIMGUIScriptingClasses();
void RebuildGUIScriptingClasses();
void CleanupGUIScriptingClasses();
