// The scripting manager: assemblies opened in order, class look-ups, class IDs to managed classes and
// back, the class-cache callbacks and the core class table's messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/ManagerContext.h"

using namespace bridge_test;

namespace {

// Finds the prefix anywhere in an entry, so text in front of it does not matter, and keeps what
// follows up to the end of that line. An entry "x: Unable to find type A" with a second line below
// gives "Unable to find type A". Each entry adds at most one string, in the order logged.
std::vector<std::string> MessagesStartingWith(const LogCapture& capture, const char* prefix) {
  std::vector<std::string> found;
  for (const LogCapture::Entry& entry : capture.Entries()) {
    const size_t at = entry.text.find(prefix);
    if (at == std::string::npos) continue;
    const size_t end = entry.text.find('\n', at);
    // Without a line break the rest of the entry is taken.
    found.push_back(entry.text.substr(at, end == std::string::npos ? std::string::npos : end - at));
  }
  return found;
}

TEST(ScriptingManagerTest, TheManagerTakesSlotFiveAndOpensItsAssemblies) {
  ScopedMonoManager manager;
  EXPECT_EQ(&manager.Get(), GetMonoManagerPtr());
  EXPECT_EQ(&manager.Get(), ManagerPtrByIndex(kManagerSlotMonoManager));
  ASSERT_NE(nullptr, manager.Get().GetAssemblyImage(0));
  // The image look-up and the index look-up are inverses for a listed assembly.
  EXPECT_EQ(0, manager.Get().GetAssemblyIndex(manager.Get().GetAssemblyImage(0)));
  EXPECT_EQ(manager.Get().GetAssemblyImage(0), manager.Get().GetEngineImage());
  // The core library has no index because it is not in the manager's list, although class look-ups
  // do find its classes.
  EXPECT_EQ(-1, manager.Get().GetAssemblyIndex(ScriptingGetCorlib()));
  // A lower bound, because the counter is global and other tests make managers too.
  EXPECT_GE(g_CatcherRegistrations, 1);
}

TEST(ScriptingManagerTest, AnEmptyNameKeepsItsPlace) {
  // An empty name and a name that cannot be opened both leave a null image in their place.
  // BridgeScripts.dll therefore stays at index 3 and does not move up, which keeps indices equal
  // to positions in the list.
  ScopedMonoManager manager({"OrvexEngine.dll", "", "NoSuchAssembly.dll", "BridgeScripts.dll"});
  EXPECT_NE(nullptr, manager.Get().GetAssemblyImage(0));
  EXPECT_EQ(nullptr, manager.Get().GetAssemblyImage(1));
  EXPECT_EQ(nullptr, manager.Get().GetAssemblyImage(2));
  EXPECT_NE(nullptr, manager.Get().GetAssemblyImage(3));
  EXPECT_EQ(3, manager.Get().GetAssemblyIndex(ScriptingClassGetImage(Class("Bridge.Tests", "Calls"))));
}

TEST(ScriptingManagerTest, LookUpsIgnoreTheAssemblyName) {
  ScopedMonoManager manager;
  // No such assembly is listed, and the class is still found in the core library.
  EXPECT_EQ(Class("System", "String"), FindScriptingClass("Nowhere.dll", "System", "String"));
  EXPECT_EQ(Class("Bridge.Tests", "Calls"), FindScriptingClass("OrvexEngine.dll", "Bridge.Tests", "Calls"));
  // Starts just before the look-ups that fail. The required and the optional ones use different
  // names, so each message can be traced to its call.
  LogCapture capture;
  EXPECT_EQ(nullptr, FindScriptingClass("OrvexEngine.dll", "OrvexEngine", "Missing"));
  EXPECT_EQ(nullptr, FindOptionalScriptingClass("OrvexEngine.dll", "OrvexEngine", "Missing2"));
  EXPECT_EQ(nullptr, FindScriptingMethod("OrvexEngine.dll", "Bridge.Tests", "Calls", "Nothing"));
  EXPECT_EQ(nullptr, FindOptionalScriptingMethod("OrvexEngine.dll", "Bridge.Tests", "Calls", "Nothing2"));
  // Exactly one message: the optional look-up stays silent. The text repeats the assembly name the
  // caller passed, even though the search did not depend on it.
  EXPECT_EQ((std::vector<std::string>{"Unable to find type [OrvexEngine.dll]OrvexEngine.Missing"}),
            MessagesStartingWith(capture, "Unable to find type"));
  EXPECT_EQ((std::vector<std::string>{"Unable to find method Nothing in [OrvexEngine.dll]Bridge.Tests.Calls"}),
            MessagesStartingWith(capture, "Unable to find method"));
}

TEST(ScriptingManagerTest, AnAssemblyNotListedIsNotSearched) {
  // Ignoring the assembly name does not widen the search beyond the manager's list. The class
  // exists, but naming its assembly outright does not help when the manager was not given that
  // assembly.
  ScopedMonoManager manager({"OrvexEngine.dll"});
  EXPECT_EQ(nullptr, FindOptionalScriptingClass("BridgeScripts.dll", "Bridge.Tests", "Calls"));
}

TEST(ScriptingManagerTest, ClassIDsMapToWrapperClassesAndBack) {
  ScopedMonoManager manager;
  ScriptingManager& scripting = manager.Get();
  struct Case {
    int classID;
    const char* managedName;
  };
  const Case cases[] = {
      {kClassIDGameObject, "GameObject"},
      {kClassIDTransform, "Transform"},
      {kClassIDBehaviour, "Behaviour"},
      // Engine classes without a managed class of their own take their nearest ancestor's.
      {kClassIDMonoManager, "Object"},
      {kClassIDPreloadData, "Object"},
      {kClassIDMeshFilter, "MeshFilter"},
      {kClassIDMeshRenderer, "MeshRenderer"},
      {kClassIDRectTransform, "RectTransform"},
      {kClassIDObject, "Object"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.classID);
    ScriptingClassPtr klass = scripting.ClassForClassID(c.classID);
    ASSERT_NE(nullptr, klass);
    EXPECT_STREQ(c.managedName, ScriptingClassGetName(klass));
  }
  // The way back is exact only for classes that have an ID of their own. MonoManager maps to
  // Object, for example, and Object maps to its own ID.
  EXPECT_EQ(kClassIDGameObject, scripting.ClassIDForClass(Class("OrvexEngine", "GameObject")));
  EXPECT_EQ(kClassIDMonoBehaviour, scripting.ClassIDForClass(Class("OrvexEngine", "MonoBehaviour")));
  // Three basic value types have fixed numbers of their own, far from the engine's class IDs.
  EXPECT_EQ(100000, scripting.ClassIDForClass(Class("System", "Int32")));
  EXPECT_EQ(100001, scripting.ClassIDForClass(Class("System", "Boolean")));
  EXPECT_EQ(100002, scripting.ClassIDForClass(Class("System", "Single")));
  EXPECT_EQ(-1, scripting.ClassIDForClass(Class("Bridge.Tests", "Calls")));
  EXPECT_EQ(-1, scripting.ClassIDForClass(nullptr));
  // -1, the answer for an unknown class, gives null when passed back in. So does 1048576, an ID
  // far out of range, which must not be used as an index.
  EXPECT_EQ(nullptr, scripting.ClassForClassID(-1));
  EXPECT_EQ(nullptr, scripting.ClassForClassID(1 << 20));
}

TEST(ScriptingManagerTest, TheCoreTableLogsExactlyTheEntriesNotDeclared) {
  // Opened before the manager, so that messages from making it are captured along with those from
  // filling the table.
  LogCapture capture;
  ScopedMonoManager manager;
  GetCoreScriptingClasses();
  // The engine assembly declares every required entry of the table.
  const std::vector<std::string> expected;
  std::vector<std::string> logged;
  // The shorter prefix covers both types and methods. The filter then leaves out look-ups in other
  // assemblies.
  for (const std::string& line : MessagesStartingWith(capture, "Unable to find "))
    if (line.find("[OrvexEngine.dll]") != std::string::npos) logged.push_back(line);
  // Comparing whole lists makes a failure print the names of the missing entries.
  EXPECT_EQ(expected, logged);
  const CoreScriptingClasses& core = GetCoreScriptingClasses();
  EXPECT_EQ(Class("OrvexEngine", "Object"), core.object);
  EXPECT_EQ(Class("OrvexEngine", "MonoBehaviour"), core.monoBehaviour);
  EXPECT_NE(nullptr, core.stackTraceUtility_ExtractStringFromExceptionInternal);
  EXPECT_EQ(Class("OrvexEngine", "Animator"), core.animator);  // optional, and declared
  EXPECT_EQ(Class("OrvexEngine", "Camera"), core.camera);
}

// The core library declares every class and method of the common record: the rebuild finds them all and
// logs nothing about the core library.
TEST(ScriptingManagerTest, TheCommonClassesAllComeFromTheCoreLibrary) {
  // Has to exist before the manager, or messages logged while the common classes are being found
  // would be missed.
  LogCapture capture;
  ScopedMonoManager manager;
  const CommonScriptingClasses& common = manager.Get().GetCommonClasses();
  struct Case {
    ScriptingClassPtr found;
    const char* namespaceName;
    const char* name;
  };
  const Case cases[] = {
      {common.systemObject, "System", "Object"},        {common.systemString, "System", "String"},
      {common.int32, "System", "Int32"},                {common.dateTime, "System", "DateTime"},
      {common.iEnumerator, "System.Collections", "IEnumerator"},
      {common.hashtable, "System.Collections", "Hashtable"},
      {common.arrayList, "System.Collections", "ArrayList"},
      {common.iList, "System.Collections", "IList"},
      {common.iDictionary, "System.Collections", "IDictionary"},
  };
  for (const Case& c : cases) {
    // Needed next to the comparison below, which would also pass if both look-ups gave null.
    EXPECT_NE(nullptr, c.found) << c.namespaceName << "." << c.name;
    EXPECT_EQ(Class(c.namespaceName, c.name), c.found) << c.namespaceName << "." << c.name;
  }
  EXPECT_NE(nullptr, common.iEnumeratorMoveNext);
  EXPECT_NE(nullptr, common.iEnumeratorGetCurrent);
  EXPECT_NE(nullptr, common.iDisposableDispose);
  // The assembly name stands in the middle of a message, which works because the helper searches
  // the whole entry.
  EXPECT_EQ(std::vector<std::string>{}, MessagesStartingWith(capture, "[mscorlib.dll]"));
}

void NeverRuns() { ADD_FAILURE() << "a callback past the 64th ran"; }
// Global because the callbacks are plain functions and cannot carry state.
int gRebuilds = 0;
void CountRebuild() { ++gRebuilds; }
void Nothing() {}

TEST(ScriptingManagerTest, TheSixtyFifthCallbackIsRefused) {
  ScopedMonoManager manager;
  gRebuilds = 0;
  // Class caches registered earlier in this program count towards the limit, so the test fills
  // only the places that are left.
  const int before = GetScriptingClassCacheCallbackCount();
  // The same pair is added again and again, and each time takes a place of its own. With 3
  // registered before, 61 calls reach 64, and one rebuild then runs CountRebuild 61 times.
  for (int i = before; i < 64; ++i) RegisterScriptingClassCacheCallbacks(&CountRebuild, &Nothing);
  LogCapture capture;
  RegisterScriptingClassCacheCallbacks(&NeverRuns, &Nothing);
  EXPECT_TRUE(capture.Contains("Callback registration failed. Increase kMaxCallback."));
  // The refused pair leaves the count alone. It needs no removal below, and the rebuild must not
  // reach it.
  EXPECT_EQ(64, GetScriptingClassCacheCallbackCount());
  manager.Get().RebuildClassCache();
  EXPECT_EQ(64 - before, gRebuilds);
  // The arrays outlive the test: later tests in this program register their own class caches.
  for (int i = before; i < 64; ++i) UnregisterScriptingClassCacheCallbacks(&CountRebuild, &Nothing);
  // Each removal takes away one registration of the pair and not all of them, so as many removals
  // as additions bring the count back.
  EXPECT_EQ(before, GetScriptingClassCacheCallbackCount());
}

}  // namespace
