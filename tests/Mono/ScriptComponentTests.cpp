// Script assets and their shared method caches, the script component's life cycle and per-frame calls,
// calls by name with their conversions, coroutines and the stored behaviour.
#include <gtest/gtest.h>
#include <malloc.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "BridgeTestSupport.h"
#include "Foundation/LogCapture.h"
#include "TravikApi.h"
#include "Runtime/Foundation/Concurrency/MainThreadMessageQueue.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/Bindings/ObjectBindings.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/TextAsset.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Serialize/StreamedBytes.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "ScriptComponentSupport.h"
#include "Serialize/SerializeTestSupport.h"

using namespace bridge_test;

namespace {

// Counts whole-string matches: "CollisionObject.OnCollisionEnter with null" does not count as
// "CollisionObject.OnCollisionEnter".
int Count(const std::vector<std::string>& calls, const std::string& call) {
  int n = 0;
  for (const std::string& c : calls) n += c == call;
  return n;
}

// Counts the entries that contain the text, not its occurrences: an entry that holds it twice adds
// one.
int CountInLog(const LogCapture& capture, const std::string& text) {
  int n = 0;
  for (const LogCapture::Entry& entry : capture.Entries()) n += entry.text.find(text) != std::string::npos;
  return n;
}

// The caller gets a reference of its own and has to give it back with Release, or the
// registry-size checks of other tests no longer start from a settled count.
MonoScriptCache* Acquire(const char* className, Object* context = nullptr) {
  return AcquireScriptCache(Class("Bridge.Scripts", className), false, context);
}

// Message entries follow the fixed ones in the method table, so index 0 lands on
// kScriptMethodFirstMessage itself. The identifier must have been indexed first, which
// EnsureMessagesIndexed sees to.
int MessageEntry(const MessageIdentifier& message) { return kScriptMethodFirstMessage + message.messageIndex; }

// Method tables: which entries each shape fills, and the script error it logs (empty for none).
struct TableCase {
  const char* className;
  std::vector<int> filled;
  std::vector<int> empty;
  const char* error;
};

// Builds the table of one class per case and checks both sides of the rule: a method of the right
// shape fills its entry, and one of the wrong shape leaves it empty and is reported in the log.
TEST(ScriptCacheTest, MethodTablesKeepTheMethodsOfTheRightShapeAndReportTheOthers) {
  ScopedMonoManager manager;
  EnsureMessagesIndexed();
  // A negative index would make MessageEntry point into the fixed entries, and the collision cases
  // would then check the wrong method.
  ASSERT_GE(Messages::kOnCollisionEnter.messageIndex, 0);
  const int collisionEnter = MessageEntry(Messages::kOnCollisionEnter);
  // A void Start fills the plain and the coroutine entry, an iterator Start the coroutine entry
  // alone. StaticUpdate is the quiet case: its entry stays empty and no error is logged.
  const TableCase cases[] = {
      {"OnlyStart", {kScriptMethodStart, kScriptMethodCoroutineStart}, {kScriptMethodUpdate}, ""},
      {"StartAsCoroutine", {kScriptMethodCoroutineStart}, {kScriptMethodStart}, ""},
      {"UpdateAsCoroutine", {}, {kScriptMethodUpdate}, "Script error (UpdateAsCoroutine): Update() can not be a coroutine."},
      {"UpdateWithParameter", {}, {kScriptMethodUpdate}, "Script error (UpdateWithParameter): Update() can not take parameters."},
      {"RenderImageOne", {}, {kScriptMethodRenderImage},
       "Script error (RenderImageOne): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be ignored."},
      {"RenderImageBase", {kScriptMethodRenderImage}, {}, ""},
      {"RenderImageInt", {}, {kScriptMethodRenderImage},
       "Script error(RenderImageInt): OnRenderImage.\nThe function parameters have to be of type: RenderTexture and "
       "RenderTexture.\nThe function will be ignored."},
      {"CollisionInt", {}, {collisionEnter},
       "Script error: OnCollisionEnter\nThis message parameter has to be of type: \nThe message will be ignored."},
      {"CollisionObject", {collisionEnter}, {}, ""},
      {"NegatingFilter", {kScriptMethodAudioFilterRead}, {}, ""},
      {"MisshapenFilter", {}, {kScriptMethodAudioFilterRead},
       "Script error (MisshapenFilter): OnAudioFilterRead.\nThe function must have exactly 2 parameters.\nThe function "
       "will be ignored."},
      {"StaticUpdate", {}, {kScriptMethodUpdate}, ""},
      {"Lifecycle",
       {kScriptMethodUpdate, kScriptMethodLateUpdate, kScriptMethodFixedUpdate, kScriptMethodAwake, kScriptMethodOnEnable,
        kScriptMethodOnDisable, kScriptMethodOnDestroy, kScriptMethodStart, kScriptMethodCoroutineStart},
       {kScriptMethodMain, kScriptMethodGUI},
       ""},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.className);
    // Made before Acquire, because the shape errors are logged while the table is built. A new
    // capture for each case keeps one class's errors out of the next one's count.
    LogCapture capture;
    MonoScriptCache* cache = Acquire(c.className);
    ASSERT_EQ(kScriptTypeMonoBehaviour, cache->GetScriptType());
    for (int index : c.filled) EXPECT_NE(nullptr, cache->GetMethod(index)) << index;
    for (int index : c.empty) EXPECT_EQ(nullptr, cache->GetMethod(index)) << index;
    // An expected error must be logged exactly once; where none is expected, any entry with
    // "Script error" fails the case.
    if (*c.error != '\0') {
      EXPECT_EQ(1, CountInLog(capture, c.error)) << capture.All();
    } else {
      EXPECT_EQ(0, CountInLog(capture, "Script error")) << capture.All();
    }
    cache->Release();
  }
}

// Two checks on one table each. The Update found for the derived class must be declared by that
// class, and a second user of a class must get the existing record, so that its shape error is not
// logged again.
TEST(ScriptCacheTest, TheMostDerivedMethodWinsAndErrorsAreLoggedOncePerClass) {
  ScopedMonoManager manager;
  MonoScriptCache* derived = Acquire("PublicUpdateDerived");
  ASSERT_NE(nullptr, derived->GetMethod(kScriptMethodUpdate));
  EXPECT_STREQ("PublicUpdateDerived", ScriptingClassGetName(ScriptingMethodGetClass(derived->GetMethod(kScriptMethodUpdate))));
  derived->Release();

  // The capture covers both calls to Acquire: a rebuild for the second user would raise the count
  // below to 2.
  LogCapture capture;
  MonoScriptCache* first = Acquire("UpdateAsCoroutine");
  MonoScriptCache* second = Acquire("UpdateAsCoroutine");
  EXPECT_EQ(first, second);
  EXPECT_EQ(3, first->GetRefCount());  // two users and the registry
  EXPECT_EQ(1, CountInLog(capture, "Update() can not be a coroutine."));
  second->Release();
  first->Release();
}

