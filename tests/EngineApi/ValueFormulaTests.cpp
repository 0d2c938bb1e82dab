// The value types' formulas, run through their managed code over tables of cases (the edge cases of
// each type and a spread of ordinary values), against a float32 numpy model written apart from them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Foundation/Math/RotationOrder.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/ScreenManager.h"
#include "vm/Object.h"

using namespace engine_api_test;

namespace {

// NaN makes ordered comparisons false, so the cases that carry it show which branch a clamp, a
// minimum or an equality falls into when its test fails.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// One line per case: the operation, its inputs and the managed results, as the model reads them.
class CaseLog {
 public:
  CaseLog& Op(const char* name) {
    m_Text += name;
    return *this;
  }
  // The float is written as its bit pattern in eight hex digits, so nothing is lost to decimal
  // rounding: 1.0f becomes " f:3f800000", and -0.0f, the infinities and NaN keep distinct texts.
  // The eleven characters and the terminator fit the sixteen-byte buffer.
  CaseLog& F(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), " f:%08x", bits);
    m_Text += buffer;
    return *this;
  }
  // Reads n floats from consecutive memory. Callers pass the address of a value type's first
  // member, such as &a.x with 3 or &b.m_Center.x with 6, so the members must be plain floats laid
  // out without gaps and in the order in which the case lists them.
  CaseLog& Fs(const float* f, int n) {
    for (int i = 0; i < n; ++i) F(f[i]);
    return *this;
  }
  // The parameter is 64 bits wide so that int32, uint32 and managed long values arrive unchanged.
  // An unsigned word of 0xFFFFFFFF is written as 4294967295, not as -1.
  CaseLog& I(int64_t i) {
    m_Text += " i:" + std::to_string(i);
    return *this;
  }
  // The text is appended as it is, with no quoting, so a space or a line break inside it would
  // read as the start of another field or case.
  CaseLog& S(const std::string& text) {
    m_Text += " s:" + text;
    return *this;
  }
  CaseLog& B(bool b) {
    m_Text += b ? " b:1" : " b:0";
    return *this;
  }
  // Separates what went into the call from what came out of it. Values logged before it are inputs
  // and values logged after it are results.
  CaseLog& Arrow() {
    m_Text += " |";
    return *this;
  }
  // Returns nothing, so it closes the chain. A case may be built over several statements, as the
  // longer ones are, but the next Op must wait for this newline or two cases run together.
  void End() { m_Text += "\n"; }
  const std::string& Text() const { return m_Text; }

 private:
  std::string m_Text;
};

// A fixed spread of floats: small, large, negative, fractional, halves.
std::vector<float> Spread(int count, float scale) {
  std::vector<float> values;
  uint32_t state = 12345u;
  for (int i = 0; i < count; ++i) {
    // The unsigned arithmetic wraps modulo 2^32 by definition. The first step turns 12345 into
    // 87628868.
    state = state * 1664525u + 1013904223u;
    // The top 24 bits convert to a float exactly and give a fraction from 0 up to but not
    // including 1, which is then mapped to the range from -scale to just under scale. The first
    // state, 87628868, gives 342300 / 16777216, about 0.0204, and so about -0.959 times the scale.
    values.push_back((static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f) * scale);
  }
  return values;
}

// Runs the model over the log; its output lists the cases that differ.
std::string RunModel(const std::string& log) {
  // mkstemp replaces the X characters in place, so the path has to be a writable array, not a
  // pointer to a literal. The unique name keeps test processes that run side by side from sharing
  // a log.
  char path[] = "/tmp/engine_api_cases_XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  FILE* file = fdopen(fd, "w");
  std::fwrite(log.data(), 1, log.size(), file);
  // Closing flushes the buffered log to disk and closes the descriptor as well. It has to come
  // before the model is started, or the model could read a shortened file.
  std::fclose(file);
  // The -B option keeps Python from writing bytecode cache files beside the model.
  const std::string command = std::string(build_paths::kPython) + " -B '" + build_paths::kValueModel + "' " + path + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
  // The pipe has been read to its end by now, so the model cannot be stuck writing into a full
  // pipe while this waits for it to exit. The log is removed only after that wait, when the model
  // has finished reading it.
  const int status = pclose(pipe);
  std::remove(path);
  // A model that exits with an error and prints nothing would otherwise return an empty text,
  // which the tests take for agreement.
  if (status != 0 && output.empty()) output = "the model failed with status " + std::to_string(status);
  return output;
}

OrvexEngine_Vector3_t V3(float x, float y, float z) { return {x, y, z}; }

// SetUp runs before each test, so a test can be run alone or in another order and still find
// EnsureStarted called.
class ValueFormulaTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureStarted(); }
};

