// RectTransformUtility's rectangle questions on real hierarchies: snapping to a canvas's pixel grid and
// the screen-point hit tests, with and without a camera, against an independent numpy model that works
// from the transforms' local poses in double precision.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransformUtility.h"

namespace {

// A fixed screen makes canvas sizes and camera rays independent of the machine. The camera test
// draws its points from the same 800 by 600 range, so the numbers must change together.
class Screen800x600 : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 800; }
  int32_t GetHeight() const override { return 600; }
};

class RectUtility : public ::testing::Test {
 protected:
  void SetUp() override {
    // The screen manager is global, so a test that left one behind would be noticed here instead
    // of having it silently replaced.
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    SetScreenManager(new Screen800x600());
  }
  void TearDown() override {
    // Parents are made before their children, so going backwards destroys children first and no
    // pointer in the list is reached after its parent took it along. The screen manager goes last,
    // so canvases still have one while they are destroyed.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
    SetScreenManager(nullptr);
  }
  GameObject& Make(const char* name, const char* component = nullptr) {
    // The component names end at the first null, so leaving out component yields an object with a
    // RectTransform alone.
    GameObject* g = CreateGameObjectWithHideFlags(name, true, 0, "RectTransform", component, nullptr);
    m_Objects.push_back(g);
    return *g;
  }
  // The result is dereferenced unchecked: pass only objects that have a RectTransform, as those
  // from Make do. The camera's object in the last test has a plain Transform.
  RectTransform& Rect(GameObject& g) { return *AsRectTransform(g.GetTransform()); }
  // A child placed by its anchored position, with the given size, pivot, turn about z and scale.
  RectTransform& Child(RectTransform& parent, const char* name, Vector2f position, Vector2f size, Vector2f pivot,
                       float turn = 0.0f, Vector3f scale = Vector3f(1, 1, 1)) {
    RectTransform& r = Rect(Make(name));
    r.SetParent(&parent, false);
    // With both anchors at the parent's centre the size delta is the size itself, and the anchored
    // position is the pivot's offset from that centre. Anchors that lie apart would add a share of
    // the parent's size.
    r.SetAnchorMin(Vector2f(0.5f, 0.5f));
    r.SetAnchorMax(Vector2f(0.5f, 0.5f));
    r.SetSizeDelta(size);
    r.SetPivot(pivot);
    r.SetAnchoredPosition(position);
    // The turn is in radians; a quaternion holds the sine and cosine of half the angle, so a turn
    // of 0 gives the identity.
    r.SetLocalRotation(Quaternionf(0.0f, 0.0f, std::sin(turn / 2), std::cos(turn / 2)));
    r.SetLocalScale(scale);
    return r;
  }
  Canvas& MakeCanvas(int mode, float scale) {
    GameObject& g = Make("canvas", "Canvas");
    Canvas& canvas = *g.QueryComponent<Canvas>();
    canvas.m_RenderMode = mode;
    canvas.SetScaleFactor(scale);
    return canvas;
  }
  std::vector<GameObject*> m_Objects;
};

std::string Pose(const char* name, Transform& t) {
  std::ostringstream out;
  // Nine significant digits carry a float through text without loss. The default of six would hand
  // the model slightly different inputs, which matters near rounding limits and edges.
  out.precision(9);
  const Vector3f& p = t.GetLocalPosition();
  const Quaternionf& q = t.GetLocalRotation();
  const Vector3f& s = t.GetLocalScale();
  out << "pose " << name << " " << p.x << " " << p.y << " " << p.z << " " << q.x << " " << q.y << " " << q.z << " "
      << q.w << " " << s.x << " " << s.y << " " << s.z << "\n";
  return out.str();
}

std::string RectWords(RectTransform& r) {
  std::ostringstream out;
  out.precision(9);
  const Rectf rect = r.GetRect();
  out << rect.x << " " << rect.y << " " << rect.width << " " << rect.height;
  return out.str();
}

std::vector<std::string> RunModel(const std::string& input) {
  std::ifstream in(std::string(build_paths::kTestsSourceDir) + "/UI/rect_utility_model.py");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> lines;
  // An ASSERT cannot be used in a function that returns a value, so a failed run is recorded here
  // and the callers stop at their check of the line count.
  EXPECT_TRUE(python_reference::Run(script, input, &lines)) << "the numpy model did not run";
  return lines;
}

// Drops the leading word and reads numbers until the line ends or something else follows: "word 1
// 0.25" gives {1, 0.25}. Callers index the result directly, so they rely on the model's line
// format.
std::vector<double> Numbers(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  std::vector<double> values;
  for (double v; in >> v;) values.push_back(v);
  return values;
}

