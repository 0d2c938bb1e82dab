/*
 * Checks the order in which a StaticInitRegistry runs its init and clean-up callbacks, and what
 * happens when entries arrive late or the table is full. The fixture registers static callbacks
 * with a Tag as user data. When the registry calls one, the Tag leads back to the running test,
 * which appends a line such as "init a" to a log that is then compared as a whole. The registrar
 * test alone works on the process-wide table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Base/StaticInitializers.h"

namespace {

// Each test runs a registry of its own: the process-wide one belongs to the engine's start-up.
class StaticInitializersTest : public ::testing::Test {
 protected:
  // The registry takes plain function pointers, so these are static and reach the fixture only
  // through the user data.
  static void Init(void* data) { Self(data)->Record("init", data); }
  static void Cleanup(void* data) { Self(data)->Record("cleanup", data); }

  struct Tag {
    StaticInitializersTest* test;
    std::string name;
  };
  static StaticInitializersTest* Self(void* data) { return static_cast<Tag*>(data)->test; }
  void Record(const char* what, void* data) {
    m_Log.push_back(std::string(what) + " " + static_cast<Tag*>(data)->name);
  }

  // The pointer goes into the registry, so m_Tags must not reallocate while entries are in use.
  Tag* MakeTag(const std::string& name) {
    m_Tags.push_back(Tag{this, name});
    return &m_Tags.back();
  }
  void Register(const std::string& name, int order, bool withInit = true, bool withCleanup = true) {
    m_Registry.Register(withInit ? &Init : nullptr, withCleanup ? &Cleanup : nullptr, order, MakeTag(name));
  }

  StaticInitRegistry m_Registry;
  std::vector<std::string> m_Log;
  // Reserved so that tag pointers handed to the registry stay put.
  std::vector<Tag> m_Tags = [] {
    std::vector<Tag> tags;
    // One more than the table holds, because the full-table test makes a tag for the entry that no
    // longer fits.
    tags.reserve(StaticInitRegistry::kCapacity + 1);
    return tags;
  }();
};

TEST_F(StaticInitializersTest, InitializersRunInAscendingOrderAndCleanupsInReverse) {
  Register("order5", 5);
  Register("order-1", -1);
  Register("order3", 3);
  Register("order0", 0);
  m_Registry.RunInitializers();
  m_Registry.RunCleanups();
  EXPECT_EQ(m_Log, (std::vector<std::string>{"init order-1", "init order0", "init order3", "init order5",
                                             "cleanup order5", "cleanup order3", "cleanup order0",
                                             "cleanup order-1"}));
}

TEST_F(StaticInitializersTest, SecondRunOnlyRunsEntriesRegisteredSince) {
  Register("a", 1);
  m_Registry.RunInitializers();
  // "b" has the lower order but runs second, since "a" was already done. The third call finds
  // nothing left to run.
  Register("b", 0);
  m_Registry.RunInitializers();
  m_Registry.RunInitializers();
  EXPECT_EQ(m_Log, (std::vector<std::string>{"init a", "init b"}));
  for (int i = 0; i < m_Registry.GetCount(); ++i) EXPECT_TRUE(m_Registry.GetEntry(i).done);
}

// An initialiser that registers another pair: the new one runs in the same walk, behind the table.
StaticInitRegistry* gNestedRegistry;
// Globals, because the two callbacks below are registered with null user data.
std::vector<std::string>* gNestedLog;
void NestedInit(void*) { gNestedLog->push_back("nested"); }
void RegisteringInit(void*) {
  gNestedLog->push_back("registering");
  gNestedRegistry->Register(&NestedInit, nullptr, -100, nullptr);
}

TEST_F(StaticInitializersTest, EntryRegisteredByAnInitializerRunsInTheSameCall) {
  gNestedRegistry = &m_Registry;
  gNestedLog = &m_Log;
  m_Registry.Register(&RegisteringInit, nullptr, 0, nullptr);
  Register("later", 10);
  m_Registry.RunInitializers();
  // Appended unsorted: its low order does not move it ahead of entries already sorted.
  EXPECT_EQ(m_Log, (std::vector<std::string>{"registering", "init later", "nested"}));
}

TEST_F(StaticInitializersTest, CleanupsRunWhetherOrNotTheirInitializerRan) {
  Register("no-init", 1, /*withInit=*/false);
  Register("no-cleanup", 2, true, /*withCleanup=*/false);
  Register("never-run", 3);
  // Reverse order visits 3, 2, 1. The entry with order 2 has no clean-up and is skipped.
  m_Registry.RunCleanups();  // before any initialiser
  EXPECT_EQ(m_Log, (std::vector<std::string>{"cleanup never-run", "cleanup no-init"}));
  m_Log.clear();
  // Running the clean-ups does not mark entries as done, so both initialisers still run here.
  m_Registry.RunInitializers();
  EXPECT_EQ(m_Log, (std::vector<std::string>{"init no-cleanup", "init never-run"}));
}

TEST_F(StaticInitializersTest, TableHoldsExactly350Entries) {
  for (int i = 0; i < StaticInitRegistry::kCapacity; ++i) Register("e", i);
  EXPECT_EQ(m_Registry.GetCount(), 350);
  m_Registry.RunInitializers();
  EXPECT_EQ(m_Log.size(), 350u);
}

TEST_F(StaticInitializersTest, RegisteringIntoAFullTableExitsWithMinusOne) {
  // The threadsafe style runs the test again in a fresh process instead of only forking this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int i = 0; i < StaticInitRegistry::kCapacity; ++i) Register("e", i);
  // A process reports only the low eight bits of its exit status, so -1 arrives as 255.
  EXPECT_EXIT(Register("one too many", 0), ::testing::ExitedWithCode(255), "");
}

TEST(StaticInitRegistrarTest, ConstructionAppendsToTheProcessTable) {
  // Static, so the address stored in the process-wide table stays valid after this test returns.
  static int userData;
  StaticInitRegistry& registry = GetStaticInitRegistry();
  const int before = registry.GetCount();
  StaticInitRegistrar registrar(nullptr, nullptr, 42, &userData);
  ASSERT_EQ(registry.GetCount(), before + 1);
  // Entries are appended, so the old count is the index of the new one.
  const StaticInitEntry& entry = registry.GetEntry(before);
  EXPECT_EQ(entry.order, 42);
  EXPECT_EQ(entry.userData, &userData);
  EXPECT_FALSE(entry.done);
}

}  // namespace
