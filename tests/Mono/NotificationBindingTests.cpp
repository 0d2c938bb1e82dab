// The scripts' notifications through their natives: payloads written by Python's plistlib reach a script
// as dictionaries, number encodings box or drop, a script's dictionary comes back equal, unsupported keys
// and values raise into the script, and calls on a handle without a record touch nothing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "Common/BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/iOS/NotificationBindings.h"
#include "Runtime/iOS/Notifications.h"
#include "TravikApi.h"

namespace notification_binding_test {
namespace {

using namespace bridge_test;

// Drives the notification natives the way a script would and compares the results as text. Values
// go in either as property lists or as managed tables built through CallMethod, and Shape turns
// what comes back into one string that names each value's kind. Raised does the same for
// exceptions, giving "Namespace.Class: message". The handles are managed objects whose
// nativeHandle points to a C++ record, so a test gives a handle its record first, reads it, and
// destroys it last.
std::string Raised(const std::function<void()>& call) {
  try {
    call();
  } catch (const TravikExceptionWrapper& wrapper) {
    auto* exception = reinterpret_cast<ScriptingExceptionPtr>(wrapper.exception);
    ScriptingClassPtr klass = ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(wrapper.exception));
    return std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass) + ": " +
           MessageOf(exception);
  }
  // Empty text means the call raised nothing, so a test can also check for the absence of an
  // exception.
  return "";
}

// A method of the object's class; a value's methods take its address. An index, when given, is the one
// argument.
ScriptingObjectPtr CallMethod(ScriptingObjectPtr target, const char* name, int parameters,
                              std::vector<ScriptingObjectPtr> arguments = {}, const int32_t* index = nullptr) {
  // The lookup uses the object's runtime class plus the name and parameter count, so parameters
  // must match the arguments passed below: get_Item takes 1, given as the index.
  ScriptingClassPtr klass = ScriptingObjectGetClass(target);
  ScriptingMethodPtr method = ScriptingClassFindMethod(klass, name, parameters);
  EXPECT_NE(nullptr, method) << name;
  if (method == nullptr) return nullptr;
  ScriptingInvocation invocation(method);
  invocation.target =
      ScriptingClassIsValueType(klass) ? static_cast<ScriptingObjectPtr>(ScriptingObjectUnbox(target)) : target;
  // The index is passed as a plain int, not as a boxed object, and would come before the object
  // arguments.
  if (index != nullptr) invocation.arguments.AddInt(*index);
  for (ScriptingObjectPtr argument : arguments) invocation.arguments.AddObject(argument);
  ScriptingExceptionPtr exception = nullptr;
  ScriptingObjectPtr result = invocation.Invoke(&exception);
  // An exception marks the test as failed but doesn't stop it; the result is still returned.
  EXPECT_EQ(nullptr, exception) << name;
  return result;
}

// Nothing checks the type here: T must match the boxed value exactly and boxed must not be null.
// Shape therefore compares the class name before it picks T.
template <class T>
T Unboxed(ScriptingObjectPtr boxed) {
  return *static_cast<T*>(ScriptingObjectUnbox(boxed));
}

