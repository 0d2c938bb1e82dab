// Platform invoke: native functions found by library and entry-point name (in a library the project
// builds), the two look-up failures, strings and string arrays to and from native UTF-8, and delegate and
// function-pointer conversion, refused and through the generated wrappers both ways.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Metadata/MetadataTestSupport.h"
#include "mscorlib.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/Delegate.h"
#include "vm/Object.h"
#include "vm/PlatformInvoke.h"
#include "vm/String.h"

using metadata_test::Chars;
using metadata_test::Describe;
using travik::vm::PlatformInvoke;

namespace {

// Resolves native functions through PlatformInvoke and really calls them, so a wrong address or a
// badly converted argument shows in the result. Arguments packs a library and function name for
// Resolve, and FixturePath gives the path of the test library, with the suffix appended as it is.
// RaisedBy turns a managed exception into one string, so that its type and message are compared
// together. The later tests convert strings, arrays and delegates in both directions; native
// memory made on the way is released with the matching Marshal function.
std::string FixturePath(const char* suffix) {
  return std::string(metadata_test::DataFolder()) + "/Plugins/travik_pinvoke_fixture" + suffix;
}

// The names as a stub holds them: characters with a length, not terminated.
TravikPInvokeArguments Arguments(const std::string& module, const std::string& entry) {
  // The returned struct holds bare pointers into these strings. They are static so that the
  // characters outlive the call, but the next call overwrites them: resolve one set of arguments
  // before asking for another.
  static std::string storedModule, storedEntry;
  // The extra text lies behind the stated length. For "strlen" the length is 6 and the characters
  // go on with "@garbage", so a resolver that read up to the terminator would look for the wrong
  // name.
  storedModule = module + "#garbage";
  storedEntry = entry + "@garbage";
  TravikPInvokeArguments arguments = {};
  arguments.moduleName = storedModule.data();
  arguments.moduleNameLength = module.size();
  arguments.entryPoint = storedEntry.data();
  arguments.entryPointLength = entry.size();
  arguments.parameterSize = 8;
  return arguments;
}

// A body that raises nothing yields "nothing", so a missing exception appears as a readable
// mismatch. Exceptions other than TravikExceptionWrapper pass through.
template <typename Body>
std::string RaisedBy(Body body) {
  try {
    body();
  } catch (const TravikExceptionWrapper& wrapper) {
    const metadata_test::Raised raised = Describe(wrapper);
    return raised.namespaceName + "." + raised.name + ": " + raised.message;
  }
  return "nothing";
}

class PlatformInvokeTest : public metadata_test::StartedRuntimeTest {};

TEST_F(PlatformInvokeTest, ALibraryBuiltByTheProjectResolvesByNameAndEntryPoint) {
  // The loader's name forms: the suffix added, and a ".dll" ending replaced.
  for (const char* suffix : {"", ".dll", ".so"}) {
    const TravikPInvokeArguments arguments = Arguments(FixturePath(suffix), "travik_fixture_add");
    // Resolve returns an untyped address; the cast must state the function's true signature, as
    // nothing checks it.
    auto add = reinterpret_cast<int (*)(int, int)>(PlatformInvoke::Resolve(&arguments));
    ASSERT_NE(nullptr, add) << suffix;
    EXPECT_EQ(5, add(2, 3)) << suffix;
  }
  // A system library under its full file name, which ties this check to Linux with glibc.
  const TravikPInvokeArguments libc = Arguments("libc.so.6", "strlen");
  auto length = reinterpret_cast<size_t (*)(const char*)>(PlatformInvoke::Resolve(&libc));
  EXPECT_EQ(3u, length("abc"));
}

TEST_F(PlatformInvokeTest, AMissingLibraryOrEntryPointRaisesWithItsMessage) {
  const TravikPInvokeArguments library = Arguments("no_such_travik_library", "anything");
  EXPECT_EQ("System.DllNotFoundException: Unable to load DLL 'no_such_travik_library': The specified module could "
            "not be found.",
            RaisedBy([&] { PlatformInvoke::Resolve(&library); }));
  // The library itself exists here, so the failure must come from the second look-up, the one for
  // the function.
  const std::string module = FixturePath("");
  const TravikPInvokeArguments entry = Arguments(module, "travik_fixture_missing");
  EXPECT_EQ("System.EntryPointNotFoundException: Unable to find an entry point named 'travik_fixture_missing' in '" +
                module + "'.",
            RaisedBy([&] { PlatformInvoke::Resolve(&entry); }));
}

TEST_F(PlatformInvokeTest, StringsGoToNativeUtf8AndBack) {
  struct Case {
    const char16_t* units;
    // Counts UTF-16 units, not characters: the emoji takes two, so with the exclamation mark it is
    // 3, while its UTF-8 form has 4 + 1 = 5 bytes. It is given explicitly because one case
    // contains a 0 unit.
    size_t length;
    const char* native;
  };
  const Case cases[] = {
      {u"", 0, ""},
      {u"h\u00e9llo", 5, "h\xc3\xa9llo"},
      {u"\U0001F600!", 3, "\xf0\x9f\x98\x80!"},
      // Cut at the embedded 0.
      {u"ab\0cd", 5, "ab"},
  };
  const TravikPInvokeArguments arguments = Arguments(FixturePath(""), "travik_fixture_length");
  auto length = reinterpret_cast<int (*)(const char*)>(PlatformInvoke::Resolve(&arguments));
  for (const Case& c : cases) {
    TravikString* managed = travik::vm::String::NewUtf16(c.units, static_cast<int32_t>(c.length));
    char* native = PlatformInvoke::MarshalStringToCString(managed);
    ASSERT_NE(nullptr, native);
    EXPECT_STREQ(c.native, native);
    // The native function sees the same bytes: the second case has 5 units but 6 bytes, as its
    // accented letter takes two.
    EXPECT_EQ(static_cast<int>(strlen(c.native)), length(native));
    TravikString* back = PlatformInvoke::MarshalCStringToString(native);
    // The expected text is also cut at the first 0 unit, so the last case comes back as "ab": what
    // follows an embedded 0 is lost on the round trip.
    EXPECT_EQ(std::u16string(c.units, std::char_traits<char16_t>::length(c.units)), Chars(back));
    // The converted buffer belongs to the caller, who must release it with MarshalFree.
    PlatformInvoke::MarshalFree(native);
  }
  // Null stays null in both directions and does not turn into an empty string; releasing null is
  // accepted.
  EXPECT_EQ(nullptr, PlatformInvoke::MarshalStringToCString(nullptr));
  EXPECT_EQ(nullptr, PlatformInvoke::MarshalCStringToString(nullptr));
  PlatformInvoke::MarshalFree(nullptr);
}

TEST_F(PlatformInvokeTest, StringArraysEndWithANullEntryAndComeBackElementByElement) {
  TravikClass* stringClass = Get("System", "String");
  TravikArray* empty = travik::vm::Array::New(stringClass, 0);
  // Starts as a non-null value, so the check shows that even an empty array gets its end entry
  // written.
  char* onlyEnd[1] = {reinterpret_cast<char*>(1)};
  PlatformInvoke::MarshalStringArray(empty, onlyEnd);
  EXPECT_EQ(nullptr, onlyEnd[0]);

  TravikArray* strings = travik::vm::Array::New(stringClass, 3);
  auto** elements = static_cast<TravikString**>(travik::vm::Array::GetFirstElementAddress(strings));
  elements[0] = travik::vm::String::New("one");
  elements[1] = nullptr;
  elements[2] = travik::vm::String::New("dr\xc3\xa9i");
  // One entry more than the array has elements: three strings and the null at the end.
  char** native = static_cast<char**>(PlatformInvoke::MarshalAllocate(4 * sizeof(char*)));
  PlatformInvoke::MarshalStringArray(strings, native);
  EXPECT_STREQ("one", native[0]);
  // A null element stays null in the middle of the list, so a null entry alone does not mark the
  // end.
  EXPECT_EQ(nullptr, native[1]);
  EXPECT_STREQ("dr\xc3\xa9i", native[2]);
  EXPECT_EQ(nullptr, native[3]);

  // The count is passed because of that null in the middle: stopping at the first null entry would
  // give one string instead of three.
  TravikArray* back = PlatformInvoke::MarshalCStringArrayToStringArray(native, 3);
  ASSERT_NE(nullptr, back);
  ASSERT_EQ(3u, back->length);
  auto** backElements = static_cast<TravikString**>(travik::vm::Array::GetFirstElementAddress(back));
  EXPECT_EQ(u"one", Chars(backElements[0]));
  EXPECT_EQ(nullptr, backElements[1]);
  EXPECT_EQ(u"dr\u00e9i", Chars(backElements[2]));
  EXPECT_EQ(nullptr, PlatformInvoke::MarshalCStringArrayToStringArray(nullptr, 3));
  PlatformInvoke::MarshalFreeStringArray(native, 3);
}

TEST_F(PlatformInvokeTest, DelegatesWithoutAReverseWrapperAreRefused) {
  EXPECT_EQ(nullptr, PlatformInvoke::MarshalDelegateToFunctionPointer(nullptr));
  // Both delegates below use this class whatever the signature of their method. They are converted
  // but never invoked, so the mismatch does not matter.
  TravikClass* work = Get("Travik.Tests", "AsyncWork");
  travik::vm::Class::Init(work);
  struct Case {
    const char* namespaceName;
    const char* className;
    const char* method;
    int parameters;
    const char* expected;
  };
  const Case cases[] = {
      {"Travik.Tests", "Calls", "Sum", 2,
       "System.NotSupportedException: To marshal a managed method, please add an attribute named "
       "'MonoPInvokeCallback' to the method definition."},
      {"Travik.Tests", "Counter", "ToString", 0,
       "System.NotSupportedException: Travik does not support marshaling delegates that point to instance methods "
       "to native code."},
  };
  for (const Case& c : cases) {
    TravikClass* owner = Get(c.namespaceName, c.className);
    travik::vm::Class::Init(owner);
    const MethodInfo* method = travik::vm::Class::GetMethodFromName(owner, c.method, c.parameters);
    ASSERT_NE(nullptr, method);
    auto* delegate = reinterpret_cast<TravikDelegate*>(travik::vm::Object::New(work));
    // The target is null even for the instance method ToString, so the refusal goes by the method
    // and not by the presence of a target.
    travik::vm::Delegate::Construct(delegate, nullptr, reinterpret_cast<void*>(method->methodPointer), method);
    EXPECT_EQ(c.expected, RaisedBy([&] { PlatformInvoke::MarshalDelegateToFunctionPointer(delegate); })) << c.method;
  }
}

TEST_F(PlatformInvokeTest, FunctionPointersBecomeDelegatesOnlyOfDelegateClassesWithAWrapper) {
  // Just a valid native address: each conversion below is refused before the function could be
  // called.
  void* native = reinterpret_cast<void*>(&strlen);
  EXPECT_EQ("System.ArgumentException: Type must derive from Delegate.",
            RaisedBy([&] { PlatformInvoke::MarshalFunctionPointerToDelegate(native, Get("System", "Object")); }));
  EXPECT_EQ("System.ArgumentException: Type must derive from Delegate.",
            RaisedBy([&] { PlatformInvoke::MarshalFunctionPointerToDelegate(native, Get("Travik.Tests", "Calls")); }));
  // AsyncWork is a delegate class, so it gets past the check that stops the two classes above and
  // fails later, for want of a wrapper, with a different exception.
  TravikClass* work = Get("Travik.Tests", "AsyncWork");
  travik::vm::Class::Init(work);
  EXPECT_EQ("System.Runtime.InteropServices.MarshalDirectiveException: Cannot marshal P/Invoke call through delegate "
            "of type 'Travik.Tests.AsyncWork'",
            RaisedBy([&] { PlatformInvoke::MarshalFunctionPointerToDelegate(native, work); }));
}

// A static method marked for native callers and a delegate class marked for native functions: managed code
// hands native code a pointer to the method and native code calls it; the pointer comes back as a delegate,
// which calls through it again.
TEST_F(PlatformInvokeTest, DelegatesAndNativeFunctionPointersConvertBothWaysThroughTheWrappers) {
  TravikClass* callbacks = Get("Travik.Tests", "NativeCallbacks");
  TravikClass* native = Get("Travik.Tests", "NativeIntFunction");
  travik::vm::Class::Init(callbacks);
  travik::vm::Class::Init(native);
  const MethodInfo* twice = travik::vm::Class::GetMethodFromName(callbacks, "Twice", 1);
  ASSERT_NE(nullptr, twice);
  // Builds a new delegate for each use, so that the two conversions below start from different
  // objects bound to the same method. Twice is static, hence the null target.
  auto managedDelegate = [&] {
    auto* delegate = reinterpret_cast<TravikDelegate*>(travik::vm::Object::New(native));
    travik::vm::Delegate::Construct(delegate, nullptr, reinterpret_cast<void*>(twice->methodPointer), twice);
    return delegate;
  };
  void* pointer = PlatformInvoke::MarshalDelegateToFunctionPointer(managedDelegate());
  ASSERT_NE(nullptr, pointer);
  EXPECT_NE(reinterpret_cast<void*>(twice->methodPointer), pointer);  // the wrapper, not the managed body
  // The pointer depends on the method and not on the delegate object: a second delegate for Twice
  // gives the same address.
  EXPECT_EQ(pointer, PlatformInvoke::MarshalDelegateToFunctionPointer(managedDelegate()));

  // Native code calls the managed method.
  const TravikPInvokeArguments apply = Arguments(FixturePath(""), "travik_fixture_apply");
  auto applyFunction = reinterpret_cast<int (*)(int (*)(int), int)>(PlatformInvoke::Resolve(&apply));
  // The fixture calls the pointer with 21, which runs Twice through the wrapper and gives 42.
  EXPECT_EQ(42, applyFunction(reinterpret_cast<int (*)(int)>(pointer), 21));

  // Calls the generated Invoke of the delegate class, the way managed code would call the
  // delegate.
  auto invoke = [](TravikDelegate* delegate, int32_t value) {
    return Travik_Tests_NativeIntFunction_Invoke(reinterpret_cast<Travik_Tests_NativeIntFunction_o*>(delegate), value,
                                                 nullptr);
  };
  // A native function as a delegate: it is its own target, and calls the function.
  const TravikPInvokeArguments negate = Arguments(FixturePath(""), "travik_fixture_negate");
  void* negateFunction = PlatformInvoke::Resolve(&negate);
  TravikDelegate* negating = PlatformInvoke::MarshalFunctionPointerToDelegate(negateFunction, native);
  ASSERT_NE(nullptr, negating);
  EXPECT_EQ(native, negating->klass);
  // There is no managed object behind a native function, so the delegate stands in as its own
  // target.
  EXPECT_EQ(reinterpret_cast<TravikObject*>(negating), negating->target);
  EXPECT_EQ(-7, invoke(negating, 7));
  // The same pointer again: a second delegate sharing the method record.
  TravikDelegate* again = PlatformInvoke::MarshalFunctionPointerToDelegate(negateFunction, native);
  EXPECT_NE(negating, again);
  // The method record is shared between conversions of one pointer, while each conversion makes a
  // delegate of its own.
  EXPECT_EQ(negating->method, again->method);
  EXPECT_EQ(-8, invoke(again, 8));

  // The wrapper's pointer back as a delegate: managed code calls native code, which calls the managed method.
  TravikDelegate* roundTrip = PlatformInvoke::MarshalFunctionPointerToDelegate(pointer, native);
  EXPECT_EQ(10, invoke(roundTrip, 5));
}

TEST_F(PlatformInvokeTest, ReleasingACOMStringRaisesNotImplemented) {
  // Only the type and the separator are compared: the result is cut to the length of the expected
  // text, so a message after it may change freely. Passing null shows that the call raises even
  // when there is nothing to release.
  EXPECT_EQ("System.NotImplementedException: ", RaisedBy([] { PlatformInvoke::MarshalFreeBString(nullptr); })
                                                    .substr(0, strlen("System.NotImplementedException: ")));
}

}  // namespace