// Even an unusable class, or none at all, gets a record that must be released. Its type says what
// is wrong, and its method list stays empty.
TEST(ScriptCacheTest, UnusableClassesGetTheirTypeAndNoTable) {
  ScopedMonoManager manager;
  struct Case {
    ScriptingClassPtr klass;
    int32_t type;
    const char* message;
  } cases[] = {
      {Class("Bridge.Scripts", "AbstractScript"), kScriptTypeAbstract,
       "The class named 'X' is abstract. The script class can't be abstract!"},
      {Class("Bridge.Scripts", "NotAScript"), kScriptTypeNotDerived,
       "The class named 'X' is not derived from MonoBehaviour or ScriptableObject!"},
      {nullptr, kScriptTypeClassNotFound, "The referenced script on this Behaviour is missing!"},
      {Class("Bridge.Scripts", "Data"), kScriptTypeScriptableObject, ""},
  };
  for (const Case& c : cases) {
    MonoScriptCache* cache = AcquireScriptCache(c.klass, false, nullptr);
    EXPECT_EQ(c.type, cache->GetScriptType());
    // Holds in both directions: Data is a valid ScriptableObject and must have methods, while the
    // abstract, foreign and missing classes must have none.
    EXPECT_EQ(IsValidScriptType(c.type), !cache->GetMethods().empty());
    EXPECT_EQ(c.message, GetScriptTypeErrorMessage(c.type, "X"));
    cache->Release();
  }
  // An empty class name is shown as 'Unknown' in the message.
  EXPECT_EQ("The class named 'Unknown' is abstract. The script class can't be abstract!",
            GetScriptTypeErrorMessage(kScriptTypeAbstract, ""));
  // With no class to take names from, the record's key is the fixed text "ClassNotFound".
  MonoScriptCache* missing = AcquireScriptCache(nullptr, false, nullptr);
  EXPECT_EQ("ClassNotFound", missing->GetKey());
  missing->Release();
}

// The registry must tell classes apart by more than the hash of their keys. The test takes two
// classes with equal hashes, checks that each has its own record and methods, and checks that a
// later lookup finds the right one again.
TEST(ScriptCacheTest, ClassesWhoseKeysHashAlikeKeepCachesOfTheirOwn) {
  ScopedMonoManager manager;
  // The key includes the assembly name, so which pair collides depends on the name this runtime
  // gives the assembly. Two pairs are listed for that reason.
  const char* const pairs[2][2] = {{"Twin083543", "Twin149029"}, {"Twin007500", "Twin084146"}};
  int colliding = 0;
  for (const auto& pair : pairs) {
    ScriptingClassPtr a = Class("Bridge.Collide", pair[0]);
    ScriptingClassPtr b = Class("Bridge.Collide", pair[1]);
    const EngineString keyA = MakeScriptCacheKey(a);
    const EngineString keyB = MakeScriptCacheKey(b);
    // A pair whose hashes differ proves nothing here and is passed over; the count after the loop
    // makes sure that one pair was really tested.
    if (HashScriptCacheKey(keyA) != HashScriptCacheKey(keyB)) continue;
    ++colliding;
    MonoScriptCache* cacheA = AcquireScriptCache(a, false, nullptr);
    MonoScriptCache* cacheB = AcquireScriptCache(b, false, nullptr);
    // Shared, B's instances would run A's Update.
    EXPECT_NE(cacheA, cacheB);
    // If both lookups gave the same record, the left class is compared with nullptr and the check
    // fails.
    EXPECT_EQ(a, cacheB == cacheA ? nullptr : cacheA->GetClass());
    EXPECT_EQ(b, cacheB->GetClass());
    // In each pair the first class has only Update and the second only LateUpdate, so the tables
    // themselves show whose methods a record holds.
    EXPECT_NE(nullptr, cacheA->GetMethod(kScriptMethodUpdate));
    EXPECT_EQ(nullptr, cacheB->GetMethod(kScriptMethodUpdate));
    EXPECT_NE(nullptr, cacheB->GetMethod(kScriptMethodLateUpdate));
    // The repeated lookup has to pass over A's record, which has the same hash, and come back with
    // B's.
    MonoScriptCache* again = AcquireScriptCache(b, false, nullptr);
    EXPECT_EQ(cacheB, again);
    again->Release();
    cacheB->Release();
    cacheA->Release();
  }
  // Fails when neither pair collides, since the loop would then have checked nothing, and prints a
  // real key so that new pairs can be searched for.
  EXPECT_EQ(1, colliding) << "one of the pairs collides for this runtime's assembly name: "
                          << MakeScriptCacheKey(Class("Bridge.Collide", "Twin083543")).c_str();
}

// The registry's own reference must not keep a record alive: one user raises the size by one, and
// that user's Release brings it back.
TEST(ScriptCacheTest, TheKeyNamesAssemblyNamespaceAndClassAndTheLastUserLetsTheRecordGo) {
  ScopedMonoManager manager;
  const int before = GetScriptCacheRegistrySize();
  MonoScriptCache* cache = Acquire("Lifecycle");
  const std::string key = cache->GetKey().c_str();
  // The assembly part depends on the runtime, so the comparison begins at the first colon and
  // covers only the namespace and the class.
  EXPECT_EQ(":Bridge.Scripts:Lifecycle", key.substr(key.find(':')));
  EXPECT_EQ(before + 1, GetScriptCacheRegistrySize());
  cache->Release();
  EXPECT_EQ(before, GetScriptCacheRegistrySize());
}

// Checks that an asset finds its class by name and that both lookups, by class and by class name,
// lead back to the same asset.
TEST(ScriptCacheTest, ScriptAssetsRebuildTheirClassFromTheThreeNames) {
  ScriptWorld world;
  MonoScript& script = world.Script("Bridge.Scripts", "Lifecycle");
  EXPECT_EQ(Class("Bridge.Scripts", "Lifecycle"), script.GetClass());
  EXPECT_EQ("Bridge.Scripts.Lifecycle", script.GetFullClassName());
  EXPECT_EQ("Lifecycle", script.GetScriptClassName());
  EXPECT_EQ(&script, FindMonoScriptForClass(Class("Bridge.Scripts", "Lifecycle")));
  EXPECT_EQ(&script, FindMonoScriptByClassName("Lifecycle"));
  // A name that no class has must leave the asset without a class and with the not-found type
  // after Rebuild, rather than with the class it had before.
  script.m_ClassName = "NoSuchClass";
  script.Rebuild();
  EXPECT_EQ(nullptr, script.GetClass());
  EXPECT_EQ(kScriptTypeClassNotFound, script.GetScriptType());
}

// Text assets.

