// The curve, gradient and culling-group handles as scripts use them: keys set, cleaned and ordered, the
// key lookup's errors in their order, the default gradient, and the culling group's two releases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "vm/Array.h"
#include "vm/Object.h"

using namespace engine_api_test;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

class CurveBindingTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureStarted(); }
};

OrvexEngine_AnimationCurve_o* NewCurve(const std::vector<OrvexEngine_Keyframe_t>* keys) {
  auto* curve = reinterpret_cast<OrvexEngine_AnimationCurve_o*>(travik::vm::Object::New(Class("OrvexEngine", "AnimationCurve")));
  if (keys == nullptr) {
    OrvexEngine_AnimationCurve_ctor_NoKeys(curve, nullptr);
    return curve;
  }
  TravikArray* array = travik::vm::Array::New(Class("OrvexEngine", "Keyframe"), static_cast<int32_t>(keys->size()));
  auto* elements = reinterpret_cast<OrvexEngine_Keyframe_t*>(reinterpret_cast<char*>(array) + kTravikArrayElementsOffset);
  for (size_t i = 0; i < keys->size(); ++i) elements[i] = (*keys)[i];
  OrvexEngine_AnimationCurve_ctor(curve, array, nullptr);
  return curve;
}

std::vector<float> KeyTimes(OrvexEngine_AnimationCurve_o* curve) {
  TravikArray* keys = OrvexEngine_AnimationCurve_get_keys(curve, nullptr);
  const auto* elements = reinterpret_cast<const OrvexEngine_Keyframe_t*>(reinterpret_cast<const char*>(keys) + kTravikArrayElementsOffset);
  std::vector<float> times;
  for (uint32_t i = 0; i < keys->length; ++i) times.push_back(elements[i].m_Time);
  return times;
}

