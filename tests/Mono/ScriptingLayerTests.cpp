// The layer over the runtime: method search, strings, arrays, the exception raisers and their message
// buffer, native objects behind wrappers, internal-call registration, argument lists and invocations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "BridgeTestSupport.h"
#include "Objects/ObjectTestHelpers.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingArguments.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "TravikCodegen.h"

using namespace bridge_test;

namespace {

// Starts only the runtime. Tests that reach into the engine's assemblies also make a
// ScopedMonoManager of their own, since nothing here provides one.
class ScriptingLayerTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so the call is repeated within one process and has to do
  // no harm when the runtime is already up.
  void SetUp() override { EnsureRuntimeStarted(); }
};

// Turns a raise into a return value. The raisers leave by throwing a TravikExceptionWrapper, and
// its managed exception is handed back; a callable that returns normally gives null, so a test can
// tell "nothing was raised" from "the wrong class was raised". A C++ exception of another type is
// not caught here and fails the test through gtest.
template <class F>
ScriptingExceptionPtr Raised(F&& raise) {
  try {
    raise();
  } catch (const TravikExceptionWrapper& wrapper) {
    return wrapper.exception;
  }
  return nullptr;
}

TEST_F(ScriptingLayerTest, MethodSearchFollowsItsFlags) {
  // One search and its expected result. The class name is where the search starts, which need not
  // be where the method is found.
  struct Case {
    const char* className;
    const char* name;
    // -1 leaves the count open. Any other value has to match exactly: Pick with 0 finds the
    // overload without parameters even though it is not the first declared, and Pick with 2 finds
    // nothing.
    int parameters;
    int flags;
    const char* foundIn;  // declaring class, or null for none
    // Not read when foundIn is null, because the loop goes on to the next row first.
    int foundParameters;
  };
  const Case cases[] = {
      {"Derived", "Own", -1, 0, "Derived", 0},
      // A method only the parent declares: found through the parent unless the search stays in the class.
      {"Derived", "Inherited", -1, 0, "Base", 0},
      {"Derived", "Inherited", -1, kScriptingSearchClassOnly, nullptr, 0},
      // The first overload by declaration order, unless the flags or the count pick another.
      {"Base", "Pick", -1, 0, "Base", 1},
      {"Base", "Pick", -1, kScriptingSearchNoParameters, "Base", 0},
      {"Base", "Pick", 0, 0, "Base", 0},
      {"Base", "Pick", 2, 0, nullptr, 0},
      {"Base", "StaticOnly", -1, kScriptingSearchInstanceOnly, nullptr, 0},
      {"Base", "StaticOnly", -1, kScriptingSearchStaticOnly, "Base", 0},
      {"Base", "Inherited", -1, kScriptingSearchStaticOnly, nullptr, 0},
      // Names compare byte for byte.
      {"Base", "inherited", -1, 0, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.className) + "::" + c.name + " flags " + std::to_string(c.flags));
    ScriptingMethodPtr method = ScriptingClassFindMethodFlags(Class("Bridge.Tests", c.className), c.name, c.parameters, c.flags);
    // Rows that expect nothing end here, so the checks below are left with the rows that must
    // produce a method.
    if (c.foundIn == nullptr) {
      EXPECT_EQ(nullptr, method);
      continue;
    }
    // An assertion that ends the test, because the next two lines pass the method on to be read.
    ASSERT_NE(nullptr, method);
    // Compares the declaring class, not the class that was searched. For Derived and Inherited
    // this must say Base, which shows that the parent's own method came back.
    EXPECT_STREQ(c.foundIn, ScriptingClassGetName(ScriptingMethodGetClass(method)));
    EXPECT_EQ(c.foundParameters, ScriptingMethodGetParamCount(method));
  }
}

TEST_F(ScriptingLayerTest, ManagedStringsBecomeUtf8) {
  // A null managed string converts to an empty one, so callers need no null check before
  // converting.
  EXPECT_EQ("", std::string(ScriptingStringToStdString(nullptr).c_str()));
  const char withZero[] = {'a', '\0', 'b'};
  // The length is passed explicitly, so the zero byte counts as a character on the way in. The
  // size of 3 below shows that the way back does not stop at it either.
  const EngineString kept = ScriptingStringToStdString(ScriptingStringNewLen(withZero, 3));
  ASSERT_EQ(3u, kept.size());
  // Compared as raw bytes, since a C string comparison would stop after the "a" and accept a cut
  // result.
  EXPECT_EQ(0, std::memcmp(withZero, kept.data(), 3));
  // Covers a two-byte character and a four-byte one. The runtime holds strings as UTF-16, where
  // the second is a surrogate pair; the conversion has to join the pair into one four-byte
  // sequence instead of encoding each half on its own.
  EXPECT_STREQ("h\xC3\xA9llo \xF0\x9F\x98\x80", ScriptingStringToStdString(ScriptingStringNew("h\xC3\xA9llo \xF0\x9F\x98\x80")).c_str());
}

