// Managed exceptions: the factories' classes and fields, HRESULT mapping, and the stack trace a raise
// records, kept through rethrows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Metadata/MetadataTestSupport.h"
#include "mscorlib.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Image.h"

using metadata_test::Describe;
using metadata_test::Raised;
using travik::vm::Exception;

namespace {

// Turns raises into plain pointers and recorded traces into vectors, so that tests can compare
// them directly. Frames are matched by MethodInfo identity, not by name.
class ExceptionTest : public metadata_test::StartedRuntimeTest {
 protected:
  // Returns the raised object itself, which lets tests check identity. When nothing is raised the
  // failure is recorded but the test goes on with null, so a caller that reads fields should
  // assert on the result first. Only TravikExceptionWrapper is caught; another C++ exception
  // passes through.
  static TravikException* Catch(const std::function<void()>& call) {
    try {
      call();
    } catch (const TravikExceptionWrapper& wrapper) {
      EXPECT_NE(nullptr, wrapper.exception);
      return wrapper.exception;
    }
    ADD_FAILURE() << "nothing was raised";
    return nullptr;
  }

  // The count of -1 asks for no particular number of parameters, so one helper serves both Outer
  // and Dereference, whose signatures differ in length.
  const MethodInfo* Thrower(const char* name) {
    return travik::vm::Class::GetMethodFromName(Get("Travik.Tests", "Thrower"), name, -1);
  }