// A managed value as text naming its kind: {k=v,...} sorted by key, [v,...], s"..", i32:1, i64:1, f:1.5,
// d:1.5, b:true, u8:1, date:ticks.
std::string Shape(ScriptingObjectPtr value) {
  if (value == nullptr) return "null";
  ScriptingClassPtr klass = ScriptingObjectGetClass(value);
  const std::string name = std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass);
  char text[64];
  if (name == "System.String") return "s\"" + std::string(ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(value)).c_str()) + "\"";
  if (name == "System.Int32") return "i32:" + std::to_string(Unboxed<int32_t>(value));
  if (name == "System.Int64") return "i64:" + std::to_string(Unboxed<int64_t>(value));
  if (name == "System.Byte") return "u8:" + std::to_string(Unboxed<uint8_t>(value));
  if (name == "System.Boolean") return Unboxed<bool>(value) ? "b:true" : "b:false";
  if (name == "System.Single") {
    // Nine significant digits tell any two floats apart, and the 17 used below do so for doubles,
    // so equal text means an equal number.
    std::snprintf(text, sizeof(text), "f:%.9g", Unboxed<float>(value));
    return text;
  }
  if (name == "System.Double") {
    std::snprintf(text, sizeof(text), "d:%.17g", Unboxed<double>(value));
    return text;
  }
  // The kind follows the ticks because two DateTimes can share their ticks and still differ in
  // kind; kind1 is UTC.
  if (name == "System.DateTime")
    return "date:" + std::to_string(Unboxed<int64_t>(CallMethod(value, "get_Ticks", 0))) + ":kind" +
           std::to_string(Unboxed<int32_t>(CallMethod(value, "get_Kind", 0)));
  if (name == "System.Collections.ArrayList") {
    const int32_t count = Unboxed<int32_t>(CallMethod(value, "get_Count", 0));
    std::string out = "[";
    for (int32_t i = 0; i < count; ++i) {
      out += (i ? "," : "") + Shape(CallMethod(value, "get_Item", 1, {}, &i));
    }
    return out + "]";
  }
  if (name == "System.Collections.Hashtable") {
    // A Hashtable's enumerator starts before the first entry, so MoveNext has to succeed before
    // get_Key or get_Value is read.
    ScriptingObjectPtr enumerator = CallMethod(value, "GetEnumerator", 0);
    std::vector<std::string> entries;
    while (Unboxed<bool>(CallMethod(enumerator, "MoveNext", 0)))
      entries.push_back(Shape(CallMethod(enumerator, "get_Key", 0)) + "=" + Shape(CallMethod(enumerator, "get_Value", 0)));
    // Hashtable order is unspecified, so the finished "key=value" texts are sorted. The closing
    // quote takes part: s"b" comes before s"bytes" because a quote sorts before y.
    std::sort(entries.begin(), entries.end());
    std::string out = "{";
    for (size_t i = 0; i < entries.size(); ++i) out += (i ? "," : "") + entries[i];
    return out + "}";
  }
  // An unexpected class shows by name, so a failed comparison tells what arrived.
  return "<" + name + ">";
}

class NotificationBindingTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureRuntimeStarted(); }
  // The notification classes are the test engine assembly's.
  ScriptingObjectPtr NewHandle(const char* className) {
    const TravikAssemblyDefinition* opened = travik_domain_assembly_open(ScriptingDomainGet(), "OrvexEngine");
    ScriptingClassPtr klass =
        opened != nullptr ? ScriptingClassFromName(travik_assembly_get_image(opened), "OrvexEngine.iOS", className) : nullptr;
    EXPECT_NE(nullptr, klass) << className;
    // The new handle has no record yet; InitWrapper or Remote supplies one.
    return klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
  }
  ScriptingObjectPtr Remote(const PlistValue& payload) {
    ScriptingObjectPtr remote = NewHandle("RemoteNotification");
    // The record is allocated here and reachable only through the handle, so the test has to end
    // with RemoteNotification_CUSTOM_Destroy.
    reinterpret_cast<ScriptingHandleObject*>(remote)->nativeHandle = new iPhoneRemoteNotification(payload);
    return remote;
  }
  ScopedMonoManager m_Scripting;
};


