/*
 * Binds a native behaviour to a managed instance and its class's method table, and turns engine
 * events into calls on that instance. SetupScript does the binding; AfterLoad and AddToManager
 * then run Awake and OnEnable and link the behaviour into the callback lists, whose per-frame
 * calls arrive through DirectFrameRun or CallPerFrameMethod. A script call may destroy the
 * behaviour it runs on, so code that goes on afterwards first checks a local copy of the instance
 * or its ID. The later part answers the object model's component questions through a table of
 * hooks and creates script objects.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ObjectGUIState.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"

namespace {

// The delayed-call passes of the queued start: after each fixed step, after Update and LateUpdate, and
// before the fixed-step loop.
constexpr int32_t kStartCallModes = kDelayedCallFixedStep | kDelayedCallFrame | kDelayedCallEarlyFrame;

// The one way this file calls a script method whose body is called directly: the body in its exception
// frame, a thrown exception logged with the behaviour as context, the caller going on. The context is
// the instance ID its wrapper was bound with, read only for a report: a walk over thousands of
// behaviours reads none of their memory otherwise, and a script that destroyed its behaviour before
// throwing has left the wrapper in place.
inline void CallDirectLogged(ScriptingMethodPtr method, ScriptingObjectPtr instance) {
  ScriptingExceptionPtr thrown;
  ScriptingCallVoidBody(method, instance, &thrown);
  if (thrown != nullptr) [[unlikely]]
    LogScriptingException(thrown, ScriptingObjectGetInstanceID(instance), "");
}

// The script field slots waiting for a behaviour of the running load to get its instance. Rare (a field
// naming a behaviour stored later in its file), so one list under one lock, and a count read without it
// by every behaviour read.
struct AwaitedSlot {
  int32_t behaviourID;
  // Two keys serve the two ways out of the list: FillSlotsAwaiting takes entries by behaviourID,
  // ForgetSlotsOf by this one, the object whose field is waiting.
  int32_t referrerID;
  char* slot;
  // Null means the field takes an instance of whatever class: FillSlotsAwaiting then writes
  // without a subclass test.
  ScriptingClassPtr fieldClass;
  ScriptingGCHandle referrerHandle;  // keeps the slot's memory while it waits
};
Mutex gAwaitedSlotsMutex;
std::vector<AwaitedSlot> gAwaitedSlots;
// Stored only with gAwaitedSlotsMutex held, after the vector has changed. A reader that sees zero
// skips the lock.
std::atomic<size_t> gAwaitedSlotCount{0};

// Moves the matching entries out under the lock, so that callers write slots and free handles
// after it is released. With waiting behaviour IDs 7, 9, 7 and a match on 7, taken receives both
// 7s in their order of arrival, the list keeps 9 and the count becomes 1.
template <class Match>
void TakeAwaitedSlots(Match match, std::vector<AwaitedSlot>& taken) {
  if (gAwaitedSlotCount.load(std::memory_order_acquire) == 0) return;
  Mutex::AutoLock lock(gAwaitedSlotsMutex);
  auto kept = std::stable_partition(gAwaitedSlots.begin(), gAwaitedSlots.end(),
                                    [&](const AwaitedSlot& waiting) { return !match(waiting); });
  taken.assign(kept, gAwaitedSlots.end());
  gAwaitedSlots.erase(kept, gAwaitedSlots.end());
  gAwaitedSlotCount.store(gAwaitedSlots.size(), std::memory_order_release);
}

// The slots naming this behaviour get its instance, when the field's class admits it.
void FillSlotsAwaiting(int32_t behaviourID, ScriptingObjectPtr instance) {
  std::vector<AwaitedSlot> taken;
  TakeAwaitedSlots([&](const AwaitedSlot& waiting) { return waiting.behaviourID == behaviourID; }, taken);
  if (taken.empty()) return;
  ScriptingClassPtr klass = ScriptingObjectGetClass(instance);
  for (const AwaitedSlot& waiting : taken) {
    // A field of an unrelated class keeps the value it has. Its handle is still freed below,
    // because the entry has already left the list and nothing else would free it.
    if (waiting.fieldClass == nullptr || ScriptingClassIsSubclassOf(klass, waiting.fieldClass))
      std::memcpy(waiting.slot, &instance, sizeof(instance));
    ScriptingGCHandleFree(waiting.referrerHandle);
  }
}

// A referrer integrated or deleted stops waiting: what it still waits for never got an instance.
void ForgetSlotsOf(int32_t referrerID) {
  std::vector<AwaitedSlot> taken;
  TakeAwaitedSlots([&](const AwaitedSlot& waiting) { return waiting.referrerID == referrerID; }, taken);
  for (const AwaitedSlot& waiting : taken) ScriptingGCHandleFree(waiting.referrerHandle);
}

}  // namespace

// Queues a field for a behaviour that has no instance yet. The handle made here is freed by
// FillSlotsAwaiting or ForgetSlotsOf, whichever takes the entry first. A zero ID, a null slot or a
// null referrer queues nothing and makes no handle.
void AwaitBehaviourInstance(int32_t behaviourID, char* slot, ScriptingClassPtr fieldClass, int32_t referrerID,
                            ScriptingObjectPtr referrerInstance) {
  if (behaviourID == 0 || slot == nullptr || referrerInstance == nullptr) return;
  const ScriptingGCHandle handle = ScriptingGCHandleNew(referrerInstance);
  Mutex::AutoLock lock(gAwaitedSlotsMutex);
  gAwaitedSlots.push_back({behaviourID, referrerID, slot, fieldClass, handle});
  gAwaitedSlotCount.store(gAwaitedSlots.size(), std::memory_order_release);
}

MonoBehaviour::MonoBehaviour(MemLabel label, CreationMode mode)
    : Behaviour(label, mode), m_GUINode(this), m_UpdateNode(this), m_FixedUpdateNode(this), m_LateUpdateNode(this) {}

MonoBehaviour::~MonoBehaviour() {
  // Normally left by the release step; a behaviour destroyed without it must not leave its nodes linked.
  LeaveCallbackLists();
  // Removing a node shrinks m_Coroutines, so each pass reads begin() anew instead of advancing an
  // iterator. Clearing owner keeps a record that outlives the behaviour from pointing at freed
  // memory.
  while (!m_Coroutines.empty()) {
    Coroutine* coroutine = *m_Coroutines.begin();
    coroutine->listNode.RemoveFromList();
    coroutine->owner = nullptr;
  }
  // ReleaseBeforeDestroy nulls this pointer after its own release, so the reference is given back
  // once whichever path the destruction took.
  if (m_ScriptCache != nullptr) m_ScriptCache->Release();
  DeleteObjectWithLabel(m_ObjectGUIState, kMemScriptManager);
  // Frees the handles of fields still waiting on this object's behalf; they would otherwise keep
  // its managed instance reachable.
  ForgetSlotsOf(GetInstanceID());
}

// Queries.

MonoScript* MonoBehaviour::LoadedScript() const {
  if (m_Script == 0) return nullptr;
  Object* object = LookupObjectInMemory(m_Script);
  // The ID alone does not prove the type, so the class ID is checked before the cast. An ID that
  // belongs to another kind of object counts as no script.
  return object != nullptr && object->GetCachedClassID() == kClassIDMonoScript ? static_cast<MonoScript*>(object)
                                                                               : nullptr;
}

EngineString MonoBehaviour::GetScriptClassName() const {
  if (MonoScript* script = LoadedScript()) return script->m_ClassName;
  // A behaviour bound by class alone has no script asset to ask, so the name comes from the bound
  // class.
  if (ScriptingClassPtr klass = GetClass()) return EngineString(ScriptingClassGetName(klass));
  return EngineString();
}

EngineString MonoBehaviour::GetScriptFullClassName() const {
  if (MonoScript* script = LoadedScript()) return script->GetFullClassName();
  ScriptingClassPtr klass = GetClass();
  if (klass == nullptr) return EngineString();
  const char* space = ScriptingClassGetNamespace(klass);
  // A class Door in namespace Game gives "Game.Door"; with a null or empty namespace it gives
  // "Door", without a leading dot.
  if (space == nullptr || *space == '\0') return EngineString(ScriptingClassGetName(klass));
  return FormatString("%s.%s", space, ScriptingClassGetName(klass));
}

ScriptingMethodPtr MonoBehaviour::FindMethod(const char* name) const {
  ScriptingClassPtr klass = GetClass();
  return klass != nullptr ? ScriptingClassFindMethodFlags(klass, name, -1, kScriptingSearchInstanceOnly) : nullptr;
}

bool MonoBehaviour::ScriptMayRun() const {
  // Persistent state-machine behaviours are the animator controllers' templates: their copies run.
  return !(m_IsUnsharedStateMachine && IsPersistent());
}

// False without a game object, so script objects get none of the calls that are gated by this
// test.
bool MonoBehaviour::IsGameObjectActiveNow() const {
  GameObject* gameObject = GetGameObjectPtr();
  return gameObject != nullptr && gameObject->IsActive();
}

const char* MonoBehaviour::GetName() const {
  if (GameObject* gameObject = GetGameObjectPtr()) return gameObject->GetName();
  return m_Name.c_str();
}

// Writes where GetName reads: on a component this renames the game object, and m_Name is used only
// when there is none. A null name is stored as an empty one.
void MonoBehaviour::SetName(const char* name) {
  if (GameObject* gameObject = GetGameObjectPtr())
    gameObject->SetName(name);
  else
    m_Name = name != nullptr ? name : "";
}

// Calls.

void MonoBehaviour::CallPlain(ScriptingMethodPtr method) {
  // A method that qualifies has its body called directly, without building an invocation; the
  // others go through CallInvoked. Both ways let the caller go on after a script exception.
  if (ScriptingMethodIsDirectVoid(method)) {
    CallDirectLogged(method, GetInstance());
    return;
  }
  CallInvoked(method);
}

void MonoBehaviour::CallInvoked(ScriptingMethodPtr method) {
  ScriptingInvocationNoArgs invocation(method);
  invocation.target = GetInstance();
  invocation.contextInstanceID = GetInstanceID();
  // Receives the exception so that it ends here. The invocation does the logging, with
  // contextInstanceID naming the behaviour in the report.
  ScriptingExceptionPtr exception;
  invocation.Invoke(&exception);
}

// Returns false when the method threw. The answer comes from the local invocation and no member is
// read after the call, so this returns properly even if the script destroyed the behaviour.
// Callers that go on to use members must check for that themselves.
bool MonoBehaviour::CallMethodChecked(ScriptingMethodPtr method) {
  ScriptingInvocation invocation(method);
  invocation.target = GetInstance();
  invocation.contextInstanceID = ScriptingObjectGetInstanceID(invocation.target);
  invocation.CheckAndInvoke();
  return invocation.lastException == nullptr;
}

// The result says whether a method of that name without parameters was found, not whether it
// succeeded: one that threw still gives true.
bool MonoBehaviour::CallMethodByName(const char* name) {
  ScriptingClassPtr klass = GetClass();
  ScriptingMethodPtr method =
      klass != nullptr ? ScriptingClassFindMethodFlags(klass, name, 0, kScriptingSearchNoParameters) : nullptr;
  if (method == nullptr) return false;
  CallMethodChecked(method);
  return true;
}

void MonoBehaviour::CallAwake() {
  // Set before the call, because Awake can lead back here, for example by toggling its own enabled
  // state so that AddToManager runs. With the flag still false, Awake would run twice.
  m_AwakeCalled = true;
  // An Awake that throws leaves the behaviour disabled, which is why AddToManager tests GetEnabled
  // again after calling this.
  if (ScriptingMethodPtr awake = GetMethod(kScriptMethodAwake))
    if (!CallMethodChecked(awake)) SetEnabled(false);
}

void MonoBehaviour::CallStartMethods() {
  if (m_StartCalled) return;
  // Several paths race to be first: the queued call, the per-frame entries, DoGUI and
  // RenderImageFilter. Setting the flag before the script runs makes every later or nested arrival
  // return at once.
  m_StartCalled = true;
  // The direct way requires m_StartCalled, so this is the moment it can open for the per-frame
  // entries; without the refresh they would stay on the long way until something else rebuilt the
  // records.
  RefreshDirectCalls();
  ScriptingObjectPtr instance = GetInstance();
  if (ScriptingMethodPtr main = GetMethod(kScriptMethodCoroutineMain)) {
    InvokeMethodOrCoroutine(*this, main, nullptr);
    // The first method may have destroyed the behaviour. The pointer saved above is tested, and no
    // member is read until the test has passed.
    if (!IsInstanceAlive(instance)) return;
  }
  if (ScriptingMethodPtr start = GetMethod(kScriptMethodCoroutineStart)) InvokeMethodOrCoroutine(*this, start, nullptr);
}

// The address of this function, together with the instance ID, identifies the queued call:
// RemoveFromManager must pass the same pair to cancel it.
void MonoBehaviour::DelayedStartCall(Object* object, void*) {
  static_cast<MonoBehaviour*>(object)->CallStartMethods();
}

void MonoBehaviour::CallPerFrameMethod(int index) {
  ScriptingObjectPtr instance = GetInstance();
  if (instance == nullptr || !ScriptMayRun()) return;
  // A per-frame call can arrive before the queued start has run, so Start is made up for here and
  // still precedes the first Update, FixedUpdate or LateUpdate.
  if (!m_StartCalled) [[unlikely]] {
    CallStartMethods();
    if (!IsInstanceAlive(instance)) return;
  }
  // Update is 0, FixedUpdate 1 and LateUpdate 2. SetupScript fills m_FrameMethods in this order
  // and RefreshDirectCalls pairs it with the nodes, so the three places must change together.
  const int slot = index == kScriptMethodUpdate ? 0 : index == kScriptMethodFixedUpdate ? 1 : 2;
  // Null here means that the class has no such method or that its body cannot be called directly;
  // the table lookup below tells the two apart. The active test follows Start because Start may
  // have deactivated the game object.
  if (ScriptingMethodPtr direct = m_FrameMethods[slot]) {
    if (IsGameObjectActiveNow()) CallDirectLogged(direct, instance);
    return;
  }
  ScriptingMethodPtr method = GetMethod(index);
  if (method != nullptr && IsGameObjectActiveNow()) CallInvoked(method);
}

// Calls consecutive members that carry this function as their direct way, and returns the index of
// the first one it did not handle. With first 0, end 10 and slot 4 lacking a direct call, it
// handles 0 to 3 and returns 4. A member with an inactive game object is skipped but counts as
// handled. In the same range, prefetching stops after index 1, since 2 + 8 is no longer below 10.
size_t MonoBehaviour::DirectFrameRun(BehaviourSlots& list, size_t first, size_t end) {
  // What a listed behaviour's RefreshDirectCalls gave its slot, read fresh for each member: a call may
  // empty later slots or grow (and so move) the array.
  constexpr size_t kAhead = 8;
  size_t i = first;
  for (; i < end; ++i) {
    const BehaviourSlot& slot = list.slots[i];
    if (slot.direct.function != &DirectFrameRun) break;
    // A hint: the game object of the member kAhead places on, which its call reads first.
    if (i + kAhead < end) __builtin_prefetch(list.slots[i + kAhead].direct.gameObject);
    const BehaviourDirectCall direct = slot.direct;
    if (!direct.gameObject->IsActive()) continue;
    CallDirectLogged(static_cast<ScriptingMethodPtr>(direct.method), static_cast<ScriptingObjectPtr>(direct.target));
  }
  return i;
}

// The records hold raw pointers and a decision made in advance, so this must run again whenever an
// input changes: the instance, the game object, m_StartCalled, m_IsUnsharedStateMachine or
// m_FrameMethods. The active state is deliberately no input, as DirectFrameRun tests it at each
// call.
void MonoBehaviour::RefreshDirectCalls() {
  // The per-frame entries' short way, decided here alone: a bound, started behaviour that may run, with
  // a game object, whose entry's body is called directly. Anything else takes CallPerFrameMethod.
  ScriptingObjectPtr instance = GetInstance();
  GameObject* gameObject = GetGameObjectPtr();
  // Stricter than ScriptMayRun: an unshared state machine takes the long way even when it is a
  // copy that may run, so its persistence is tested at each call and not frozen into the record.
  const bool shortWay = instance != nullptr && gameObject != nullptr && m_StartCalled && !m_IsUnsharedStateMachine;
  BehaviourListNode* const nodes[3] = {&m_UpdateNode, &m_FixedUpdateNode, &m_LateUpdateNode};
  for (int slot = 0; slot < 3; ++slot) {
    ScriptingMethodPtr method = m_FrameMethods[slot];
    nodes[slot]->SetDirectCall(shortWay && method != nullptr
                                   ? BehaviourDirectCall{&DirectFrameRun, instance, method, gameObject}
                                   : BehaviourDirectCall{});
  }
}

// The base class stores the new wrapper first, because the refresh reads the instance back.
// Without the refresh the direct-call records would go on targeting the old instance.
void MonoBehaviour::SetCachedScriptingObject(void* managedObject) {
  Super::SetCachedScriptingObject(managedObject);
  RefreshDirectCalls();
}

// The direct-call records contain the game object's address, which would be stale after the
// change.
void MonoBehaviour::GameObjectDidChange() { RefreshDirectCalls(); }

void MonoBehaviour::Update() { CallPerFrameMethod(kScriptMethodUpdate); }
void MonoBehaviour::FixedUpdate() { CallPerFrameMethod(kScriptMethodFixedUpdate); }
void MonoBehaviour::LateUpdate() { CallPerFrameMethod(kScriptMethodLateUpdate); }

// Binding.

void MonoBehaviour::ReleaseScript() {
  // Another script makes another managed class: component searches' kept answers no longer hold.
  BumpObjectStructureVersion();
  if (GetCachedScriptingObject() != nullptr) SetCachedScriptingObject(nullptr);
  // This points into the script cache, so it is cleared before the cache is released below.
  m_Methods = nullptr;
  for (ScriptingMethodPtr& method : m_FrameMethods) method = nullptr;
  m_IsUnsharedStateMachine = false;
  if (m_ScriptCache != nullptr) {
    m_ScriptCache->Release();
    m_ScriptCache = nullptr;
  }
  RefreshDirectCalls();
}

void MonoBehaviour::SetupScript(ScriptingClassPtr klass, ScriptingObjectPtr instance, MonoScript* script) {
  ReleaseScript();
  // A given script decides the class, even when its class is null; the klass argument counts only
  // without a script.
  if (script != nullptr) klass = script->GetClass();
  m_ScriptCache = AcquireScriptCache(klass, false, this);
  m_IsUnsharedStateMachine = m_ScriptCache->IsStateMachineBehaviour() && !m_ScriptCache->IsSharedBetweenAnimators();
  const int32_t type = m_ScriptCache->GetScriptType();
  // A script of an unusable type keeps its cache but gets neither a method table nor an instance,
  // so callers that test GetInstance treat it as having nothing to run.
  if (!IsValidScriptType(type)) {
    if (IsPlaying()) {
      const EngineString name = GetScriptFullClassName();
      const EngineString message = GetScriptTypeErrorMessage(type, name.c_str());
      ORVEX_LOG_WARNING_OBJECT(message.c_str(), GetInstanceID());
    }
    return;
  }
  m_Methods = &m_ScriptCache->GetMethods();
  const int frameEntries[3] = {kScriptMethodUpdate, kScriptMethodFixedUpdate, kScriptMethodLateUpdate};
  for (int slot = 0; slot < 3; ++slot) {
    ScriptingMethodPtr method = GetMethod(frameEntries[slot]);
    // Keeps only bodies that can be called directly. The others stay null here and are found
    // through the method table by CallPerFrameMethod.
    m_FrameMethods[slot] = ScriptingMethodIsDirectVoid(method) ? method : nullptr;
  }
  // A wrapper handed in already exists as an object, so it is bound and its constructor is not run
  // from here.
  if (instance != nullptr) {
    BindScriptingWrapper(instance, this);
    return;
  }
  ScriptingObjectPtr made = ScriptingObjectNew(m_ScriptCache->GetClass());
  if (made == nullptr) {
    if (IsPlaying()) {
      const EngineString message = FormatString("The script behaviour '%s' could not be instantiated!",
                                                GetScriptFullClassName().c_str());
      ORVEX_LOG_WARNING_OBJECT(message.c_str(), GetInstanceID());
    }
    return;
  }
  // Bound before the constructor runs, so that constructor code already has a wrapper tied to its
  // native object. An exception from the constructor is logged and the instance stays bound.
  made = BindScriptingWrapper(made, this);
  ScriptingExceptionPtr exception = nullptr;
  ScriptingRuntimeObjectInitException(made, &exception);
  if (exception != nullptr) LogScriptingException(exception, ScriptingObjectGetInstanceID(made), "");
}

// Judges by what is bound now, not by m_Script, so callers that rebind must do so first. Nothing
// is reported outside play, and a game object with a null or empty name appears as '<null>'.
void MonoBehaviour::WarnIfScriptMissing() {
  if (m_ScriptCache != nullptr && m_ScriptCache->GetClass() != nullptr) return;
  if (!IsPlaying()) return;
  GameObject* gameObject = GetGameObjectPtr();
  const char* name = gameObject != nullptr ? gameObject->GetName() : nullptr;
  const EngineString message =
      FormatString("The referenced script on this Behaviour (Game Object '%s') is missing!",
                   name != nullptr && *name != '\0' ? name : "<null>");
  ORVEX_LOG_WARNING_OBJECT(message.c_str(), GetInstanceID());
}

void MonoBehaviour::RebuildScript(ScriptingClassPtr klass, ScriptingObjectPtr instance) {
  // The lists always match the table: leave them under the old one, join them under the new one.
  if (IsAddedToManager()) RemoveFromManager();
  // The script that m_Script names wins over klass inside SetupScript, so callers must set
  // m_Script before coming here. For a behaviour in the manager, the removal above runs OnDisable
  // on the old instance, and the joining below runs OnEnable on the new one.
  SetupScript(klass, instance, PPtr<MonoScript>(m_Script).Get());
  if (IsAddedToManager()) AddToManager();
}

void MonoBehaviour::SetScript(PPtr<MonoScript> script, ScriptingObjectPtr instance) {
  // Setting the same script again rebuilds nothing and ignores the instance argument; it only
  // repeats the warning if the class is missing.
  if (script.GetInstanceID() == m_Script) {
    WarnIfScriptMissing();
    return;
  }
  m_Script = script.GetInstanceID();
  MonoScript* resolved = script.Get();
  RebuildScript(resolved != nullptr ? resolved->GetClass() : nullptr, instance);
  if (resolved == nullptr || resolved->GetClass() == nullptr) WarnIfScriptMissing();
}

// Tells whether rebinding to this script would give the class already bound. A script with a
// resolved class is compared by class pointer; one without is compared by class name and
// namespace, a null namespace counting as empty. Without a live instance the answer is false, so
// that AfterLoad rebuilds.
bool MonoBehaviour::NamesBoundClass(const MonoScript& script) const {
  if (m_ScriptCache == nullptr || GetCachedScriptingObject() == nullptr) return false;
  ScriptingClassPtr bound = m_ScriptCache->GetClass();
  if (bound == nullptr) return false;
  if (script.GetClass() != nullptr) return script.GetClass() == bound;
  const char* space = ScriptingClassGetNamespace(bound);
  return script.m_ClassName == ScriptingClassGetName(bound) && script.m_Namespace == (space != nullptr ? space : "");
}

void MonoBehaviour::SetScriptFromData(PPtr<MonoScript> script) {
  // Unlike SetScript, this also asks for a cache: data can name the ID already stored while
  // nothing has been bound yet, and that case has to go on.
  if (script.GetInstanceID() == m_Script && m_ScriptCache != nullptr) {
    WarnIfScriptMissing();
    return;
  }
  m_Script = script.GetInstanceID();
  MonoScript* loaded = LoadedScript();
  // A scene read on the loading thread comes after its shared assets, whose scripts are read (and their
  // caches built) but not yet integrated: binding to such a script now makes the instance, so the fields
  // that follow in the data are read instead of skipped.
  if (loaded == nullptr) {
    Object* beingLoaded = LookupObjectLocked(m_Script, 1);
    if (beingLoaded != nullptr && beingLoaded->GetCachedClassID() == kClassIDMonoScript)
      loaded = static_cast<MonoScript*>(beingLoaded);
  }
  if (loaded != nullptr && loaded->GetScriptCache() != nullptr) {
    m_ScriptBindPending = false;
    // A clone bound to its class before its data names the script keeps its instance: references to it
    // that the other clones' data took already must stay live.
    if (m_ScriptCache != nullptr && loaded->GetClass() != nullptr && loaded->GetClass() == m_ScriptCache->GetClass() &&
        GetCachedScriptingObject() != nullptr)
      return;
    RebuildScript(loaded->GetClass());
    if (loaded->GetClass() == nullptr) WarnIfScriptMissing();
  } else {
    // Leaves the binding to AfterLoad, when the script can be resolved. A zero ID names no script,
    // so there is nothing to put off.
    m_ScriptBindPending = m_Script != 0;
  }
  // Fields read before this behaviour had an instance may name it.
  if (ScriptingObjectPtr instance = GetInstance()) FillSlotsAwaiting(GetInstanceID(), instance);
}

// Goes through the script asset where there is a usable one, so that m_Script records it and later
// rebuilds find it. A class without an asset is bound directly. An asset of the wrong type or
// without a class logs an error, yet klass and the given instance are still passed on to
// RebuildScript.
void MonoBehaviour::SetScriptClass(ScriptingClassPtr klass, ScriptingObjectPtr instance) {
  if (klass == nullptr) {
    WarnIfScriptMissing();
    return;
  }
  MonoScript* script = FindMonoScriptForClass(klass);
  if (script == nullptr) {
    RebuildScript(klass, instance);
    return;
  }
  if (!IsValidScriptType(script->GetScriptType())) {
    const EngineString message = FormatString(
        "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.",
        ScriptingClassGetName(klass));
    ORVEX_LOG_ERROR(message.c_str());
    RebuildScript(klass, instance);
  } else if (script->GetClass() != nullptr) {
    SetScript(PPtr<MonoScript>(script), instance);
  } else {
    const EngineString message = FormatString(
        "Instance of %s couldn't be created. All script needs to successfully compile first!", ScriptingClassGetName(klass));
    ORVEX_LOG_ERROR(message.c_str());
    RebuildScript(klass, instance);
  }
}

void MonoBehaviour::CopyScriptFrom(MonoBehaviour& other) {
  // Copying by asset keeps the script's ID. A behaviour bound by class alone has no asset to
  // resolve, so its class is the only thing to copy.
  if (PPtr<MonoScript>(other.m_Script).Get() != nullptr)
    SetScript(PPtr<MonoScript>(other.m_Script));
  else
    SetScriptClass(other.GetClass());
}

// Life cycle.

void MonoBehaviour::AfterLoad(int mode) {
  // The whole load was read before this: a behaviour its fields still wait for has no instance.
  ForgetSlotsOf(GetInstanceID());
  if (m_ScriptBindPending) {
    // The script was not built when the data was read; loading is over now. A clone bound to the
    // script's class when it was made keeps the instance its data was read into.
    m_ScriptBindPending = false;
    MonoScript* script = PPtr<MonoScript>(m_Script).Get();
    if (script == nullptr || !NamesBoundClass(*script)) RebuildScript(script != nullptr ? script->GetClass() : nullptr);
    if (script == nullptr || script->GetClass() == nullptr) WarnIfScriptMissing();
  }
  // Runs after a postponed binding, so the game object looks at the class the behaviour ends up
  // with.
  if (GameObject* gameObject = GetGameObjectPtr()) gameObject->UpdateSupportedMessages();
  ScriptingObjectPtr instance = GetInstance();
  if (instance == nullptr) {
    Super::AfterLoad(mode);
    return;
  }
  const bool mayRun = ScriptMayRun();
  const bool active = IsGameObjectActiveNow();
  if ((mode & 0x10) != 0 && active && mayRun)
    if (ScriptingMethodPtr applied = GetMethod(kScriptMethodDidApplyAnimationProperties)) CallPlain(applied);
  if (mayRun && GetEnabled() && active) {
    // Becoming live runs the enable hook, with Awake and OnEnable.
    Super::AfterLoad(mode);
    return;
  }
  // The enabled and active case has returned above, so for a component this means disabled on an
  // active game object: Awake comes now, while OnEnable waits until it is enabled.
  const bool wakeNow = mayRun && !m_AwakeCalled && active;
  bool scriptObject = false;
  // A state machine shared between animators qualifies even when persistent, an unshared one only
  // as a non-persistent copy; anything else qualifies by being a scriptable object. Once Awake has
  // been called this stays false, so a second load does not repeat Awake and OnEnable.
  if (!m_AwakeCalled && m_ScriptCache != nullptr) {
    scriptObject = m_ScriptCache->IsStateMachineBehaviour()
                       ? m_ScriptCache->IsSharedBetweenAnimators() || !IsPersistent()
                       : m_ScriptCache->GetScriptType() == kScriptTypeScriptableObject;
  }
  if (wakeNow || scriptObject) {
    CallAwake();
    if (!IsInstanceAlive(instance)) return;
    if (scriptObject) {
      // Script objects do not take the enable path through AddToManager, so their OnEnable follows
      // Awake here. WillDestroyGameObject holds the matching OnDisable.
      if (ScriptingMethodPtr onEnable = GetMethod(kScriptMethodOnEnable)) CallMethodChecked(onEnable);
      if (!IsInstanceAlive(instance)) return;
    }
  }
  Super::AfterLoad(mode);
}

void MonoBehaviour::AddToManager() {
  ScriptingObjectPtr instance = GetInstance();
  if (instance == nullptr || !ScriptMayRun()) return;
  // Queued before Awake and OnEnable run: if either disables the behaviour, RemoveFromManager
  // finds the call and cancels it. Queueing afterwards could leave a start pending for a disabled
  // behaviour.
  if (GetMethod(kScriptMethodCoroutineStart) != nullptr || GetMethod(kScriptMethodCoroutineMain) != nullptr)
    if (DelayedCallManager* calls = GetDelayedCallManager())
      calls->CallDelayed(&DelayedStartCall, GetInstanceID(), nullptr, nullptr, kStartCallModes, -10.0f, 0.0f);
  // Joined before any script call for the same reason, so that a removal from inside Awake unlinks
  // nodes that are already in place and nothing links them again.
  JoinCallbackLists();
  if (!m_AwakeCalled) {
    CallAwake();
    // Destroyed or disabled by its own Awake, the behaviour must not go on: OnEnable and the
    // filter registration would come after the removal had already undone everything.
    if (!IsInstanceAlive(instance) || !GetEnabled()) return;
  }
  if (ScriptingMethodPtr onEnable = GetMethod(kScriptMethodOnEnable)) {
    if (IsGameObjectActiveNow()) CallPlain(onEnable);
    if (!IsInstanceAlive(instance) || !GetEnabled()) return;
  }
  FinishEnable();
}

namespace {

// Either function may be null, in which case image filters are not registered or not removed.
ImageFilterRegistrationHooks gImageFilterHooks;

// Whether the method carries the engine attribute of that name (false when the engine has no such class).
bool MethodHasEngineAttribute(ScriptingMethodPtr method, const char* attributeName) {
  ScriptingManager* manager = GetScriptingManagerPtr();
  if (manager == nullptr) return false;
  ScriptingClassPtr attribute = ScriptingClassFromName(manager->GetEngineImage(), "OrvexEngine", attributeName);
  return attribute != nullptr && ScriptingMethodHasAttribute(method, attribute);
}

}  // namespace

void SetImageFilterRegistrationHooks(const ImageFilterRegistrationHooks& hooks) { gImageFilterHooks = hooks; }

// Reached only when the behaviour is still alive and enabled after Awake and OnEnable, so that a
// filter is not registered for one that has just left.
void MonoBehaviour::FinishEnable() {
  if (ScriptingMethodPtr renderImage = GetMethod(kScriptMethodRenderImage)) {
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gImageFilterHooks.add != nullptr)
      gImageFilterHooks.add(*gameObject, *this, MethodHasEngineAttribute(renderImage, "ImageEffectTransformsToLDR"),
                            MethodHasEngineAttribute(renderImage, "ImageEffectOpaque"));
  }
  // Besides lifting the bypass, this is where a script with an audio filter method first gets its
  // filter, through GetOrCreateAudioFilterDSP.
  SetAudioFilterBypass(false);
}

void MonoBehaviour::RenderImageFilter(Object* source, Object* destination) {
  ScriptingObjectPtr instance = GetInstance();
  if (instance == nullptr || !ScriptMayRun()) return;
  // Rendering can come before the first per-frame call, so Start is run here if it has not been;
  // otherwise this returns at once.
  CallStartMethods();
  if (!IsInstanceAlive(instance)) return;
  ScriptingMethodPtr method = GetMethod(kScriptMethodRenderImage);
  if (method == nullptr) return;
  ScriptingInvocation invocation(method);
  invocation.target = instance;
  invocation.contextInstanceID = GetInstanceID();
  // A missing source or destination still takes its place as a null argument, which keeps the
  // argument count at two.
  invocation.arguments.AddObject(source != nullptr ? GetScriptingWrapperForObject(source) : nullptr);
  invocation.arguments.AddObject(destination != nullptr ? GetScriptingWrapperForObject(destination) : nullptr);
  invocation.CheckAndInvoke();
}

void MonoBehaviour::RemoveFromManager() {
  LeaveCallbackLists();
  ScriptingObjectPtr instance = GetInstance();
  // Done before OnDisable, while the behaviour is certain to exist, and before the ScriptMayRun
  // test below.
  if (instance != nullptr && GetMethod(kScriptMethodRenderImage) != nullptr && gImageFilterHooks.remove != nullptr)
    if (GameObject* gameObject = GetGameObjectPtr()) gImageFilterHooks.remove(*gameObject, *this);
  if (instance == nullptr || !ScriptMayRun()) return;
  // OnDisable is owed only after Awake. Each later step tests the instance again, because the
  // script call before it may have destroyed the behaviour.
  if (IsInstanceAlive(instance) && m_AwakeCalled) {
    if (ScriptingMethodPtr onDisable = GetMethod(kScriptMethodOnDisable)) CallMethodChecked(onDisable);
    if (IsInstanceAlive(instance))
      if (ScriptingMethodPtr internal = GetMethod(kScriptMethodOnDisableInternal)) CallMethodChecked(internal);
  }
  // A behaviour disabled before its start drops the queued call. The next AddToManager queues a
  // new one, and m_StartCalled keeps Start from running twice.
  if (IsInstanceAlive(instance) &&
      (GetMethod(kScriptMethodCoroutineStart) != nullptr || GetMethod(kScriptMethodCoroutineMain) != nullptr))
    if (DelayedCallManager* calls = GetDelayedCallManager())
      calls->CancelCallDelayed(GetInstanceID(), &DelayedStartCall, nullptr, nullptr);
  if (IsInstanceAlive(instance)) SetAudioFilterBypass(true);
}

DSPHandle* MonoBehaviour::GetOrCreateAudioFilterDSP() {
  IAudio* audio = GetIAudio();
  if (audio == nullptr) return nullptr;
  if (m_AudioCustomFilter == nullptr) {
    // These conditions guard the creation alone: once the filter exists it is used even with the
    // game object inactive, so RemoveFromManager can still bypass it.
    if (GetMethod(kScriptMethodAudioFilterRead) == nullptr || !IsGameObjectActiveNow()) return nullptr;
    m_AudioCustomFilter = audio->CreateAudioCustomFilter(*this);
    if (m_AudioCustomFilter == nullptr) return nullptr;
  }
  return audio->GetOrCreateCustomFilterDSP(*m_AudioCustomFilter);
}

// Never creates a filter, so asking has no side effect; null when there is no audio module or no
// filter yet.
DSPHandle* MonoBehaviour::GetAudioFilterDSP() {
  IAudio* audio = GetIAudio();
  return audio != nullptr && m_AudioCustomFilter != nullptr ? audio->GetCustomFilterDSP(m_AudioCustomFilter) : nullptr;
}

void MonoBehaviour::SetAudioFilterBypass(bool bypass) {
  IAudio* audio = GetIAudio();
  if (audio == nullptr) return;
  if (DSPHandle* dsp = GetOrCreateAudioFilterDSP()) audio->SetDSPBypass(*dsp, bypass);
}

void MonoBehaviour::JoinCallbackLists() {
  MonoScript* script = PPtr<MonoScript>(m_Script).Get();
  // A behaviour without a script asset runs at order 0.
  const int32_t order = script != nullptr ? script->m_ExecutionOrder : 0;
  // Only methods the class has put a node into a list, so a script without Update is not visited
  // by the update pass.
  if (GetMethod(kScriptMethodUpdate) != nullptr) GetBehaviourManager().AddBehaviour(m_UpdateNode, order);
  if (GetMethod(kScriptMethodFixedUpdate) != nullptr) GetFixedBehaviourManager().AddBehaviour(m_FixedUpdateNode, order);
  if (GetMethod(kScriptMethodLateUpdate) != nullptr) GetLateBehaviourManager().AddBehaviour(m_LateUpdateNode, order);
  // Comes after the joins, since DirectFrameRun reads the records from the slots of the lists
  // joined above.
  RefreshDirectCalls();
  if (GetMethod(kScriptMethodGUI) != nullptr) {
    if (IIMGUI* gui = GetIIMGUI()) {
      m_GUIDisplayMask = gui->GetGUITargetDisplays(GetClass());
      gui->AddGUIScript(m_GUINode);
    } else {
      ConsolePrintf("%s", "OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n");
    }
  }
}

// Called on disabling, on release and again from the destructor, so it regularly meets nodes that
// are in no list, and RemoveFromList has to accept them.
void MonoBehaviour::LeaveCallbackLists() {
  m_UpdateNode.RemoveFromList();
  m_FixedUpdateNode.RemoveFromList();
  m_LateUpdateNode.RemoveFromList();
  m_GUINode.RemoveFromList();
}

bool MonoBehaviour::DoGUI(int32_t layoutType, int32_t skinMode, int32_t display) {
  IIMGUI* gui = GetIIMGUI();
  ScriptingMethodPtr onGUI = GetMethod(kScriptMethodGUI);
  if (gui == nullptr || onGUI == nullptr || GetInstance() == nullptr || !IsGameObjectActiveNow() || !GetEnabled())
    return false;
  // Copied before any script runs. Afterwards, looking up this ID shows whether the object still
  // exists without reading one of its members.
  const int32_t instanceID = GetInstanceID();
  if (!m_AwakeCalled) {
    CallAwake();
    if (LookupObjectInMemory(instanceID) != this || !GetEnabled()) return false;
  }
  if (!m_StartCalled) {
    CallStartMethods();
    if (LookupObjectInMemory(instanceID) != this || !GetEnabled()) return false;
  }
  return gui->DoGUI(display, GetObjectGUIState(), layoutType, skinMode, onGUI, instanceID);
}

// Made on first use, so behaviours that draw no GUI carry none. The behaviour owns it and the
// destructor deletes it under the same label.
ObjectGUIState& MonoBehaviour::GetObjectGUIState() {
  if (m_ObjectGUIState == nullptr)
    m_ObjectGUIState = NewObjectWithLabel<ObjectGUIState>(kMemScriptManager, __FILE__, __LINE__);
  return *m_ObjectGUIState;
}

void MonoBehaviour::Deactivate(int mode) {
  // Deactivation stops the coroutines; RemoveFromManager does not, so disabling a behaviour does
  // not by itself end them.
  StopAllCoroutines(*this);
  Super::Deactivate(mode);
}

void MonoBehaviour::WillDestroyGameObject() {
  // A script that destroys the same game object from its OnDisable or OnDestroy comes back here.
  // The flag, set before the first script call, turns that into an error message instead of a
  // second round of the hooks.
  if (m_Destroying) {
    ORVEX_LOG_ERROR("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour");
    return;
  }
  m_Destroying = true;
  ScriptingObjectPtr instance = GetInstance();
  // A behaviour that never had Awake gets no OnDisable or OnDestroy either.
  if (instance == nullptr || !m_AwakeCalled) return;
  if (GetScriptType() == kScriptTypeScriptableObject) {
    // Script objects get no disable hook, so they are told here.
    if (ScriptingMethodPtr onDisable = GetMethod(kScriptMethodOnDisable)) CallMethodChecked(onDisable);
    if (IsInstanceAlive(instance))
      if (ScriptingMethodPtr internal = GetMethod(kScriptMethodOnDisableInternal)) CallMethodChecked(internal);
  }
  if (IsInstanceAlive(instance))
    if (ScriptingMethodPtr onDestroy = GetMethod(kScriptMethodOnDestroy)) CallMethodChecked(onDestroy);
}

void MonoBehaviour::ReleaseBeforeDestroy() {
  LeaveCallbackLists();
  if (IAudio* audio = GetIAudio()) audio->DestroyAudioCustomFilter(m_AudioCustomFilter);
  m_AudioCustomFilter = nullptr;
  // Waits still queued for this behaviour only run their clean-up once it is gone; the records must not
  // reach back into its list then.
  while (!m_Coroutines.empty()) {
    Coroutine* coroutine = *m_Coroutines.begin();
    coroutine->listNode.RemoveFromList();
    coroutine->owner = nullptr;
  }
  // Cleared before the cache that owns the table is released, so no pointer into it remains during
  // the rest of the destruction.
  m_Methods = nullptr;
  for (ScriptingMethodPtr& method : m_FrameMethods) method = nullptr;
  if (m_ScriptCache != nullptr) {
    m_ScriptCache->Release();
    m_ScriptCache = nullptr;
  }
  Super::ReleaseBeforeDestroy();
}

void MonoBehaviour::SmartReset() {
  Super::SmartReset();
  // The script's own Reset is called only outside play, and after the native defaults have been
  // set, so its values are the ones that stay.
  if (GetInstance() != nullptr && !IsPlaying()) CallMethodByName("Reset");
}

// Native defaults come first, then the script's Reset, then the load step with Awake. Mode 4 does
// not contain the bit 0x10 (4 & 0x10 is 0), so AfterLoad makes no call for applied animation
// properties.
void ResetNewObject(Object& object, bool runAfterLoad) {
  object.Reset();
  object.SmartReset();
  if (runAfterLoad) object.AfterLoad(4);
}

// The object model's component rules, answered for script components.

namespace {

// Null for a component of another class; the hooks below turn that into a null class, false or no
// action, so they can be asked about every component.
MonoBehaviour* AsScript(const Component& component) {
  return component.GetCachedClassID() == kClassIDMonoBehaviour
             ? static_cast<MonoBehaviour*>(const_cast<Component*>(&component))
             : nullptr;
}

}  // namespace

void ConnectScriptComponentsToObjectModel() {
  ComponentScriptingHooks hooks = {};
  hooks.getComponentScriptClass = [](const Component& component) -> ScriptingClassPtr {
    MonoBehaviour* script = AsScript(component);
    return script != nullptr ? script->GetClass() : nullptr;
  };
  hooks.isScriptBeingDestroyed = [](const Component& component) {
    MonoBehaviour* script = AsScript(component);
    return script != nullptr && script->IsDestroying();
  };
  hooks.findScriptForClass = [](ScriptingClassPtr klass) -> Object* { return FindMonoScriptForClass(klass); };
  hooks.findScriptByClassName = [](const char* name) -> Object* { return FindMonoScriptByClassName(name); };
  hooks.getScriptTypeStatus = [](Object& script) { return static_cast<MonoScript&>(script).GetScriptType(); };
  hooks.isEditorScript = [](Object& script) { return static_cast<MonoScript&>(script).m_IsEditorScript; };
  hooks.getScriptAssetClass = [](Object& script) { return static_cast<MonoScript&>(script).GetClass(); };
  // Null while there is no scripting manager.
  hooks.getManagedClassOfClassID = [](int classID) -> ScriptingClassPtr {
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->ClassForClassID(classID) : nullptr;
  };
  // A null on either side answers false without asking the runtime.
  hooks.isSubclassOrSame = [](ScriptingClassPtr klass, ScriptingClassPtr base) {
    return klass != nullptr && base != nullptr && ScriptingClassIsSubclassOf(klass, base);
  };
  hooks.getClassNamespace = &ScriptingClassGetNamespace;
  hooks.getClassName = &ScriptingClassGetName;
  // The engine assembly's attribute helper, asked with the class's type object; an exception it throws
  // is logged by the invocation and counts as no answer.
  hooks.getParentTypeDisallowingMultipleInclusion = [](ScriptingClassPtr klass) -> ScriptingClassPtr {
    ScriptingMethodPtr method = GetCoreScriptingClasses().attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion;
    if (method == nullptr || klass == nullptr) return nullptr;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(ScriptingClassGetSystemType(klass));
    ScriptingExceptionPtr exception = nullptr;
    return ScriptingClassFromSystemType(invocation.Invoke(&exception));
  };
  hooks.getRequiredComponents = [](ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& classes) {
    ScriptingMethodPtr method = GetCoreScriptingClasses().attributeHelperEngine_GetRequiredComponents;
    if (method == nullptr || klass == nullptr) return;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(ScriptingClassGetSystemType(klass));
    ScriptingExceptionPtr exception = nullptr;
    auto array = reinterpret_cast<ScriptingArrayPtr>(invocation.Invoke(&exception));
    // Appends to classes without clearing it, so what the caller had in the list stays in front.
    for (uint32_t i = 0; i < ScriptingArrayLength(array); ++i)
      classes.push_back(ScriptingClassFromSystemType(ScriptingArrayGetObjectAt(array, static_cast<int>(i))));
  };
  hooks.setScript = [](Component& component, int32_t scriptInstanceID) {
    if (MonoBehaviour* script = AsScript(component)) script->SetScript(PPtr<MonoScript>(scriptInstanceID));
  };
  hooks.setScriptClass = [](Component& component, ScriptingClassPtr klass) {
    if (MonoBehaviour* script = AsScript(component)) script->SetScriptClass(klass);
  };
  SetComponentScriptingHooks(hooks);
}

// Replaces the whole table with an empty one, so none of the functions set above stays installed.
void DisconnectScriptComponentsFromObjectModel() { SetComponentScriptingHooks(ComponentScriptingHooks{}); }

// Script objects made from scripts.

namespace {

MonoBehaviour* NewScriptObject() {
  Object* made = ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register);
  return static_cast<MonoBehaviour*>(made);
}

}  // namespace

void CreateScriptableObjectFromNew(ScriptingObjectPtr wrapper) {
  // A nonzero instance ID means the wrapper already belongs to a native object. Going on would
  // give it a second one.
  if (wrapper == nullptr || ScriptingObjectGetInstanceID(wrapper) != 0) return;
  ScriptingClassPtr klass = ScriptingObjectGetClass(wrapper);
  const char* space = ScriptingClassGetNamespace(klass);
  const char* name = ScriptingClassGetName(klass);
  const bool hasNamespace = space != nullptr && *space != '\0';
  const EngineString message =
      FormatString("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                   hasNamespace ? space : "", hasNamespace ? "." : "", name, name);
  ORVEX_LOG_WARNING(message.c_str());
  MonoBehaviour* object = NewScriptObject();
  if (object == nullptr) return;
  // Hands over the existing wrapper, so SetupScript binds it and makes no second instance. The
  // object the script obtained from new is the one that gets Awake.
  object->SetScriptClass(klass, wrapper);
  ResetNewObject(*object, true);
}

ScriptingObjectPtr CreateScriptableObjectByName(const char* className) {
  MonoScript* script = FindMonoScriptByClassName(className);
  if (script == nullptr) {
    const EngineString message =
        FormatString("Instance of %s couldn't be created because there is no script with that name.", className);
    ORVEX_LOG_ERROR(message.c_str());
    return nullptr;
  }
  // The checks on type and class come before NewScriptObject, so a refusal leaves no half-made
  // object behind.
  if (script->GetScriptType() != kScriptTypeScriptableObject) {
    const EngineString message = FormatString(
        "Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", className);
    ORVEX_LOG_ERROR(message.c_str());
    return nullptr;
  }
  if (script->GetClass() == nullptr) {
    const EngineString message =
        FormatString("Instance of %s couldn't be created. All script needs to successfully compile first!", className);
    ORVEX_LOG_ERROR(message.c_str());
    return nullptr;
  }
  MonoBehaviour* object = NewScriptObject();
  if (object == nullptr) return nullptr;
  object->SetScript(PPtr<MonoScript>(script));
  ResetNewObject(*object, true);
  return object->GetInstance();
}

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool runAfterLoad) {
  ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
  if (klass == nullptr) return nullptr;
  MonoBehaviour* object = NewScriptObject();
  if (object == nullptr) return nullptr;
  // Unlike creation by name, this accepts a class without a script asset, and SetScriptClass logs
  // the problems it finds.
  object->SetScriptClass(klass);
  // When false, the object is returned without a reset and without the load step, so its Awake has
  // not run yet.
  if (runAfterLoad) ResetNewObject(*object, true);
  return object->GetInstance();
}
