// The data builders run as processes on content folders made from the script fields scene's description
// with one line changed: each bad line is reported as "<file>:<line>: error: <message>", the builder
// exits 1, and nothing it wrote is left behind (a folder it made goes, files already there stay).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"

namespace {

// The exit code starts at -1, which is neither the 0 nor the 1 the tests expect, so a run that
// never got a code fails its check.
struct ProcessRun {
  int exitCode = -1;
  std::string output;
};

// Hands back the output together with the exit code, so that a failed check can print what the
// builder said.
ProcessRun RunCommand(const std::string& command) {
  ProcessRun run;
  run.output = command_run::RunCommand(command, &run.exitCode);
  return run;
}

// Reads the whole file anew on each call. If it can't be opened the result is an empty string, in
// which WriteChanged finds nothing to replace.
std::string SceneDescription() {
  std::ifstream in(std::string(build_paths::kFieldContentDir) + "/fields.desc");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The scene's description with the first line that starts (after its indentation) with `line` replaced,
// or with `line` appended to the last object when `replace` is empty; the changed line's number.
int WriteChanged(const std::string& folder, const std::string& replace, const std::string& line) {
  // Works on a copy in the test's own content folder and leaves the shared scene description
  // untouched. The output stream closes on return, so the file is complete before the builder is
  // started.
  std::istringstream in(SceneDescription());
  std::ofstream out(folder + "/fields.desc");
  std::string text;
  int number = 0;
  int changed = 0;
  while (std::getline(in, text)) {
    ++number;
    // The result is npos for an empty line or one of spaces only. The condition below tests for
    // that before calling compare, which throws for a start past the end.
    const size_t start = text.find_first_not_of(' ');
    // This compares a prefix, so "field shirt" matches whatever values follow it. Once `changed`
    // is set later matches stay as they are, which keeps the description to one changed line.
    if (changed == 0 && !replace.empty() && start != std::string::npos && text.compare(start, replace.size(), replace) == 0) {
      // The original indentation is dropped for two spaces, and the rest of the old line, values
      // included, goes with it.
      text = "  " + line;
      changed = number;
    }
    // Every line gets its newline here, even if the source ended without one, so an appended line
    // starts on a line of its own.
    out << text << "\n";
  }
  if (replace.empty()) {
    out << "  " << line << "\n";
    changed = number + 1;
  }
  // Still 0 when no line started with `replace`; the description was then written unchanged.
  return changed;
}

// One change to the scene and the error it must give. The message is searched for as a part of the
// output, so it may stop before the end of the real one, as the 2147483648 case does before its
// "not" part.
struct BadLine {
  const char* replace;  // the line changed ("" appends to the last object)
  const char* line;
  const char* message;
};

TEST(DataBuilderErrors, ABadScriptFieldLineIsReportedAndLeavesNoOutput) {
  // The numbers sit at the edges of their types: 2147483648 is one more than a 32-bit integer
  // holds, and 1e39 is beyond the largest float (about 3.4e38), while nan is refused for not being
  // finite. Where a script, className or gameObject line is replaced, the object loses that line
  // too: without its script line the behaviour has no class in which to look up 'shirt'.
  const BadLine cases[] = {
      {"field shirt", "field shirt twelve", "field 'shirt' needs an integer from -2147483648 to 2147483647, not 'twelve'"},
      {"field shirt", "field shirt 2147483648", "field 'shirt' needs an integer from -2147483648 to 2147483647"},
      {"field ready", "field ready 2", "field 'ready' needs an integer from 0 to 1, not '2'"},
      {"field reach", "field reach 1e39", "field 'reach' needs a float, not '1e39'"},
      {"field reach", "field reach nan", "field 'reach' needs a finite number, not 'nan'"},
      {"field stance", "field stance 1 2", "field 'stance' needs more values"},
      {"field shirt", "field shirt 1 2", "field 'shirt' has more values than it takes"},
      {"field shirt", "field nope 1", "class 'Keeper' has no serialized field 'nope'"},
      {"field shirt", "field", "'field' takes a field name and its values"},
      {"field partner", "field partner level0 30", "field 'partner' holds a Transform, and level0 30 is not one"},
      {"field rival", "field rival level0 99", "no object 99 in file 'level0'"},
      {"field rival", "field rival elsewhere 1", "no object 1 in file 'elsewhere'"},
      {"className Keeper", "className Nobody", "the script's class 'Squad.Nobody' is not in assembly 'FieldScripts.dll'"},
      {"script sharedassets0.assets 3", "field shirt 3", "a behaviour without script has no field 'shirt'"},
      {"", "field shirt 3", "class 'Middle' has no serialized field 'shirt'"},
      {"gameObject level0 30", "field shirt 3", "Transform has no property 'field'"},
      // Paths into nested records and lists of records.
      {"field changed.m_PersistentCalls.m_Calls[9].m_Mode", "field changed.m_Missing.m_Mode 1",
       "field 'changed.m_Missing.m_Mode': class 'ValueEvent' has no field 'm_Missing'"},
      {"field changed.m_PersistentCalls.m_Calls[9].m_Mode", "field changed.m_PersistentCalls[0].m_Calls[0].m_Mode 1",
       "field 'changed.m_PersistentCalls[0].m_Calls[0].m_Mode': 'm_PersistentCalls' is not a list"},
      {"field changed.m_PersistentCalls.m_Calls[9].m_Mode", "field changed.m_PersistentCalls.m_Calls.m_Mode 1",
       "field 'changed.m_PersistentCalls.m_Calls.m_Mode': 'm_Calls' is a list: name one of its elements"},
      {"field changed.m_PersistentCalls.m_Calls[9].m_Mode", "field changed.m_PersistentCalls.m_Calls[0].m_MethodName.x 1",
       "field 'changed.m_PersistentCalls.m_Calls[0].m_MethodName.x': 'm_MethodName' is no record"},
      {"field changed.m_PersistentCalls.m_Calls[9].m_Mode", "field changed..m_Mode 1", "'changed..m_Mode' is no field path"},
      {"field changed.m_PersistentCalls.m_Calls[9].m_Mode", "field changed.m_PersistentCalls.m_Calls[x].m_Mode 1",
       "'changed.m_PersistentCalls.m_Calls[x].m_Mode' is no field path"},
      {"field changed.m_PersistentCalls.m_Calls[9].m_Mode", "field changed.m_PersistentCalls.m_Calls[9].m_Mode two",
       "field 'changed.m_PersistentCalls.m_Calls[9].m_Mode' needs an integer from -2147483648 to 2147483647, not 'two'"},
  };
  for (const BadLine& bad : cases) {
    // Both folders are new for each case, so nothing from an earlier build can satisfy or spoil a
    // check. The output goes below a second folder because the builder has to find no "Data" there
    // and make it itself.
    TemporaryFolder content;
    TemporaryFolder parent;
    ASSERT_TRUE(content.IsValid() && parent.IsValid());
    const int line = WriteChanged(content.Path(), bad.replace, bad.line);
    // Stops the test if the scene no longer has a line starting with `replace`; otherwise the
    // builder would be run on a description without the bad line.
    ASSERT_GT(line, 0) << bad.line;
    // A class that is not found is reported at the behaviour's line, not the script asset's.
    const std::string output = parent / "Data";
    // The arguments are the content folder, the output folder and the folder of managed code, each
    // in single quotes so that a space in a path doesn't split it.
    const ProcessRun run = RunCommand(std::string(build_paths::kScriptedDataBuilderExecutable) + " '" + content.Path() + "' '" +
                               output + "' '" + build_paths::kScriptedPlayerManagedDir + "'");
    // The checks from here on are EXPECT, so one wrong message doesn't keep the remaining cases
    // from running.
    EXPECT_EQ(1, run.exitCode) << bad.line << "\n" << run.output;
    EXPECT_NE(std::string::npos, run.output.find(": error: " + std::string(bad.message))) << bad.line << "\n" << run.output;
    // Made a std::string first, since == on two const char pointers would compare addresses and
    // not text.
    if (std::string(bad.replace) != "className Keeper") {
      EXPECT_NE(std::string::npos, run.output.find("fields.desc:" + std::to_string(line) + ": error: ")) << run.output;
    }
    EXPECT_FALSE(std::filesystem::exists(output)) << bad.line;
  }
}

// The plain builder has no managed code: script fields are refused, and so is a managed folder without
// the metadata.
TEST(DataBuilderErrors, ScriptFieldsNeedTheManagedRuntime) {
  TemporaryFolder content;
  TemporaryFolder parent;
  ASSERT_TRUE(content.IsValid() && parent.IsValid());
  // The value 1 is a good one for this field, so the refusal can only come from the use of a
  // script field. The number of the changed line isn't needed here.
  WriteChanged(content.Path(), "field reach", "field reach 1");
  const std::string output = parent / "Data";
  ProcessRun run = RunCommand(std::string(build_paths::kDataBuilderExecutable) + " '" + content.Path() + "' '" + output + "'");
  EXPECT_EQ(1, run.exitCode) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("script fields need the managed runtime")) << run.output;
  EXPECT_FALSE(std::filesystem::exists(output));

  // The same content and output path are used again, which works because the first run left no
  // output behind. The managed folder given is `parent`, which exists but holds no Metadata
  // folder.
  run = RunCommand(std::string(build_paths::kScriptedDataBuilderExecutable) + " '" + content.Path() + "' '" + output +
                   "' '" + parent.Path() + "'");
  EXPECT_EQ(1, run.exitCode) << run.output;
  // No file and line are expected before this error: it concerns an argument, not a line of the
  // description.
  EXPECT_NE(std::string::npos, run.output.find("error: no managed metadata (Metadata/global-metadata.dat)")) << run.output;
  EXPECT_FALSE(std::filesystem::exists(output));
}

// An output folder that was there before keeps what it held; a failed build takes only its own files.
TEST(DataBuilderErrors, AFailedBuildKeepsAnOutputFolderThatExistedAndItsFiles) {
  TemporaryFolder content;
  // Unlike in the other tests the output folder itself is made beforehand, so the builder finds it
  // in place.
  TemporaryFolder output;
  ASSERT_TRUE(content.IsValid() && output.IsValid());
  WriteChanged(content.Path(), "field shirt", "field shirt x");
  // The temporary stream is destroyed at the end of the statement, which writes and closes the
  // file before the builder runs.
  std::ofstream(output / "kept.txt") << "kept";
  const ProcessRun run = RunCommand(std::string(build_paths::kScriptedDataBuilderExecutable) + " '" + content.Path() + "' '" +
                             output.Path() + "' '" + build_paths::kScriptedPlayerManagedDir + "'");
  EXPECT_EQ(1, run.exitCode) << run.output;
  EXPECT_TRUE(std::filesystem::exists(output / "kept.txt"));
  EXPECT_FALSE(std::filesystem::exists(output / "level0"));
}

// The same description builds when nothing is wrong: every described file is written.
TEST(DataBuilderErrors, TheUnchangedDescriptionBuilds) {
  // This is the counterpart of the bad line cases: as the scene builds unchanged, their errors
  // come from the one line they change.
  TemporaryFolder content;
  TemporaryFolder parent;
  ASSERT_TRUE(content.IsValid() && parent.IsValid());
  std::ofstream(content / "fields.desc") << SceneDescription();
  const std::string output = parent / "Data";
  const ProcessRun run = RunCommand(std::string(build_paths::kScriptedDataBuilderExecutable) + " '" + content.Path() + "' '" +
                             output + "' '" + build_paths::kScriptedPlayerManagedDir + "'");
  EXPECT_EQ(0, run.exitCode) << run.output;
  for (const char* name : {"globalgamemanagers", "globalgamemanagers.assets", "sharedassets0.assets", "level0"})
    EXPECT_TRUE(std::filesystem::exists(output + "/" + name)) << name;
}

}  // namespace

