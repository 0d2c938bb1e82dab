/*
 * Checks when RuntimeStatic holders create their instance, what they register and how they destroy
 * it. Initialize gives a holder its names and creation mode and adds an entry to the fixture's
 * registry. After that, RunInitializers creates the start-up instances, Get creates the lazy ones,
 * and Destroy or RunCleanups removes them. The tests follow this through two static counters in
 * the instance type, which the fixture zeroes before each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/Foundation/Base/RuntimeStatic.h"

namespace {

// The counters are static, so they count over all holders at once. The value 7 marks a freshly
// constructed instance.
struct alignas(8) Counted {
  static inline int constructed = 0;
  static inline int destroyed = 0;
  Counted() { ++constructed; }
  ~Counted() { ++destroyed; }
  int value = 7;
};

class RuntimeStaticTest : public ::testing::Test {
 protected:
  // Static counters outlive a test, so without this reset the exact counts below would depend on
  // which tests ran before.
  void SetUp() override { Counted::constructed = Counted::destroyed = 0; }
  StaticInitRegistry m_Registry;
};

TEST_F(RuntimeStaticTest, ModesCreateAtTheirPoint) {
  RuntimeStatic<Counted> now(kMemUtility), atStartup(kMemUtility), onFirstUse(kMemUtility);
  now.Initialize("Area", "Now", kRuntimeStaticCreateNow, 0, m_Registry);
  atStartup.Initialize("Area", "AtStartup", kRuntimeStaticCreateAtStartup, 0, m_Registry);
  onFirstUse.Initialize("Area", "OnFirstUse", kRuntimeStaticCreateOnFirstUse, 0, m_Registry);
  EXPECT_NE(now.GetIfCreated(), nullptr);
  EXPECT_EQ(atStartup.GetIfCreated(), nullptr);

  m_Registry.RunInitializers();
  EXPECT_NE(atStartup.GetIfCreated(), nullptr);
  EXPECT_EQ(onFirstUse.GetIfCreated(), nullptr);

  Counted* instance = onFirstUse.Get();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance->value, 7);
  // The second Get returns the same object, which is why the count is 3, one construction per
  // holder, and not 4.
  EXPECT_EQ(onFirstUse.Get(), instance);
  EXPECT_EQ(Counted::constructed, 3);

  // The registered clean-ups destroy all three, created or not by their own initialiser.
  m_Registry.RunCleanups();
  EXPECT_EQ(Counted::destroyed, 3);
  EXPECT_EQ(now.GetIfCreated(), nullptr);
  EXPECT_EQ(atStartup.GetIfCreated(), nullptr);
  EXPECT_EQ(onFirstUse.GetIfCreated(), nullptr);
}

TEST_F(RuntimeStaticTest, DestroyResetsSoTheNextGetCreatesAFreshInstance) {
  RuntimeStatic<Counted> holder(kMemUtility);
  holder.Initialize("Area", "Object", kRuntimeStaticCreateOnFirstUse, 0, m_Registry);
  // 99 marks the first instance, so reading 7 after Destroy proves that a new one was constructed.
  holder.Get()->value = 99;
  holder.Destroy();
  EXPECT_EQ(holder.GetIfCreated(), nullptr);
  holder.Destroy();  // nothing to destroy
  EXPECT_EQ(Counted::destroyed, 1);
  EXPECT_EQ(holder.Get()->value, 7);
  holder.Destroy();
}

TEST_F(RuntimeStaticTest, RegistersDestroyWithOrderAndOnlyStartupModeRegistersCreate) {
  RuntimeStatic<Counted> lazy(kMemUtility), startup(kMemUtility);
  lazy.Initialize("A", "B", kRuntimeStaticCreateOnFirstUse, 0, m_Registry);
  startup.Initialize("A", "B", kRuntimeStaticCreateAtStartup, -3, m_Registry);
  ASSERT_EQ(m_Registry.GetCount(), 2);
  EXPECT_EQ(m_Registry.GetEntry(0).initialize, nullptr);
  EXPECT_NE(m_Registry.GetEntry(0).cleanup, nullptr);
  // The entry holds the address of the holder itself, so a holder must not move or die while the
  // registry may still call its clean-up.
  EXPECT_EQ(m_Registry.GetEntry(0).userData, &lazy);
  // Order -3 is lower than 0 but still sits at index 1: entries keep their registration order
  // until a run sorts them.
  EXPECT_EQ(m_Registry.GetEntry(1).order, -3);
  EXPECT_NE(m_Registry.GetEntry(1).initialize, nullptr);
  m_Registry.RunCleanups();
}

TEST_F(RuntimeStaticTest, NamesAreTruncatedTo31Characters) {
  RuntimeStatic<Counted> holder(kMemJobScheduler, 16);
  // The name has 36 characters: 26 letters and then "01234" fill the 31 that are kept. The null
  // object name reads back as an empty string.
  const char* longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  holder.Initialize(longName, nullptr, kRuntimeStaticCreateOnFirstUse, 0, m_Registry);
  EXPECT_STREQ(holder.GetAreaName(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
  EXPECT_STREQ(holder.GetObjectName(), "");
  EXPECT_EQ(holder.GetLabel(), kMemJobScheduler);
  EXPECT_EQ(holder.GetAlignment(), 16u);
}

TEST_F(RuntimeStaticTest, InstanceHonoursTheHolderAlignment) {
  RuntimeStatic<Counted> holder(kMemUtility, 64);
  holder.Initialize("A", "B", kRuntimeStaticCreateOnFirstUse, 0, m_Registry);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(holder.Get()) % 64, 0u);
  holder.Destroy();
}

// A holder used from another static object's initialiser is already usable: it is constant-initialised.
constinit RuntimeStatic<Counted> gConstantHolder(kMemUtility);

TEST_F(RuntimeStaticTest, HolderIsConstantInitialised) {
  // Initialize is never called on this holder, yet it can be asked, created and destroyed.
  EXPECT_EQ(gConstantHolder.GetIfCreated(), nullptr);
  EXPECT_NE(gConstantHolder.Get(), nullptr);
  gConstantHolder.Destroy();
}

}  // namespace