TEST(TextAssetTest, TheTextKeepsZeroBytesAndIsStoredAsTwoPaddedStrings) {
  TextAsset* text = static_cast<TextAsset*>(ProduceObject(kClassIDTextAsset, 0, kMemBaseObject, CreationMode::Register));
  ASSERT_NE(nullptr, text);
  // The length is given because the literal contains zero bytes; without it the view would end
  // after the "A".
  text->SetScriptText(EngineString(std::string_view("A\0B\0C", 5)));
  text->SetPathName("p");
  EXPECT_EQ(5u, text->GetScript().size());
  // A plain text asset has no script class, and the answer is an empty string.
  EXPECT_EQ("", text->GetScriptClassName());
  const std::vector<uint8_t> bytes = ObjectStreamedBytes(*text);
  // Name (4 + 0), script (4 + 5 + 3 padding), path (4 + 1 + 3 padding).
  ASSERT_EQ(24u, bytes.size());
  // Bytes 4 to 7 hold the script length and 8 to 12 its text. Bytes 13 to 15 are padding, and the
  // path's length begins at 16.
  EXPECT_EQ(5, bytes[4]);
  EXPECT_EQ(0, bytes[13]);
  EXPECT_EQ(0, bytes[15]);
  EXPECT_EQ(1, bytes[16]);
  TextAsset* back = static_cast<TextAsset*>(ProduceObject(kClassIDTextAsset, 0, kMemBaseObject, CreationMode::Register));
  serialize_test::BufferBlocks blocks(bytes, 4096);
  StreamedReader reader(0, kMemBaseObject);
  // Reading the same bytes into a second asset shows that the zero bytes and the padding survive
  // both directions.
  reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
  back->VirtualTransfer(reader);
  reader.GetCachedReader().End();
  EXPECT_EQ(text->GetScript(), back->GetScript());
  EXPECT_EQ("p", back->GetPathName());
  // Both assets were produced directly, without a ScriptWorld to clean up after them.
  DestroySingleObject(back);
  DestroySingleObject(text);
}

// The life cycle.

TEST(ScriptLifecycleTest, AwakeAndOnEnableAtActivationStartBeforeTheFirstFrameThenThePerFrameCalls) {
  ScriptWorld world;
  GameObject& gameObject = world.Object("g");
  MonoBehaviour& behaviour = world.Attach(gameObject, world.Script("Bridge.Scripts", "Lifecycle"));
  // Attaching a script to an inactive game object calls nothing, which is why the test can set
  // everything up before Activate.
  EXPECT_TRUE(g_ScriptCalls.empty());
  gameObject.Activate();
  EXPECT_EQ((std::vector<std::string>{"Lifecycle.Awake", "Lifecycle.OnEnable"}), g_ScriptCalls);
  // Start is not called by Activate. It comes once, in the first frame and ahead of FixedUpdate,
  // and the second frame has only the three per-frame calls.
  world.RunFrame();
  world.RunFrame();
  EXPECT_EQ((std::vector<std::string>{"Lifecycle.Awake", "Lifecycle.OnEnable", "Lifecycle.Start", "Lifecycle.FixedUpdate",
                                      "Lifecycle.Update", "Lifecycle.LateUpdate", "Lifecycle.FixedUpdate",
                                      "Lifecycle.Update", "Lifecycle.LateUpdate"}),
            g_ScriptCalls);

  // Disabling and enabling again: OnDisable and OnEnable, never Awake or Start again.
  g_ScriptCalls.clear();
  // The frame run while disabled must add nothing: the expected list has one set of per-frame
  // calls for two frames.
  behaviour.SetEnabled(false);
  world.RunFrame();
  behaviour.SetEnabled(true);
  world.RunFrame();
  EXPECT_EQ((std::vector<std::string>{"Lifecycle.OnDisable", "Lifecycle.OnEnable", "Lifecycle.FixedUpdate",
                                      "Lifecycle.Update", "Lifecycle.LateUpdate"}),
            g_ScriptCalls);

  g_ScriptCalls.clear();
  // Destroying an enabled behaviour disables it first, so OnDisable comes before OnDestroy.
  DestroyObjectImmediate(&behaviour, false);
  EXPECT_EQ((std::vector<std::string>{"Lifecycle.OnDisable", "Lifecycle.OnDestroy"}), g_ScriptCalls);
  world.RunFrame();
  // Still the two entries from the destruction: the destroyed behaviour has left every update
  // list.
  EXPECT_EQ(2u, g_ScriptCalls.size());
}

// The scripts are attached in the order 100, 0, -100 and must run as -100, 0, 100, so attachment
// order cannot pass for execution order. OnlyStart has no per-frame method and appears once, in
// the first frame.
TEST(ScriptLifecycleTest, UpdateRunsInExecutionOrderAndAStartOnlyScriptJoinsNoList) {
  ScriptWorld world;
  GameObject& gameObject = world.Object("g");
  world.Attach(gameObject, world.Script("Bridge.Collide", "Twin083543", 100));
  world.Attach(gameObject, world.Script("Bridge.Scripts", "Hooked", 0));
  world.Attach(gameObject, world.Script("Bridge.Collide", "Twin007500", -100));
  MonoBehaviour& onlyStart = world.Attach(gameObject, world.Script("Bridge.Scripts", "OnlyStart"));
  gameObject.Activate();
  // Activation has already happened, yet Start waits for the first frame.
  EXPECT_FALSE(onlyStart.IsStartCalled());
  world.RunFrame();
  world.RunFrame();
  EXPECT_EQ((std::vector<std::string>{"OnlyStart.Start", "Twin007500.Update", "Hooked.Update", "Twin083543.Update",
                                      "Twin007500.Update", "Hooked.Update", "Twin083543.Update"}),
            g_ScriptCalls);
}

// The update lists keep what a started behaviour's call reads beside it: taking the behaviour off its game
// object must reach them, whether it then joins another or its old one goes away.
TEST(ScriptLifecycleTest, ABehaviourTakenOffItsGameObjectIsUpdatedThroughWhereItIsNow) {
  struct Case {
    const char* name;
    bool moveToOther;  // else left detached while its old game object is destroyed
    int updatesAfter;
  };
  for (const Case& c : {Case{"moved, then the old game object deactivated", true, 1},
                        Case{"detached, then the old game object destroyed", false, 0}}) {
    SCOPED_TRACE(c.name);
    ScriptWorld world;
    GameObject& first = world.Object("first");
    GameObject& second = world.Object("second");
    MonoBehaviour& behaviour = world.Attach(first, world.Script("Bridge.Scripts", "Hooked"));
    first.Activate();
    second.Activate();
    // The behaviour must be started and in the update list before it is moved; otherwise nothing
    // stored in the list could be out of date.
    world.RunFrame();
    ASSERT_EQ(1, Count(g_ScriptCalls, "Hooked.Update"));
    g_ScriptCalls.clear();

    first.RemoveComponentAtIndex(first.GetComponentIndex(&behaviour));
    if (c.moveToOther) {
      second.AddComponentInternal(&behaviour);
      // The behaviour now belongs to the second game object, so deactivating the first must not
      // stop its updates.
      first.Deactivate(0);
    } else {
      // The behaviour was taken off before this, so it outlives its old game object. It then
      // belongs to none and must not be updated.
      DestroyGameObjectHierarchy(first);
    }
    world.RunFrame();
    EXPECT_EQ(c.updatesAfter, Count(g_ScriptCalls, "Hooked.Update"));
    // A detached behaviour is neither noted by the world nor destroyed with a game object, so the
    // test destroys it.
    if (!c.moveToOther) DestroyObjectImmediate(&behaviour, true);
  }
}