// Takes 26 vectors, 14 chosen and 12 from the spread, and pairs each with each, itself included.
// That covers both argument orders and the case of equal arguments, and it makes 676 pairs with 24
// logged cases apiece.
TEST_F(ValueFormulaTest, VectorsAgreeWithTheModel) {
  CaseLog log;
  // The small lengths 9e-6, 1e-5 and 2e-5 lie close together on purpose, so a cut-off near 1e-5
  // separates them. The components of 1e20 are finite, but their squares, 1e40, exceed the float
  // range, so a squared length becomes infinite.
  std::vector<OrvexEngine_Vector3_t> vectors = {
      V3(1e-6f, 0, 0), V3(2e-5f, 0, 0), V3(0, 0, 0), V3(0, 0, 1e-5f), V3(0, 0, 9e-6f), V3(1, 0, 0), V3(-1, 0, 0),
      V3(3, 4, 0), V3(kNaN, 1, 2), V3(1, kNaN, 2), V3(kInf, 0, 0), V3(1e20f, 1e20f, 1e20f), V3(-0.0f, 0, 0), V3(0.1f, 0.2f, 0.3f)};
  const std::vector<float> spread = Spread(36, 10.0f);
  for (size_t i = 0; i + 2 < spread.size(); i += 3) vectors.push_back(V3(spread[i], spread[i + 1], spread[i + 2]));
  // Factors below 0, at both ends, inside, above 1 and NaN show whether and how an interpolation
  // clamps its factor.
  const float ts[] = {-1.0f, 0.0f, 0.25f, 1.0f, 1.5f, kNaN};
  for (const OrvexEngine_Vector3_t& a : vectors) {
    // Static managed methods take nullptr where an instance method takes its object, and the last
    // argument of both kinds is the MethodInfo pointer, passed as null throughout.
    const OrvexEngine_Vector3_t n = OrvexEngine_Vector3_Normalize_Static(nullptr, a, nullptr);
    log.Op("v3.normalize").Fs(&a.x, 3).Arrow().Fs(&n.x, 3).End();
    const OrvexEngine_Vector2_t a2{a.x, a.y};
    const OrvexEngine_Vector2_t n2 = OrvexEngine_Vector2_get_normalized(const_cast<OrvexEngine_Vector2_t*>(&a2), nullptr);
    log.Op("v2.normalize").Fs(&a2.x, 2).Arrow().Fs(&n2.x, 2).End();
    for (const OrvexEngine_Vector3_t& b : vectors) {
      log.Op("v3.eq").Fs(&a.x, 3).Fs(&b.x, 3).Arrow().B(OrvexEngine_Vector3_op_Equality(nullptr, a, b, nullptr)).End();
      log.Op("v3.ne").Fs(&a.x, 3).Fs(&b.x, 3).Arrow().B(OrvexEngine_Vector3_op_Inequality(nullptr, a, b, nullptr)).End();
      log.Op("v3.angle").Fs(&a.x, 3).Fs(&b.x, 3).Arrow().F(OrvexEngine_Vector3_Angle(nullptr, a, b, nullptr)).End();
      log.Op("v3.distance").Fs(&a.x, 3).Fs(&b.x, 3).Arrow().F(OrvexEngine_Vector3_Distance(nullptr, a, b, nullptr)).End();
      const OrvexEngine_Vector2_t b2{b.x, b.y};
      log.Op("v2.eq").Fs(&a2.x, 2).Fs(&b2.x, 2).Arrow().B(OrvexEngine_Vector2_op_Equality(nullptr, a2, b2, nullptr)).End();
      log.Op("v2.angle").Fs(&a2.x, 2).Fs(&b2.x, 2).Arrow().F(OrvexEngine_Vector2_Angle(nullptr, a2, b2, nullptr)).End();
      // The fourth component is built differently on the two sides, so it can decide the result
      // alone. When a and b are both (3, 4, 0), the first three components match but w is -1 on
      // one side and 4 on the other.
      const OrvexEngine_Vector4_t a4{a.x, a.y, a.z, a.x - a.y}, b4{b.x, b.y, b.z, b.y};
      log.Op("v4.eq").Fs(&a4.x, 4).Fs(&b4.x, 4).Arrow().B(OrvexEngine_Vector4_op_Equality(nullptr, a4, b4, nullptr)).End();
      for (float t : ts) {
        const OrvexEngine_Vector3_t l = OrvexEngine_Vector3_Lerp(nullptr, a, b, t, nullptr);
        log.Op("v3.lerp").Fs(&a.x, 3).Fs(&b.x, 3).F(t).Arrow().Fs(&l.x, 3).End();
        const OrvexEngine_Vector2_t l2 = OrvexEngine_Vector2_Lerp(nullptr, a2, b2, t, nullptr);
        log.Op("v2.lerp").Fs(&a2.x, 2).Fs(&b2.x, 2).F(t).Arrow().Fs(&l2.x, 2).End();
      }
      // The measured distance serves as one of the step lengths below, which puts a case exactly
      // where the step reaches the target. The other steps stay put, fall short, go past or are
      // negative.
      const float distance = OrvexEngine_Vector3_Distance(nullptr, a, b, nullptr);
      for (float d : {0.0f, 0.5f, distance, -1.0f, 100.0f}) {
        const OrvexEngine_Vector3_t m = OrvexEngine_Vector3_MoveTowards(nullptr, a, b, d, nullptr);
        log.Op("v3.movetowards").Fs(&a.x, 3).Fs(&b.x, 3).F(d).Arrow().Fs(&m.x, 3).End();
      }
    }
  }
  const std::string differences = RunModel(log.Text());
  EXPECT_EQ("", differences);
}

