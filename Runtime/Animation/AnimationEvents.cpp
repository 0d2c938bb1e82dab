/*
 * Turns one clip event into calls on the script behaviours of a game object. Fire walks the
 * components by index, puts the firing's context on the event for one behaviour at a time, and
 * DeliverToBehaviour looks the method up by name, converts its argument and invokes it. The event
 * is shared mutable state on this path: the argument code reads the context from it, so the
 * context has to be set before a delivery starts. A method that fits no argument ends only its own
 * delivery, and the walk goes on.
 */
#include "Runtime/Animation/AnimationEvents.h"

#include <cstring>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/GameObject.h"

namespace {

// Sets the firing's context on the event and takes it back, whatever way the delivery to one behaviour
// ends.
class FiringContext {
 public:
  // The pointers are borrowed from the caller of Fire and must stay valid until this object ends;
  // the event copies nothing they point at.
  FiringContext(AnimationEvent& event, void* stateSender, const kinemo::AnimatorStateInfo* stateInfo,
                const AnimatorClipInfo* clipInfo)
      : m_Event(event) {
    event.animationState = stateSender;
    event.stateInfo = stateInfo;
    event.clipInfo = clipInfo;
  }
  // Clears to null rather than restoring earlier values, so contexts on the same event do not
  // nest.
  ~FiringContext() {
    m_Event.animationState = nullptr;
    m_Event.stateInfo = nullptr;
    m_Event.clipInfo = nullptr;
  }
  // A copy would clear the event when it ended, while the original context was still in use.
  FiringContext(const FiringContext&) = delete;
  FiringContext& operator=(const FiringContext&) = delete;

 private:
  AnimationEvent& m_Event;
};

// Script calls may not destroy objects at once while the engine walks the components.
class ImmediateDestroyForbidden {
 public:
  // The earlier state is remembered because deliveries can nest: when a called method sets off
  // another one, the inner guard puts back true and the outer ban stays in force.
  ImmediateDestroyForbidden() : m_Previous(IsImmediateDestroyForbidden()) { SetImmediateDestroyForbidden(true); }
  ~ImmediateDestroyForbidden() { SetImmediateDestroyForbidden(m_Previous); }
  ImmediateDestroyForbidden(const ImmediateDestroyForbidden&) = delete;
  ImmediateDestroyForbidden& operator=(const ImmediateDestroyForbidden&) = delete;

