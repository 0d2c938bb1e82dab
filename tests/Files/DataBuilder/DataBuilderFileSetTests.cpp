// The data builder run as a process on small content folders: descriptions that name one file more than
// once build one file of all its objects, a built-in folder's descriptions come first, and the extra
// built-in file goes to its own folder. The files are read back by the independent Python reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"
#include "Foundation/Utilities/PythonReference.h"

namespace {

std::string Run(const std::string& command, int* exitCode) { return command_run::RunCommand(command, exitCode); }

std::string Build(const std::string& arguments, int* exitCode) {
  return Run(std::string(build_paths::kDataBuilderExecutable) + " " + arguments, exitCode);
}

// The independent reader's object table of a file: "<local ID> <class ID> <name>" per line.
std::string ObjectTable(const std::string& path) {
  int exitCode = -1;
  const std::string table = Run(std::string(python_reference::kInterpreter) + " -B '" + build_paths::kTestsSourceDir +
                                    "/Files/SerializedFiles/serialized_reader.py' '" + path + "'",
                                &exitCode);
  EXPECT_EQ(exitCode, 0) << table;
  return table;
}

// Two descriptions name the same file, and a third names it again after another file: all five objects
// are written, in one file. The second part used to be written over the first.
TEST(DataBuilderFileSet, AFileNamedInSeveralDescriptionsHoldsAllTheirObjects) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder content;
  TemporaryFolder parent;
  ASSERT_TRUE(content.IsValid() && parent.IsValid());
  std::ofstream(content / "a.desc") << "file main.assets\nobject 1 PreloadData\n  name one\nobject 4 PreloadData\n  name four\n";
  std::ofstream(content / "b.desc") << "file main.assets\nobject 2 PreloadData\n  name two\n"
                                       "file other.assets\nobject 1 PreloadData\n  name elsewhere\n"
                                       "file main.assets\nobject 3 PreloadData\n  name three\n  asset other.assets 1\n";
  const std::string output = parent / "Data";
  int exitCode = -1;
  const std::string printed = Build("'" + content.Path() + "' '" + output + "'", &exitCode);
  ASSERT_EQ(exitCode, 0) << printed;
  EXPECT_EQ(ObjectTable(output + "/main.assets"), "1 150 one\n2 150 two\n3 150 three\n4 150 four\n");
  EXPECT_EQ(ObjectTable(output + "/other.assets"), "1 150 elsewhere\n");
}

struct BadSet {
  const char* first;   // a.desc
  const char* second;  // b.desc
  const char* message;
};

// A local ID is unique in its file across descriptions, and a property after a file is named again
// belongs to no object; neither build leaves anything behind.
TEST(DataBuilderFileSet, AFileNamedAgainKeepsItsRules) {
  const BadSet cases[] = {
      {"file main.assets\nobject 1 PreloadData\n", "file main.assets\nobject 1 PreloadData\n",
       "b.desc:2: error: local ID 1 is used twice in this file"},
      {"file main.assets\nobject 1 PreloadData\n", "file main.assets\n  name stray\n",
       "b.desc:2: error: 'name' outside an object"},
      {"file main.assets\nobject 1 PreloadData\n", "file Resources/other.assets\n",
       "b.desc:1: error: 'file' takes one plain file name"},
  };
  for (const BadSet& bad : cases) {
    TemporaryFolder content;
    TemporaryFolder parent;
    ASSERT_TRUE(content.IsValid() && parent.IsValid());
    std::ofstream(content / "a.desc") << bad.first;
    std::ofstream(content / "b.desc") << bad.second;
    const std::string output = parent / "Data";
    int exitCode = -1;
    const std::string printed = Build("'" + content.Path() + "' '" + output + "'", &exitCode);
    EXPECT_EQ(exitCode, 1) << bad.message << "\n" << printed;
    EXPECT_NE(printed.find(bad.message), std::string::npos) << printed;
    EXPECT_FALSE(std::filesystem::exists(output)) << bad.message;
  }
}

// The built-in folder's descriptions are read first: the content folder adds its objects to the built-in
// files and refers into them. The extra built-in file is written in the output's Resources folder.
TEST(DataBuilderFileSet, TheBuiltinFolderComesFirstAndTheExtraFileGoesToResources) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  TemporaryFolder builtins;
  TemporaryFolder content;
  TemporaryFolder parent;
  ASSERT_TRUE(builtins.IsValid() && content.IsValid() && parent.IsValid());
  std::ofstream(builtins / "z.desc") << "file \"orvex default resources\"\nobject 10001 Texture2D\n  name Soft.psd\n"
                                        "  soft 4 4\nfile Resources/orvex_builtin_extra\nobject 7 PreloadData\n  name extra\n";
  // Named "a", the content's description would come first in one folder's name order.
  std::ofstream(content / "a.desc") << "file \"orvex default resources\"\nobject 5 PreloadData\n  name own\n"
                                       "  asset \"orvex default resources\" 10001\n  asset Resources/orvex_builtin_extra 7\n";
  const std::string output = parent / "Data";
  int exitCode = -1;
  std::string printed = Build("-builtins '" + builtins.Path() + "' '" + content.Path() + "' '" + output + "'", &exitCode);
  ASSERT_EQ(exitCode, 0) << printed;
  EXPECT_EQ(ObjectTable(output + "/orvex default resources"), "5 150 own\n10001 28 Soft.psd\n");
  EXPECT_EQ(ObjectTable(output + "/Resources/orvex_builtin_extra"), "7 150 extra\n");

  // A built-in folder without descriptions is refused like an empty content folder.
  TemporaryFolder empty;
  printed = Build("-builtins '" + empty.Path() + "' '" + content.Path() + "' '" + (parent / "Other") + "'", &exitCode);
  EXPECT_EQ(exitCode, 1) << printed;
  EXPECT_NE(printed.find("error: no descriptions (*.desc) in the built-in folder"), std::string::npos) << printed;
  EXPECT_FALSE(std::filesystem::exists(parent / "Other"));
}

}  // namespace