// The quaternions drawn from the spread are not normalised, and one is all zeros, so the formulas
// are compared on non-unit input as well. The pair (0, 0, 0, 1) and (0, 0, 0, -1) stands for the
// same rotation with a dot product of -1.
TEST_F(ValueFormulaTest, QuaternionsAndMatricesAgreeWithTheModel) {
  CaseLog log;
  std::vector<OrvexEngine_Quaternion_t> quaternions = {{0, 0, 0, 1}, {0, 0, 0, -1}, {1, 2, 3, 4}, {0.5f, 0.5f, 0.5f, 0.5f},
                                                       {0, 0.70710677f, 0, 0.70710677f}, {kNaN, 0, 0, 1}, {0, 0, 0, 0}};
  const std::vector<float> spread = Spread(40, 1.0f);
  for (size_t i = 0; i + 3 < spread.size(); i += 4) quaternions.push_back({spread[i], spread[i + 1], spread[i + 2], spread[i + 3]});
  const OrvexEngine_Vector3_t points[] = {V3(0, 0, 0), V3(1, 2, 3), V3(-5, 0.5f, 1e6f), V3(kNaN, 0, 1)};
  for (const OrvexEngine_Quaternion_t& a : quaternions) {
    for (const OrvexEngine_Vector3_t& p : points) {
      const OrvexEngine_Vector3_t r = OrvexEngine_Quaternion_op_Multiply_Point(nullptr, a, p, nullptr);
      log.Op("q.rotate").Fs(&a.x, 4).Fs(&p.x, 3).Arrow().Fs(&r.x, 3).End();
    }
    for (const OrvexEngine_Quaternion_t& b : quaternions) {
      const OrvexEngine_Quaternion_t m = OrvexEngine_Quaternion_op_Multiply(nullptr, a, b, nullptr);
      log.Op("q.mul").Fs(&a.x, 4).Fs(&b.x, 4).Arrow().Fs(&m.x, 4).End();
      log.Op("q.angle").Fs(&a.x, 4).Fs(&b.x, 4).Arrow().F(OrvexEngine_Quaternion_Angle(nullptr, a, b, nullptr)).End();
      log.Op("q.ne").Fs(&a.x, 4).Fs(&b.x, 4).Arrow().B(OrvexEngine_Quaternion_op_Inequality(nullptr, a, b, nullptr)).End();
    }
  }
  // Unit rotations whose dot product is 0.9999995 and 0.99999: only the second is !=.
  for (float angleHalf : {std::acos(0.9999995f), std::acos(0.99999f)}) {
    // The second quaternion turns about y by twice angleHalf. Its dot product with the identity is
    // just its w, cos(angleHalf), which is how the acos above sets the dot product.
    const OrvexEngine_Quaternion_t a{0, 0, 0, 1}, b{0, std::sin(angleHalf), 0, std::cos(angleHalf)};
    log.Op("q.ne").Fs(&a.x, 4).Fs(&b.x, 4).Arrow().B(OrvexEngine_Quaternion_op_Inequality(nullptr, a, b, nullptr)).End();
  }

  std::vector<OrvexEngine_Matrix4x4_t> matrices;
  matrices.push_back(OrvexEngine_Matrix4x4_get_identity(nullptr, nullptr));
  OrvexEngine_Matrix4x4_t halving = OrvexEngine_Matrix4x4_get_identity(nullptr, nullptr);
  // With 2 in the last corner, a transformed point has w = 2. Dividing by w turns (1, 2, 3) into
  // (0.5, 1, 1.5), so this matrix tells a multiplication that divides from one that leaves the
  // last row out.
  halving.m33 = 2.0f;
  matrices.push_back(halving);
  // The zero matrix gives w = 0 for every finite point, the case in which a division by w has no
  // finite result.
  matrices.push_back(OrvexEngine_Matrix4x4_t{});
  const std::vector<float> elements = Spread(48, 3.0f);
  for (int m = 0; m < 3; ++m) {
    OrvexEngine_Matrix4x4_t matrix;
    // Sixteen floats are copied straight into the matrix in member order. The 48 elements make
    // exactly three matrices, starting at 0, 16 and 32.
    std::memcpy(&matrix, &elements[16 * m], sizeof(matrix));
    matrices.push_back(matrix);
  }
  for (OrvexEngine_Matrix4x4_t& a : matrices) {
    for (const OrvexEngine_Vector3_t& p : points) {
      const OrvexEngine_Vector3_t r = OrvexEngine_Matrix4x4_MultiplyPoint(&a, p, nullptr);
      log.Op("m.mulpoint").Fs(&a.m00, 16).Fs(&p.x, 3).Arrow().Fs(&r.x, 3).End();
      const OrvexEngine_Vector3_t r3 = OrvexEngine_Matrix4x4_MultiplyPoint3x4(&a, p, nullptr);
      log.Op("m.mulpoint3x4").Fs(&a.m00, 16).Fs(&p.x, 3).Arrow().Fs(&r3.x, 3).End();
    }
    for (OrvexEngine_Matrix4x4_t& b : matrices) {
      const OrvexEngine_Matrix4x4_t r = OrvexEngine_Matrix4x4_op_Multiply(nullptr, a, b, nullptr);
      log.Op("m.mul").Fs(&a.m00, 16).Fs(&b.m00, 16).Arrow().Fs(&r.m00, 16).End();
    }
  }
  EXPECT_EQ("", RunModel(log.Text()));
}

