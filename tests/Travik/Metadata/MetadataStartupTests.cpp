// Start-up against damaged metadata files. The runtime starts once per process, so every start here runs
// in a child process (gtest death tests in the "threadsafe" style re-run this binary for the child).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "MetadataTestSupport.h"
#include "gc/GarbageCollector.h"
#include "metadata/MetadataFileFormat.h"
#include "utils/StartupCallbacks.h"
#include "vm/Assembly.h"
#include "vm/Class.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/Thread.h"

using travik::vm::MetadataCache;

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector rather than an error; the size assertion in
  // SetUp turns that into a test failure.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads four bytes in the machine's own byte order. memcpy lets the offset be unaligned, and
// nothing checks the range, so offset + 4 must not exceed the size of the bytes.
uint32_t U32(const Bytes& bytes, size_t offset) {
  uint32_t value;
  memcpy(&value, bytes.data() + offset, 4);
  return value;
}

void SetU32(Bytes* bytes, size_t offset, uint32_t value) { memcpy(bytes->data() + offset, &value, 4); }

// A slot is the byte position, in the file header, of a pair of 32-bit values: the section's
// offset at the slot itself and its size in bytes four further on. Adding 4 to a slot is therefore
// how a test damages a section's size.
uint32_t SectionOffset(const Bytes& bytes, uint32_t slot) { return U32(bytes, slot); }
uint32_t SectionSize(const Bytes& bytes, uint32_t slot) { return U32(bytes, slot + 4); }

// A data folder holding Metadata/global-metadata.dat with the given bytes; removed with the object.
class DataFolder {
 public:
  explicit DataFolder(const Bytes* contents) {
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/travik_metadata_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      ADD_FAILURE() << "no temporary folder: " << strerror(errno);
      // Leaves m_Path empty, which Remove takes as the sign that there is nothing to delete.
      return;
    }
    m_Path = pattern;
    // A death test's child re-runs the test body and leaves by _exit, past every destructor: it removes
    // its own copy of the folder on the way out (ExitChild).
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) gChildFolder = this;
    mkdir((m_Path + "/Metadata").c_str(), 0700);
    // Null contents leave the Metadata folder in place without a file in it, whereas an empty
    // vector creates a file of zero bytes. The tests use both cases.
    if (contents != nullptr) {
      std::ofstream out(File(), std::ios::binary);
      out.write(reinterpret_cast<const char*>(contents->data()), static_cast<std::streamsize>(contents->size()));
    }
  }
  ~DataFolder() { Remove(); }
  void Remove() {
    // Clears the pointer only if it still refers to this object, so ExitChild cannot reach a
    // folder that has been destroyed.
    if (gChildFolder == this) gChildFolder = nullptr;
    if (m_Path.empty()) return;
    unlink(File().c_str());
    // Deletes the path when a test has put a folder where the file belongs. For a regular file
    // unlink has already done the work and this call fails without effect. The order runs from the
    // inside out because rmdir removes only empty folders.
    rmdir(File().c_str());
    rmdir((m_Path + "/Metadata").c_str());
    rmdir(m_Path.c_str());
  }
  const std::string& Path() const { return m_Path; }
  std::string File() const { return m_Path + "/Metadata/global-metadata.dat"; }

  static inline DataFolder* gChildFolder = nullptr;

 private:
  std::string m_Path;
};

// The exit code is what the parent's EXPECT_EXIT checks. With no DataFolder alive, as in the
// concurrent test, it only exits. Since _exit does not flush buffered stdio output, text meant for
// the parent must go to stderr, which is unbuffered.
[[noreturn]] void ExitChild(int code) {
  if (DataFolder::gChildFolder != nullptr) DataFolder::gChildFolder->Remove();
  _exit(code);
}

