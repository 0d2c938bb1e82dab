// The Application members that ask the platform, called through the engine assembly's wrappers: the
// advertising identifier delivered to a (combined) callback, an address refused before any opener runs,
// and the reachability answer against an independent reading of the machine's interfaces.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "EngineApiTestSupport.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Settings/ApplicationInfo.h"
#include "Runtime/Settings/PlatformScriptingHooks.h"
#include "gc/GarbageCollector.h"
#include "vm/Exception.h"
#include "vm/Object.h"

using namespace engine_api_test;

namespace {

// One entry per callback call, as letter, identifier, tracking and error: "A||off|" is callback A
// hearing an empty identifier, tracking off and an empty error.
std::vector<std::string> gAnswers;
std::map<TravikObject*, char> gLetters;
char gThrower = 0;

// Tells the callbacks apart by their target, with '?' for one that was not set up. The answer is
// recorded before the exception is raised, so a throwing callback still shows up in gAnswers.
void Answer(TravikObject* target, TravikString* identifier, bool tracking, TravikString* error, const MethodInfo*) {
  const char letter = gLetters.count(target) != 0 ? gLetters[target] : '?';
  gAnswers.push_back(std::string(1, letter) + "|" + ScriptingStringToStdString(identifier).c_str() + "|" +
                     (tracking ? "on" : "off") + "|" + ScriptingStringToStdString(error).c_str());
  if (letter == gThrower)
    travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "InvalidOperationException", "thrown by a callback"));
}

// Gives each test three callbacks, A to C, that share one function and differ in their target
// object.
class AdvertisingIdentifierBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureStarted();
    gAnswers.clear();
    gLetters.clear();
    gThrower = 0;
    // Eight slots: callback i uses 2 * i for its target and 2 * i + 1 for itself, so C ends at
    // slot 5 and a test can keep a further object in slot 7. The block is allocated ahead of the
    // assertion below, so TearDown has it to free even if that assertion ends SetUp early.
    m_Roots = static_cast<void**>(travik::gc::GarbageCollector::AllocateFixed(8 * sizeof(void*), nullptr));
    const MethodInfo* request = ScriptingClassFindMethod(Class("OrvexEngine", "Application"), "RequestAdvertisingIdentifierAsync", 1);
    ASSERT_NE(nullptr, request);
    // The callback class is taken from the request's own parameter, so the delegates built here
    // have exactly the type that method declares.
    TravikClass* callbackClass = ScriptingClassFromType(ScriptingMethodGetParamType(request, 0));
    for (int i = 0; i < 3; ++i) {
      TravikObject* target = travik::vm::Object::New(Class("System", "Object"));
      gLetters[target] = static_cast<char>('A' + i);
      auto* callback = reinterpret_cast<System_Delegate_o*>(travik::vm::Object::New(callbackClass));
      callback->methodPointer = reinterpret_cast<void*>(&Answer);
      callback->target = target;
      m_Roots[2 * i] = target;
      m_Roots[2 * i + 1] = callback;
      m_Callbacks.push_back(callback);
    }
  }
  void TearDown() override {
    // Puts default settings back, otherwise an identifier configured by one test would still be
    // answered in the next.
    SetApplicationInfoSettings(ApplicationInfoSettings());
    travik::gc::GarbageCollector::FreeFixed(m_Roots);
  }
  // Takes the base delegate type so that a single callback and the result of a combination can be
  // passed alike; the cast to the callback type happens here.
  bool Request(System_Delegate_o* callback) {
    return OrvexEngine_Application_RequestAdvertisingIdentifierAsync(
        nullptr, reinterpret_cast<OrvexEngine_Application_AdvertisingIdentifierCallback_o*>(callback), nullptr);
  }
  void** m_Roots = nullptr;
  std::vector<System_Delegate_o*> m_Callbacks;
};

// The answer is compared right after the request with no waiting, so the callback has to run
// before the request returns.
TEST_F(AdvertisingIdentifierBindingTest, WithoutAnIdentifierTheCallbackHearsSoAtOnce) {
  EXPECT_TRUE(Request(m_Callbacks[0]));
  EXPECT_EQ((std::vector<std::string>{"A||off|"}), gAnswers);
}