// The update pass calls a run of started behaviours straight from their slots; what one Update does to
// the list must still be seen by the rest of the run: a later member taken out is not called, and a
// nested pass that adds members (and so moves the list's array) leaves the run going on where it was.
TEST(ScriptLifecycleTest, AnUpdateThatChangesTheListIsSeenByTheRestOfThePass) {
  // All three members have the same execution order and run as attached: the hooked one, then
  // Lifecycle, then the twin. The hook changes the list from inside the first call, and the counts
  // show what the others received.
  enum Change { kDisableLater, kDestroyLater, kNestedPassAddingMembers };
  struct Case {
    const char* name;
    Change change;
    int laterUpdates;     // of the member after the hooked one, this frame
    int lastUpdates;      // of the member after that
  };
  for (const Case& c : {Case{"a later member disabled", kDisableLater, 0, 1},
                        Case{"a later member destroyed", kDestroyLater, 0, 1},
                        Case{"a nested pass adding members", kNestedPassAddingMembers, 2, 2}}) {
    SCOPED_TRACE(c.name);
    ScriptWorld world;
    GameObject& gameObject = world.Object("g");
    world.Attach(gameObject, world.Script("Bridge.Scripts", "Hooked"));
    // The hook is a lambda without captures, so what it needs is reached through statics, which
    // are set again for each case.
    static MonoBehaviour* later;
    static ScriptWorld* where;
    static GameObject* other;
    static Change change;
    later = &world.Attach(gameObject, world.Script("Bridge.Scripts", "Lifecycle"));
    world.Attach(gameObject, world.Script("Bridge.Collide", "Twin083543"));
    other = &world.Object("other");
    where = &world;
    change = c.change;
    gameObject.Activate();
    other->Activate();
    world.RunFrame();  // every member started: the next pass calls them from their slots
    g_ScriptCalls.clear();
    g_UpdateHook = [](void*) {
      // Cleared first, because the nested pass calls Hooked.Update again and would otherwise run
      // the hook once more and nest without end.
      g_UpdateHook = nullptr;
      if (change == kDisableLater) {
        later->SetEnabled(false);
      } else if (change == kDestroyLater) {
        DestroyObjectImmediate(later, true);
      } else {
        // Eight more members on another active game object make the list grow while the outer pass
        // is still walking it.
        for (int i = 0; i < 8; ++i) where->Attach(*other, where->Script("Bridge.Scripts", "EmptyUpdate"));
        // The nested pass calls Hooked, Lifecycle and the twin once each. The outer pass then goes
        // on with Lifecycle and the twin, so each of the three ends at 2.
        GetBehaviourManager().Update();
      }
    };
    // Only the update pass is run, not a whole frame, so every counted call comes from this pass
    // or from the one nested in it.
    GetBehaviourManager().Update();
    EXPECT_EQ(c.laterUpdates, Count(g_ScriptCalls, "Lifecycle.Update"));
    EXPECT_EQ(c.lastUpdates, Count(g_ScriptCalls, "Twin083543.Update"));
    EXPECT_EQ(c.change == kNestedPassAddingMembers ? 2 : 1, Count(g_ScriptCalls, "Hooked.Update"));
  }
}

// The two exceptions have different effects: one in Awake disables the behaviour during
// activation, while one in Update ends that call only, and the behaviour goes on with LateUpdate
// and the next frame.
TEST(ScriptLifecycleTest, AThrowingAwakeDisablesTheBehaviourAndAThrowingUpdateIsLoggedEveryFrame) {
  ScriptWorld world;
  ExceptionLog exceptions;
  GameObject& gameObject = world.Object("g");
  MonoBehaviour& awake = world.Attach(gameObject, world.Script("Bridge.Scripts", "ThrowingAwake"));
  MonoBehaviour& update = world.Attach(gameObject, world.Script("Bridge.Scripts", "ThrowingUpdate"));
  gameObject.Activate();
  EXPECT_FALSE(awake.GetEnabled());
  // OnEnable never ran, but OnDisable is still called once when the failed Awake disables the
  // behaviour.
  EXPECT_EQ(0, Count(g_ScriptCalls, "ThrowingAwake.OnEnable"));
  EXPECT_EQ(1, Count(g_ScriptCalls, "ThrowingAwake.OnDisable"));
  for (int i = 0; i < 3; ++i) world.RunFrame();
  EXPECT_EQ(3, Count(g_ScriptCalls, "ThrowingUpdate.Update"));
  EXPECT_EQ(3, Count(g_ScriptCalls, "ThrowingUpdate.LateUpdate"));
  // One exception from Awake and one from each of three updates make four.
  ASSERT_EQ(4u, exceptions.Entries().size());
  EXPECT_NE(std::string::npos, exceptions.Entries()[0].message.find("awake failed"));
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_NE(std::string::npos, exceptions.Entries()[i].message.find("update failed"));
    // Each logged exception carries the instance ID of the behaviour that threw it, here the
    // updating one.
    EXPECT_EQ(update.GetInstanceID(), exceptions.Entries()[i].contextInstanceID);
  }
}

// Puts two behaviours on one game object, one disabled and one whose class cannot be found. The
// single expected entry is the disabled one's Awake; the other has no instance to call.
TEST(ScriptLifecycleTest, ADisabledBehaviourGetsOnlyAwakeAndAMissingScriptIsReported) {
  ScriptWorld world;
  LogCapture capture;
  GameObject& gameObject = world.Object("Holder");
  MonoBehaviour& disabled = world.Attach(gameObject, world.Script("Bridge.Scripts", "Lifecycle"));
  disabled.SetEnabled(false);
  MonoScript& gone = world.Script("Bridge.Scripts", "Lifecycle");
  // Changing the stored name and rebuilding makes an asset whose class is missing, without needing
  // a broken file.
  gone.m_ClassName = "Vanished";
  gone.Rebuild();
  MonoBehaviour& missing = world.Attach(gameObject, gone);
  gameObject.Activate();
  world.RunFrame();
  EXPECT_EQ((std::vector<std::string>{"Lifecycle.Awake"}), g_ScriptCalls);
  EXPECT_EQ(nullptr, missing.GetInstance());
  EXPECT_TRUE(capture.Contains("The referenced script on this Behaviour (Game Object 'Holder') is missing!")) << capture.All();
}

