#include "Runtime/Foundation/Utilities/AsyncOperation.h"

#include <gtest/gtest.h>

#include "Runtime/Foundation/Threads/Thread.h"

#include <string>
#include <vector>

namespace {

// Stands in for the object layer: two live behaviours; every other instance ID is destroyed.
int gBehaviourA = 0;
int gBehaviourB = 0;
constexpr int kBehaviourAID = 10;
constexpr int kBehaviourBID = 12;
constexpr int kDestroyedID = 14;

void* ResolveTestInstanceID(int instanceID) {
  if (instanceID == kBehaviourAID) return &gBehaviourA;
  if (instanceID == kBehaviourBID) return &gBehaviourB;
  return nullptr;
}

// What the callbacks saw, in order.
std::vector<std::string> gEvents;
void* gLastObject = nullptr;
void* gLastUserData = nullptr;

void Resume(void* object, void* userData) {
  gEvents.push_back("resume");
  gLastObject = object;
  gLastUserData = userData;
}

void Cleanup(void* userData) {
  gEvents.push_back("cleanup");
  gLastUserData = userData;
}

int gDestroyedOperations = 0;
struct CountedOperation : AsyncOperation {
  ~CountedOperation() override { ++gDestroyedOperations; }
};

class AsyncOperationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_PreviousResolver = GetInstanceIDResolver();
    SetInstanceIDResolver(&ResolveTestInstanceID);
    gEvents.clear();
    gLastObject = gLastUserData = nullptr;
  }
  void TearDown() override { SetInstanceIDResolver(m_PreviousResolver); }

  InstanceIDResolver m_PreviousResolver = nullptr;
  int m_Coroutine = 0;  // the waiting coroutine's user data
  CountedOperation m_Operation;
};

TEST_F(AsyncOperationTest, InvokeResumesTheLiveBehaviourThenCleansUpOnce) {
  m_Operation.SetCoroutineCallback(&Resume, kBehaviourBID, &m_Coroutine, &Cleanup);
  m_Operation.InvokeCoroutine();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"resume", "cleanup"}));
  EXPECT_EQ(gLastObject, &gBehaviourB);
  EXPECT_EQ(gLastUserData, &m_Coroutine);
  EXPECT_FALSE(m_Operation.HasCoroutineCallback());

  // A second completion finds no callback: neither the coroutine nor its clean-up runs again, and an
  // abandonment afterwards does nothing either.
  m_Operation.InvokeCoroutine();
  m_Operation.CleanupCoroutine();
  EXPECT_EQ(gEvents.size(), 2u);
}

// Every way the waiting behaviour can fail to resolve takes the destroyed-behaviour path: the callback
// is skipped, the clean-up still runs and the callback is cleared.
struct UnresolvedCase {
  const char* name;
  int instanceID;
  bool resolverInstalled;
};

class AsyncOperationUnresolvedTest : public AsyncOperationTest,
                                     public ::testing::WithParamInterface<UnresolvedCase> {};

TEST_P(AsyncOperationUnresolvedTest, SkipsTheCallbackButStillCleansUp) {
  if (!GetParam().resolverInstalled) SetInstanceIDResolver(nullptr);
  m_Operation.SetCoroutineCallback(&Resume, GetParam().instanceID, &m_Coroutine, &Cleanup);
  m_Operation.InvokeCoroutine();
  EXPECT_EQ(gEvents, std::vector<std::string>{"cleanup"});
  EXPECT_EQ(gLastUserData, &m_Coroutine);
  EXPECT_FALSE(m_Operation.HasCoroutineCallback());
}