TEST_F(AdvertisingIdentifierBindingTest, TheConfiguredAnswerReachesEveryEntryOfACombinedCallback) {
  ApplicationInfoSettings settings;
  settings.advertisingIdentifier = "6d1c2f0a-0000-4000-8000-00000000abcd";
  settings.advertisingTrackingEnabled = true;
  SetApplicationInfoSettings(settings);
  // A and B are combined first and C is added behind them, which gives the A, B, C order expected
  // below.
  System_Delegate_o* combined = System_Delegate_Combine(
      nullptr, System_Delegate_Combine(nullptr, m_Callbacks[0], m_Callbacks[1], nullptr), m_Callbacks[2], nullptr);
  m_Roots[7] = combined;
  EXPECT_TRUE(Request(combined));
  EXPECT_EQ((std::vector<std::string>{"A|6d1c2f0a-0000-4000-8000-00000000abcd|on|",
                                      "B|6d1c2f0a-0000-4000-8000-00000000abcd|on|",
                                      "C|6d1c2f0a-0000-4000-8000-00000000abcd|on|"}),
            gAnswers);
}

// The exception is logged and the request still answers true; a later request is answered as usual.
TEST_F(AdvertisingIdentifierBindingTest, ACallbackThatThrowsIsLogged) {
  gThrower = 'A';
  {
    LogCapture log;
    EXPECT_TRUE(Request(m_Callbacks[0]));
    EXPECT_TRUE(log.Contains("thrown by a callback")) << log.All();
  }
  gThrower = 0;
  EXPECT_TRUE(Request(m_Callbacks[1]));
  // A is listed although it threw, because Answer records before raising; B shows that the failure
  // did not carry over to the next request.
  EXPECT_EQ((std::vector<std::string>{"A||off|", "B||off|"}), gAnswers);
}

// Refused before anything is started: the binding's text reaches the check whole, NUL included.
TEST(OpenURLBindingTest, AnAddressOfAnotherSchemeIsLoggedAndNotOpened) {
  EnsureStarted();
  struct Case {
    std::string url;
    const char* logged;
  };
  const Case cases[] = {
      {"file:///etc/passwd", "Refused to open the URL \"file:///etc/passwd\""},
      {"javascript:alert(1)", "Refused to open the URL \"javascript:alert(1)\""},
      {std::string("http://a.example/\0;touch x", 26), "Refused to open the URL \"http://a.example/\""},
      {"", "Refused to open the URL \"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    LogCapture log;
    // Passing the size carries an embedded NUL into the managed string, where a plain C string
    // would be cut short.
    OrvexEngine_Application_OpenURL(nullptr, ScriptingStringNewLen(c.url.data(), c.url.size()), nullptr);
    EXPECT_TRUE(log.Contains(c.logged)) << log.All();
  }
  LogCapture log;
  // A null string is refused with the same message as an empty one.
  OrvexEngine_Application_OpenURL(nullptr, nullptr, nullptr);
  EXPECT_TRUE(log.Contains("Refused to open the URL \"\"")) << log.All();
}

// Without the platform's answers installed, a request is refused (the callback never hears) and an address,
// even one the platform would refuse with an error, is neither opened nor logged.
TEST_F(AdvertisingIdentifierBindingTest, WithoutThePlatformRequestsAreRefusedAndNoAddressIsOpened) {
  const ApplicationPlatformCalls installed = GetApplicationPlatformCalls();
  // Checked before the calls are replaced, so a failure here returns with the platform's answers
  // still installed.
  ASSERT_NE(nullptr, installed.requestAdvertisingIdentifier);
  SetApplicationPlatformCalls({});
  LogCapture log;
  EXPECT_FALSE(Request(m_Callbacks[0]));
  OrvexEngine_Application_OpenURL(nullptr, ScriptingStringNew("file:///etc/passwd"), nullptr);
  // Put back before the last request, which then has to be answered as usual, and so that later
  // tests find the platform in place.
  SetApplicationPlatformCalls(installed);
  EXPECT_EQ("", log.All());
  EXPECT_EQ(std::vector<std::string>{}, gAnswers);
  EXPECT_TRUE(Request(m_Callbacks[1]));
  EXPECT_EQ((std::vector<std::string>{"B||off|"}), gAnswers);
}

// The peer reads the interfaces through Python's socket and ioctl calls and /proc, apart from ours.
TEST(InternetReachabilityBindingTest, TheAnswerAgreesWithAnIndependentReadingOfTheInterfaces) {
  EnsureStarted();
  const std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kReachabilityPeer;
  // The pipe is closed through pclose whenever the test leaves, including when an assertion below
  // returns early.
  std::unique_ptr<FILE, int (*)(FILE*)> peer(popen(command.c_str(), "r"), &pclose);
  ASSERT_NE(nullptr, peer);
  int expected = -1;
  // Waits for the peer to print its number; a peer that fails to start or prints no integer fails
  // here, before the -1 could be compared with the answer.
  ASSERT_EQ(1, std::fscanf(peer.get(), "%d", &expected));
  const int answer = OrvexEngine_Application_get_internetReachability(nullptr, nullptr);
  EXPECT_EQ(expected, answer);
  EXPECT_NE(1, answer);  // no carrier network here
}

}  // namespace