TEST_F(ValueFormulaTest, ScalarMathAgreesWithTheModel) {
  CaseLog log;
  // The values near a half test rounding: in float32, 0.49999997f + 0.5f rounds up to 1, so a
  // floor of that sum gives 1 where the nearest integer is 0. 2147483520 is the largest float that
  // fits an int32 and 2147483648 the first that does not. -2147483648 still fits, and -2147483904
  // is the next float below it. The literal 8388609.5f is itself stored as 8388610, since floats
  // of that size are whole numbers.
  std::vector<float> values = {0.5f,  1.5f,  2.5f,  3.5f,  -0.5f, -1.5f, -2.5f, 0.49999997f, -0.0f, 0.0f,   1e10f, -1e10f,
                               kNaN,  kInf,  -kInf, 2147483520.0f, 2147483648.0f, -2147483648.0f, -2147483904.0f, 8388609.5f,
                               1.0f, 1.000001f, 1.00001f, 5e-38f, 1e-37f, 10.0f, 350.0f, 180.0f, 540.0f, -1.0f, 360.0f, 5.0f, 7.0f};
  for (float v : Spread(30, 1000.0f)) values.push_back(v);
  for (float v : values) {
    log.Op("mathf.round").F(v).Arrow().F(OrvexEngine_Mathf_Round(nullptr, v, nullptr)).End();
    log.Op("mathf.roundtoint").F(v).Arrow().I(OrvexEngine_Mathf_RoundToInt(nullptr, v, nullptr)).End();
    log.Op("mathf.ceiltoint").F(v).Arrow().I(OrvexEngine_Mathf_CeilToInt(nullptr, v, nullptr)).End();
    log.Op("mathf.floortoint").F(v).Arrow().I(OrvexEngine_Mathf_FloorToInt(nullptr, v, nullptr)).End();
    log.Op("mathf.clamp01").F(v).Arrow().F(OrvexEngine_Mathf_Clamp01(nullptr, v, nullptr)).End();
    log.Op("mathf.sign").F(v).Arrow().F(OrvexEngine_Mathf_Sign(nullptr, v, nullptr)).End();
    log.Op("mathf.sin").F(v).Arrow().F(OrvexEngine_Mathf_Sin(nullptr, v, nullptr)).End();
  }
  // The angle pairs sit around the wrap: 10 and 350 are 340 apart as numbers but 20 apart on the
  // circle, 180 is the half turn where the sign is decided, and 540 is a turn and a half. Pairs
  // such as (5, 5) and (0, 0) give an empty range or a zero length.
  const float pairs[][2] = {{1, 1.000001f}, {1, 1.00001f}, {0, 5e-38f}, {0, 1e-37f}, {10, 350}, {0, 180}, {0, 540}, {-1, 360},
                            {5, 5},         {kNaN, 1},     {2, 8},      {8, 2},      {0, 0},    {-0.0f, 0}, {1e30f, 1e30f}};
  for (const auto& p : pairs) {
    log.Op("mathf.approximately").F(p[0]).F(p[1]).Arrow().B(OrvexEngine_Mathf_Approximately(nullptr, p[0], p[1], nullptr)).End();
    log.Op("mathf.deltaangle").F(p[0]).F(p[1]).Arrow().F(OrvexEngine_Mathf_DeltaAngle(nullptr, p[0], p[1], nullptr)).End();
    log.Op("mathf.repeat").F(p[0]).F(p[1]).Arrow().F(OrvexEngine_Mathf_Repeat(nullptr, p[0], p[1], nullptr)).End();
    // The same pair goes in the other way round, so both numbers serve as the value and as the
    // length. This is where zero, as the first number of several pairs, becomes the length.
    log.Op("mathf.repeat").F(p[1]).F(p[0]).Arrow().F(OrvexEngine_Mathf_Repeat(nullptr, p[1], p[0], nullptr)).End();
    log.Op("mathf.log").F(p[0]).F(p[1]).Arrow().F(OrvexEngine_Mathf_Log(nullptr, p[0], p[1], nullptr)).End();
    log.Op("mathf.atan2").F(p[0]).F(p[1]).Arrow().F(OrvexEngine_Mathf_Atan2(nullptr, p[0], p[1], nullptr)).End();
    // For the pair (2, 8) the value 7 is inside the range, at 5/6, 2 is its lower end, and -1 and
    // 0.5 are below it. The pair (8, 2) runs the range backwards, where 7 is at 1/6.
    for (float t : {7.0f, -1.0f, 0.5f, 2.0f}) {
      log.Op("mathf.inverselerp").F(p[0]).F(p[1]).F(t).Arrow().F(OrvexEngine_Mathf_InverseLerp(nullptr, p[0], p[1], t, nullptr)).End();
      log.Op("mathf.lerp").F(p[0]).F(p[1]).F(t).Arrow().F(OrvexEngine_Mathf_Lerp(nullptr, p[0], p[1], t, nullptr)).End();
    }
  }
  // A row holds the current value, the target, the starting velocity, the smoothing time, the
  // maximum speed and the time step. The rows include a zero time step, a zero smoothing time, a
  // start that is already at the target and finite speed limits.
  const float damps[][6] = {{0, 10, 0, 0.3f, kInf, 0.02f}, {0, 10, 0, 0.3f, kInf, 0}, {5, 5, 0, 0.3f, kInf, 0.02f},
                            {0, 10, 3, 0, 2, 0.1f},       {10, 0, -1, 1, 5, 0.5f},  {0, 10, 0, 0.3f, 1, 0.02f},
                            {3, -4, 100, 0.05f, kInf, 1}};
  for (const auto& d : damps) {
    // The call updates the velocity through the pointer, so it works on a copy. The row then still
    // holds the starting velocity when it is logged as input, and the new velocity is logged with
    // the results.
    float velocity = d[2];
    const float output = OrvexEngine_Mathf_SmoothDamp(nullptr, d[0], d[1], &velocity, d[3], d[4], d[5], nullptr);
    log.Op("mathf.smoothdamp").Fs(d, 6).Arrow().F(output).F(velocity).End();
  }
  // 64 is already a power of two and 65 is just past one. From (1 << 30) + 1 upwards the next
  // power is 2^31, which an int32 cannot hold, and zero and the negatives have no power of two at
  // or just below them.
  for (int v : {0, 1, 2, 3, 5, 64, 65, -5, (1 << 30) + 1, 1 << 30, INT32_MAX, INT32_MIN})
    log.Op("mathf.nextpoweroftwo").I(v).Arrow().I(OrvexEngine_Mathf_NextPowerOfTwo(nullptr, v, nullptr)).End();
  EXPECT_EQ("", RunModel(log.Text()));
}

