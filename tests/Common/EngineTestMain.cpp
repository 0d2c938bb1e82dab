// Brings up the engine the way the player's start-up does (memory, static initialisers, the class
// registration phase), runs the tests, and shuts down in the engine's order. Nothing here creates an
// object, so a test run in a fresh process sees the runtime instance-ID counter untouched.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "tests/Common/TestChildJob.h"

extern char** environ;

namespace {

constexpr const char kJobVariable[] = "ORVEX_TEST_CHILD_JOB";
constexpr const char kArgumentVariable[] = "ORVEX_TEST_CHILD_ARGUMENT";

std::map<std::string, TestChildJob>& Jobs() {
  static std::map<std::string, TestChildJob> jobs;
  return jobs;
}

// Each test program writes its scratch files into a folder of its own: tests name their files, and two
// programs running the same tests at once (two build trees on one machine) must not overwrite each
// other's. Child jobs inherit the folder through the variable; the program that made it removes it,
// whether it returns from main or ends through exit (as a test or the engine may), but only in its own
// process: the forked child of a death test that exits leaves its parent's folder alone.
std::string gPrivateTempDir;
pid_t gPrivateTempDirOwner = 0;

void RemovePrivateTempDir() {
  if (gPrivateTempDir.empty() || getpid() != gPrivateTempDirOwner) return;
  std::error_code ignored;
  std::filesystem::remove_all(gPrivateTempDir, ignored);
  gPrivateTempDir.clear();
}

void MakePrivateTempDir() {
  if (const char* given = std::getenv("TEST_TMPDIR"); given != nullptr && given[0] != '\0') return;
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/orvex-tests-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return;
  gPrivateTempDir = pattern;
  gPrivateTempDirOwner = getpid();
  std::atexit(&RemovePrivateTempDir);
  setenv("TEST_TMPDIR", (pattern + "/").c_str(), 1);
  // The user's home too: the engine keeps player preferences (the quality level among them) and each
  // application's documents under it, and a test that stores either must not change what a later player
  // run, a frame test's among them, starts with. The caches (the GL shader cache) stay the user's.
  const char* home = std::getenv("HOME");
  if (std::getenv("XDG_CACHE_HOME") == nullptr && home != nullptr && home[0] != '\0')
    setenv("XDG_CACHE_HOME", (std::string(home) + "/.cache").c_str(), 1);
  const std::string privateHome = pattern + "/home";
  std::error_code ignored;
  std::filesystem::create_directories(privateHome, ignored);
  setenv("HOME", privateHome.c_str(), 1);
  setenv("XDG_DATA_HOME", (privateHome + "/.local/share").c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace

bool RegisterTestChildJob(const char* name, TestChildJob job) {
  Jobs()[name] = job;
  return true;
}

int RunTestChildJob(const char* name, const std::string& argument, std::string* error) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    if (text.rfind(kJobVariable, 0) != 0 && text.rfind(kArgumentVariable, 0) != 0) variables.push_back(text);
  }
  variables.push_back(std::string(kJobVariable) + "=" + name);
  variables.push_back(std::string(kArgumentVariable) + "=" + argument);
  std::vector<char*> envp;
  for (std::string& text : variables) envp.push_back(text.data());
  envp.push_back(nullptr);
  char program[] = "/proc/self/exe";
  char* argv[] = {program, nullptr};
  pid_t child = 0;
  // A spawned program, not a fork: the test process's threads and driver state stay behind.
  if (posix_spawn(&child, program, nullptr, nullptr, argv, envp.data()) != 0) {
    *error = "the test program could not be started again";
    return -1;
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    *error = "the job's process did not exit";
    return -1;
  }
  return WEXITSTATUS(status);
}

int main(int argc, char** argv) {
  if (const char* name = std::getenv(kJobVariable)) {
    const auto job = Jobs().find(name);
    const char* argument = std::getenv(kArgumentVariable);
    const int status = job == Jobs().end() ? 125 : job->second(argument != nullptr ? argument : "");
    std::fflush(nullptr);
    // No exit handlers: the job's process ends as it stands, without the leak check of what it made.
    _exit(status);
  }
  InitializeMainThreadMemory();
  RunStaticInitializers();
  RegisterEngineClassCallbacks();
  RegisterAllClasses();
  MakePrivateTempDir();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  CleanupAllClasses();
  CleanupStaticInitializers();
  RemovePrivateTempDir();
  return result;
}