// The child: start, and on success touch every type definition so that a bad index the check missed would
// be read.
[[noreturn]] void StartAndExit(const std::string& folder) {
  travik::utils::StartupCallbacks::RunAll();
  std::string error;
  if (!MetadataCache::Initialize(folder, &error)) {
    // The parent matches its expected expression against this stderr text, so the error has to be
    // printed before the child exits.
    fprintf(stderr, "Travik start-up failed: %s\n", error.c_str());
    ExitChild(1);
  }
  for (uint32_t i = 0; i < MetadataCache::GetTypeDefinitionCount(); ++i)
    travik::vm::Class::Init(MetadataCache::GetClassFromTypeDefinitionIndex(static_cast<int32_t>(i)));
  ExitChild(0);
}

// One way to spoil a good file: apply edits a private copy of the bytes, name labels the case in a
// failure report, and message must be found somewhere in the child's stderr. Brackets and
// parentheses meant literally need escaping in it.
struct Damage {
  const char* name;
  std::function<void(Bytes*)> apply;
  const char* message;  // POSIX extended regular expression (gtest's own matcher)
};

// Walks the 120-byte type records and returns the index of the first whose byte at record offset
// 100 is not zero, or -1 if there is none. Record 3, for example, is tested at section start +
// 460.
int32_t FindTypeWithFields(const Bytes& bytes) {
  const uint32_t start = SectionOffset(bytes, kTravikSectionTypeDefinitions);
  for (uint32_t i = 0; i < SectionSize(bytes, kTravikSectionTypeDefinitions) / 120; ++i)
    if (bytes[start + i * 120 + 100] != 0) return static_cast<int32_t>(i);
  return -1;
}

class MetadataStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // In this style the child runs the test from its beginning, so SetUp and everything before the
    // EXPECT_EXIT happen in both processes, each with its own temporary folder.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    m_Good = ReadFile(metadata_test::MetadataFilePath());
    // Being larger than the header makes the header reads through SectionOffset and SectionSize
    // stay inside the buffer. A fatal failure here keeps the test body from running.
    ASSERT_GT(m_Good.size(), kTravikMetadataHeaderSize) << metadata_test::MetadataFilePath();
  }
  Bytes m_Good;
};

// The control for the damage cases: the same copying into a temporary folder, without an edit,
// must give exit code 0, so a refusal elsewhere comes from the edit and not from the copying.
TEST_F(MetadataStartupTest, AnUndamagedCopyStarts) {
  DataFolder folder(&m_Good);
  EXPECT_EXIT(StartAndExit(folder.Path()), ::testing::ExitedWithCode(0), "");
}

// Shutdown undoes the start, so the same process can start again (as the fuzz target does per input):
// the second start sees one entry per stored assembly and sets every class up afresh.
TEST_F(MetadataStartupTest, AShutDownCacheStartsAgain) {
  DataFolder folder(&m_Good);
  const size_t assemblies = SectionSize(m_Good, kTravikSectionAssemblies) / sizeof(TravikAssemblyDefinition);
  // Each check has its own exit code, so the status in a failure report tells which one stopped
  // the child. The callbacks run once, ahead of both rounds.
  auto startTwice = [&] {
    travik::utils::StartupCallbacks::RunAll();
    std::string error;
    for (int round = 0; round < 2; ++round) {
      if (!MetadataCache::Initialize(folder.Path(), &error)) ExitChild(1);
      // Entries surviving the first round would show up here: with N stored assemblies, the second
      // round would count 2N if start-up appended to an old list.
      if (travik::vm::Assembly::GetAllAssemblies().size() != assemblies) ExitChild(2);
      for (uint32_t i = 0; i < MetadataCache::GetTypeDefinitionCount(); ++i)
        travik::vm::Class::Init(MetadataCache::GetClassFromTypeDefinitionIndex(static_cast<int32_t>(i)));
      MetadataCache::Shutdown();
      if (MetadataCache::GetImageCount() != 0) ExitChild(3);
    }
    ExitChild(0);
  };
  EXPECT_EXIT(startTwice(), ::testing::ExitedWithCode(0), "");
}

