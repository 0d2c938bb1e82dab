// Advertising-identifier requests from scripts and native listeners, over a stand-in scripting bridge
// that records every call the handler makes of it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Settings/ApplicationInfo.h"
#include "Runtime/iOS/AdsIdHandler.h"

// Each test hands an AdsIdHandler plain C++ objects in place of managed callbacks and checks what
// comes back through a table of function pointers. The handler takes a handle for the callback,
// resolves it at delivery, invokes the target and frees the handle; the fake table keeps live
// handles in a map and appends each invocation to a list. Its entries are captureless lambdas, so
// they reach the current test's bridge through one file-level pointer, which the fixture sets
// before installing the table and clears after removing it. Native listeners take another path, a
// virtual call that needs no handle.
struct ScriptingObject {
  int id;
  bool throws = false;
  // Set to ask the handler again, for `nested`, from inside this object's callback.
  AdsIdHandler* askAgain = nullptr;
  ScriptingObject* nested = nullptr;
};

namespace {

struct Delivery {
  int callback;
  std::string method;
  std::string identifier;
  bool tracking;
  std::string error;
};

// Handles count up from 1 and are not reused, so freeing one twice finds nothing in the map, and
// an entry left there after a test is a handle that was not freed.
struct FakeBridge {
  std::map<uint32_t, ScriptingObject*> handles;
  uint32_t nextHandle = 1;
  std::vector<Delivery> deliveries;
  int reportedExceptions = 0;
};
FakeBridge* gBridge = nullptr;

// The entries are positional: their order has to follow the field order of AdsIdScriptingCalls.
const AdsIdScriptingCalls kFakeCalls = {
    [](ScriptingObject* object) {
      gBridge->handles[gBridge->nextHandle] = object;
      return gBridge->nextHandle++;
    },
    [](uint32_t handle) { EXPECT_EQ(gBridge->handles.erase(handle), 1u) << "handle freed twice or never made"; },
    [](uint32_t handle) -> ScriptingObject* {
      auto it = gBridge->handles.find(handle);
      // An unknown or freed handle resolves to null, which the handler must treat as a callback
      // whose object is gone.
      return it != gBridge->handles.end() ? it->second : nullptr;
    },
    [](ScriptingObject* target, const char* method, const EngineString& identifier, bool tracking,
       const EngineString& error) {
      // The texts are copied into owning strings, so a test can compare them after the delivery
      // has ended.
      gBridge->deliveries.push_back(
          {target->id, method, std::string(identifier.view()), tracking, std::string(error.view())});
      if (target->askAgain != nullptr) {
        AdsIdHandler* handler = target->askAgain;
        // Cleared before the nested request is made, so a further delivery to the same object does
        // not ask again and recurse.
        target->askAgain = nullptr;
        EXPECT_TRUE(handler->RequestAdvertisingIdentifier(target->nested));
      }
      // A throwing callback: the bridge reports the managed exception and returns.
      if (target->throws) ++gBridge->reportedExceptions;
    },
};

class AdsIdHandlerTest : public testing::Test {
 protected:
  void SetUp() override {
    gBridge = &bridge;
    SetAdsIdScriptingCalls(&kFakeCalls);
  }
  void TearDown() override {
    // The table comes out while gBridge is still set, and the settings go back to their defaults
    // because they are global and would carry over into the next test.
    SetAdsIdScriptingCalls(nullptr);
    SetApplicationInfoSettings(ApplicationInfoSettings());
    EXPECT_TRUE(bridge.handles.empty()) << "every GC handle is freed after delivery";
    gBridge = nullptr;
  }
  // Takes effect for requests made afterwards; an answer already delivered stays as it was.
  static void ConfigureDevice(const char* identifier, bool tracking) {
    ApplicationInfoSettings settings;
    settings.advertisingIdentifier = identifier;
    settings.advertisingTrackingEnabled = tracking;
    SetApplicationInfoSettings(settings);
  }