TEST_F(ScriptingLayerTest, ArrayLengthOfNullIsZero) {
  // Code that loops over an array result can rely on this and treat null as empty.
  EXPECT_EQ(0u, ScriptingArrayLength(nullptr));
  // The element size comes before the length: four bytes for each Int32, three elements.
  ScriptingArrayPtr array = ScriptingArrayNew(Class("System", "Int32"), 4, 3);
  EXPECT_EQ(3u, ScriptingArrayLength(array));
  *static_cast<int32_t*>(ScriptingArrayElementAddress(array, 2, 4)) = 9;
  // The value was written through the address of element 2 and is read back by indexing from
  // element 0. The two meet only if the elements lie next to each other with a stride of the given
  // size, here 2 * 4 = 8 bytes from the start.
  EXPECT_EQ(9, static_cast<int32_t*>(ScriptingArrayElementAddress(array, 0, 4))[2]);
}

TEST_F(ScriptingLayerTest, RaisersMakeTheirExceptionClasses) {
  struct Case {
    ScriptingExceptionPtr exception;
    const char* className;
    const char* message;
  };
  // The raisers run while this table is being built, so all six exceptions exist before the first
  // one is checked. The two null-reference rows at the end differ in their text: a null pointer
  // check reports "(null)", while raising for a null object leaves the message empty.
  const Case cases[] = {
      {Raised([] { RaiseNullException("%s is null", "url"); }), "System.NullReferenceException", "url is null"},
      {Raised([] { RaiseArgumentException("Invalid value for %s", "shadows"); }), "System.ArgumentException",
       "Invalid value for shadows"},
      {Raised([] { RaiseOutOfRangeException("index %d", 3); }), "System.IndexOutOfRangeException", "index 3"},
      {Raised([] { RaiseInvalidOperationException("frozen"); }), "System.InvalidOperationException", "frozen"},
      {Raised([] { ThrowIfNullPointer(static_cast<void*>(nullptr)); }), "System.NullReferenceException", "(null)"},
      {Raised([] { RaiseNullExceptionObject(nullptr); }), "System.NullReferenceException", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.className);
    // Null here means that the raiser returned instead of throwing.
    ASSERT_NE(nullptr, c.exception);
    EXPECT_EQ(c.className, ClassNameOf(c.exception));
    EXPECT_EQ(c.message, MessageOf(c.exception));
  }
}

TEST_F(ScriptingLayerTest, OrvexExceptionComesFromTheEngineAssembly) {
  // The System exceptions above are raised without a manager. This class belongs to the engine
  // assembly, so a manager that has opened it is made first.
  ScopedMonoManager manager;
  ScriptingExceptionPtr exception = Raised([] { RaiseOrvexException("Tag: %s is not defined.", "Enemy"); });
  EXPECT_EQ("OrvexEngine.OrvexException", ClassNameOf(exception));
  EXPECT_EQ("Tag: Enemy is not defined.", MessageOf(exception));
}

TEST_F(ScriptingLayerTest, LongMessagesAreCutToTheBuffer) {
  ScopedMonoManager manager;
  const std::string text(6000, 'x');
  // The long text goes in as an argument of "%s" and not as the format, so the limit is met while
  // the message is being formatted.
  ScriptingExceptionPtr exception = Raised([&] { RaiseOrvexException("%s", text.c_str()); });
  // Of the 6000 characters the first 5119 remain. The text is plain ASCII, so here the cut may
  // fall anywhere.
  EXPECT_EQ(text.substr(0, 5119), MessageOf(exception));
}