// A script object has no game object to activate, so Awake and OnEnable run during creation, and
// OnDisable and OnDestroy during destruction.
TEST(ScriptLifecycleTest, ScriptObjectsAreWokenAtCreationAndToldAtDestruction) {
  ScriptWorld world;
  // Creation by name goes through the script assets, so one must exist for Data. The asset for
  // Lifecycle serves the refusal at the end.
  world.Script("Bridge.Scripts", "Data");
  world.Script("Bridge.Scripts", "Lifecycle");
  ScriptingObjectPtr data = CreateScriptableObjectByName("Data");
  ASSERT_NE(nullptr, data);
  EXPECT_EQ((std::vector<std::string>{"Data.Awake", "Data.OnEnable"}), g_ScriptCalls);
  auto* native = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(data));
  native->SetName("settings");
  EXPECT_STREQ("settings", native->GetName());
  DestroyObjectImmediate(native, false);
  EXPECT_EQ((std::vector<std::string>{"Data.Awake", "Data.OnEnable", "Data.OnDisable", "Data.OnDestroy"}), g_ScriptCalls);
  // The managed object outlives its native one, and its native pointer must be cleared so that it
  // cannot lead to the destroyed behaviour.
  EXPECT_EQ(nullptr, ScriptingObjectGetCachedPtr(data));

  LogCapture capture;
  // Two refusals with different messages: no script has this name, while the next name exists but
  // its class is not a ScriptableObject. Both return null.
  EXPECT_EQ(nullptr, CreateScriptableObjectByName("Nobody"));
  EXPECT_TRUE(capture.Contains("Instance of Nobody couldn't be created because there is no script with that name."))
      << capture.All();
  EXPECT_EQ(nullptr, CreateScriptableObjectByName("Lifecycle"));
  EXPECT_TRUE(capture.Contains(
      "Instance of Lifecycle couldn't be created. The the script class needs to derive from ScriptableObject."));
}

TEST(ScriptLifecycleTest, AScriptObjectMadeWithNewIsWarnedAboutAndStillWorks) {
  ScriptWorld world;
  LogCapture capture;
  ScriptingObjectPtr made = ScriptingObjectNew(Class("Bridge.Scripts", "Data"));
  // The object was only allocated until now; running its constructor is what logs the warning and
  // gives it a native side.
  ScriptingRuntimeObjectInitLogException(made);
  EXPECT_TRUE(capture.Contains(
      "Bridge.Scripts.Data must be instantiated using the ScriptableObject.CreateInstance method instead of new Data."))
      << capture.All();
  auto* native = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(made));
  ASSERT_NE(nullptr, native);
  // Native and managed side must point at each other, so the constructor has joined this very
  // object instead of making a second one.
  EXPECT_EQ(made, native->GetInstance());
  EXPECT_EQ(1, Count(g_ScriptCalls, "Data.Awake"));
  // The world does not know this object, so the test destroys it.
  DestroyObjectImmediate(native, false);
}

TEST(ScriptLifecycleTest, AComponentIsNamedAfterItsGameObjectAndStoresItsScriptReference) {
  ScriptWorld world;
  GameObject& gameObject = world.Object("Named");
  MonoScript& script = world.Script("Bridge.Scripts", "Lifecycle");
  MonoBehaviour& behaviour = world.Attach(gameObject, script);
  // A component has no name of its own to change here: SetName renames the game object, and
  // GetName reads the name from it.
  behaviour.SetName("Renamed");
  EXPECT_STREQ("Renamed", gameObject.GetName());
  EXPECT_STREQ("Renamed", behaviour.GetName());

  // The stored form: game object, enabled byte (aligned), the script reference, the name.
  const std::vector<uint8_t> bytes = ObjectStreamedBytes(behaviour);
  // That is 32 bytes. The last four are the length of an empty name: "Renamed" belongs to the game
  // object and is not stored with the component.
  ASSERT_EQ(4u + 8u + 4u + 4u + 8u + 4u, bytes.size());
  auto* back = static_cast<MonoBehaviour*>(ProduceObject(kClassIDMonoBehaviour, 0, kMemBaseObject, CreationMode::Register));
  serialize_test::BufferBlocks blocks(bytes, 4096);
  StreamedReader reader(0, kMemBaseObject);
  reader.GetCachedReader().InitRead(blocks.Cache(), 0, bytes.size());
  back->VirtualTransfer(reader);
  reader.GetCachedReader().End();
  // Reading the reference bound the script: the instance exists before fields would be read.
  EXPECT_EQ(script.GetInstanceID(), back->GetScript().GetInstanceID());
  EXPECT_NE(nullptr, back->GetInstance());
  EXPECT_EQ(Class("Bridge.Scripts", "Lifecycle"), back->GetClass());
  DestroySingleObject(back);
}

// Calls by name.

