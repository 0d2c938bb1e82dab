#include "Runtime/Mono/Fields/ScriptFieldValues.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/Object.h"

ScriptingObjectPtr ScriptingObjectForInstanceID(int32_t instanceID, ScriptingClassPtr, uint32_t transferFlags) {
  if (instanceID == 0) return nullptr;
  // Read on the loading thread: what is in memory or being loaded, or an object of a loaded file produced
  // now and read later in the same batch, never a load of its own. A reference to an object stored after
  // the referrer so gets the very object its data will be read into.
  if ((transferFlags & kTransferResolveWithoutLoad) != 0)
    return GetScriptingWrapperForObject(ResolveReferenceForTransfer(instanceID, true));
  return GetScriptingWrapperForInstanceID(instanceID);
}

namespace {
thread_local int32_t tReadingBehaviourID = 0;
thread_local ScriptingObjectPtr tReadingBehaviour = nullptr;
}  // namespace

ReadingBehaviourScope::ReadingBehaviourScope(int32_t instanceID, ScriptingObjectPtr instance)
    : m_PreviousID(tReadingBehaviourID), m_PreviousInstance(tReadingBehaviour) {
  tReadingBehaviourID = instanceID;
  tReadingBehaviour = instance;
}

ReadingBehaviourScope::~ReadingBehaviourScope() {
  tReadingBehaviourID = m_PreviousID;
  tReadingBehaviour = m_PreviousInstance;
}

void StoreScriptObjectReference(char* slot, int32_t instanceID, ScriptingClassPtr klass, uint32_t transferFlags) {
  if (instanceID == 0 || (transferFlags & kTransferResolveWithoutLoad) == 0) {
    StoreScriptReference(slot, ScriptingObjectForInstanceID(instanceID, klass, transferFlags));
    return;
  }
  Object* object = ResolveReferenceForTransfer(instanceID, true);
  ScriptingObjectPtr wrapper = GetScriptingWrapperForObject(object);
  StoreScriptReference(slot, wrapper);
  // A behaviour's wrapper is its script instance, made when its own data is read: one stored later in the
  // load has none yet.
  if (wrapper == nullptr && object != nullptr && object->GetCachedClassID() == kClassIDMonoBehaviour)
    AwaitBehaviourInstance(instanceID, slot, klass, tReadingBehaviourID, tReadingBehaviour);
}

ScriptingObjectPtr NewScriptFieldObject(ScriptingClassPtr klass) {
  if (klass == nullptr) return nullptr;
  ScriptingObjectPtr object = ScriptingObjectNew(klass);
  // A throwing constructor is logged; the object is used as it was left.
  ScriptingRuntimeObjectInitLogException(object);
  return object;
}

GUIStyle MakeDefaultScriptGUIStyle() {
  GUIStyle style;
  for (GUIStyleState* state : {&style.normal, &style.hover, &style.active, &style.focused, &style.onNormal, &style.onHover,
                               &style.onActive, &style.onFocused})
    state->textColor = ColorRGBAf{0.0f, 0.0f, 0.0f, 1.0f};
  style.richText = true;
  style.stretchWidth = true;
  return style;
}

void ResizeScriptArrayForRead(ScriptArrayHolder& holder, ScriptingClassPtr elementClass, int32_t elementSize, int32_t count) {
  if (holder.count == count && holder.array != nullptr) return;
  holder.array = ScriptingArrayNew(elementClass, elementSize, count);
  holder.count = holder.array != nullptr ? count : -1;
}
