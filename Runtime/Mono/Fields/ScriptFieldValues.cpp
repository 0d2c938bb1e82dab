#include "Runtime/Mono/Fields/ScriptFieldValues.h"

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