// The Python script writes both the property list and the expected lines, which keeps the
// expectation independent of the C++ reader. The sixth expected line holds the date's exact ticks.
TEST_F(NotificationBindingTest, PayloadsFromPlistlibReachScriptsAsDictionaries) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::string command = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                              "/Notifications/payload_peer.py write '" + folder.Path() + "'";
  ASSERT_EQ(0, std::system(command.c_str()));
  std::ifstream expectedFile(folder.Path() + "/user_info.expected");
  std::vector<std::string> expected;
  for (std::string line; std::getline(expectedFile, line);) expected.push_back(line);
  ASSERT_EQ(6u, expected.size());
  PlistValue payload;
  ASSERT_TRUE(ReadPropertyListFile((folder.Path() + "/user_info.plist").c_str(), payload));
  ScriptingObjectPtr remote = Remote(payload);
  EXPECT_EQ("x", std::string(ScriptingStringToStdString(RemoteNotification_Get_Custom_PropAlertBody(remote)).c_str()));
  EXPECT_TRUE(RemoteNotification_Get_Custom_PropHasAction(remote));
  EXPECT_EQ(0, RemoteNotification_Get_Custom_PropApplicationIconBadgeNumber(remote));
  // The date's ticks may lose the last one to the stored double's rounding.
  const int64_t exact = std::stoll(expected[5]);
  // Converts the stored double with the runtime's own function, then allows a loss of one tick at
  // most: for an exact 1000, both 999 and 1000 pass, but 998 and 1001 fail. The shape below can
  // then use this value literally.
  const int64_t ticks = ReferenceSecondsToTicks(payload.Find("when")->GetReal());
  EXPECT_LE(exact - 1, ticks);
  EXPECT_GE(exact, ticks);
  // Data arrives as a list of boxed bytes, and 7 arrives as an Int64 although it would fit in 32
  // bits.
  EXPECT_EQ("{s\"blob\"=[u8:1,u8:2],s\"id\"=i64:7,s\"nested\"={s\"deep\"=d:1.5},s\"tags\"=[s\"a\",s\"b\"],s\"when\"=date:" +
                std::to_string(ticks) + ":kind1}",
            Shape(RemoteNotification_Get_Custom_PropUserInfo(remote)));
  RemoteNotification_CUSTOM_Destroy(remote);
  // The second Destroy must find the handle already emptied; the getter after it then answers
  // null.
  RemoteNotification_CUSTOM_Destroy(remote);
  EXPECT_EQ(nullptr, RemoteNotification_Get_Custom_PropUserInfo(remote));

  // Only "aps": an empty dictionary.
  PlistValue apsOnly = PlistValue::Dictionary();
  apsOnly.Set("aps", PlistValue::Dictionary());
  ScriptingObjectPtr bare = Remote(apsOnly);
  EXPECT_EQ("{}", Shape(RemoteNotification_Get_Custom_PropUserInfo(bare)));
  RemoteNotification_CUSTOM_Destroy(bare);
}

