// Mapping native return addresses to managed methods: against addr2line on this very binary (through
// the symbol map its build step writes beside it), and each lookup's edges on small made-up tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Metadata/MetadataTestSupport.h"
#include "mscorlib.h"
#include "os/Environment.h"
#include "os/SystemServices.h"
#include "utils/PathUtils.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/StackTrace.h"

extern void* g_InnerBacktrace[128];
extern int g_InnerBacktraceCount;

using travik::vm::StackTrace;

namespace {

// Function names of link-time addresses, from binutils' symboliser.
std::vector<std::string> Addr2Line(const std::string& executable, const std::vector<uintptr_t>& addresses) {
  std::string command = "addr2line -f -e '" + executable + "'";
  char hex[32];
  for (uintptr_t address : addresses) {
    snprintf(hex, sizeof(hex), " 0x%lx", static_cast<unsigned long>(address));
    command += hex;
  }
  std::vector<std::string> names;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[4096];
  for (bool functionLine = true; fgets(line, sizeof(line), pipe) != nullptr; functionLine = !functionLine) {
    if (!functionLine) continue;
    std::string name(line);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    names.push_back(name);
  }
  EXPECT_EQ(0, pclose(pipe)) << command;
  return names;
}

class StackTraceTest : public metadata_test::StartedRuntimeTest {
 protected:
  void TearDown() override { travik::vm::MetadataCache::BuildMethodAddressTable(); }

  // Every method of the core library's types that has code.
  std::vector<const MethodInfo*> MethodsWithCode() {
    std::vector<TravikClass*> types;
    travik::vm::Image::GetTypes(travik::vm::Image::GetCorlib(), false, &types);
    std::vector<const MethodInfo*> methods;
    for (TravikClass* klass : types) {
      travik::vm::Class::SetupMethods(klass);
      for (uint16_t i = 0; klass->methods != nullptr && i < klass->methodCount; ++i)
        if (klass->methods[i]->methodPointer != nullptr && klass->methods[i]->klass == klass)
          methods.push_back(klass->methods[i]);
    }
    return methods;
  }

  const MethodInfo* Method(const char* type, const char* name) {
    return travik::vm::Class::GetMethodFromName(Get("Travik.Tests", type), name, -1);
  }

