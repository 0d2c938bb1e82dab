// Billboard parameters from a view matrix, and the scoped form that puts the previous values back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Meshes/BillboardParams.h"

namespace {

constexpr float kPi = 3.14159265f;

Matrix4x4f ViewWithRows(const Vector3f& first, const Vector3f& third) {
  Matrix4x4f view = Matrix4x4f::identity;
  view.Get(0, 0) = first.x;
  view.Get(0, 1) = first.y;
  view.Get(0, 2) = first.z;
  view.Get(2, 0) = third.x;
  view.Get(2, 1) = third.y;
  view.Get(2, 2) = third.z;
  return view;
}

void ExpectVector(const Vector4f& v, float x, float y, float z, float w) {
  EXPECT_NEAR(v.x, x, 1e-6f);
  EXPECT_NEAR(v.y, y, 1e-6f);
  EXPECT_NEAR(v.z, z, 1e-6f);
  EXPECT_NEAR(v.w, w, 1e-6f);
}

TEST(BillboardParams, TangentNormalAndHeadingFollowTheViewsThirdRow) {
  struct Case {
    Vector3f first, third;
    Vector4f tangent, normal;
    float angle;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0, 0}, {0, 0, 1, 0}, kPi / 2},
      {{1, 0, 0}, {0, 0, -1}, {1, 0, 0, 0}, {0, 0, -1, 0}, 3 * kPi / 2},
      // Diagonal: the tangent is normalised.
      {{1, 0, 0}, {3, 0, 4}, {-0.8f, 0, 0.6f, 0}, {0.6f, 0, 0.8f, 0}, std::atan2(0.8f, 0.6f)},
      // Straight down: the first row as it is, not normalised.
      {{2, 0, 0}, {0, 1, 0}, {2, 0, 0, 0}, {0, 0, -1, 0}, 3 * kPi / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.third.x << " " << c.third.y << " " << c.third.z);
    ShaderKeywordSet keywords;
    BuiltinShaderParamValues params = {};
    const float angle =
        SetBillboardShaderParams(keywords, params, true, ViewWithRows(c.first, c.third), Vector3f(1, 2, 3));
    EXPECT_NEAR(angle, c.angle, 1e-6f);
    const Vector4f& t = params.vectors[kBuiltinVectorBillboardTangent];
    const Vector4f& n = params.vectors[kBuiltinVectorBillboardNormal];
    ExpectVector(t, c.tangent.x, c.tangent.y, c.tangent.z, 0);
    ExpectVector(n, c.normal.x, c.normal.y, c.normal.z, 0);
    ExpectVector(params.vectors[kBuiltinVectorBillboardCameraParams], 1, 2, 3, c.angle);
    EXPECT_TRUE(keywords.IsEnabled(GetShaderKeywordIndex("BILLBOARD_FACE_CAMERA_POS")));
  }
}

TEST(BillboardParams, TheFlagClearsTheKeywordBit) {
  ShaderKeywordSet keywords;
  const int bit = GetBillboardFaceCameraPosKeyword();
  keywords.Enable(bit);
  BuiltinShaderParamValues params = {};
  SetBillboardShaderParams(keywords, params, false, Matrix4x4f::identity, Vector3f(0, 0, 0));
  EXPECT_FALSE(keywords.IsEnabled(bit));
}

TEST(BillboardParams, AScopePutsBackWhatItChangedAndAnUnusedOneTouchesNothing) {
  ShaderKeywordSet keywords;
  BuiltinShaderParamValues params = {};
  const int bit = GetBillboardFaceCameraPosKeyword();
  params.vectors[kBuiltinVectorBillboardNormal] = Vector4f(7, 7, 7, 7);
  params.vectors[kBuiltinVectorBillboardCameraParams] = Vector4f(5, 5, 5, 5);
  {
    BillboardParamsScope scope(keywords, params);
    scope.Set(true, Matrix4x4f::identity, Vector3f(1, 1, 1));
    EXPECT_TRUE(keywords.IsEnabled(bit));
    ExpectVector(params.vectors[kBuiltinVectorBillboardNormal], 0, 0, 1, 0);
  }
  EXPECT_FALSE(keywords.IsEnabled(bit));
  ExpectVector(params.vectors[kBuiltinVectorBillboardNormal], 7, 7, 7, 7);
  ExpectVector(params.vectors[kBuiltinVectorBillboardCameraParams], 5, 5, 5, 5);
  {
    BillboardParamsScope unused(keywords, params);
    // Written behind the scope's back: an unused scope must not restore over it.
    params.vectors[kBuiltinVectorBillboardTangent] = Vector4f(3, 3, 3, 3);
    keywords.Enable(bit);
  }
  ExpectVector(params.vectors[kBuiltinVectorBillboardTangent], 3, 3, 3, 3);
  EXPECT_TRUE(keywords.IsEnabled(bit));
}

// The shader system's tables may be shut down and made anew, which numbers the keyword afresh: the bit
// set is the one the table now gives the name, not the one it had at start-up.
TEST(BillboardParams, TheKeywordBitFollowsATableMadeAnew) {
  std::vector<std::string> registered;
  for (int i = kBuiltinShaderKeywordCount; i < kMaxShaderKeywords && *GetShaderKeywordName(i) != '\0'; ++i)
    registered.emplace_back(GetShaderKeywordName(i));
  const int before = GetBillboardFaceCameraPosKeyword();
  DestroyShaderKeywordTable();
  CreateShaderKeywordTable();
  // Other names first, so that the keyword cannot come back under its old number.
  for (int i = kBuiltinShaderKeywordCount; i <= before; ++i)
    GetShaderKeywordIndex("BILLBOARD_TEST_FILLER_" + std::to_string(i));
  const int now = GetShaderKeywordIndex("BILLBOARD_FACE_CAMERA_POS");
  ASSERT_NE(now, before);

  ShaderKeywordSet keywords;
  BuiltinShaderParamValues params = {};
  SetBillboardShaderParams(keywords, params, true, Matrix4x4f::identity, Vector3f(0, 0, 0));
  EXPECT_TRUE(keywords.IsEnabled(now));
  EXPECT_EQ(keywords.Count(), 1);
  {
    BillboardParamsScope scope(keywords, params);
    scope.Set(false, Matrix4x4f::identity, Vector3f(0, 0, 0));
    EXPECT_TRUE(keywords.IsEmpty());
  }
  EXPECT_TRUE(keywords.IsEnabled(now));
  EXPECT_EQ(keywords.Count(), 1);

  // The process's table back as it was, every name under its old number.
  DestroyShaderKeywordTable();
  CreateShaderKeywordTable();
  for (const std::string& name : registered) GetShaderKeywordIndex(name);
  EXPECT_EQ(GetBillboardFaceCameraPosKeyword(), before);
}

}  // namespace
