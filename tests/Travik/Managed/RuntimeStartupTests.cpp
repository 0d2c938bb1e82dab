// The runtime start: what the shared start leaves behind, and in child processes (gtest death tests in
// the "threadsafe" style re-run this binary) the starts and stops that a process can make only once.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <functional>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "Metadata/MetadataTestSupport.h"
#include "mscorlib.h"
#include "os/Environment.h"
#include "os/Thread.h"
#include "utils/PathUtils.h"
#include "vm/Assembly.h"
#include "vm/CoreClassTable.h"
#include "vm/Domain.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"
#include "vm/Thread.h"

using travik::vm::g_CoreClasses;
using travik::vm::Runtime;
using travik::vm::Thread;

namespace {

class RuntimeStartupTest : public metadata_test::StartedRuntimeTest {};

TEST_F(RuntimeStartupTest, TheMainThreadIsAttachedInTheDefaultContext) {
  TravikThread* main = travik_thread_current();
  ASSERT_NE(nullptr, main);
  EXPECT_EQ(main, travik_thread_attach(travik_domain_get())) << "attaching again gives the same object";
  travik::vm::TravikDomain* domain = travik::vm::Domain::GetCurrent();
  ASSERT_NE(nullptr, domain->defaultContext);
  EXPECT_EQ(domain->defaultContext, main->currentContext);
  const auto* context = reinterpret_cast<System_Runtime_Remoting_Contexts_Context_o*>(domain->defaultContext);
  EXPECT_EQ(1, context->domainId);
  EXPECT_EQ(0, context->contextId);
  EXPECT_EQ(1, domain->domainId);
  EXPECT_STREQ("Travik Root Domain", domain->friendlyName);
  ASSERT_NE(nullptr, domain->domainObject);
  EXPECT_EQ(static_cast<void*>(domain), reinterpret_cast<System_AppDomain_o*>(domain->domainObject)->domainRecord);
  EXPECT_NE(nullptr, domain->setupObject);
  EXPECT_TRUE(TravikClassHasBit(g_CoreClasses.stringClass, kTravikClassInitialized));
}

TEST_F(RuntimeStartupTest, TheCoreClassTableHoldsTheCoreLibrarysClasses) {
  EXPECT_EQ(travik::vm::Image::GetCorlib(), g_CoreClasses.corlib);
  EXPECT_EQ(Get("System", "Object"), g_CoreClasses.objectClass);
  EXPECT_EQ(Get("System", "IntPtr"), g_CoreClasses.intptrClass);
  EXPECT_EQ(Get("System.Threading", "Thread"), g_CoreClasses.threadClass);
  EXPECT_EQ(Get("System", "Nullable`1"), g_CoreClasses.nullableClass);
  EXPECT_EQ(Get("System", "ValueType"), g_CoreClasses.valueTypeClass);
  // Classes the test library does not declare stay null.
  EXPECT_EQ(nullptr, g_CoreClasses.stringBuilderClass);
  EXPECT_EQ(nullptr, g_CoreClasses.passedOverExceptionClass);
}

TEST_F(RuntimeStartupTest, AssembliesResolveByNameOrImageName) {
  const TravikAssemblyDefinition* corlib = travik::vm::Assembly::Load("mscorlib");
  ASSERT_NE(nullptr, corlib);
  EXPECT_EQ(corlib, travik::vm::Assembly::Load("mscorlib.dll"));
  EXPECT_EQ(nullptr, travik::vm::Assembly::Load("mscorlib.exe"));
  EXPECT_EQ(nullptr, travik::vm::Assembly::Load(""));
  EXPECT_EQ("mscorlib, Version=2.0.5.0, Culture=neutral, PublicKeyToken=7cec85d7bea7798e",
            travik::vm::AssemblyName::FormatFullName(corlib));
}

TEST_F(RuntimeStartupTest, SettingsAndNames) {
  struct Case {
    const char* name;
    const char* friendly;
  };
  for (const Case& c : {Case{"Travik Root Domain", "Travik Root Domain"}, Case{"a/b/Game", "Game"}, Case{"end/", ""}}) {
    char* friendly = Runtime::GetFriendlyDomainName(c.name);
    EXPECT_STREQ(c.friendly, friendly) << c.name;
    free(friendly);
  }
  std::string configFolder = metadata_test::DataFolder();
  configFolder += "/etc";
  EXPECT_EQ(configFolder, Runtime::GetConfigDir());
  // Without a set folder: "Data" beside the executable, and "etc" in that.
  Runtime::SetDataDir("");
  const std::string beside =
      travik::utils::PathUtils::DirectoryName(travik::os::Path::GetExecutablePath()) + "/Data";
  EXPECT_EQ(beside, Runtime::GetDataDir());
  EXPECT_EQ(beside + "/etc", Runtime::GetConfigDir());
  Runtime::SetDataDir(metadata_test::DataFolder());
  EXPECT_STREQ("2.0", Runtime::GetFrameworkVersion());
  EXPECT_EQ(0, Runtime::GetLastError());
  Runtime::SetLastError(5);
  EXPECT_EQ(5, Runtime::GetLastError());
  Runtime::SetLastError(0);
}

void ExpectExitedCleanly(const std::function<void()>& child) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        child();
        fflush(stderr);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "^$");
}