// The encoding letter picks the box, not the value: 2.5 becomes a Single under 'f' and a Double
// under 'd', and 1 under 'c' becomes a Boolean. 'Q' and 's' convert to null.
TEST_F(NotificationBindingTest, NumberEncodingsBoxOrDrop) {
  struct Case {
    PlistValue value;
    const char* shape;
  } cases[] = {
      {PlistValue::Bool(true), "b:true"},
      {PlistValue::Number(int64_t{1}, 'c'), "b:true"},
      {PlistValue::Number(2.5, 'd'), "d:2.5"},
      {PlistValue::Number(2.5, 'f'), "f:2.5"},
      {PlistValue::Number(int64_t{-7}, 'i'), "i32:-7"},
      {PlistValue::Number(int64_t{1} << 40, 'q'), "i64:1099511627776"},
      {PlistValue::Number(int64_t{-1}, 'Q'), "null"},
      {PlistValue::Number(int64_t{3}, 's'), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    EXPECT_EQ(c.shape, Shape(PlistValueToManagedObject(c.value)));
    PlistValue dictionary = PlistValue::Dictionary();
    dictionary.Set("n", c.value);
    // A value that converts to nothing is left out.
    EXPECT_EQ(std::string(c.shape) == "null" ? "{}" : "{s\"n\"=" + std::string(c.shape) + "}",
              Shape(PlistDictionaryToManagedDictionary(dictionary)));
  }
}

// A script's dictionary set as user info comes back equal, whatever it nests; an empty byte list comes
// back as an empty list (an array, not data).
TEST_F(NotificationBindingTest, AScriptsDictionaryComesBackEqual) {
  const CommonScriptingClasses& common = GetScriptingManager().GetCommonClasses();
  ScriptingObjectPtr table = ScriptingObjectNew(common.hashtable);
  // Allocation alone doesn't run the managed constructor; this call does, and the table needs it
  // before the first Add.
  ScriptingRuntimeObjectInit(table);
  // Keys must be distinct, since Hashtable.Add raises on a duplicate and CallMethod would report
  // that as a failure.
  auto put = [&](const char* key, ScriptingObjectPtr value) {
    CallMethod(table, "Add", 2, {reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew(key)), value});
  };
  auto newList = [&] {
    ScriptingObjectPtr list = ScriptingObjectNew(common.arrayList);
    ScriptingRuntimeObjectInit(list);
    return list;
  };
  int32_t i32 = -5;
  // The values would show a wrong width: 2^50 doesn't fit in 32 bits, -1e-300 would become zero as
  // a float, and 200 would read as -56 in a signed byte.
  int64_t i64 = int64_t{1} << 50;
  float f = 0.25f;
  double d = -1e-300;
  bool b = false;
  uint8_t byte = 200;
  put("i32", ScriptingValueBox(common.int32, &i32));
  put("i64", ScriptingValueBox(common.int64, &i64));
  put("f", ScriptingValueBox(common.floatSingle, &f));
  put("d", ScriptingValueBox(common.floatDouble, &d));
  put("b", ScriptingValueBox(common.boolean, &b));
  // The last character takes two bytes in UTF-8, so the text also has to survive conversion beyond
  // ASCII.
  put("s", reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew("h\xc3\xa9")));
  ScriptingObjectPtr bytes = newList();
  CallMethod(bytes, "Add", 1, {ScriptingValueBox(common.byte, &byte)});
  put("bytes", bytes);
  put("empty", newList());
  ScriptingObjectPtr mixed = newList();
  CallMethod(mixed, "Add", 1, {reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew("x"))});
  CallMethod(mixed, "Add", 1, {nullptr});
  CallMethod(mixed, "Add", 1, {ScriptingValueBox(common.int32, &i32)});
  put("mixed", mixed);
  PlistValue when = PlistValue::Date(1234.5678901);
  put("when", PlistValueToManagedObject(when));

  ScriptingObjectPtr local = NewHandle("LocalNotification");
  LocalNotification_CUSTOM_InitWrapper(local);
  // With a record but no user info set, the answer is an empty dictionary; without a record it is
  // null.
  EXPECT_EQ("{}", Shape(LocalNotification_Get_Custom_PropUserInfo(local)));
  LocalNotification_Set_Custom_PropUserInfo(local, table);
  // The comparison covers both conversions, managed to property list and back.
  const std::string back = Shape(LocalNotification_Get_Custom_PropUserInfo(local));
  // The null element of the list is left out.
  const std::string expected = "{s\"b\"=b:false,s\"bytes\"=[u8:200],s\"d\"=d:-1e-300,s\"empty\"=[],"
                               "s\"f\"=f:0.25,s\"i32\"=i32:-5,s\"i64\"=i64:1125899906842624,"
                               "s\"mixed\"=[s\"x\",i32:-5],s\"s\"=s\"h\xc3\xa9\",s\"when\"=date:" +
                               std::to_string(ReferenceSecondsToTicks(1234.5678901)) + ":kind1}";
  EXPECT_EQ(expected, back);
  // The byte list became data, the empty one an array.
  const PlistValue* info =
      static_cast<iPhoneLocalNotification*>(reinterpret_cast<ScriptingHandleObject*>(local)->nativeHandle)->GetUserInfo();
  // info comes from the record behind the handle, so these checks must run before Destroy.
  ASSERT_NE(nullptr, info);
  EXPECT_EQ(PlistValue::Kind::kData, info->Find("bytes")->GetKind());
  EXPECT_EQ(PlistValue::Kind::kArray, info->Find("empty")->GetKind());
  // The letter is what brings the number back as the same type: 'i' boxes as Int32 and 'f' as
  // Single.
  EXPECT_EQ('i', info->Find("i32")->NumberEncoding());
  EXPECT_EQ('f', info->Find("f")->NumberEncoding());
  LocalNotification_CUSTOM_Destroy(local);
}

