// A script's handle on an asynchronous load: progress, priority and scene activation read and written
// through the engine assembly's wrappers on a native operation the test controls.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "EngineApiTestSupport.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Settings/PreloadOperation.h"
#include "TravikApi.h"

using namespace engine_api_test;

namespace {

// Records scene activation (the base keeps none) and counts its destruction.
class HeldOperation : public PreloadManagerOperation {
 public:
  explicit HeldOperation(int* destroyed) : m_Destroyed(destroyed) {}
  ~HeldOperation() override { ++*m_Destroyed; }
  void Perform() override {}
  bool GetAllowSceneActivation() const override { return m_Allow; }
  void SetAllowSceneActivation(bool allow) override { m_Allow = allow; }

 private:
  int* m_Destroyed;
  bool m_Allow = true;
};

class AsyncOperationBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureStarted();
    m_Native = new HeldOperation(&m_Destroyed);
    m_Managed = NewHandle();
    m_Managed->m_Ptr = reinterpret_cast<intptr_t>(m_Native);
  }
  void TearDown() override {
    if (m_Managed->m_Ptr != 0) OrvexEngine_AsyncOperation_InternalDestroy(m_Managed, nullptr);
  }

  static OrvexEngine_AsyncOperation_o* NewHandle() {
    return reinterpret_cast<OrvexEngine_AsyncOperation_o*>(ScriptingObjectNew(Class("OrvexEngine", "AsyncOperation")));
  }

  int m_Destroyed = 0;
  HeldOperation* m_Native = nullptr;
  OrvexEngine_AsyncOperation_o* m_Managed = nullptr;
};

TEST_F(AsyncOperationBindingTest, ReadsTheOperationsProgressAndFlags) {
  EXPECT_FALSE(OrvexEngine_AsyncOperation_get_isDone(m_Managed, nullptr));
  EXPECT_EQ(0.0f, OrvexEngine_AsyncOperation_get_progress(m_Managed, nullptr));
  m_Native->SetProgress(0.625f);
  m_Native->SetState(kPreloadDone);
  EXPECT_EQ(0.625f, OrvexEngine_AsyncOperation_get_progress(m_Managed, nullptr));
  EXPECT_TRUE(OrvexEngine_AsyncOperation_get_isDone(m_Managed, nullptr));

  EXPECT_TRUE(OrvexEngine_AsyncOperation_get_allowSceneActivation(m_Managed, nullptr));
  OrvexEngine_AsyncOperation_set_allowSceneActivation(m_Managed, false, nullptr);
  EXPECT_FALSE(m_Native->GetAllowSceneActivation());
  EXPECT_FALSE(OrvexEngine_AsyncOperation_get_allowSceneActivation(m_Managed, nullptr));
}

// A negative priority is an error the script sees in the log, and the operation gets 0 in its place.
TEST_F(AsyncOperationBindingTest, NegativePrioritiesAreLoggedAndTakenAsZero) {
  struct Case {
    int32_t given;
    int32_t stored;
    bool logged;
  };
  const Case cases[] = {{7, 7, false}, {0, 0, false}, {-5, 0, true}, {INT32_MIN, 0, true}, {INT32_MAX, INT32_MAX, false}};
  for (const Case& c : cases) {
    m_Native->SetPriority(3);
    LogCapture log;
    OrvexEngine_AsyncOperation_set_priority(m_Managed, c.given, nullptr);
    EXPECT_EQ(c.stored, m_Native->GetPriority()) << c.given;
    EXPECT_EQ(c.stored, OrvexEngine_AsyncOperation_get_priority(m_Managed, nullptr)) << c.given;
    if (c.logged) {
      const auto entries = log.Entries();
      ASSERT_EQ(1u, entries.size()) << c.given;
      EXPECT_EQ(0u, entries[0].text.rfind("Priority can't be set to negative value\n", 0)) << entries[0].text;
      EXPECT_EQ(kLogTypeError, entries[0].level);
    } else {
      EXPECT_EQ("", log.All()) << c.given;
    }
  }
}

// Once the handle has dropped its operation, every call raises, and the operation is gone exactly once.
TEST_F(AsyncOperationBindingTest, CallsOnADestroyedHandleRaise) {
  OrvexEngine_AsyncOperation_InternalDestroy(m_Managed, nullptr);
  EXPECT_EQ(1, m_Destroyed);
  EXPECT_EQ(0, m_Managed->m_Ptr);
  OrvexEngine_AsyncOperation_o* self = m_Managed;
  const std::string expected = "System.NullReferenceException: GetRef";
  EXPECT_EQ(expected, Raised([&] { OrvexEngine_AsyncOperation_get_progress(self, nullptr); }));
  EXPECT_EQ(expected, Raised([&] { OrvexEngine_AsyncOperation_get_priority(self, nullptr); }));
  EXPECT_EQ(expected, Raised([&] { OrvexEngine_AsyncOperation_set_priority(self, 4, nullptr); }));
  EXPECT_EQ(expected, Raised([&] { OrvexEngine_AsyncOperation_get_allowSceneActivation(self, nullptr); }));
  EXPECT_EQ(expected, Raised([&] { OrvexEngine_AsyncOperation_set_allowSceneActivation(self, false, nullptr); }));
  {
    // The negative value is reported before the handle is looked at.
    LogCapture log;
    EXPECT_EQ(expected, Raised([&] { OrvexEngine_AsyncOperation_set_priority(self, -1, nullptr); }));
    EXPECT_TRUE(log.Contains("Priority can't be set to negative value")) << log.All();
  }
  EXPECT_EQ(1, m_Destroyed);
}

}  // namespace
