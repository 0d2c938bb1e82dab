// The scripts' animation records: state and transition names matched through their hashes (never a
// transition's user name), the transition type's entry and exit bits, the event record's defaults, its
// two names for one string, its source checks that log and still answer, and its hash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "BridgeEngine.h"
#include "BridgeTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptComponentSupport.h"
#include "TravikApi.h"
#include "mscorlib.h"

using namespace bridge_test;

namespace {

// Calls the managed methods of the animator state, transition and event records directly and
// checks their answers against fields the tests set by hand. Each test creates a ScriptWorld
// before its first managed string or object. State and transition records are plain structs on the
// stack whose name fields are filled through Hash, so no hash value is written out; event records
// are managed objects from NewEvent. Error messages are read through a LogCapture that lives only
// around the read being checked.
TravikString* Text(const char* text) { return reinterpret_cast<TravikString*>(ScriptingStringNew(text)); }
int32_t Hash(const char* text) { return OrvexEngine_Animator_StringToHash(nullptr, Text(text), nullptr); }
// Null and empty must stay apart, as the defaults test expects "" and would otherwise accept a
// null string.
std::string Utf8(TravikString* text) {
  return text != nullptr ? std::string(ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(text)).c_str()) : "null";
}

OrvexEngine_AnimationEvent_o* NewEvent() {
  // The allocation does not run the constructor; the call after it does, and the defaults tested
  // below are those it leaves.
  auto* event = reinterpret_cast<OrvexEngine_AnimationEvent_o*>(
      travik_object_new(reinterpret_cast<TravikClass*>(Class("OrvexEngine", "AnimationEvent"))));
  OrvexEngine_AnimationEvent_ctor(event, nullptr);
  return event;
}