TEST(ScriptMessagesTest, OneArgumentIsConvertedToTheParameterOrPassedByReflection) {
  // Each case passes one argument to a method found by name and checks the recorded text and the
  // log. A wrong number of arguments is logged without an exception; a wrong type is refused by
  // the managed side with one.
  ScriptWorld world;
  GameObject& gameObject = world.Object("g");
  MonoBehaviour& receiver = world.Attach(gameObject, world.Script("Bridge.Scripts", "Receiver"));
  ScriptingManager& scripting = GetScriptingManager();
  const CommonScriptingClasses& common = scripting.GetCommonClasses();
  // The box gets only an address, so the C++ type of value must have the layout of klass: 2.7f
  // goes with floatSingle and 2.7 with floatDouble.
  auto box = [](ScriptingClassPtr klass, auto value) { return ScriptingValueBox(klass, &value); };
  struct Case {
    const char* method;
    ScriptingObjectPtr argument;
    const char* call;   // recorded by the method; empty when it is not called
    const char* error;  // logged; empty for none
  } cases[] = {
      {"TakeInt", box(common.floatSingle, 2.7f), "TakeInt 2", ""},
      {"TakeInt", box(common.floatSingle, -2.7f), "TakeInt -2", ""},
      {"TakeInt", box(common.floatDouble, -2.7), "TakeInt -2", ""},
      {"TakeInt", box(common.int32, 7), "TakeInt 7", ""},
      {"TakeDouble", box(common.int32, 123456789), "TakeDouble 123456789", ""},
      {"TakeDouble", box(common.floatSingle, 0.5f), "TakeDouble 0.5", ""},
      {"TakeFloat", box(common.floatDouble, 0.25), "TakeFloat 0.25", ""},
      {"TakeNone", box(common.int32, 1), "TakeNone", ""},
      {"TakeObject", box(common.int32, 1), "TakeObject Int32", ""},
      {"TakeInt", nullptr, "",
       "Failed to call function TakeInt of class Receiver\nCalling function TakeInt with no parameters but the function requires 1."},
      {"TakeTwo", box(common.int32, 1), "",
       "Failed to call function TakeTwo of class Receiver\nCalling function TakeTwo with 1 parameter but the function requires 2."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    g_ScriptCalls.clear();
    LogCapture capture;
    ScriptingExceptionPtr exception = nullptr;
    InvokeMethodWithArgument(receiver, receiver.FindMethod(c.method), c.argument, &exception);
    // Also holds for the refused calls: a mismatch in the number of parameters ends up in the log
    // and not in the exception.
    EXPECT_EQ(nullptr, exception);
    if (*c.call != '\0') {
      EXPECT_EQ(std::vector<std::string>{c.call}, g_ScriptCalls);
    } else {
      EXPECT_TRUE(g_ScriptCalls.empty());
    }
    if (*c.error != '\0') {
      EXPECT_TRUE(capture.Contains(c.error)) << capture.All();
    }
  }

  // A string for an int: the reflection call refuses it in managed code.
  g_ScriptCalls.clear();
  ScriptingExceptionPtr exception = nullptr;
  // No conversion from string to int is tried, although "3" could be read as one, and the method
  // must not run.
  InvokeMethodWithArgument(receiver, receiver.FindMethod("TakeInt"), reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew("3")),
                           &exception);
  ASSERT_NE(nullptr, exception);
  EXPECT_EQ("System.ArgumentException", ClassNameOf(reinterpret_cast<ScriptingObjectPtr>(exception)));
  EXPECT_TRUE(g_ScriptCalls.empty());
}

// Delivers a message straight to the behaviour and checks that a message without a matching method
// is reported as not deliverable.
TEST(ScriptMessagesTest, MessagesReachTheScriptsMethodAndTheMaskNamesTheGroups) {
  ScriptWorld world;
  GameObject& gameObject = world.Object("g");
  MonoBehaviour& receiver = world.Attach(gameObject, world.Script("Bridge.Scripts", "CollisionObject"));
  gameObject.Activate();
  // Two bits are set, and the script has two message methods, OnCollisionEnter and OnTriggerStay.
  EXPECT_EQ(0x202u, receiver.GetSupportedMessages());
  MessageData data;
  data.type = kMessageParamCollision;
  MonoBehaviour::DeliverMessage(&receiver, Messages::kOnCollisionEnter.messageIndex, &data);
  EXPECT_EQ(1, Count(g_ScriptCalls, "CollisionObject.OnCollisionEnter"));
  EXPECT_TRUE(MonoBehaviour::CanDeliverMessage(&receiver, Messages::kOnCollisionEnter.messageIndex, &data));
  // The script has no OnCollisionExit.
  EXPECT_FALSE(MonoBehaviour::CanDeliverMessage(&receiver, Messages::kOnCollisionExit.messageIndex, &data));
}