TEST_F(ScriptingLayerTest, ACutNeverSplitsACharacter) {
  // 5118 ASCII bytes and then a four-byte character: the buffer holds 5119 bytes, which would end
  // inside it. Cut there, the runtime would find ill-formed text and make the message empty.
  for (size_t ascii : {5116u, 5117u, 5118u}) {
    SCOPED_TRACE(ascii);
    // The tail behind the four-byte character shows that the message ends at the cut, and that
    // later bytes do not move up into the place of a dropped character.
    const std::string text = std::string(ascii, 'a') + "\xF0\x9F\x98\x80" + "tail";
    ScriptingExceptionPtr exception = Raised([&] { RaiseArgumentException("%s", text.c_str()); });
    const std::string message = MessageOf(exception);
    // With 5116 ASCII bytes the character would end at byte 5120, one past the limit, so all four
    // of its bytes go and 5116 remain. The three lengths leave room for 3, 2 and 1 of its bytes in
    // turn. The formula holds for 5115 to 5119 ASCII bytes; with fewer, part of the tail would fit
    // as well, and it does not count that.
    const size_t whole = ascii + 4 <= 5119 ? ascii + 4 : ascii;
    EXPECT_EQ(text.substr(0, whole), message);
  }
}

TEST_F(ScriptingLayerTest, AThisOfADestroyedObjectRaisesAnEmptyNullReference) {
  ScopedMonoManager manager;
  GameObject* object = NewRegisteredObject<GameObject>();
  ScriptingObjectPtr wrapper = ScriptingObjectNew(Class("OrvexEngine", "GameObject"));
  // Sets the pointer by hand, without binding the wrapper, so the test can clear it again while
  // the native object stays alive.
  ScriptingObjectSetCachedPtr(wrapper, object);
  EXPECT_EQ(object, ScriptingObjectToNative<GameObject>(wrapper));
  ScriptingObjectSetCachedPtr(wrapper, nullptr);  // what destruction leaves behind
  // The wrapper itself is not null, only its native pointer is. The result is still the null
  // reference that managed code would get for a null object, with the same empty message as
  // RaiseNullExceptionObject(nullptr).
  ScriptingExceptionPtr exception = Raised([&] { ScriptingObjectToNative<GameObject>(wrapper); });
  EXPECT_EQ("System.NullReferenceException", ClassNameOf(exception));
  EXPECT_EQ("", MessageOf(exception));
  // The variant for optional arguments gives null both for a stale wrapper and for a null one. It
  // is called outside Raised, so a raise would fail the test.
  EXPECT_EQ(nullptr, ScriptingObjectToNativeOrNull<GameObject>(wrapper));
  EXPECT_EQ(nullptr, ScriptingObjectToNativeOrNull<GameObject>(nullptr));
  // Clearing the wrapper's pointer did not destroy the object, so the test has to.
  DestroySingleObject(object);
}

TEST_F(ScriptingLayerTest, ANativeObjectOfAnotherClassIsCaughtByTheCheck) {
  GameObject* object = NewRegisteredObject<GameObject>();
  EXPECT_TRUE(IsNativeObjectOfClass(object, kClassIDGameObject));
  // An ancestor's class ID is accepted too: the check asks whether the object is of the class or
  // derived from it.
  EXPECT_TRUE(IsNativeObjectOfClass(object, kClassIDObject));
  EXPECT_FALSE(IsNativeObjectOfClass(object, kClassIDTransform));
  // The raiser does no check of its own here; it is called directly with a mismatch. Its message
  // names the object's real class first and the expected class second.
  ScriptingExceptionPtr exception = Raised([&] { RaiseWrongNativeClass(object, kClassIDTransform); });
  EXPECT_EQ("System.InvalidCastException", ClassNameOf(exception));
  EXPECT_EQ("The native object of this wrapper is a GameObject, not a Transform.", MessageOf(exception));
  DestroySingleObject(object);
}

// Two functions with one signature that differ only in what they return, so the result tells which
// of them is registered. They ignore their arguments, which is why the test can call them with
// null.
int32_t FirstLength(TravikObject*, TravikString*) { return 1; }
int32_t SecondLength(TravikObject*, TravikString*) { return 2; }

TEST_F(ScriptingLayerTest, RegisteringANameAgainKeepsTheSecondFunction) {
  ScriptingAddInternalCall("Bridge.Tests.Native::Length", reinterpret_cast<const void*>(&FirstLength));
  // The same name with another function: the later registration replaces the earlier one.
  ScriptingAddInternalCall("Bridge.Tests.Native::Length", reinterpret_cast<const void*>(&SecondLength));
  // Registration drops the function's type, so the cast has to repeat the exact signature. The
  // name asked for carries a parameter list and the registered one does not, yet the two match.
  auto resolved = reinterpret_cast<int32_t (*)(TravikObject*, TravikString*)>(
      travik_codegen_resolve_icall("Bridge.Tests.Native::Length(System.String)"));
  ASSERT_NE(nullptr, resolved);
  EXPECT_EQ(2, resolved(nullptr, nullptr));
}

