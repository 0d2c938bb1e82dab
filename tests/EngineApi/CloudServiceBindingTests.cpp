// The cloud service handle: its natives (handles of one type share one handler, null arguments raise
// their own messages before the handler is looked at, a handle without a handler raises one message)
// and its managed side (header dictionaries flattened in their order, the release in Dispose).
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>
#include <string>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"
#include "Runtime/CloudServices/CloudServiceBindings.h"
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "TravikApi.h"
#include "vm/Class.h"

namespace cloud_binding_test {
namespace {

using OrvexEngine::CloudWebService::CloudServiceHandler;

ScriptingStringPtr Str(const char* text) { return ScriptingStringNew(text); }
// Goes through c_str(), so the result ends at the first NUL character in the managed text.
std::string Text(ScriptingStringPtr string) { return std::string(ScriptingStringToStdString(string).c_str()); }

// An exception may carry no message object at all, and that reads as empty text here.
std::string MessageOf(ScriptingExceptionPtr exception) {
  auto* message = reinterpret_cast<System_Exception_o*>(exception)->message;
  return message != nullptr ? Text(reinterpret_cast<ScriptingStringPtr>(message)) : std::string();
}

// Gives "Namespace.Class: message" for a managed exception and an empty string when the call
// returns normally. Other C++ exceptions pass through. The ": " is added even without a message,
// unlike engine_api_test::Raised, which then gives the bare type name.
std::string RaisedBy(const std::function<void()>& call) {
  try {
    call();
  } catch (const TravikExceptionWrapper& wrapper) {
    auto* exception = reinterpret_cast<ScriptingExceptionPtr>(wrapper.exception);
    ScriptingClassPtr klass = ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(wrapper.exception));
    return std::string(ScriptingClassGetNamespace(klass)) + "." + ScriptingClassGetName(klass) + ": " +
           MessageOf(exception);
  }
  return "";
}


// Gives each test its own documents folder and its own manager, so neither files nor handlers
// carry over from one test to the next.
class CloudServiceBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test writes files without a
    // valid folder.
    ASSERT_TRUE(m_Folder.IsValid());
    SetDocumentsPath(m_Folder.Path().c_str());
    SetManagerInContext(kManagerSlotCloudWebServicesManager, &m_Manager);
  }
  void TearDown() override {
    // m_Manager is destroyed after TearDown, so the slot is emptied first and does not keep a
    // pointer to a dead manager.
    SetManagerInContext(kManagerSlotCloudWebServicesManager, nullptr);
    SetDocumentsPath("");
  }
  // A handle made without its constructor, as the natives alone see it.
  ScriptingObjectPtr NewHandle() {
    // With no constructor run, the native handle stays null until a test calls InternalCreate, and
    // some tests use the handle in just that state.
    return reinterpret_cast<ScriptingObjectPtr>(travik_object_new(engine_api_test::Class("OrvexEngine.Cloud.Service", "CloudService")));
  }
  // Reads the pointer without taking a reference. It stays usable only while something else holds
  // the handler.
  static CloudServiceHandler* HandlerOf(ScriptingObjectPtr handle) {
    return static_cast<CloudServiceHandler*>(reinterpret_cast<ScriptingHandleObject*>(handle)->nativeHandle);
  }

  // Scripting is declared first, so it is up before the manager is built and is torn down after
  // it.
  engine_api_test::ScopedScriptingManager m_Scripting;
  TemporaryFolder m_Folder{"orvex_cloud_binding_"};
  CloudWebServicesManager m_Manager{kMemBaseObject, CreationMode::Register};
};