TEST_F(ValueFormulaTest, ColoursRectanglesAndPlanesAgreeWithTheModel) {
  CaseLog log;
  // The components 1.5, -1 and NaN lie outside what a byte can hold. 0.999 * 255 is 254.745, so
  // rounding and truncation give different bytes, while 0.5019608, 0.92156863 and 0.015686275 are
  // 128/255, 235/255 and 4/255. The colours with red 0.5 and 0.500001 are a near miss for
  // equality.
  const OrvexEngine_Color_t colours[] = {{0.5f, 0.25f, 1.5f, -1}, {kNaN, 0, 1, 1}, {1, 0.5019608f, 0, 1},
                                         {0.5f, 0.5f, 0.5f, 1},    {0.500001f, 0.5f, 0.5f, 1}, {1, 0.92156863f, 0.015686275f, 1},
                                         {0.999f, 0.998f, 0.001f, 0.0039f}};
  for (const OrvexEngine_Color_t& a : colours) {
    const OrvexEngine_Color32_t c32 = OrvexEngine_Color32_op_Implicit(nullptr, a, nullptr);
    log.Op("color32.from").Fs(&a.r, 4).Arrow().I(c32.r).I(c32.g).I(c32.b).I(c32.a).End();
    for (const OrvexEngine_Color_t& b : colours) {
      log.Op("color.eq").Fs(&a.r, 4).Fs(&b.r, 4).Arrow().B(OrvexEngine_Color_op_Equality(nullptr, a, b, nullptr)).End();
      for (float t : {2.0f, -1.0f, 0.3f}) {
        const OrvexEngine_Color_t l = OrvexEngine_Color_Lerp(nullptr, a, b, t, nullptr);
        log.Op("color.lerp").Fs(&a.r, 4).Fs(&b.r, 4).F(t).Arrow().Fs(&l.r, 4).End();
      }
    }
  }
  for (const OrvexEngine_Color32_t& c : {OrvexEngine_Color32_t{255, 128, 0, 255}, OrvexEngine_Color32_t{1, 2, 254, 127}}) {
    const OrvexEngine_Color_t f = OrvexEngine_Color32_op_Implicit_ToColor(nullptr, c, nullptr);
    log.Op("color32.to").I(c.r).I(c.g).I(c.b).I(c.a).Arrow().Fs(&f.r, 4).End();
  }

  // A rectangle is x, y, width and height, and two of these have negative sizes. The second covers
  // the same x span, 0 to 10, as the first but from the other side, and (1, 0, 1, 1) touches (0,
  // 0, 1, 1) only along x = 1.
  const OrvexEngine_Rect_t rects[] = {{0, 0, 10, 10}, {10, 0, -10, 10}, {2, 2, 1, 1}, {1, 0, 1, 1}, {0, 0, 1, 1}, {kNaN, 0, 1, 1},
                                      {-5, -5, 3, -2}};
  // The points (10, 5) and (5, 10) lie on the far edges of the first rectangle and (9.999, 5) just
  // inside. (-4, -6) lies within the span of the last rectangle, which runs downwards from y = -5
  // to -7.
  const float points[][2] = {{0, 0}, {9.999f, 5}, {10, 5}, {5, 10}, {2.5f, 2.5f}, {-4, -6}, {1, 0}};
  for (const OrvexEngine_Rect_t& r : rects) {
    for (const auto& p : points) {
      const OrvexEngine_Vector2_t point{p[0], p[1]};
      log.Op("rect.contains").Fs(&r.m_XMin, 4).Fs(p, 2).Arrow().B(OrvexEngine_Rect_Contains(const_cast<OrvexEngine_Rect_t*>(&r), point, nullptr)).End();
    }
    for (const OrvexEngine_Rect_t& o : rects)
      for (bool inverse : {false, true})
        log.Op("rect.overlaps").Fs(&r.m_XMin, 4).Fs(&o.m_XMin, 4).B(inverse).Arrow()
            .B(OrvexEngine_Rect_Overlaps_AllowInverse(const_cast<OrvexEngine_Rect_t*>(&r), o, inverse, nullptr)).End();
  }

  // A row is a normal and then a point on the plane. One normal has length 2, one is diagonal and
  // one is zero. The log holds these raw numbers, not the constructed plane, so the constructor's
  // own work is compared too.
  const float planes[][6] = {{0, 2, 0, 0, 1, 0}, {0, 1, 0, 0, 0, 0}, {1, 1, 0, 3, 0, 0}, {0, 0, 0, 1, 1, 1}};
  // Against the first plane, which faces up at y = 1, the ray from (0, 5, 0) downwards meets it
  // after 4, the one along x runs parallel to it, and the one from (0, -5, 0) downwards has it 6
  // behind its origin. The last ray has no direction.
  const float rays[][6] = {{0, 5, 0, 0, -1, 0}, {0, 5, 0, 1, 0, 0}, {0, -5, 0, 0, -1, 0}, {1, 1, 1, 0.3f, -2, 0.1f}, {0, 0, 0, 0, 0, 0}};
  for (const auto& p : planes) {
    OrvexEngine_Plane_t plane;
    OrvexEngine_Plane_ctor(&plane, V3(p[0], p[1], p[2]), V3(p[3], p[4], p[5]), nullptr);
    for (const auto& r : rays) {
      OrvexEngine_Ray_t ray;
      OrvexEngine_Ray_ctor(&ray, V3(r[0], r[1], r[2]), V3(r[3], r[4], r[5]), nullptr);
      // The start value makes an untouched output visible: the distance is logged on a miss as
      // well, and a call that left it alone would show -123.
      float enter = -123.0f;
      const bool hit = OrvexEngine_Plane_Raycast(&plane, ray, &enter, nullptr);
      log.Op("plane.raycast").Fs(p, 6).Fs(r, 6).Arrow().B(hit).F(enter).End();
    }
  }
  EXPECT_EQ("", RunModel(log.Text()));
}

// The hash text is the engine's: the words' bytes in memory order; a class-library generator of a seed
// gives the same longs as the model's generator of that seed, one after the other.
TEST_F(ValueFormulaTest, HashTextsAndRandomLongsAgreeWithTheModel) {
  CaseLog log;
  // The bytes of 0x01234567 all differ, so the byte order shows in the text: on a little-endian
  // machine its bytes in memory are 67 45 23 01.
  const uint32_t hashes[][4] = {{1, 0, 0, 0},          {0x01234567u, 0, 0, 0}, {0xFFFFFFFFu, 0x80000000u, 7, 0x00FF00FFu},
                                {0, 0, 0, 0},          {0xDEADBEEFu, 0xCAFEBABEu, 0x0BADF00Du, 0x12345678u}};
  for (const auto& h : hashes) {
    OrvexEngine_Hash128_t hash;
    OrvexEngine_Hash128_ctor(&hash, h[0], h[1], h[2], h[3], nullptr);
    TravikString* text = OrvexEngine_Hash128_ToString(&hash, nullptr);
    log.Op("hash128.text").I(h[0]).I(h[1]).I(h[2]).I(h[3]).Arrow().S(ScriptingStringToStdString(text).c_str()).End();
  }
  for (int32_t seed : {0, 1, 42, 12345, -7, 2000000}) {
    auto* random = reinterpret_cast<System_Random_o*>(travik::vm::Object::New(Class("System", "Random")));
    // The constructor is called by hand on the object that New returned, and it must come before
    // the first draw, since it sets the state that the draws depend on.
    System_Random_ctor(random, seed, nullptr);
    // One generator serves the four draws and moves on with each, so the seed and the index
    // together identify a value. Creating it anew inside this loop would repeat the first draw.
    for (int index = 0; index < 4; ++index) {
      const int64_t value = OrvexEngine_Mathf_RandomToLong(nullptr, random, nullptr);
      EXPECT_GE(value, 0);
      log.Op("mathf.randomtolong").I(seed).I(index).Arrow().I(value).End();
    }
  }
  EXPECT_EQ("", RunModel(log.Text()));
  EXPECT_EQ("System.NullReferenceException", Raised([] { OrvexEngine_Mathf_RandomToLong(nullptr, nullptr, nullptr); }));
  auto* random = reinterpret_cast<System_Random_o*>(travik::vm::Object::New(Class("System", "Random")));
  System_Random_ctor(random, 1, nullptr);
  // Searching backwards from position 0 can match only at the start of the text, so this is a
  // prefix test. It accepts further text after the exception's name, unlike the exact comparison
  // above.
  EXPECT_EQ(0u, Raised([&] { System_Random_NextBytes(random, nullptr, nullptr); }).rfind("System.ArgumentNullException", 0));
}

