// Combining and removing delegates, read back through a combined delegate's invocation: the calls it
// makes, in order. Entries are named by letters; each letter is one target object with the same code.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ClassLibraryTestSupport.h"
#include "mscorlib.h"

using namespace classlib_test;

namespace {

std::string gCalls;
std::map<TravikObject*, char> gLetters;

// Targets and delegates live in a block the collector scans: the maps above are not.
void** Roots() {
  static void** roots = static_cast<void**>(travik::gc::GarbageCollector::AllocateFixed(16 * sizeof(void*), nullptr));
  return roots;
}

void Record(TravikObject* target, TravikObject*, System_UnhandledExceptionEventArgs_o*, const MethodInfo*) {
  gCalls += gLetters.count(target) != 0 ? gLetters[target] : '?';
}
void RecordOther(TravikObject* target, TravikObject*, System_UnhandledExceptionEventArgs_o*, const MethodInfo*) {
  gCalls += '#';
  gCalls += gLetters.count(target) != 0 ? gLetters[target] : '?';
}

class DelegateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureStarted());
    gCalls.clear();
    gLetters.clear();
    for (int i = 0; i < 4; ++i) {
      const char letter = static_cast<char>('A' + i);
      TravikObject* target = travik::vm::Object::New(Get("System", "Object"));
      Roots()[2 * i] = target;
      gLetters[target] = letter;
      m_Single[letter] = Make(target, &Record);
      Roots()[2 * i + 1] = m_Single[letter];
    }
  }
  static TravikClass* Get(const char* ns, const char* name) {
    return travik::vm::Image::ClassFromName(travik::vm::Image::GetCorlib(), ns, name);
  }
  static System_Delegate_o* Make(TravikObject* target,
                                 void (*body)(TravikObject*, TravikObject*, System_UnhandledExceptionEventArgs_o*, const MethodInfo*)) {
    auto* d = reinterpret_cast<System_UnhandledExceptionEventHandler_o*>(
        travik::vm::Object::New(Get("System", "UnhandledExceptionEventHandler")));
    d->methodPointer = reinterpret_cast<void*>(body);
    d->target = target;
    return reinterpret_cast<System_Delegate_o*>(d);
  }
  // "ABA": A combined with B, then with A again; "" is null.
  System_Delegate_o* Chain(const std::string& letters) {
    System_Delegate_o* result = nullptr;
    for (char letter : letters) result = System_Delegate_Combine(nullptr, result, m_Single[letter], nullptr);
    return result;
  }
  static std::string Calls(System_Delegate_o* d) {
    gCalls.clear();
    if (d == nullptr) return "null";
    System_UnhandledExceptionEventHandler_Invoke(reinterpret_cast<System_UnhandledExceptionEventHandler_o*>(d), nullptr,
                                                 nullptr, nullptr);
    return gCalls;
  }
  std::map<char, System_Delegate_o*> m_Single;
};

TEST_F(DelegateTest, CombiningJoinsTheListsInOrder) {
  struct Case {
    std::string a, b, calls;
  };
  const Case cases[] = {
      {"", "", "null"}, {"A", "", "A"},       {"", "A", "A"},         {"A", "B", "AB"},
      {"AB", "C", "ABC"}, {"A", "BC", "ABC"}, {"AB", "CD", "ABCD"},  {"A", "A", "AA"},
      {"ABA", "BA", "ABABA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " + " + c.b);
    System_Delegate_o* a = Chain(c.a);
    System_Delegate_o* b = Chain(c.b);
    EXPECT_EQ(c.calls, Calls(System_Delegate_Combine(nullptr, a, b, nullptr)));
    // Neither operand changed.
    EXPECT_EQ(c.a.empty() ? "null" : c.a, Calls(a));
    EXPECT_EQ(c.b.empty() ? "null" : c.b, Calls(b));
  }
  // With one side null the other comes back itself.
  EXPECT_EQ(m_Single['A'], System_Delegate_Combine(nullptr, m_Single['A'], nullptr, nullptr));
  EXPECT_EQ(m_Single['A'], System_Delegate_Combine(nullptr, nullptr, m_Single['A'], nullptr));
}

TEST_F(DelegateTest, RemovingTakesOutTheLastRunOfTheRemovedList) {
  struct Case {
    std::string source, value, calls;
    bool sameObject;  // nothing matched: the source itself comes back
  };
  const Case cases[] = {
      {"ABC", "B", "AC", false},   {"ABC", "A", "BC", false},  {"ABC", "C", "AB", false},
      {"ABA", "A", "AB", false},   {"AAA", "A", "AA", false},  {"ABAB", "AB", "AB", false},
      {"ABC", "BC", "A", false},   {"ABC", "AB", "C", false},  {"ABCB", "B", "ABC", false},
      {"A", "A", "null", false},   {"ABC", "ABC", "null", false},
      {"ABC", "AC", "ABC", true},  {"ABC", "D", "ABC", true},  {"A", "AB", "A", true},
      {"ABC", "CB", "ABC", true},  {"", "A", "null", false},   {"AB", "", "AB", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + " - " + c.value);
    System_Delegate_o* source = Chain(c.source);
    System_Delegate_o* value = Chain(c.value);
    System_Delegate_o* result = System_Delegate_Remove(nullptr, source, value, nullptr);
    EXPECT_EQ(c.calls, Calls(result));
    if (c.sameObject) {
      EXPECT_EQ(source, result);
    }
    EXPECT_EQ(c.source.empty() ? "null" : c.source, Calls(source));  // the source did not change
  }
}

TEST_F(DelegateTest, EntriesMatchOnTargetAndCodeTogether) {
  TravikObject* targetOfA = nullptr;
  for (const auto& [target, letter] : gLetters)
    if (letter == 'A') targetOfA = target;
  // Same target, other code: not the same entry.
  System_Delegate_o* other = Make(targetOfA, &RecordOther);
  System_Delegate_o* both = System_Delegate_Combine(nullptr, m_Single['A'], other, nullptr);
  EXPECT_EQ("A#A", Calls(both));
  EXPECT_EQ("#A", Calls(System_Delegate_Remove(nullptr, both, m_Single['A'], nullptr)));
  EXPECT_EQ("A", Calls(System_Delegate_Remove(nullptr, both, other, nullptr)));
  // A separately made delegate of the same target and code is the same entry.
  EXPECT_EQ("B", Calls(System_Delegate_Remove(nullptr, Chain("AB"), Make(targetOfA, &Record), nullptr)));
}

}  // namespace
