/*
 * Tests the registry that maps internal-call names to native functions, and the generated wrappers
 * that call through it. A wrapper looks up its full signature on its first call, keeps the
 * function it finds, and raises a managed exception when there is none. Registrations outlast the
 * test that made them, so the order of Add and the wrapper's first call matters within each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "MetadataTestSupport.h"
#include "mscorlib.h"
#include "vm/Exception.h"
#include "vm/InternalCalls.h"

using travik::vm::InternalCalls;

namespace {

int32_t First() { return 1; }
int32_t Second() { return 2; }

TravikMethodPointer Pointer(int32_t (*function)()) { return reinterpret_cast<TravikMethodPointer>(function); }

// Each case registers its own names, so the cases do not see each other.
TEST(InternalCallsTest, ResolveCutsOnlyTheCallersNameAtTheFirstParenthesis) {
  struct Case {
    const char* registered;
    const char* asked;
    bool found;
  };
  // A name with parentheses falls back to the part before the first one:
  // `A.B::P(System.Int32,System.Func(x))` becomes `A.B::P`. A registered name is not cut, so
  // `A.B::O` misses, and a trailing space is not trimmed.
  const Case cases[] = {
      {"A.B::M", "A.B::M", true},
      {"A.B::N", "A.B::N(System.Int32)", true},
      {"A.B::O(System.Int32)", "A.B::O", false},
      {"A.B::P", "A.B::P(System.Int32,System.Func(x))", true},
      {"A.B::Q", "A.B::QQ(System.Int32)", false},
      {"A.B::R", "A.B::R ", false},
  };
  for (const Case& c : cases) {
    InternalCalls::Add(c.registered, Pointer(&First));
    EXPECT_EQ(c.found ? Pointer(&First) : nullptr, InternalCalls::Resolve(c.asked)) << c.registered << " / " << c.asked;
  }
  EXPECT_EQ(nullptr, InternalCalls::Resolve("A.B::Unknown"));
}

TEST(InternalCallsTest, ReRegistrationTakesTheNewFunctionAndExactNamesWin) {
  InternalCalls::Add("C.D::M", Pointer(&First));
  InternalCalls::Add("C.D::M", Pointer(&Second));
  EXPECT_EQ(Pointer(&Second), InternalCalls::Resolve("C.D::M()"));
  InternalCalls::Add("C.D::M(System.Int32)", Pointer(&First));
  EXPECT_EQ(Pointer(&First), InternalCalls::Resolve("C.D::M(System.Int32)"));
  // No exact entry exists for the Single overload, so the lookup falls back to `C.D::M`, which
  // still holds Second.
  EXPECT_EQ(Pointer(&Second), InternalCalls::Resolve("C.D::M(System.Single)"));
}

int32_t NativeTwice(int32_t x) { return 2 * x; }
float NativeScale(Travik_Tests_NativeCalls_o* self, float factor, Travik_Tests_Mixed_t* value) {
  // Instance calls get the object first; value records travel by address.
  value->b *= factor;
  // The result tells whether the object arrived: a null self would give -1 instead of the factor.
  return self != nullptr ? factor : -1.0f;
}

TEST(InternalCallsTest, GeneratedWrappersResolveByTheirSignatureOnce) {
  InternalCalls::Add("Travik.Tests.NativeCalls::Twice", reinterpret_cast<TravikMethodPointer>(&NativeTwice));
  EXPECT_EQ(42, Travik_Tests_NativeCalls_Twice(nullptr, 21, nullptr));
  // The slot keeps the first resolution: re-registering afterwards does not reach this call site.
  InternalCalls::Add("Travik.Tests.NativeCalls::Twice", Pointer(&Second));
  // 2 * 4 is 8, while Second would have returned 2.
  EXPECT_EQ(8, Travik_Tests_NativeCalls_Twice(nullptr, 4, nullptr));

  InternalCalls::Add("Travik.Tests.NativeCalls::Scale", reinterpret_cast<TravikMethodPointer>(&NativeScale));
  Travik_Tests_NativeCalls_o object = {};
  Travik_Tests_Mixed_t value = {};
  value.b = 1.5;
  EXPECT_EQ(2.0f, Travik_Tests_NativeCalls_Scale(&object, 2.0f, &value, nullptr));
  // 1.5 * 2 is exact in binary, so plain equality works. The change shows that the wrapper passed
  // the caller's record and not a copy.
  EXPECT_EQ(3.0, value.b);
}

int32_t NativeMissing() { return 7; }

TEST(InternalCallsTest, AnUnregisteredCallRaisesMissingMethodWithItsSignatureAndRetriesLater) {
  // The exception is a managed object of the core library.
  ASSERT_TRUE(metadata_test::EnsureStarted());
  try {
    Travik_Tests_NativeCalls_Missing(nullptr, nullptr);
    FAIL() << "no exception";
  } catch (const TravikExceptionWrapper& wrapper) {
    const metadata_test::Raised e = metadata_test::Describe(wrapper);
    EXPECT_EQ("System", e.namespaceName);
    EXPECT_EQ("MissingMethodException", e.name);
    // The message carries the parentheses of the signature the wrapper asked for.
    EXPECT_EQ("Travik.Tests.NativeCalls::Missing()", e.message);
  }
  // Nothing was stored, so a registration made later is found.
  InternalCalls::Add("Travik.Tests.NativeCalls::Missing", reinterpret_cast<TravikMethodPointer>(&NativeMissing));
  EXPECT_EQ(7, Travik_Tests_NativeCalls_Missing(nullptr, nullptr));
}

}  // namespace
