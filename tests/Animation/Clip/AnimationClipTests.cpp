// An animation clip as an engine object: the motion queries with and without a compiled clip, the
// humanoid test, user notifications on load, rename and destruction, and event delivery between two
// times in both directions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "GameObjectTestHelpers.h"
#include "ClipTestSupport.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Foundation/Base/CRC32.h"

namespace {

using game_object_tests::BuildMessageTable;

using clip_test::NewClip;

// Sets only the attribute and the class, so the curve has no keys. AnimatesHumanoid is tested
// below on exactly these two fields, and a test that needs another class changes classID on the
// copy it gets.
FloatCurve AnimatorCurve(const char* attribute) {
  FloatCurve curve;
  curve.attribute = attribute;
  curve.classID = kClassIDAnimator;
  return curve;
}

TEST(AnimationClipQueries, WithoutACompiledClipEverythingIsZeroAndTheDefaultOneAnswersItsDefaults) {
  AnimationClip* clip = NewClip();
  EXPECT_EQ(clip->GetPlayDuration(), 0.0f);
  EXPECT_EQ(clip->GetMeanAngularSpeed(), 0.0f);
  EXPECT_EQ(clip->GetMeanVelocity(), Vector3f(0, 0, 0));
  EXPECT_FALSE(clip->LoopsTime());
  EXPECT_EQ(clip->GetMuscleClip(), nullptr);
  // A default compiled clip with a stored size of 0: the accessor says none, the queries read it.
  kinemo::memory::ChainedAllocator& allocator = clip->GetAllocator();
  // The allocator has no block until something is allocated from it, so a null first block shows
  // that none of the queries above made a compiled clip just to answer.
  EXPECT_EQ(allocator.FirstBlock(), nullptr);
  clip->m_MuscleClip = kinemo::NewDefault<kinemo::ClipMuscleConstant>(allocator);
  EXPECT_EQ(clip->GetMuscleClip(), nullptr);
  // The answer is now 1 where it was 0 without a compiled clip, although GetMuscleClip still
  // returns null. The query follows the m_MuscleClip pointer and not the stored size.
  EXPECT_EQ(clip->GetPlayDuration(), 1.0f);
  EXPECT_FALSE(clip->LoopsTime());
  EXPECT_TRUE(clip->m_MuscleClip->m_KeepOriginalPositionY);
  // The number is not the size of the struct. A size other than 0 is what makes the accessor hand
  // out the pointer here.
  clip->m_MuscleClipSize = 16;
  EXPECT_EQ(clip->GetMuscleClip(), clip->m_MuscleClip);
  // The fourth component, 9, has to be dropped: the mean velocity takes x, y and z. Its length is
  // sqrt(9 + 0 + 16) = 5, the leading 5 of the effective speed worked out below.
  clip->m_MuscleClip->m_AverageSpeed = {3, 0, 4, 9};
  clip->m_MuscleClip->m_AverageAngularSpeed = 2.0f;
  EXPECT_EQ(clip->GetMeanVelocity(), Vector3f(3, 0, 4));
  // 5 x ((0.5 x 2)^2 + 1)
  EXPECT_FLOAT_EQ(clip->GetEffectiveSpeed(), 10.0f);
  // The compiled clip lives in the allocator's blocks, so the pointer, the size and the blocks
  // have to go together. A pointer that outlived the blocks would dangle and the queries would
  // read through it.
  clip->ClearRuntimeData();
  EXPECT_EQ(clip->m_MuscleClip, nullptr);
  EXPECT_EQ(clip->m_MuscleClipSize, 0u);
  EXPECT_EQ(allocator.FirstBlock(), nullptr);
  // A clip is the only motion in its own list, so the one reference must carry its own instance
  // ID.
  const dynamic_array<PPtr<AnimationClip>> clips = clip->CollectClips();
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].GetInstanceID(), clip->GetInstanceID());
  DestroySingleObject(clip);
}

TEST(AnimationClipQueries, OnlyAnimatorCurvesPastTheRootAndMotionOnesMakeAHumanoid) {
  AnimationClip* clip = NewClip();
  // Both curves are on the animator, but their attributes belong to the root and motion group, so
  // they do not make the clip a humanoid one.
  clip->m_FloatCurves.push_back(AnimatorCurve("RootT.x"));
  clip->m_FloatCurves.push_back(AnimatorCurve("MotionQ.w"));
  EXPECT_FALSE(clip->AnimatesHumanoid());
  // This has the attribute of the curve that does count further down, but on a Transform. The pair
  // shows that the class is looked at as well as the name.
  FloatCurve other = AnimatorCurve("Jaw Close");
  other.classID = kClassIDTransform;
  clip->m_FloatCurves.push_back(other);
  EXPECT_FALSE(clip->AnimatesHumanoid());
  clip->m_FloatCurves.push_back(AnimatorCurve("Jaw Close"));
  EXPECT_TRUE(clip->AnimatesHumanoid());
  // With the float curves gone, the generic binding is the only thing left that could turn the
  // answer to true.
  clip->m_FloatCurves.clear();
  // A generic binding on the animator counts only with a compiled clip.
  GenericBinding binding;
  binding.classID = kClassIDAnimator;
  clip->m_ClipBindingConstant.genericBindings.push_back(binding);
  EXPECT_FALSE(clip->AnimatesHumanoid());
  clip->m_MuscleClip = kinemo::NewDefault<kinemo::ClipMuscleConstant>(clip->GetAllocator());
  EXPECT_TRUE(clip->AnimatesHumanoid());
  DestroySingleObject(clip);
}

