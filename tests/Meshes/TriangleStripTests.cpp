// Strip-to-list conversion, against hand-worked strips and against a reference written in Python from
// the definition: window k is (i[k], i[k+1], i[k+2]), a window with two equal indices yields nothing,
// and odd windows swap their first two indices.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Meshes/TriangleStrips.h"

namespace {

using Indices = std::vector<uint16_t>;

constexpr uint16_t kGuard = 0xBEEF;

// Converts into a buffer with guard entries past the counted size, so writing too much shows.
Indices Convert(const Indices& strip) {
  const int triangles = CountStripTriangles(strip.data(), static_cast<int>(strip.size()));
  Indices out(static_cast<size_t>(triangles) * 3 + 4, kGuard);
  ConvertStripToTriangles(strip.data(), static_cast<int>(strip.size()), out.data());
  for (size_t i = static_cast<size_t>(triangles) * 3; i < out.size(); ++i) EXPECT_EQ(out[i], kGuard) << i;
  out.resize(static_cast<size_t>(triangles) * 3);
  return out;
}

TEST(TriangleStrips, HandWorkedStrips) {
  struct Case {
    const char* name;
    Indices strip;
    Indices triangles;
  };
  const Case cases[] = {
      {"empty", {}, {}},
      {"one index", {4}, {}},
      {"two indices", {4, 5}, {}},
      {"single triangle", {7, 8, 9}, {7, 8, 9}},
      {"single degenerate", {7, 7, 9}, {}},
      {"four", {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
      {"five", {0, 1, 2, 3, 4}, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
      {"repeated index", {0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
      // Two strips joined by repeating the last of one and the first of the other.
      {"join", {0, 1, 2, 3, 3, 4, 4, 5, 6}, {0, 1, 2, 2, 1, 3, 4, 5, 6}},
      {"first and third equal", {1, 2, 1, 3}, {1, 2, 3}},
      {"all equal", {5, 5, 5, 5}, {}},
      {"widest indices", {65535, 0, 65534, 1}, {65535, 0, 65534, 65534, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CountStripTriangles(c.strip.data(), static_cast<int>(c.strip.size())) * 3,
              static_cast<int>(c.triangles.size()));
    EXPECT_EQ(Convert(c.strip), c.triangles);
  }
}

TEST(TriangleStrips, NothingIsReadOrWrittenBelowThreeIndices) {
  const uint16_t strip[] = {1, 2};
  uint16_t out[3] = {kGuard, kGuard, kGuard};
  for (int count : {-1, 0, 1, 2}) {
    EXPECT_EQ(CountStripTriangles(strip, count), 0);
    ConvertStripToTriangles(strip, count, out);
  }
  EXPECT_EQ(out[0], kGuard);
}

constexpr const char* kTriangleStripReferenceScript = R"PY(
import sys
for line in sys.stdin:
    strip = [int(t) for t in line.split()[1:]]
    out = []
    for k in range(len(strip) - 2):
        a, b, c = strip[k], strip[k + 1], strip[k + 2]
        if a == b or b == c or a == c:
            continue
        out += [a, b, c] if k % 2 == 0 else [b, a, c]
    print(len(out) // 3, *out)
)PY";

TEST(TriangleStrips, MatchesPythonReference) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::vector<Indices> strips;
  std::mt19937 random(20261215);
  // Lengths of both parities, with few distinct indices so degenerate windows turn up in runs, and
  // some strips over the whole index range.
  for (int length = 0; length <= 41; ++length) {
    for (int range : {3, 5, 65536}) {
      std::uniform_int_distribution<int> index(0, range - 1);
      Indices strip(static_cast<size_t>(length));
      for (uint16_t& i : strip) i = static_cast<uint16_t>(index(random));
      strips.push_back(strip);
    }
  }
  // Restarts: chains of genuine strips joined with one or two repeated indices.
  for (int join = 0; join < 20; ++join) {
    Indices strip;
    std::uniform_int_distribution<int> runLength(1, 6), index(0, 40);
    for (int part = 0; part < 4; ++part) {
      if (!strip.empty()) {
        strip.push_back(strip.back());
        if (join % 2 == 0) strip.push_back(static_cast<uint16_t>(index(random)));
      }
      const int n = runLength(random);
      for (int i = 0; i < n; ++i) strip.push_back(static_cast<uint16_t>(index(random)));
      if (!strip.empty() && part + 1 < 4) strip.push_back(strip.back());
    }
    strips.push_back(strip);
  }

  std::ostringstream input;
  for (const Indices& strip : strips) {
    input << strip.size();
    for (uint16_t i : strip) input << ' ' << i;
    input << '\n';
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kTriangleStripReferenceScript, input.str(), &lines));
  ASSERT_EQ(lines.size(), strips.size());
  for (size_t s = 0; s < strips.size(); ++s) {
    const Indices converted = Convert(strips[s]);
    std::ostringstream ours;
    ours << CountStripTriangles(strips[s].data(), static_cast<int>(strips[s].size()));
    for (uint16_t i : converted) ours << ' ' << i;
    EXPECT_EQ(ours.str(), lines[s]) << "strip " << s;
  }
}

}  // namespace