  static int32_t DefinitionIndex(const MethodInfo* method) {
    // A method's definition record lies in the metadata's method section, which definition 0 starts.
    return static_cast<int32_t>(method->methodDefinition - travik::vm::MetadataCache::GetMethodDefinitionFromIndex(0));
  }
};

// Every return address on the stack of a raise maps to a method exactly when addr2line names a managed
// method's body there, and then to that very method.
TEST_F(StackTraceTest, FrameNamesAgreeWithAddr2Line) {
  const std::string executable = travik::os::Path::GetExecutablePath();
  ASSERT_FALSE(executable.empty());
  ASSERT_EQ(0, access((travik::utils::PathUtils::DirectoryName(executable) + "/SymbolMap-64").c_str(), R_OK))
      << "the build step writes the symbol map beside the test binary";
  ASSERT_TRUE(StackTrace::UsesSymbolMap());
  try {
    Travik_Tests_Thrower_Outer(nullptr, nullptr);
  } catch (const TravikExceptionWrapper&) {
  }
  ASSERT_GT(g_InnerBacktraceCount, 3);
  const uintptr_t slide = static_cast<uintptr_t>(travik::os::Image::GetSlide());
  ASSERT_NE(0u, slide);

  const std::vector<const MethodInfo*> methods = MethodsWithCode();
  std::vector<uintptr_t> queries;
  for (const MethodInfo* method : methods) queries.push_back(reinterpret_cast<uintptr_t>(method->methodPointer) - slide);
  for (int i = 0; i < g_InnerBacktraceCount; ++i) queries.push_back(reinterpret_cast<uintptr_t>(g_InnerBacktrace[i]) - 1 - slide);
  const std::vector<std::string> names = Addr2Line(executable, queries);
  ASSERT_EQ(queries.size(), names.size()) << "addr2line (binutils) must be installed";

  std::map<const MethodInfo*, std::string> bodyName;
  std::set<std::string> bodies;
  for (size_t i = 0; i < methods.size(); ++i) {
    bodyName[methods[i]] = names[i];
    bodies.insert(names[i]);
  }
  std::vector<std::string> found;
  for (int i = 0; i < g_InnerBacktraceCount; ++i) {
    const std::string& name = names[methods.size() + static_cast<size_t>(i)];
    const MethodInfo* method =
        StackTrace::GetMethodForAddress(reinterpret_cast<uintptr_t>(g_InnerBacktrace[i]) - 1);
    if (method == nullptr) {
      EXPECT_EQ(0u, bodies.count(name)) << "frame " << i << " in " << name << " was not mapped";
      continue;
    }
    EXPECT_EQ(bodyName[method], name) << "frame " << i;
    found.push_back(name);
  }
  const std::vector<std::string> expected = {bodyName[Method("Thrower", "Inner")], bodyName[Method("Thrower", "Middle")],
                                             bodyName[Method("Thrower", "Outer")]};
  EXPECT_EQ(expected, found);
}

TEST_F(StackTraceTest, TheFrameListIsTheThreadsOwnAndRefilledByEachWalk) {
  const StackTrace::Frames& first = StackTrace::GetCurrentFrames();
  const StackTrace::Frames* address = &first;
  const StackTrace::Frames& second = StackTrace::GetCurrentFrames();
  EXPECT_EQ(address, &second);
  // The walk from a test body passes no managed frame.
  EXPECT_TRUE(second.empty());
}

// Without a map: the method whose start is the nearest at or below the address. Past the last method's
// start only its own code counts, as far as its extent is known (here from the symbol map's record).
TEST_F(StackTraceTest, ApproximateLookupTakesTheNearestMethodBelow) {
  std::vector<const MethodInfo*> picked = {Method("Thrower", "Inner"), Method("Thrower", "Middle"),
                                           Method("Thrower", "Outer")};
  std::sort(picked.begin(), picked.end(),
            [](const MethodInfo* a, const MethodInfo* b) { return a->methodPointer < b->methodPointer; });
  std::vector<StackTrace::MethodAddress> entries;
  for (const MethodInfo* m : picked)
    entries.push_back({reinterpret_cast<uint64_t>(m->methodPointer), DefinitionIndex(m)});
  // Given out of order: the table sorts them.
  std::reverse(entries.begin(), entries.end());
  StackTrace::BuildMethodAddressTable(entries.data(), entries.size());
  const uintptr_t first = reinterpret_cast<uintptr_t>(picked[0]->methodPointer);
  const uintptr_t second = reinterpret_cast<uintptr_t>(picked[1]->methodPointer);
  const uintptr_t last = reinterpret_cast<uintptr_t>(picked[2]->methodPointer);
  struct Case {
    uintptr_t address;
    const MethodInfo* expected;
  };
  const Case cases[] = {
      {first - 4, nullptr},      {first, picked[0]},   {second - 4, picked[0]}, {second, picked[1]},
      {last, picked[2]},         {last + 4, picked[2]},
      // Far above, in the C library: not the last method's code.
      {reinterpret_cast<uintptr_t>(&memcpy), nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, StackTrace::GetMethodForAddressApproximate(c.address)) << std::hex << c.address - first;
  // The runtime's own functions that raise and walk, linked after the managed code: never the last method.
  bool runtimeAbove = false;
  for (uintptr_t runtime : {reinterpret_cast<uintptr_t>(&StackTrace::GetCurrentFrames),
                            reinterpret_cast<uintptr_t>(&travik::vm::Exception::Raise),
                            reinterpret_cast<uintptr_t>(&travik::os::NativeStack::Walk)}) {
    if (runtime <= last) continue;
    runtimeAbove = true;
    EXPECT_EQ(nullptr, StackTrace::GetMethodForAddressApproximate(runtime)) << std::hex << runtime - last;
  }
  EXPECT_TRUE(runtimeAbove) << "the runtime's code lies below the test methods: the case above shows nothing";
}

// A last method whose extent nothing tells (no symbol of that start): no address past its start is taken
// for it, as the code there may be anyone's.
TEST_F(StackTraceTest, ApproximateLookupGivesNoFrameForALastMethodOfUnknownExtent) {
  const MethodInfo* inner = Method("Thrower", "Inner");
  const MethodInfo* outer = Method("Thrower", "Outer");
  // A static object's address: in this image, above all code, and the start of no function.
  static const uint64_t kNoFunction = 0;
  const uintptr_t unknown = reinterpret_cast<uintptr_t>(&kNoFunction);
  const std::vector<StackTrace::MethodAddress> entries = {
      {reinterpret_cast<uint64_t>(inner->methodPointer), DefinitionIndex(inner)},
      {static_cast<uint64_t>(unknown), DefinitionIndex(outer)}};
  StackTrace::BuildMethodAddressTable(entries.data(), entries.size());
  ASSERT_LT(reinterpret_cast<uintptr_t>(inner->methodPointer), unknown);
  EXPECT_EQ(inner, StackTrace::GetMethodForAddressApproximate(reinterpret_cast<uintptr_t>(inner->methodPointer)));
  for (uintptr_t offset : {0, 4, 64})
    EXPECT_EQ(nullptr, StackTrace::GetMethodForAddressApproximate(unknown + offset)) << offset;
}

// Code not aligned to four bytes (unoptimised builds): a return address in the last bytes before a
// method whose start has its low bits set is still the code of the method below, though the masked
// starts compare equal or lower.
TEST_F(StackTraceTest, ApproximateLookupKeepsTheLastBytesBeforeAnUnalignedStartWithTheMethodBelow) {
  const MethodInfo* inner = Method("Thrower", "Inner");
  const MethodInfo* middle = Method("Thrower", "Middle");
  const MethodInfo* outer = Method("Thrower", "Outer");
  const uint64_t base = reinterpret_cast<uint64_t>(inner->methodPointer) & ~uint64_t{15};
  const std::vector<StackTrace::MethodAddress> entries = {{base, DefinitionIndex(inner)},
                                                          {base + 0x2b, DefinitionIndex(middle)},
                                                          {base + 0x80, DefinitionIndex(outer)}};
  StackTrace::BuildMethodAddressTable(entries.data(), entries.size());
  struct Case {
    uint64_t offset;
    const MethodInfo* expected;
  };
  const Case cases[] = {{0x27, inner}, {0x28, inner}, {0x2a, inner}, {0x2b, middle}, {0x2c, middle}, {0x7f, middle}};
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, StackTrace::GetMethodForAddressApproximate(base + c.offset)) << std::hex << c.offset;
}

std::vector<uint8_t> Map(int32_t count, const std::vector<std::pair<uint64_t, uint32_t>>& records) {
  std::vector<uint8_t> bytes(4);
  memcpy(bytes.data(), &count, 4);
  for (const auto& record : records) {
    uint8_t raw[12];
    memcpy(raw, &record.first, 8);
    memcpy(raw + 8, &record.second, 4);
    bytes.insert(bytes.end(), raw, raw + 12);
  }
  return bytes;
}

TEST_F(StackTraceTest, ExactLookupNeedsAnAddressInsideAMethodsSymbol) {
  const MethodInfo* a = Method("Thrower", "Inner");
  const MethodInfo* b = Method("Thrower", "Outer");
  const intptr_t slide = 0x40000000;
  const std::vector<StackTrace::MethodAddress> entries = {{static_cast<uint64_t>(slide) + 0x100, DefinitionIndex(a)},
                                                          {static_cast<uint64_t>(slide) + 0x300, DefinitionIndex(b)}};
  StackTrace::BuildMethodAddressTable(entries.data(), entries.size());
  // A method, a helper function that is no method, a long method; gaps between them.
  const std::vector<uint8_t> map = Map(3, {{0x100, 0x40}, {0x200, 0x20}, {0x300, 0x800}});
  struct Case {
    uintptr_t offset;
    const MethodInfo* expected;
  };
  const Case cases[] = {
      {0x100, a}, {0x13F, a}, {0x140, nullptr}, {0x1FF, nullptr}, {0x210, nullptr},
      {0x300, b}, {0xAFF, b}, {0xB00, nullptr},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, StackTrace::GetMethodForAddressInMap(map.data(), map.size(), slide, slide + c.offset))
        << std::hex << c.offset;
  EXPECT_EQ(nullptr, StackTrace::GetMethodForAddressInMap(map.data(), map.size(), slide, slide - 1));
}

TEST_F(StackTraceTest, AMapWhoseCountDisagreesWithItsLengthIsRefused) {
  const std::vector<uint8_t> two = Map(2, {{0x100, 0x40}, {0x200, 0x20}});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool usable;
  };
  const std::vector<uint8_t> cut(two.begin(), two.end() - 1);
  std::vector<uint8_t> longer = two;
  longer.insert(longer.end(), 1, 0);
  const Case cases[] = {
      {"exact", two, true},
      {"count 0", Map(0, {}), false},
      {"negative count", Map(-1, {{0x100, 0x40}}), false},
      {"one byte short", cut, false},
      {"count beyond the file", Map(1000, {{0x100, 0x40}}), false},
      {"no full header", {1, 0}, false},
      {"trailing byte", longer, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.usable, StackTrace::CheckSymbolMap(c.bytes.data(), c.bytes.size())) << c.what;
}

}  // namespace

