// The managed Game Center platform over its natives: without the service every operation answers at
// once; with the tests' service, records, lists and photos reach the platform's records on the service's
// threads, and the queued answers reach the scripts' callbacks one a frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "BuildPaths.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/CommandRun.h"
#include "GameCenter/FakeGameKit.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/iOS/GameCenter.h"
#include "Runtime/iOS/GameCenterBindings.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "vm/Class.h"

namespace game_center_binding_test {
namespace {

using namespace bridge_test;
using Calls = std::vector<std::string>;
using Platform = OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_o;
using Profile = OrvexEngine_SocialPlatforms_UserProfile_o;
using Local = OrvexEngine_SocialPlatforms_LocalUser_o;

Calls gHeard;  // main thread only: every callback comes from a frame or from the call itself
int gFrame = 0;  // the frame running or last run (0 before the first); a callback is logged with it
// OnAuthenticate and OnFriends read the local user through it, so a test sets it before any call
// that can answer them and clears it afterwards.
Platform* gPlatform = nullptr;
// OnBoard reads it without a null check, so it has to stay set from the load until the frame that
// delivers the answer.
OrvexEngine_SocialPlatforms_Leaderboard_o* gBoard = nullptr;

// The frame number leads the text, so a callback that comes in the wrong frame fails the
// comparison too: "score true" heard in frame 3 is logged as "3 score true".
void Heard(const std::string& event) { gHeard.push_back(std::to_string(gFrame) + " " + event); }

// A null string gets a mark of its own, so the log tells it from an empty one. Going through c_str
// ends the text at the first zero character.
std::string Str(TravikString* s) { return s != nullptr ? std::string(ScriptingStringToStdString(s).c_str()) : "<null>"; }

// "WxH #rrggbb" of a texture's first pixel, as the engine holds it.
std::string Texture(OrvexEngine_Texture2D_o* texture) {
  auto* native = ScriptingObjectToNativeOrNull<Texture2D>(reinterpret_cast<ScriptingObjectPtr>(texture));
  if (native == nullptr) return "<none>";
  std::string text = std::to_string(native->GetDataWidth()) + "x" + std::to_string(native->GetDataHeight());
  ColorRGBA32 pixel{};
  // If the pixel can't be read, the text ends after the size, so a missing colour shows up as a
  // difference in the log.
  if (native->GetPixels32Rect(0, 0, 1, 1, 0, &pixel, 0)) {
    // The colour takes 8 characters and a terminator, which fits the 16: red 10, green 20, blue 30
    // gives " #0a141e".
    char colour[16];
    std::snprintf(colour, sizeof(colour), " #%02x%02x%02x", pixel.r, pixel.g, pixel.b);
    text += colour;
  }
  return text;
}

// Joins name, ID, friend or other, state number and image with single spaces. Empty strings keep
// their separators, so a profile with neither name nor ID starts with two spaces before "other".
std::string Describe(Profile* profile) {
  if (profile == nullptr) return "<null>";
  return Str(profile->m_UserName) + " " + Str(profile->m_ID) + (profile->m_IsFriend ? " friend " : " other ") +
         std::to_string(profile->m_State) + " " + Texture(profile->m_Image);
}

// The array itself must not be null; a null element is written as "<null>" by Describe.
std::string DescribeArray(TravikArray* array) {
  std::string text = "[";
  for (uint32_t i = 0; i < array->length; ++i)
    text += (i ? ", " : "") + Describe(static_cast<Profile**>(TravikArrayElements(array))[i]);
  return text + "]";
}

const char* YesNo(bool value) { return value ? "true" : "false"; }

// What a callback's script would read: the local user's profile and friends, the leaderboard's results.
void OnAuthenticate(TravikObject*, bool value, const MethodInfo*) {
  auto* user = reinterpret_cast<Local*>(OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_get_localUser(gPlatform, nullptr));
  // The user is described inside the callback, so the log shows what the profile held at that
  // moment and not what it held once the test went on.
  Heard(std::string("authenticate ") + YesNo(value) + " " + Describe(user) + (user->m_Authenticated ? " signed-in" : ""));
}
void OnFriends(TravikObject*, bool value, const MethodInfo*) {
  auto* user = reinterpret_cast<Local*>(OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_get_localUser(gPlatform, nullptr));
  // The friends come from the user object, since the callback itself carries only success or
  // failure; they must already be stored when it runs.
  Heard(std::string("friends ") + YesNo(value) + " " + DescribeArray(user->m_Friends));
}
void OnProgress(TravikObject*, bool value, const MethodInfo*) { Heard(std::string("progress ") + YesNo(value)); }
void OnScore(TravikObject*, bool value, const MethodInfo*) { Heard(std::string("score ") + YesNo(value)); }
void OnBoard(TravikObject*, bool value, const MethodInfo*) {
  std::string text = std::string("board ") + YesNo(value) + " " + Str(gBoard->m_Title) + " range " +
                     std::to_string(gBoard->m_MaxRange) + " [";
  // Each score reads as board, value, formatted value, player, "#" rank and "@" date in ticks. The
  // score array must not be null, even when the load failed.
  for (uint32_t i = 0; i < gBoard->m_Scores->length; ++i) {
    auto* score = static_cast<OrvexEngine_SocialPlatforms_Score_o**>(TravikArrayElements(gBoard->m_Scores))[i];
    text += (i ? ", " : "") + Str(score->m_LeaderboardID) + " " + std::to_string(score->m_Value) + " " +
            Str(score->m_FormattedValue) + " " + Str(score->m_UserID) + " #" + std::to_string(score->m_Rank) + " @" +
            std::to_string(score->m_Date.ticks);
  }
  Heard(text + "]");
}
void OnUsers(TravikObject*, TravikArray* users, const MethodInfo*) { Heard("users " + DescribeArray(users)); }
// The array the latest descriptions callback got, kept so that a test can compare the arrays of
// two loads by address.
TravikArray* gLastDescriptions = nullptr;
void OnDescriptions(TravikObject*, TravikArray* list, const MethodInfo*) {
  gLastDescriptions = list;
  std::string text = "descriptions [";
  for (uint32_t i = 0; i < list->length; ++i) {
    auto* d = static_cast<OrvexEngine_SocialPlatforms_AchievementDescription_o**>(TravikArrayElements(list))[i];
    // Only the presence of an image is logged here, not its size or colour.
    text += (i ? ", " : "") + Str(d->m_Id) + " " + Str(d->m_Title) + " " + Str(d->m_AchievedDescription) + "/" +
            Str(d->m_UnachievedDescription) + " " + std::to_string(d->m_Points) + (d->m_Image != nullptr ? " image" : " no-image");
  }
  Heard(text + "]");
}
void OnAchievements(TravikObject*, TravikArray* list, const MethodInfo*) {
  std::string text = "achievements [";
  for (uint32_t i = 0; i < list->length; ++i) {
    auto* a = static_cast<OrvexEngine_SocialPlatforms_Achievement_o**>(TravikArrayElements(list))[i];
    // The cast drops the fraction, so 50.5 percent would be logged as 50 and the text doesn't
    // depend on how a double is printed.
    text += (i ? ", " : "") + Str(a->m_Id) + " " + std::to_string(static_cast<int>(a->m_PercentCompleted)) + " @" +
            std::to_string(a->m_LastReportedDate.ticks);
  }
  Heard(text + "]");
}

// The script writes the PNG to its standard output, and the bytes are copied by iterator, so zero
// bytes inside the image survive. On a failed run the output becomes the failure message.
std::vector<uint8_t> SolidPng(int width, int height, int red, int green, int blue) {
  int exitCode = 0;
  const std::string png = command_run::RunCommand(
      std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Mono/solid_png.py " + std::to_string(width) +
          " " + std::to_string(height) + " " + std::to_string(red) + " " + std::to_string(green) + " " + std::to_string(blue),
      &exitCode);
  EXPECT_EQ(0, exitCode) << png;
  return std::vector<uint8_t>(png.begin(), png.end());
}

// The stated size and the size inside the PNG come from the same two arguments, so they agree. The
// check doesn't stop the test: an empty image is still returned after the failure is recorded.
KitGameKitImage Photo(int width, int height, int red, int green, int blue) {
  KitGameKitImage image;
  image.width = width;
  image.height = height;
  image.png = SolidPng(width, height, red, green, blue);
  EXPECT_FALSE(image.png.empty());
  return image;
}

// Gives each test a new platform object on reset statics and a cleared log, and afterwards takes
// away the textures the test made. Since the platform keeps its state in class statics, a new
// object alone would not separate the tests.
class GameCenterBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureRuntimeStarted();
    // The state is reset before scripting is connected; TearDown goes the other way, disconnecting
    // first and resetting after.
    GameCenter::ResetForTests();
    ConnectGameCenterToScripting();
    gHeard.clear();
    gFrame = 0;
    // Taken before the platform is made, so that every texture the test creates, the blank ones
    // included, counts as new in TearDown.
    m_Textures = TextureIDs();
    m_Class = Class("OrvexEngine.SocialPlatforms.GameCenter", "GameCenterPlatform");
    ASSERT_NE(nullptr, m_Class);
    travik::vm::Class::Init(m_Class);
    // Allocation doesn't run the constructor, so it is called by hand on the next line.
    m_Platform = reinterpret_cast<Platform*>(travik_object_new(m_Class));
    OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_ctor(m_Platform, nullptr);
  }
  void TearDown() override {
    // Scripting is disconnected before anything else is torn down, so the steps below work on
    // statics that the natives are no longer connected to.
    DisconnectGameCenterFromScripting();
    GameCenter::ResetForTests();
    gHeard.clear();
    // The platform keeps every leaderboard load for the run; their native records are freed here.
    auto* statics = static_cast<OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_StaticFields*>(m_Class->staticFields);
    // This has to come before the statics are zeroed, because the loads are reached through
    // s_Leaderboards.
    for (int32_t i = 0; i < System_Collections_ArrayList_get_Count(statics->s_Leaderboards, nullptr); ++i)
      OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_Dispose(
          reinterpret_cast<OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_o*>(
              System_Collections_ArrayList_get_Item(statics->s_Leaderboards, i, nullptr)),
          nullptr);
    // The next test starts on the statics a fresh process has: no local user, nothing read, no callbacks.
    std::memset(statics, 0, sizeof(*statics));
    // The runtime runs a static constructor once, so it is called by hand to fill in again what
    // the zeroing wiped.
    OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_cctor(nullptr, nullptr);
    // The photos' textures, and the blank ones they replaced, are engine objects the session made.
    dynamic_array<Object*> textures;
    // The list is complete before the first texture is destroyed, so the search never runs over
    // objects that are going away.
    Object::FindObjectsOfType(kClassIDTexture2D, textures, false);
    for (Object* texture : textures)
      if (m_Textures.count(texture->GetInstanceID()) == 0) DestroySingleObject(texture);
  }
  // Textures are remembered by instance ID and not by pointer, as the memory of a destroyed object
  // can be used again for a new one.
  static std::set<int32_t> TextureIDs() {
    dynamic_array<Object*> textures;
    Object::FindObjectsOfType(kClassIDTexture2D, textures, false);
    std::set<int32_t> ids;
    for (Object* texture : textures) ids.insert(texture->GetInstanceID());
    return ids;
  }
  // Swapping leaves the log empty, so each expectation sees just the callbacks since the previous
  // Take.
  Calls Take() {
    Calls calls;
    calls.swap(gHeard);
    return calls;
  }
  // A delegate of the type of the platform's callback slot, calling the function.
  template <typename T>
  T* Callback(const char* slot, void* function) {
    // The delegate's class is taken from the declared type of the static field, which spares the
    // tests from building the closed generic type themselves. The slot name must be that of an
    // existing field, as the look-up isn't checked.
    TravikClass* delegateClass =
        ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetFieldFromName(m_Class, slot)));
    // No delegate constructor runs; only the function pointer is set. That is enough because the
    // callbacks above ignore their first and last parameters, the target and the method.
    auto* callback = reinterpret_cast<System_MulticastDelegate_o*>(travik_object_new(delegateClass));
    callback->methodPointer = function;
    return reinterpret_cast<T*>(callback);
  }
  // Sign-in, friends, progress, score and board callbacks all take one boolean, so one slot's type
  // serves them all. The slot is only read for its type; nothing is stored in it here.
  System_Action_1_System_Boolean_o* Bool(void (*function)(TravikObject*, bool, const MethodInfo*)) {
    return Callback<System_Action_1_System_Boolean_o>("s_AuthenticateCallback", reinterpret_cast<void*>(function));
  }
  Local* User() {
    return reinterpret_cast<Local*>(OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_get_localUser(m_Platform, nullptr));
  }
  // One frame's callback step.
  void Frame() {
    // Counted before the callbacks run, so those of the first frame are logged with 1, and 0 is
    // left for answers given within the call itself.
    ++gFrame;
    GameCenter::ProcessCallbacks();
  }

  // Declared first, so it is built before the other members and destroyed after them; it is also
  // still alive while TearDown calls managed code.
  ScopedMonoManager m_Scripting;
  // The textures that existed before the test; TearDown leaves these alone.
  std::set<int32_t> m_Textures;
  TravikClass* m_Class = nullptr;
  Platform* m_Platform = nullptr;
};

