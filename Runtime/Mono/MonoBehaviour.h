#pragma once
// The native component that carries a script, and the native side of script objects without a game
// object. It names its script asset, holds the managed script instance as its scripting object, borrows
// the class's method table from the shared cache and turns the engine's life cycle into calls of the
// script's methods: Awake and OnEnable when it becomes live, Main and Start once before its first frame,
// Update, FixedUpdate and LateUpdate from the behaviour managers (it joins only the lists its class has
// methods for), OnDisable and OnDestroy at the end. A script exception is logged with the behaviour as
// context and the caller goes on; an Awake that throws disables the behaviour.
//
// Main thread only, except SetupScript, which the loader may run on the preload thread.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/IntrusiveList.h"
#include "Runtime/Objects/PPtr.h"

class AudioCustomFilter;
class GameObject;
class MonoBehaviour;
struct Coroutine;
struct DSPHandle;
struct MessageData;
struct ObjectGUIState;

// The camera's side of script image filters, filled by the scene-rendering floor: a behaviour whose script
// has OnRenderImage joins (and leaves) the image filters of the exact-class Camera on its game object.
// Empty: no camera can take filters, and scripts join none.
struct ImageFilterRegistrationHooks {
  void (*add)(GameObject& gameObject, MonoBehaviour& behaviour, bool transformsToLDR, bool opaque) = nullptr;
  void (*remove)(GameObject& gameObject, MonoBehaviour& behaviour) = nullptr;
};
void SetImageFilterRegistrationHooks(const ImageFilterRegistrationHooks& hooks);

// Aligned to a cache line so that the per-frame call's fields (the object's first 64 bytes) are one line.
class alignas(64) MonoBehaviour : public Behaviour {
 public:
  using Super = Behaviour;
  static constexpr int kStaticClassID = kClassIDMonoBehaviour;

  MonoBehaviour(MemLabel label, CreationMode mode);
  ~MonoBehaviour() override;

  int GetClassID() const override { return kClassIDMonoBehaviour; }
  bool IsScriptComponent() const override { return true; }
  // Leaves the callback lists and releases the cache.
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void SmartReset() override;
  // The game object's name when there is one, else the behaviour's own.
  const char* GetName() const override;
  void SetName(const char* name) override;

  // Defined with the serialization of script fields (Fields/MonoBehaviourTransfer.cpp): the script's
  // fields follow the behaviour's own.
  ORVEX_DECLARE_VIRTUAL_TRANSFERS()

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  uint32_t GetSupportedMessages() override;
  // OnDisable of script objects, then OnDestroy.
  void WillDestroyGameObject() override;
  // Stops the coroutines, then the base's step.
  void Deactivate(int mode) override;

  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  // Both keep the lists' direct calls current.
  void SetCachedScriptingObject(void* managedObject) override;
  void GameObjectDidChange() override;
  // The enable and disable hooks.
  void AddToManager() override;
  void RemoveFromManager() override;