// Each start sets up classes with thread-static fields, which take slots of the threads' tables. More
// starts than the tables have slots: shutdown hands the slots back, so every start numbers them alike.
TEST_F(MetadataStartupTest, StartsBeyondTheThreadStaticSlotCountEachNumberTheSlotsAfresh) {
  DataFolder folder(&m_Good);
  auto startOften = [&] {
    travik::utils::StartupCallbacks::RunAll();
    std::string error;
    std::vector<int32_t> firstSlots;
    // The <= makes one start more than there are slots. If shutdown kept even one slot per start,
    // the table would run out by the last round.
    for (int round = 0; round <= travik::vm::Thread::kMaxThreadStaticBlocks; ++round) {
      if (!MetadataCache::Initialize(folder.Path(), &error)) ExitChild(1);
      std::vector<int32_t> slots;
      for (uint32_t i = 0; i < MetadataCache::GetTypeDefinitionCount(); ++i) {
        TravikClass* klass = MetadataCache::GetClassFromTypeDefinitionIndex(static_cast<int32_t>(i));
        travik::vm::Class::Init(klass);
        // Only classes that have thread-static data are recorded. They are visited in type index
        // order each round, which is what makes the lists comparable element by element.
        if (klass->threadStaticFieldsSize != 0) slots.push_back(klass->threadStaticFieldsOffset);
      }
      MetadataCache::Shutdown();
      // Without such a class the comparison below would succeed on two empty lists and prove
      // nothing.
      if (slots.empty()) ExitChild(2);
      if (round == 0) firstSlots = slots;
      if (slots != firstSlots) ExitChild(3);
    }
    ExitChild(0);
  };
  EXPECT_EXIT(startOften(), ::testing::ExitedWithCode(0), "");
}

TEST_F(MetadataStartupTest, AMissingFileStopsStartUp) {
  DataFolder folder(nullptr);
  EXPECT_EXIT(StartAndExit(folder.Path()), ::testing::ExitedWithCode(1), "global-metadata.dat\" cannot be opened");
}

// A folder opens (read-only) like a file but has no length to map: it must not pass for an empty file.
TEST_F(MetadataStartupTest, AFolderInPlaceOfTheFileStopsStartUp) {
  DataFolder folder(nullptr);
  // Made before the EXPECT_EXIT so that the child, which repeats these lines, also finds a folder
  // at the file's path.
  ASSERT_EQ(0, mkdir(folder.File().c_str(), 0700));
  EXPECT_EXIT(StartAndExit(folder.Path()), ::testing::ExitedWithCode(1), "global-metadata.dat\" cannot be opened");
  rmdir(folder.File().c_str());
}