// A user of motions: an object of the controller's class with a user list of its own.
class MotionUser : public TestObjectOfClass<kClassIDAnimatorController, NamedObject> {
 public:
  // The list is given this object as its owner, which is why a message sent through the list
  // arrives with this object as its receiver.
  MotionUser(MemLabel label, CreationMode mode) : TestObjectOfClass(label, mode), users(this, kMemDynamicArray) {}
  UserList users;
};

// A static list, because the message handler is a plain function with no place for a test's own
// state. It outlives each test, so a test that listens clears it first.
std::vector<std::string>& Heard() {
  static std::vector<std::string> heard;
  return heard;
}
// Each entry is the message name, a colon and the receiver's instance ID, so comparing one list of
// strings checks the message, the receiver and the order at once.
void Record(Object* receiver, int32_t index, MessageData*) {
  Heard().push_back(std::string(GetMessageHandlerTable()->MessageIDToName(index)) + ":" +
                    std::to_string(receiver->GetInstanceID()));
}

TEST(AnimationClipUsers, LoadRenameAndDestructionReachTheLinkedUsers) {
  BuildMessageTable([] {
    // Handlers are registered by class ID. MotionUser carries the controller's class for this
    // reason: messages sent to it end up in Record.
    GameObject::RegisterMessageHandler(kClassIDAnimatorController, Messages::kOnDidModifyMotion, &Record, 0);
    GameObject::RegisterMessageHandler(kClassIDAnimatorController, Messages::kOnDidDeleteMotion, &Record, 0);
  });
  Heard().clear();
  AnimationClip* clip = NewClip();
  MotionUser* first = NewRegisteredObject<MotionUser>();
  MotionUser* second = NewRegisteredObject<MotionUser>();
  // The users are told in the reverse of the order in which they were linked. The first is linked
  // before the second, so b stands before a in each expected list below.
  clip->LinkUser(first->users);
  clip->LinkUser(second->users);
  const std::string a = std::to_string(first->GetInstanceID()), b = std::to_string(second->GetInstanceID());
  clip->AfterLoad(0);
  EXPECT_EQ(Heard(), (std::vector<std::string>{"OnDidModifyMotion:" + b, "OnDidModifyMotion:" + a}));
  Heard().clear();
  clip->SetName("walk");
  clip->SetName("walk");  // the same name sends nothing
  EXPECT_EQ(Heard(), (std::vector<std::string>{"OnDidModifyMotion:" + b, "OnDidModifyMotion:" + a}));
  Heard().clear();
  // The clip goes while both users are still alive, since they have to receive the message about
  // its deletion.
  DestroySingleObject(clip);
  EXPECT_EQ(Heard(), (std::vector<std::string>{"OnDidDeleteMotion:" + b, "OnDidDeleteMotion:" + a}));
  // Both lists must be empty before the users are destroyed below. A link left in one of them
  // would lead back to the clip that is already gone.
  EXPECT_EQ(first->users.GetCount(), 0);
  EXPECT_EQ(second->users.GetCount(), 0);
  DestroySingleObject(first);
  DestroySingleObject(second);
}

// A user of controllers: an object of the animator's class with a user list of its own.
class ControllerUser : public TestObjectOfClass<kClassIDAnimator, NamedObject> {
 public:
  ControllerUser(MemLabel label, CreationMode mode) : TestObjectOfClass(label, mode), users(this, kMemDynamicArray) {}
  UserList users;
};