// Argument lists.

TEST_F(ScriptingLayerTest, ArgumentCountsAgainstParameterCounts) {
  struct Case {
    int added;
    const char* method;
    // The smaller of the added count and the parameter count. Trimming drops a surplus and never
    // fills a gap: three for One become 1, while three for Five stay 3.
    int trimmedCount;
    bool matchesBeforeTrim;
  };
  const Case cases[] = {
      {0, "Empty", 0, true},
      {0, "One", 0, false},
      {3, "One", 1, false},
      {1, "Sum", 1, false},
      {2, "Sum", 2, true},
      {3, "Five", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " with " + std::to_string(c.added));
    ScriptingMethodPtr method = Method("Bridge.Tests", "Calls", c.method);
    ScriptingArguments arguments;
    for (int i = 0; i < c.added; ++i) arguments.AddInt(i);
    // Asked before trimming, because trimming changes the count that is compared. Three arguments
    // for One do not match here and would match afterwards.
    EXPECT_EQ(c.matchesBeforeTrim, arguments.CountMatchesParameters(method));
    arguments.TrimToParameterCount(method);
    EXPECT_EQ(c.trimmedCount, arguments.GetCount());
  }
}

TEST_F(ScriptingLayerTest, EveryKindOfArgumentReachesTheMethod) {
  ScriptingInvocation invocation(Method("Bridge.Tests", "Calls", "Describe"));
  invocation.arguments.AddBoolean(true);
  invocation.arguments.AddInt(-12);
  invocation.arguments.AddFloat(0.25f);
  invocation.arguments.AddString("text");
  // 2 to the power 40 has no bits set in its lower half, so passing it as 32 bits would turn it
  // into 0 instead of 1099511627776.
  invocation.arguments.AddInt64(int64_t{1} << 40);
  invocation.arguments.AddEnum(3);
  // In the order of the Add calls above; each call takes the next index.
  const ScriptingArguments::TypeCode codes[] = {ScriptingArguments::kBoolean, ScriptingArguments::kInt,
                                                ScriptingArguments::kFloat,   ScriptingArguments::kString,
                                                ScriptingArguments::kInt64,   ScriptingArguments::kEnum};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(codes[i], invocation.arguments.GetTypeCode(i));
  EXPECT_TRUE(invocation.Check());
  ScriptingExceptionPtr exception = nullptr;
  ScriptingObjectPtr result = invocation.Invoke(&exception);
  EXPECT_EQ(nullptr, exception);
  // The float 0.25 shows up in the text as 25. If the call failed, the null result would convert
  // to an empty string, and the failure would appear as a plain mismatch.
  EXPECT_STREQ("true -12 25 text 1099511627776 3",
               ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(result)).c_str());
}

TEST_F(ScriptingLayerTest, EngineAndCStringArgumentsGiveEqualStrings) {
  ScriptingArguments arguments;
  arguments.AddString("same");
  // The temporary engine string is gone when this statement ends, so the list has to keep the
  // managed string made from it and not a pointer into its characters.
  arguments.AddString(EngineString("same"));
  // A reference argument is stored as the object pointer itself, so the entry can be cast straight
  // back to a managed string.
  auto* first = static_cast<ScriptingStringPtr>(arguments.GetArguments()[0]);
  auto* second = static_cast<ScriptingStringPtr>(arguments.GetArguments()[1]);
  EXPECT_STREQ(ScriptingStringToStdString(first).c_str(), ScriptingStringToStdString(second).c_str());
}

TEST_F(ScriptingLayerTest, ConstructingARecordEmptiesIt) {
  ScriptingArguments arguments;
  arguments.AddFloat(1.0f);
  arguments.AddObject(nullptr);
  // Destroys the list and builds a new one in the same storage. The new one is needed even apart
  // from the checks, because the end of the scope runs the destructor once more.
  arguments.~ScriptingArguments();
  new (&arguments) ScriptingArguments();
  EXPECT_EQ(0, arguments.GetCount());
  // Looks at every slot and not just those below the count, so a code left by the earlier float or
  // object would be noticed.
  for (int i = 0; i < ScriptingArguments::kMaxArguments; ++i) EXPECT_EQ(0, arguments.GetTypeCode(i));
}