// A 3D collision message carries the managed Collision the physics module makes of the step's record;
// without the module, or without a record, the script gets null.
TEST(ScriptMessagesTest, ACollisionMessageCarriesThePhysicsModulesValue) {
  ScriptWorld world;
  GameObject& gameObject = world.Object("g");
  MonoBehaviour& receiver = world.Attach(gameObject, world.Script("Bridge.Scripts", "CollisionObject"));
  gameObject.Activate();
  // The record's contents do not matter here; the cases only differ in whether there is one and
  // whether the module can turn it into a Collision.
  PhysicsContactRecord record;
  struct Case {
    bool module;
    const void* record;
    const char* heard;
  };
  const Case cases[] = {
      {true, &record, "CollisionObject.OnCollisionEnter with Collision"},
      {true, nullptr, "CollisionObject.OnCollisionEnter with null"},
      {false, &record, "CollisionObject.OnCollisionEnter with null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heard);
    // Started and cleaned up within each case, so the last case really runs without the module
    // after two that had it.
    if (c.module) InitializePhysicsModule(nullptr);
    g_ScriptCalls.clear();
    MessageData data = MessageData::Pointer(kMessageParamCollision, const_cast<void*>(c.record));
    MonoBehaviour::DeliverMessage(&receiver, Messages::kOnCollisionEnter.messageIndex, &data);
    // Matches the entry that names the argument. The body also records the plain method name,
    // which this exact comparison leaves out.
    EXPECT_EQ(1, Count(g_ScriptCalls, c.heard));
    if (c.module) CleanupPhysicsModule(nullptr);
  }
}

// Coroutines.

struct YieldCase {
  int kind;
  std::vector<std::string> steps;  // "kind step pass frame"
};

// Starts one coroutine of each kind from inside an Update and compares the whole step log, so that
// a resume in the wrong pass, in the wrong frame or once too often is noticed.
TEST(CoroutineTest, EachYieldResumesInItsPass) {
  const YieldCase cases[] = {
      // null: the next frame's pass after Update.
      {0, {"0 1 update 1", "0 2 afterUpdate 2"}},
      // two seconds from 0.5: the first pass after Update at 2.5 seconds.
      {1, {"1 1 update 1", "1 2 afterUpdate 5"}},
      // the pass after the next fixed step.
      {2, {"2 1 update 1", "2 2 afterFixed 2"}},
      // the same frame's end.
      {3, {"3 1 update 1", "3 2 endOfFrame 1"}},
      // ends in its first step.
      {4, {"4 1 update 1"}},
      // a nested iterator runs its first step at once; the outer one resumes in the call the nested one ends in.
      {5, {"5 1 update 1", "0 1 update 1", "0 2 afterUpdate 2", "5 2 afterUpdate 2"}},
      // a step that throws ends it.
      {6, {"6 1 update 1"}},
  };
  for (const YieldCase& c : cases) {
    SCOPED_TRACE(c.kind);
    ScriptWorld world;
    ExceptionLog exceptions;
    GameObject& gameObject = world.Object("g");
    MonoBehaviour& behaviour = world.Attach(gameObject, world.Script("Bridge.Scripts", "Hooked"));
    gameObject.Activate();
    // Statics again because the hook has no captures; they are set anew for each case.
    static int kind;
    static ScriptingObjectPtr handle;
    static MonoBehaviour* owner;
    kind = c.kind;
    handle = nullptr;
    owner = &behaviour;
    // Starting from the update hook makes the first step run in the update pass of frame 1, which
    // every expected list begins with. The hook clears itself so that later frames start no second
    // coroutine.
    g_UpdateHook = [](void*) {
      g_UpdateHook = nullptr;
      // ScriptingObjectNew only allocates, so the constructor is invoked by hand to hand over the
      // kind.
      ScriptingObjectPtr steps = ScriptingObjectNew(Class("Bridge.Scripts", "Steps"));
      ScriptingInvocation ctor(Class("Bridge.Scripts", "Steps"), ".ctor");
      ctor.target = steps;
      ctor.arguments.AddInt(kind);
      ctor.InvokeWithoutSlot();
      handle = StartCoroutineWithIterator(*owner, steps);
    };
    // Six frames reach past the latest resume, the one in frame 5, and would show a step too many.
    for (int i = 0; i < 6; ++i) world.RunFrame();
    EXPECT_EQ(c.steps, g_Steps);
    // Kinds 4 and 6 are over within the first step, which the start itself runs, and the start
    // then returns no handle.
    EXPECT_EQ(c.kind == 4 || c.kind == 6, handle == nullptr);
    // Only the throwing kind logs an exception; in the other cases one would mean that a yield was
    // not understood.
    EXPECT_EQ(c.kind == 6 ? 1u : 0u, exceptions.Entries().size());
    EXPECT_TRUE(behaviour.GetCoroutines().empty());
    // What the handle's finalizer does, so that no record outlives the test.
    Coroutine_CUSTOM_ReleaseCoroutine(handle);
  }
}

// Follows an iterator without end through both ways of switching off: it goes on when only the
// behaviour is disabled and stops when the game object is deactivated.
TEST(CoroutineTest, DeactivatingStopsTheCoroutinesAndDisablingDoesNot) {
  ScriptWorld world;
  GameObject& gameObject = world.Object("g");
  MonoBehaviour& behaviour = world.Attach(gameObject, world.Script("Bridge.Scripts", "Receiver"));
  gameObject.Activate();
  const int32_t before = GetLiveCoroutineCount();
  ScriptingObjectPtr forever = ScriptingObjectNew(Class("Bridge.Scripts", "Steps"));
  ScriptingInvocation ctor(Class("Bridge.Scripts", "Steps"), ".ctor");
  ctor.target = forever;
  // Kind 7 yields null on every step and records each, so the size of g_Steps tells whether it
  // still runs.
  ctor.arguments.AddInt(7);
  ctor.InvokeWithoutSlot();
  ScriptingObjectPtr handle = StartCoroutineWithIterator(behaviour, forever);
  ASSERT_NE(nullptr, handle);
  world.RunFrame();
  behaviour.SetEnabled(false);
  world.RunFrame();
  // One step at the start, one in the first frame and one in the frame run while the behaviour was
  // disabled.
  EXPECT_EQ(3u, g_Steps.size());
  gameObject.Deactivate(0);
  world.RunFrame();
  // The frame after the deactivation adds no step.
  EXPECT_EQ(3u, g_Steps.size());
  EXPECT_TRUE(behaviour.GetCoroutines().empty());
  // The handle still holds the record until its finalizer runs.
  EXPECT_EQ(before + 1, GetLiveCoroutineCount());
  // Does by hand what the finalizer would do, which makes the moment the record goes testable.
  Coroutine_CUSTOM_ReleaseCoroutine(handle);
  EXPECT_EQ(before, GetLiveCoroutineCount());
}

// The step that stops its own coroutine runs on with the record its caller still holds: the coroutine
// ends there, and its record goes once nothing holds it, the handle last.
TEST(CoroutineTest, AStepThatStopsItsOwnCoroutineEndsItAndItsRecordGoesWithTheLastHolder) {
  // The cases cross two ways of stopping with two moments: during the first step, which runs
  // inside the start, and during one resumed by a frame.
  struct Case {
    const char* name;
    size_t stopAtStep;  // 1: the first step, which the start runs
    void (*stop)(MonoBehaviour& owner, ScriptingObjectPtr iterator);
  };
  // Lambdas without captures, since Case stores plain function pointers.
  const auto stopAll = [](MonoBehaviour& owner, ScriptingObjectPtr) { StopAllCoroutines(owner); };
  const auto stopOne = [](MonoBehaviour& owner, ScriptingObjectPtr iterator) { StopCoroutineByIterator(owner, iterator); };
  const Case cases[] = {
      {"all, in the first step", 1, stopAll},
      {"all, in a resumed step", 2, stopAll},
      {"by iterator, in the first step", 1, stopOne},
      {"by iterator, in a resumed step", 3, stopOne},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptWorld world;
    GameObject& gameObject = world.Object("g");
    MonoBehaviour& behaviour = world.Attach(gameObject, world.Script("Bridge.Scripts", "Receiver"));
    gameObject.Activate();
    const int32_t before = GetLiveCoroutineCount();
    // The step hook has no captures either, so the case, the owner and the iterator are passed
    // through statics.
    static const Case* current;
    static MonoBehaviour* owner;
    static ScriptingObjectPtr iterator;
    current = &c;
    owner = &behaviour;
    iterator = ScriptingObjectNew(Class("Bridge.Scripts", "Steps"));
    ScriptingInvocation ctor(Class("Bridge.Scripts", "Steps"), ".ctor");
    ctor.target = iterator;
    // Kind 9 calls g_StepHook in each step and then asks to go on, so only the stop from the hook
    // can end it.
    ctor.arguments.AddInt(9);
    ctor.InvokeWithoutSlot();
    g_StepHook = [] {
      // MoveNext notes the step before it calls the hook, so the size of g_Steps is the number of
      // the step now running.
      if (g_Steps.size() == current->stopAtStep) current->stop(*owner, iterator);
    };
    ScriptingObjectPtr handle = StartCoroutineWithIterator(behaviour, iterator);
    // A coroutine stopped in its first step has ended before the start returns, so there is no
    // handle.
    EXPECT_EQ(c.stopAtStep == 1, handle == nullptr);
    // Step 1 runs at the start, step 2 in frame 1 and step 3 in frame 2; four frames would show
    // any step after the stop.
    for (int i = 0; i < 4; ++i) world.RunFrame();
    EXPECT_EQ(c.stopAtStep, g_Steps.size());
    EXPECT_TRUE(behaviour.GetCoroutines().empty());
    // With a handle its record is still alive after the stop; without one nothing holds the record
    // and it is gone already.
    EXPECT_EQ(before + (handle != nullptr ? 1 : 0), GetLiveCoroutineCount());
    Coroutine_CUSTOM_ReleaseCoroutine(handle);
    EXPECT_EQ(before, GetLiveCoroutineCount());
    g_StepHook = nullptr;
  }
}

// Covers starting by name from the refusals, an inactive game object and an unknown method, to two
// coroutines of one method that a single stop by name ends together.
TEST(CoroutineTest, AStartMethodReturningAnIteratorRunsAsACoroutineAndStopsByName) {
  ScriptWorld world;
  LogCapture capture;
  GameObject& gameObject = world.Object("g");
  MonoBehaviour& behaviour = world.Attach(gameObject, world.Script("Bridge.Scripts", "Receiver"));
  EXPECT_EQ(nullptr, StartCoroutineByName(behaviour, "Iterate", nullptr));
  EXPECT_TRUE(capture.Contains("Coroutine 'Iterate' couldn't be started because the the game object 'g' is inactive!"));
  gameObject.Activate();
  EXPECT_EQ(nullptr, StartCoroutineByName(behaviour, "Missing", nullptr));
  EXPECT_TRUE(capture.Contains("Coroutine 'Missing' couldn't be started!"));
  ScriptingObjectPtr first = StartCoroutineByName(behaviour, "Iterate", nullptr);
  ScriptingObjectPtr second = StartCoroutineByName(behaviour, "Iterate", nullptr);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  // The earlier refusal for the inactive game object did not call the method: only the two
  // successful starts are recorded.
  EXPECT_EQ(2, Count(g_ScriptCalls, "Iterate"));
  // Must end every coroutine started under this name, not just the first one found.
  StopCoroutineByName(behaviour, "Iterate");
  // Kind 0 would take its second step in this frame if either resume were still queued. The first
  // steps were recorded as pass "start" and frame 0, since no frame had run yet.
  world.RunFrame();
  // Both pending resumes were cancelled: no second step ran.
  EXPECT_EQ((std::vector<std::string>{"0 1 start 0", "0 1 start 0"}), g_Steps);
  EXPECT_TRUE(behaviour.GetCoroutines().empty());
  Coroutine_CUSTOM_ReleaseCoroutine(first);
  Coroutine_CUSTOM_ReleaseCoroutine(second);
}

}  // namespace

