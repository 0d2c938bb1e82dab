// The memory system's reports reach the log report like any other: the log callbacks see each with its
// text, and the report is made with its own mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Foundation/Base/ReportSink.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/DynamicHeapAllocator.h"
#include "Runtime/Foundation/Memory/LowLevelAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Containers/MemoryPool.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"
#include "Runtime/Foundation/Memory/ThreadsafeLinearAllocator.h"

namespace {

// Provokes failure reports from the memory manager, the low-level allocator and several allocators
// and pools, and checks what the log passes on for them. The fixture installs a pre-processing
// hook and a log callback, which append to two global vectors that the tests read back. One test
// runs a table of cases, each a function that provokes a report together with the text, mode and
// log type to expect. The other takes the report sink out, compares what is printed on standard
// output, then puts the sink back and checks that reports are recorded again.
struct Seen {
  std::string message;
  int value;  // the mode for the pre-processing hook, the log type for the log callback
};
std::vector<Seen> gHooked;
std::vector<Seen> gCallbacks;

// The pre-processing hook is the one place a report's mode shows.
void RecordingPreprocessHook(const EngineString& message, EngineString&, EngineString&, int, EngineString&, int&,
                             int mode, int) {
  // The text is copied into a std::string, so the entry stays readable after the message is gone.
  gHooked.push_back({message.c_str(), mode});
}
void RecordingLogCallback(const char* message, const char*, int logType, bool) {
  gCallbacks.push_back({message, logType});
}
// Keeps the console quiet: the reports' text is checked through the callback.
int SilentConsole(int, const char*, va_list) { return 0; }

class MemoryReportTest : public ::testing::Test {
 protected:
  // The vectors are globals and outlive each test, so they are emptied before the hooks can record
  // anything.
  void SetUp() override {
    gHooked.clear();
    gCallbacks.clear();
    SetConsoleHook(&SilentConsole);
    SetLogPreprocessHook(&RecordingPreprocessHook);
    GetGlobalCallbacks().LogMessageCallbacks.Register(&RecordingLogCallback);
  }
  // Undoes SetUp in reverse order; the callback is unregistered by the same function pointer it
  // was registered with.
  void TearDown() override {
    GetGlobalCallbacks().LogMessageCallbacks.Unregister(&RecordingLogCallback);
    SetLogPreprocessHook(nullptr);
    SetConsoleHook(nullptr);
  }
};

// 2^46 is 70368744177664, the byte count spelled out in the out-of-memory case's text: change one
// and the other must follow.
const size_t kUnobtainable = size_t{1} << 46;  // 64 TiB: no system gives that

struct ReportCase {
  const char* name;
  // Must cause exactly one report, including whatever its local allocators do when destroyed,
  // because the test asserts a count of one.
  std::function<void()> provoke;
  const char* text;
  bool textIsWhole;  // false: the report begins with text
  int mode;
  int logType;
};

const char* const kOverflow = "Overflow in memory allocator.";

const ReportCase kReportCases[] = {
    {"size overflow", [] { EXPECT_EQ(AllocateWithLabel(SIZE_MAX, 16, kMemDefault, 0, "", __LINE__), nullptr); },
     kOverflow, true, 0x11, kLogTypeError},
    {"size overflow of a caller that accepts failure",
     [] {
       // Same request as the case above apart from the option: the result is still null, but the
       // report becomes a warning with another mode.
       EXPECT_EQ(AllocateWithLabel(SIZE_MAX, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__),
                 nullptr);
     },
     kOverflow, true, 0x200, kLogTypeWarning},
    {"size overflow of a reallocation",
     [] {
       void* p = AllocateWithLabel(64, 16, kMemDefault, 0, "", __LINE__);
       EXPECT_EQ(ReallocateWithLabel(p, SIZE_MAX - 100, 16, kMemDefault, 0, "", __LINE__), nullptr);
       // The refused reallocation returned null and left the old block with the caller, so it is
       // still freed here.
       FreeWithLabel(p, kMemDefault);
     },
     kOverflow, true, 0x11, kLogTypeError},
    {"count times size overflows",
     [] { EXPECT_EQ(LowLevelAllocator::CallocChecked(SIZE_MAX / 2, 4), nullptr); }, kOverflow, true, 0x11,
     kLogTypeError},
    {"out of memory",
     [] { EXPECT_EQ(AllocateWithLabel(kUnobtainable, 16, kMemTexture, 0, "", __LINE__), nullptr); },
     "Could not allocate memory: System out of memory!\n"
     "Trying to allocate: 70368744177664B with 16 alignment. MemoryLabel: Texture\n",
     false, 0x8011, kLogTypeError},
    {"pool block too large",
     [] {
       MemoryPool pool(true, "TEST_POOL", 24, 4096, kMemPoolAlloc, 16);
       // One byte more than the pool's block size of 24, the smallest request that is too large.
       EXPECT_EQ(pool.Allocate(25), nullptr);
     },
     "requested larger amount than block size! requested: 25, blocksize: 24", true, 1, kLogTypeError},
    {"heap size overflow",
     [] {
       DynamicHeapAllocator<LowLevelAllocator> heap(65536, true, "TEST_HEAP");
       // SIZE_MAX - 4 fits in size_t by itself, but rounded up to a multiple of 16 it would wrap
       // to zero.
       EXPECT_EQ(heap.Allocate(SIZE_MAX - 4, 16), nullptr);
     },
     "Size overflow in allocator.", true, 0x11, kLogTypeError},
    {"reallocation of a block no allocator owns",
     [] {
       // Stack memory, aligned to the 16 bytes the call names, so alignment is not what sets this
       // pointer apart.
       alignas(16) char local[32];
       EXPECT_EQ(ReallocateWithLabel(local, 64, 16, kMemDefault, 0, "", __LINE__), nullptr);
     },
     "Could not reallocate a block that no allocator owns.", true, 1, kLogTypeError},
    {"second temporary allocator",
     [] { std::make_unique<TLSAllocator<StackAllocator>>("TEST_TEMP").reset(); },
     "Only one instance of the TLS allocator is allowed because of TLS implementation", true, 1, kLogTypeError},
    {"linear block freed twice",
     [] {
       ThreadsafeLinearAllocator linear(4096, 2, "TEST_LINEAR");
       void* p = linear.Allocate(64, 16);
       linear.Deallocate(p);
       // This second call is the one expected to report; the first must stay silent, or the count
       // would be two.
       linear.Deallocate(p);
     },
     "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", true, 1, kLogTypeError},
    {"linear allocations left at shutdown",
     [] {
       ThreadsafeLinearAllocator linear(4096, 2, "TEST_LINEAR");
       void* p = linear.Allocate(64, 16);
       // Runs while the block is still live, which provokes the report. The block is freed only
       // afterwards.
       linear.FrameMaintenance(true);
       linear.Deallocate(p);
     },
     "There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance", true, 1,
     kLogTypeError},
};

bool Matches(const std::string& seen, const ReportCase& c) {
  // rfind with position 0 can match only at the start, so this is a prefix test that never scans
  // the rest of the string.
  return c.textIsWhole ? seen == c.text : seen.rfind(c.text, 0) == 0;
}

TEST_F(MemoryReportTest, EachReportReachesTheLogWithItsModeAndText) {
  for (const ReportCase& c : kReportCases) {
    SCOPED_TRACE(c.name);
    // SetUp clears once per test, not per case, so without this the second case would find two
    // entries.
    gHooked.clear();
    gCallbacks.clear();
    c.provoke();
    // An ASSERT, because the lines below index element 0. A mismatch ends the whole test, and the
    // trace names the case that failed.
    ASSERT_EQ(gHooked.size(), 1u);
    EXPECT_TRUE(Matches(gHooked[0].message, c)) << gHooked[0].message;
    EXPECT_EQ(gHooked[0].value, c.mode);
    ASSERT_EQ(gCallbacks.size(), 1u);
    EXPECT_TRUE(Matches(gCallbacks[0].message, c)) << gCallbacks[0].message;
    EXPECT_EQ(gCallbacks[0].value, c.logType);
  }
}

// Before the log report installs itself (static constructors that run first) there is no log to reach:
// the report is printed on standard output as the log report would print it, and no callback sees it.
TEST_F(MemoryReportTest, BeforeTheLogReportIsInstalledReportsArePrintedOnStandardOutput) {
  MemoryPool pool(true, "TEST_POOL", 24, 4096, kMemPoolAlloc, 16);
  // The call returns the sink it replaces, which is kept so that it can be put back below.
  const ReportSink installed = SetReportSink(nullptr);
  ASSERT_EQ(installed, &ReportLogMessage);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(pool.Allocate(25), nullptr);
  const std::string poolReport = ::testing::internal::GetCapturedStdout();
  ::testing::internal::CaptureStdout();
  // Null message and file must print as empty strings, leaving just the separators and the line
  // number 7.
  ReportThroughSink(nullptr, nullptr, 7, kLogModeError);
  const std::string emptyReport = ::testing::internal::GetCapturedStdout();
  // Restored before the checks, which are all EXPECTs, so a mismatch in the text still lets the
  // last part run with the log in place.
  SetReportSink(installed);

  EXPECT_TRUE(gHooked.empty());
  EXPECT_TRUE(gCallbacks.empty());
  // The expected text stops just before the line number, so edits that shift lines in
  // MemoryPool.cpp don't break the test; the closing characters are compared separately.
  const std::string head = "requested larger amount than block size! requested: 25, blocksize: 24\n \n"
                           "(Filename: Runtime/Foundation/Containers/MemoryPool.cpp Line: ";
  EXPECT_EQ(poolReport.rfind(head, 0), 0u) << poolReport;
  EXPECT_EQ(poolReport.substr(poolReport.size() - 3), ")\n\n") << poolReport;
  EXPECT_EQ(emptyReport, "\n \n(Filename:  Line: 7)\n\n");

  // Once installed again, the same report reaches the log.
  EXPECT_EQ(pool.Allocate(25), nullptr);
  // Nothing was cleared since SetUp, so a count of one also shows that the two printed reports
  // were not recorded late.
  EXPECT_EQ(gHooked.size(), 1u);
  EXPECT_EQ(gCallbacks.size(), 1u);
}

}  // namespace