// Seeds of large magnitude start the generator's table with a negative entry, whose differences with the
// others wrap at 32 bits: the draws of every seed's magnitude are still the model's.
TEST_F(ValueFormulaTest, RandomDrawsOfSeedsOfEveryMagnitudeAgreeWithTheModel) {
  CaseLog log;
  // INT32_MIN has no positive counterpart in 32 bits, so taking its magnitude is a case of its
  // own. INT32_MAX and -INT32_MAX share one magnitude, and 0 and 99 are ordinary small seeds for
  // contrast.
  for (int32_t seed : {INT32_MAX, INT32_MIN, -INT32_MAX, 2147483000, 1985680250, 161803399, 161803398, 0, 99}) {
    auto* random = reinterpret_cast<System_Random_o*>(travik::vm::Object::New(Class("System", "Random")));
    System_Random_ctor(random, seed, nullptr);
    constexpr int kDraws = 200;
    // A case is one long line: the seed and the number of draws, then the draws in order. The
    // generator's state carries through them, so a slip in the seeding or in one step can also
    // show in later numbers.
    log.Op("random.next").I(seed).I(kDraws).Arrow();
    for (int i = 0; i < kDraws; ++i) log.I(System_Random_Next(random, nullptr));
    log.End();
  }
  EXPECT_EQ("", RunModel(log.Text()));
}

// Rect geometry over a live rect transform: every result goes through the engine's stores and reads.
TEST_F(ValueFormulaTest, RectGeometryAgreesWithTheModel) {
  ScopedScriptingManager scripting;
  GameObject* object = CreateGameObjectWithHideFlags("rect", false, 0, "RectTransform", nullptr);
  object->Activate();
  auto* rect = reinterpret_cast<OrvexEngine_RectTransform_o*>(GetScriptingWrapperForObject(object->GetTransform()));
  GameObject* parentObject = CreateGameObjectWithHideFlags("parent", false, 0, "RectTransform", nullptr);
  parentObject->Activate();
  auto* parent = reinterpret_cast<OrvexEngine_RectTransform_o*>(GetScriptingWrapperForObject(parentObject->GetTransform()));
  object->GetTransform()->SetParent(parentObject->GetTransform(), false);
  using V2 = OrvexEngine_Vector2_t;
  const std::vector<float> spread = Spread(120, 50.0f);
  const V2 pivots[] = {{0.5f, 0.5f}, {0, 1}, {0.25f, 0.75f}, {-0.5f, 1.5f}, {0.1f, 0.3f}};
  CaseLog log;
  size_t k = 0;
  // Hands out the spread's values in turn and starts again after 120. A round takes 18 of them, so
  // the 30 rounds go through the list four and a half times. Braced initialisers are evaluated
  // from left to right, so x gets the earlier value and y the later.
  auto next = [&] { return spread[k++ % spread.size()]; };
  for (const V2& pivot : pivots) {
    for (int round = 0; round < 6; ++round) {
      const V2 anchored{next(), next()}, size{std::fabs(next()), std::fabs(next())}, value{next(), next()};
      // The minimum stays below the maximum on both axes in all six rounds: x runs from at most
      // 0.083 to 0.9, and y from 0.2 to between 0.3 and 0.8. The anchors are therefore apart, and
      // the rectangle's size depends on the parent's.
      const V2 anchorMin{0.1f * round / 6, 0.2f}, anchorMax{0.9f, 0.3f + 0.1f * round};
      OrvexEngine_RectTransform_set_sizeDelta(parent, V2{std::fabs(next()) * 4, std::fabs(next()) * 4}, nullptr);
      // Puts the rect transform back to the round's starting state. The setters tried below change
      // it, so without this call each case would start from the previous one's result. It is also
      // why a, s and p, read once, can be logged as the inputs of the later cases.
      auto reset = [&] {
        OrvexEngine_RectTransform_set_anchorMin(rect, anchorMin, nullptr);
        OrvexEngine_RectTransform_set_anchorMax(rect, anchorMax, nullptr);
        OrvexEngine_RectTransform_set_pivot(rect, pivot, nullptr);
        OrvexEngine_RectTransform_set_sizeDelta(rect, size, nullptr);
        OrvexEngine_RectTransform_set_anchoredPosition(rect, anchored, nullptr);
      };
      auto state = [&](V2 (*get)(OrvexEngine_RectTransform_o*, const MethodInfo*)) { return get(rect, nullptr); };
      reset();
      const OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(rect, nullptr);
      // The array has four elements of 12 bytes, three floats each, which is why the corners are
      // logged as 12 floats in a row.
      TravikArray* corners = ScriptingArrayNew(Class("OrvexEngine", "Vector3"), 12, 4);
      OrvexEngine_RectTransform_GetLocalCorners(rect, corners, nullptr);
      log.Op("rt.corners").Fs(&r.m_XMin, 4).Arrow().Fs(static_cast<const float*>(TravikArrayElements(corners)), 12).End();
      const V2 a = state(OrvexEngine_RectTransform_get_anchoredPosition), s = state(OrvexEngine_RectTransform_get_sizeDelta),
               p = state(OrvexEngine_RectTransform_get_pivot);
      const V2 offsetMin = OrvexEngine_RectTransform_get_offsetMin(rect, nullptr), offsetMax = OrvexEngine_RectTransform_get_offsetMax(rect, nullptr);
      log.Op("rt.offsetmin.get").Fs(&a.x, 2).Fs(&s.x, 2).Fs(&p.x, 2).Arrow().Fs(&offsetMin.x, 2).End();
      log.Op("rt.offsetmax.get").Fs(&a.x, 2).Fs(&s.x, 2).Fs(&p.x, 2).Arrow().Fs(&offsetMax.x, 2).End();
      // The second target writes back what the getter returned, the case in which the requested
      // change is zero.
      for (V2 target : {value, offsetMin}) {
        reset();
        OrvexEngine_RectTransform_set_offsetMin(rect, target, nullptr);
        // Moving the lower corner changes the size and the position together. With a pivot x of
        // 0.25, moving it right by 2 takes 2 off the width and adds 1.5 to the anchored position.
        V2 s2 = state(OrvexEngine_RectTransform_get_sizeDelta), a2 = state(OrvexEngine_RectTransform_get_anchoredPosition);
        log.Op("rt.offsetmin.set").Fs(&a.x, 2).Fs(&s.x, 2).Fs(&p.x, 2).Fs(&target.x, 2).Arrow().Fs(&s2.x, 2).Fs(&a2.x, 2).End();
      }
      // For the upper corner the share of the shift is the pivot itself: with a pivot x of 0.25,
      // moving it right by 2 adds 2 to the width and 0.5 to the anchored position.
      for (V2 target : {value, offsetMax}) {
        reset();
        OrvexEngine_RectTransform_set_offsetMax(rect, target, nullptr);
        V2 s2 = state(OrvexEngine_RectTransform_get_sizeDelta), a2 = state(OrvexEngine_RectTransform_get_anchoredPosition);
        log.Op("rt.offsetmax.set").Fs(&a.x, 2).Fs(&s.x, 2).Fs(&p.x, 2).Fs(&target.x, 2).Arrow().Fs(&s2.x, 2).Fs(&a2.x, 2).End();
      }
      for (int edge = 0; edge < 4; ++edge) {
        reset();
        const float inset = next(), length = std::fabs(next());
        // The anchors are logged on both sides of the arrow, because pinning the rectangle to a
        // parent edge can rewrite them as well as the size and position.
        const V2 mn = state(OrvexEngine_RectTransform_get_anchorMin), mx = state(OrvexEngine_RectTransform_get_anchorMax);
        OrvexEngine_RectTransform_SetInsetAndSizeFromParentEdge(rect, edge, inset, length, nullptr);
        const V2 mn2 = state(OrvexEngine_RectTransform_get_anchorMin), mx2 = state(OrvexEngine_RectTransform_get_anchorMax),
                 s2 = state(OrvexEngine_RectTransform_get_sizeDelta), a2 = state(OrvexEngine_RectTransform_get_anchoredPosition);
        log.Op("rt.inset").I(edge).F(inset).F(length).Fs(&mn.x, 2).Fs(&mx.x, 2).Fs(&s.x, 2).Fs(&a.x, 2).Fs(&p.x, 2).Arrow();
        log.Fs(&mn2.x, 2).Fs(&mx2.x, 2).Fs(&s2.x, 2).Fs(&a2.x, 2).End();
      }
      for (int axis = 0; axis < 2; ++axis) {
        reset();
        const float length = std::fabs(next());
        // The parent's size is an input because the anchors already span part of it. With a parent
        // 200 wide, anchors from 0 to 0.9 and a wanted length of 50, the size delta is 50 - 180 =
        // -130.
        const OrvexEngine_Rect_t pr = OrvexEngine_RectTransform_get_rect(parent, nullptr);
        const V2 parentSize{pr.m_Width, pr.m_Height};
        const V2 mn = state(OrvexEngine_RectTransform_get_anchorMin), mx = state(OrvexEngine_RectTransform_get_anchorMax);
        OrvexEngine_RectTransform_SetSizeWithCurrentAnchors(rect, axis, length, nullptr);
        const V2 s2 = state(OrvexEngine_RectTransform_get_sizeDelta);
        log.Op("rt.sizeanchors").I(axis).F(length).Fs(&parentSize.x, 2).Fs(&mn.x, 2).Fs(&mx.x, 2).Fs(&s.x, 2).Arrow().Fs(&s2.x, 2).End();
      }
    }
  }
  // The child is detached first, so the two objects are destroyed separately. Both go while the
  // scripting manager still exists, since it is released only when the test's scope ends.
  object->GetTransform()->SetParent(nullptr, false);
  DestroyObjectImmediate(object, false);
  DestroyObjectImmediate(parentObject, false);
  EXPECT_EQ("", RunModel(log.Text()));
}

