// Calling managed code from native code: results boxed, exceptions handed back through the slot, static
// constructors that fail, and the report of an unhandled exception.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Metadata/MetadataTestSupport.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "mscorlib.h"
#include "vm/Array.h"
#include "vm/Class.h"
#include "vm/CoreClassTable.h"
#include "vm/Domain.h"
#include "vm/Exception.h"
#include "vm/Field.h"
#include "vm/Object.h"
#include "vm/Runtime.h"
#include "vm/String.h"

// Calls managed test methods from native code by several routes and checks what comes back.
// Runtime::Invoke and travik_runtime_invoke take argument addresses, InvokeArray and
// InvokeWithArgumentArray take boxed objects, and CallMethodBody takes typed C++ values. The
// invoke routes hand a managed exception back through a slot, while CallMethodBody, object
// creation and static field reads let it pass as a TravikExceptionWrapper. The extern globals let
// the tests see what managed code did: how often a static constructor ran, and what an
// unhandled-exception handler received.
extern int g_BadInitRuns;
extern TravikObject* g_HandlerSender;
extern System_UnhandledExceptionEventArgs_o* g_HandlerArgs;
// Chooses whether the handler throws; the last test sets it before each report and puts it back to
// false.
extern bool g_HandlerThrows;

using metadata_test::Describe;
using travik::vm::Class;
using travik::vm::Object;
using travik::vm::Runtime;