// No service is created and Frame is never called, so each answer in the log must carry frame 0.
TEST_F(GameCenterBindingTest, WithoutTheServiceEveryOperationAnswersAtOnce) {
  LogCapture log;
  // Scripts sign in with the platform's local user, which that read makes.
  Local* user = User();
  gPlatform = m_Platform;
  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Authenticate(m_Platform, user, Bool(&OnAuthenticate), nullptr);
  gPlatform = nullptr;
  // The profile is filled from the natives' empty answers and the blank 76 x 76 image.
  const Calls heard = Take();
  // Stops the test here if nothing was heard, since the first entry is read next.
  ASSERT_EQ(1u, heard.size());
  // Finding the text at position 0 makes this a prefix check: the pixel colour that follows the
  // size is left open. The three spaces before "other" are the separators around an empty name and
  // an empty ID.
  EXPECT_EQ(0u, heard[0].find("0 authenticate false   other 3 76x76")) << heard[0];
  EXPECT_FALSE(user->m_Authenticated);
  // Empty and not null, which Str would show as "<null>".
  EXPECT_EQ("", Str(user->m_ID));
  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_ReportScore(m_Platform, 5, ScriptingStringNew("b"), Bool(&OnScore), nullptr);
  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_LoadAchievements(
      m_Platform,
      Callback<System_Action_1_OrvexEngine_SocialPlatforms_IAchievementArray_o>("s_AchievementsCallback",
                                                                                 reinterpret_cast<void*>(&OnAchievements)),
      nullptr);
  // OnFriends reads the local user through this; the score and achievement callbacks above don't,
  // so they ran without it.
  gPlatform = m_Platform;
  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_LoadFriends(m_Platform, user, Bool(&OnFriends), nullptr);
  gPlatform = nullptr;
  // The order is that of the calls. Failed lists arrive as empty arrays, not as null, so a script
  // can take their length without a check.
  EXPECT_EQ((Calls{"0 score false", "0 achievements []", "0 friends false []"}), Take());
  // Scripts read the local user through its interfaces: not signed in, no friends (an empty list).
  auto getter = [&](const char* interfaceName, const char* method) {
    // Finds the method the interface declares, then the one the user's own class runs for it. A
    // missing declaration gives null, and the assertion below stops the test before the call.
    const MethodInfo* declared =
        travik::vm::Class::GetMethodFromName(Class("OrvexEngine.SocialPlatforms", interfaceName), method, 0);
    EXPECT_NE(nullptr, declared) << method;
    return declared != nullptr ? travik_object_get_virtual_method(reinterpret_cast<TravikObject*>(user), declared) : nullptr;
  };
  const MethodInfo* authenticated = getter("ILocalUser", "get_authenticated");
  const MethodInfo* friends = getter("ILocalUser", "get_friends");
  const MethodInfo* state = getter("IUserProfile", "get_state");
  ASSERT_TRUE(authenticated != nullptr && friends != nullptr && state != nullptr);
  // The type argument must match the return type of the method, as the call goes through a plain
  // function pointer.
  EXPECT_FALSE(travik::CallMethodBody<bool>(authenticated, user));
  auto* friendList = travik::CallMethodBody<TravikArray*>(friends, user);
  ASSERT_NE(nullptr, friendList);
  EXPECT_EQ(0u, friendList->length);
  EXPECT_EQ(3, travik::CallMethodBody<int32_t>(state, user));
  // Through the platform contract: a new leaderboard asks for ranks 1 to 10 of all players for all time,
  // and has no scores yet.
  const MethodInfo* create = travik::vm::Class::GetMethodFromName(Class("OrvexEngine.SocialPlatforms", "ISocialPlatform"),
                                                                  "CreateLeaderboard", 0);
  ASSERT_NE(nullptr, create);
  // The virtual look-up goes through the object's class, so this also checks that the platform
  // really implements the interface method.
  auto* board = travik::CallMethodBody<OrvexEngine_SocialPlatforms_Leaderboard_o*>(
      travik_object_get_virtual_method(reinterpret_cast<TravikObject*>(m_Platform), create), m_Platform);
  ASSERT_NE(nullptr, board);
  EXPECT_EQ(1, board->m_Range.from);
  EXPECT_EQ(10, board->m_Range.count);
  EXPECT_EQ(0, board->m_UserScope);
  EXPECT_EQ(2, board->m_TimeScope);
  EXPECT_EQ(0u, board->m_MaxRange);
  EXPECT_EQ(0u, board->m_Scores->length);
  // A new board already has a score for the local user, a placeholder with value 0, rank -1 and
  // user "0", so reading it needs no null check.
  auto* local = reinterpret_cast<OrvexEngine_SocialPlatforms_Score_o*>(board->m_LocalUserScore);
  EXPECT_EQ(0, local->m_Value);
  EXPECT_EQ(-1, local->m_Rank);
  EXPECT_EQ("0", Str(local->m_UserID));
  // The capture covers the whole test, so this shows that the message was logged but not by which
  // operation.
  EXPECT_TRUE(log.Contains("not signed in"));
  // Nothing reached the service, so nothing waits for a frame.
  EXPECT_EQ(0u, GameCenter::PendingCallbacks());
}