TEST_F(ValueFormulaTest, BoundsAgreeWithTheModel) {
  TravikClass* boundsClass = Class("OrvexEngine", "Bounds");
  std::vector<OrvexEngine_Vector3_t> vectors = {V3(0, 0, 0), V3(1, 2, 3), V3(4, 6, 8), V3(-1, -1, -1), V3(10, 0, 0),
                                                V3(1e-6f, 0, 0), V3(kNaN, 0, 0), V3(1e30f, -1e30f, 0.5f)};
  const std::vector<float> spread = Spread(30, 20.0f);
  for (size_t i = 0; i + 2 < spread.size(); i += 3) vectors.push_back(V3(spread[i], spread[i + 1], spread[i + 2]));
  CaseLog log;
  // Each pair is used as centre and size and again as minimum and maximum. (1, 2, 3) with (4, 6,
  // 8) gives extents (2, 3, 4) the first way, and centre (2.5, 4, 5.5) with extents (1.5, 2, 2.5)
  // the second. As the pairs come in both orders, negative sizes and a minimum above the maximum
  // occur too.
  for (const OrvexEngine_Vector3_t& c : vectors) {
    for (const OrvexEngine_Vector3_t& z : vectors) {
      OrvexEngine_Bounds_t b{};
      OrvexEngine_Bounds_ctor(&b, c, z, nullptr);
      log.Op("bounds.ctor").Fs(&c.x, 3).Fs(&z.x, 3).Arrow().Fs(&b.m_Center.x, 3).Fs(&b.m_Extents.x, 3).End();
      const OrvexEngine_Vector3_t lo = OrvexEngine_Bounds_get_min(&b, nullptr), hi = OrvexEngine_Bounds_get_max(&b, nullptr),
                                  size = OrvexEngine_Bounds_get_size(&b, nullptr);
      // The inputs are the stored centre and extents, not c and z, so a difference here points to
      // the getters and not to the constructor.
      log.Op("bounds.derived").Fs(&b.m_Center.x, 3).Fs(&b.m_Extents.x, 3).Arrow().Fs(&lo.x, 3).Fs(&hi.x, 3).Fs(&size.x, 3).End();
      OrvexEngine_Bounds_t m{};
      OrvexEngine_Bounds_SetMinMax(&m, c, z, nullptr);
      log.Op("bounds.setminmax").Fs(&c.x, 3).Fs(&z.x, 3).Arrow().Fs(&m.m_Center.x, 3).Fs(&m.m_Extents.x, 3).End();
      for (const OrvexEngine_Vector3_t& point : {vectors[1], vectors[4], vectors.back()}) {
        // Encapsulate changes the bounds in place, so it gets a copy, and b remains the input for
        // the log and for the next point.
        OrvexEngine_Bounds_t e = b;
        OrvexEngine_Bounds_Encapsulate(&e, point, nullptr);
        log.Op("bounds.encapsulate").Fs(&b.m_Center.x, 3).Fs(&b.m_Extents.x, 3).Fs(&point.x, 3).Arrow();
        log.Fs(&e.m_Center.x, 3).Fs(&e.m_Extents.x, 3).End();
      }
      // A shift of 1e-6 separates an approximate comparison from an exact one, which is why == and
      // Equals are logged on the same pairs. At a centre of 1e30 the shift is lost in rounding and
      // the copy stays equal to b.
      OrvexEngine_Bounds_t nudged = b;
      nudged.m_Center.x += 1e-6f;
      for (const OrvexEngine_Bounds_t& other : {b, nudged, m}) {
        log.Op("bounds.eq").Fs(&b.m_Center.x, 6).Fs(&other.m_Center.x, 6).Arrow().B(OrvexEngine_Bounds_op_Equality(nullptr, b, other, nullptr)).End();
        log.Op("bounds.equals").Fs(&b.m_Center.x, 6).Fs(&other.m_Center.x, 6).Arrow();
        // Equals takes an object, so the other bounds are boxed as a managed value of the Bounds
        // class.
        log.B(OrvexEngine_Bounds_Equals(&b, Box(boundsClass, &other), nullptr)).End();
      }
    }
  }
  EXPECT_EQ("", RunModel(log.Text()));
}

