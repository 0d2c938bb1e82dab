#pragma once
// The delivery of one animation event to the script behaviours of the animated game object: each
// behaviour whose script class has the method the event names gets it called, with at most one argument
// taken from the event (chosen by the parameter's class), and a method returning an enumerator starts a
// coroutine. Installed as the clips' event handler when the clip class starts up. Main thread only.
#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/AnimationClipRecords.h"
#include "Runtime/Animation/Kinemo/BehaviourMessageRelay.h"
#include "Runtime/Objects/PPtr.h"

class MonoBehaviour;

// AnimationEvent::Fire (declared with the event record): false, calling nothing, when the component has
// no game object or the game object is inactive; true otherwise, also when no behaviour has the method (a
// missing receiver is silent). A method whose parameters fit none of the event's arguments is reported
// per behaviour, and the others still get the event. The event carries the state sender and the infos
// only while it is being delivered.

// The referenced object when it resolves and is a script behaviour, else null.
MonoBehaviour* GetMonoBehaviourFromPPtr(PPtr<Object> reference);

// The managed event object's fields behind its header, in order, as a method with an AnimationEvent
// parameter receives them.
struct AnimationEventImage {
  float time;
  void* functionName;  // managed string
  void* data;          // managed string
  void* objectReferenceParameter;
  float floatParameter;
  int32_t intParameter;
  int32_t messageOptions;
  int32_t source;  // 1 from a legacy animation state, 2 from an animator, 0 from neither
  void* stateSender;
  kinemo::AnimatorStateInfo stateInfo;  // zero when absent
  AnimatorClipInfo clipInfo;            // zero when absent
};
static_assert(offsetof(AnimationEventImage, stateInfo) == 56 && offsetof(AnimationEventImage, clipInfo) == 92,
              "the managed event's fields take 100 bytes after the object header");
constexpr size_t kAnimationEventImageSize = 100;

void InstallAnimationEventDelivery();
void RemoveAnimationEventDelivery();