// The values OnScores got, as text. They have a list of their own because no frame plays a part in
// that test.
Calls gScores;
void OnScores(TravikObject*, TravikArray* list, const MethodInfo*) {
  for (uint32_t i = 0; i < list->length; ++i)
    gScores.push_back(std::to_string(static_cast<OrvexEngine_SocialPlatforms_Score_o**>(TravikArrayElements(list))[i]->m_Value));
}

// A score travels as two 32-bit halves; only the high one carries the sign.
TEST_F(GameCenterBindingTest, AScoresHalvesMakeItsValue) {
  struct Case {
    int32_t low, high;
    const char* value;
  };
  // The low half must be widened without its sign: INT32_MIN with high 0 is 2147483648, where sign
  // extension would give -2147483648. With low 5 and high 2 the value is 2 * 4294967296 + 5 =
  // 8589934597. Two halves of -1 set all 64 bits, which is -1, and a high half of INT32_MIN alone
  // is the smallest 64-bit value.
  const Case cases[] = {
      {INT32_MIN, 0, "2147483648"}, {5, 2, "8589934597"}, {-1, -1, "-1"}, {0, INT32_MIN, "-9223372036854775808"}};
  TravikClass* recordClass = Class("OrvexEngine.SocialPlatforms.GameCenter", "GcScoreData");
  ASSERT_NE(nullptr, recordClass);
  TravikArray* records = travik_array_new(recordClass, static_cast<int32_t>(std::size(cases)));
  // The record is a value type, so the elements lie in the array itself and are filled in place,
  // unlike the pointer arrays the callbacks read.
  auto* data = static_cast<OrvexEngine_SocialPlatforms_GameCenter_GcScoreData_t*>(TravikArrayElements(records));
  for (size_t i = 0; i < std::size(cases); ++i) {
    data[i].m_Category = ScriptingStringNew("b");
    data[i].m_ValueLow = cases[i].low;
    data[i].m_ValueHigh = cases[i].high;
  }
  auto* statics = static_cast<OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_StaticFields*>(m_Class->staticFields);
  // The wrapper takes its callback from this static slot, so the slot is filled directly and the
  // conversion runs with neither a service nor a frame.
  statics->s_ScoresCallback =
      Callback<System_Action_1_OrvexEngine_SocialPlatforms_IScoreArray_o>("s_ScoresCallback", reinterpret_cast<void*>(&OnScores));
  gScores.clear();
  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_ScoreLoaderCallbackWrapper(nullptr, records, nullptr);
  statics->s_ScoresCallback = nullptr;
  Calls expected;
  for (const Case& c : cases) expected.push_back(c.value);
  // Comparing whole lists checks the number and the order of the scores along with their values.
  EXPECT_EQ(expected, gScores);
}

