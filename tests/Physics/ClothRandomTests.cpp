// The cloths' shared generator against a Python peer of the same xorshift128 written from its
// definition: the first draws, and their unit numbers.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Physics/ClothRandom.h"

namespace cloth_random_test {

const char* kPeer = R"PY(
import sys
M = 0xFFFFFFFF
s = [1]
for _ in range(3):
    s.append((s[-1] * 1812433253 + 1) & M)
x, y, z, w = s
for _ in range(int(sys.stdin.read())):
    t = (x ^ (x << 11)) & M
    x, y, z = y, z, w
    w = (w ^ (w >> 19) ^ t ^ (t >> 8)) & M
    print(w, repr(float((w & 0x7FFFFF) * 2.0 ** -23)))
)PY";

TEST(ClothRandom, DrawsMatchTheDefinition) {
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kPeer, "1000", &lines));
  ASSERT_EQ(lines.size(), 1000u);
  ClothRandom random = ClothRandom::Seeded();
  EXPECT_EQ(random.x, 1u);
  EXPECT_EQ(random.y, 1812433254u);
  ClothRandom units = ClothRandom::Seeded();
  for (size_t i = 0; i < lines.size(); ++i) {
    unsigned long expected = 0;
    double unit = 0;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lu %lf", &expected, &unit), 2) << lines[i];
    ASSERT_EQ(random.Next(), expected) << "draw " << i;
    ASSERT_EQ(units.NextUnit(), static_cast<float>(unit)) << "draw " << i;
  }
}

}  // namespace cloth_random_test