namespace {

// With the start of the function holding each return address (what the unwinding tables give, used
// when no symbol map is loaded), a frame is a method's exactly when that start is the method's: code
// between or after methods and a split-off part of a function belong to none, whatever method lies
// nearest below.
TEST_F(StackTraceTest, AKnownFunctionStartDecidesTheFrameExactly) {
  const MethodInfo* inner = Method("Thrower", "Inner");
  const MethodInfo* middle = Method("Thrower", "Middle");
  const std::vector<StackTrace::MethodAddress> entries = {
      {reinterpret_cast<uint64_t>(inner->methodPointer), DefinitionIndex(inner)},
      {reinterpret_cast<uint64_t>(middle->methodPointer), DefinitionIndex(middle)}};
  StackTrace::BuildMethodAddressTable(entries.data(), entries.size());
  const uintptr_t innerStart = reinterpret_cast<uintptr_t>(inner->methodPointer);
  const uintptr_t middleStart = reinterpret_cast<uintptr_t>(middle->methodPointer);
  const uintptr_t runtime = reinterpret_cast<uintptr_t>(&StackTrace::GetCurrentFrames);
  struct Case {
    const char* what;
    uintptr_t start;
    const MethodInfo* expected;
  };
  const Case cases[] = {
      {"Inner", innerStart, inner},
      {"Middle", middleStart, middle},
      {"a runtime function", runtime, nullptr},
      // Equal to Middle's start with the low bits cleared, as the table sorts, but not its start.
      {"a part starting two bytes past Middle's start", middleStart + 2, nullptr},
      {"a part starting past Middle", middleStart + 64, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, StackTrace::GetMethodForFunctionStart(c.start)) << c.what;
}

}  // namespace