// Record edits are written as section start + record index * record size + field offset, with 120
// bytes for a type definition and 56 for a method. So + 120 + 24 is the field at offset 24 of type
// record 1, and the message must name entry 1.
TEST_F(MetadataStartupTest, DamagedFilesStopStartUpWithAClearMessage) {
  // Expected numbers follow from the values written: 0x7FFFFFF0 is reported as 2147483632, and
  // 0xFFFFFFFF as -1 where the index is signed. The size 0xFFFFFFF0 tests for wrap-around: added
  // in 32 bits to an offset of 4096 it would give 4080, which looks in range.
  const Damage cases[] = {
      {"empty", [](Bytes* b) { b->clear(); }, "is damaged: the file is truncated"},
      {"shorter than the header", [](Bytes* b) { b->resize(100); }, "is damaged: the file is truncated: 100 bytes"},
      {"cut in half", [](Bytes* b) { b->resize(b->size() / 2); }, "ends past the end of the file"},
      {"section offset out of range",
       [](Bytes* b) { SetU32(b, kTravikSectionTypeDefinitions, 0x7FFFFFF0u); },
       "section type definitions \\(offset 2147483632.*ends past the end of the file"},
      {"section size overflows", [](Bytes* b) { SetU32(b, kTravikSectionFields + 4, 0xFFFFFFF0u); },
       "section fields .*ends past the end of the file"},
      {"partial record", [](Bytes* b) { SetU32(b, kTravikSectionTypeDefinitions + 4, SectionSize(*b, kTravikSectionTypeDefinitions) - 4); },
       "section type definitions .* not a whole number of aligned 120-byte records"},
      {"strings not terminated",
       [](Bytes* b) { (*b)[SectionOffset(*b, kTravikSectionStrings) + SectionSize(*b, kTravikSectionStrings) - 1] = 'x'; },
       "strings does not end with a NUL byte"},
      {"parent type index", [](Bytes* b) { SetU32(b, SectionOffset(*b, kTravikSectionTypeDefinitions) + 120 + 24, 0x7FFFFFFFu); },
       "type definitions entry 1: parent 2147483647 is out of range"},
      {"no by-value type", [](Bytes* b) { SetU32(b, SectionOffset(*b, kTravikSectionTypeDefinitions) + 120 + 12, 0xFFFFFFFFu); },
       "type definitions entry 1: by-value type -1 is out of range"},
      {"no by-reference type", [](Bytes* b) { SetU32(b, SectionOffset(*b, kTravikSectionTypeDefinitions) + 120 + 16, 0xFFFFFFFFu); },
       "type definitions entry 1: by-reference type -1 is out of range"},
      {"name past the strings",
       [](Bytes* b) { SetU32(b, SectionOffset(*b, kTravikSectionTypeDefinitions) + 120, SectionSize(*b, kTravikSectionStrings)); },
       "type definitions entry 1: name [0-9]+ is out of range"},
      {"field range past the section",
       [](Bytes* b) { SetU32(b, SectionOffset(*b, kTravikSectionTypeDefinitions) + FindTypeWithFields(*b) * 120 + 64, 0x7FFFFF00u); },
       "type definitions entry [0-9]+: fields \\[2147483392"},
      {"method's declaring type", [](Bytes* b) { SetU32(b, SectionOffset(*b, kTravikSectionMethods) + 56 + 4, 100000u); },
       "method definitions entry 1: declaring type 100000 is out of range"},
      {"method's code index", [](Bytes* b) { SetU32(b, SectionOffset(*b, kTravikSectionMethods) + 56 + 24, 5000u); },
       "method definitions entry 1: method-pointer index 5000 is out of range"},
      {"method's reverse-callback wrapper index",
       [](Bytes* b) { SetU32(b, SectionOffset(*b, kTravikSectionMethods) + 56 + 32, 5000u); },
       "method definitions entry 1: reverse-callback wrapper index 5000 is out of range"},
      {"delegate marshaling wrapper index",
       [](Bytes* b) { SetU32(b, SectionOffset(*b, kTravikSectionTypeDefinitions) + 120 + 44, 5000u); },
       "type definitions entry 1: delegate marshaling wrapper index 5000 is out of range"},
      {"COM wrapper factory index",
       [](Bytes* b) { SetU32(b, SectionOffset(*b, kTravikSectionTypeDefinitions) + 120 + 52, 0u); },
       "type definitions entry 1: COM wrapper factory index 0 is out of range"},
      {"interface GUID index",
       [](Bytes* b) { SetU32(b, SectionOffset(*b, kTravikSectionTypeDefinitions) + 120 + 56, 7u); },
       "type definitions entry 1: interface GUID index 7 is out of range"},
      {"literal data", [](Bytes* b) { SetU32(b, SectionOffset(*b, kTravikSectionStringLiterals) + 4, 0x10000u); },
       "string literals entry 0: .* run past the string-literal data"},
      {"usage slot", [](Bytes* b) { SetU32(b, SectionOffset(*b, kTravikSectionUsagePairs), 1000u); },
       "metadata-usage pairs entry 0: usage slot 1000 is out of range"},
      {"usage source", [](Bytes* b) { SetU32(b, SectionOffset(*b, kTravikSectionUsagePairs) + 4, (1u << 29) | 99999u); },
       "metadata-usage pairs entry 0: type 99999 is out of range"},
      {"default value data",
       [](Bytes* b) { SetU32(b, SectionOffset(*b, kTravikSectionFieldDefaultValues) + 8, SectionSize(*b, kTravikSectionDefaultValueData) - 1); },
       "field default values entry 0: the value at data index [0-9]+ runs past the default-value data"},
      {"attribute range", [](Bytes* b) { SetU32(b, SectionOffset(*b, kTravikSectionAttributeRanges) + 8 + 4, 1000u); },
       "custom-attribute type ranges entry 1: types .* is out of range"},
      {"image type range", [](Bytes* b) { SetU32(b, SectionOffset(*b, kTravikSectionImages) + 12, 100000u); },
       "images entry 0: types .* is out of range"},
      {"file of another build",
       [](Bytes* b) { SetU32(b, kTravikSectionFields + 4, SectionSize(*b, kTravikSectionFields) - 16); },
       "they come from different builds"},
  };
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.name);
    // A fresh copy per case keeps each file down to a single damage.
    Bytes bytes = m_Good;
    damage.apply(&bytes);
    // Scoped to one iteration: a child working on a later case also builds the folders of the
    // earlier ones, and their destructors remove them before its own case is reached.
    DataFolder folder(&bytes);
    EXPECT_EXIT(StartAndExit(folder.Path()), ::testing::ExitedWithCode(1), damage.message);
  }
}