 private:
  bool m_Previous;
};

// A new managed event holding the event's image; null when the engine assembly's event class is
// missing or smaller than the image.
ScriptingObjectPtr NewManagedAnimationEvent(ScriptingClassPtr eventClass, const AnimationEvent& event) {
  // The size test protects the raw copy at the end, which writes kAnimationEventImageSize bytes
  // behind the object header.
  if (eventClass == nullptr || ScriptingClassInstanceSize(eventClass) < sizeof(TravikObject) + kAnimationEventImageSize)
    return nullptr;
  AnimationEventImage image{};
  image.time = event.time;
  image.functionName = ScriptingStringNew(event.functionName.c_str());
  image.data = ScriptingStringNew(event.data.c_str());
  image.objectReferenceParameter = GetScriptingWrapperForObject(event.objectReferenceParameter.Resolve());
  image.floatParameter = event.floatParameter;
  image.intParameter = event.intParameter;
  image.messageOptions = event.messageOptions;
  // A state sender wins over clip info: with both set the source is 1, with clip info alone it is
  // 2.
  image.source = event.animationState != nullptr ? 1 : event.clipInfo != nullptr ? 2 : 0;
  // No legacy animation state reaches scripts in this engine: its wrapper stays null.
  image.stateSender = nullptr;
  // Copied by value, so a script that keeps the managed event can still read the infos after the
  // firing's context is cleared.
  if (event.stateInfo != nullptr) image.stateInfo = *event.stateInfo;
  if (event.clipInfo != nullptr) image.clipInfo = *event.clipInfo;
  ScriptingObjectPtr object = ScriptingObjectNew(eventClass);
  if (object == nullptr) return nullptr;
  // Copies 100 bytes, not sizeof the image: with 8-byte pointers the struct is padded to 104, and
  // the last 4 bytes are not fields of the managed event.
  std::memcpy(reinterpret_cast<char*>(object) + sizeof(TravikObject), &image, kAnimationEventImageSize);
  return object;
}

// The managed class an object argument is judged by: a script behaviour's script class, else the
// managed class of its engine class.
ScriptingClassPtr ManagedClassOf(Object& object, const ScriptingManager& manager) {
  // The class ID cannot tell one script from another, so a behaviour is asked for its own script
  // class.
  if (IsDerivedFrom(object.GetCachedClassID(), kClassIDMonoBehaviour))
    return static_cast<MonoBehaviour&>(object).GetClass();
  return manager.ClassForClassID(object.GetCachedClassID());
}

// Adds the argument the method's one parameter takes; false when the parameter fits no argument.
bool AddEventArgument(ScriptingArguments& arguments, ScriptingMethodPtr method, const AnimationEvent& event,
                      const ScriptingManager& manager) {
  // The caller has checked that the method has exactly one parameter. The tests below run from
  // exact classes to the wider ones, and the first that matches decides which field of the event
  // is passed.
  ScriptingTypePtr type = ScriptingMethodGetParamType(method, 0);
  ScriptingClassPtr parameter = type != nullptr ? ScriptingClassFromType(type) : nullptr;
  if (parameter == nullptr) return false;
  const CommonScriptingClasses& common = manager.GetCommonClasses();
  const CoreScriptingClasses& core = GetCoreScriptingClasses();
  if (parameter == common.floatSingle) {
    arguments.AddFloat(event.floatParameter);
    return true;
  }
  if (parameter == common.int32) {
    arguments.AddInt(event.intParameter);
    return true;
  }
  if (parameter == common.systemString) {
    arguments.AddString(event.data);
    return true;
  }
  if (core.animationEvent != nullptr && parameter == core.animationEvent) {
    ScriptingObjectPtr managedEvent = NewManagedAnimationEvent(core.animationEvent, event);
    // False makes the caller report the method as unfit, just as for a parameter of an unsupported
    // class.
    if (managedEvent == nullptr) return false;
    arguments.AddObject(managedEvent);
    return true;
  }
  if (core.object != nullptr && ScriptingClassIsSubclassOf(parameter, core.object)) {
    Object* target = event.objectReferenceParameter.Resolve();
    // A reference that is empty or no longer resolves still calls the method, with null as its
    // argument.
    if (target == nullptr) {
      arguments.AddObject(nullptr);
      return true;
    }
    // The object must also fit the declared parameter. One of an unrelated class falls through to
    // the end and returns false, so the script never receives an object of the wrong type.
    ScriptingClassPtr given = ManagedClassOf(*target, manager);
    if (given != nullptr && ScriptingClassIsSubclassOf(given, parameter)) {
      arguments.AddObject(GetScriptingWrapperForObject(target));
      return true;
    }
  }
  if (ScriptingClassIsEnum(parameter)) {
    arguments.AddInt(event.intParameter);
    return true;
  }
  return false;
}

// Keeps no record of earlier reports, so an event that fires on every loop of a clip reports on
// every loop.
void ReportUnfitMethod(const MonoBehaviour& behaviour, ScriptingMethodPtr method) {
  const EngineString message = FormatString(
      "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the "
      "parameter can only be: string, float, int, enum, Object and AnimationEvent.",
      ScriptingMethodGetName(method), behaviour.GetScriptClassName().c_str());
  ORVEX_LOG_ERROR_OBJECT(message.c_str(), behaviour.GetInstanceID());
}

// Expects a behaviour with a live managed instance, which Fire has tested. A missing method
// returns without a report.
void DeliverToBehaviour(MonoBehaviour& behaviour, AnimationEvent& event, const ScriptingManager& manager) {
  ScriptingObjectPtr instance = behaviour.GetInstance();
  ScriptingMethodPtr method = behaviour.FindMethod(event.functionName.c_str());
  if (method == nullptr) return;
  ScriptingInvocation invocation(method);
  invocation.target = instance;
  invocation.contextInstanceID = behaviour.GetInstanceID();
  invocation.logException = true;
  const int parameters = ScriptingMethodGetParamCount(method);
  // The order of the tests matters: parameter 0 is only looked up when there is exactly one, and a
  // method without parameters is called with an empty argument list.
  if (parameters > 1 || (parameters == 1 && !AddEventArgument(invocation.arguments, method, event, manager))) {
    ReportUnfitMethod(behaviour, method);
    return;
  }
  // An exception only keeps the result from being taken as a coroutine; it does not leave this
  // function, so the remaining behaviours still get the event.
  ScriptingExceptionPtr exception = nullptr;
  ScriptingObjectPtr result;
  {
    // The inner block lifts the ban as soon as the method returns, before a coroutine is started
    // from its result.
    ImmediateDestroyForbidden forbidden;
    result = invocation.InvokeWithArgs(&exception, false);
  }
  // A method that destroyed its own behaviour leaves nothing to run a coroutine on.
  if (exception == nullptr && result != nullptr && ScriptingObjectGetCachedPtr(instance) == &behaviour)
    behaviour.HandleCoroutineReturnValue(method, result);
}

}  // namespace

bool AnimationEvent::Fire(Component* component, void* stateSender, const kinemo::AnimatorStateInfo* stateInfo,
                          const AnimatorClipInfo* clipInfo) {
  GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
  if (gameObject == nullptr || !gameObject->IsActive()) return false;
  ScriptingManager* manager = GetScriptingManagerPtr();
  // Without a scripting manager nothing can be called, yet the event counts as fired.
  if (manager == nullptr) return true;
  // Indices, not iterators: a script may add components while the walk goes on (destruction waits).
  for (int i = 0; i < gameObject->GetComponentCount(); ++i) {
    // The class ID test is what makes the static_cast below valid.
    if (!IsDerivedFrom(gameObject->GetComponentClassIDAtIndex(i), kClassIDMonoBehaviour)) continue;
    auto& behaviour = static_cast<MonoBehaviour&>(gameObject->GetComponentAtIndex(i));
    // A behaviour without a managed instance has no object to call the method on.
    if (behaviour.GetInstance() == nullptr) continue;
    // Made anew in each pass, because its destructor clears the event's context when the pass
    // ends.
    FiringContext context(*this, stateSender, stateInfo, clipInfo);
    DeliverToBehaviour(behaviour, *this, *manager);
  }
  return true;
}

MonoBehaviour* GetMonoBehaviourFromPPtr(PPtr<Object> reference) {
  Object* object = reference.Resolve();
  if (object == nullptr || !IsDerivedFrom(object->GetCachedClassID(), kClassIDMonoBehaviour)) return nullptr;
  return static_cast<MonoBehaviour*>(object);
}

// The animator is passed on as the component whose game object receives the calls.
void InstallAnimationEventDelivery() {
  SetAnimationEventHandler([](AnimationEvent& event, Component* animator, void* animationState,
                              const kinemo::AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo) {
    return event.Fire(animator, animationState, stateInfo, clipInfo);
  });
}
void RemoveAnimationEventDelivery() { SetAnimationEventHandler(nullptr); }
