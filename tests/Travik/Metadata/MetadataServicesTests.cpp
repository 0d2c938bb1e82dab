// Image, field, assembly and static-constructor services over the test assembly's metadata.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "MetadataTestSupport.h"
#include "mscorlib.h"
#include "os/File.h"
#include "os/MemoryMappedFile.h"
#include "vm/Assembly.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Field.h"
#include "vm/GenericClass.h"
#include "vm/Image.h"
#include "vm/MetadataCache.h"
#include "vm/Object.h"
#include "vm/Runtime.h"
#include "vm/TypeNameReader.h"

// Checks the runtime's metadata services from outside: most tests ask a service for a record, box,
// class or exception and compare it with what the metadata or a hand-set field holds. Tests on the
// fixture share one process-wide runtime state, so what an earlier test triggers stays visible
// later; this counter of constructor runs depends on that order. The static-constructor tests
// build their own class records around native functions and steer them through global atomics,
// which lets them fix the order in which threads meet.
extern int g_CounterStaticConstructorRuns;

using metadata_test::Chars;
using travik::vm::Assembly;
using travik::vm::Class;
using travik::vm::Field;
using travik::vm::GenericClass;
using travik::vm::GenericContainer;
using travik::vm::Image;
using travik::vm::MetadataCache;
using travik::vm::ParsedTypeName;

namespace {

// Caches and class records live as long as the process, not as long as one fixture object. A test
// that uses Counter must therefore avoid starting its static constructor unless it runs after the
// test that counts the runs.
class MetadataServicesTest : public metadata_test::StartedRuntimeTest {
 protected:
  // The check is an EXPECT because the fatal ASSERT form needs a function returning void. With a
  // misspelt name the failure is recorded and null goes back to the caller, which carries on with
  // it.
  static const FieldInfo* CounterField(const char* name) {
    const FieldInfo* field = Class::GetFieldFromName(Get("Travik.Tests", "Counter"), name);
    EXPECT_NE(nullptr, field) << name;
    return field;
  }

  // Copies the bytes out instead of casting the pointer, so neither alignment nor aliasing
  // matters. Nothing here compares T with the boxed type; the tests check klass first and then
  // pick a T of the matching size.
  template <typename T>
  static T Payload(TravikObject* boxed) {
    T value;
    memcpy(&value, travik::vm::Object::Unbox(boxed), sizeof(value));
    return value;
  }
};

TEST_F(MetadataServicesTest, EveryAssemblyIsRegisteredOnceInFileOrder) {
  const std::vector<const TravikAssemblyDefinition*>& assemblies = Assembly::GetAllAssemblies();
  // Fatal on purpose: the loop and the later use of assemblies[0] index the list, so a wrong count
  // has to end the test here.
  ASSERT_EQ(MetadataCache::GetImageCount(), assemblies.size());
  for (size_t i = 0; i < assemblies.size(); ++i)
    EXPECT_EQ(MetadataCache::GetAssemblyDefinitionFromIndex(static_cast<int32_t>(i)), assemblies[i]);
  // Position 0 must be the core library. The resource test also fetches definition 0 and uses it
  // as its corlib key.
  EXPECT_STREQ("mscorlib", MetadataCache::GetStringFromIndex(assemblies[0]->nameIndex));
  EXPECT_EQ(Image::GetCorlib(), Assembly::GetImage(assemblies[0]));
}

TEST_F(MetadataServicesTest, ParsedTypeNamesFindTopLevelThenNestedTypes) {
  // The label is built from the namespace, a dot and the name. A nested type has an empty
  // namespace of its own, so Counter+Nested comes out as ".Nested" and not as
  // "Travik.Tests.Nested".
  struct Case {
    const char* name;  // parsed with the type-name reader
    bool ignoreCase;
    const char* expected;  // "Namespace.Name" of the class found, or null
  };
  const Case cases[] = {
      {"System.Object", false, "System.Object"},
      {"system.object", true, "System.Object"},
      {"system.object", false, nullptr},
      {"Travik.Tests.Counter+Nested", false, ".Nested"},
      {"travik.tests.COUNTER+Nested", true, ".Nested"},
      // The nested step is always case-sensitive.
      {"Travik.Tests.Counter+nested", true, nullptr},
      {"Travik.Tests.Counter+Missing", false, nullptr},
      // A nested type is not a top-level type of its own.
      {"Travik.Tests.Nested", false, nullptr},
      {"Nested", true, nullptr},
      {"System.Collections.Generic.List`1", false, "System.Collections.Generic.List`1"},
      {"System.NoSuchType", true, nullptr},
  };
  // A parse failure is reported here with the text that caused it, which keeps it apart from a
  // failed lookup: the cases expecting null must also parse correctly first.
  auto parse = [](const char* text) {
    ParsedTypeName name;
    EXPECT_TRUE(travik::vm::TypeNameReader(text, strlen(text), &name, false).ParseType(true)) << text;
    return name;
  };
  for (const Case& c : cases) {
    // The lookup always starts in the core library's image, so the Travik.Tests cases show that
    // the test types live in that same image.
    TravikClass* found = Image::FromParsedTypeName(Image::GetCorlib(), parse(c.name), c.ignoreCase);
    const std::string label = std::string(c.name) + (c.ignoreCase ? " (ignore case)" : "");
    if (c.expected == nullptr) {
      EXPECT_EQ(nullptr, found) << label;
      continue;
    }
    // Has to be fatal, since the next check reads through found.
    ASSERT_NE(nullptr, found) << label;
    EXPECT_EQ(c.expected, std::string(found->namespaceName) + "." + found->name) << label;
  }
  // The name alone would not prove which type encloses the result, so the link back to Counter is
  // compared too. The loop has already required this same lookup to succeed, hence no null check.
  TravikClass* nested = Image::FromParsedTypeName(Image::GetCorlib(), parse("Travik.Tests.Counter+Nested"), false);
  EXPECT_EQ(Get("Travik.Tests", "Counter"), nested->declaringType);
}

TEST_F(MetadataServicesTest, ExecutingImageWithoutManagedFramesIsTheCoreLibrary) {
  EXPECT_EQ(Image::GetCorlib(), Image::GetExecutingImage());
}

// Owns a temporary file for the length of a scope. The destructor removes the path but not a
// mapping made by Map, which has to be released separately.
class ResourceFile {
 public:
  explicit ResourceFile(const std::string& text) {
    // mkstemp overwrites the six X characters in place, so this must be a writable array and the
    // path can be copied only after the call.
    char pattern[] = "/tmp/travik-resources-XXXXXX";
    const int fd = mkstemp(pattern);
    path_ = pattern;
    EXPECT_EQ(static_cast<ssize_t>(text.size()), write(fd, text.data(), text.size()));
    close(fd);
  }
  ~ResourceFile() { unlink(path_.c_str()); }