// Fixes the screen at 640 by 360, so the results do not depend on a display. The screen points in
// the camera test are scaled by the same two numbers and have to change with them.
class ModelScreen : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 640; }
  int32_t GetHeight() const override { return 360; }
};

// The camera's conversions through its value forms, against float64 formulas of the matrices they hand out.
TEST_F(ValueFormulaTest, CameraConversionsAgreeWithTheModel) {
  ScopedScriptingManager scripting;
  CreateCameraManager();
  SetScreenManager(new ModelScreen());
  GameObject* eye = CreateGameObjectWithHideFlags("eye", false, 0, "Transform", "Camera", nullptr);
  eye->Activate();
  auto* native = static_cast<Camera*>(eye->QueryComponentByExactClassID(kClassIDCamera));
  // The native camera and this wrapper stand for the same component: the test sets the lens
  // through the native one and reads the results through the managed one.
  auto* camera = reinterpret_cast<OrvexEngine_Camera_o*>(GetScriptingWrapperForObject(native));
  struct Pose {
    Vector3f position;
    Vector3f euler;
    float fov, nearClip;
  };
  const Pose poses[] = {{{0, 0, 0}, {0, 0, 0}, 60, 0.3f}, {{1, 2, -10}, {10, 20, 0}, 45, 1}, {{-5, 3, 7}, {-30, 200, 15}, 90, 0.05f},
                        {{100, -50, 20}, {5, -80, 0}, 30, 2}};
  const std::vector<float> spread = Spread(40, 1.0f);
  CaseLog log;
  for (const Pose& pose : poses) {
    eye->GetTransform()->SetPosition(pose.position);
    // The pose's angles are in degrees, and the conversion takes radians in the given axis order.
    eye->GetTransform()->SetRotation(EulerToQuaternion(pose.euler * (3.14159265f / 180.0f), kOrderZXY));
    native->SetFov(pose.fov);
    native->SetNear(pose.nearClip);
    // The matrices are read after the pose and lens are set and serve as inputs of the logged
    // cases. The comparison thus covers the conversions built on them and not how the matrices
    // were made.
    const OrvexEngine_Matrix4x4_t view = OrvexEngine_Camera_get_worldToCameraMatrix(camera, nullptr);
    const OrvexEngine_Matrix4x4_t projection = OrvexEngine_Camera_get_projectionMatrix(camera, nullptr);
    const OrvexEngine_Rect_t pixels = OrvexEngine_Camera_get_pixelRect(camera, nullptr);
    const float nearClip = OrvexEngine_Camera_get_nearClipPlane(camera, nullptr);
    for (size_t i = 0; i + 2 < spread.size(); i += 3) {
      // Maps the spread from -1..1 to 0..1 and then to pixels, so the points stay on the screen:
      // the first value, about -0.959, lands near x = 13. The depth runs from -50 to 50 and so
      // includes negative ones.
      const OrvexEngine_Vector3_t screen{(spread[i] * 0.5f + 0.5f) * 640, (spread[i + 1] * 0.5f + 0.5f) * 360, spread[i + 2] * 50};
      const OrvexEngine_Ray_t ray = OrvexEngine_Camera_ScreenPointToRay(camera, screen, nullptr);
      log.Op("cam.ray").Fs(&view.m00, 16).Fs(&projection.m00, 16).Fs(&pixels.m_XMin, 4).Fs(&screen.x, 2).F(nearClip).Arrow();
      log.Fs(&ray.m_Origin.x, 3).Fs(&ray.m_Direction.x, 3).End();
      // The depth goes into this case, while the ray case above logs only x and y of the screen
      // point.
      const OrvexEngine_Vector3_t viewport = OrvexEngine_Camera_ScreenToViewportPoint(camera, screen, nullptr);
      log.Op("cam.viewport").Fs(&pixels.m_XMin, 4).Fs(&screen.x, 3).Arrow().Fs(&viewport.x, 3).End();
      // A world point in front of the camera: along the ray, some way out.
      const OrvexEngine_Vector3_t world{ray.m_Origin.x + ray.m_Direction.x * 20, ray.m_Origin.y + ray.m_Direction.y * 20,
                                        ray.m_Origin.z + ray.m_Direction.z * 20};
      const OrvexEngine_Vector3_t seen = OrvexEngine_Camera_WorldToViewportPoint(camera, world, nullptr);
      log.Op("cam.worldtoviewport").Fs(&view.m00, 16).Fs(&projection.m00, 16).Fs(&pixels.m_XMin, 4).Fs(&world.x, 3).Arrow();
      log.Fs(&seen.x, 3).End();
    }
  }
  // The camera's object is destroyed before the camera manager that was created ahead of it,
  // undoing the setup in reverse order.
  DestroyObjectImmediate(eye, false);
  SetScreenManager(nullptr);
  DestroyCameraManager();
  EXPECT_EQ("", RunModel(log.Text()));
}

}  // namespace