// Follows one handler through two handles. State set through the first must be visible through the
// second, even after the first has let go.
TEST_F(CloudServiceBindingTest, TwoHandlesOfATypeShareOneHandlerThatOutlivesEither) {
  ScriptingObjectPtr first = NewHandle();
  ScriptingObjectPtr second = NewHandle();
  CloudService_CUSTOM_InternalCreate(first, 1);
  CloudService_CUSTOM_InternalCreate(second, 1);
  CloudServiceHandler* handler = HandlerOf(first);
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(HandlerOf(second), handler);
  // Two references belong to the handles. The third belongs to neither, and it is the one left at
  // the end, which keeps the raw handler pointer readable after both are destroyed.
  EXPECT_EQ(handler->GetRefCount(), 3);
  EXPECT_TRUE(CloudService_CUSTOM_Initialize(first, Str("shared")));
  CloudService_CUSTOM_InternalDestroy(first);
  EXPECT_EQ(HandlerOf(first), nullptr);
  EXPECT_EQ(handler->GetRefCount(), 2);
  // False because the shared handler was already initialised through the first handle. The folder
  // name read next comes from that earlier call, with the project id as one path component.
  EXPECT_FALSE(CloudService_CUSTOM_Initialize(second, Str("shared")));
  EXPECT_EQ(Text(CloudService_Get_Custom_PropServiceFolderName(second)), m_Folder / "Orvex/shared/Analytics");
  // The bytes c3 a9 are one accented letter in UTF-8, so the round trip also covers text beyond
  // ASCII.
  EXPECT_TRUE(CloudService_CUSTOM_SaveFile(second, Str("a.txt"), Str("h\xc3\xa9")));
  EXPECT_EQ(Text(CloudService_CUSTOM_RestoreFile(second, Str("a.txt"))), "h\xc3\xa9");
  // A missing file answers null, which a caller can tell apart from a file with no text.
  EXPECT_EQ(CloudService_CUSTOM_RestoreFile(second, Str("missing.txt")), nullptr);
  EXPECT_TRUE(CloudService_CUSTOM_StartEventHandler(second, Str("{}"), 10, 10));
  EXPECT_TRUE(CloudService_CUSTOM_QueueEvent(second, Str("{\"e\":1}"), 0));
  EXPECT_TRUE(CloudService_CUSTOM_StopEventHandler(second));
  // The same kind of call succeeded just above, so it is the stopped state that makes it answer
  // false.
  EXPECT_FALSE(CloudService_CUSTOM_QueueEvent(second, Str("{\"e\":2}"), 0));
  CloudService_CUSTOM_InternalDestroy(second);
  // The repeated destroy finds the handle already cleared and releases nothing. The count goes
  // from 2 to 1 and stays there; a second release would have taken it to 0.
  CloudService_CUSTOM_InternalDestroy(second);
  EXPECT_EQ(handler->GetRefCount(), 1);
}

// Creation with an unsupported type logs and returns without raising, so the failure reaches the
// caller only at the next call on the handle.
TEST_F(CloudServiceBindingTest, AnUnsupportedTypeGetsNoHandlerAndLaterCallsRaise) {
  for (int32_t type : {0, 3}) {
    ScriptingObjectPtr handle = NewHandle();
    // Made anew for each type, so the message logged for 0 cannot satisfy the check for 3.
    LogCapture log;
    CloudService_CUSTOM_InternalCreate(handle, type);
    EXPECT_TRUE(log.Contains("Unable to initialize CloudServiceHandler")) << type;
    EXPECT_EQ(HandlerOf(handle), nullptr);
    EXPECT_EQ(RaisedBy([&] { CloudService_CUSTOM_StopEventHandler(handle); }),
              "System.NullReferenceException: CloudServiceHandler has already been destroyed");
  }
}