  // The handle is closed before the mapping is returned, because on POSIX a mapping stays valid
  // without its descriptor. Releasing it falls to whoever receives the pointer; the test passes it
  // to the resource cache, whose clearing unmaps it.
  void* Map() const {
    int32_t error = 0;
    travik::os::FileHandle* handle = travik::os::File::Open(path_, travik::os::File::kModeOpen, travik::os::File::kAccessRead,
                                                            travik::os::File::kShareRead, 0, &error);
    EXPECT_NE(travik::os::File::InvalidHandle(), handle);
    void* data = travik::os::MemoryMappedFile::Map(handle, 0, 0);
    travik::os::File::Close(handle, &error);
    return data;
  }

 private:
  std::string path_;
};

// msync fails with ENOMEM when the range is not mapped, so this probes an address without touching
// it and risking a fault. The address must lie on a page boundary, as the start of a mapping does:
// a misaligned one gives EINVAL and would count as mapped. errno is read only after msync has
// failed.
bool IsMapped(void* address) {
  const long page = sysconf(_SC_PAGESIZE);
  return msync(address, static_cast<size_t>(page), MS_ASYNC) == 0 || errno != ENOMEM;
}

TEST_F(MetadataServicesTest, ResourceCachesKeepDataUntilClearedAndClearingUnmapsTheFiles) {
  const TravikAssemblyDefinition* corlib = MetadataCache::GetAssemblyDefinitionFromIndex(0);
  // Any other record address serves as a second key: the caches never read through it.
  const TravikAssemblyDefinition* other = corlib + 1;
  ResourceFile file("resource bytes");
  void* mapped = file.Map();
  ASSERT_NE(nullptr, mapped);
  // Proves that the slot starts empty, so the pointer read back below can only come from this
  // test's own call.
  EXPECT_EQ(nullptr, Image::GetCachedResourceData(corlib));
  Image::CacheResourceData(corlib, mapped);
  EXPECT_EQ(mapped, Image::GetCachedResourceData(corlib));
  EXPECT_EQ(nullptr, Image::GetCachedResourceData(other));
  // The length 14 is that of "resource bytes" without its terminator, which the file does not
  // contain.
  EXPECT_EQ(0, memcmp("resource bytes", Image::GetCachedResourceData(corlib), 14));

  // The addresses of these locals are the cached values, so each entry can be told apart by
  // pointer. The key is the assembly together with the exact name: "Strings.resources" gives
  // &first for corlib and &third for other, while the lower-case spelling finds nothing.
  int first = 0, second = 0, third = 0;
  Image::CacheMemoryMappedResourceFile(corlib, "Strings.resources", 1, &first);
  Image::CacheMemoryMappedResourceFile(corlib, "Images.resources", 2, &second);
  Image::CacheMemoryMappedResourceFile(other, "Strings.resources", 3, &third);
  EXPECT_EQ(&first, Image::GetCachedMemoryMappedResourceFile(corlib, "Strings.resources"));
  EXPECT_EQ(&second, Image::GetCachedMemoryMappedResourceFile(corlib, "Images.resources"));
  EXPECT_EQ(&third, Image::GetCachedMemoryMappedResourceFile(other, "Strings.resources"));
  EXPECT_EQ(nullptr, Image::GetCachedMemoryMappedResourceFile(corlib, "strings.resources"));
  EXPECT_EQ(nullptr, Image::GetCachedMemoryMappedResourceFile(other, "Images.resources"));

  // Establishes that the probe reports the mapping as present beforehand; otherwise the negative
  // result after clearing would prove nothing.
  ASSERT_TRUE(IsMapped(mapped));
  Image::ClearCachedResourceData();
  EXPECT_FALSE(IsMapped(mapped));
  EXPECT_EQ(nullptr, Image::GetCachedResourceData(corlib));
  EXPECT_EQ(nullptr, Image::GetCachedMemoryMappedResourceFile(corlib, "Strings.resources"));
  EXPECT_EQ(nullptr, Image::GetCachedMemoryMappedResourceFile(other, "Strings.resources"));
  // The entries' data belongs to their owners and stays untouched.
  EXPECT_EQ(0, first);
}

TEST_F(MetadataServicesTest, InstanceFieldValuesBoxValueTypesAndPassReferencesThrough) {
  TravikClass* counter = Get("Travik.Tests", "Counter");
  // Skips the static constructor because a later test requires Counter's run count to be still
  // zero.
  TravikObject* object = metadata_test::NewWithoutStaticConstructor(counter);
  auto* mirror = static_cast<Travik_Tests_Counter_o*>(object);
  mirror->day = 5;
  mirror->name = travik_codegen_string_new("counter", 7);
  mirror->words = nullptr;

  TravikObject* day = Field::GetValueObject(CounterField("day"), object);
  ASSERT_NE(nullptr, day);
  // The box carries the enum's own class, not Int32, although its payload is read as a 32-bit
  // integer.
  EXPECT_EQ(Get("System", "DayOfWeek"), day->klass);
  EXPECT_EQ(5, Payload<int32_t>(day));
  // A copy: changing the field afterwards leaves the box alone.
  mirror->day = 1;
  EXPECT_EQ(5, Payload<int32_t>(day));

  // For a reference field the very pointer stored in the object comes back, with no box around it.
  EXPECT_EQ(static_cast<TravikObject*>(mirror->name), Field::GetValueObject(CounterField("name"), object));
  EXPECT_EQ(nullptr, Field::GetValueObject(CounterField("words"), object));

  // A Nullable boxes as its argument when it has a value and as null when it has none.
  mirror->maybe.value = 77;
  mirror->maybe.hasValue = true;
  TravikObject* maybe = Field::GetValueObject(CounterField("maybe"), object);
  ASSERT_NE(nullptr, maybe);
  EXPECT_EQ(Get("System", "Int32"), maybe->klass);
  EXPECT_EQ(77, Payload<int32_t>(maybe));
  // The value part still holds 77 here, so the null result must come from the flag and not from a
  // cleared value.
  mirror->maybe.hasValue = false;
  EXPECT_EQ(nullptr, Field::GetValueObject(CounterField("maybe"), object));
}

TEST_F(MetadataServicesTest, StaticFieldValuesRunTheStaticConstructorOnceAndConstantsNever) {
  TravikClass* counter = Get("Travik.Tests", "Counter");
  // Fatal, since every count below starts from zero. Tests of one suite run in the order they are
  // written unless shuffled, so a new test placed above this one must not trigger Counter's
  // constructor.
  ASSERT_EQ(0, g_CounterStaticConstructorRuns) << "nothing before this test may run Counter's .cctor";

  // Constants decode from the metadata without the constructor.
  TravikObject* limit = Field::GetValueObject(CounterField("Limit"), nullptr);
  ASSERT_NE(nullptr, limit);
  EXPECT_EQ(Get("System", "Int32"), limit->klass);
  EXPECT_EQ(42, Payload<int32_t>(limit));
  TravikObject* today = Field::GetValueObject(CounterField("Today"), nullptr);
  ASSERT_NE(nullptr, today);
  // An enum constant is boxed as its enum type as well, so Today is a DayOfWeek holding 3.
  EXPECT_EQ(Get("System", "DayOfWeek"), today->klass);
  EXPECT_EQ(3, Payload<int32_t>(today));
  TravikObject* greeting = Field::GetValueObject(CounterField("Greeting"), nullptr);
  ASSERT_NE(nullptr, greeting);
  EXPECT_EQ(u"h\u00e9llo", Chars(static_cast<TravikString*>(greeting)));
  TravikObject* epsilon = Field::GetValueObject(Class::GetFieldFromName(Get("System", "Double"), "Epsilon"), nullptr);
  ASSERT_NE(nullptr, epsilon);
  // This is the smallest positive double, a subnormal. Decoding that flushed subnormals to zero or
  // passed through a float would return 0 and fail the exact comparison.
  EXPECT_EQ(4.94065645841247e-324, Payload<double>(epsilon));
  int32_t plain = 0;
  Field::StaticGetValue(CounterField("Limit"), &plain);
  // A thread-static field has no value to box and does not run the constructor either.
  EXPECT_EQ(nullptr, Field::GetValueObject(CounterField("t_depth"), nullptr));
  // Checked after all the constant and thread-static reads, so a constructor run started by any
  // one of them shows up here.
  EXPECT_EQ(0, g_CounterStaticConstructorRuns);
  EXPECT_EQ(0u, counter->staticConstructorFinished);

  // Sets up the class's fields before staticFields is read, and does so without running the
  // constructor: the count asserted below is reached only by the s_total read.
  Class::SetupFields(counter);
  auto* statics = static_cast<Travik_Tests_Counter_StaticFields*>(counter->staticFields);
  // Does not fit in 32 bits, so a box that kept only the low half would be noticed. It is written
  // before the constructor runs and expected afterwards, so Counter's constructor must leave
  // s_total alone.
  statics->s_total = -9876543210LL;
  TravikObject* total = Field::GetValueObject(CounterField("s_total"), nullptr);
  EXPECT_EQ(1, g_CounterStaticConstructorRuns);
  EXPECT_EQ(1u, counter->staticConstructorStarted);
  EXPECT_EQ(1u, counter->staticConstructorFinished);
  // Zero means that no thread is running the constructor; the owner's mark has to be gone once the
  // finished flag is set.
  EXPECT_EQ(0u, counter->staticConstructorThread);
  ASSERT_NE(nullptr, total);
  EXPECT_EQ(Get("System", "Int64"), total->klass);
  EXPECT_EQ(-9876543210LL, Payload<int64_t>(total));
  statics->s_label = travik_codegen_string_new("label", 5);
  EXPECT_EQ(static_cast<TravikObject*>(statics->s_label), Field::GetValueObject(CounterField("s_label"), nullptr));
  EXPECT_EQ(1, g_CounterStaticConstructorRuns);
}

// Class records made by hand around a native ".cctor", so that the constructor's behaviour is observable.
struct HandMadeClass {
  // The records point at one another: klass at methods, methods at cctor, and cctor back at klass.
  // A copied HandMadeClass would still point into its source, so instances must be built where
  // they stay.
  TravikClass klass = {};
  MethodInfo cctor = {};
  const MethodInfo* methods[1] = {&cctor};

