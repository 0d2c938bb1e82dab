/*
 * Exercises the operating system layer: environment, locale, shared libraries, random bytes, stack
 * walking and the COM stubs. Much of what it touches belongs to the whole process, such as
 * variables, the current folder, the C locale and the cached home folder, so a test can affect the
 * ones that run after it. SavedVariables puts changed variables back, and the library test returns
 * to its previous folder before it checks the results. Where a fixed expected value is not
 * possible, a Python script supplies it, given the process id when it has to look at this process
 * through /proc.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Utilities/PythonReference.h"
#include "os/Environment.h"
#include "os/Locale.h"
#include "os/NativeLibraries.h"
#include "os/SystemServices.h"

using namespace travik::os;

namespace {

// Restores the variables a test changes, so that tests do not leak settings into each other.
class SavedVariables {
 public:
  // The values are copied at once, because the pointer from getenv may become invalid when the
  // variable is changed. The flag keeps an unset variable apart from one set to an empty text.
  explicit SavedVariables(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const char* value = getenv(name);
      m_Saved[name] = value != nullptr ? std::make_pair(true, std::string(value)) : std::make_pair(false, std::string());
    }
  }
  // Runs on every way out of the test, including the early return of a failed ASSERT.
  ~SavedVariables() {
    for (const auto& [name, saved] : m_Saved) {
      if (saved.first)
        setenv(name.c_str(), saved.second.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  // Name to (was set, old value); the value is meaningful only when the flag is true.
  std::map<std::string, std::pair<bool, std::string>> m_Saved;
};

std::vector<std::string> RunPython(const char* script, const std::string& input) {
  std::vector<std::string> lines;
  // ASSERT macros need a function returning void, so a failed run is only recorded here. Callers
  // must assert the number of lines before they index the result.
  EXPECT_TRUE(python_reference::Run(script, input, &lines));
  return lines;
}

TEST(EnvironmentTest, SetGetAndRemoveVariables) {
  SavedVariables saved({"TRAVIK_TEST_VARIABLE"});
  Environment::SetVariable("TRAVIK_TEST_VARIABLE", "first value");
  EXPECT_EQ("first value", Environment::GetVariable("TRAVIK_TEST_VARIABLE"));
  Environment::SetVariable("TRAVIK_TEST_VARIABLE", "second");
  EXPECT_EQ("second", Environment::GetVariable("TRAVIK_TEST_VARIABLE"));
  // Setting an empty value removes the variable. GetVariable gives "" either way, so only getenv
  // can show the removal.
  Environment::SetVariable("TRAVIK_TEST_VARIABLE", "");
  EXPECT_EQ(nullptr, getenv("TRAVIK_TEST_VARIABLE"));
  EXPECT_EQ("", Environment::GetVariable("TRAVIK_TEST_VARIABLE"));
}

// The cache keeps the first set value; an unset HOME is asked for again on every call.
TEST(EnvironmentTest, HomeFolderIsCachedOnceSet) {
  // Only the variable is restored, not the cache: later calls in this process still get
  // "/home/first". For the same reason, the first expectation needs HomeFolder() not to have seen
  // a set HOME before.
  SavedVariables saved({"HOME"});
  unsetenv("HOME");
  EXPECT_EQ("/", Environment::HomeFolder());
  setenv("HOME", "/home/first", 1);
  EXPECT_EQ("/home/first", Environment::HomeFolder());
  setenv("HOME", "/home/second", 1);
  EXPECT_EQ("/home/first", Environment::HomeFolder());
}

TEST(EnvironmentTest, SystemFactsAgreeWithPython) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const char* script =
      "import os, sys, platform\n"
      "pid = int(sys.stdin.readline())\n"
      "print(os.sysconf('SC_NPROCESSORS_ONLN'))\n"
      "print(platform.release())\n"
      "print(os.readlink('/proc/%d/exe' % pid))\n";
  // The script runs in another process, so it needs this pid to read the executable link of the
  // test and not that of the Python interpreter.
  const std::vector<std::string> lines = RunPython(script, std::to_string(getpid()) + "\n");
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(lines[0], std::to_string(Environment::ProcessorCount()));
  EXPECT_EQ(lines[1], Environment::OsVersionText());
  EXPECT_EQ(lines[2], Path::GetExecutablePath());
  EXPECT_EQ("", Environment::WindowsFolderPath());
}

// The peer reads the executable's ELF type and its lowest file mapping from /proc: a position-independent
// executable (linked at 0) is moved by exactly where its first page lies.
TEST(EnvironmentTest, SlideIsWhereThePositionIndependentExecutableWasLoaded) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const char* script =
      "import sys\n"
      "pid = int(sys.stdin.readline())\n"
      "import os\n"
      "path = os.readlink('/proc/%d/exe' % pid)\n"
      "elf_type = int.from_bytes(open(path, 'rb').read(18)[16:18], 'little')\n"
      "starts = []\n"
      "for line in open('/proc/%d/maps' % pid):\n"
      "    fields = line.split()\n"
      "    if len(fields) >= 6 and fields[5] == path and int(fields[2], 16) == 0:\n"
      "        starts.append(int(fields[0].split('-')[0], 16))\n"
      "print(min(starts) if elf_type == 3 else 0)\n";
  // The script prints the address in decimal, as std::to_string does. For an executable that is
  // not position-independent it prints 0, so the slide must then be 0 too.
  const std::vector<std::string> lines = RunPython(script, std::to_string(getpid()) + "\n");
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(lines[0], std::to_string(static_cast<unsigned long long>(Image::GetSlide())));
}

struct LocaleCase {
  const char* lcAll;  // null: unset
  const char* lang;
  // Empty when the environment gives no usable name.
  const char* expected;
};

// A non-empty LC_ALL wins over LANG, even when it is "C": that gives no name instead of falling
// back to en_US.UTF-8. An empty LC_ALL counts as unset, so fr_FR is taken from LANG. Names with
// slashes or spaces are rejected.
const LocaleCase kLocaleCases[] = {
    {nullptr, "C", ""},
    {nullptr, "en_US.UTF-8", "en_US.UTF-8"},
    {nullptr, "../../etc/locale", ""},
    {nullptr, "en US", ""},
    {"de_DE.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"},
    {"C", "en_US.UTF-8", ""},
    {"", "fr_FR", "fr_FR"},
};

TEST(LocaleTest, NameComesFromTheEnvironment) {
  SavedVariables saved({"LC_ALL", "LANG"});
  for (const LocaleCase& c : kLocaleCases) {
    if (c.lcAll != nullptr)
      setenv("LC_ALL", c.lcAll, 1);
    else
      unsetenv("LC_ALL");
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(c.expected, Locale::CurrentName()) << "LC_ALL " << (c.lcAll ? c.lcAll : "(unset)") << ", LANG " << c.lang;
  }
  // Neither variable: the C library's own locale, which is "C" in a test process.
  unsetenv("LC_ALL");
  unsetenv("LANG");
  // The runtime start that other tests of this binary share sets the process locale from the environment.
  setlocale(LC_ALL, "C");
  EXPECT_EQ("", Locale::CurrentName());
  EXPECT_STREQ("UTF-8", Locale::GetCharacterSetName());
}

TEST(LocaleTest, StringToDoubleStopsWhereTheNumberEnds) {
  SavedVariables saved({"LC_ALL"});
  // A locale the system does not have still leaves a usable object.
  setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1);
  Locale::Create();
  const char* text = "-12.625e1 rest";
  char* end = nullptr;
  // -12.625e1 is -126.25, which a double holds exactly, so an exact comparison is right. The
  // exponent belongs to the number, and parsing ends at the space.
  EXPECT_EQ(-126.25, Locale::StringToDouble(text, &end));
  EXPECT_STREQ(" rest", end);
  Locale::Destroy();
  // Parsing must also work once the locale object is destroyed, and the end pointer may be null.
  EXPECT_EQ(0.5, Locale::StringToDouble("0.5", nullptr));
}

TEST(NativeLibrariesTest, LoadsASystemLibraryAndFindsItsSymbols) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  void* library = NativeLibraries::Load("libm.so.6");
  ASSERT_NE(nullptr, library);
  typedef double (*UnaryFunction)(double);
  const UnaryFunction cosine = reinterpret_cast<UnaryFunction>(NativeLibraries::FindSymbol(library, "cos"));
  ASSERT_NE(nullptr, cosine);
  // The name need not be terminated where it ends.
  const std::string_view unterminated("cbrtfoo", 4);
  const UnaryFunction cubeRoot = reinterpret_cast<UnaryFunction>(NativeLibraries::FindSymbol(library, unterminated));
  ASSERT_NE(nullptr, cubeRoot);
  EXPECT_EQ(nullptr, NativeLibraries::FindSymbol(library, "travik_no_such_symbol"));

  const std::vector<std::string> lines =
      RunPython("import math\nprint(repr(math.cos(0.75)))\nprint(repr(math.pow(27.5, 1.0/3)))\n", "");
  ASSERT_EQ(2u, lines.size());
  // repr prints enough digits to restore the same double, so cos is compared exactly. The cube
  // root gets a tolerance because 1.0/3 is itself rounded and pow may differ from cbrt in the last
  // digits.
  EXPECT_EQ(std::stod(lines[0]), cosine(0.75));
  EXPECT_NEAR(std::stod(lines[1]), cubeRoot(27.5), 1e-15);
}

TEST(NativeLibrariesTest, MissingLibraryGivesNull) {
  EXPECT_EQ(nullptr, NativeLibraries::Load("travik_no_such_library"));
  EXPECT_EQ(nullptr, NativeLibraries::Load("travik_no_such_library.dll"));
  // libm.so.6 can be loaded by its bare name, so null here shows that a full path does not fall
  // back to the file name alone.
  EXPECT_EQ(nullptr, NativeLibraries::Load("/nonexistent/folder/libm.so.6"));
}

// Only "lib" + the name without ".dll" + ".dylib" exists; the relative name resolves against the
// current folder because it has a slash in it.
TEST(NativeLibrariesTest, DllNameFindsTheStrippedVariant) {
  // mkdtemp writes the final name over the X characters, so this must be a writable array.
  char folder[] = "/tmp/travik_dl_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  // The "lib" prefix goes before the whole relative name, not before its last part:
  // "plugins/mathlib.dll" becomes "libplugins/mathlib.dylib", hence the folder named libplugins.
  const std::string libraryFolder = std::string(folder) + "/libplugins";
  ASSERT_EQ(0, mkdir(libraryFolder.c_str(), 0777));
  Dl_info info;
  // Finds the file that holds cbrt, which gives a real shared library to copy without hard-coding
  // a system path.
  ASSERT_NE(0, dladdr(reinterpret_cast<void*>(&cbrt), &info));
  {
    // The inner scope closes the output stream, so the copy is completely written before it is
    // loaded.
    std::ifstream in(info.dli_fname, std::ios::binary);
    std::ofstream out(libraryFolder + "/mathlib.dylib", std::ios::binary);
    out << in.rdbuf();
  }
  char previous[4096];
  ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
  ASSERT_EQ(0, chdir(folder));
  // Both loads run before the folder is changed back, and their results are checked only
  // afterwards, so a failed check cannot leave the process in the temporary folder.
  void* library = NativeLibraries::Load("plugins/mathlib.dll");
  void* noLibrary = NativeLibraries::Load("plugins/otherlib.dll");
  ASSERT_EQ(0, chdir(previous));
  EXPECT_NE(nullptr, library);
  EXPECT_EQ(nullptr, noLibrary);
  if (library != nullptr) {
    EXPECT_NE(nullptr, NativeLibraries::FindSymbol(library, "sqrt"));
  }
  const std::string command = std::string("rm -rf '") + folder + "'";
  EXPECT_EQ(0, system(command.c_str()));
}

TEST(RandomSourceTest, FillsFromTheDeviceThroughItsProviderOnly) {
  EXPECT_TRUE(RandomSource::Open());
  // Opening an already open source must succeed as well.
  EXPECT_TRUE(RandomSource::Open());
  void* provider = RandomSource::Provider();
  ASSERT_NE(nullptr, provider);
  std::vector<unsigned char> first(4096, 0), second(4096, 0);
  EXPECT_TRUE(RandomSource::Fill(provider, first.size(), first.data()));
  EXPECT_TRUE(RandomSource::Fill(provider, second.size(), second.data()));
  // 4,096 random bytes are never all zero, and two draws never agree.
  EXPECT_NE(std::vector<unsigned char>(4096, 0), first);
  EXPECT_NE(first, second);
  unsigned char untouched[4] = {1, 2, 3, 4};
  // A pointer that is not the provider must be refused, and the buffer must keep its contents.
  EXPECT_FALSE(RandomSource::Fill(reinterpret_cast<void*>(static_cast<intptr_t>(12345)), 4, untouched));
  EXPECT_EQ(1, untouched[0]);
  RandomSource::Release(provider);
  // Releasing does not invalidate the provider: the same pointer is handed out afterwards.
  EXPECT_EQ(provider, RandomSource::Provider());
}

struct CollectedFrames {
  std::vector<void*> frames;
  size_t limit;
};

// Returning false ends the walk. The frame is stored before the limit is tested, so even a limit
// of 0 would collect one.
bool CollectFrame(void* address, void* context) {
  CollectedFrames* collected = static_cast<CollectedFrames*>(context);
  collected->frames.push_back(address);
  return collected->frames.size() < collected->limit;
}

// Kept out of line so that it has a stack frame of its own in each walk.
__attribute__((noinline)) std::vector<void*> WalkFrom(int order, size_t limit) {
  CollectedFrames collected = {{}, limit};
  NativeStack::Walk(CollectFrame, &collected, order);
  return collected.frames;
}

TEST(NativeStackTest, WalksInBothOrdersAndStopsWhenAsked) {
  std::vector<void*> walks[2];
  // Both walks start from this one call, so their return addresses agree and order 0 can be
  // compared as the exact reverse of order 1. The limit of 1000 lies well above the 128 frames
  // allowed below, so the callback does not end these walks.
  for (int order : {0, 1}) walks[order] = WalkFrom(order, 1000);
  ASSERT_GE(walks[1].size(), 3u);
  EXPECT_LE(walks[1].size(), 128u);
  EXPECT_EQ(std::vector<void*>(walks[0].rbegin(), walks[0].rend()), walks[1]);
  EXPECT_EQ(2u, WalkFrom(1, 2).size());
  EXPECT_EQ(1u, WalkFrom(0, 1).size());
}

TEST(ComTest, EntryPointsAreNotImplemented) {
  // Starts as a non-null value so that the test can see the call clear it.
  void* marshaler = reinterpret_cast<void*>(1);
  EXPECT_EQ(static_cast<int32_t>(0x80004001), COM::CreateFreeThreadedMarshaler(nullptr, &marshaler));
  EXPECT_EQ(nullptr, marshaler);
  EXPECT_EQ(static_cast<int32_t>(0x80004001), ComString::Free(nullptr));
}

}  // namespace