// Null arguments are checked in order, before the handler.
TEST_F(CloudServiceBindingTest, NullArgumentsRaiseTheirMessagesFirst) {
  // This handle never gets a handler. If a native looked at the handler first, every case would
  // report the destroyed handler instead of its own argument.
  ScriptingObjectPtr none = NewHandle();
  const std::string prefix = "System.NullReferenceException: ";
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // Where several arguments are null, the first one checked names the error: all null gives
  // fileName, and a valid fileName moves the error on to url. The last case has valid arguments,
  // so it alone reaches the handler check.
  const Case cases[] = {
      {[&] { CloudService_CUSTOM_QueueEvent(none, nullptr, 0); }, "eventData is null"},
      {[&] { CloudService_CUSTOM_InternalSaveFileFromServer(none, nullptr, nullptr, nullptr, nullptr, nullptr); },
       "fileName is null"},
      {[&] { CloudService_CUSTOM_InternalSaveFileFromServer(none, Str("f"), nullptr, nullptr, nullptr, nullptr); },
       "url is null"},
      {[&] { CloudService_CUSTOM_SaveFile(none, Str("f"), nullptr); }, "data is null"},
      {[&] { CloudService_CUSTOM_Initialize(none, nullptr); }, "ProjectId is null"},
      {[&] { CloudService_CUSTOM_StartEventHandler(none, nullptr, 1, 1); }, "sessionInfo is null"},
      {[&] { CloudService_CUSTOM_InternalStartEventDispatcher(none, nullptr, nullptr); }, "serviceConfig is null"},
      {[&] { CloudService_CUSTOM_RestoreFile(none, Str("f")); }, "CloudServiceHandler has already been destroyed"},
  };
  // The whole text is compared, so both the exception type and the exact message are fixed.
  for (const Case& c : cases) EXPECT_EQ(RaisedBy(c.call), prefix + c.message);
}

// Nothing in the fixture provides analytics settings, so these getters have to answer from their
// defaults.
TEST_F(CloudServiceBindingTest, TheAnalyticsGettersAnswerWithoutSettingsAndNeverGiveNull) {
  EXPECT_FALSE(OrvexAnalyticsSettings_Get_Custom_PropEnabled());
  EXPECT_FALSE(OrvexAnalyticsSettings_Get_Custom_PropTestMode());
  EXPECT_EQ(Text(OrvexAnalyticsSettings_Get_Custom_PropTestEventUrl()), "");
  EXPECT_EQ(Text(OrvexAnalyticsSettings_Get_Custom_PropTestConfigUrl()), "");
  // Kept in a variable so that it can be checked for null before Text reads it.
  ScriptingStringPtr ads = OrvexAnalyticsManager_Get_Custom_PropOrvexAdsId();
  ASSERT_NE(ads, nullptr);
  EXPECT_EQ(Text(ads), "");
  EXPECT_FALSE(OrvexAnalyticsManager_Get_Custom_PropOrvexAdsTrackingEnabled());
  // Only its presence is checked; the identifier's value is not compared.
  ASSERT_NE(OrvexAnalyticsManager_Get_Custom_PropDeviceUniqueIdentifier(), nullptr);
}

using Service = OrvexEngine_Cloud_Service_CloudService_o;
using TextMap = System_Collections_Generic_Dictionary_2_System_String_System_String_o;
using SharedMap = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;

// Builds a real managed string dictionary, inserting in list order. A null value is stored as
// null, while keys must be real text. Setting through the indexer means a repeated key replaces
// the earlier value instead of raising.
TextMap* NewTextMap(std::initializer_list<std::pair<const char*, const char*>> entries) {
  TravikClass* stringClass = engine_api_test::Class("System", "String");
  // One type for the key and one for the value, both String, so the object's class is the string
  // dictionary even though its methods are called in their Object form.
  const TravikType* arguments[] = {stringClass->byValueType, stringClass->byValueType};
  TravikClass* mapClass = travik::vm::Class::GetGenericInstance(
      engine_api_test::ClassIn("mscorlib", "System.Collections.Generic", "Dictionary`2"), arguments, 2);
  // Dictionaries over reference types share one body of code, generated for Object. The
  // constructor and setter are therefore called through SharedMap, and the result is cast back to
  // TextMap on return.
  auto* map = reinterpret_cast<SharedMap*>(travik_object_new(mapClass));
  System_Collections_Generic_Dictionary_2_ctor_System_Object_System_Object(map, nullptr);
  for (const auto& [key, value] : entries)
    System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(
        map, reinterpret_cast<TravikObject*>(Str(key)), value != nullptr ? reinterpret_cast<TravikObject*>(Str(value)) : nullptr, nullptr);
  return reinterpret_cast<TextMap*>(map);
}