TEST_F(RectUtility, TheQuarterPixelRectangleSnapsToWholePixelsUnderAScaleOneCanvas) {
  Canvas& canvas = MakeCanvas(Canvas::kScreenSpaceOverlay, 1.0f);
  RectTransform& canvasRect = Rect(canvas.GetGameObject());
  // The pixel grid starts at the canvas's corner. A whole-number corner puts the pixel borders on
  // whole local coordinates, which the expected values below rely on.
  ASSERT_EQ(canvasRect.GetRect().x, std::floor(canvasRect.GetRect().x));
  // The rectangle starts at minus pivot times size, so this pivot, outside the rectangle, puts its
  // corner at (10.25, 20.75) and the opposite one at (110.75, 71).
  RectTransform& r = Child(canvasRect, "r", Vector2f(0, 0), Vector2f(100.5f, 50.25f),
                           Vector2f(-10.25f / 100.5f, -20.75f / 50.25f));
  ASSERT_EQ(r.GetLocalPosition(), Vector3f(0, 0, 0));
  const Rectf snapped = PixelAdjustRect(&r, &canvas);
  // The edges are rounded, not the size: 10.25 goes to 10 and 110.75 to 111, so the width is 101;
  // 20.75 goes to 21 and 71 stays, so the height is 50.
  EXPECT_EQ(std::vector<float>({snapped.x, snapped.y, snapped.width, snapped.height}),
            std::vector<float>({10, 21, 101, 50}));

  // Nothing to snap to: no rectangle, a world-space canvas, no canvas.
  const Rectf zero = PixelAdjustRect(nullptr, &canvas);
  EXPECT_EQ(std::vector<float>({zero.x, zero.y, zero.width, zero.height}), std::vector<float>({0, 0, 0, 0}));
  const Rectf own = r.GetRect();
  for (Canvas* grid : {static_cast<Canvas*>(nullptr), &canvas}) {
    // The canvas is changed in place, so this loop has to follow the checks that need it as an
    // overlay.
    if (grid != nullptr) grid->m_RenderMode = Canvas::kWorldSpace;
    const Rectf same = PixelAdjustRect(&r, grid);
    EXPECT_EQ(std::vector<float>({same.x, same.y, same.width, same.height}),
              std::vector<float>({own.x, own.y, own.width, own.height}));
    EXPECT_EQ(PixelAdjustPoint(Vector2f(0.3f, 0.7f), &r, grid), Vector2f(0.3f, 0.7f));
  }
}

