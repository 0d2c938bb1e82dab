// Animation events delivered to the script behaviours of the animated game object: each argument kind
// by the method's parameter (an enum gets the int, an engine object its wrapper or null once it is gone,
// an AnimationEvent the whole event), the behaviours in component order, the report of a method no
// event fits once per behaviour and firing, a coroutine started, a thrower logged, nothing on an
// inactive object, and the clips' walk reaching the delivery.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Objects/ObjectTestHelpers.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "ScriptComponentSupport.h"

using namespace bridge_test;

namespace {

const char kUnfit[] =
    "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the "
    "parameter can only be: string, float, int, enum, Object and AnimationEvent.";

std::string Unfit(const char* method, const char* className) {
  char text[512];
  std::snprintf(text, sizeof(text), kUnfit, method, className);
  return text;
}

// A receiver and a target behaviour on one game object, the object's transform standing for the
// animator (the delivery needs only its game object), and a second object events may name.
struct EventScene {
  ScriptWorld world;
  GameObject& holder = world.Object("Holder");
  GameObject& other = world.Object("Other");
  MonoBehaviour& receiver = world.Attach(holder, world.Script("Bridge.Scripts", "EventReceiver"));
  MonoBehaviour& target = world.Attach(holder, world.Script("Bridge.Scripts", "EventTarget"));

  EventScene() {
    holder.Activate();
    other.Activate();
  }
  Component* Animator() { return holder.GetTransform(); }
  bool Fire(AnimationEvent& event) {
    g_ScriptCalls.clear();
    g_BehaviourObjects.clear();
    return event.Fire(Animator(), nullptr, nullptr, nullptr);
  }
};

TEST(AnimationEventTest, EachMethodGetsTheArgumentItsParameterTakes) {
  EventScene scene;
  void* const otherWrapper = GetScriptingWrapperForObject(&scene.other);
  void* const targetWrapper = GetScriptingWrapperForObject(&scene.target);
  GameObject& gone = scene.world.Object("Gone");
  const int32_t goneID = gone.GetInstanceID();
  DestroyObjectImmediate(&gone, true);

  struct Case {
    const char* function;
    int32_t reference;
    std::vector<std::string> calls;
    std::vector<void*> objects;
    std::vector<std::string> errors;
  };
  const int32_t otherID = scene.other.GetInstanceID(), targetID = scene.target.GetInstanceID();
  const Case cases[] = {
      {"Bare", 0, {"EventReceiver.Bare", "EventTarget.Bare"}, {}, {}},
      {"TakeFloat", 0, {"TakeFloat 1.5"}, {}, {}},
      {"TakeInt", 0, {"TakeInt 7"}, {}, {}},
      {"TakeString", 0, {"TakeString step"}, {}, {}},
      {"TakeMood", 0, {"TakeMood 7"}, {}, {}},
      {"TakeObject", otherID, {"TakeObject"}, {otherWrapper}, {}},
      {"TakeObject", goneID, {"TakeObject"}, {nullptr}, {}},
      {"TakeObject", 0, {"TakeObject"}, {nullptr}, {}},
      {"TakeTarget", targetID, {"TakeTarget"}, {targetWrapper}, {}},
      // A live object of another class fits no parameter of a script class.
      {"TakeTarget", otherID, {}, {}, {Unfit("TakeTarget", "EventReceiver")}},
      {"TakeTwo", 0, {}, {}, {Unfit("TakeTwo", "EventReceiver"), Unfit("TakeTwo", "EventTarget")}},
      {"TakeDouble", 0, {}, {}, {Unfit("TakeDouble", "EventReceiver")}},
      {"Missing", 0, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.reference));
    AnimationEvent event;
    event.time = 0.25f;
    event.functionName = c.function;
    event.data = "step";
    event.floatParameter = 1.5f;
    event.intParameter = 7;
    event.objectReferenceParameter = PPtr<Object>(c.reference);
    LogCapture capture;
    EXPECT_TRUE(scene.Fire(event));
    EXPECT_EQ(c.calls, g_ScriptCalls);
    EXPECT_EQ(c.objects, g_BehaviourObjects);
    ASSERT_EQ(c.errors.size(), capture.Entries().size()) << capture.All();
    for (size_t i = 0; i < c.errors.size(); ++i) {
      EXPECT_EQ(0u, capture.Entries()[i].text.rfind(c.errors[i], 0)) << capture.Entries()[i].text;
      EXPECT_EQ(kConsoleLevelError, capture.Entries()[i].level);
    }
    EXPECT_FALSE(IsImmediateDestroyForbidden());
  }
  // The behaviour a reference names, and nothing for other objects or gone ones.
  EXPECT_EQ(&scene.target, GetMonoBehaviourFromPPtr(PPtr<Object>(targetID)));
  EXPECT_EQ(nullptr, GetMonoBehaviourFromPPtr(PPtr<Object>(otherID)));
  EXPECT_EQ(nullptr, GetMonoBehaviourFromPPtr(PPtr<Object>(goneID)));
}

