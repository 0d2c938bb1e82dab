// Stack traces of exceptions the class library raises, in a program with no symbol map beside it: the
// frames come from the method address table alone.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ClassLibraryTestSupport.h"
#include "mscorlib.h"
#include "vm/String.h"

namespace {

using classlib_test::ClassLibraryTest;

class ClassLibraryTraceTest : public ClassLibraryTest {};

TravikString* Text(const char* ascii) { return travik::vm::String::New(ascii); }

// The runtime functions that raise and walk the stack lie after the last managed method: none of them
// may be taken for a managed frame, so the innermost frame is the method that raised.
TEST_F(ClassLibraryTraceTest, ATraceStartsAtTheManagedMethodThatRaised) {
  struct Case {
    const char* type;
    const char* method;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"Double", "Parse", [] { System_Double_Parse(nullptr, Text("x"), nullptr); }},
      {"Decimal", "Parse", [] { System_Decimal_Parse(nullptr, Text("1.2.3"), nullptr); }},
      {"Convert", "FromBase64String", [] { System_Convert_FromBase64String(nullptr, nullptr, nullptr); }},
  };
  for (const Case& c : cases) {
    const MethodInfo* expected = travik::vm::Class::GetMethodFromName(Get("System", c.type), c.method, 1);
    ASSERT_NE(nullptr, expected) << c.type << "." << c.method;
    const TravikException* exception = nullptr;
    try {
      c.call();
    } catch (const TravikExceptionWrapper& wrapper) {
      exception = wrapper.exception;
    }
    ASSERT_NE(nullptr, exception) << c.type << "." << c.method << " raised nothing";
    ASSERT_NE(nullptr, exception->trace);
    ASSERT_GE(exception->trace->length, 1u) << c.type << "." << c.method;
    const MethodInfo* const* frames = static_cast<const MethodInfo* const*>(TravikArrayElements(exception->trace));
    EXPECT_EQ(expected, frames[0]) << c.type << "." << c.method << ": innermost frame is "
                                   << (frames[0] != nullptr ? frames[0]->name : "null");
  }
}

}  // namespace