// Random hierarchies under canvases of several scale factors: parents off the grid, turned and scaled
// elements; the rectangle's edges and two points, as numpy snaps them.
TEST_F(RectUtility, SnappingMatchesTheNumpyModel) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // The seed fixes the engine, but the order in which arguments such as the two position(random)
  // calls are evaluated is up to the compiler. The cases may therefore vary between toolchains;
  // that does no harm, since the model gets the input written in this same run.
  std::mt19937 random(20261229);
  std::uniform_real_distribution<float> position(-150.0f, 150.0f), size(5.0f, 200.0f), unit(0.0f, 1.0f);
  std::string input;
  std::vector<std::vector<float>> ours;
  const float scales[] = {1.0f, 2.0f, 0.75f, 1.5f, 3.0f};
  // Runs on across the scale factors, so the names a0 to a39 and their partners stay unique within
  // the one input sent to the model.
  int kase = 0;
  for (float scale : scales) {
    for (int i = 0; i < 8; ++i, ++kase) {
      Canvas& canvas = MakeCanvas(Canvas::kScreenSpaceOverlay, scale);
      RectTransform& canvasRect = Rect(canvas.GetGameObject());
      const std::string a = "a" + std::to_string(kase), b = "b" + std::to_string(kase), e = "e" + std::to_string(kase);
      RectTransform& ra = Child(canvasRect, a.c_str(), Vector2f(position(random), position(random)), Vector2f(50, 50),
                                Vector2f(0.5f, 0.5f));
      RectTransform& rb = Child(ra, b.c_str(), Vector2f(position(random) * 0.1f, position(random) * 0.1f),
                                Vector2f(20, 20), Vector2f(unit(random), unit(random)));
      // Every other element turns and scales; the rest stay axis-aligned as most UI does.
      const bool turned = i % 2 == 1;
      RectTransform& re = Child(rb, e.c_str(), Vector2f(position(random), position(random)),
                                Vector2f(size(random), size(random)), Vector2f(unit(random), unit(random)),
                                turned ? unit(random) - 0.5f : 0.0f,
                                turned ? Vector3f(0.5f + unit(random), 0.5f + unit(random), 1) : Vector3f(1, 1, 1));
      input += Pose(a.c_str(), ra) + Pose(b.c_str(), rb) + Pose(e.c_str(), re);
      // The second point is scaled down to within 1.5 units of the origin, so small coordinates
      // are covered as well as large ones.
      const Vector2f p1(position(random), position(random)), p2(position(random) * 0.01f, position(random) * 0.01f);
      std::ostringstream line;
      line.precision(9);
      const Rectf canvasBox = canvasRect.GetRect();
      // The canvas sends no pose of its own: its scale factor and lower corner stand in for it,
      // and the chain of names starts at its child, outermost first.
      line << "snap " << canvas.GetScaleFactor() << " " << canvasBox.x << " " << canvasBox.y << " " << a << "," << b
           << "," << e << " " << RectWords(re) << " " << p1.x << " " << p1.y << " " << p2.x << " " << p2.y << "\n";
      input += line.str();
      const Rectf snapped = PixelAdjustRect(&re, &canvas);
      const Vector2f q1 = PixelAdjustPoint(p1, &re, &canvas), q2 = PixelAdjustPoint(p2, &re, &canvas);
      // These eight numbers are compared by position with the model's, so their order is part of
      // the format.
      ours.push_back({snapped.x, snapped.y, snapped.width, snapped.height, q1.x, q1.y, q2.x, q2.y});
    }
  }
  const std::vector<std::string> lines = RunModel(input);
  // The model answers each case with two lines, the snapped values and then the margin, hence the
  // 2 * c and 2 * c + 1 below.
  ASSERT_EQ(lines.size(), ours.size() * 2);
  int compared = 0;
  for (size_t c = 0; c < ours.size(); ++c) {
    SCOPED_TRACE(c);
    const std::vector<double> model = Numbers(lines[2 * c]);
    const double margin = Numbers(lines[2 * c + 1])[0];
    ASSERT_EQ(model.size(), 8u);
    // A floor argument this near a whole number may round either way in float.
    if (margin < 1e-3) continue;
    ++compared;
    // The tolerance is 0.002 up to a magnitude of 1 and relative above it: a model value of 150
    // allows 0.3.
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(ours[c][k], model[k], 2e-3 * std::max(1.0, std::fabs(model[k]))) << k;
  }
  // Of 40 cases at least 31 must be compared, so skipping by margin cannot hollow out the test.
  EXPECT_GT(compared, static_cast<int>(ours.size()) * 3 / 4);
}

// Without a camera: the centre and the edges of an axis-aligned rectangle are inside, the next float
// outside is not; random points on turned rectangles agree with numpy's even-odd test.
TEST_F(RectUtility, ScreenPointsWithoutACameraMatchTheNumpyModel) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  Canvas& canvas = MakeCanvas(Canvas::kWorldSpace, 1.0f);
  RectTransform& canvasRect = Rect(canvas.GetGameObject());
  // Without a camera the screen point is taken as a world position. With the canvas at the origin
  // and a pivot of (0, 0), the flat rectangle covers 0 to 40 by 0 to 20 in those same coordinates.
  canvasRect.SetPosition(Vector3f(0, 0, 0));
  RectTransform& flat = Child(canvasRect, "flat", Vector2f(0, 0), Vector2f(40, 20), Vector2f(0, 0));
  const Rectf box = flat.GetRect();
  ASSERT_EQ(std::vector<float>({box.x, box.y, box.width, box.height}), std::vector<float>({0, 0, 40, 20}));
  struct Case {
    Vector2f point;
    bool inside;
  };
  // All four edges count as inside and there is no tolerance: the float after 40, about 0.0000038
  // further, is already outside.
  const Case cases[] = {
      {{20, 10}, true},   {{0, 10}, true},  {{40, 10}, true},  {{20, 0}, true},    {{20, 20}, true}, {{0, 0}, true},
      {{40, 20}, true},   {{std::nextafter(40.0f, 41.0f), 10}, false}, {{20, std::nextafter(0.0f, -1.0f)}, false},
      {{std::nextafter(0.0f, -1.0f), 0}, false}, {{60, 10}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RectangleContainsScreenPoint(&flat, c.point, nullptr), c.inside) << c.point.x << " " << c.point.y;
  EXPECT_FALSE(RectangleContainsScreenPoint(nullptr, Vector2f(0, 0), nullptr));

  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-120.0f, 120.0f), unit(0.0f, 1.0f);
  std::string input = Pose("root", canvasRect);
  std::vector<bool> ours;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "t" + std::to_string(i);
    RectTransform& r = Child(canvasRect, name.c_str(), Vector2f(coordinate(random) * 0.3f, coordinate(random) * 0.3f),
                             Vector2f(30 + 80 * unit(random), 30 + 80 * unit(random)), Vector2f(unit(random), unit(random)),
                             3.0f * unit(random), Vector3f(0.5f + unit(random), 0.5f + unit(random), 1));
    input += Pose(name.c_str(), r);
    for (int k = 0; k < 40; ++k) {
      const Vector2f p(coordinate(random), coordinate(random));
      std::ostringstream line;
      line.precision(9);
      line << "hit root," << name << " " << RectWords(r) << " " << p.x << " " << p.y << "\n";
      input += line.str();
      ours.push_back(RectangleContainsScreenPoint(&r, p, nullptr));
    }
  }
  const std::vector<std::string> lines = RunModel(input);
  ASSERT_EQ(lines.size(), ours.size());
  int insides = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    const std::vector<double> model = Numbers(lines[i]);
    // The second number is the margin again; where it is this small, float and double may
    // disagree, so the point is skipped.
    if (model[1] < 1e-3) continue;
    insides += model[0] == 1;
    // The index leads back to the case: 40 points per rectangle, so 85 is point 5 of t2.
    EXPECT_EQ(ours[i], model[0] == 1) << i;
  }
  EXPECT_GT(insides, 10) << "the table should put points inside as well";
}