// The baked-lighting properties of a mesh renderer and a texture: out-of-range or short values are
// reported at their line; good ones build.
TEST(DataBuilderErrors, BadLightmapAndProbeValuesAreReported) {
  // An empty renderer or texture text leaves a line of spaces in the description, so the numbers
  // of the lines after it don't move.
  struct Case {
    const char* renderer;  // a line of the renderer, or ""
    const char* texture;   // a line of the texture, or ""
    const char* message;   // "" when the description builds
  };
  // The limits are tried from both sides: 65536 is refused and 65535 builds, filterMode 3 is
  // refused and 2 builds.
  const Case cases[] = {
      {"lightmapIndex 65536", "", "'lightmapIndex' needs an integer from 0 to 65535"},
      {"lightmapIndex -1", "", "'lightmapIndex' needs an integer from 0 to 65535"},
      {"lightmapScaleOffset 1 1 0", "", "'lightmapScaleOffset' takes four numbers"},
      {"lightmapScaleOffset 1 1 0 inf", "", "'lightmapScaleOffset' needs a finite number, not 'inf'"},
      {"lightProbeUsage 5", "", "'lightProbeUsage' needs an integer from 0 to 4"},
      {"", "filterMode 3", "'filterMode' needs an integer from 0 to 2"},
      {"lightmapIndex 65535", "filterMode 2", ""},
      {"lightmapScaleOffset 0.5 0.5 0.25 0.5", "filterMode 0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.renderer) + " / " + c.texture);
    TemporaryFolder content;
    TemporaryFolder parent;
    ASSERT_TRUE(content.IsValid() && parent.IsValid());
    std::ofstream(content / "lit.desc") << "file level0\nobject 1 GameObject\n  name Quad\nobject 2 MeshRenderer\n"
                                           "  gameObject level0 1\n  "
                                        << c.renderer << "\nobject 3 Texture2D\n  soft 2 2\n  " << c.texture << "\n";
    const std::string output = parent / "Data";
    const ProcessRun run =
        RunCommand(std::string(build_paths::kDataBuilderExecutable) + " '" + content.Path() + "' '" + output + "'");
    if (c.message[0] == '\0') {
      EXPECT_EQ(0, run.exitCode) << run.output;
      EXPECT_TRUE(std::filesystem::exists(output + "/level0"));
      continue;
    }
    EXPECT_EQ(1, run.exitCode) << run.output;
    // Counted in the text above: the renderer's line is the sixth and the texture's the ninth.
    // Each failing case fills just one of them, so the one that isn't empty holds the error.
    const int line = c.renderer[0] != '\0' ? 6 : 9;
    EXPECT_NE(std::string::npos, run.output.find("lit.desc:" + std::to_string(line) + ": error: " + c.message))
        << run.output;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

// A collection's variants: a pass type outside 0 to 11, a missing pass type or a shader that is not
// there are reported at their line; good ones build.
TEST(DataBuilderErrors, BadShaderVariantsAreReported) {
  struct Case {
    const char* variant;
    const char* message;  // "" when the description builds
  };
  // Pass types 12 and -1 lie just outside the range, and 4x shows that a number with trailing
  // letters isn't cut down to 4. Shader 9 is never described, while 11 with two keywords is the
  // highest type that builds.
  const Case cases[] = {
      {"variant level0 1 12 FOG_LINEAR", "'variant' needs a pass type from 0 to 11, not '12'"},
      {"variant level0 1 -1", "'variant' needs a pass type from 0 to 11, not '-1'"},
      {"variant level0 1 4x", "'variant' needs a pass type from 0 to 11, not '4x'"},
      {"variant level0 1", "'variant' takes a shader's file and local ID, a pass type and its keywords"},
      {"variant level0 9 4", "no object 9 in file 'level0'"},
      {"variant level0 1 11 A B", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant);
    TemporaryFolder content;
    TemporaryFolder parent;
    ASSERT_TRUE(content.IsValid() && parent.IsValid());
    std::ofstream(content / "warm.desc") << "file level0\nobject 1 Shader\n  name Warm\nobject 2 ShaderVariantCollection\n  "
                                         << c.variant << "\n";
    const std::string output = parent / "Data";
    const ProcessRun run =
        RunCommand(std::string(build_paths::kDataBuilderExecutable) + " '" + content.Path() + "' '" + output + "'");
    if (c.message[0] == '\0') {
      EXPECT_EQ(0, run.exitCode) << run.output;
      EXPECT_TRUE(std::filesystem::exists(output + "/level0"));
      continue;
    }
    EXPECT_EQ(1, run.exitCode) << run.output;
    // The variant is the fifth line of the description: the file, the shader and its name, and the
    // collection come before it.
    EXPECT_NE(std::string::npos, run.output.find(std::string("warm.desc:5: error: ") + c.message)) << run.output;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}

// A framed texture's size, border and colours and a sprite's border are checked as the other values are.
TEST(DataBuilderErrors, BadTextureFramesAndSpriteBordersAreReported) {
  struct Case {
    const char* texture;
    const char* sprite;
    // 0 in the cases that build, where it isn't read.
    int line;             // of the error
    const char* message;  // "" when the description builds
  };
  // A good frame and a good shape, so that each failing case has one bad line only. The frame is 8
  // by 6 with a border of 2, followed by two colours of four bytes.
  const char* frame = "frame 8 6 2 255 0 0 255 0 255 0 255";
  const char* shape = "shape level0 1 0 0 8 6 0.5 0.5 100";
  // The smaller side is 6, so a border may be at most 3 and 4 is refused. The case with width 0
  // also has border 0, so it is the size that is reported. A shape's border is either left out or
  // given as four numbers; two are refused.
  const Case cases[] = {
      {"frame 8 6 4 255 0 0 255 0 255 0 255", shape, 3, "'frame' needs a border of at most half the smaller side"},
      {"frame 8 6 2 255 0 0 255", shape, 3, "'frame' takes a width, a height, a border and two colours of four bytes"},
      {"frame 8 6 2 255 0 0 256 0 255 0 255", shape, 3, "'frame' takes whole numbers from 0 to 255"},
      {"frame 0 6 0 255 0 0 255 0 255 0 255", shape, 3, "'frame' needs an integer from 1 to 256"},
      {frame, "shape level0 1 0 0 8 6 0.5 0.5 100 2 -1 2 2", 5, "'shape' needs a border of 0 or more"},
      {frame, "shape level0 1 0 0 8 6 0.5 0.5 100 2 2", 5, "'shape' takes a texture (file and local ID), a rectangle, a pivot"},
      {frame, "shape level0 1 0 0 8 6 0.5 0.5 100 2 1 2 1", 0, ""},
      {frame, shape, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.texture) + " / " + c.sprite);
    TemporaryFolder content;
    TemporaryFolder parent;
    ASSERT_TRUE(content.IsValid() && parent.IsValid());
    // The texture's line is the third and the sprite's the fifth, which are the numbers the cases
    // expect.
    std::ofstream(content / "framed.desc") << "file level0\nobject 1 Texture2D\n  " << c.texture << "\nobject 2 Sprite\n  " << c.sprite << "\n";
    const std::string output = parent / "Data";
    const ProcessRun run = RunCommand(std::string(build_paths::kDataBuilderExecutable) + " '" + content.Path() + "' '" + output + "'");
    if (c.message[0] == '\0') {
      EXPECT_EQ(0, run.exitCode) << run.output;
      EXPECT_TRUE(std::filesystem::exists(output + "/level0"));
      continue;
    }
    EXPECT_EQ(1, run.exitCode) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("framed.desc:" + std::to_string(c.line) + ": error: " + c.message)) << run.output;
    EXPECT_FALSE(std::filesystem::exists(output));
  }
}
