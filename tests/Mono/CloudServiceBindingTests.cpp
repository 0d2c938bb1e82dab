// The cloud service handle's natives: handles of one type share one handler, null arguments raise their
// own messages before the handler is looked at, and a handle without a handler raises one message.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "BridgeTestSupport.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/LogCapture.h"
#include "Runtime/CloudServices/CloudServiceBindings.h"
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "TravikApi.h"

namespace cloud_binding_test {
namespace {

using namespace bridge_test;
using OrvexEngine::CloudWebService::CloudServiceHandler;

// Calls the cloud service natives directly on managed handles and checks their return values, the
// handler stored in each handle, its reference count and the exceptions raised. The fixture brings
// up scripting, a temporary documents folder and a registered manager. A handle has to go through
// InternalCreate before its other calls can reach a handler. Managed exceptions arrive as C++
// TravikExceptionWrapper throws, which are turned into "Namespace.Class: message" text, so that
// one comparison covers both class and message.
std::string Raised(const std::function<void()>& call) {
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

ScriptingStringPtr Str(const char* text) { return ScriptingStringNew(text); }
std::string Text(ScriptingStringPtr string) { return std::string(ScriptingStringToStdString(string).c_str()); }

class CloudServiceBindingTest : public ::testing::Test {
 protected:
  // A failed ASSERT here leaves SetUp at once and gtest skips the test body, so no test writes
  // files under an invalid folder.
  void SetUp() override {
    ASSERT_TRUE(m_Folder.IsValid());
    SetDocumentsPath(m_Folder.Path().c_str());
    SetManagerInContext(kManagerSlotCloudWebServicesManager, &m_Manager);
  }
  // Runs before the fixture's members are destroyed, so the context slot is emptied while
  // m_Manager still exists and never points to a dead manager.
  void TearDown() override {
    SetManagerInContext(kManagerSlotCloudWebServicesManager, nullptr);
    SetDocumentsPath("");
  }
  ScriptingObjectPtr NewHandle() {
    const TravikAssemblyDefinition* opened = travik_domain_assembly_open(ScriptingDomainGet(), "BridgeEngine");
    ScriptingClassPtr klass = opened != nullptr ? ScriptingClassFromName(travik_assembly_get_image(opened),
                                                                          "OrvexEngine.Cloud.Service", "CloudService")
                                                : nullptr;
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void;
    // the null result is passed on to the caller.
    EXPECT_NE(nullptr, klass);
    return klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
  }
  static CloudServiceHandler* HandlerOf(ScriptingObjectPtr handle) {
    return static_cast<CloudServiceHandler*>(reinterpret_cast<ScriptingHandleObject*>(handle)->nativeHandle);
  }

  // Members are destroyed in reverse order: the manager goes first, then the folder, and scripting
  // last.
  ScopedMonoManager m_Scripting;
  TemporaryFolder m_Folder{"orvex_cloud_binding_"};
  CloudWebServicesManager m_Manager{kMemBaseObject, CreationMode::Register};
};

TEST_F(CloudServiceBindingTest, TwoHandlesOfATypeShareOneHandlerThatOutlivesEither) {
  ScriptingObjectPtr first = NewHandle();
  ScriptingObjectPtr second = NewHandle();
  CloudService_CUSTOM_InternalCreate(first, 1);
  CloudService_CUSTOM_InternalCreate(second, 1);
  CloudServiceHandler* handler = HandlerOf(first);
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(HandlerOf(second), handler);
  // Two handles account for two references; the third belongs to neither, which is why the count
  // goes 3, 2, 1 and the handler can still be read at the end.
  EXPECT_EQ(handler->GetRefCount(), 3);
  EXPECT_TRUE(CloudService_CUSTOM_Initialize(first, Str("shared")));
  CloudService_CUSTOM_InternalDestroy(first);
  EXPECT_EQ(HandlerOf(first), nullptr);
  EXPECT_EQ(handler->GetRefCount(), 2);
  // The first handle already initialized the shared handler, so the same call through the second
  // returns false, yet the folder set up by the first is visible here.
  EXPECT_FALSE(CloudService_CUSTOM_Initialize(second, Str("shared")));
  EXPECT_EQ(Text(CloudService_Get_Custom_PropServiceFolderName(second)), m_Folder / "Orvex/shared/Analytics");
  // The bytes C3 A9 are one character in UTF-8, so the text is two characters but three bytes;
  // saving and restoring must keep it whole.
  EXPECT_TRUE(CloudService_CUSTOM_SaveFile(second, Str("a.txt"), Str("h\xc3\xa9")));
  EXPECT_EQ(Text(CloudService_CUSTOM_RestoreFile(second, Str("a.txt"))), "h\xc3\xa9");
  // A missing file is an ordinary null result, not an exception.
  EXPECT_EQ(CloudService_CUSTOM_RestoreFile(second, Str("missing.txt")), nullptr);
  EXPECT_TRUE(CloudService_CUSTOM_StartEventHandler(second, Str("{}"), 10, 10));
  EXPECT_TRUE(CloudService_CUSTOM_QueueEvent(second, Str("{\"e\":1}"), 0));
  EXPECT_TRUE(CloudService_CUSTOM_StopEventHandler(second));
  EXPECT_FALSE(CloudService_CUSTOM_QueueEvent(second, Str("{\"e\":2}"), 0));
  CloudService_CUSTOM_InternalDestroy(second);
  // Destroying a handle that is already empty must not release again: the count stays at 1 instead
  // of falling to 0.
  CloudService_CUSTOM_InternalDestroy(second);
  EXPECT_EQ(handler->GetRefCount(), 1);
}

TEST_F(CloudServiceBindingTest, AnUnsupportedTypeGetsNoHandlerAndLaterCallsRaise) {
  for (int32_t type : {0, 3}) {
    ScriptingObjectPtr handle = NewHandle();
    // A fresh capture for each type, opened before the create call, so the message logged for type
    // 0 cannot satisfy the check for type 3.
    LogCapture log;
    CloudService_CUSTOM_InternalCreate(handle, type);
    EXPECT_TRUE(log.Contains("Unable to initialize CloudServiceHandler")) << type;
    EXPECT_EQ(HandlerOf(handle), nullptr);
    // The message says "destroyed" although this handle never had a handler: the natives see the
    // same null pointer in both cases.
    EXPECT_EQ(Raised([&] { CloudService_CUSTOM_StopEventHandler(handle); }),
              "System.NullReferenceException: CloudServiceHandler has already been destroyed");
  }
}

// Null arguments are checked in order, before the handler.
TEST_F(CloudServiceBindingTest, NullArgumentsRaiseTheirMessagesFirst) {
  // Never passed to InternalCreate, so it has no handler. If a native looked at the handler first,
  // its row would get the "already been destroyed" message instead of the argument's.
  ScriptingObjectPtr none = NewHandle();
  const std::string prefix = "System.NullReferenceException: ";
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // With every argument null, InternalSaveFileFromServer names fileName; once that is given, it
  // names url. The last row passes a valid argument and so gets as far as the handler check.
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
  for (const Case& c : cases) EXPECT_EQ(Raised(c.call), prefix + c.message);
}

TEST_F(CloudServiceBindingTest, TheAnalyticsGettersAnswerWithoutSettingsAndNeverGiveNull) {
  EXPECT_FALSE(OrvexAnalyticsSettings_Get_Custom_PropEnabled());
  EXPECT_FALSE(OrvexAnalyticsSettings_Get_Custom_PropTestMode());
  EXPECT_EQ(Text(OrvexAnalyticsSettings_Get_Custom_PropTestEventUrl()), "");
  EXPECT_EQ(Text(OrvexAnalyticsSettings_Get_Custom_PropTestConfigUrl()), "");
  ScriptingStringPtr ads = OrvexAnalyticsManager_Get_Custom_PropOrvexAdsId();
  // Fatal, so that a null string is never handed to Text on the next line.
  ASSERT_NE(ads, nullptr);
  EXPECT_EQ(Text(ads), "");
  EXPECT_FALSE(OrvexAnalyticsManager_Get_Custom_PropOrvexAdsTrackingEnabled());
  ASSERT_NE(OrvexAnalyticsManager_Get_Custom_PropDeviceUniqueIdentifier(), nullptr);
}

}  // namespace
}  // namespace cloud_binding_test
