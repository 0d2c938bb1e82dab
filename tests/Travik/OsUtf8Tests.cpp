/*
 * Checks how Environment::GetVariable and Directory::GetFileSystemEntries treat bytes that are not
 * well-formed UTF-8, with Python's strict decoder as the judge. Both tests walk the same hex
 * corpus, and the index ties an entry to the verdict Python printed for it. A refused environment
 * value must read back as empty, and a refused file name must be missing from the listing.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Utilities/PythonReference.h"
#include "os/Directory.h"
#include "os/Environment.h"

using namespace travik::os;

namespace {

// Well-formed and ill-formed byte strings; none holds a NUL or a "/", so each can be a file name and an
// environment value.
const char* const kCorpus[] = {
    "41", "c3a9", "e282ac", "f09f9880", "f48fbfbf", "efbfbf", "ee8080",
    "c080", "c1bf", "e08080", "e09fbf", "f0808080", "f08fbfbf",            // over-long forms
    "eda080", "edbfbf", "edb080", "eda080edb080",                          // surrogates, paired too
    "f4908080", "f5808080", "f7bfbfbf", "f8888080", "fc8480808080", "fe", "ff",  // beyond U+10FFFF
    "80", "bf", "c3", "e282", "f09f98", "41c3", "c341", "e28241", "f09f9841",  // stray and cut off
    "c3a9c3", "c2", "df", "e0", "ef", "f0", "f4", "e0a080", "f0908080",
};

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // Two digits make one byte, so "c3a9" gives the bytes C3 A9.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// "1" for each entry Python's strict codec accepts, "0" for each it refuses.
std::vector<std::string> PythonVerdicts() {
  std::string input;
  // One entry per line keeps verdict i in step with kCorpus[i].
  for (const char* hex : kCorpus) input += std::string(hex) + "\n";
  const char* script =
      "import sys\n"
      "for line in sys.stdin:\n"
      "    try:\n"
      "        bytes.fromhex(line.strip()).decode('utf-8', 'strict')\n"
      "        print(1)\n"
      "    except UnicodeDecodeError:\n"
      "        print(0)\n";
  std::vector<std::string> lines;
  EXPECT_TRUE(python_reference::Run(script, input, &lines));
  return lines;
}

TEST(OsUtf8Test, EnvironmentValuesMustBeWellFormed) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<std::string> verdicts = PythonVerdicts();
  // A different count would pair entries with the wrong verdicts, so the test stops here.
  ASSERT_EQ(sizeof(kCorpus) / sizeof(kCorpus[0]), verdicts.size());
  const char* previous = getenv("TRAVIK_UTF8_VALUE");
  ASSERT_EQ(nullptr, previous);
  size_t refused = 0;
  for (size_t i = 0; i < verdicts.size(); ++i) {
    const std::string value = FromHex(kCorpus[i]);
    ASSERT_EQ(0, setenv("TRAVIK_UTF8_VALUE", value.c_str(), 1));
    const std::string expected = verdicts[i] == "1" ? value : std::string();
    EXPECT_EQ(expected, Environment::GetVariable("TRAVIK_UTF8_VALUE")) << "bytes " << kCorpus[i];
    if (verdicts[i] == "0") ++refused;
  }
  unsetenv("TRAVIK_UTF8_VALUE");
  // Catches a reference that accepts too much: a strict decoder refuses 33 of the 42 entries, well
  // above the 21 needed here.
  EXPECT_GT(refused, verdicts.size() / 2);
}

TEST(OsUtf8Test, ListingLeavesOutNamesThatAreNotWellFormed) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<std::string> verdicts = PythonVerdicts();
  ASSERT_EQ(sizeof(kCorpus) / sizeof(kCorpus[0]), verdicts.size());
  char folder[] = "/tmp/travik_utf8_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  std::set<std::string> expected;
  for (size_t i = 0; i < verdicts.size(); ++i) {
    // The leading "n" is ASCII, so it leaves the verdict on the rest of the name unchanged.
    const std::string path = std::string(folder) + "/n" + FromHex(kCorpus[i]);
    std::ofstream(path) << "x";
    // A file system may refuse ill-formed names; without this check such a file would pass for one
    // that the listing left out.
    ASSERT_EQ(0, access(path.c_str(), F_OK)) << "bytes " << kCorpus[i];
    if (verdicts[i] == "1") expected.insert(path);
  }
  int32_t error = -1;
  const std::set<std::string> listed = Directory::GetFileSystemEntries("", std::string(folder) + "/*", 0, 0, &error);
  EXPECT_EQ(0, error);
  EXPECT_EQ(expected, listed);
  const std::string command = std::string("rm -rf '") + folder + "'";
  EXPECT_EQ(0, system(command.c_str()));
}

}  // namespace