  // The trace array holds method pointers as pointer-sized elements, innermost frame first. A null
  // exception and a missing trace both give an empty vector, so a failed Catch shows up as a
  // mismatch and not as a crash.
  static std::vector<const MethodInfo*> Trace(const TravikException* exception) {
    std::vector<const MethodInfo*> frames;
    if (exception == nullptr || exception->trace == nullptr) return frames;
    const MethodInfo* const* elements = static_cast<const MethodInfo* const*>(TravikArrayElements(exception->trace));
    frames.assign(elements, elements + exception->trace->length);
    return frames;
  }
};

TEST_F(ExceptionTest, FactoriesMakeTheirClassWithTheGivenTexts) {
  // The factory call is kept as a function so that it runs inside the loop, and what labels the
  // failures of its row.
  struct Case {
    const char* what;
    std::function<TravikException*()> make;
    Raised expected;
  };
  const Case cases[] = {
      {"index", [] { return Exception::GetIndexOutOfRangeException(); }, {"System", "IndexOutOfRangeException", ""}},
      {"cast", [] { return Exception::GetInvalidCastException("no"); }, {"System", "InvalidCastException", "no"}},
      {"overflow", [] { return Exception::GetOverflowException("big"); }, {"System", "OverflowException", "big"}},
      {"abort", [] { return Exception::GetThreadAbortException(); }, {"System.Threading", "ThreadAbortException", ""}},
      {"state", [] { return Exception::GetThreadStateException("s"); }, {"System.Threading", "ThreadStateException", "s"}},
      {"marshal", [] { return Exception::GetMarshalDirectiveException("m"); },
       {"System.Runtime.InteropServices", "MarshalDirectiveException", "m"}},
      {"target", [] { return Exception::GetTargetException("t"); }, {"System.Reflection", "TargetException", "t"}},
      {"engine", [] { return Exception::GetExecutionEngineException("e"); }, {"System", "ExecutionEngineException", "e"}},
      {"nesting", [] { return Exception::GetMaxGenericNestingException(); },
       {"System", "NotSupportedException",
        "Travik encountered a managed type which it cannot convert ahead-of-time. The type uses generic or array types "
        "which are nested beyond the maximum depth which can be converted."}},
  };
  for (const Case& c : cases) {
    TravikException* exception = c.make();
    // Describe yields an empty text for a null message, so this comparison cannot tell a missing
    // message from an empty one. That difference is checked separately after the loop.
    const Raised got = Describe(exception);
    EXPECT_EQ(c.expected.namespaceName, got.namespaceName) << c.what;
    EXPECT_EQ(c.expected.name, got.name) << c.what;
    EXPECT_EQ(c.expected.message, got.message) << c.what;
    // Made, not raised: no trace yet.
    EXPECT_EQ(nullptr, exception->trace) << c.what;
  }
  // No message stays no message; an empty cast text becomes an empty one.
  EXPECT_EQ(nullptr, Exception::GetIndexOutOfRangeException()->message);
  // Unlike the index factory, this one turns a null text into a real string of length 0.
  TravikException* cast = Exception::GetInvalidCastException(nullptr);
  ASSERT_NE(nullptr, cast->message);
  EXPECT_EQ(0, cast->message->length);
}

TEST_F(ExceptionTest, ArgumentExceptionsSetOnlyWhatIsGiven) {
  // The parameter name comes first and the message second. A null message has to stay null on the
  // object instead of turning into an empty string.
  auto* onlyName = static_cast<TravikArgumentException*>(Exception::GetArgumentException("count", nullptr));
  EXPECT_EQ(nullptr, onlyName->message);
  ASSERT_NE(nullptr, onlyName->paramName);
  EXPECT_EQ(u"count", metadata_test::Chars(onlyName->paramName));
  // ArgumentNullException is read through the same runtime struct, so its paramName must sit where
  // TravikArgumentException has it.
  auto* null = static_cast<TravikArgumentException*>(Exception::GetArgumentNullException("obj"));
  EXPECT_EQ("ArgumentNullException", Describe(null).name);
  EXPECT_EQ(u"obj", metadata_test::Chars(null->paramName));
  TravikException* inner = Exception::GetFormatException("inner");
  TravikException* outer = Exception::GetTypeInitializationException("outer", inner);
  // The inner exception is linked as the same object, not as a copy or as text.
  EXPECT_EQ(inner, outer->innerException);
  EXPECT_EQ("outer", Describe(outer).message);
}

TEST_F(ExceptionTest, InvalidCastTextNamesBothSimpleNames) {
  TravikClass* square = Get("Travik.Tests", "Square");
  TravikClass* list = Get("System.Collections.Generic", "List`1");
  // Namespaces are left out, while the arity mark of a generic name stays, as in List`1.
  EXPECT_EQ("Unable to cast object of type 'Square' to type 'List`1'.", Exception::FormatInvalidCastMessage(square, list));
  // With either class missing there is no sentence to build, and the result is an empty string
  // instead of half a message.
  EXPECT_EQ("", Exception::FormatInvalidCastMessage(nullptr, list));
  EXPECT_EQ("", Exception::FormatInvalidCastMessage(square, nullptr));
}

// Checks which class each code turns into, and whether a message comes with it. Several codes may
// share a class: 0x80004004 and 0x8013153B both give OperationCanceledException.
TEST_F(ExceptionTest, HResultsRaiseTheirException) {
  struct Case {
    uint32_t hresult;
    Raised expected;
    // Needed because Describe shows a null message as empty; this flag pins down which of the two
    // the exception really has.
    bool messageIsNull;
  };
  // In these rows a listed code raised as COMException brings a fixed text, while the other
  // classes are raised with a null message. The last row covers the fallback for a code that is
  // not listed.
  const Case cases[] = {
      {0x8000000B, {"System", "IndexOutOfRangeException", ""}, true},
      {0x8000000C,
       {"System.Runtime.InteropServices", "COMException",
        "A concurrent or interleaved operation changed the state of the object, invalidating this operation."},
       false},
      {0x80000013, {"System", "ObjectDisposedException", ""}, true},
      {0x80004001, {"System", "NotImplementedException", ""}, true},
      {0x80004002, {"System", "InvalidCastException", ""}, true},
      {0x80004003, {"System", "NullReferenceException", ""}, true},
      {0x80004004, {"System", "OperationCanceledException", ""}, true},
      {0x8013153B, {"System", "OperationCanceledException", ""}, true},
      {0x80004005, {"System.Runtime.InteropServices", "COMException", "Unspecified error"}, false},
      {0x80040154, {"System.Runtime.InteropServices", "COMException", "Class not registered."}, false},
      {0x80070005, {"System", "UnauthorizedAccessException", ""}, true},
      {0x8007000E, {"System", "OutOfMemoryException", ""}, true},
      {0x80070057, {"System", "ArgumentException", ""}, true},
      {0x80131500, {"System", "Exception", ""}, true},
      // Not in the table: a COMException with no message that carries the value.
      {0x80990001, {"System.Runtime.InteropServices", "COMException", ""}, true},
  };
  for (const Case& c : cases) {
    // The codes have the top bit set, so they are written unsigned and converted: 0x80004005 is
    // passed as -2147467259.
    TravikException* exception = Catch([&] { Exception::RaiseFromHResult(static_cast<int32_t>(c.hresult)); });
    ASSERT_NE(nullptr, exception);
    const Raised got = Describe(exception);
    EXPECT_EQ(c.expected.namespaceName, got.namespaceName) << std::hex << c.hresult;
    EXPECT_EQ(c.expected.name, got.name) << std::hex << c.hresult;
    EXPECT_EQ(c.expected.message, got.message) << std::hex << c.hresult;
    EXPECT_EQ(c.messageIsNull, exception->message == nullptr) << std::hex << c.hresult;
    // COMException stands for many codes, so the class alone does not say which one was raised and
    // the object has to carry the value. For the other classes the stored code is not checked
    // here.
    if (got.name == "COMException") {
      EXPECT_EQ(static_cast<int32_t>(c.hresult), exception->hresult) << std::hex << c.hresult;
    }
  }
}

TEST_F(ExceptionTest, TheGivenHResultWinsOverTheConstructors) {
  // A constructor that assigns hresult would overwrite a value stored before it ran, so the given
  // code has to be written after construction.
  TravikException* exception = Catch([] { Exception::RaiseCOMException(static_cast<int32_t>(0x80030002u), "given"); });
  ASSERT_NE(nullptr, exception);
  EXPECT_EQ(static_cast<int32_t>(0x80030002u), exception->hresult);
  EXPECT_EQ("given", Describe(exception).message);
}

// A constructor that throws: its exception travels on, instead of a half-made one being handed back.
TEST_F(ExceptionTest, AConstructorExceptionPropagatesFromTheFactory) {
  // The class asked for is ThrowingCtorException, yet what arrives is the exception thrown inside
  // its constructor, with that exception's own message. The text "never set" must not show up
  // anywhere.
  TravikException* exception = Catch([] {
    Exception::FromNameMsg(travik::vm::Image::GetCorlib(), "Travik.Tests", "ThrowingCtorException", "never set");
  });
  const Raised got = Describe(exception);
  EXPECT_EQ("InvalidOperationException", got.name);
  EXPECT_EQ("from the constructor", got.message);
  // The embedding entry is tried with a constructor that succeeds: the exception is returned, not
  // raised, and so needs no Catch.
  TravikException* made = travik_exception_from_name_msg(travik_get_corlib(), "System", "FormatException", "made");
  EXPECT_EQ("FormatException", Describe(made).name);
  EXPECT_EQ("made", Describe(made).message);
}

TEST_F(ExceptionTest, ARaiseRecordsTheManagedFramesInnermostFirst) {
  TravikException* exception = Catch([] { Travik_Tests_Thrower_Outer(nullptr, nullptr); });
  // Outer calls Middle and Middle calls Inner, which raises. The trace starts at the raising
  // method, so the order is the reverse of the calls.
  const std::vector<const MethodInfo*> expected = {Thrower("Inner"), Thrower("Middle"), Thrower("Outer")};
  EXPECT_EQ(expected, Trace(exception));
  EXPECT_EQ("inner", Describe(exception).message);
}

// An unmatched catch throws the same object on, and a finally block raises it again: either way the
// trace of the first raise is what a later handler sees.
TEST_F(ExceptionTest, RethrowsKeepTheTraceOfTheFirstRaise) {
  for (const char* via : {"CatchAndRethrow", "FinallyRaisesAgain"}) {
    const MethodInfo* method = Thrower(via);
    TravikException* exception = Catch([&] {
      // The method is called through its raw pointer, as generated code would do it: a null
      // instance for a static method, and the MethodInfo as the last argument.
      reinterpret_cast<int32_t (*)(TravikObject*, const MethodInfo*)>(method->methodPointer)(nullptr, method);
    });
    // The method under test is the outermost frame because it was already on the stack at the
    // first raise. If the second raise recorded afresh, Inner, Middle and Outer would be missing,
    // since they have been unwound by then.
    const std::vector<const MethodInfo*> expected = {Thrower("Inner"), Thrower("Middle"), Thrower("Outer"), method};
    EXPECT_EQ(expected, Trace(exception)) << via;
  }
}

TEST_F(ExceptionTest, ATraceAlreadySetIsLeftAlone) {
  TravikException* exception = Exception::GetFormatException("preset");
  // An empty array is enough, because the check is on identity. It also requires Raise to decide
  // by whether a trace is set, not by whether it has frames.
  TravikArray* preset = travik::vm::Array::New(Get("System", "IntPtr"), 0);
  exception->trace = preset;
  TravikException* caught = Catch([&] { Exception::Raise(exception); });
  // Raise throws the object it was given, so changes made to it beforehand are visible to the
  // handler.
  EXPECT_EQ(exception, caught);
  EXPECT_EQ(preset, caught->trace);
}

TEST_F(ExceptionTest, ANullCheckRaisesNullReferenceWithoutMessage) {
  // The null argument is what the method dereferences. The generated check turns that into a
  // managed exception that can be caught here like any other.
  TravikException* exception = Catch([] { Travik_Tests_Thrower_Dereference(nullptr, nullptr, nullptr); });
  EXPECT_EQ("NullReferenceException", Describe(exception).name);
  EXPECT_EQ(nullptr, exception->message);
  const std::vector<const MethodInfo*> trace = Trace(exception);
  // Calling front on an empty vector is undefined, so the test stops here if no frame was
  // recorded.
  ASSERT_FALSE(trace.empty());
  // Only the innermost frame is fixed; the test makes no claim about frames after it.
  EXPECT_EQ(Thrower("Dereference"), trace.front());
}

// The runtime's view of the exception and thread records must be the layout the class library declares.
// Both sides derive from the object header; offsetof on them is what this comparison reads.
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(TravikException, trace) == offsetof(System_Exception_o, trace));
// These checks run at compile time. The runtime reads managed objects through its own structs, so
// a field moved on one side alone would make it read the wrong memory; here it stops the build
// instead.
static_assert(offsetof(TravikException, innerException) == offsetof(System_Exception_o, innerException));
static_assert(offsetof(TravikException, message) == offsetof(System_Exception_o, message));
static_assert(offsetof(TravikException, hresult) == offsetof(System_Exception_o, hresult));
static_assert(offsetof(TravikException, data) == offsetof(System_Exception_o, data));
static_assert(offsetof(TravikArgumentException, paramName) == offsetof(System_ArgumentException_o, paramName));
// Equal sizes catch what offsets cannot: a field appended to only one of the two structs leaves
// every earlier offset unchanged.
static_assert(sizeof(TravikArgumentException) == sizeof(System_ArgumentException_o));
// The thread record is compared field by field for the same reason. When a field that the runtime
// uses is added to TravikThread, it needs a line of its own here.
static_assert(offsetof(TravikThread, osThread) == offsetof(System_Threading_Thread_o, osThread));
static_assert(offsetof(TravikThread, state) == offsetof(System_Threading_Thread_o, state));
static_assert(offsetof(TravikThread, threadId) == offsetof(System_Threading_Thread_o, threadId));
static_assert(offsetof(TravikThread, threadStaticData) == offsetof(System_Threading_Thread_o, threadStaticData));
static_assert(offsetof(TravikThread, currentContext) == offsetof(System_Threading_Thread_o, currentContext));
static_assert(offsetof(TravikThread, synchronizationLock) == offsetof(System_Threading_Thread_o, synchronizationLock));
static_assert(offsetof(TravikThread, apartmentState) == offsetof(System_Threading_Thread_o, apartmentState));
// Covers the end of the record, behind the last field compared by offset.
static_assert(sizeof(TravikThread) == sizeof(System_Threading_Thread_o));

}  // namespace
