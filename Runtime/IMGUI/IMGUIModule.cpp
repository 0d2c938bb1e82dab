/*
 * Connects the immediate-mode GUI to the rest of the engine through one IIMGUI object and two
 * player loop hooks. Startup creates the object, the GUI manager and the hooks in that order, and
 * cleanup detaches the hooks before tearing the rest down. For a script's GUI call, DoGUI opens
 * the clip and GUI state of a display, runs the managed begin, script and end methods, then closes
 * both states whether or not an exception was thrown.
 */
#include "Runtime/IMGUI/IMGUIModule.h"

#include <new>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleCallbackRegistry.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Foundation/Modules/PlayerLoopCallbacks.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/IMGUIBindings.h"
#include "Runtime/IMGUI/GUIScriptingClasses.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Objects/Object.h"

namespace {

class IMGUIModule final : public IIMGUI {
 public:
  bool DoGUI(int32_t display, ObjectGUIState& objectState, int32_t layoutType, int32_t skinMode,
             ScriptingMethodPtr method, int32_t instanceID) override;
  void AddGUIScript(IntrusiveListNode<MonoBehaviour>& node) override {
    // Without a GUI manager the node is not added, and the caller gets no sign of it.
    if (GUIManager* manager = GetGUIManagerPtr()) manager->AddGUIScript(node);
  }
  TravikClass* GetGUIStyleClass() override {
    GUIScriptingClasses* classes = GetGUIScriptingClasses();
    return classes != nullptr ? classes->guiStyle : nullptr;
  }
  void Unused1() override {}
  void Unused2() override {}
  int32_t Unused3() override { return 0; }
  int32_t GetGUITargetDisplays(TravikClass* scriptClass) override;
};

bool IMGUIModule::DoGUI(int32_t display, ObjectGUIState& objectState, int32_t layoutType, int32_t skinMode,
                        ScriptingMethodPtr method, int32_t instanceID) {
  // The cast gives null for an ID that is not in memory or belongs to another type. The early
  // return below comes before any state is opened, so there is nothing to undo.
  auto* behaviour = dynamic_cast<MonoBehaviour*>(LookupObjectInMemory(instanceID));
  ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
  if (instance == nullptr || !HasGUIStates()) return false;
  GUIState& state = GetGUIState(display);
  GUIClipState& clip = state.GetClipState();
  clip.BeginOnScreen(state.GetEvent());
  state.BeginOnGUI(objectState);

  GUIScriptingClasses* classes = GetGUIScriptingClasses();
  ScriptingExceptionPtr exception = nullptr;
  if (classes != nullptr && classes->beginGUI != nullptr) {
    ScriptingInvocation begin(classes->beginGUI);
    // Logging is left to the end of the method, so an exception that the managed side claims is
    // not reported here first.
    begin.logException = false;
    begin.arguments.AddInt(skinMode);
    begin.arguments.AddInt(instanceID);
    begin.arguments.AddInt(layoutType);
    begin.Invoke(&exception);
  }
  // An exception from the begin call skips the script's method and goes straight to the exception
  // branch.
  if (exception == nullptr) {
    ScriptingInvocation call(method);
    call.target = instance;
    call.contextInstanceID = instanceID;
    call.logException = false;
    call.Invoke(&exception);
  }
  if (exception == nullptr) {
    if (classes != nullptr && classes->endGUI != nullptr) {
      ScriptingInvocation end(classes->endGUI);
      end.arguments.AddInt(layoutType);
      ScriptingExceptionPtr endException = nullptr;
      end.Invoke(&endException);
    }
    state.EndOnGUI();
    clip.End(state.GetEvent());
  } else {
    bool claimed = false;
    if (classes != nullptr && classes->endGUIFromException != nullptr) {
      ScriptingInvocation abort(classes->endGUIFromException);
      abort.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(exception));
      ScriptingExceptionPtr abortException = nullptr;
      claimed = abort.InvokeBoolean(&abortException);
    }
    // The script may have thrown between a clip push and its pop, so the stack is cleared here
    // instead of ended as on the normal path.
    clip.Clear();
    state.EndOnGUI();
    if (!claimed) {
      LogScriptingException(exception, instanceID, "");
      return false;
    }
  }
  // A claimed exception also gets here, so a script that used the event and then left early still
  // returns true.
  return state.GetEvent().type == kInputEventUsed;
}

int32_t IMGUIModule::GetGUITargetDisplays(TravikClass* scriptClass) {
  GUIScriptingClasses* classes = GetGUIScriptingClasses();
  if (scriptClass == nullptr || classes == nullptr || classes->getGUITargetAttrValue == nullptr) return 1;
  ScriptingInvocation query(classes->getGUITargetAttrValue);
  query.logException = false;
  query.arguments.AddObject(ScriptingClassGetSystemType(scriptClass));
  query.arguments.AddString("OnGUI");
  ScriptingExceptionPtr exception = nullptr;
  const int32_t mask = query.InvokeInt(&exception);
  // A result of -1 or an exception gives 1, as does a missing class; a result of 4 is returned as
  // 4.
  return exception != nullptr || mask == -1 ? 1 : mask;
}

}  // namespace

void RegisterIMGUIModule() {
  ModuleCallbackRegistry& registry = GetModuleCallbackRegistry();
  registry.startup.Register(&InitializeIMGUIModule);
  registry.cleanup.Register(&CleanupIMGUIModule);
}

void* InitializeIMGUIModule(void* context) {
  // A repeated call leaves the existing module, manager and hooks alone.
  if (GetIIMGUI() != nullptr) return context;
  void* memory = AllocateWithLabel(sizeof(IMGUIModule), 16, kMemDefault, 0, __FILE__, __LINE__);
  SetIIMGUI(new (memory) IMGUIModule());
  InitializeGUIManager();
  // The loop feeds the GUI manager the frame's events and has it repaint each display.
  GetPlayerLoopCallbacks().guiInputEvents = &GUIInputEventsHook;
  GetPlayerLoopCallbacks().guiRepaint = &GUIRepaintHook;
  return context;
}

void* CleanupIMGUIModule(void* context) {
  GetPlayerLoopCallbacks().guiInputEvents = nullptr;
  GetPlayerLoopCallbacks().guiRepaint = nullptr;
  CleanupGUIManager();
  ReleaseManagedGUIEventRecords();
  if (IIMGUI* module = GetIIMGUI()) {
    // Placement new built the object in labelled memory, so it is destroyed explicitly and freed
    // under the same label.
    static_cast<IMGUIModule*>(module)->~IMGUIModule();
    FreeWithLabel(module, kMemDefault);
  }
  SetIIMGUI(nullptr);
  return context;
}