// Invocations.

TEST_F(ScriptingLayerTest, InvocationsReturnResultsOfEveryShape) {
  ScopedMonoManager manager;  // the look-up by names goes through its assemblies
  ScriptingExceptionPtr exception = nullptr;
  // The three ways to name a target follow: a class and a method name, four names, and an object
  // with a method name.
  ScriptingInvocation yes(Class("Bridge.Tests", "Calls"), "Yes");
  EXPECT_TRUE(yes.InvokeBoolean(&exception));
  ScriptingInvocation answer(Class("Bridge.Tests", "Calls"), "Answer");
  EXPECT_EQ(42, answer.InvokeInt(&exception));
  ScriptingInvocation sum("BridgeScripts.dll", "Bridge.Tests", "Calls", "Sum");
  sum.arguments.AddInt(40);
  sum.arguments.AddInt(2);
  EXPECT_EQ(42, sum.InvokeInt(&exception));
  ScriptingObjectPtr calls = ScriptingObjectNew(Class("Bridge.Tests", "Calls"));
  // The object supplies the class to search and is also the target of the call.
  ScriptingInvocation instance(calls, "Instance");
  EXPECT_EQ(7, instance.InvokeInt(&exception));
  // A successful call sets the pointer back to null, so this speaks for the last call. A throw in
  // an earlier one would show in its result, which would be false or zero.
  EXPECT_EQ(nullptr, exception);
  // Names that find nothing leave the method null, without a message.
  EXPECT_EQ(nullptr, ScriptingInvocation("BridgeScripts.dll", "Bridge.Tests", "Calls", "Missing").method);
  // A missing class ends the same way as a missing method in an existing class.
  EXPECT_EQ(nullptr, ScriptingInvocation("BridgeScripts.dll", "Bridge.Tests", "Nowhere", "Sum").method);
}

TEST_F(ScriptingLayerTest, AThrowingInvocationLogsOnceWithItsContextAndReturnsNull) {
  struct Case {
    bool logException;
    // 0 means no context object. The entry is still written, and it carries the 0.
    int32_t contextInstanceID;
    size_t entries;
  };
  const Case cases[] = {{true, 1234, 1}, {true, 0, 1}, {false, 1234, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.logException) + " " + std::to_string(c.contextInstanceID));
    // Made anew for each row, so the count starts at zero every time.
    ExceptionLog log;
    ScriptingInvocation invocation(Method("Bridge.Tests", "Calls", "Throw"));
    invocation.arguments.AddString("no luck");
    invocation.logException = c.logException;
    invocation.contextInstanceID = c.contextInstanceID;
    ScriptingExceptionPtr exception = nullptr;
    // Turning logging off silences only the log. The exception still reaches the caller, both
    // through the out pointer and in lastException.
    EXPECT_EQ(nullptr, invocation.Invoke(&exception));
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ("no luck", MessageOf(exception));
    EXPECT_EQ(exception, invocation.lastException);
    ASSERT_EQ(c.entries, log.Entries().size());
    // The row without logging has no entry to look at.
    if (c.entries == 1) {
      EXPECT_EQ(c.contextInstanceID, log.Entries()[0].contextInstanceID);
      EXPECT_NE(std::string::npos, log.Entries()[0].message.find("no luck"));
    }
    // The caller goes on: a later successful call on a new invocation returns normally.
    ScriptingInvocation next(Method("Bridge.Tests", "Calls", "Answer"));
    // The out pointer still holds the exception from the failed call, so the null check after this
    // shows that a successful call clears it.
    EXPECT_EQ(42, next.InvokeInt(&exception));
    EXPECT_EQ(nullptr, exception);
  }
}

TEST_F(ScriptingLayerTest, ThrowingMethodsGiveFalseAndZero) {
  ExceptionLog log;
  ScriptingInvocation invocation(Method("Bridge.Tests", "Calls", "Throw"));
  invocation.arguments.AddString("again");
  ScriptingExceptionPtr exception = nullptr;
  // False and zero are also ordinary results, so a caller has to look at the exception to tell a
  // failure from an answer.
  EXPECT_FALSE(invocation.InvokeBoolean(&exception));
  EXPECT_NE(nullptr, exception);
  EXPECT_EQ(0, invocation.InvokeInt(&exception));
  // logException was not touched, so logging is on by default, and each of the two failed calls on
  // the same invocation wrote its own entry.
  EXPECT_EQ(2u, log.Entries().size());
}