  explicit HandMadeClass(TravikMethodPointer body) {
    klass.name = "HandMade";
    klass.namespaceName = "Travik.Tests";
    // The static-constructor bit is what makes the runtime look for ".cctor"; a later test clears
    // it and sees nothing run.
    klass.bits = kTravikClassHasStaticConstructor | kTravikClassInitialized;
    klass.methodCount = 1;
    klass.methods = methods;
    cctor.name = ".cctor";
    cctor.klass = &klass;
    cctor.flags = 0x0010 | 0x0800 | 0x1000;
    cctor.methodPointer = body;
    // Plays the part of a generated invoker and calls the body without arguments. It does not test
    // the pointer, so for a class without code the runtime has to stop before it gets here.
    cctor.invoker = [](TravikMethodPointer code, const MethodInfo*, void*, void**, void*) { code(); };
  }
};

// A constructor body must convert to a plain function pointer, so its lambda can capture nothing
// and reaches its state through these globals. They keep their values between tests, which is why
// each user resets what it needs first.
std::atomic<int> g_Runs{0};
std::atomic<bool> g_Release{false};
HandMadeClass* g_Current = nullptr;

TEST(MetadataStaticConstructorTest, RunsOnceReentersOnItsThreadAndMakesOthersWait) {
  g_Runs = 0;
  g_Release = false;
  HandMadeClass made([] {
    ++g_Runs;
    // A use of the class from inside its own constructor returns at once.
    travik::vm::Runtime::RunStaticConstructor(&g_Current->klass);
    while (!g_Release) std::this_thread::yield();
  });
  // Must be set before the runner starts, because the body reads it to find its own class.
  g_Current = &made;
  std::thread runner([&] { travik::vm::Runtime::RunStaticConstructor(&made.klass); });
  while (g_Runs == 0) std::this_thread::yield();
  std::atomic<bool> waiterDone{false};
  std::thread waiter([&] {
    travik::vm::Runtime::RunStaticConstructor(&made.klass);
    // Only returns once the constructor has finished.
    EXPECT_EQ(1u, __atomic_load_n(&made.klass.staticConstructorFinished, __ATOMIC_ACQUIRE));
    waiterDone = true;
  });
  EXPECT_FALSE(waiterDone);
  // Until this store the body spins, holding the class in its started but unfinished state while
  // the second thread asks for it.
  g_Release = true;
  // Both threads refer to locals of this test, so they must be joined before it returns.
  runner.join();
  waiter.join();
  EXPECT_TRUE(waiterDone);
  travik::vm::Runtime::RunStaticConstructor(&made.klass);
  EXPECT_EQ(1, g_Runs);
}

// Two classes whose constructors each use the other, each started on its own thread. Leaked on purpose:
// without cycle detection both threads wait for ever and still use them after the test gives up.
struct CrossedClasses {
  // Each element is constructed in place, which the pointers inside a HandMadeClass depend on. The
  // template argument tells a body which of the two classes is its own.
  HandMadeClass classes[2] = {HandMadeClass(&CrossedBody<0>), HandMadeClass(&CrossedBody<1>)};
  std::atomic<int> entered{0};
  std::atomic<int> runs[2] = {0, 0};
  // Whether the use of the other class came back only after that class had finished.
  std::atomic<bool> sawOtherFinished[2] = {false, false};
  // Counted by the threads after RunStaticConstructor returns, so the test can poll for completion
  // with a time limit, which join does not offer.
  std::atomic<int> threadsDone{0};

