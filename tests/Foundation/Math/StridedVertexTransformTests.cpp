// The strided batch transform against numpy, over a table of layouts that take the kernels' fast path
// and every kind of member of the general path.
#include "Runtime/Foundation/Math/StridedVertexTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Utilities/PythonReference.h"

namespace {

// Random vertices are transformed under each layout of a table, and the bytes written are compared
// word by word with what this script computes. A case is sent as three lines: the layout numbers,
// the matrix and the source floats. One line comes back, with members in output order: position,
// normal, colour, two coordinates, inner words, tangent. Layout offsets are in bytes, so the
// script divides them by 4 to index floats.
const char kReferenceScript[] = R"(
import sys
import numpy as np
lines = [l.split() for l in sys.stdin.read().splitlines() if l.strip()]
i = 0
while i < len(lines):
    flags, no, to, stride, io, isz, count = (int(t) for t in lines[i])
    m = np.array([float(t) for t in lines[i + 1]], dtype=np.float64).reshape(4, 4).T
    src = [float(t) for t in lines[i + 2]]
    i += 3
    a = m[:3, :3]
    n = np.linalg.inv(a).T if flags & 16 else a
    out = []
    w = stride // 4
    for v in range(count):
        s = src[v * w:(v + 1) * w]
        out += list((m @ np.array(s[0:3] + [1.0]))[:3])
        if no >= 0:
            out += list(n @ np.array(s[no // 4:no // 4 + 3]))
        elif flags & 1:
            out += list(n[:, 2])
        if flags & 2:
            out.append('C')
        if flags & 4:
            out += [0.0, 0.0]
        out += s[io // 4:io // 4 + isz // 4]
        if to >= 0:
            out += list(a @ np.array(s[to // 4:to // 4 + 3])) + [s[to // 4 + 3]]
        elif flags & 8:
            out += list(a[:, 0]) + [1.0]
    print(' '.join(x if x == 'C' else '%.9g' % x for x in out))
)";

std::string Floats(const float* f, size_t n) {
  std::string text;
  char buffer[32];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(buffer, sizeof(buffer), "%.9g ", f[i]);
    text += buffer;
  }
  return text;
}

TEST(StridedVertexTransform, EveryLayoutMatchesNumpy) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  struct Layout {
    const char* what;
    // As the script reads them, 1 and 8 fill in a normal or tangent only if the source has none, 2
    // adds a colour, 4 two zero coordinates, and 16 sends normals through the inverse transpose.
    uint32_t flags;
    // Byte offsets inside a source vertex, with -1 for a member that is absent.
    int32_t normal, tangent;
    uint32_t stride, innerOffset, innerSize;
  };
  const Layout layouts[] = {
      {"position only", 0, -1, -1, 12, 0, 0},
      {"position, normal, two inner words", 0, 12, -1, 32, 24, 8},
      {"position, normal, five inner words, tangent", 0, 12, 44, 60, 24, 20},
      {"six inner words leave the kernels", 0, -1, -1, 36, 12, 24},
      {"a tangent without a normal", 0, -1, 12, 28, 0, 0},
      {"a normal not right after the position", 0, 20, -1, 32, 12, 8},
      {"tangent filled after a source normal", 8, 12, -1, 24, 0, 0},
      {"normals through the inverse transpose", 16, 12, 24, 40, 0, 0},
      {"every fill on a bare position and one inner word", 1 | 2 | 4 | 8, -1, -1, 16, 12, 4},
      {"colour and coordinate fills around source normal and tangent", 2 | 4, 12, 28, 44, 24, 4},
  };
  std::mt19937 rng(97);
  std::uniform_real_distribution<float> value(-2.0f, 2.0f);
  Matrix4x4f matrix;
  for (int e = 0; e < 16; ++e) matrix[e] = 0.3f * value(rng);
  // Unequal additions to the diagonal scale the axes differently, so the inverse transpose gives
  // other normals than the plain matrix.
  matrix.Get(0, 0) += 2.0f, matrix.Get(1, 1) += 3.0f, matrix.Get(2, 2) += 0.5f;
  // A bottom row of 0, 0, 0, 1 keeps the matrix affine; the script likewise takes the first three
  // components without dividing by w.
  matrix.Get(3, 0) = matrix.Get(3, 1) = matrix.Get(3, 2) = 0.0f, matrix.Get(3, 3) = 1.0f;
  constexpr uint32_t kCount = 9;

  std::string text;
  std::vector<std::vector<uint8_t>> outputs;
  for (const Layout& l : layouts) {
    std::vector<float> source(kCount * l.stride / 4);
    for (float& f : source) f = value(rng);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(source.data());
    // The largest vertex in the table comes to 60 bytes, so 128 each is ample. A word the
    // transform leaves out keeps the 0xAB pattern and shows up as a mismatch.
    std::vector<uint8_t> out(kCount * 128 + 64, 0xAB);
    uint8_t* end = TransformVerticesStrided(out.data(), matrix, kCount, bytes, l.normal, l.tangent, l.stride,
                                            l.innerSize != 0 ? bytes + l.innerOffset : nullptr, l.innerSize,
                                            l.stride, l.flags);
    // The returned pointer marks the end of the output, so the buffer shrinks to what was written
    // and its size can be checked.
    out.resize(static_cast<size_t>(end - out.data()));
    outputs.push_back(out);
    text += std::to_string(l.flags) + " " + std::to_string(l.normal) + " " + std::to_string(l.tangent) + " " +
            std::to_string(l.stride) + " " + std::to_string(l.innerOffset) + " " + std::to_string(l.innerSize) +
            " " + std::to_string(kCount) + "\n" + Floats(matrix.GetPtr(), 16) + "\n" +
            Floats(source.data(), source.size()) + "\n";
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kReferenceScript, text, &lines));
  ASSERT_EQ(lines.size(), std::size(layouts));
  for (size_t c = 0; c < lines.size(); ++c) {
    SCOPED_TRACE(layouts[c].what);
    std::vector<std::string> expected;
    const char* p = lines[c].c_str();
    char word[64];
    // Receives the number of characters consumed, by which p moves on to the next word.
    int used = 0;
    while (std::sscanf(p, "%63s%n", word, &used) == 1) expected.emplace_back(word), p += used;
    ASSERT_EQ(outputs[c].size(), expected.size() * 4) << "bytes written";
    for (size_t w = 0; w < expected.size(); ++w) {
      uint32_t bits;
      std::memcpy(&bits, outputs[c].data() + 4 * w, 4);
      // The colour word is compared as bits: with every bit set it is a NaN as a float, which no
      // tolerance would accept.
      if (expected[w] == "C") {
        EXPECT_EQ(bits, 0xFFFFFFFFu) << "word " << w;
        continue;
      }
      float got;
      std::memcpy(&got, &bits, 4);
      const double want = std::strtod(expected[w].c_str(), nullptr);
      EXPECT_NEAR(got, want, 1e-5 * std::max(1.0, std::fabs(want))) << "word " << w;
    }
  }
}

}  // namespace