// With a camera the point's ray meets the rectangle's two triangles, as numpy's solve finds it.
TEST_F(RectUtility, ScreenPointsThroughACameraMatchTheNumpyModel) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  GameObject* eye = CreateGameObjectWithHideFlags("eye", true, 0, "Transform", "Camera", nullptr);
  // Made without Make because it needs a plain Transform, so it has to be listed by hand for
  // TearDown to destroy it.
  m_Objects.push_back(eye);
  Camera& camera = *eye->QueryComponent<Camera>();
  camera.SetFov(60.0f);
  // From 200 units away a 60 degree view is about 231 units high at the canvas, so rectangles of
  // 40 to 120 units leave room for both hits and misses.
  eye->GetTransform()->SetPosition(Vector3f(0, 0, -200));
  Canvas& canvas = MakeCanvas(Canvas::kWorldSpace, 1.0f);
  RectTransform& canvasRect = Rect(canvas.GetGameObject());
  canvasRect.SetPosition(Vector3f(0, 0, 0));
  std::mt19937 random(11);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::string input = Pose("root", canvasRect);
  std::vector<bool> ours;
  for (int i = 0; i < 4; ++i) {
    const std::string name = "w" + std::to_string(i);
    RectTransform& r = Child(canvasRect, name.c_str(), Vector2f(40 * unit(random) - 20, 40 * unit(random) - 20),
                             Vector2f(40 + 80 * unit(random), 40 + 80 * unit(random)), Vector2f(unit(random), unit(random)));
    const float tilt = unit(random) - 0.5f;
    // Replaces the rotation set by Child with a tilt out of the canvas plane. The axis (0.6, 0.8,
    // 0) has length 1, as 0.36 + 0.64 = 1, which keeps the quaternion normalised.
    r.SetLocalRotation(Quaternionf(std::sin(tilt / 2) * 0.6f, std::sin(tilt / 2) * 0.8f, 0.0f, std::cos(tilt / 2)));
    input += Pose(name.c_str(), r);
    for (int k = 0; k < 40; ++k) {
      const Vector2f p(800 * unit(random), 600 * unit(random));
      // The model receives the camera's own ray, so this test compares the meeting of ray and
      // rectangle, not the projection that produced the ray.
      const Ray ray = camera.ScreenPointToRay(p);
      std::ostringstream line;
      line.precision(9);
      line << "ray root," << name << " " << RectWords(r) << " " << ray.m_Origin.x << " " << ray.m_Origin.y << " "
           << ray.m_Origin.z << " " << ray.m_Direction.x << " " << ray.m_Direction.y << " " << ray.m_Direction.z << "\n";
      input += line.str();
      ours.push_back(RectangleContainsScreenPoint(&r, p, &camera));
    }
  }
  const std::vector<std::string> lines = RunModel(input);
  ASSERT_EQ(lines.size(), ours.size());
  int hits = 0, compared = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    const std::vector<double> model = Numbers(lines[i]);
    if (model[1] < 1e-4) continue;
    ++compared;
    hits += model[0] == 1;
    EXPECT_EQ(ours[i], model[0] == 1) << i;
  }
  EXPECT_GT(hits, 5);
  // compared leaves out the skipped points, so the difference counts real misses; an answer that
  // is the same for every point cannot pass.
  EXPECT_GT(compared - hits, 5);
}

}  // namespace
