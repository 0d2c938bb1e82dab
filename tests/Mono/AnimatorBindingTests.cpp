// The Animator's natives through managed wrappers: a null or destroyed `this` raises the null-reference
// exception with an empty message and changes nothing; names hash as zlib's CRC-32 (null and "" to 0);
// requests on an Animator that was never bound fail silently; the controller and avatar properties.
#include <gtest/gtest.h>

#include <string>

#include "Animation/Assets/AnimationTestSupport.h"
#include "BridgeTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Animation/AnimationScriptingClasses.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "ScriptComponentSupport.h"

using namespace bridge_test;

namespace {

// Calls the Animator's native entry points directly, as the managed wrappers would, and checks
// what comes back, what is raised and what is logged. Each test builds a ScriptWorld first,
// because the strings, wrappers and classes it asks for belong to the scripting runtime.
// RaisedMessage turns a raised managed exception into its message plus a flag; the flag is needed
// because an empty message is also what it returns when nothing was raised.
template <class F>
std::string RaisedMessage(F&& call, bool* raised) {
  *raised = false;
  try {
    call();
  } catch (const TravikExceptionWrapper& wrapper) {
    *raised = true;
    return MessageOf(wrapper.exception);
  }
  return "";
}

TEST(AnimatorBindings, ANullThisRaisesTheNullReferenceExceptionWithAnEmptyMessage) {
  ScriptWorld world;
  ScriptingStringPtr name = ScriptingStringNew("Speed");
  // The lambdas capture nothing, so they convert to plain function pointers and the table can hold
  // natives of different signatures. The string therefore arrives as a parameter, which the
  // entries that take no name ignore.
  const struct {
    const char* what;
    void (*call)(ScriptingStringPtr);
  } cases[] = {
      {"SetFloatString", [](ScriptingStringPtr n) { Animator_CUSTOM_SetFloatString(nullptr, n, 1.0f); }},
      {"GetBoolString", [](ScriptingStringPtr n) { Animator_CUSTOM_GetBoolString(nullptr, n); }},
      {"SetTriggerString", [](ScriptingStringPtr n) { Animator_CUSTOM_SetTriggerString(nullptr, n); }},
      {"get_applyRootMotion", [](ScriptingStringPtr) { Animator_CUSTOM_get_applyRootMotion(nullptr); }},
      {"GetCurrentAnimatorStateInfo", [](ScriptingStringPtr) { Animator_CUSTOM_GetCurrentAnimatorStateInfo(nullptr, 0); }},
      {"Rebind", [](ScriptingStringPtr) { Animator_CUSTOM_Rebind(nullptr); }},
  };
  for (const auto& c : cases) {
    bool raised = false;
    const std::string message = RaisedMessage([&] { c.call(name); }, &raised);
    // Checked apart from the message: a native that raised nothing would also give "" and pass the
    // next line alone.
    EXPECT_TRUE(raised) << c.what;
    EXPECT_EQ(message, "") << c.what;
  }
}

TEST(AnimatorBindings, HashesNamesAndFailsQuietlyOnAnAnimatorThatWasNeverBound) {
  ScriptWorld world;
  EXPECT_EQ(Animator_CUSTOM_StringToHash(nullptr), 0);
  EXPECT_EQ(Animator_CUSTOM_StringToHash(ScriptingStringNew("")), 0);
  // The native returns a signed int, so a CRC of 0x80000000 or more comes out negative; the cast
  // brings the expected value into the same range.
  EXPECT_EQ(Animator_CUSTOM_StringToHash(ScriptingStringNew("Base Layer.Idle")),
            static_cast<int32_t>(animation_test::Crc("Base Layer.Idle")));

  GameObject& gameObject = world.Object("Character");
  auto* animator = static_cast<Animator*>(AddComponent(gameObject, kClassIDAnimator, nullptr, nullptr));
  ASSERT_NE(animator, nullptr);
  ScriptingObjectPtr self = GetScriptingWrapperForObject(animator);
  ASSERT_NE(self, nullptr);
  // Capturing starts once the Animator and its wrapper exist, so only what the requests below log
  // can fail the check.
  LogCapture log;
  Animator_CUSTOM_SetBoolString(self, ScriptingStringNew("Jump"), true);
  // The set above was dropped rather than kept for later: the same name still reads false.
  EXPECT_FALSE(Animator_CUSTOM_GetBoolString(self, ScriptingStringNew("Jump")));
  // With a live `this`, a null name raises nothing and gives the default value.
  EXPECT_EQ(Animator_CUSTOM_GetFloatString(self, nullptr), 0.0f);
  EXPECT_EQ(Animator_CUSTOM_GetIntegerString(self, ScriptingStringNew("Count")), 0);
  // The failed answer is -1, which a caller can tell from a layer whose weight is 0.
  EXPECT_EQ(Animator_CUSTOM_GetLayerWeight(self, 0), -1.0f);
  EXPECT_EQ(Animator_CUSTOM_GetNextAnimatorStateInfo(self, 0).m_Name, 0);
  EXPECT_EQ(Animator_CUSTOM_get_runtimeAnimatorController(self), nullptr);
  EXPECT_TRUE(log.All().empty()) << log.All();

  // Unlike the parameters, these two properties work without a bound controller: the value set
  // through the wrapper lands in the native object's field.
  EXPECT_FALSE(Animator_CUSTOM_get_applyRootMotion(self));
  Animator_CUSTOM_set_applyRootMotion(self, true);
  EXPECT_TRUE(animator->m_ApplyRootMotion);
  Animator_CUSTOM_set_avatar(self, nullptr);
  // A null avatar is stored as instance ID 0.
  EXPECT_EQ(animator->m_Avatar.GetInstanceID(), 0);
}

}  // namespace