// Destroying a controller tells each of its users once, and leaves none of them linked.
TEST(AnimatorControllerUsers, ReleaseTellsEachUserOnce) {
  BuildMessageTable([] {
    // Here the handler belongs to the animator's class, the class ControllerUser is declared with.
    GameObject::RegisterMessageHandler(kClassIDAnimator, Messages::kOnDidModifyAnimatorController, &Record, 0);
  });
  Heard().clear();
  AnimatorController* controller = NewRegisteredObject<AnimatorController>(kMemAnimation);
  ControllerUser* first = NewRegisteredObject<ControllerUser>();
  ControllerUser* second = NewRegisteredObject<ControllerUser>();
  // The link is made through the controller's own list, where the clip test above goes through
  // LinkUser.
  controller->GetUsers().AddUser(first->users);
  controller->GetUsers().AddUser(second->users);
  const std::string a = std::to_string(first->GetInstanceID()), b = std::to_string(second->GetInstanceID());
  DestroySingleObject(controller);
  std::vector<std::string> heard = Heard();
  // Both lists are sorted because the order of delivery is not part of this test. A user told
  // twice would still fail it, as the heard list would then be longer than the expected one.
  std::sort(heard.begin(), heard.end());
  std::vector<std::string> expected = {"OnDidModifyAnimatorController:" + a, "OnDidModifyAnimatorController:" + b};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(first->users.GetCount(), 0);
  EXPECT_EQ(second->users.GetCount(), 0);
  DestroySingleObject(first);
  DestroySingleObject(second);
}

// The times of the delivered events in the order of delivery. Like Heard it is shared by the
// tests, so it is cleared before each call of FireAnimationEvents.
std::vector<float>& Fired() {
  static std::vector<float> fired;
  return fired;
}
bool RecordEvent(AnimationEvent& event, Component*, void* state, const kinemo::AnimatorStateInfo*,
                 const AnimatorClipInfo*) {
  // The tests pass null for all the pointers of FireAnimationEvents, so a state that is not null
  // here would have been made up on the way.
  EXPECT_EQ(state, nullptr);
  Fired().push_back(event.time);
  return true;
}

TEST(AnimationClipEvents, CrossedEventsFireInPlaybackOrder) {
  // The handler is not tied to a clip and stays set until it is replaced, so each test that sets
  // one puts null back at its end.
  SetAnimationEventHandler(&RecordEvent);
  AnimationClip* clip = NewClip();
  struct Case {
    std::vector<float> events;
    bool reverse;
    float from, to;
    std::vector<float> fired;
  };
  const std::vector<float> three = {0.0f, 0.5f, 1.0f};
  const std::vector<float> five = {0.05f, 0.1f, 0.5f, 0.9f, 0.95f};
  // The start is left out and the end is included: 0 to 1 skips the event at 0 and fires 0.5 and
  // 1. When the end lies behind the start in the playing direction, playback wraps: forward from
  // 0.9 to 0.1 fires 0.95, then 0.05, and here the events at 0.9 and 0.1 are both left out.
  // Reverse playback mirrors this, and equal times fire nothing.
  for (const Case& c : {Case{three, false, 0.0f, 1.0f, {0.5f, 1.0f}}, Case{five, false, 0.9f, 0.1f, {0.95f, 0.05f}},
                        Case{three, true, 1.0f, 0.0f, {0.5f, 0.0f}}, Case{five, true, 0.1f, 0.9f, {0.05f, 0.95f}},
                        Case{three, false, 0.5f, 0.5f, {}}, Case{three, true, 0.5f, 0.5f, {}},
                        Case{five, false, 0.1f, 0.5f, {0.5f}}, Case{{}, false, 0.0f, 1.0f, {}}}) {
    // One clip serves all the cases, so the events of the case before have to go first.
    clip->m_Events.clear();
    for (float time : c.events) {
      AnimationEvent event;
      event.time = time;
      clip->m_Events.push_back(event);
    }
    Fired().clear();
    clip->FireAnimationEvents(nullptr, nullptr, nullptr, c.reverse, c.from, c.to);
    EXPECT_EQ(Fired(), c.fired) << c.from << " to " << c.to << (c.reverse ? " reverse" : "");
  }
  SetAnimationEventHandler(nullptr);
  DestroySingleObject(clip);
}

// A delivery that empties the list ends the walk instead of reading past it.
TEST(AnimationClipEvents, AnEventThatEmptiesTheListEndsTheWalk) {
  // Static so that the lambda below can use it without a capture. Only a lambda without captures
  // converts to a plain function pointer. The clip itself is assigned on a separate line, because
  // the initializer of a static runs only once.
  static AnimationClip* clip = nullptr;
  clip = NewClip();
  for (float time : {0.1f, 0.2f, 0.3f}) {
    AnimationEvent event;
    event.time = time;
    clip->m_Events.push_back(event);
  }
  SetAnimationEventHandler([](AnimationEvent& event, Component*, void*, const kinemo::AnimatorStateInfo*,
                              const AnimatorClipInfo*) {
    // The event comes by reference and may be an element of the list, so its time is recorded
    // before the list is emptied.
    Fired().push_back(event.time);
    clip->m_Events.clear();
    return true;
  });
  Fired().clear();
  clip->FireAnimationEvents(nullptr, nullptr, nullptr, false, 0.0f, 1.0f);
  // The events at 0.2 and 0.3 also lie between 0 and 1 and would have fired had the list been left
  // alone.
  EXPECT_EQ(Fired(), (std::vector<float>{0.1f}));
  SetAnimationEventHandler(nullptr);
  DestroySingleObject(clip);
}

}  // namespace