// One case breaks the rule for keys and the other the rule for values, and both must give the same
// message. The handle is shared, so it must still accept a call after the first raise.
TEST_F(NotificationBindingTest, UnsupportedKeysAndValuesRaiseIntoTheScript) {
  const CommonScriptingClasses& common = GetScriptingManager().GetCommonClasses();
  int32_t one = 1;
  struct Case {
    const char* name;
    ScriptingObjectPtr key;
    ScriptingObjectPtr value;
  } cases[] = {
      {"a number as key", ScriptingValueBox(common.int32, &one), reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew("v"))},
      {"a plain object as value", reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew("k")), ScriptingObjectNew(common.systemObject)},
  };
  ScriptingObjectPtr local = NewHandle("LocalNotification");
  LocalNotification_CUSTOM_InitWrapper(local);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own table, so the first case's bad key can't cause the second one's
    // exception.
    ScriptingObjectPtr table = ScriptingObjectNew(common.hashtable);
    ScriptingRuntimeObjectInit(table);
    CallMethod(table, "Add", 2, {c.key, c.value});
    EXPECT_EQ("OrvexEngine.OrvexException: Invalid key/value type.",
              Raised([&] { LocalNotification_Set_Custom_PropUserInfo(local, table); }));
  }
  LocalNotification_CUSTOM_Destroy(local);
}

// Before InitWrapper and after Destroy the handle holds nothing: getters answer 0 or null, setters and a
// second Destroy do nothing.
TEST_F(NotificationBindingTest, CallsOnAHandleWithoutARecordTouchNothing) {
  ScriptingObjectPtr local = NewHandle("LocalNotification");
  // Round 0 starts with a handle that never had a record, round 1 with one whose record was
  // destroyed; both must behave alike.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    LocalNotification_Set_Custom_PropAlertBody(local, ScriptingStringNew("x"));
    LocalNotification_CUSTOM_SetFireDate(local, 5);
    LocalNotification_Set_Custom_PropApplicationIconBadgeNumber(local, 3);
    LocalNotification_Set_Custom_PropRepeatCalendar(local, 2);
    // These getters also prove that the setters above stored nothing.
    EXPECT_EQ(nullptr, LocalNotification_Get_Custom_PropAlertBody(local));
    EXPECT_EQ(0, LocalNotification_CUSTOM_GetFireDate(local));
    EXPECT_EQ(0, LocalNotification_Get_Custom_PropApplicationIconBadgeNumber(local));
    EXPECT_EQ(nullptr, LocalNotification_Get_Custom_PropUserInfo(local));
    // Even the user info setter, which can raise, must stay silent here.
    EXPECT_EQ("", Raised([&] { LocalNotification_Set_Custom_PropUserInfo(local, nullptr); }));
    LocalNotification_CUSTOM_Destroy(local);
    // The second round: made and destroyed again.
    LocalNotification_CUSTOM_InitWrapper(local);
    LocalNotification_Set_Custom_PropAlertBody(local, ScriptingStringNew("body"));
    EXPECT_EQ("body", std::string(ScriptingStringToStdString(LocalNotification_Get_Custom_PropAlertBody(local)).c_str()));
    // Setting null clears the body, and the getter then answers null, not an empty string.
    LocalNotification_Set_Custom_PropAlertBody(local, nullptr);
    EXPECT_EQ(nullptr, LocalNotification_Get_Custom_PropAlertBody(local));
    // The getter answers 0 after 11 is set, so this property doesn't simply hand back what it was
    // given.
    LocalNotification_Set_Custom_PropRepeatCalendar(local, 11);
    EXPECT_EQ(0, LocalNotification_Get_Custom_PropRepeatCalendar(local));
    LocalNotification_CUSTOM_Destroy(local);
    LocalNotification_CUSTOM_Destroy(local);
  }
}

}  // namespace
}  // namespace notification_binding_test
