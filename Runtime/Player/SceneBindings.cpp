/*
 * Gives managed code access to native playable nodes, scenes and asynchronous load operations. A
 * managed object carries the pointer to its native record; the calls read that pointer, forward to
 * the record and hand nodes back as their managed objects. Scene calls go through the function
 * table of GetPlayerScriptingCalls, whose entries may be null, so each one is tested before use. A
 * managed load handle must end in AsyncOperation_CUSTOM_InternalDestroy, which gives back the
 * reference to its operation. The table at the end ties the functions to their managed names.
 */
#include "Runtime/Player/SceneBindings.h"

#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/PlayerScriptingCalls.h"
#include "Runtime/Settings/PreloadOperation.h"

namespace {

// Plain view of the handle field, for code that writes it or has to accept an empty one. The
// object itself must not be null.
ScriptingHandleObject* HandleOf(ScriptingObjectPtr object) { return reinterpret_cast<ScriptingHandleObject*>(object); }

Playable* Node(ScriptingObjectPtr self) { return ScriptingHandleToNative<Playable>(self); }

ScriptingObjectPtr ManagedOf(const Playable* node) {
  return static_cast<ScriptingObjectPtr>(Playable::GetScriptObject(node));
}

ScriptingClassPtr PlayableClass() { return GetCoreScriptingClasses().playable; }

// Elements are references to managed playables, hence the pointer-sized element.
ScriptingArrayPtr NewPlayableArray(int32_t length) {
  return ScriptingArrayNew(PlayableClass(), sizeof(ScriptingObjectPtr), length);
}

// The core library's List`1 as this runtime lays it out: items, size, version.
struct ManagedList {
  // FillList writes through a cast to this layout, so the order and sizes of the fields must match
  // the managed list exactly.
  TravikObject header;
  ScriptingArrayPtr items;
  int32_t size;
  int32_t version;
};

// Overwrites the managed list in place, without calling its methods; managed(i) supplies the
// object for slot i. With count 6, a list whose array has 4 slots gets a new array of 6, while one
// with 8 slots keeps its array and only its size becomes 6.
template <class Managed>
void FillList(ScriptingObjectPtr self, ScriptingObjectPtr list, int32_t count, Managed managed) {
  // The list is tested before self, so a call with both invalid reports the list.
  if (list == nullptr) RaiseArgumentException("The results list cannot be null");
  (void)Node(self);
  auto* fields = reinterpret_cast<ManagedList*>(list);
  if (ScriptingArrayLength(fields->items) < static_cast<uint32_t>(count) || fields->items == nullptr)
    fields->items = NewPlayableArray(count);
  for (int32_t i = 0; i < count; ++i) ScriptingArrayStoreRef(fields->items, i, managed(i));
  fields->size = count;
  // The core library's enumerators compare the version, so a loop running over the list notices
  // that its contents changed.
  ++fields->version;
}

}  // namespace

// Unlike Node, this accepts a null object and a handle already released, and gives null for both.
Playable* ScriptingPlayableToNative(ScriptingObjectPtr playable) {
  return playable != nullptr ? static_cast<Playable*>(HandleOf(playable)->nativeHandle) : nullptr;
}

// Expects self to hold no node yet, since the handle is overwritten without a release.
void Playable_CUSTOM_InstantiateEnginePlayable(ScriptingObjectPtr self) {
  HandleOf(self)->nativeHandle = NewPlayable<Playable>(self);
}

// The handle is emptied before the node goes away, so a second release finds null and returns.
void Playable_CUSTOM_ReleaseEnginePlayable(ScriptingObjectPtr self) {
  auto* node = static_cast<Playable*>(HandleOf(self)->nativeHandle);
  HandleOf(self)->nativeHandle = nullptr;
  if (node == nullptr) return;
  // With a director the node is handed to its deletion queue; without one nothing would work that
  // queue off, so the node is destroyed here.
  if (DirectorManager* director = GetDirectorManagerPtr())
    director->QueuePlayableDeletion(node);
  else
    DestroyPlayable(node);
}

int32_t Playable_CUSTOM_GenerateUniqueId() { return GetDirectorManager().GenerateUniqueId(); }

// Comes from the address of the native node and has nothing to do with the counter behind
// GenerateUniqueId.
int32_t Playable_CUSTOM_GetUniqueIDInternal(ScriptingObjectPtr self) {
  return static_cast<int32_t>(reinterpret_cast<uintptr_t>(Node(self)));
}

// The result is true for whatever index is given, so it does not tell whether the input exists.
bool Playable_CUSTOM_SetInputWeightInternal(ScriptingObjectPtr self, int32_t index, float weight) {
  Node(self)->SetInputWeight(index, weight);
  return true;
}