TEST_F(ScriptingLayerTest, CheckComparesTheArgumentCount) {
  ScriptingInvocation one(Method("Bridge.Tests", "Calls", "One"));
  one.arguments.AddInt(1);
  one.arguments.AddInt(2);
  EXPECT_FALSE(one.Check());
  // With a wrong count the method is not run, and the caller just gets null.
  EXPECT_EQ(nullptr, one.CheckAndInvoke());
  ScriptingInvocation sum(Method("Bridge.Tests", "Calls", "Sum"));
  sum.arguments.AddInt(1);
  sum.arguments.AddInt(2);
  EXPECT_TRUE(sum.Check());
  // An optional value the method does not take is dropped.
  ScriptingInvocation adjusted(Method("Bridge.Tests", "Calls", "One"));
  adjusted.arguments.AddInt(5);
  adjusted.arguments.AddInt(6);
  adjusted.arguments.AddInt(7);
  adjusted.AdjustArgumentCountToMethod();
  EXPECT_EQ(1, adjusted.arguments.GetCount());
  ScriptingExceptionPtr exception = nullptr;
  // The first argument is the one that stays: 5 is passed, while 6 and 7 were dropped from the
  // end.
  EXPECT_EQ(5, adjusted.InvokeInt(&exception));
  ScriptingInvocation five(Method("Bridge.Tests", "Calls", "Five"));
  for (int i = 0; i < 3; ++i) five.arguments.AddInt(i);
  five.AdjustArgumentCountToMethod();
  // Three arguments for five parameters are left alone. Nothing is filled in, so the count still
  // does not match.
  EXPECT_EQ(3, five.arguments.GetCount());
}

// The static direct call names the body's own type, so only methods whose body has that type pass its
// check; the engine's coroutine stepper is one. Any other shape is left to an invocation.
TEST_F(ScriptingLayerTest, TheStaticDirectCallTakesOnlyAnObjectAndAnIntPtr) {
  struct Case {
    const char* name;
    bool direct;
  };
  const Case cases[] = {
      {"Store", true},
      {"StoreIntoCalls", false},  // its body takes the class's own record type
      {"StoreByNumber", false},
      {"StoreOnInstance", false},
      {"Sum", false},
  };
  ScriptingObjectPtr target = ScriptingObjectNew(Class("Bridge.Tests", "Calls"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptingMethodPtr method = Method("Bridge.Tests", "Calls", c.name);
    ASSERT_NE(nullptr, method);
    // The predicate and the call below have to agree for every row, since callers may ask one
    // before using the other.
    EXPECT_EQ(c.direct, ScriptingMethodIsDirectStaticObjectAddress(method));
    ScriptingObjectPtr stored = nullptr;
    // A non-null marker that is never followed. It shows that a successful direct call writes null
    // here instead of leaving the pointer as it was.
    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(1);
    EXPECT_EQ(c.direct, ScriptingCallStaticObjectAddressDirect(method, target, &stored, &exception));
    // A refused call is reported by its false result alone, so the out values are not looked at.
    if (!c.direct) continue;
    EXPECT_EQ(target, stored);
    EXPECT_EQ(nullptr, exception);
  }
  ScopedMonoManager manager;  // the core classes' table
  ScriptingMethodPtr stepper = GetCoreScriptingClasses().setupCoroutine_InvokeMoveNext;
  ASSERT_NE(nullptr, stepper);
  // Should the stepper's managed signature change, this fails, and coroutine steps could no longer
  // take the direct path.
  EXPECT_TRUE(ScriptingMethodIsDirectStaticObjectAddress(stepper));
}

TEST_F(ScriptingLayerTest, NoArgumentInvocationCallsAnEmptyMethod) {
  ScriptingInvocationNoArgs invocation(Method("Bridge.Tests", "Calls", "Empty"));
  EXPECT_TRUE(invocation.Check());
  ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(1);
  // A method without a result gives null on success as well, so only the exception pointer, preset
  // to a marker, tells success from failure.
  EXPECT_EQ(nullptr, invocation.Invoke(&exception));
  EXPECT_EQ(nullptr, exception);
}

}  // namespace
