// The input field in the scripted player: the baked scene of Content/InputFieldData runs headless on the
// virtual clock while the host's keys 1, 2, a and 3 type into the platform's on-screen keyboard, which the
// focused integer field opened. The field takes the keyboard's text through its filter and hands the
// keyboard the result back; then its caret's mesh and a selection's, as the probe prints them with the
// label's layout, must equal a numpy model's drawing from that layout.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "Foundation/Utilities/CommandRun.h"
#include "Foundation/Utilities/PythonReference.h"

namespace {

// Keeps the output's order and strips the prefix, so a caller compares only the payload: "field:
// selected" with the prefix "field: " becomes "selected". No match gives an empty vector, which is
// why the tests check the size before they index.
std::vector<std::string> LinesOf(const std::string& output, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
  return lines;
}

// The numbers of the probe's "mesh" list.
std::vector<float> MeshOf(const std::string& json) {
  std::vector<float> numbers;
  // The searched text is 9 characters long, so at + 9 is the first character after the bracket. An
  // absent list returns an empty vector, which the caller's size check turns into a failure.
  const size_t at = json.find("\"mesh\": [");
  if (at == std::string::npos) return numbers;
  std::string list = json.substr(at + 9, json.find(']', at) - at - 9);
  for (char& c : list)
    if (c == ',') c = ' ';
  std::istringstream in(list);
  // Extraction stops at the first token that is not a number, so a damaged list comes back short.
  for (float v; in >> v;) numbers.push_back(v);
  return numbers;
}

class InputFieldFrame : public ::testing::Test {
 protected:
  // The player runs once for the whole suite, and both tests read the same stored output and exit
  // code.
  static void SetUpTestSuite() {
    TemporaryFolder home;
    int exitCode = -1;
    std::string keys;
    // These are the ASCII codes of 1, 2, a and 3. Each key gets a key-down and then a key-up.
    for (int key : {49, 50, 97, 51}) keys += " -event 1:key-down:" + std::to_string(key) + " -event 1:key-up:" + std::to_string(key);
    s_Output = new std::string(command_run::RunCommand("ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=0 HOME='" + home.Path() +
                                                           "' LIBGL_ALWAYS_SOFTWARE=1 '" + build_paths::kScriptedPlayerExecutable + "' -data '" +
                                                           build_paths::kInputFieldDataDir + "' -frames 9 -unpaced -virtual-clock -batchmode" + keys,
                                                       &exitCode));
    // The code starts at -1, so a run that never reports one fails the check for 0 that opens both
    // tests.
    s_ExitCode = exitCode;
  }
  static void TearDownTestSuite() {
    delete s_Output;
    s_Output = nullptr;
  }
  static inline std::string* s_Output = nullptr;
  static inline int s_ExitCode = -1;
};

TEST_F(InputFieldFrame, TheKeyboardTypes12a3IntoAnIntegerFieldWhichHolds123) {
  ASSERT_EQ(0, s_ExitCode) << *s_Output;
  const std::vector<std::string> lines = LinesOf(*s_Output, "field: ");
  ASSERT_GE(lines.size(), 6u) << *s_Output;
  EXPECT_EQ("selected", lines[0]);
  EXPECT_EQ("update 0 text '' focused 0 keyboard '-'", lines[1]) << "the focus comes with the first late update";
  bool typed = false, held = false;
  for (const std::string& line : lines) {
    // The unfiltered text has to be seen as well: '123' alone would not show that the letter ever
    // reached the keyboard.
    typed |= line.find("keyboard '12a3'") != std::string::npos;
    // Once set, held stays set, so this line and every later one must show the same text, focus
    // and keyboard.
    if (line.find("text '123' focused 1 keyboard '123'") != std::string::npos) held = true;
    if (held) { EXPECT_NE(std::string::npos, line.find("text '123' focused 1 keyboard '123'")) << "the content stays: " << line; }
  }
  EXPECT_TRUE(typed) << "the host's keys reached the keyboard\n" << *s_Output;
  EXPECT_TRUE(held) << "the field filtered the keyboard's text and handed it back\n" << *s_Output;
}

TEST_F(InputFieldFrame, AFocusedFieldsCaretAndSelectionMeshesEqualTheModels) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  ASSERT_EQ(0, s_ExitCode) << *s_Output;
  const std::vector<std::string> cases = LinesOf(*s_Output, "geometry: ");
  ASSERT_EQ(2u, cases.size()) << *s_Output;
  std::string input;
  for (const std::string& c : cases) {
    EXPECT_NE(std::string::npos, c.find("\"caretObject\": 1")) << c;
    // One case per line goes to the model, which must answer with one line each, so want[i]
    // belongs to cases[i].
    input += c + "\n";
  }
  std::ifstream file(std::string(build_paths::kTestsSourceDir) + "/Mono/input_field_caret_model.py");
  const std::string model((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A file that cannot be opened reads as an empty string, so the test stops here and does not run
  // an empty script.
  ASSERT_FALSE(model.empty());
  std::vector<std::string> want;
  ASSERT_TRUE(python_reference::Run(model, input, &want));
  ASSERT_EQ(cases.size(), want.size());
  const char* what[] = {"caret after 123", "selection of 23"};
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(what[i]);
    const std::vector<float> got = MeshOf(cases[i]);
    std::istringstream in(want[i]);
    std::vector<float> expected;
    for (float v; in >> v;) expected.push_back(v);
    ASSERT_EQ(8u, expected.size()) << want[i];
    // Both sizes are fixed before the loop, which indexes expected by the length of got.
    ASSERT_EQ(expected.size(), got.size()) << cases[i];
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(expected[k], got[k], 1e-4f) << k << ": " << cases[i];
  }
}

}  // namespace
