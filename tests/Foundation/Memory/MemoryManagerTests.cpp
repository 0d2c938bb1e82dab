/*
 * Exercises the global memory manager through its labelled calls: routing, alignment, zero and
 * oversized requests, reallocation, freeing under the right and wrong label, and the printed
 * overview. The tests work on one manager that lives across them, so statistics are compared with
 * a baseline read inside the test rather than with zero. Blocks are handed back before a test
 * ends, which keeps those baselines meaningful for the next one. Failures are checked twice, by
 * the null result and by the entries LogCapture collects. The temporary-allocator tests also
 * depend on threads, since a thread has a stack of its own only between ThreadInitialize and
 * ThreadCleanup.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "LogCapture.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/StackAllocator.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"

namespace {

MemoryManager& MM() { return GetMemoryManager(); }

// Finds an allocator by its exact printed name, or gives null if none has it. Callers use the
// result unchecked, so the name passed must be one that the start-up list contains.
BaseAllocator* Named(const char* name) {
  for (int i = 0; i < MM().GetAllocatorCount(); ++i)
    if (std::strcmp(MM().GetAllocatorAt(i)->GetName(), name) == 0) return MM().GetAllocatorAt(i);
  return nullptr;
}

// The remainder test works for any alignment but zero, not just powers of two.
bool IsAligned(const void* p, size_t alignment) { return reinterpret_cast<uintptr_t>(p) % alignment == 0; }

TEST(MemoryManager, OverviewListsTheSevenStartUpAllocatorsInOrder) {
  TempString text;
  MM().PrintMemoryOverview(text);
  const std::string overview(text.view());
  const std::string head = "Memory overview\n\n";
  // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
  // test.
  ASSERT_EQ(overview.rfind(head, 0), 0u) << overview;

  // Every line reads "[ name ] used: <n>B | peak: <n>B | reserved: <n>B \n", and nothing else follows.
  std::vector<std::string> names;
  size_t at = head.size();
  while (at < overview.size()) {
    const size_t end = overview.find('\n', at);
    // Must stop the test here: with end at npos, end + 1 would wrap to 0 and the loop would read
    // the text from the start again.
    ASSERT_NE(end, std::string::npos);
    const std::string line = overview.substr(at, end - at);
    char name[64];
    unsigned long long used, peak, reserved;
    int consumed = 0;
    // The scan set takes up to 63 characters before ']', which with the terminator fills name
    // exactly. %n is not counted in the result, so 4 means the name and three numbers were read,
    // while consumed tells how far the match got.
    ASSERT_EQ(std::sscanf(line.c_str(), "[ %63[^]]] used: %lluB | peak: %lluB | reserved: %lluB %n", name, &used,
                          &peak, &reserved, &consumed),
              4)
        << line;
    // Catches text after the last field, which sscanf alone would accept: consumed would then be
    // shorter than the line.
    EXPECT_EQ(size_t(consumed), line.size()) << line;
    // Needs its own check because a blank in a scanf format also matches no blank at all.
    EXPECT_EQ(line.back(), ' ');
    std::string n(name);
    names.push_back(n.substr(0, n.size() - 1));  // the name is followed by one blank before ']'
    at = end + 1;
  }
  // Comparing whole vectors checks the order and the number of allocators along with their names.
  EXPECT_EQ(names, (std::vector<std::string>{"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "IOS new_delete", "ALLOC_GAMEOBJECT",
                                             "ALLOC_GFX", "ALLOC_PROFILER", "ALLOC_TEMP_THREAD"}));
}

// One parsed line of the overview. The name keeps the blank that is printed before ']', so
// "ALLOC_GFX" is held as "ALLOC_GFX ".
struct OverviewLine {
  std::string name;
  unsigned long long used, peak;
};

// Prints the overview and reads it back. A line that does not fit the pattern is skipped without
// failing, so the caller has to check how many lines came back.
std::vector<OverviewLine> OverviewLines() {
  TempString text;
  MM().PrintMemoryOverview(text);
  std::vector<OverviewLine> lines;
  const std::string overview(text.view());
  // Starts behind the empty line that ends the heading and moves on one newline at a time; text
  // without a closing newline is not read.
  for (size_t at = overview.find("\n\n") + 2, end; (end = overview.find('\n', at)) != std::string::npos; at = end + 1) {
    char name[64];
    unsigned long long used, peak, reserved;
    if (std::sscanf(overview.substr(at, end - at).c_str(), "[ %63[^]]] used: %lluB | peak: %lluB | reserved: %lluB",
                    name, &used, &peak, &reserved) == 4)
      lines.push_back({name, used, peak});
  }
  return lines;
}

// The allocators that add up their use from parts (the threads' stacks, the linear allocator's blocks)
// once printed a peak of 0 beside it.
TEST(MemoryManager, OverviewNeverPrintsAPeakBelowTheUse) {
  // A thread whose temporary use ends before the overview: its height still counts in the peak.
  constexpr size_t kThreadUse = 40000;
  // ThreadInitialize has to come first: a thread without a stack gets its temporary blocks from
  // ALLOC_DEFAULT, and the 40000 bytes would then be missing from the temporary allocator's peak.
  std::thread worker([] {
    MM().ThreadInitialize(0);
    void* p = AllocateWithLabel(kThreadUse, 16, kMemTempAlloc, 0, "", __LINE__);
    FreeWithLabel(p, kMemTempAlloc);
    MM().ThreadCleanup();
  });
  // Once joined, the worker has freed its block and cleaned up, so its 40000 bytes can show in the
  // overview only as a peak, not as current use.
  worker.join();
  void* temp = AllocateWithLabel(384, 16, kMemTempAlloc, 0, "", __LINE__);
  void* job = AllocateWithLabel(1000, 16, kMemTempJobAlloc, 0, "", __LINE__);
  void* heap = AllocateWithLabel(5000, 16, kMemDefault, 0, "", __LINE__);

  const std::vector<OverviewLine> lines = OverviewLines();
  // Guards the loops below, which would pass without checking anything if no line had been parsed.
  ASSERT_EQ(lines.size(), 7u);
  for (const OverviewLine& line : lines) EXPECT_GE(line.peak, line.used) << line.name;
  for (const OverviewLine& line : lines) {
    // The trailing blank belongs to the parsed name. Without it the comparison would never match
    // and the checks inside would be skipped unnoticed.
    if (line.name == "ALLOC_TEMP_THREAD ") {
      EXPECT_GE(line.used, 384u);
      EXPECT_GE(line.peak, kThreadUse);
    }
    if (line.name == "ALLOC_TEMP_JOB ") {
      EXPECT_GE(line.peak, 1000u);
    }
  }
  FreeWithLabel(heap, kMemDefault);
  FreeWithLabel(job, kMemTempJobAlloc);
  FreeWithLabel(temp, kMemTempAlloc);
}

// Walks every built-in label. Those without a case in the switch are expected in ALLOC_DEFAULT, so
// a label that is given another allocator needs a case here as well.
TEST(MemoryManager, LabelsRouteToTheirAllocators) {
  for (MemLabel label = 0; label < kMemLabelCount; ++label) {
    const char* expected = "ALLOC_DEFAULT";
    switch (label) {
      case kMemTempAlloc: expected = "ALLOC_TEMP_THREAD"; break;
      case kMemTempJobAlloc: expected = "ALLOC_TEMP_JOB"; break;
      case kMemNewDelete: expected = "IOS new_delete"; break;
      case kMemDynamicGeometry:
      case kMemVertexData:
      case kMemImmediateGeometry:
      case kMemGeometry:
      case kMemBatchedGeometry:
      case kMemTexture: expected = "ALLOC_GFX"; break;
      case kMemBaseObject: expected = "ALLOC_GAMEOBJECT"; break;
      case kMemProfiler:
      case kMemMemoryProfiler:
      case kMemMemoryProfilerString: expected = "ALLOC_PROFILER"; break;
      default: break;
    }
    // Asserted rather than expected, because the next line calls through the pointer.
    ASSERT_NE(MM().GetAllocator(label), nullptr) << label;
    EXPECT_STREQ(MM().GetAllocator(label)->GetName(), expected) << "label " << label << " " << GetMemLabelName(label);
  }
  // The first custom label has no allocator registered, and the lookup reports that as null
  // instead of falling back to the default one.
  EXPECT_EQ(MM().GetAllocator(kMemFirstCustomLabel), nullptr);
}

// Samples the table at both ends and in between: 121 still has a name of its own, while 122 and
// the far larger 5000 both give "Custom".
TEST(MemoryManager, LabelNamesFollowTheTable) {
  EXPECT_STREQ(GetMemLabelName(0), "TempLabels");
  EXPECT_STREQ(GetMemLabelName(50), "BaseObject");
  EXPECT_STREQ(GetMemLabelName(89), "MessageLoop");
  EXPECT_STREQ(GetMemLabelName(121), "EditorMetric");
  EXPECT_STREQ(GetMemLabelName(122), "Custom");
  EXPECT_STREQ(GetMemLabelName(5000), "Custom");
}

// An alignment asked for and the one the block must have. The cases expect at least 16 and
// otherwise the next power of two: 1 and 8 become 16, 17 becomes 32, and 64 stays 64.
struct AlignmentCase {
  size_t requested;
  size_t guaranteed;
};

class MemoryManagerAlignment : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(MemoryManagerAlignment, BlocksMeetTheAdjustedAlignment) {
  // Many blocks, so that a block aligned only by chance cannot pass for a real guarantee.
  std::vector<void*> blocks;
  for (MemLabel label : {kMemDefault, kMemBaseObject, kMemNewDelete, kMemTempAlloc, kMemTempJobAlloc}) {
    // Sizes run from 24 to 272 in steps of 8, so many are not multiples of 16 and would push the
    // following block off its alignment if nothing were padded.
    for (int i = 0; i < 32; ++i) {
      void* p = AllocateWithLabel(24 + i * 8, GetParam().requested, label, 0, "", __LINE__);
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(IsAligned(p, GetParam().guaranteed)) << p << " label " << label;
      blocks.push_back(p);
    }
    // Frees the newest block first, so that blocks on the thread's temporary stack come off from
    // the top.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) FreeWithLabel(*it, label);
    // Without this the next label's round would free the same pointers a second time.
    blocks.clear();
  }
}

INSTANTIATE_TEST_SUITE_P(Alignments, MemoryManagerAlignment,
                         ::testing::Values(AlignmentCase{1, 16}, AlignmentCase{8, 16}, AlignmentCase{16, 16},
                                           AlignmentCase{17, 32}, AlignmentCase{32, 32}, AlignmentCase{64, 64}));

// Null is the sign of a failed request, so a size of zero must still yield a real block. Both
// blocks are alive at once, which is why their addresses have to differ.
TEST(MemoryManager, SizeZeroGivesADistinctBlockOfOneByte) {
  void* a = AllocateWithLabel(0, 16, kMemDefault, 0, "", __LINE__);
  void* b = AllocateWithLabel(0, 16, kMemDefault, 0, "", __LINE__);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(MM().GetAllocatorContainingPtr(a)->GetPtrSize(a), 1u);
  FreeWithLabel(a, kMemDefault);
  FreeWithLabel(b, kMemDefault);
}

#if ORVEX_REPLACE_GLOBAL_NEW
// Global new follows another rule than the labelled call: a size of zero is recorded as 4 bytes
// here, but as 1 byte when it comes through AllocateWithLabel.
TEST(MemoryManager, GlobalNewOfSizeZeroTakesFourBytesUnderNewDelete) {
  char* p = static_cast<char*>(::operator new(0));
  BaseAllocator* owner = MM().GetAllocatorContainingPtr(p);
  ASSERT_NE(owner, nullptr);
  EXPECT_STREQ(owner->GetName(), "IOS new_delete");
  EXPECT_EQ(owner->GetPtrSize(p), 4u);
  ::operator delete(p);

  int* values = new int[3];
  EXPECT_STREQ(MM().GetAllocatorContainingPtr(values)->GetName(), "IOS new_delete");
  delete[] values;
}
#endif

// Pairs the allocation options with the severity of the report. With no options an overflow is
// logged at level 0; when the caller accepts null it is still logged, but at level 2.
struct OverflowCase {
  int options;
  int expectedLevel;  // console level of mode 0x11 (error) or 0x200 (warning)
};

class MemoryManagerOverflow : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(MemoryManagerOverflow, SizeOverflowIsReportedWithoutAnOutOfMemoryReport) {
  LogCapture capture;
  EXPECT_EQ(AllocateWithLabel(SIZE_MAX, 16, kMemDefault, GetParam().options, "", __LINE__), nullptr);
  // This size leaves 65536 bytes before the type wraps and must be refused too, so the check needs
  // a margin beyond a few bytes of overhead.
  EXPECT_EQ(AllocateWithLabel(SIZE_MAX - 65536, 16, kMemDefault, GetParam().options, "", __LINE__), nullptr);
  void* p = AllocateWithLabel(64, 16, kMemDefault, 0, "", __LINE__);
  // Takes the overflow path through reallocation. The null result does not release p, which stays
  // the caller's to free.
  EXPECT_EQ(ReallocateWithLabel(p, SIZE_MAX - 100, 16, kMemDefault, GetParam().options, "", __LINE__), nullptr);
  // The block is untouched by the refused reallocation.
  EXPECT_TRUE(MM().GetAllocator(kMemDefault)->Contains(p));
  FreeWithLabel(p, kMemDefault);

  auto entries = capture.Entries();
  // One entry for each of the three refused calls; the ordinary allocation and the free add none.
  ASSERT_EQ(entries.size(), 3u) << capture.All();
  for (const auto& e : entries) {
    EXPECT_EQ(e.text.rfind("Overflow in memory allocator.", 0), 0u);
    EXPECT_EQ(e.level, GetParam().expectedLevel);
  }
  EXPECT_FALSE(capture.Contains("Could not allocate memory"));
}

INSTANTIATE_TEST_SUITE_P(Options, MemoryManagerOverflow,
                         ::testing::Values(OverflowCase{0, 0}, OverflowCase{kAllocateOptionReturnNullIfOutOfMemory, 2}));

TEST(MemoryManager, ExhaustedMemoryIsReportedUnlessTheCallerAcceptsFailure) {
  // 2 to the power of 46 is 70368744177664, the byte count expected in the message below. It is
  // far under SIZE_MAX, so the request passes the overflow check and fails for want of memory.
  const size_t huge = size_t{1} << 46;  // 64 TiB: no system gives that
  {
    // The inner scope ends this capture before the second one begins, so each sees just its own
    // call. With the null option the failure leaves no entry at all, unlike an overflow.
    LogCapture capture;
    EXPECT_EQ(AllocateWithLabel(huge, 16, kMemTexture, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__), nullptr);
    EXPECT_TRUE(capture.Entries().empty()) << capture.All();
  }
  LogCapture capture;
  // Kept in a variable because both the call and the expected text need the same number.
  const int line = __LINE__ + 1;
  EXPECT_EQ(AllocateWithLabel(huge, 16, kMemTexture, 0, "", line), nullptr);
  const std::string all = capture.All();
  const std::string head = "Could not allocate memory: System out of memory!\n"
                           "Trying to allocate: 70368744177664B with 16 alignment. MemoryLabel: Texture\n"
                           "Allocation happend at: Line:" + std::to_string(line) + " in \nMemory overview\n\n";
  // Printed once on the console, then reported as an error entry (level 0) with the same text.
  auto entries = capture.Entries();
  // A single failure gives two entries with the same opening text, first at level 5 and then at
  // level 0.
  ASSERT_EQ(entries.size(), 2u) << all;
  EXPECT_EQ(entries[0].text.rfind(head, 0), 0u) << entries[0].text;
  EXPECT_EQ(entries[0].level, 5);
  EXPECT_EQ(entries[1].text.rfind(head, 0), 0u);
  EXPECT_EQ(entries[1].level, 0);
  // The expected head stops where the list of allocators begins. This confirms that the list
  // follows, including the one kMemTexture routes to.
  EXPECT_NE(entries[0].text.find("[ ALLOC_GFX ] used: "), std::string::npos);
}

// 64 TiB, as above: the object can never be built.
struct UnbuildableObject {
  char bytes[size_t{1} << 46];
};

// A failed allocation must come back as null without a constructor running on it, and the report
// must name the file and line handed in by the caller.
TEST(MemoryManager, NewObjectWithLabelReportsItsCallSite) {
  LogCapture capture;
  const int line = __LINE__ + 1;
  EXPECT_EQ(NewObjectWithLabel<UnbuildableObject>(kMemTexture, __FILE__, line), nullptr);
  // The path must start with "tests/" right after "in ", so a longer path in __FILE__ matches only
  // if the report shortens it.
  const std::string site =
      "Allocation happend at: Line:" + std::to_string(line) + " in tests/Foundation/Memory/MemoryManagerTests.cpp\n";
  auto entries = capture.Entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_NE(entries[0].text.find(site), std::string::npos) << entries[0].text;
}

TEST(MemoryManager, ReallocateOfExhaustedMemoryKeepsTheOldBlock) {
  char* p = static_cast<char*>(AllocateWithLabel(100, 16, kMemDefault, 0, "", __LINE__));
  // The fill makes a moved or overwritten block visible: all 100 bytes are compared after the
  // refused call.
  std::memset(p, 0x5C, 100);
  // Fails in the allocator rather than in the overflow check. The old block stays valid and owned
  // by the caller, which still has to free it.
  EXPECT_EQ(ReallocateWithLabel(p, size_t{1} << 46, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "",
                                __LINE__),
            nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0x5C);
  FreeWithLabel(p, kMemDefault);
}

// Includes the first custom label, which has no allocator, so null has to be dealt with before
// anything is called through the label's allocator.
TEST(MemoryManager, FreeOfNullDoesNothing) {
  for (MemLabel label : std::initializer_list<MemLabel>{kMemTempLabels, kMemTempAlloc, kMemTempJobAlloc,
                                                        kMemTempOverflow, kMemDefault, kMemNewDelete,
                                                        kMemFirstCustomLabel})
    FreeWithLabel(nullptr, label);
  DeleteWithLabel(nullptr, kMemDefault);
}

// The label given to a free is only a hint: the block has to be returned to the allocator that
// holds it, and the one named by the label must keep its count.
TEST(MemoryManager, BlockFreedUnderTheWrongLabelIsFreedByItsOwner) {
  BaseAllocator* gameObject = Named("ALLOC_GAMEOBJECT");
  BaseAllocator* defaults = Named("ALLOC_DEFAULT");
  const int gameObjectCount = gameObject->GetNumberOfAllocations();
  void* p = AllocateWithLabel(200, 16, kMemBaseObject, 0, "", __LINE__);
  EXPECT_EQ(gameObject->GetNumberOfAllocations(), gameObjectCount + 1);
  // Read after the allocation and just before the mislabelled free, so the comparison shows the
  // effect of that free alone.
  const int defaultCount = defaults->GetNumberOfAllocations();
  FreeWithLabel(p, kMemDefault);
  EXPECT_EQ(gameObject->GetNumberOfAllocations(), gameObjectCount);
  EXPECT_EQ(defaults->GetNumberOfAllocations(), defaultCount);
  // Uses p only as an address; the block behind it is already gone.
  EXPECT_FALSE(gameObject->Contains(p));
}

// A batch under one label may hold blocks of other allocators (a stray label, a temporary block); each
// must go back to its owner, and every count and byte total must end where it began.
TEST(MemoryManager, BatchFreeUnderOneLabelReturnsEveryBlockToItsOwner) {
  struct Case {
    MemLabel batchLabel;
  };
  // Runs the same mixture under the label that owns most blocks, two that own a few or one, and
  // one that has no allocator at all.
  for (Case c : {Case{kMemBaseObject}, Case{kMemDefault}, Case{kMemTempAlloc}, Case{kMemFirstCustomLabel}}) {
    SCOPED_TRACE(GetMemLabelName(c.batchLabel));
    std::vector<BaseAllocator*> watched = {Named("ALLOC_GAMEOBJECT"), Named("ALLOC_DEFAULT"), Named("ALLOC_GFX"),
                                           Named("ALLOC_TEMP_THREAD")};
    std::vector<std::pair<int, size_t>> before;
    for (BaseAllocator* a : watched) before.emplace_back(a->GetNumberOfAllocations(), a->GetAllocatedMemorySize());
    void* temp = AllocateWithLabel(64, 16, kMemTempAlloc, 0, "", __LINE__);
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i) {
      // In each run of five, positions 0, 2 and 4 go to kMemBaseObject, 1 to kMemDefault and 3 to
      // kMemTexture. Over 40 blocks that makes 24, 8 and 8, with the owner changing from one entry
      // to the next.
      const MemLabel label = i % 5 == 1 ? kMemDefault : i % 5 == 3 ? kMemTexture : kMemBaseObject;
      blocks.push_back(AllocateWithLabel(16 + 24 * size_t(i), 16, label, 0, "", __LINE__));
      // Puts a null in the middle of the batch, at index 8, which must be passed over without
      // ending the run. With the temporary block the array holds 42 entries.
      if (i == 7) blocks.push_back(nullptr);
    }
    blocks.push_back(temp);
    MM().DeallocateBatch(blocks.data(), blocks.size(), c.batchLabel);
    for (size_t i = 0; i < watched.size(); ++i) {
      EXPECT_EQ(watched[i]->GetNumberOfAllocations(), before[i].first) << watched[i]->GetName();
      EXPECT_EQ(watched[i]->GetAllocatedMemorySize(), before[i].second) << watched[i]->GetName();
      // Totals can agree while the block records are damaged, so the structure is checked as well.
      EXPECT_TRUE(watched[i]->CheckIntegrity()) << watched[i]->GetName();
    }
  }
}

// Covers both ends of reallocation. Null as the result of size 0 means the block was freed, not
// that the call failed, so p must not be used or freed afterwards.
TEST(MemoryManager, ReallocateOfNullAllocatesAndToZeroFrees) {
  BaseAllocator* defaults = Named("ALLOC_DEFAULT");
  const int count = defaults->GetNumberOfAllocations();
  void* p = ReallocateWithLabel(nullptr, 40, 16, kMemDefault, 0, "", __LINE__);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(defaults->GetNumberOfAllocations(), count + 1);
  EXPECT_EQ(ReallocateWithLabel(p, 0, 16, kMemDefault, 0, "", __LINE__), nullptr);
  EXPECT_EQ(defaults->GetNumberOfAllocations(), count);
}

// The new label belongs to another allocator, so the block cannot grow in place: it has to be
// allocated there, copied and released by its old owner.
TEST(MemoryManager, ReallocateUnderAnotherLabelMovesTheBlockWithItsBytes) {
  BaseAllocator* gameObject = Named("ALLOC_GAMEOBJECT");
  BaseAllocator* gfx = Named("ALLOC_GFX");
  char* p = static_cast<char*>(AllocateWithLabel(300, 16, kMemBaseObject, 0, "", __LINE__));
  // Since 7 and 256 share no factor, the values repeat only after 256 bytes, and a copy shifted by
  // less than that would be noticed.
  for (int i = 0; i < 300; ++i) p[i] = char(i * 7);
  char* q = static_cast<char*>(ReallocateWithLabel(p, 500, 16, kMemTexture, 0, "", __LINE__));
  ASSERT_NE(q, nullptr);
  EXPECT_TRUE(gfx->Contains(q));
  EXPECT_FALSE(gameObject->Contains(p));
  // Only the first 300 bytes were ever written; the 200 added by the growth have no defined
  // content.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(q[i], char(i * 7));
  FreeWithLabel(q, kMemTexture);
}

TEST(MemoryManager, ReallocateKeepsTheBytesAcrossEveryAllocatorKind) {
  for (MemLabel label : {kMemDefault, kMemNewDelete, kMemTempJobAlloc, kMemTempAlloc, kMemTempOverflow}) {
    char* p = static_cast<char*>(AllocateWithLabel(48, 16, label, 0, "", __LINE__));
    for (int i = 0; i < 48; ++i) p[i] = char(i + label);
    // Grows in small and large steps from 48 bytes and then shrinks to 20. Just the first 20 bytes
    // are compared, as those are what every size in the chain has room for.
    for (size_t size : {size_t(64), size_t(4096), size_t(300000), size_t(20)}) {
      p = static_cast<char*>(ReallocateWithLabel(p, size, 16, label, 0, "", __LINE__));
      ASSERT_NE(p, nullptr) << "label " << label << " size " << size;
      for (int i = 0; i < 20; ++i) ASSERT_EQ(p[i], char(i + label)) << "label " << label << " size " << size;
    }
    FreeWithLabel(p, label);
  }
}

// A custom label with no allocator must still work for allocating, reallocating and freeing. The
// count of ALLOC_DEFAULT has to end where it began, so nothing may be left behind there.
TEST(MemoryManager, CustomLabelWithoutAnAllocatorIsServedAndFreed) {
  const MemLabel custom = kMemFirstCustomLabel + 7;
  BaseAllocator* defaults = Named("ALLOC_DEFAULT");
  const int count = defaults->GetNumberOfAllocations();
  void* p = AllocateWithLabel(64, 16, custom, 0, "", __LINE__);
  ASSERT_NE(p, nullptr);
  p = ReallocateWithLabel(p, 128, 16, custom, 0, "", __LINE__);
  ASSERT_NE(p, nullptr);
  FreeWithLabel(p, custom);
  EXPECT_EQ(defaults->GetNumberOfAllocations(), count);
}

// Looks up one block for each of the seven start-up allocators, going by the address alone.
TEST(MemoryManager, OwnerSearchFindsEveryKindOfBlock) {
  struct Case {
    MemLabel label;
    const char* owner;
  };
  for (const Case& c : {Case{kMemDefault, "ALLOC_DEFAULT"}, Case{kMemTempJobAlloc, "ALLOC_TEMP_JOB"},
                        Case{kMemNewDelete, "IOS new_delete"}, Case{kMemBaseObject, "ALLOC_GAMEOBJECT"},
                        Case{kMemVertexData, "ALLOC_GFX"}, Case{kMemProfiler, "ALLOC_PROFILER"},
                        Case{kMemTempAlloc, "ALLOC_TEMP_THREAD"}}) {
    void* p = AllocateWithLabel(80, 16, c.label, 0, "", __LINE__);
    BaseAllocator* owner = MM().GetAllocatorContainingPtr(p);
    ASSERT_NE(owner, nullptr) << c.owner;
    EXPECT_STREQ(owner->GetName(), c.owner);
    FreeWithLabel(p, c.label);
  }
  int onTheStack = 0;
  // The address of a local variable lies in no allocator's memory, and the search must answer null
  // rather than name a default owner.
  EXPECT_EQ(MM().GetAllocatorContainingPtr(&onTheStack), nullptr);
}

TEST(MemoryManager, TempAllocFreedOnAnotherThreadIsFreedByItsOwner) {
  // A stack block of the main thread, freed by a thread that has a stack of its own and by one that
  // has none: both must reach the main thread's stack, and nothing may go to another heap.
  BaseAllocator* temp = Named("ALLOC_TEMP_THREAD");
  const size_t before = temp->GetAllocatedMemorySize();
  void* a = AllocateWithLabel(512, 16, kMemTempAlloc, 0, "", __LINE__);
  void* b = AllocateWithLabel(512, 16, kMemTempAlloc, 0, "", __LINE__);
  ASSERT_TRUE(temp->Contains(b));
  std::thread withStack([&] {
    GetMemoryManager().ThreadInitialize(0);
    FreeWithLabel(b, kMemTempAlloc);
    GetMemoryManager().ThreadCleanup();
  });
  withStack.join();
  std::thread withoutStack([&] { FreeWithLabel(a, kMemTempAlloc); });
  // Both threads are joined before the main thread allocates again, so the two returned blocks are
  // already waiting when its stack next does some work.
  withoutStack.join();
  // The main thread's stack takes both back at its next operation.
  void* c = AllocateWithLabel(16, 16, kMemTempAlloc, 0, "", __LINE__);
  FreeWithLabel(c, kMemTempAlloc);
  // The size can match only if both 512-byte blocks were taken back, as c has been freed as well.
  EXPECT_EQ(temp->GetAllocatedMemorySize(), before);
}

TEST(MemoryManager, TempAllocPairsKeepTheStackAndItsStatisticsExact) {
  // Requests the short path serves (a fit at alignment up to 16, a free of the top) mixed with ones
  // it leaves to the stack allocator (size 0, alignment 64, a free below the top).
  StackAllocator* stack = GetMemoryManager().GetTempAllocator()->GetCurrentAllocator();
  ASSERT_NE(stack, nullptr);
  // The stack may already hold blocks, so all later figures are measured from these three values.
  const size_t allocated = stack->GetAllocatedMemorySize();
  const size_t bookkeeping = stack->GetBookKeepingMemorySize();
  const int count = stack->GetNumberOfAllocations();
  void* a = AllocateWithLabel(40, 1, kMemTempAlloc, 0, "", __LINE__);
  void* b = AllocateWithLabel(100, 16, kMemTempAlloc, 0, "", __LINE__);
  void* c = AllocateWithLabel(0, 16, kMemTempAlloc, 0, "", __LINE__);
  void* d = AllocateWithLabel(24, 64, kMemTempAlloc, 0, "", __LINE__);
  for (void* p : {a, b, c, d}) {
    ASSERT_NE(p, nullptr);
    // Confirms that the request was served from the stack itself and not as overflow from another
    // heap.
    EXPECT_TRUE(stack->IsInBlock(p));
  }
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(d) % 64, 0u);
  // The stack grows towards higher addresses, so the order of allocation shows in the pointers.
  EXPECT_TRUE(a < b && b < c && c < d);
  // The requested sizes are counted, with 0 taken as 1: 40 + 100 + 1 + 24 adds 165 bytes.
  EXPECT_EQ(stack->GetAllocatedMemorySize(), allocated + 40 + 100 + 1 + 24);
  // One header is counted per block. Bytes skipped to bring d to an alignment of 64 do not appear
  // in this figure.
  EXPECT_EQ(stack->GetBookKeepingMemorySize(), bookkeeping + 4 * StackAllocator::kHeaderSize);
  EXPECT_EQ(stack->GetNumberOfAllocations(), count + 4);

  FreeWithLabel(b, kMemTempAlloc);  // below the top: only marked
  FreeWithLabel(d, kMemTempAlloc);
  // The size of b leaves the total as soon as it is marked, although its space is not reusable
  // yet; 40 for a and 1 for c remain.
  EXPECT_EQ(stack->GetAllocatedMemorySize(), allocated + 40 + 1);
  FreeWithLabel(c, kMemTempAlloc);  // the top, and b beneath it goes with it
  void* e = AllocateWithLabel(100, 16, kMemTempAlloc, 0, "", __LINE__);
  // Getting b's address again proves that freeing c moved the top back over both blocks, down to
  // the end of a.
  EXPECT_EQ(e, b);
  FreeWithLabel(e, kMemTempAlloc);
  FreeWithLabel(a, kMemTempAlloc);
  EXPECT_EQ(stack->GetAllocatedMemorySize(), allocated);
  EXPECT_EQ(stack->GetBookKeepingMemorySize(), bookkeeping);
  EXPECT_EQ(stack->GetNumberOfAllocations(), count);
  EXPECT_TRUE(stack->CheckIntegrity());
  void* again = AllocateWithLabel(40, 16, kMemTempAlloc, 0, "", __LINE__);
  // With every block of the test gone, the next one lands where a was. Asking for alignment 16
  // instead of 1 changes nothing, since 16 is the minimum.
  EXPECT_EQ(again, a);
  FreeWithLabel(again, kMemTempAlloc);
}

TEST(MemoryManager, TempAllocOnAThreadWithoutAStackIsServedAsOverflow) {
  // The thread skips ThreadInitialize on purpose, so it has no temporary stack to allocate from.
  std::thread plain([] {
    BaseAllocator* defaults = nullptr;
    for (int i = 0; i < GetMemoryManager().GetAllocatorCount(); ++i)
      if (std::strcmp(GetMemoryManager().GetAllocatorAt(i)->GetName(), "ALLOC_DEFAULT") == 0)
        defaults = GetMemoryManager().GetAllocatorAt(i);
    void* p = AllocateWithLabel(100, 16, kMemTempAlloc, 0, "", __LINE__);
    ASSERT_NE(p, nullptr);
    // ALLOC_DEFAULT steps in for the missing stack. The free below still carries the temporary
    // label and has to find its way to that heap.
    EXPECT_TRUE(defaults->Contains(p));
    FreeWithLabel(p, kMemTempAlloc);
    EXPECT_FALSE(defaults->Contains(p));
  });
  plain.join();
}

}  // namespace