namespace {

// The animation class record over the engine assembly: the classes it declares are found; a required one
// it lacks is reported once with the assembly and left null; an optional one is left null silently.
TEST(AnimationScriptingClasses, FindsTheDeclaredClassesAndReportsOnlyTheMissingRequiredOnes) {
  // Declared before the world, so that reports logged while the runtime and the class record are
  // set up are captured too.
  LogCapture capture;
  ScriptWorld world;
  const AnimationScriptingClasses& classes = GetAnimationScriptingClasses();
  EXPECT_EQ(classes.animator, Class("OrvexEngine", "Animator"));
  EXPECT_EQ(classes.animatorStateInfo, Class("OrvexEngine", "AnimatorStateInfo"));
  EXPECT_EQ(classes.humanBone, Class("OrvexEngine", "HumanBone"));
  EXPECT_EQ(classes.animationEvent, Class("OrvexEngine", "AnimationEvent"));
  EXPECT_EQ(classes.animatorTransitionInfo, Class("OrvexEngine", "AnimatorTransitionInfo"));
  EXPECT_EQ(classes.animatorClipInfo, Class("OrvexEngine", "AnimatorClipInfo"));
  // The equalities above would also hold between two nulls; these lines rule that out for three of
  // the classes.
  EXPECT_NE(classes.animationEvent, nullptr);
  EXPECT_NE(classes.animatorTransitionInfo, nullptr);
  EXPECT_NE(classes.humanBone, nullptr);
  // Both fields are null, so the record alone does not show which class was required; only the log
  // tells the two cases apart.
  EXPECT_EQ(classes.animationState, nullptr);
  EXPECT_EQ(classes.skeletonBone, nullptr);
  const std::string all = capture.All();
  // The class name follows the closing bracket without a space, so the text sought is "Unable to
  // find type [OrvexEngine.dll]OrvexEngine.SkeletonBone".
  for (const char* missing : {"OrvexEngine.SkeletonBone"})
    EXPECT_NE(all.find(std::string("Unable to find type [OrvexEngine.dll]") + missing), std::string::npos) << missing;
  for (const char* optional : {"OrvexEngine.AnimationState", "AnimatorControllerPlayable"})
    EXPECT_EQ(all.find(std::string("Unable to find type [OrvexEngine.dll]") + optional), std::string::npos) << optional;
}

}  // namespace