float Playable_CUSTOM_GetInputWeightInternal(ScriptingObjectPtr self, int32_t index) {
  return Node(self)->GetInputWeight(index);
}

double Playable_Get_Custom_PropTime(ScriptingObjectPtr self) { return Node(self)->GetTime(); }
void Playable_Set_Custom_PropTime(ScriptingObjectPtr self, double time) { Node(self)->SetTime(time); }
int32_t Playable_Get_Custom_PropState(ScriptingObjectPtr self) {
  return static_cast<int32_t>(Node(self)->GetPlayState());
}
void Playable_Set_Custom_PropState(ScriptingObjectPtr self, int32_t state) {
  Node(self)->SetPlayState(static_cast<uint32_t>(state));
}

// Null or released playables reach Connect as null nodes, and its result is passed on as it is.
bool Playable_CUSTOM_ConnectInternal(ScriptingObjectPtr source, ScriptingObjectPtr target, int32_t sourceOutputPort,
                                     int32_t targetInputPort) {
  return Playable::Connect(ScriptingPlayableToNative(source), ScriptingPlayableToNative(target), sourceOutputPort,
                           targetInputPort);
}

// Negative ports are refused with the error as ports past the end are.
void Playable_CUSTOM_DisconnectInternal(ScriptingObjectPtr target, int32_t inputPort) {
  Playable::Disconnect(ScriptingPlayableToNative(target), inputPort);
}

// An index outside the inputs gives null and no exception: with 2 inputs, both -1 and 2 return
// null.
ScriptingObjectPtr Playable_CUSTOM_GetInput(ScriptingObjectPtr self, int32_t index) {
  const Playable* node = Node(self);
  if (index < 0 || index >= node->GetInputCount()) return nullptr;
  return ManagedOf(node->GetInput(index));
}

// Slot i belongs to input i. Each call allocates a new array; GetInputsInternal fills the caller's
// list instead.
ScriptingArrayPtr Playable_CUSTOM_GetInputs(ScriptingObjectPtr self) {
  const Playable* node = Node(self);
  const int32_t count = node->GetInputCount();
  ScriptingArrayPtr array = NewPlayableArray(count);
  for (int32_t i = 0; i < count; ++i) ScriptingArrayStoreRef(array, i, ManagedOf(node->GetInput(i)));
  return array;
}

int32_t Playable_Get_Custom_PropInputCount(ScriptingObjectPtr self) { return Node(self)->GetInputCount(); }
int32_t Playable_Get_Custom_PropOutputCount(ScriptingObjectPtr self) { return Node(self)->GetOutputCount(); }
void Playable_CUSTOM_ClearInputs(ScriptingObjectPtr self) { Playable::ClearInputs(Node(self)); }

// Same bounds rule as GetInput, counted on the outputs.
ScriptingObjectPtr Playable_CUSTOM_GetOutput(ScriptingObjectPtr self, int32_t index) {
  const Playable* node = Node(self);
  if (index < 0 || index >= node->GetOutputCount()) return nullptr;
  return ManagedOf(node->GetOutput(index));
}

ScriptingArrayPtr Playable_CUSTOM_GetOutputs(ScriptingObjectPtr self) {
  const Playable* node = Node(self);
  const int32_t count = node->GetOutputCount();
  ScriptingArrayPtr array = NewPlayableArray(count);
  for (int32_t i = 0; i < count; ++i) ScriptingArrayStoreRef(array, i, ManagedOf(node->GetOutput(i)));
  return array;
}

void Playable_CUSTOM_GetInputsInternal(ScriptingObjectPtr self, ScriptingObjectPtr list) {
  // With a null list the node is not looked up, so FillList gets to raise its list error first.
  // The count is then 0 and the lambda never touches the null node.
  const Playable* node = list != nullptr ? Node(self) : nullptr;
  FillList(self, list, node != nullptr ? node->GetInputCount() : 0,
           [node](int32_t i) { return ManagedOf(node->GetInput(i)); });
}

void Playable_CUSTOM_GetOutputsInternal(ScriptingObjectPtr self, ScriptingObjectPtr list) {
  // Skipped for a null list for the same reason as in GetInputsInternal.
  const Playable* node = list != nullptr ? Node(self) : nullptr;
  FillList(self, list, node != nullptr ? node->GetOutputCount() : 0,
           [node](int32_t i) { return ManagedOf(node->GetOutput(i)); });
}

int32_t SceneManager_Get_Custom_PropSceneCountInBuildSettings() {
  const BuildSettings* build = GetBuildSettingsPtr();
  return build != nullptr ? static_cast<int32_t>(build->scenes.size()) : 0;
}

// Handle 0 means no active scene; it is also the answer while the table has no such call.
void SceneManager_CUSTOM_INTERNAL_CALL_GetActiveScene(int32_t* outHandle) {
  const PlayerScriptingCalls& player = GetPlayerScriptingCalls();
  *outHandle = player.activeSceneHandle != nullptr ? player.activeSceneHandle() : 0;
}