namespace {

class InvocationTest : public metadata_test::StartedRuntimeTest {
 protected:
  // The -1 in place of a parameter count matches whatever count the method has, so the look-up
  // goes by name alone: it finds Fail with one parameter and Sum with two. Use it for names
  // without overloads.
  const MethodInfo* Method(const char* type, const char* name) {
    return Class::GetMethodFromName(Get("Travik.Tests", type), name, -1);
  }
  // Reads the value inside the box without checking for null or for the class, so the caller must
  // know that it holds an Int32.
  static int32_t Int(TravikObject* boxed) { return *static_cast<int32_t*>(Object::Unbox(boxed)); }
};

TEST_F(InvocationTest, InvokeBoxesTheResult) {
  int32_t a = 2, b = 40;
  // Value arguments go in as the addresses of variables, which must stay alive during the call.
  void* args[] = {&a, &b};
  // A junk non-null start value: the null check below passes only if a successful call clears the
  // slot instead of leaving it alone.
  TravikException* exception = reinterpret_cast<TravikException*>(1);
  TravikObject* result = travik_runtime_invoke(Method("Calls", "Sum"), nullptr, args, &exception);
  EXPECT_EQ(nullptr, exception);
  ASSERT_NE(nullptr, result);
  EXPECT_EQ(Get("System", "Int32"), result->klass);
  EXPECT_EQ(42, Int(result));
}

TEST_F(InvocationTest, AThrowingInvocationReturnsItsException) {
  // A reference argument is the object pointer itself, not the address of a variable holding it as
  // for the integers above.
  void* args[] = {travik::vm::String::New("said no")};
  TravikException* exception = nullptr;
  EXPECT_EQ(nullptr, travik_runtime_invoke(Method("Calls", "Fail"), nullptr, args, &exception));
  EXPECT_EQ("InvalidOperationException", Describe(exception).name);
  EXPECT_EQ("said no", Describe(exception).message);
  // Without a slot the exception is dropped, not thrown on.
  EXPECT_EQ(nullptr, Runtime::Invoke(Method("Calls", "Fail"), nullptr, args, nullptr));
}

// A body called through its invoker from native code: values go by address, references and by-reference
// slots as they are, the result comes back in its own type, and a managed exception passes on.
TEST_F(InvocationTest, ABodyCalledThroughItsInvokerGetsItsArgumentsAndGivesItsResult) {
  EXPECT_EQ(42, travik::CallMethodBody<int32_t>(Method("Calls", "Sum"), nullptr, int32_t{2}, int32_t{40}));
  // Both fields must arrive in order to give 5006: 5 counts thousands and 6 counts units.
  EXPECT_EQ(5006, travik::CallMethodBody<int64_t>(Method("Calls", "Label"), nullptr, Travik_Tests_Pair_t{5, 6}));
  TravikString* slot = travik::vm::String::New("before");
  // Replace takes its parameter by reference, so it gets the address of slot and writes the new
  // string there. No result type is named because nothing is returned.
  travik::CallMethodBody(Method("Calls", "Replace"), nullptr, &slot);
  EXPECT_EQ(u"replaced", metadata_test::Chars(slot));
  // The override the object's class puts in the virtual slot, whose this is that class.
  TravikObject* dog = Object::New(Get("Travik.Tests", "Dog"));
  // Two steps: find the method as System.Object declares it, then ask for the body that applies to
  // this object.
  const MethodInfo* toString =
      travik_object_get_virtual_method(dog, Class::GetMethodFromName(Get("System", "Object"), "ToString", 0));
  ASSERT_NE(nullptr, toString);
  EXPECT_EQ(u"Dog", metadata_test::Chars(travik::CallMethodBody<TravikString*>(toString, dog)));
  try {
    travik::CallMethodBody<int32_t>(Method("Calls", "Fail"), nullptr, travik::vm::String::New("said no"));
    ADD_FAILURE() << "the exception did not pass on";
  } catch (const TravikExceptionWrapper& wrapper) {
    EXPECT_EQ("InvalidOperationException", Describe(wrapper).name);
    EXPECT_EQ("said no", Describe(wrapper).message);
  }
}

TEST_F(InvocationTest, AMethodWithoutCodeGivesAnEngineError) {
  TravikException* exception = nullptr;
  // Square overrides Area, yet the call names Shape's own Area. Invoke runs exactly the method it
  // is given and does not dispatch on the object; a caller who wants the override must resolve it
  // first.
  TravikObject* square = Object::New(Get("Travik.Tests", "Square"));
  const MethodInfo* area = Class::GetMethodFromName(Get("Travik.Tests", "Shape"), "Area", 0);
  EXPECT_EQ(nullptr, Runtime::Invoke(area, square, nullptr, &exception));
  EXPECT_EQ("ExecutionEngineException", Describe(exception).name);
  EXPECT_EQ("Attempting to call method 'Travik.Tests.Shape::Area' for which no ahead of time (AOT) code was generated.",
            Describe(exception).message);
}

TEST_F(InvocationTest, InvokeArrayConstructsValueTypes) {
  TravikClass* pair = Get("Travik.Tests", "Pair");
  // The cast makes a temporary integer whose address can be taken. It lives until Box returns,
  // which is long enough because Box copies the value.
  TravikObject* args[] = {Object::Box(Get("System", "Int32"), &(const int32_t&)3),
                          Object::Box(Get("System", "Int32"), &(const int32_t&)4)};
  TravikException* exception = nullptr;
  // With no this for a value type's constructor, InvokeArray makes the value itself and returns it
  // boxed, although a constructor has no result of its own.
  TravikObject* made = Runtime::InvokeArray(Method("Pair", ".ctor"), nullptr, args, 2, &exception);
  EXPECT_EQ(nullptr, exception);
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(pair, made->klass);
  const auto* value = static_cast<Travik_Tests_Pair_t*>(Object::Unbox(made));
  EXPECT_EQ(3, value->a);
  EXPECT_EQ(4, value->b);
  // On a given value: a boxed copy of it.
  Travik_Tests_Pair_t local = {0, 0};
  // Here the constructor runs on local in place, so the new fields show in local as well as in the
  // returned box.
  TravikObject* copy = Runtime::InvokeArray(Method("Pair", ".ctor"), &local, args, 2, &exception);
  EXPECT_EQ(3, local.a);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(4, static_cast<Travik_Tests_Pair_t*>(Object::Unbox(copy))->b);
  EXPECT_NE(static_cast<void*>(&local), Object::Unbox(copy));
}

TEST_F(InvocationTest, InvokeArrayPassesNullStructsAsZeroAndWritesReferencesBack) {
  // Label takes a Pair by value. The null entry stands for {0, 0}, which gives the label 0 instead
  // of an exception.
  TravikObject* none[] = {nullptr};
  TravikException* exception = nullptr;
  TravikObject* label = Runtime::InvokeArray(Method("Calls", "Label"), nullptr, none, 1, &exception);
  ASSERT_NE(nullptr, label);
  EXPECT_EQ(0, *static_cast<int64_t*>(Object::Unbox(label)));
  Travik_Tests_Pair_t pair = {5, 6};
  TravikObject* boxed[] = {Object::Box(Get("Travik.Tests", "Pair"), &pair)};
  label = Runtime::InvokeArray(Method("Calls", "Label"), nullptr, boxed, 1, &exception);
  EXPECT_EQ(5006, *static_cast<int64_t*>(Object::Unbox(label)));

  // For a by-reference parameter the argument array is also the output: the entry itself is
  // replaced, so read it again after the call.
  TravikObject* slot[] = {travik::vm::String::New("before")};
  EXPECT_EQ(nullptr, Runtime::InvokeArray(Method("Calls", "Replace"), nullptr, slot, 1, &exception));
  EXPECT_EQ(u"replaced", metadata_test::Chars(reinterpret_cast<TravikString*>(slot[0])));
}

TEST_F(InvocationTest, AManagedArgumentArrayIsUnpackedLikeArgumentObjects) {
  TravikArray* args = travik::vm::Array::New(Get("System", "Object"), 2);
  const int32_t a = 30, b = 12;
  TravikObject** elements = static_cast<TravikObject**>(travik::vm::Array::GetFirstElementAddress(args));
  // The array holds object references, so the integers have to be boxed; 30 + 12 gives the 42
  // expected below.
  elements[0] = Object::Box(Get("System", "Int32"), &a);
  elements[1] = Object::Box(Get("System", "Int32"), &b);
  TravikException* exception = nullptr;
  EXPECT_EQ(42, Int(Runtime::InvokeWithArgumentArray(Method("Calls", "Sum"), nullptr, args, &exception)));
  EXPECT_EQ(nullptr, exception);
}

TEST_F(InvocationTest, ObjectInitCatchesTheConstructorsException) {
  TravikObject* object = metadata_test::NewWithoutStaticConstructor(Get("Travik.Tests", "ThrowingCtorException"));
  // This entry point has no slot, and the test goes on only if the constructor's exception does
  // not escape from it. The call below runs the constructor again and hands the exception back.
  travik_runtime_object_init(object);
  TravikException* exception = nullptr;
  travik_runtime_object_init_exception(object, &exception);
  EXPECT_EQ("InvalidOperationException", Describe(exception).name);
  EXPECT_EQ("from the constructor", Describe(exception).message);
}

// A failed static constructor is not forgotten: each access raises its TypeInitializationException, and
// the constructor does not run a second time on its half-set statics.
TEST_F(InvocationTest, AFailingStaticConstructorGivesItsMessageOnEveryAccess) {
  TravikClass* badInit = Get("Travik.Tests", "BadInit");
  const std::string expected = "The type initializer for 'Travik.Tests.BadInit' threw an exception.";
  TravikException* first = nullptr;
  for (int access = 0; access < 3; ++access) {
    try {
      // Accesses 0 and 2 create an object and access 1 reads a static field, so both ways of
      // triggering the static constructor meet the stored failure.
      if (access == 1)
        travik::vm::Field::GetValueObject(Class::GetFieldFromName(badInit, "s_value"), nullptr);
      else
        Object::New(badInit);
      ADD_FAILURE() << "access " << access << " raised nothing";
    } catch (const TravikExceptionWrapper& wrapper) {
      EXPECT_EQ("TypeInitializationException", Describe(wrapper).name);
      EXPECT_EQ(expected, Describe(wrapper).message);
      EXPECT_EQ("FormatException", Describe(wrapper.exception->innerException).name);
      // Comparing addresses, not just messages, shows that later accesses raise the same exception
      // object and do not build a new one.
      if (first == nullptr) first = wrapper.exception;
      EXPECT_EQ(first, wrapper.exception);
    }
  }
  // Three accesses, one run. The counter is not reset here, so the 1 also relies on BadInit not
  // having been initialised earlier in the process.
  EXPECT_EQ(1, g_BadInitRuns);
}

TEST_F(InvocationTest, UnhandledExceptionsReachTheDomainsHandler) {
  TravikObject* domainObject = travik::vm::Domain::GetCurrent()->domainObject;
  ASSERT_NE(nullptr, domainObject);
  auto* appDomain = reinterpret_cast<System_AppDomain_o*>(domainObject);
  TravikException* reported = travik::vm::Exception::GetFormatException("lost");

  // No handler: nothing happens.
  appDomain->UnhandledException = nullptr;
  g_HandlerArgs = nullptr;
  travik_unhandled_exception(reported);
  EXPECT_EQ(nullptr, g_HandlerArgs);

  // The delegate is only allocated, with no target or method set here; the globals tell whether it
  // was invoked.
  appDomain->UnhandledException = reinterpret_cast<System_UnhandledExceptionEventHandler_o*>(
      Object::New(Get("System", "UnhandledExceptionEventHandler")));
  for (bool throws : {false, true}) {
    g_HandlerThrows = throws;
    // Cleared in each round, or the second round could pass on the arguments left by the first.
    g_HandlerArgs = nullptr;
    // An exception thrown by the handler itself must stay inside the report, hence the same check
    // for both values.
    EXPECT_NO_THROW(travik_unhandled_exception(reported)) << throws;
    ASSERT_NE(nullptr, g_HandlerArgs);
    EXPECT_EQ(domainObject, g_HandlerSender);
    EXPECT_EQ(static_cast<TravikObject*>(reported), g_HandlerArgs->exception);
    EXPECT_TRUE(g_HandlerArgs->isTerminating);
  }
  g_HandlerThrows = false;
  appDomain->UnhandledException = nullptr;
}

}  // namespace