// Each failed check prints a line, which makes the child's output differ from the expected empty one.
#define CHILD_CHECK(condition) \
  if (!(condition)) fprintf(stderr, "check failed: %s\n", #condition)

TEST(RuntimeStartupProcessTest, AStartWithoutMetadataSaysWhyAndStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        travik_set_data_dir("/nonexistent-travik-data");
        travik_init("Travik Root Domain");
        _exit(0);
      },
      ::testing::ExitedWithCode(1),
      "Travik: the runtime cannot start: the metadata file \"/nonexistent-travik-data/Metadata/"
      "global-metadata.dat\" cannot be opened");
}

TEST(RuntimeStartupProcessTest, StartUpOverwritesTheSerializerVariables) {
  ExpectExitedCleanly([] {
    setenv("MONO_REFLECTION_SERIALIZER", "no", 1);
    setenv("MONO_XMLSERIALIZER_THS", "yes", 1);
    travik_set_data_dir(metadata_test::DataFolder());
    travik_init("Travik Root Domain");
    CHILD_CHECK(travik::os::Environment::GetVariable("MONO_REFLECTION_SERIALIZER") == "yes");
    CHILD_CHECK(travik::os::Environment::GetVariable("MONO_XMLSERIALIZER_THS") == "no");
    CHILD_CHECK(travik_thread_current() != nullptr);
  });
}

// The table of each thread has 2048 slots: the next block is refused instead of written past its end.
TEST(RuntimeStartupProcessTest, Block2049IsRefused) {
  ExpectExitedCleanly([] {
    travik_set_data_dir(metadata_test::DataFolder());
    travik_init("Travik Root Domain");
    int32_t last = -1;
    std::string refusal;
    try {
      for (;;) last = Thread::RegisterThreadStaticBlock(4);
    } catch (const TravikExceptionWrapper& wrapper) {
      refusal = metadata_test::Describe(wrapper).name;
    }
    CHILD_CHECK(last == Thread::kMaxThreadStaticBlocks - 1);
    CHILD_CHECK(refusal == "ExecutionEngineException");
    // Every slot up to the last is the calling thread's own zeroed block.
    CHILD_CHECK(*static_cast<int32_t*>(Thread::GetThreadStaticData(last)) == 0);
  });
}

// A background thread that never reaches an interruptible wait cannot be stopped; shutdown gives up on
// it after its limit instead of waiting for ever, and waits for a foreground thread that ends by itself.
TEST(RuntimeStartupProcessTest, ShutdownDoesNotWaitForEverOnBackgroundThreads) {
  ExpectExitedCleanly([] {
    travik_set_data_dir(metadata_test::DataFolder());
    travik_init("Travik Root Domain");
    std::atomic<int> attached{0};
    std::atomic<bool> foregroundDone{false};
    std::thread background([&] {
      TravikThread* self = travik_thread_attach(travik_domain_get());
      Thread::SetState(self, Thread::kBackground);
      ++attached;
      for (;;) travik::os::Thread::Sleep(5, false);
    });
    background.detach();
    travik::os::Thread foregroundThread;
    struct Arguments {
      std::atomic<int>* attached;
      std::atomic<bool>* done;
    } arguments{&attached, &foregroundDone};
    foregroundThread.Run(
        [](void* raw) {
          Arguments* a = static_cast<Arguments*>(raw);
          TravikThread* self = travik_thread_attach(travik_domain_get());
          ++*a->attached;
          travik::os::Thread::Sleep(100, false);
          a->done->store(true);
          travik_thread_detach(self);
        },
        &arguments);
    while (attached.load() < 2) travik::os::Thread::Sleep(1, false);
    CHILD_CHECK(Thread::GetAttachedCount() == 3);
    Thread::StopOtherThreadsAtShutdown();
    CHILD_CHECK(foregroundDone.load());
    // The thread object goes with this scope, and the thread's last touch of it comes after its detach:
    // joined, it is past that touch.
    foregroundThread.Join();
    CHILD_CHECK(Thread::GetAttachedCount() == 1);
    CHILD_CHECK(Thread::GetAttached(0) == travik_thread_current());
    travik_shutdown(nullptr);
  });
}

}  // namespace