// First use from many threads at once, in a fresh process so that nothing is cached yet: every thread must
// see the same records. Under the thread sanitizer a racy fill ends the child with its report.
[[noreturn]] void ConcurrentFirstUse() {
  travik::gc::GarbageCollector::Initialize();
  travik::utils::StartupCallbacks::RunAll();
  std::string error;
  if (!MetadataCache::Initialize(metadata_test::DataFolder(), &error)) ExitChild(3);
  const int kThreads = 6;
  const uint32_t types = MetadataCache::GetTypeDefinitionCount();
  // Sized before any thread starts and not resized afterwards, so each thread can fill its own
  // element without a lock.
  std::vector<std::vector<const void*>> seen(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while the threads are running; the rest
    // is shared by reference and outlives them through the join.
    threads.emplace_back([&, t] {
      // Set-up allocates in the collector's heap: like every thread that runs managed code, these are
      // registered with the collector first.
      int stackTop = 0;
      travik::gc::GarbageCollector::RegisterThread(&stackTop);
      // Holds every thread until all six have registered, so that their first lookups overlap as
      // much as possible.
      start.arrive_and_wait();
      std::vector<const void*>& mine = seen[t];
      // Must stay the first entry, as mine[0] is read back below. Three entries per type follow,
      // so type 2 fills positions 7 to 9 in every thread's list.
      mine.push_back(travik::vm::Image::ClassFromName(travik::vm::Image::GetCorlib(), "Travik.Tests", "Counter"));
      for (uint32_t i = 0; i < types; ++i) {
        TravikClass* klass = MetadataCache::GetClassFromTypeDefinitionIndex(static_cast<int32_t>(i));
        travik::vm::Class::Init(klass);
        mine.push_back(klass);
        mine.push_back(klass->fields);
        mine.push_back(klass->methods);
      }
      // Yields nothing to compare; it is called so that the threads also compete in resolving the
      // same usages.
      MetadataCache::ResolveMethodUsages(0);
      TravikClass* counter = static_cast<TravikClass*>(const_cast<void*>(mine[0]));
      mine.push_back(MetadataCache::GetCustomAttributesCache(counter->customAttributeIndex));
      mine.push_back(MetadataCache::GetCustomAttributeTypes(counter->customAttributeIndex));
      mine.push_back(MetadataCache::GetStringLiteral(0));
      travik::gc::GarbageCollector::UnregisterThread();
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Compares addresses, not contents: two threads that each built their own equal record would
  // still differ here. Matching the first list is enough to make all lists equal.
  for (int t = 1; t < kThreads; ++t)
    if (seen[t] != seen[0]) ExitChild(2);
  ExitChild(0);
}

TEST_F(MetadataStartupTest, ConcurrentFirstUseSeesOneRecordPerIndex) {
  EXPECT_EXIT(ConcurrentFirstUse(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
