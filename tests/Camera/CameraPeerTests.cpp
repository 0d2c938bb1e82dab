// Perspective, orthographic, explicit and oblique cameras against numpy in double precision: the
// world-to-camera, projection and world-to-clip matrices, screen points and rays through pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "CameraTestSupport.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Foundation/Math/Quaternion.h"

using namespace camera_test;

namespace {

// Runs a numpy script and replays its output against the engine's camera. The script prints one
// record per line, a tag followed by numbers: a CAMERA line sets up a new camera, and the lines
// after it give expected matrices, screen points and rays for that camera until the next CAMERA
// line. Order therefore matters, and the loop carries the current camera and its name from line to
// line. RunReference returns no lines if the script cannot be read or run, which the test treats
// as a failure.
std::vector<std::string> RunReference() {
  std::ifstream file(std::string(build_paths::kTestsSourceDir) + "/Camera/camera_reference.py");
  std::stringstream source;
  source << file.rdbuf();
  std::vector<std::string> lines;
  if (!file || !python_reference::Run(source.str(), "", &lines)) lines.clear();
  return lines;
}

// Reads from where the stream stands to the first token that is not a number, so the tag, and for
// CAMERA the name, must be taken off first.
std::vector<double> Numbers(std::istringstream& in) {
  std::vector<double> values;
  double v;
  while (in >> v) values.push_back(v);
  return values;
}

// Within 1e-5 of the reference, relative to the value's size (and to 1 for values near zero).
void ExpectClose(double actual, double expected, const std::string& what) {
  // An expected 200 allows a difference of 0.002, while an expected 0.01 allows 0.00001.
  EXPECT_LE(std::fabs(actual - expected), 1e-5 * std::max(1.0, std::fabs(expected)))
      << what << ": " << actual << " against " << expected;
}

// The elements are compared by flat index, so the script has to print them in the order in which
// Matrix4x4f stores them. A failed size check leaves this helper but not the calling test.
void ExpectMatrix(const Matrix4x4f& m, const std::vector<double>& expected, const std::string& what) {
  ASSERT_EQ(expected.size(), 16u) << what;
  for (int i = 0; i < 16; ++i) ExpectClose(m[i], expected[static_cast<size_t>(i)], what + "[" + std::to_string(i) + "]");
}

TEST(CameraPeer, MatricesPointsAndRaysMatchNumpy) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const std::vector<std::string> lines = RunReference();
  ASSERT_FALSE(lines.empty()) << "the numpy reference did not run";
  BuildRenderingMessageTable();
  ScopedScreen screen(800, 600);
  World world;
  Camera* camera = nullptr;
  std::string name;
  int cameras = 0;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string tag;
    in >> tag;
    if (tag == "CAMERA") {
      in >> name;
      const std::vector<double> v = Numbers(in);
      // Position, rotation, orthographic flag, then field of view, aspect, near, far and
      // orthographic size, then the explicit projection flag and its 16 elements: 30 numbers. The
      // matrix is present even when its flag is 0.
      ASSERT_EQ(v.size(), 3u + 4u + 1u + 5u + 1u + 16u) << line;
      camera = &world.MakeCamera(name.c_str(), 0);
      Transform& transform = *camera->GetGameObject().GetTransform();
      transform.SetPosition(Vector3f(float(v[0]), float(v[1]), float(v[2])));
      transform.SetRotation(Quaternionf(float(v[3]), float(v[4]), float(v[5]), float(v[6])));
      camera->SetOrthographic(v[7] != 0.0);
      camera->SetFov(float(v[8]));
      // An explicit aspect replaces the one the camera would take from the 800 by 600 screen.
      camera->SetAspect(float(v[9]));
      camera->SetNear(float(v[10]));
      camera->SetFar(float(v[11]));
      camera->SetOrthographicSize(float(v[12]));
      // Set last, and just for cameras with the flag; the others build their projection from the
      // settings above.
      if (v[13] != 0.0) {
        Matrix4x4f explicitProjection;
        for (int i = 0; i < 16; ++i) explicitProjection[i] = float(v[14 + static_cast<size_t>(i)]);
        camera->SetProjectionMatrix(explicitProjection);
      }
      ++cameras;
      continue;
    }
    // A data line ahead of the first CAMERA line has nothing to be checked against.
    ASSERT_NE(camera, nullptr) << line;
    const std::vector<double> v = Numbers(in);
    if (tag == "W2C") {
      ExpectMatrix(camera->GetWorldToCameraMatrix(), v, name + " world-to-camera");
    } else if (tag == "P") {
      ExpectMatrix(camera->GetProjectionMatrix(), v, name + " projection");
    } else if (tag == "VP") {
      ExpectMatrix(camera->GetViewProjectionMatrix(), v, name + " world-to-clip");
    } else if (tag == "PT") {
      bool ok = false;
      // The line holds the world point in v[0] to v[2] and the expected screen point in v[3] to
      // v[5].
      const Vector3f s = camera->WorldToScreenPoint(Vector3f(float(v[0]), float(v[1]), float(v[2])), &ok);
      EXPECT_TRUE(ok) << line;
      for (int i = 0; i < 3; ++i) ExpectClose(s[i], v[3 + static_cast<size_t>(i)], name + " " + line);
      // And back: the screen point with its depth unprojects to the world point.
      const Vector3f back = camera->ScreenToWorldPoint(s);
      // The tolerance is a hundred times wider than ExpectClose's, since the point has been
      // through single precision both ways.
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(back[i], v[static_cast<size_t>(i)], 1e-3 * std::max(1.0, std::fabs(v[static_cast<size_t>(i)])))
            << name << " back " << line;
    } else if (tag == "RAY") {
      // Two pixel coordinates come first, then the origin from v[2] and the direction from v[5].
      const Ray ray = camera->ScreenPointToRay(Vector2f(float(v[0]), float(v[1])));
      for (int i = 0; i < 3; ++i) ExpectClose(ray.m_Origin[i], v[2 + static_cast<size_t>(i)], name + " origin " + line);
      for (int i = 0; i < 3; ++i)
        ExpectClose(ray.m_Direction[i], v[5 + static_cast<size_t>(i)], name + " direction " + line);
    }
  }
  // Catches output that stops early or lacks a camera, which the per-line checks would not notice.
  EXPECT_EQ(cameras, 5);
}

}  // namespace