INSTANTIATE_TEST_SUITE_P(Cases, AsyncOperationUnresolvedTest,
                         ::testing::Values(UnresolvedCase{"BehaviourDestroyed", kDestroyedID, true},
                                           UnresolvedCase{"NoBehaviour", 0, true},
                                           UnresolvedCase{"NoResolverInstalled", kBehaviourAID, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AsyncOperationTest, InvokeWithoutCleanupOnlyResumes) {
  m_Operation.SetCoroutineCallback(&Resume, kBehaviourAID, &m_Coroutine, nullptr);
  m_Operation.InvokeCoroutine();
  EXPECT_EQ(gEvents, std::vector<std::string>{"resume"});
  EXPECT_EQ(gLastObject, &gBehaviourA);
  EXPECT_FALSE(m_Operation.HasCoroutineCallback());
}

TEST_F(AsyncOperationTest, CleanupCoroutineRunsOnlyTheCleanupOfAWaitingCoroutine) {
  // Nothing waits: nothing runs.
  m_Operation.CleanupCoroutine();
  EXPECT_TRUE(gEvents.empty());

  m_Operation.SetCoroutineCallback(&Resume, kBehaviourAID, &m_Coroutine, &Cleanup);
  m_Operation.CleanupCoroutine();
  EXPECT_EQ(gEvents, std::vector<std::string>{"cleanup"});
  EXPECT_FALSE(m_Operation.HasCoroutineCallback());
  // The abandoned coroutine is gone: a late completion resumes nothing.
  m_Operation.InvokeCoroutine();
  EXPECT_EQ(gEvents.size(), 1u);
}

TEST_F(AsyncOperationTest, CleanupCoroutineWithoutCleanupOnlyClearsTheCallback) {
  m_Operation.SetCoroutineCallback(&Resume, kBehaviourAID, &m_Coroutine, nullptr);
  m_Operation.CleanupCoroutine();
  EXPECT_TRUE(gEvents.empty());
  EXPECT_FALSE(m_Operation.HasCoroutineCallback());
}

TEST_F(AsyncOperationTest, DetachingWithNullsLeavesNothingToRun) {
  m_Operation.SetCoroutineCallback(&Resume, kBehaviourAID, &m_Coroutine, &Cleanup);
  m_Operation.SetCoroutineCallback(nullptr, 0, nullptr, nullptr);
  EXPECT_FALSE(m_Operation.HasCoroutineCallback());
  m_Operation.InvokeCoroutine();
  m_Operation.CleanupCoroutine();
  EXPECT_TRUE(gEvents.empty());
}

TEST_F(AsyncOperationTest, ANewCoroutineCanWaitAfterCompletion) {
  m_Operation.SetCoroutineCallback(&Resume, kBehaviourAID, &m_Coroutine, &Cleanup);
  m_Operation.InvokeCoroutine();
  int secondCoroutine = 0;
  m_Operation.SetCoroutineCallback(&Resume, kBehaviourBID, &secondCoroutine, &Cleanup);
  m_Operation.InvokeCoroutine();
  EXPECT_EQ(gEvents, (std::vector<std::string>{"resume", "cleanup", "resume", "cleanup"}));
  EXPECT_EQ(gLastObject, &gBehaviourB);
  EXPECT_EQ(gLastUserData, &secondCoroutine);
}

TEST(AsyncOperationRefCountTests, TheLastReleaseDeletesThroughTheDerivedDestructor) {
  gDestroyedOperations = 0;
  AsyncOperation* operation = new CountedOperation();
  EXPECT_EQ(operation->GetRefCount(), 1);
  operation->Retain();
  operation->Retain();
  operation->Release();
  operation->Release();
  EXPECT_EQ(gDestroyedOperations, 0);
  EXPECT_EQ(operation->GetRefCount(), 1);
  operation->Release();
  EXPECT_EQ(gDestroyedOperations, 1);
}

// Owners on two threads retain and release the same operation; the one that drops the last reference
// deletes it, after every other owner is done with it.
void* RetainAndRelease(void* data) {
  AsyncOperation* operation = static_cast<AsyncOperation*>(data);
  for (int i = 0; i < 100000; ++i) {
    operation->Retain();
    operation->Release();
  }
  operation->Release();
  return nullptr;
}

TEST(AsyncOperationRefCountTests, OwnersOnTwoThreadsDeleteExactlyOnce) {
  gDestroyedOperations = 0;
  AsyncOperation* operation = new CountedOperation();
  operation->Retain();  // one reference for each thread
  Thread a;
  Thread b;
  a.Run(&RetainAndRelease, operation);
  b.Run(&RetainAndRelease, operation);
  a.WaitForExit(false);
  b.WaitForExit(false);
  EXPECT_EQ(gDestroyedOperations, 1);
}

}  // namespace