TEST(AnimationEventTest, AnEventParameterGetsTheWholeEventWithTheAnimatorsInfos) {
  EventScene scene;
  // The engine fills 100 bytes behind the object header; the managed class lays its fields out so.
  ScriptingClassPtr eventClass = GetCoreScriptingClasses().animationEvent;
  ASSERT_NE(nullptr, eventClass);
  EXPECT_EQ(int(sizeof(TravikObject)) + 92,
            ScriptingFieldGetOffset(ScriptingClassGetFieldFromName(eventClass, "m_AnimatorClipInfo")));
  AnimationEvent event;
  event.time = 0.75f;
  event.functionName = "TakeEvent";
  event.data = "land";
  event.floatParameter = -2.5f;
  event.intParameter = 3;
  event.messageOptions = 1;
  event.objectReferenceParameter = PPtr<Object>(scene.other.GetInstanceID());
  kinemo::AnimatorStateInfo state{};
  state.m_FullPath = 77;
  state.m_Tag = 9;
  state.m_NormalizedTime = 0.5f;
  state.m_Loop = 1;
  const AnimatorClipInfo clip{1234, 0.25f};
  struct Case {
    const kinemo::AnimatorStateInfo* state;
    const AnimatorClipInfo* clip;
    std::string call;
  };
  const Case cases[] = {
      {&state, &clip, "TakeEvent 0.75 TakeEvent land -2.5 3 1 2 0 77 9 0.5 1 1234 0.25"},
      {nullptr, nullptr, "TakeEvent 0.75 TakeEvent land -2.5 3 1 0 0 0 0 0 0 0 0"},
  };
  for (const Case& c : cases) {
    g_ScriptCalls.clear();
    g_BehaviourObjects.clear();
    EXPECT_TRUE(event.Fire(scene.Animator(), nullptr, c.state, c.clip));
    EXPECT_EQ(std::vector<std::string>{c.call}, g_ScriptCalls);
    EXPECT_EQ(std::vector<void*>{GetScriptingWrapperForObject(&scene.other)}, g_BehaviourObjects);
    // The infos belong to the firing alone.
    EXPECT_EQ(nullptr, event.stateInfo);
    EXPECT_EQ(nullptr, event.clipInfo);
    EXPECT_EQ(nullptr, event.animationState);
  }
}

TEST(AnimationEventTest, ACoroutineStartsAThrowerIsLoggedAndAnInactiveObjectGetsNothing) {
  EventScene scene;
  AnimationEvent event;
  event.functionName = "Routine";
  EXPECT_TRUE(scene.Fire(event));
  EXPECT_EQ(std::vector<std::string>{"Routine"}, g_ScriptCalls);
  EXPECT_FALSE(scene.receiver.GetCoroutines().empty());

  {
    ExceptionLog exceptions;
    event.functionName = "Throwing";
    EXPECT_TRUE(scene.Fire(event));
    EXPECT_EQ(std::vector<std::string>{"Throwing"}, g_ScriptCalls);
    ASSERT_EQ(1u, exceptions.Entries().size());
    EXPECT_EQ(scene.receiver.GetInstanceID(), exceptions.Entries()[0].contextInstanceID);
  }

  scene.holder.Deactivate(0);
  event.functionName = "Bare";
  EXPECT_FALSE(scene.Fire(event));
  EXPECT_TRUE(g_ScriptCalls.empty());
  AnimationEvent orphan;
  orphan.functionName = "Bare";
  EXPECT_FALSE(orphan.Fire(nullptr, nullptr, nullptr, nullptr));
}

// With the delivery installed (as the clip class's start-up does), a clip's crossed events reach the
// behaviours in the walk's order.
TEST(AnimationEventTest, AClipsCrossedEventsReachTheBehaviours) {
  EventScene scene;
  InstallAnimationEventDelivery();
  AnimationClip* clip = NewRegisteredObject<AnimationClip>(kMemBaseObject);
  for (const char* name : {"TakeInt", "Bare"}) {
    AnimationEvent event;
    event.time = clip->m_Events.empty() ? 0.2f : 0.4f;
    event.functionName = name;
    event.intParameter = 5;
    clip->m_Events.push_back(event);
  }
  g_ScriptCalls.clear();
  clip->FireAnimationEvents(scene.Animator(), nullptr, nullptr, false, 0.1f, 0.5f);
  EXPECT_EQ((std::vector<std::string>{"TakeInt 5", "EventReceiver.Bare", "EventTarget.Bare"}), g_ScriptCalls);
  RemoveAnimationEventDelivery();
  DestroySingleObject(clip);
}

}  // namespace