// Expects a non-null array whose elements are strings; neither is checked here.
std::vector<std::string> Texts(TravikArray* array) {
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < array->length; ++i)
    texts.push_back(Text(reinterpret_cast<ScriptingStringPtr>(static_cast<TravikObject**>(TravikArrayElements(array))[i])));
  return texts;
}

// Unlike NewHandle, this runs the managed constructor, which creates the native handler for the
// given type.
Service* NewService(int32_t type) {
  auto* service = reinterpret_cast<Service*>(travik_object_new(engine_api_test::Class("OrvexEngine.Cloud.Service", "CloudService")));
  OrvexEngine_Cloud_Service_CloudService_ctor(service, type, nullptr);
  return service;
}

TEST_F(CloudServiceBindingTest, HeaderDictionariesBecomeKeyValueArraysInTheirOrder) {
  // No dictionary gives no array, while an empty one gives an array of length 0. The native side
  // can thus tell the two apart. No service instance is needed for the conversion.
  EXPECT_EQ(nullptr, OrvexEngine_Cloud_Service_CloudService_HeadersToArray(nullptr, nullptr, nullptr));
  TravikArray* none = OrvexEngine_Cloud_Service_CloudService_HeadersToArray(nullptr, NewTextMap({}), nullptr);
  ASSERT_NE(nullptr, none);
  EXPECT_EQ(0u, none->length);
  // Two entries flatten to four elements, each key followed by its value. Sorted keys would give
  // a, b, c, d, so c coming first shows that insertion order is kept.
  TravikArray* pairs = OrvexEngine_Cloud_Service_CloudService_HeadersToArray(nullptr, NewTextMap({{"c", "d"}, {"a", "b"}}), nullptr);
  EXPECT_EQ((std::vector<std::string>{"c", "d", "a", "b"}), Texts(pairs));
  // A header with a null value is an error: it is neither skipped nor passed on.
  EXPECT_EQ(engine_api_test::Raised([&] {
              OrvexEngine_Cloud_Service_CloudService_HeadersToArray(nullptr, NewTextMap({{"a", nullptr}}), nullptr);
            }),
            "System.NullReferenceException");
}

// The download is asked of an uninitialised handler, which refuses it: what matters is that a null
// method name reaches the native as the empty text rather than as a null it would refuse.
TEST_F(CloudServiceBindingTest, TheManagedHandleCreatesItsHandlerAndReleasesItOnceOnDispose) {
  Service* service = NewService(1);
  CloudServiceHandler* handler = HandlerOf(reinterpret_cast<ScriptingObjectPtr>(service));
  ASSERT_NE(nullptr, handler);
  // Later counts are compared with this one, so the test depends only on Dispose giving back one
  // reference, not on how many others there are.
  const int references = handler->GetRefCount();
  EXPECT_FALSE(OrvexEngine_Cloud_Service_CloudService_SaveFileFromServer(service, Str("f"), Str("http://127.0.0.1:1/x"), nullptr,
                                                                         nullptr, nullptr, nullptr));
  OrvexEngine_Cloud_Service_CloudService_Dispose(service, nullptr);
  EXPECT_EQ(nullptr, HandlerOf(reinterpret_cast<ScriptingObjectPtr>(service)));
  EXPECT_EQ(references - 1, handler->GetRefCount());
  // The first Dispose cleared the native handle, so the second has nothing to release and the
  // count must not move.
  OrvexEngine_Cloud_Service_CloudService_Dispose(service, nullptr);
  EXPECT_EQ(references - 1, handler->GetRefCount());
  // A disposed service reports the same message as a handle that never had a handler, since both
  // have a null native handle.
  EXPECT_EQ(engine_api_test::Raised([&] { OrvexEngine_Cloud_Service_CloudService_StopEventHandler(service, nullptr); }),
            "System.NullReferenceException: CloudServiceHandler has already been destroyed");
}

}  // namespace
}  // namespace cloud_binding_test