// The records' text forms join every value's own text form: booleans and enumerators by name (a value
// no enumerator holds in decimal), numbers and dates in the default culture's default form.
TEST_F(GameCenterBindingTest, RecordsShowTheirValuesInTheirTextForms) {
  // Only allocates; each object's constructor is called separately below, in the form that the
  // case needs.
  auto make = [&](const char* name) { return travik_object_new(Class("OrvexEngine.SocialPlatforms", name)); };
  auto* profile = reinterpret_cast<Profile*>(make("UserProfile"));
  OrvexEngine_SocialPlatforms_UserProfile_ctor_All(profile, ScriptingStringNew("ann"), ScriptingStringNew("7"), true, 1,
                                                   nullptr, nullptr);
  EXPECT_EQ("7 - ann - True - OnlineAndAway", Str(OrvexEngine_SocialPlatforms_UserProfile_ToString(profile, nullptr)));
  // No enumerator has the value 9, so the number itself is printed. The null name prints as
  // nothing and leaves two spaces between its dashes.
  profile->m_State = 9;
  profile->m_UserName = nullptr;
  EXPECT_EQ("7 -  - True - 9", Str(OrvexEngine_SocialPlatforms_UserProfile_ToString(profile, nullptr)));

  auto* achievement = reinterpret_cast<OrvexEngine_SocialPlatforms_Achievement_o*>(make("Achievement"));
  OrvexEngine_SocialPlatforms_Achievement_ctor_Percent(achievement, ScriptingStringNew("a1"), 50.5, nullptr);
  // This constructor sets neither flag and no date: a date of zero ticks is the first day of year
  // 1.
  EXPECT_EQ("a1 - 50.5 - False - False - 01/01/0001 00:00:00",
            Str(OrvexEngine_SocialPlatforms_Achievement_ToString(achievement, nullptr)));

  auto* description = reinterpret_cast<OrvexEngine_SocialPlatforms_AchievementDescription_o*>(make("AchievementDescription"));
  OrvexEngine_SocialPlatforms_AchievementDescription_ctor(description, ScriptingStringNew("d"), ScriptingStringNew("T"),
                                                          nullptr, ScriptingStringNew("won"), ScriptingStringNew("not yet"),
                                                          true, 10, nullptr);
  // The text puts the points before the hidden flag, while the constructor takes them the other
  // way round.
  EXPECT_EQ("d - T - won - not yet - 10 - True",
            Str(OrvexEngine_SocialPlatforms_AchievementDescription_ToString(description, nullptr)));

  // 2026-12-29 13:05:09 in ticks.
  auto* score = reinterpret_cast<OrvexEngine_SocialPlatforms_Score_o*>(make("Score"));
  // The value needs more than 32 bits: 8589934592 + 5. The shift is done on an int64_t, as
  // shifting a 32-bit int by 33 is undefined. A tick is 100 nanoseconds, so the date is 739978
  // whole days after 0001-01-01 and 47109 seconds, which is 13:05:09.
  OrvexEngine_SocialPlatforms_Score_ctor_All(score, ScriptingStringNew("b"), (int64_t{1} << 33) + 5, ScriptingStringNew("u"),
                                             System_DateTime_t{639341463090000000, 0}, ScriptingStringNew("x"), 3, nullptr);
  EXPECT_EQ("Rank 3, value 8589934597, leaderboard b, user u, date 12/29/2026 13:05:09",
            Str(OrvexEngine_SocialPlatforms_Score_ToString(score, nullptr)));

  auto* board = reinterpret_cast<OrvexEngine_SocialPlatforms_Leaderboard_o*>(make("Leaderboard"));
  OrvexEngine_SocialPlatforms_Leaderboard_ctor(board, nullptr);
  board->m_Id = ScriptingStringNew("top");
  // Both elements stay null. The text form gives only the array's length, so no score objects are
  // needed.
  TravikArray* scores = travik_array_new(Class("OrvexEngine.SocialPlatforms", "Score"), 2);
  OrvexEngine_SocialPlatforms_Leaderboard_SetScores(board, scores, nullptr);
  // The title is read back from the board, so the test doesn't fix what a new board is called.
  EXPECT_EQ("Leaderboard top, title " + Str(board->m_Title) +
                ", loading False, range from 1, range count 10, maximum range 0, scores 2, user scope Global,"
                " time scope AllTime, user filter IDs 0",
            Str(OrvexEngine_SocialPlatforms_Leaderboard_ToString(board, nullptr)));
  // A null array is accepted when it is set; the exception is raised only when the text form asks
  // for its length.
  OrvexEngine_SocialPlatforms_Leaderboard_SetScores(board, nullptr, nullptr);
  EXPECT_NE(std::string::npos, RaisedWithMessage([&] { OrvexEngine_SocialPlatforms_Leaderboard_ToString(board, nullptr); })
                                   .find("NullReferenceException"));
}