  // Binding.
  void SetScript(PPtr<MonoScript> script, ScriptingObjectPtr instance = nullptr);
  void SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr instance = nullptr);
  void CopyScriptFrom(MonoBehaviour& other);
  void RebuildScript(ScriptingClassPtr klass, ScriptingObjectPtr instance = nullptr);
  // The binding itself: the cache of the script's class (or the given class), the table, the instance.
  void SetupScript(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script);
  // The reference as read: bound at once when its script is loaded and built; otherwise (a load in
  // progress, which may not load another object) by the after-load step.
  void SetScriptFromData(PPtr<MonoScript> script);
  // Stores the reference without binding: for tools that write data without a script runtime.
  void SetScriptReference(PPtr<MonoScript> script) { m_Script = script.GetInstanceID(); }

  // Queries.
  PPtr<MonoScript> GetScript() const { return PPtr<MonoScript>(m_Script); }
  ScriptingClassPtr GetClass() const { return m_ScriptCache != nullptr ? m_ScriptCache->GetClass() : nullptr; }
  int32_t GetScriptType() const { return m_ScriptCache != nullptr ? m_ScriptCache->GetScriptType() : -1; }
  MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
  // Whether the behaviour's instance is of the class the script names (the script's cache may be unbuilt).
  bool NamesBoundClass(const MonoScript& script) const;
  ScriptingObjectPtr GetInstance() const { return static_cast<ScriptingObjectPtr>(GetCachedScriptingObject()); }
  ScriptingMethodPtr GetMethod(int index) const {
    return m_Methods != nullptr && static_cast<size_t>(index) < m_Methods->size() ? (*m_Methods)[index].method : nullptr;
  }
  EngineString GetScriptClassName() const;
  EngineString GetScriptFullClassName() const;
  ScriptingMethodPtr FindMethod(const char* name) const;
  bool ScriptMayRun() const;
  bool IsAwakeCalled() const { return m_AwakeCalled; }
  bool IsStartCalled() const { return m_StartCalled; }
  bool IsDestroying() const { return m_Destroying; }
  bool GetUseGUILayout() const { return m_UseGUILayout; }
  void SetUseGUILayout(bool use) { m_UseGUILayout = use; }

  // The GUI pass. DoGUI runs the script's OnGUI through the GUI module for the display's current event
  // (the pending Awake and Start first); false, without calling anything, when the behaviour is not
  // active and enabled, its script has no OnGUI or there is no GUI module. True when OnGUI used the event.
  bool DoGUI(int32_t layoutType, int32_t skinMode, int32_t display);
  // Made empty on first use; kept until the behaviour goes.
  ObjectGUIState& GetObjectGUIState();
  // The displays (bit per display) on which OnGUI runs, read from the script class when it joins the
  // GUI's list.
  int32_t GetGUIDisplayMask() const { return m_GUIDisplayMask; }
  IntrusiveListNode<MonoBehaviour>& GetGUINode() { return m_GUINode; }

  // Calls.
  // A logged invocation on the instance; true when nothing was thrown.
  bool CallMethodChecked(ScriptingMethodPtr method);
  // The parameterless method of that name (static or instance); false when there is none.
  bool CallMethodByName(const char* name);
  // Main, then Start, once per behaviour, whichever of the queued call or the first frame comes first.
  void CallStartMethods();
  void CallAwake();

  // Messages.
  static void DeliverMessage(Object* receiver, int32_t messageIndex, MessageData* data);
  static bool CanDeliverMessage(Object* receiver, int32_t messageIndex, MessageData* data);
  // A record when the method's declared return class is exactly System.Collections.IEnumerator.
  Coroutine* HandleCoroutineReturnValue(ScriptingMethodPtr method, ScriptingObjectPtr returned);

  // Script audio filters, through the audio module (none without it). The filter is made on the first
  // ask when the script has OnAudioFilterRead and the game object is active; the plain get makes
  // nothing. The bypass follows the behaviour's enabling and disabling.
  DSPHandle* GetOrCreateAudioFilterDSP();
  DSPHandle* GetAudioFilterDSP();
  void SetAudioFilterBypass(bool bypass);
  AudioCustomFilter* GetAudioCustomFilter() const { return m_AudioCustomFilter; }

  // A camera image filter's call: the pending Main and Start, then OnRenderImage (source, destination)
  // with their wrappers (null for the screen); nothing when the script may not run or has no instance.
  void RenderImageFilter(Object* source, Object* destination);

  // The behaviour's running coroutines, oldest first.
  IntrusiveList<Coroutine>& GetCoroutines() { return m_Coroutines; }

  // The message handler, the renamed fields and (when the animation module exists) the enabled binding.
  static void InitializeClass();
  static void CleanupClass();

 private:
  // The per-frame entries when their slot has no direct call (and when called other than by a walk).
  void CallPerFrameMethod(int index);
  // Gives each list slot the direct call when the short way applies, else none; run whenever the
  // instance, the per-frame entries, the started flag or the game object change.
  void RefreshDirectCalls();
  // The walk's direct call of a run of listed behaviours: each one's active test and its entry's body.
  static size_t DirectFrameRun(BehaviourSlots& list, size_t first, size_t end);
  // A parameterless method on the instance, its body called directly where it can be, else invoked; a
  // thrown exception is logged with the behaviour as context.
  void CallPlain(ScriptingMethodPtr method);
  void CallInvoked(ScriptingMethodPtr method);
  bool IsInstanceAlive(ScriptingObjectPtr instance) const { return ScriptingObjectGetCachedPtr(instance) == this; }
  void ReleaseScript();
  void JoinCallbackLists();
  void LeaveCallbackLists();
  // The last step of enabling: the camera's image filter when the script has OnRenderImage, then the
  // audio filter's bypass off.
  void FinishEnable();
  void WarnIfScriptMissing();
  bool IsGameObjectActiveNow() const;
  MonoScript* LoadedScript() const;
  static void DelayedStartCall(Object* object, void* userData);

  // What each per-frame call reads comes first and together, so that a pass over thousands of
  // behaviours touches one cache line of each: the flags (in the base's tail padding), then the
  // per-frame entries, Update's first, ending the line that starts with the object (see the class's
  // alignment). Memory order only; the stored form is untouched.
  // The cache says state-machine behaviour without the shared attribute: persistent ones do not run.
  bool m_IsUnsharedStateMachine = false;
  bool m_ScriptBindPending = false;
  bool m_AwakeCalled = false;
  bool m_StartCalled = false;
  bool m_Destroying = false;
  // The per-frame entries (Update, FixedUpdate, LateUpdate), kept here when their bodies can be called
  // directly, so that a frame's call reads nothing but this object; null otherwise.
  ScriptingMethodPtr m_FrameMethods[3] = {nullptr, nullptr, nullptr};
  // Past the line: only the GUI pass reads these.
  bool m_UseGUILayout = true;
  int32_t m_GUIDisplayMask = 1;
  IntrusiveListNode<MonoBehaviour> m_GUINode;
  ObjectGUIState* m_ObjectGUIState = nullptr;
  BehaviourListNode m_UpdateNode;
  BehaviourListNode m_FixedUpdateNode;
  BehaviourListNode m_LateUpdateNode;
  int32_t m_Script = 0;
  EngineString m_Name;
  MonoScriptCache* m_ScriptCache = nullptr;
  const dynamic_array<ScriptMethodEntry>* m_Methods = nullptr;
  IntrusiveList<Coroutine> m_Coroutines;
  AudioCustomFilter* m_AudioCustomFilter = nullptr;
};

// A script field read on the loading thread that names a behaviour of the same load whose data comes
// later: that behaviour has no instance until its own data is read, so the field's slot (in the
// referrer's instance, which is held meanwhile) gets it then, when it is of the field's class. The
// referrer stops waiting when it is integrated or deleted; a slot still waiting then stays null.
void AwaitBehaviourInstance(int32_t behaviourID, char* slot, ScriptingClassPtr fieldClass, int32_t referrerID,
                            ScriptingObjectPtr referrerInstance);

// Reset, smart reset, then after-load with mode 4 when asked: what objects made from code run.
void ResetNewObject(Object& object, bool runAfterLoad);

// Fills (and empties) the object model's component rules for script components: their classes, script
// assets and binding. The runtime's start-up and shutdown run them.
void ConnectScriptComponentsToObjectModel();
void DisconnectScriptComponentsFromObjectModel();

// Script objects (OrvexEngine.ScriptableObject) made by scripts: with `new` (warned about, then given a
// native side bound to that object), by script class name, or from a System.Type. The last two answer
// the new object's instance, or null with an error.
void CreateScriptableObjectFromNew(ScriptingObjectPtr wrapper);
ScriptingObjectPtr CreateScriptableObjectByName(const char* className);
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool runAfterLoad);