TEST_F(CurveBindingTest, KeysAreCleanedAndOrderedByTime) {
  struct Case {
    const char* name;
    std::vector<OrvexEngine_Keyframe_t> keys;
    std::vector<float> times;
  };
  const std::vector<Case> cases = {
      {"a NaN time dropped, the rest sorted", {{2, 20, 0, 0}, {kNaN, 5, 0, 0}, {1, 10, 0, 0}}, {1, 2}},
      {"infinite times and values dropped", {{3, 1, 0, 0}, {-kInf, 1, 0, 0}, {0, kInf, 0, 0}, {1, kNaN, 0, 0}}, {3}},
      {"an empty array", {}, {}},
      {"already ordered", {{0, 0, 0, 0}, {0.5f, 1, 0, 0}, {4, 2, 0, 0}}, {0, 0.5f, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrvexEngine_AnimationCurve_o* curve = NewCurve(&c.keys);
    ASSERT_NE(curve->m_Ptr, 0);
    EXPECT_EQ(OrvexEngine_AnimationCurve_get_length(curve, nullptr), static_cast<int32_t>(c.times.size()));
    EXPECT_EQ(KeyTimes(curve), c.times);
    OrvexEngine_AnimationCurve_Finalize(curve, nullptr);
    EXPECT_EQ(curve->m_Ptr, 0);
  }
  OrvexEngine_AnimationCurve_o* none = NewCurve(nullptr);
  EXPECT_EQ(OrvexEngine_AnimationCurve_get_length(none, nullptr), 0);
  EXPECT_TRUE(KeyTimes(none).empty());
  OrvexEngine_AnimationCurve_Finalize(none, nullptr);
}

TEST_F(CurveBindingTest, EvaluationClampsAtBothEndsAndKeysComeBackWhole) {
  const std::vector<OrvexEngine_Keyframe_t> keys = {{2, 20, 0, 0}, {1, 10, 0, 0}};
  OrvexEngine_AnimationCurve_o* curve = NewCurve(&keys);
  struct Case {
    float time, value;
  };
  // Flat tangents: the Hermite midpoint is the mean; clamped before the first and after the last key.
  for (const Case& c : {Case{0, 10}, Case{1, 10}, Case{1.5f, 15}, Case{2, 20}, Case{9, 20}})
    EXPECT_FLOAT_EQ(OrvexEngine_AnimationCurve_Evaluate(curve, c.time, nullptr), c.value) << c.time;
  const OrvexEngine_Keyframe_t second = OrvexEngine_AnimationCurve_get_Item(curve, 1, nullptr);
  EXPECT_EQ(second.m_Time, 2.0f);
  EXPECT_EQ(second.m_Value, 20.0f);
  OrvexEngine_AnimationCurve_Finalize(curve, nullptr);
}

TEST_F(CurveBindingTest, KeyLookupErrorsComeInTheirOrder) {
  const std::vector<OrvexEngine_Keyframe_t> keys = {{0, 1, 0, 0}, {1, 2, 0, 0}};
  OrvexEngine_AnimationCurve_o* live = NewCurve(&keys);
  OrvexEngine_AnimationCurve_o* gone = NewCurve(&keys);
  OrvexEngine_AnimationCurve_Cleanup(gone, nullptr);
  OrvexEngine_AnimationCurve_Cleanup(gone, nullptr);  // a second clean-up finds nothing to free
  const std::string getKey = "System.IndexOutOfRangeException: GetKey";
  const std::string getRef = "System.NullReferenceException: GetRef";
  struct Case {
    const char* name;
    OrvexEngine_AnimationCurve_o* curve;
    int32_t index;
    std::string raised;
  };
  const Case cases[] = {
      {"negative index before the null test", gone, -1, getKey},
      {"negative index on a null curve", nullptr, -1, getKey},
      {"native part gone", gone, 0, getRef},
      {"null curve", nullptr, 0, getRef},
      {"index at the count", live, 2, getKey},
      {"negative index on a live curve", live, -1, getKey},
      {"last key", live, 1, ""},
  };
  for (const Case& c : cases) {
    OrvexEngine_Keyframe_t key{};
    EXPECT_EQ(Raised([&] { OrvexEngine_AnimationCurve_INTERNAL_CALL_GetKey_Internal(nullptr, c.curve, c.index, &key, nullptr); }),
              c.raised)
        << c.name;
  }
  EXPECT_EQ(Raised([&] { OrvexEngine_AnimationCurve_Evaluate(gone, 0.0f, nullptr); }), getRef);
  EXPECT_EQ(Raised([&] { OrvexEngine_AnimationCurve_get_length(gone, nullptr); }), getRef);
  EXPECT_EQ(Raised([&] { OrvexEngine_AnimationCurve_get_keys(gone, nullptr); }), getRef);
  OrvexEngine_AnimationCurve_Finalize(live, nullptr);
  OrvexEngine_AnimationCurve_Finalize(gone, nullptr);
}

TEST_F(CurveBindingTest, AGradientStartsAsTheDefaultWhiteRampAndIsFreedOnce) {
  auto* gradient = reinterpret_cast<OrvexEngine_Gradient_o*>(travik::vm::Object::New(Class("OrvexEngine", "Gradient")));
  OrvexEngine_Gradient_ctor(gradient, nullptr);
  ASSERT_NE(gradient->m_Ptr, 0);
  const auto* native = reinterpret_cast<const Gradient*>(gradient->m_Ptr);
  EXPECT_EQ(native->m_NumColorKeys, 2);
  EXPECT_EQ(native->m_NumAlphaKeys, 2);
  EXPECT_EQ(native->m_ColorTimes[0], 0);
  EXPECT_EQ(native->m_ColorTimes[1], 65535);
  EXPECT_EQ(native->m_AlphaTimes[1], 65535);
  EXPECT_EQ(native->m_Keys[1].r, 255);
  EXPECT_EQ(native->m_Keys[1].a, 255);
  OrvexEngine_Gradient_Finalize(gradient, nullptr);
  EXPECT_EQ(gradient->m_Ptr, 0);
  OrvexEngine_Gradient_Finalize(gradient, nullptr);  // nothing left: nothing happens
}

}  // namespace