namespace {

// What every allocator of the engine holds: bytes and blocks.
std::pair<size_t, long> EngineHeap() {
  // Adds the fallback allocator to those in the manager's list. Blocks are counted as well as
  // bytes, so blocks of different sizes that add up to the same total are still noticed.
  MemoryManager& manager = GetMemoryManager();
  size_t bytes = manager.GetFallbackAllocator()->GetAllocatedMemorySize();
  long blocks = manager.GetFallbackAllocator()->GetNumberOfAllocations();
  for (int i = 0; i < manager.GetAllocatorCount(); ++i) {
    bytes += manager.GetAllocatorAt(i)->GetAllocatedMemorySize();
    blocks += manager.GetAllocatorAt(i)->GetNumberOfAllocations();
  }
  return {bytes, blocks};
}

// Runs the frames and checks that they took nothing from the engine's allocators nor from the C library's
// heap, which serves plain new and delete (the delayed-call queue's label among them) and which the
// engine's allocators do not count.
void ExpectFramesTakeNoHeap(ScriptWorld& world, int frames) {
  // Totals before and after are compared, so what counts is the net change over all the frames:
  // anything taken has to be given back by the end.
  const auto before = EngineHeap();
  // uordblks is the number of bytes in use in the C library's heap. Both readings are kept in
  // locals, so measuring adds nothing to what is measured.
  const size_t libraryBefore = mallinfo2().uordblks;
  for (int i = 0; i < frames; ++i) world.RunFrame();
  const auto after = EngineHeap();
  EXPECT_EQ(before.first, after.first);
  EXPECT_EQ(before.second, after.second);
  EXPECT_EQ(libraryBefore, mallinfo2().uordblks);
}

// One hundred behaviours whose bodies are empty leave only the engine's own cost of calling them
// to be measured.
TEST(ScriptFrameTest, FramesOfScriptCallsTakeNoHeapOnceWarm) {
  ScriptWorld world;
  GameObject& gameObject = world.Object("g");
  MonoScript& script = world.Script("Bridge.Scripts", "EmptyUpdate");
  for (int i = 0; i < 100; ++i) world.Attach(gameObject, script);
  gameObject.Activate();
  // The first frame starts the behaviours and lists may still grow, so three frames run before the
  // measured ones.
  for (int i = 0; i < 3; ++i) world.RunFrame();
  ExpectFramesTakeNoHeap(world, 20);
}

// Every resume takes its wait out of the delayed-call queue and queues the next one: the queue's nodes
// must come back to it rather than grow the heap frame after frame. A call whose pass never comes, queued
// ahead of the resumes, keeps the queue's front where it is: every resume is then taken from behind it.
TEST(ScriptFrameTest, FramesWithRunningCoroutinesTakeNoHeapOnceWarm) {
  // Two rounds, each in a world of its own: the resumes alone, and the resumes behind a call that
  // stays at the front of the queue.
  for (const bool waitingAhead : {false, true}) {
    SCOPED_TRACE(waitingAhead ? "behind a call whose pass never comes" : "alone");
    ScriptWorld world;
    GameObject& gameObject = world.Object("g");
    MonoScript& script = world.Script("Bridge.Scripts", "EmptyUpdate");
    std::vector<ScriptingObjectPtr> handles;
    gameObject.Activate();
    for (int i = 0; i < 50; ++i) {
      MonoBehaviour& behaviour = world.Attach(gameObject, script);
      // Queued before the first coroutine starts, so it is ahead of every resume. RunFrame never
      // runs the kDelayedCallSceneLoaded pass, and the call stays in place through all the frames.
      if (waitingAhead && i == 0)
        GetDelayedCallManager()->CallDelayed([](Object*, void*) {}, behaviour.GetInstanceID(), nullptr, nullptr,
                                             kDelayedCallSceneLoaded, -1.0f, 0.0f);
      ScriptingObjectPtr forever = ScriptingObjectNew(Class("Bridge.Scripts", "Steps"));
      ScriptingInvocation ctor(Class("Bridge.Scripts", "Steps"), ".ctor");
      ctor.target = forever;
      ctor.arguments.AddInt(8);  // yields null for ever, recording nothing
      ctor.InvokeWithoutSlot();
      handles.push_back(StartCoroutineWithIterator(behaviour, forever));
      // Checked inside the loop, since a coroutine that failed to start would leave fewer resumes
      // in the queue and make the measurement easier to pass.
      ASSERT_NE(nullptr, handles.back());
    }
    // Handles that earlier tests dropped are finalized on the collector's thread, which posts each release
    // to the main thread's queue: collect them now and let the warm frames drain those posts, so none
    // lands inside the measured frames.
    travik_gc_collect();
    // Finalizers run on another thread after the collection, so the pause gives them time to post
    // their releases.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // RunFrame runs the main thread's queue before its passes, so the first of these frames
    // already takes the releases posted by then.
    for (int i = 0; i < 3; ++i) world.RunFrame();
    ExpectFramesTakeNoHeap(world, 20);
    // Releases each record by hand, so the next round begins without the fifty of this one.
    for (ScriptingObjectPtr handle : handles) Coroutine_CUSTOM_ReleaseCoroutine(handle);
  }
}

}  // namespace