// The expected callbacks of the session below, by frame, from the Python list written from the rules.
Calls PeerEvents() {
  // Each line that ends in a newline becomes one entry; text after the last newline is dropped.
  // The lines have the form Heard writes, frame number first.
  int exitCode = 0;
  const std::string output = command_run::RunCommand(
      std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/GameCenter/scenario_events.py scripts", &exitCode);
  EXPECT_EQ(0, exitCode) << output;
  Calls lines;
  for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(output.substr(start, end - start));
  return lines;
}

TEST_F(GameCenterBindingTest, ASessionsRecordsListsAndPhotosReachTheScriptsInTheirFrames) {
  // A local of the test body, so it is destroyed before TearDown disconnects scripting and resets
  // the platform's state.
  gamecenter_test::FakeGameKit service;
  // Every photo in this session has its own size and colour, so one that ends up with the wrong
  // player shows in the log.
  service.photos["G:me"] = Photo(5, 3, 10, 20, 30);
  service.players["G:a"] = {"Ann", "G:a", true};
  service.players["G:b"] = {"Bea", "G:b", true};
  service.players["G:c"] = {"Cid", "G:c", true};
  // Known to the service but not in its friends list, so it can only be reached by the LoadUsers
  // call below.
  service.players["G:x"] = {"Xan", "G:x", false};
  service.friends = {"G:a", "G:b", "G:c"};
  service.photos["G:a"] = Photo(4, 4, 200, 0, 0);
  service.photos["G:b"] = Photo(6, 2, 0, 200, 0);
  service.photos["G:c"] = Photo(2, 6, 0, 0, 200);
  service.photos["G:x"] = Photo(3, 3, 90, 90, 90);
  service.descriptions = {{"d1", "One", "got", "not yet", false, 10}};
  service.achievements = {{"a", 50, false, false, 1000, false}};
  KitGameKitScore big;
  big.leaderboardIdentifier = "b";
  // Too big for 32 bits, so this score depends on both halves arriving: low 5, high 2.
  big.value = (int64_t{1} << 33) + 5;
  big.date = 10;
  big.formattedValue = "big";
  big.playerID = "G:a";
  big.rank = 1;
  service.scores = {big};
  gFrame = 0;
  gPlatform = m_Platform;

  Local* user = User();
  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Authenticate(m_Platform, user, Bool(&OnAuthenticate), nullptr);
  service.FinishSignIn(true);
  // The sign-in and the photo are both finished before the first frame, so the profile logged
  // there can already hold the photo.
  ASSERT_TRUE(service.Complete("sign-in"));
  ASSERT_TRUE(service.Complete("photo G:me"));
  Frame();
  // Signing in fills the user object that scripts already hold; it doesn't replace it.
  EXPECT_EQ(user, User());
  // Filling the profile again keeps the photo's texture.
  OrvexEngine_Texture2D_o* photo = user->m_Image;
  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_PopulateLocalUser(nullptr, nullptr);
  EXPECT_EQ(photo, user->m_Image);

  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_LoadFriends(m_Platform, user, Bool(&OnFriends), nullptr);
  ASSERT_TRUE(service.Complete("friends"));
  // The photos finish out of the friends' order, Cid before Ann, so each must be matched to its
  // player and not to its place in the list.
  ASSERT_TRUE(service.Complete("photo G:c"));
  ASSERT_TRUE(service.Complete("photo G:a"));
  // Runs while Bea's photo is still outstanding. The expected list settles what may be heard in
  // this frame and what has to wait for the next.
  Frame();
  ASSERT_TRUE(service.Complete("photo G:b"));
  Frame();

  // An array of references: the elements are string pointers, and the class must be the runtime's
  // own string class.
  TravikArray* ids = travik_array_new(GetScriptingManager().GetCommonClasses().systemString, 1);
  static_cast<TravikString**>(TravikArrayElements(ids))[0] = ScriptingStringNew("G:x");
  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_LoadUsers(
      m_Platform, ids,
      Callback<System_Action_1_OrvexEngine_SocialPlatforms_IUserProfileArray_o>("s_UsersCallback", reinterpret_cast<void*>(&OnUsers)),
      nullptr);
  service.CompleteAll();
  Frame();

  // Twice: the second load of the same length fills the array the first callback got.
  auto* descriptionsCallback = Callback<System_Action_1_OrvexEngine_SocialPlatforms_IAchievementDescriptionArray_o>(
      "s_AchievementDescriptionsCallback", reinterpret_cast<void*>(&OnDescriptions));
  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_LoadAchievementDescriptions(m_Platform, descriptionsCallback, nullptr);
  service.CompleteAll();
  Frame();
  TravikArray* first = gLastDescriptions;
  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_LoadAchievementDescriptions(m_Platform, descriptionsCallback, nullptr);
  service.CompleteAll();
  Frame();
  // The same address, not just equal contents: a script that kept the first array sees it filled
  // again.
  EXPECT_EQ(first, gLastDescriptions);

  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_LoadAchievements(
      m_Platform,
      Callback<System_Action_1_OrvexEngine_SocialPlatforms_IAchievementArray_o>("s_AchievementsCallback",
                                                                                 reinterpret_cast<void*>(&OnAchievements)),
      nullptr);
  service.CompleteAll();
  // Reported before the next frame, so the achievements and this answer are both complete when it
  // runs, and the expected list also fixes how they are delivered.
  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_ReportProgress(m_Platform, ScriptingStringNew("a"), 40,
                                                                            Bool(&OnProgress), nullptr);
  service.CompleteAll();
  Frame();

  gBoard = reinterpret_cast<OrvexEngine_SocialPlatforms_Leaderboard_o*>(
      OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_CreateLeaderboard(m_Platform, nullptr));
  // The same identifier as the service's score carries.
  gBoard->m_Id = ScriptingStringNew("b");
  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_LoadScores_Leaderboard(m_Platform, gBoard, Bool(&OnBoard), nullptr);
  // Exactly one request must have been made, as the first one is read next. Its range and time
  // scope are the defaults of a new board, passed on unchanged.
  ASSERT_EQ(1u, service.scoreRequests.size());
  EXPECT_EQ(1, service.scoreRequests[0].rangeStart);
  EXPECT_EQ(10, service.scoreRequests[0].rangeLength);
  EXPECT_EQ(2, service.scoreRequests[0].timeScope);
  EXPECT_TRUE(OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_GetLoading(m_Platform, gBoard, nullptr));
  service.CompleteAll();
  // The board stops loading as soon as the service has answered, before the frame in which the
  // script's callback is run.
  EXPECT_FALSE(OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_GetLoading(m_Platform, gBoard, nullptr));
  Frame();
  // Cleared only after the last frame, since OnBoard and OnAuthenticate read these while callbacks
  // are delivered.
  gBoard = nullptr;
  gPlatform = nullptr;

  const Calls expected = PeerEvents();
  // Without this, a script that printed nothing would agree with a session in which nothing was
  // heard.
  ASSERT_FALSE(expected.empty());
  // The whole log is compared, so a missing, extra or reordered callback fails, and so does one in
  // another frame.
  EXPECT_EQ(expected, Take());
}

// A board loaded a second time answers from its latest load: the finished first one must not hide the
// running second one.
TEST_F(GameCenterBindingTest, ABoardLoadedAgainIsLoadingWhileItsLatestLoadRuns) {
  gamecenter_test::FakeGameKit service;
  gFrame = 0;
  gPlatform = m_Platform;
  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Authenticate(m_Platform, User(), Bool(&OnAuthenticate), nullptr);
  service.FinishSignIn(true);
  ASSERT_TRUE(service.Complete("sign-in"));
  // Finishes whatever else is still waiting after the sign-in, so that the frame starts with
  // nothing outstanding.
  service.CompleteAll();
  Frame();
  gBoard = reinterpret_cast<OrvexEngine_SocialPlatforms_Leaderboard_o*>(
      OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_CreateLeaderboard(m_Platform, nullptr));
  gBoard->m_Id = ScriptingStringNew("b");
  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_LoadScores_Leaderboard(m_Platform, gBoard, Bool(&OnBoard), nullptr);
  service.CompleteAll();
  Frame();
  // The first load is finished and delivered, and its record stays in the platform's list during
  // the next one.
  EXPECT_FALSE(OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_GetLoading(m_Platform, gBoard, nullptr));
  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_LoadScores_Leaderboard(m_Platform, gBoard, Bool(&OnBoard), nullptr);
  // Two loads of board "b" are now on record, one finished and one running. A search that stopped
  // at the first would answer false here.
  EXPECT_TRUE(OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_GetLoading(m_Platform, gBoard, nullptr));
  service.CompleteAll();
  // With the second load answered, neither is running, even though its callback still waits for
  // the frame below.
  EXPECT_FALSE(OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_GetLoading(m_Platform, gBoard, nullptr));
  Frame();
  gBoard = nullptr;
  gPlatform = nullptr;
}

}  // namespace
}  // namespace game_center_binding_test