TEST(AnimationRecords, AStateMatchesByAnyOfItsThreeHashesAndItsTagByItsOwn) {
  ScriptWorld world;
  OrvexEngine_AnimatorStateInfo_t info{};
  // Four different names, so that a match can be traced to one field.
  info.m_Name = Hash("Run");
  info.m_Path = Hash("Base.Locomotion.Run");
  info.m_FullPath = Hash("Base.Run");
  info.m_Tag = Hash("Moving");
  // A value other than 1, to show that get_loop turns a nonzero field into true.
  info.m_Loop = 7;
  const struct {
    const char* name;
    // "run" fails because the hash minds case, and "Moving" because IsName does not look at the
    // tag.
    bool matches;
  } cases[] = {{"Run", true}, {"Base.Run", true}, {"Base.Locomotion.Run", true}, {"run", false}, {"Moving", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(c.matches, OrvexEngine_AnimatorStateInfo_IsName(&info, Text(c.name), nullptr)) << c.name;
  EXPECT_TRUE(OrvexEngine_AnimatorStateInfo_IsTag(&info, Text("Moving"), nullptr));
  EXPECT_FALSE(OrvexEngine_AnimatorStateInfo_IsTag(&info, Text("Run"), nullptr));
  EXPECT_EQ(info.m_Name, OrvexEngine_AnimatorStateInfo_get_shortNameHash(&info, nullptr));
  // nameHash answers the m_Path field, not m_Name; m_Name is behind shortNameHash.
  EXPECT_EQ(info.m_Path, OrvexEngine_AnimatorStateInfo_get_nameHash(&info, nullptr));
  EXPECT_EQ(info.m_FullPath, OrvexEngine_AnimatorStateInfo_get_fullPathHash(&info, nullptr));
  EXPECT_TRUE(OrvexEngine_AnimatorStateInfo_get_loop(&info, nullptr));
  info.m_Loop = 0;
  EXPECT_FALSE(OrvexEngine_AnimatorStateInfo_get_loop(&info, nullptr));
  // A state without a tag has the tag hash of the empty name, which a null name also gives.
  info.m_Tag = 0;
  EXPECT_TRUE(OrvexEngine_AnimatorStateInfo_IsTag(&info, nullptr, nullptr));
}

TEST(AnimationRecords, ATransitionMatchesByItsNameAndFullPathButNotItsUserNameAndReadsItsTypeBits) {
  ScriptWorld world;
  OrvexEngine_AnimatorTransitionInfo_t info{};
  info.m_Name = Hash("Idle -> Run");
  info.m_FullPath = Hash("Base.Idle -> Base.Run");
  // The user name is hashed into a field of its own, which IsName must ignore and IsUserName alone
  // must read.
  info.m_UserName = Hash("start running");
  EXPECT_TRUE(OrvexEngine_AnimatorTransitionInfo_IsName(&info, Text("Idle -> Run"), nullptr));
  EXPECT_TRUE(OrvexEngine_AnimatorTransitionInfo_IsName(&info, Text("Base.Idle -> Base.Run"), nullptr));
  EXPECT_FALSE(OrvexEngine_AnimatorTransitionInfo_IsName(&info, Text("start running"), nullptr));
  EXPECT_TRUE(OrvexEngine_AnimatorTransitionInfo_IsUserName(&info, Text("start running"), nullptr));
  EXPECT_FALSE(OrvexEngine_AnimatorTransitionInfo_IsUserName(&info, Text("Idle -> Run"), nullptr));
  const struct {
    int32_t type;
    // Entry is bit value 2 and exit is 4, tested as bits and not as whole values: 6 is 2 + 4 and
    // sets both, 1 has neither, and -1 has every bit set and so gives both.
    bool entry, exit;
  } cases[] = {{0, false, false}, {2, true, false}, {4, false, true}, {6, true, true}, {1, false, false}, {-1, true, true}};
  for (const auto& c : cases) {
    info.m_TransitionType = c.type;
    EXPECT_EQ(c.entry, OrvexEngine_AnimatorTransitionInfo_get_entry(&info, nullptr)) << c.type;
    EXPECT_EQ(c.exit, OrvexEngine_AnimatorTransitionInfo_get_exit(&info, nullptr)) << c.type;
  }
}

TEST(AnimationRecords, ANewEventHoldsEmptyTextsAndZerosAndItsStringHasTwoNames) {
  ScriptWorld world;
  OrvexEngine_AnimationEvent_o* event = NewEvent();
  EXPECT_EQ("", Utf8(OrvexEngine_AnimationEvent_get_functionName(event, nullptr)));
  EXPECT_EQ("", Utf8(OrvexEngine_AnimationEvent_get_stringParameter(event, nullptr)));
  EXPECT_EQ(0.0f, OrvexEngine_AnimationEvent_get_time(event, nullptr));
  EXPECT_EQ(nullptr, OrvexEngine_AnimationEvent_get_objectReferenceParameter(event, nullptr));
  // Source 0 is neither of the two firing sources, so both isFiredBy questions answer false.
  EXPECT_EQ(0, event->m_Source);
  EXPECT_FALSE(OrvexEngine_AnimationEvent_get_isFiredByLegacy(event, nullptr));
  EXPECT_FALSE(OrvexEngine_AnimationEvent_get_isFiredByAnimator(event, nullptr));
  // Written through one name and read through the other, then the reverse, which shows that data
  // and stringParameter share one string.
  OrvexEngine_AnimationEvent_set_data(event, Text("left"), nullptr);
  EXPECT_EQ("left", Utf8(OrvexEngine_AnimationEvent_get_stringParameter(event, nullptr)));
  OrvexEngine_AnimationEvent_set_stringParameter(event, Text("right"), nullptr);
  EXPECT_EQ("right", Utf8(OrvexEngine_AnimationEvent_get_data(event, nullptr)));
}

TEST(AnimationRecords, AReadOfTheOtherSourcesRecordLogsAnErrorAndStillAnswersTheField) {
  ScriptWorld world;
  OrvexEngine_AnimationEvent_o* event = NewEvent();
  // Different numbers, so a read that took the wrong record would be noticed.
  event->m_AnimatorStateInfo.m_FullPath = 41;
  event->m_AnimatorClipInfo.m_ClipInstanceID = 42;
  // The event stands as its own sender; the test needs only some managed object whose pointer it
  // can compare.
  event->m_StateSender = reinterpret_cast<TravikObject*>(event);
  const struct {
    int32_t source;
    // Source 2 is the Animator and 1 the Animation component. With 0 every read logs, with 1 the
    // two animator reads do, and with 2 only the animation state read does.
    bool stateInfoLogs, animationStateLogs;
  } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    event->m_Source = c.source;
    {
      // A capture for each read, so that a message from one cannot satisfy the check on the next.
      LogCapture capture;
      EXPECT_EQ(41, OrvexEngine_AnimationEvent_get_animatorStateInfo(event, nullptr).m_FullPath);
      EXPECT_EQ(c.stateInfoLogs, capture.Contains("Only an event an Animator fired has an animator state info.")) << capture.All();
      if (c.stateInfoLogs) {
        EXPECT_EQ(kConsoleLevelError, capture.LevelOf("animator state info"));
      }
    }
    {
      LogCapture capture;
      EXPECT_EQ(42, OrvexEngine_AnimationEvent_get_animatorClipInfo(event, nullptr).m_ClipInstanceID);
      // The clip info shares the state info's column, since both belong to events an Animator
      // fired.
      EXPECT_EQ(c.stateInfoLogs, capture.Contains("Only an event an Animator fired has an animator clip info.")) << capture.All();
    }
    {
      LogCapture capture;
      EXPECT_EQ(reinterpret_cast<TravikObject*>(event), OrvexEngine_AnimationEvent_get_animationState(event, nullptr));
      EXPECT_EQ(c.animationStateLogs, capture.Contains("Only an event the Animation component fired has an animation state."))
          << capture.All();
    }
  }
}

TEST(AnimationRecords, TheEventsHashIsItsNamesHashTimes33PlusTheTimesBitsWrapping) {
  ScriptWorld world;
  OrvexEngine_AnimationEvent_o* event = NewEvent();
  // The hash takes the float's bit pattern, not its value: a conversion would turn 0.25f into 0,
  // while its bits are 0x3E800000.
  const auto bits = [](float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof(b));
    return b;
  };
  // Made unsigned so that the arithmetic below wraps; overflow of a signed int would be undefined.
  const auto stringHash = [](TravikString* s) { return static_cast<uint32_t>(System_String_GetHashCode(s, nullptr)); };
  // The default event: the empty name, time 0, whose bits are 0.
  EXPECT_EQ(static_cast<int32_t>(stringHash(event->m_FunctionName) * 33u), OrvexEngine_AnimationEvent_GetHash(event, nullptr));
  const struct {
    const char* name;
    float time;
  } cases[] = {{"Step", 0.25f}, {"OnFootDown", -1.5f}, {"a rather long function name that overflows", 1e30f}};
  for (const auto& c : cases) {
    OrvexEngine_AnimationEvent_set_functionName(event, Text(c.name), nullptr);
    OrvexEngine_AnimationEvent_set_time(event, c.time, nullptr);
    // Worked out in 64 bits, where nothing overflows, and cut to the low 32 afterwards, which
    // gives the same as wrapping at every step. A string hash of 0x08000000 times 33 is
    // 0x108000000 and is cut to 0x08000000.
    const uint64_t wide = uint64_t{stringHash(event->m_FunctionName)} * 33u + bits(c.time);
    EXPECT_EQ(static_cast<int32_t>(static_cast<uint32_t>(wide)), OrvexEngine_AnimationEvent_GetHash(event, nullptr)) << c.name;
  }
  // Events equal in name and time hash alike; a null name raises as a script's call on it would.
  OrvexEngine_AnimationEvent_o* twin = NewEvent();
  // After the loop the event still holds the last case, so the twin takes that one. Its name is a
  // new string object, so equal hashes must come from the contents and not from the pointer.
  OrvexEngine_AnimationEvent_set_functionName(twin, Text(cases[2].name), nullptr);
  OrvexEngine_AnimationEvent_set_time(twin, cases[2].time, nullptr);
  EXPECT_EQ(OrvexEngine_AnimationEvent_GetHash(event, nullptr), OrvexEngine_AnimationEvent_GetHash(twin, nullptr));
  OrvexEngine_AnimationEvent_set_functionName(twin, nullptr, nullptr);
  // Only the leading type name is compared, so the wording of the message after it may vary.
  EXPECT_EQ("System.NullReferenceException", RaisedWithMessage([&] { OrvexEngine_AnimationEvent_GetHash(twin, nullptr); })
                                                  .substr(0, std::strlen("System.NullReferenceException")));
}

}  // namespace
