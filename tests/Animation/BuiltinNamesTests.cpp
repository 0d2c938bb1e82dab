// The built-in name table against Python's zlib: every ID is the CRC-32 of its name, dots included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Animation/Kinemo/BuiltinNames.h"

namespace {

TEST(BuiltinNames, EveryIDIsTheCRC32OfItsNameAsPythonComputesIt) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const kinemo::BuiltinNameEntry* table = kinemo::GetBuiltinNameTable();
  std::string input;
  // Every name ends with a newline, so splitting the input leaves one empty piece at the end,
  // which the script drops with [:-1]. Names must be ASCII, or the script's encode call raises.
  for (uint32_t i = 0; i < kinemo::kBuiltinNameCount; ++i) input += std::string(table[i].name) + "\n";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run("import sys, zlib\n"
                                    "for line in sys.stdin.read().split('\\n')[:-1]:\n"
                                    "    print(zlib.crc32(line.encode('ascii')))\n",
                                    input, &lines));
  // This has to be an assertion that stops the test, since the loop below indexes the lines by
  // table position.
  ASSERT_EQ(lines.size(), size_t{kinemo::kBuiltinNameCount});
  for (uint32_t i = 0; i < kinemo::kBuiltinNameCount; ++i) {
    EXPECT_EQ(std::to_string(table[i].id), lines[i]) << i << " " << table[i].name;
    EXPECT_EQ(kinemo::GetBuiltinNameID(i), table[i].id);
  }
}

// Checking IDs against names would still pass if entries were reordered; these samples pin the
// positions themselves.
TEST(BuiltinNames, EntriesSitAtTheirFixedIndices) {
  const kinemo::BuiltinNameEntry* table = kinemo::GetBuiltinNameTable();
  struct Case {
    uint32_t index;
    const char* name;
  };
  for (const Case& c : {Case{0, "T"}, Case{12, "Result"}, Case{43, "GravityWeight"}, Case{67, "LeftFoot.WeightT"},
                        Case{70, "RightFoot.WeightR"}, Case{92, "PositionX"}, Case{98, "QuaternionW"},
                        Case{101, "ScaleZ"}, Case{102, "DynamicCurve"}})
    EXPECT_STREQ(table[c.index].name, c.name) << c.index;
  // Ties the named constant to the entry that the literal 43 reaches above.
  EXPECT_STREQ(table[kinemo::kGravityWeightName].name, "GravityWeight");
  // zlib.crc32(b"GravityWeight").
  EXPECT_EQ(kinemo::GetBuiltinNameID(43), 0x7d7fbe84u);
  // A repeated call must return the same table, not a fresh copy.
  EXPECT_EQ(kinemo::GetBuiltinNameTable(), table);
}

}  // namespace