  template <int kMine>
  static void CrossedBody();
};
CrossedClasses* g_Crossed = nullptr;

template <int kMine>
void CrossedClasses::CrossedBody() {
  CrossedClasses& crossed = *g_Crossed;
  ++crossed.runs[kMine];
  // Both constructors are running before either touches the other, so each thread needs a class the
  // other thread is running.
  ++crossed.entered;
  while (crossed.entered.load() < 2) std::this_thread::yield();
  // Maps 0 to 1 and 1 to 0, giving the opposite class.
  TravikClass* other = &crossed.classes[1 - kMine].klass;
  // Say thread 0 asks first: it waits for class 1, which thread 1 is running. When thread 1 then
  // asks for class 0, waiting would close the circle, so its call returns at once and it records
  // false. It finishes class 1, thread 0 wakes up and records true.
  travik::vm::Runtime::RunStaticConstructor(other);
  crossed.sawOtherFinished[kMine] = __atomic_load_n(&other->staticConstructorFinished, __ATOMIC_SEQ_CST) != 0;
}

TEST(MetadataStaticConstructorTest, ACycleAcrossTwoThreadsIsBrokenByTheThreadThatWouldCloseIt) {
  // Published before either thread starts, since the bodies find both classes through this
  // pointer.
  g_Crossed = new CrossedClasses();
  CrossedClasses& crossed = *g_Crossed;
  std::thread threads[2];
  for (int i = 0; i < 2; ++i)
    threads[i] = std::thread([&crossed, i] {
      // The index is captured by value because the loop changes it, while crossed refers to the
      // heap object and so stays valid even if the test ends early.
      travik::vm::Runtime::RunStaticConstructor(&crossed.classes[i].klass);
      ++crossed.threadsDone;
    });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (crossed.threadsDone.load() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (crossed.threadsDone.load() < 2) {
    // FAIL returns from the test, and destroying a std::thread that is still joinable terminates
    // the process, so both are detached first.
    for (std::thread& thread : threads) thread.detach();
    FAIL() << "the two static constructors wait for each other for ever";
  }
  for (std::thread& thread : threads) thread.join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(1, crossed.runs[i].load()) << i;
    EXPECT_EQ(1u, crossed.classes[i].klass.staticConstructorFinished) << i;
    EXPECT_EQ(0u, crossed.classes[i].klass.staticConstructorThread) << i;
  }
  // Exactly one thread went on with the other class half initialised; the other one waited for it.
  EXPECT_NE(crossed.sawOtherFinished[0].load(), crossed.sawOtherFinished[1].load());
}

// The failure is kept: a later access raises the same exception again instead of running on statics the
// constructor left half set, and the constructor does not run a second time.
TEST_F(MetadataServicesTest, AnEscapingExceptionBecomesATypeInitializationExceptionOnEveryAccess) {
  g_Runs = 0;
  HandMadeClass made([] {
    ++g_Runs;
    travik::vm::Exception::Raise(travik::vm::Exception::GetInvalidOperationException("boom"));
  });
  // Remembers the exception object of the first access. The later two are compared with it by
  // address, so a new exception with equal text would not pass.
  TravikException* first = nullptr;
  for (int access = 0; access < 3; ++access) {
    try {
      travik::vm::Runtime::RunStaticConstructor(&made.klass);
      // Non-fatal, so the remaining accesses are still tried when one of them does not throw.
      ADD_FAILURE() << "no exception on access " << access;
    } catch (const TravikExceptionWrapper& wrapper) {
      const metadata_test::Raised exception = metadata_test::Describe(wrapper);
      EXPECT_EQ("TypeInitializationException", exception.name);
      EXPECT_EQ("The type initializer for 'Travik.Tests.HandMade' threw an exception.", exception.message);
      const metadata_test::Raised inner = metadata_test::Describe(wrapper.exception->innerException);
      EXPECT_EQ("InvalidOperationException", inner.name);
      EXPECT_EQ("boom", inner.message);
      if (first == nullptr) first = wrapper.exception;
      EXPECT_EQ(first, wrapper.exception) << access;
    }
  }
  // A failed constructor counts as finished too. That is what stops a second run, and the kept
  // exception is what later callers get.
  EXPECT_EQ(1u, made.klass.staticConstructorFinished);
  EXPECT_EQ(1, g_Runs);
}

TEST_F(MetadataServicesTest, WithoutTheBitNothingRunsAndWithoutCodeAnEngineErrorIsInside) {
  g_Runs = 0;
  HandMadeClass unflagged([] { ++g_Runs; });
  // Replaces the whole bit set, which drops the static-constructor bit although a usable body is
  // still attached. The started flag must stay 0 as well, so the runtime leaves the record
  // untouched.
  unflagged.klass.bits = kTravikClassInitialized;
  travik::vm::Runtime::RunStaticConstructor(&unflagged.klass);
  EXPECT_EQ(0, g_Runs);
  EXPECT_EQ(0u, unflagged.klass.staticConstructorStarted);

  // The class claims a constructor but its method has no code. The engine error arrives wrapped as
  // the inner exception, just like one thrown by a body.
  HandMadeClass noCode(nullptr);
  try {
    travik::vm::Runtime::RunStaticConstructor(&noCode.klass);
    FAIL() << "no exception";
  } catch (const TravikExceptionWrapper& wrapper) {
    EXPECT_EQ("TypeInitializationException", metadata_test::Describe(wrapper).name);
    const metadata_test::Raised inner = metadata_test::Describe(wrapper.exception->innerException);
    EXPECT_EQ("ExecutionEngineException", inner.name);
    EXPECT_EQ("Attempting to call method 'Travik.Tests.HandMade::.cctor' for which no ahead of time (AOT) code was "
              "generated.",
              inner.message);
  }
}

TEST_F(MetadataServicesTest, BoxingCopiesValueTypesAndLoadsReferences) {
  TravikClass* mixed = Get("Travik.Tests", "Mixed");
  Travik_Tests_Mixed_t value = {7, 2.5, -3, {99}};
  TravikObject* boxed = travik::vm::Object::Box(mixed, &value);
  ASSERT_NE(nullptr, boxed);
  EXPECT_EQ(mixed, boxed->klass);
  EXPECT_EQ(nullptr, boxed->monitor);
  // Compares every byte, including any padding, so the box has to take the value as one block.
  EXPECT_EQ(0, memcmp(&value, travik::vm::Object::Unbox(boxed), sizeof(value)));
  // Box receives the address of the value, which for a reference type is the slot holding the
  // reference. It must load that slot and return the same object instead of boxing it again.
  TravikObject* reference = boxed;
  EXPECT_EQ(boxed, travik::vm::Object::Box(Get("System", "Object"), &reference));
}

TEST_F(MetadataServicesTest, AttributeQueriesOfFieldsFollowTheAttributeClasses) {
  TravikClass* obsolete = Get("System", "ObsoleteAttribute");
  TravikClass* attribute = Get("System", "Attribute");
  // Fields of the test assembly carry no attributes.
  EXPECT_FALSE(Field::HasAttribute(CounterField("name"), obsolete));
  // A field record pointing at Counter's attribute list stands in for an attributed field.
  FieldInfo attributed = *CounterField("name");
  attributed.customAttributeIndex = Get("Travik.Tests", "Counter")->customAttributeIndex;
  EXPECT_TRUE(Field::HasAttribute(&attributed, obsolete));
  // The query also matches through inheritance: asking for the base Attribute finds the
  // ObsoleteAttribute in the list.
  EXPECT_TRUE(Field::HasAttribute(&attributed, attribute));
  EXPECT_FALSE(Field::HasAttribute(&attributed, Get("System", "SerializableAttribute")));
}

TEST_F(MetadataServicesTest, InstantiationsAreInternedByContent) {
  const TravikMetadataRegistration* registration = MetadataCache::GetMetadataRegistration();
  const TravikGenericInst* ofInt = nullptr;
  // Searches the generated table for a one-argument list holding I4, so the test does not depend
  // on its position there.
  for (uint32_t i = 0; i < registration->instantiationCount; ++i) {
    const TravikGenericInst* inst = registration->instantiations[i];
    if (inst->argumentCount == 1 && TravikTypeKind(inst->arguments[0]) == kTravikTypeI4) ofInt = inst;
  }
  ASSERT_NE(nullptr, ofInt);
  // A descriptor made separately for the same type finds the generated record.
  TravikType int32 = *ofInt->arguments[0];
  const TravikType* list[] = {&int32};
  EXPECT_EQ(ofInt, MetadataCache::GetGenericInst(list, 1));

  TravikClass* mixed = Get("Travik.Tests", "Mixed");
  TravikClass* counter = Get("Travik.Tests", "Counter");
  const TravikType* pair[] = {mixed->byValueType, counter->byValueType};
  const TravikGenericInst* made = MetadataCache::GetGenericInst(pair, 2);
  ASSERT_NE(nullptr, made);
  EXPECT_EQ(2u, made->argumentCount);
  EXPECT_NE(static_cast<const void*>(pair), static_cast<const void*>(made->arguments));
  pair[0] = nullptr;  // the record holds its own copy of the list
  EXPECT_EQ(mixed->byValueType, made->arguments[0]);
  const TravikType* again[] = {mixed->byValueType, counter->byValueType};
  EXPECT_EQ(made, MetadataCache::GetGenericInst(again, 2));

  // Differences that matter: order, by-reference bit, count, and the arguments of a generic instance.
  const TravikType* swapped[] = {counter->byValueType, mixed->byValueType};
  const TravikType* byRef[] = {mixed->byReferenceType, counter->byValueType};
  const TravikType* one[] = {mixed->byValueType};
  TravikClass* listOfInt = Class::FromType(CounterField("numbers")->type);
  TravikClass* listOfString = Class::FromType(CounterField("words")->type);
  const TravikType* ofListOfInt[] = {listOfInt->byValueType};
  const TravikType* ofListOfString[] = {listOfString->byValueType};
  // Position 4, the list holding List of Int32, is used again below, so keep it there when adding
  // entries.
  const TravikGenericInst* distinct[] = {made, MetadataCache::GetGenericInst(swapped, 2), MetadataCache::GetGenericInst(byRef, 2),
                                         MetadataCache::GetGenericInst(one, 1), MetadataCache::GetGenericInst(ofListOfInt, 1),
                                         MetadataCache::GetGenericInst(ofListOfString, 1)};
  // Compares each pair once, 15 pairs for the six records.
  for (size_t i = 0; i < 6; ++i)
    for (size_t j = i + 1; j < 6; ++j) EXPECT_NE(distinct[i], distinct[j]) << i << " " << j;
  // A generic instance argument compares by definition and arguments, not by descriptor address.
  TravikType listCopy = *listOfInt->byValueType;
  const TravikType* ofListCopy[] = {&listCopy};
  EXPECT_EQ(distinct[4], MetadataCache::GetGenericInst(ofListCopy, 1));
}

TEST_F(MetadataServicesTest, GenericRecordsAnswerFromTheirDefinition) {
  TravikClass* list = Get("System.Collections.Generic", "List`1");
  TravikClass* listOfInt = Class::FromType(CounterField("numbers")->type);
  TravikClass* nullableOfInt = Class::FromType(CounterField("maybe")->type);
  EXPECT_EQ(list, Class::GetGenericTypeDefinition(listOfInt->genericClass));
  EXPECT_FALSE(GenericClass::IsValueType(listOfInt->genericClass));
  EXPECT_TRUE(GenericClass::IsValueType(nullableOfInt->genericClass));
  EXPECT_FALSE(GenericClass::IsEnum(nullableOfInt->genericClass));

  const TravikGenericContainer* container = MetadataCache::GetGenericContainerFromIndex(list->genericContainerIndex);
  ASSERT_NE(nullptr, container);
  EXPECT_EQ(list, GenericContainer::GetDeclaringType(container));
  const TravikGenericParameter* t = GenericContainer::GetGenericParameter(container, 0);
  EXPECT_STREQ("T", MetadataCache::GetStringFromIndex(t->nameIndex));
  // Goes from record to index and back, so both directions have to agree on the same table.
  EXPECT_EQ(t, MetadataCache::GetGenericParameterFromIndex(MetadataCache::GetIndexForGenericParameter(t)));

  // An instance whose definition the metadata does not know cannot get a class.
  TravikGenericClass unknown = {-1, {nullptr, nullptr}, nullptr};
  try {
    GenericClass::GetClass(&unknown);
    FAIL() << "no exception";
  } catch (const TravikExceptionWrapper& wrapper) {
    const metadata_test::Raised exception = metadata_test::Describe(wrapper);
    EXPECT_EQ("System", exception.namespaceName);
    EXPECT_EQ("NotSupportedException", exception.name);
    EXPECT_NE(std::string::npos, exception.message.find("nested beyond the maximum depth"));
  }
  // A failed lookup must not leave anything in the cache, or the next call would return it instead
  // of raising.
  EXPECT_EQ(nullptr, unknown.cachedClass);
  EXPECT_FALSE(GenericClass::IsValueType(&unknown));
  // Copying a value of such a type raises the same exception instead of reading a missing definition.
  TravikType unknownType = {};
  unknownType.data.genericClass = &unknown;
  // The type kind is stored from bit 16 upwards in bits, so this marks the descriptor as a generic
  // instance and leaves the lower bits zero.
  unknownType.bits = static_cast<uint32_t>(kTravikTypeGenericInst) << 16;
  // Eight bytes are enough as both source and destination, because the exception is expected
  // before anything is copied.
  uint64_t destination = 0;
  EXPECT_THROW(Field::SetValueRaw(&unknownType, &destination, &destination, true), TravikExceptionWrapper);
}

TEST_F(MetadataServicesTest, GeneratedWrapperTablesAnswerNullForMinusOne) {
  const TravikCodeRegistration* code = MetadataCache::GetCodeRegistration();
  // Minus one is the index for "none" in these tables and must be handled before indexing, where
  // it would read in front of the first entry.
  EXPECT_EQ(nullptr, MetadataCache::GetNativeToManagedWrapperFromIndex(-1));
  EXPECT_EQ(nullptr, MetadataCache::GetManagedToNativeWrapperFromIndex(-1));
  EXPECT_EQ(nullptr, MetadataCache::GetCcwFactoryFromIndex(-1));
  EXPECT_EQ(nullptr, MetadataCache::GetGuidFromIndex(-1));
  // An empty table is fine: the loop then checks nothing.
  for (uint32_t i = 0; i < code->nativeToManagedWrapperCount; ++i) {
    EXPECT_EQ(code->nativeToManagedWrappers[i], MetadataCache::GetNativeToManagedWrapperFromIndex(static_cast<int32_t>(i)));
  }
  for (uint32_t i = 0; i < code->interfaceGuidCount; ++i) {
    EXPECT_EQ(code->interfaceGuids[i], MetadataCache::GetGuidFromIndex(static_cast<int32_t>(i)));
  }
}

}  // namespace