  FakeBridge bridge;
  AdsIdHandler handler;
};

TEST_F(AdsIdHandlerTest, WithoutAnIdentifierTheCallbackGetsEmptyTextAndTrackingOff) {
  ScriptingObject callback{1};
  EXPECT_TRUE(handler.RequestAdvertisingIdentifier(&callback));
  // The delivery has already happened when the request returns, so no waiting is needed. The
  // assertion stops the test before an empty list is indexed.
  ASSERT_EQ(bridge.deliveries.size(), 1u);
  const Delivery& d = bridge.deliveries[0];
  EXPECT_EQ(d.callback, 1);
  EXPECT_EQ(d.method, "Invoke");
  EXPECT_EQ(d.identifier, "");
  EXPECT_FALSE(d.tracking);
  EXPECT_EQ(d.error, "");
}

TEST_F(AdsIdHandlerTest, TheConfiguredDeviceAnswerReachesTheCallbackAndStaysInTheHandler) {
  ConfigureDevice("6D92078A-8246-4BA4-AE5B-76104861E7DC", true);
  ScriptingObject callback{1};
  EXPECT_TRUE(handler.RequestAdvertisingIdentifier(&callback));
  ASSERT_EQ(bridge.deliveries.size(), 1u);
  EXPECT_EQ(bridge.deliveries[0].identifier, "6D92078A-8246-4BA4-AE5B-76104861E7DC");
  EXPECT_TRUE(bridge.deliveries[0].tracking);
  EXPECT_EQ(handler.GetIdentifier().view(), "6D92078A-8246-4BA4-AE5B-76104861E7DC");
  EXPECT_TRUE(handler.IsTrackingEnabled());
  EXPECT_TRUE(handler.GetErrorText().empty());
}

TEST_F(AdsIdHandlerTest, TwoRequestsInARowEachGetExactlyOneCallback) {
  ScriptingObject first{1}, second{2};
  EXPECT_TRUE(handler.RequestAdvertisingIdentifier(&first));
  EXPECT_TRUE(handler.RequestAdvertisingIdentifier(&second));
  ASSERT_EQ(bridge.deliveries.size(), 2u);
  EXPECT_EQ(bridge.deliveries[0].callback, 1);
  EXPECT_EQ(bridge.deliveries[1].callback, 2);
}

TEST_F(AdsIdHandlerTest, AThrowingCallbackDoesNotStopLaterOnes) {
  // The second initializer sets `throws`; `later` leaves it false, so one reported exception is
  // expected although two deliveries are made.
  ScriptingObject throwing{1, true}, later{2};
  // The later request is made from inside the throwing callback's delivery.
  throwing.askAgain = &handler;
  throwing.nested = &later;
  EXPECT_TRUE(handler.RequestAdvertisingIdentifier(&throwing));
  EXPECT_EQ(bridge.reportedExceptions, 1);
  // The nested request is delivered by the time the outer one returns, whether the handler queues
  // it or runs it at once.
  ASSERT_EQ(bridge.deliveries.size(), 2u);
  EXPECT_EQ(bridge.deliveries[1].callback, 2);
  ScriptingObject afterwards{3};
  EXPECT_TRUE(handler.RequestAdvertisingIdentifier(&afterwards));
  ASSERT_EQ(bridge.deliveries.size(), 3u);
  EXPECT_EQ(bridge.deliveries[2].callback, 3);
}

TEST_F(AdsIdHandlerTest, ACallbackWhoseObjectIsGoneIsSkippedAndItsHandleStillFreed) {
  ScriptingObject vanishing{1};
  // The object is collected between queuing and delivery: its handle no longer resolves.
  AdsIdScriptingCalls calls = kFakeCalls;
  // Only the lookup is replaced. Handles are still made and freed through the fake bridge, so the
  // empty-map check in TearDown covers the skipped callback too.
  calls.getGCHandleTarget = [](uint32_t) -> ScriptingObject* { return nullptr; };
  SetAdsIdScriptingCalls(&calls);
  // True means the request was accepted, not that the callback ran.
  EXPECT_TRUE(handler.RequestAdvertisingIdentifier(&vanishing));
  EXPECT_TRUE(bridge.deliveries.empty());
  // The altered table is a local, so the shared one is put back before it goes out of scope.
  SetAdsIdScriptingCalls(&kFakeCalls);
}

TEST_F(AdsIdHandlerTest, WithoutAManagedRuntimeScriptRequestsAreRefused) {
  SetAdsIdScriptingCalls(nullptr);
  ScriptingObject callback{1};
  // The refusal comes back as false, and the empty map in TearDown shows that no handle was left
  // behind for it.
  EXPECT_FALSE(handler.RequestAdvertisingIdentifier(&callback));
  EXPECT_TRUE(bridge.deliveries.empty());
}

struct RecordingListener : IAdsIdListener {
  std::vector<std::string> identifiers;
  std::vector<bool> tracking;
  std::vector<std::string> errors;
  void OnAdvertisingIdentifier(const EngineString& identifier, bool trackingEnabled,
                               const EngineString& errorText) override {
    identifiers.emplace_back(identifier.view());
    tracking.push_back(trackingEnabled);
    errors.emplace_back(errorText.view());
  }
};

// The first listener is answered before the device is configured, so it keeps the empty
// identifier. Adding the second must not call the first again: its list stays at one entry while
// the second gets "AAAA-BBBB".
TEST_F(AdsIdHandlerTest, EachListenerIsCalledOnceWithTheLatestAnswer) {
  RecordingListener first, second;
  EXPECT_TRUE(handler.AddListener(&first));
  ConfigureDevice("AAAA-BBBB", true);
  EXPECT_TRUE(handler.AddListener(&second));
  ASSERT_EQ(first.identifiers.size(), 1u);
  EXPECT_EQ(first.identifiers[0], "");
  EXPECT_FALSE(first.tracking[0]);
  ASSERT_EQ(second.identifiers.size(), 1u);
  EXPECT_EQ(second.identifiers[0], "AAAA-BBBB");
  EXPECT_TRUE(second.tracking[0]);
  EXPECT_EQ(second.errors[0], "");
}

TEST(AdsIdHandlerInstance, ExistsAfterTheStaticInitialisationPass) { EXPECT_NE(GetAdsIdHandler(), nullptr); }

}  // namespace