void SceneManager_CUSTOM_INTERNAL_CALL_GetSceneAt(int32_t index, int32_t* outHandle) {
  const PlayerScriptingCalls& player = GetPlayerScriptingCalls();
  // Both entries have to be set for a count above 0. If either is missing, every index raises
  // below and the null sceneHandleAt is not reached.
  const int32_t count = player.sceneCount != nullptr && player.sceneHandleAt != nullptr ? player.sceneCount() : 0;
  if (index < 0 || index >= count) RaiseOutOfRangeException("Scene index \"%d\" is out of range.", index);
  *outHandle = player.sceneHandleAt(index);
}

ScriptingObjectPtr SceneManager_CUSTOM_LoadSceneAsyncNameIndexInternal(ScriptingStringPtr sceneName, int32_t buildIndex,
                                                                       bool additive, bool mustCompleteNextFrame) {
  const EngineString name = sceneName != nullptr ? ScriptingStringToStdString(sceneName) : EngineString();
  const PlayerScriptingCalls& player = GetPlayerScriptingCalls();
  if (player.loadSceneAsync == nullptr) return nullptr;
  // Null from the player means that no load was started, and the script then gets null in place of
  // a handle.
  PreloadManagerOperation* operation = player.loadSceneAsync(name, buildIndex, additive, mustCompleteNextFrame);
  if (operation == nullptr) return nullptr;
  ScriptingObjectPtr handle = ScriptingObjectNew(GetCoreScriptingClasses().asyncOperation);
  // From here the managed object answers for one reference to the operation, released by
  // InternalDestroy.
  HandleOf(handle)->nativeHandle = operation;
  return handle;
}

ScriptingStringPtr Scene_CUSTOM_GetNameInternal(int32_t handle) {
  const PlayerScriptingCalls& player = GetPlayerScriptingCalls();
  const EngineString* name = player.sceneName != nullptr ? player.sceneName(handle) : nullptr;
  return name != nullptr ? ScriptingStringNewLen(name->c_str(), name->size()) : nullptr;
}

// Falls back to -1, as 0 is a valid build index.
int32_t Scene_CUSTOM_GetBuildIndexInternal(int32_t handle) {
  const PlayerScriptingCalls& player = GetPlayerScriptingCalls();
  return player.sceneBuildIndex != nullptr ? player.sceneBuildIndex(handle) : -1;
}

// Releases first, while the pointer can still be read, then empties the handle so that the object
// no longer leads to the operation.
void AsyncOperation_CUSTOM_InternalDestroy(ScriptingObjectPtr self) {
  ScriptingHandleToNative<PreloadManagerOperation>(self)->Release();
  HandleOf(self)->nativeHandle = nullptr;
}

bool AsyncOperation_Get_Custom_PropIsDone(ScriptingObjectPtr self) {
  return ScriptingHandleToNative<PreloadManagerOperation>(self)->IsDone();
}

float AsyncOperation_Get_Custom_PropProgress(ScriptingObjectPtr self) {
  return ScriptingHandleToNative<PreloadManagerOperation>(self)->GetProgress();
}

int32_t AsyncOperation_Get_Custom_PropPriority(ScriptingObjectPtr self) {
  return ScriptingHandleToNative<PreloadManagerOperation>(self)->GetPriority();
}

void AsyncOperation_Set_Custom_PropPriority(ScriptingObjectPtr self, int32_t priority) {
  // Logged before the handle is checked: a disposed operation given a negative value reports both.
  if (priority < 0) {
    ReportLogMessage("Priority can't be set to negative value", 0, "", 0, kLogModeError, 0, 0, nullptr);
    // The call goes on after the error: -5 is logged and the operation receives 0.
    priority = 0;
  }
  ScriptingHandleToNative<PreloadManagerOperation>(self)->SetPriority(priority);
}

bool AsyncOperation_Get_Custom_PropAllowSceneActivation(ScriptingObjectPtr self) {
  return ScriptingHandleToNative<PreloadManagerOperation>(self)->GetAllowSceneActivation();
}

void AsyncOperation_Set_Custom_PropAllowSceneActivation(ScriptingObjectPtr self, bool allow) {
  ScriptingHandleToNative<PreloadManagerOperation>(self)->SetAllowSceneActivation(allow);
}

namespace {

// The entries are included as text, so they can name only functions declared above this point.
const InternalCallEntry kSceneCalls[] = {
#include "Runtime/Player/SceneBindings.inc"
};
// Constructed with the program's other static objects, so no function here has to start the
// registration.
const InternalCallRegistrationUnit gSceneCalls(kSceneCalls);

}  // namespace
