// The value types' layouts against the native records they cross to, their index errors, boxed
// comparisons and hashes, and the named results their definitions give.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <cstddef>
#include <cstring>
#include <limits>

#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Foundation/Geometry/Ray.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "vm/Array.h"
#include "vm/Object.h"
#include "vm/String.h"

using namespace engine_api_test;

// Natives read and write these records by address: each managed value type is laid out exactly as the
// engine's native record it crosses to.
static_assert(sizeof(OrvexEngine_Vector2_t) == sizeof(Vector2f) && offsetof(OrvexEngine_Vector2_t, y) == offsetof(Vector2f, y));
// A size match alone would miss two swapped components, so the later offsets are compared as well.
// With y and z fixed, x can only take the one place left.
static_assert(sizeof(OrvexEngine_Vector3_t) == sizeof(Vector3f) && offsetof(OrvexEngine_Vector3_t, y) == offsetof(Vector3f, y) &&
              offsetof(OrvexEngine_Vector3_t, z) == offsetof(Vector3f, z));
static_assert(sizeof(OrvexEngine_Vector4_t) == sizeof(Vector4f) && offsetof(OrvexEngine_Vector4_t, w) == offsetof(Vector4f, w));
// Checking both x and w tells a record stored x, y, z, w from one that puts w first, which would
// have the same size.
static_assert(sizeof(OrvexEngine_Quaternion_t) == sizeof(Quaternionf) && offsetof(OrvexEngine_Quaternion_t, x) == offsetof(Quaternionf, x) &&
              offsetof(OrvexEngine_Quaternion_t, w) == offsetof(Quaternionf, w));
// Column-major: element (row r, column c) at r + 4c, as Matrix4x4f::Get stores it.
static_assert(sizeof(OrvexEngine_Matrix4x4_t) == sizeof(Matrix4x4f) && offsetof(OrvexEngine_Matrix4x4_t, m10) == 1 * sizeof(float) &&
              offsetof(OrvexEngine_Matrix4x4_t, m01) == 4 * sizeof(float) && offsetof(OrvexEngine_Matrix4x4_t, m23) == 14 * sizeof(float));
static_assert(sizeof(OrvexEngine_Color_t) == sizeof(ColorRGBAf) && offsetof(OrvexEngine_Color_t, g) == offsetof(ColorRGBAf, g) &&
              offsetof(OrvexEngine_Color_t, a) == offsetof(ColorRGBAf, a));
static_assert(sizeof(OrvexEngine_Color32_t) == sizeof(ColorRGBA32) && offsetof(OrvexEngine_Color32_t, a) == offsetof(ColorRGBA32, a));
// The record holds a width and a height, not the far edges, so moving one edge while the other
// stays put has to change a size as well.
static_assert(sizeof(OrvexEngine_Rect_t) == sizeof(Rectf) && offsetof(OrvexEngine_Rect_t, m_Width) == offsetof(Rectf, width) &&
              offsetof(OrvexEngine_Rect_t, m_Height) == offsetof(Rectf, height));
static_assert(sizeof(OrvexEngine_Plane_t) == sizeof(Plane) && offsetof(OrvexEngine_Plane_t, m_Distance) == offsetof(Plane, distance));
static_assert(sizeof(OrvexEngine_Ray_t) == sizeof(Ray) && offsetof(OrvexEngine_Ray_t, m_Direction) == offsetof(Ray, m_Direction));
static_assert(sizeof(OrvexEngine_Hash128_t) == sizeof(Hash128));
// The physics queries write hit records field by field: point, normal, face index, distance, texture
// coordinate, collider.
static_assert(offsetof(OrvexEngine_RaycastHit_t, m_Normal) == 12 && offsetof(OrvexEngine_RaycastHit_t, m_FaceID) == 24 &&
              offsetof(OrvexEngine_RaycastHit_t, m_Distance) == 28 && offsetof(OrvexEngine_RaycastHit_t, m_UV) == 32 &&
              offsetof(OrvexEngine_RaycastHit_t, m_Collider) == 40 && sizeof(OrvexEngine_RaycastHit_t) == 48);
// The 2D queries write centroid, point, normal, distance, fraction and collider in that order.
static_assert(offsetof(OrvexEngine_RaycastHit2D_t, m_Point) == 8 && offsetof(OrvexEngine_RaycastHit2D_t, m_Normal) == 16 &&
              offsetof(OrvexEngine_RaycastHit2D_t, m_Distance) == 24 && offsetof(OrvexEngine_RaycastHit2D_t, m_Fraction) == 28 &&
              offsetof(OrvexEngine_RaycastHit2D_t, m_Collider) == 32 && sizeof(OrvexEngine_RaycastHit2D_t) == 40);
// A culling group's events reach the script side as the native records, one every 8 bytes.
static_assert(offsetof(OrvexEngine_CullingGroupEvent_t, m_PrevState) == offsetof(CullingGroupEvent, previousState) &&
              offsetof(OrvexEngine_CullingGroupEvent_t, m_ThisState) == offsetof(CullingGroupEvent, currentState) &&
              sizeof(OrvexEngine_CullingGroupEvent_t) <= sizeof(CullingGroupEvent));

namespace {

// NaN compares unequal to itself under ==, which is what separates Equals from the == operators in
// the tests below.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// GoogleTest runs SetUp before each test of the fixture, so a test picked out by a filter still
// finds the runtime started. Class lookups, boxing and object creation in the tests depend on
// that.
class EngineValueTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureStarted(); }
};

// Raised runs a call and gives back the text of the exception it threw, type first and then the
// message. The objects are shared by all the cases, so a setter that wrote before checking its
// index would show up in the byte comparisons after the loop.
TEST_F(EngineValueTest, IndexersRaiseTheirOwnMessageAndAFailedSetChangesNothing) {
  OrvexEngine_Vector2_t v2{1, 2};
  OrvexEngine_Vector3_t v3{1, 2, 3};
  OrvexEngine_Vector4_t v4{1, 2, 3, 4};
  OrvexEngine_Quaternion_t q{1, 2, 3, 4};
  OrvexEngine_Matrix4x4_t m = OrvexEngine_Matrix4x4_get_identity(nullptr, nullptr);
  // The copy has to be taken before the cases run, as it is what the matrix is compared with
  // afterwards.
  const OrvexEngine_Matrix4x4_t before = m;
  struct Case {
    std::function<void()> call;
    const char* raised;
  };
  // The indices sit just outside each range: -1 below it and the element count above it. Row 4,
  // column 3 gives linear element 4 + 4 * 3 = 16, one past the last of the sixteen. The final case
  // uses a valid index and shows that a call that raises nothing yields an empty string.
  const Case cases[] = {
      {[&] { OrvexEngine_Vector2_get_Item(&v2, 2, nullptr); }, "System.IndexOutOfRangeException: Invalid Vector2 index!"},
      {[&] { OrvexEngine_Vector2_set_Item(&v2, -1, 9, nullptr); }, "System.IndexOutOfRangeException: Invalid Vector2 index!"},
      {[&] { OrvexEngine_Vector3_get_Item(&v3, 3, nullptr); }, "System.IndexOutOfRangeException: Invalid Vector3 index!"},
      {[&] { OrvexEngine_Vector3_set_Item(&v3, -1, 9, nullptr); }, "System.IndexOutOfRangeException: Invalid Vector3 index!"},
      {[&] { OrvexEngine_Vector4_set_Item(&v4, 4, 9, nullptr); }, "System.IndexOutOfRangeException: Invalid Vector4 index!"},
      {[&] { OrvexEngine_Quaternion_get_Item(&q, -1, nullptr); }, "System.IndexOutOfRangeException: Invalid Quaternion index!"},
      {[&] { OrvexEngine_Matrix4x4_get_Item(&m, 16, nullptr); }, "System.IndexOutOfRangeException: Invalid matrix index!"},
      {[&] { OrvexEngine_Matrix4x4_set_Item(&m, -1, 9, nullptr); }, "System.IndexOutOfRangeException: Invalid matrix index!"},
      {[&] { OrvexEngine_Matrix4x4_GetColumn(&m, 4, nullptr); }, "System.IndexOutOfRangeException: Invalid matrix index!"},
      {[&] { OrvexEngine_Matrix4x4_set_Item_RowColumn(&m, 4, 3, 9, nullptr); }, "System.IndexOutOfRangeException: Invalid matrix index!"},
      {[&] { OrvexEngine_Vector3_get_Item(&v3, 2, nullptr); }, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.raised, Raised(c.call));
  // The bytes are compared, not the values through ==, so the check does not depend on the
  // operators of the type under test.
  EXPECT_EQ(0, std::memcmp(&v2, Floats({1, 2}).data(), sizeof(v2)));
  EXPECT_EQ(0, std::memcmp(&v3, Floats({1, 2, 3}).data(), sizeof(v3)));
  EXPECT_EQ(0, std::memcmp(&v4, Floats({1, 2, 3, 4}).data(), sizeof(v4)));
  EXPECT_EQ(0, std::memcmp(&m, &before, sizeof(m)));
  // (row 1, column 2) is linear element 9.
  m.m12 = 7;
  // The value goes in through the named field and comes out through both indexers, so the field
  // layout, the row and column form and the linear form (1 + 4 * 2 = 9) must all agree.
  EXPECT_EQ(7, OrvexEngine_Matrix4x4_get_Item_RowColumn(&m, 1, 2, nullptr));
  EXPECT_EQ(7, OrvexEngine_Matrix4x4_get_Item(&m, 9, nullptr));
}

// Equals goes component by component and lets NaN match NaN, while the operators follow float
// comparison rules. Box wraps a copy or view of the value in an object of the class given, which
// lets a case pair the right numbers with the wrong type.
TEST_F(EngineValueTest, EqualsTakesOnlyABoxOfItsOwnTypeAndNaNEqualsNaN) {
  TravikClass* vector3 = Class("OrvexEngine", "Vector3");
  TravikClass* vector4 = Class("OrvexEngine", "Vector4");
  TravikClass* color = Class("OrvexEngine", "Color");
  TravikClass* rect = Class("OrvexEngine", "Rect");
  // a and b hold NaN in the same component, c holds it in another. So a matches b under Equals,
  // but a against c sets NaN against 1 and fails.
  OrvexEngine_Vector3_t a{kNaN, 1, 2}, b{kNaN, 1, 2}, c{1, kNaN, 2};
  EXPECT_TRUE(OrvexEngine_Vector3_Equals(&a, Box(vector3, &b), nullptr));
  EXPECT_FALSE(OrvexEngine_Vector3_Equals(&a, Box(vector3, &c), nullptr));
  EXPECT_FALSE(OrvexEngine_Vector3_op_Equality(nullptr, a, b, nullptr));
  // For these vectors both == and != are false, so != is not the negation of ==. The rectangle
  // further down behaves differently: there a NaN makes == false and != true.
  EXPECT_FALSE(OrvexEngine_Vector3_op_Inequality(nullptr, a, b, nullptr));
  // A null object gives false and does not raise.
  EXPECT_FALSE(OrvexEngine_Vector3_Equals(&a, nullptr, nullptr));

  // Colours 0.000001 apart are == but not Equals; a Vector4 of the same values is no colour.
  OrvexEngine_Color_t grey{0.5f, 0.5f, 0.5f, 1}, nearGrey{0.500001f, 0.5f, 0.5f, 1};
  EXPECT_TRUE(OrvexEngine_Color_op_Equality(nullptr, grey, nearGrey, nullptr));
  EXPECT_FALSE(OrvexEngine_Color_Equals(&grey, Box(color, &nearGrey), nullptr));
  const OrvexEngine_Vector4_t greyVector{0.5f, 0.5f, 0.5f, 1};
  EXPECT_FALSE(OrvexEngine_Color_Equals(&grey, Box(vector4, &greyVector), nullptr));
  EXPECT_TRUE(OrvexEngine_Color_Equals(&grey, Box(color, &grey), nullptr));

  // A NaN rectangle Equals itself but is not == to itself.
  OrvexEngine_Rect_t nanRect{kNaN, 0, 1, 1};
  EXPECT_TRUE(OrvexEngine_Rect_Equals(&nanRect, Box(rect, &nanRect), nullptr));
  EXPECT_FALSE(OrvexEngine_Rect_op_Equality(nullptr, nanRect, nanRect, nullptr));
  EXPECT_TRUE(OrvexEngine_Rect_op_Inequality(nullptr, nanRect, nanRect, nullptr));

  TravikClass* hash = Class("OrvexEngine", "Hash128");
  // The two hashes differ in their last word alone, so an Equals that stopped early would wrongly
  // accept h2.
  OrvexEngine_Hash128_t h1{1, 2, 3, 4}, h2{1, 2, 3, 5};
  EXPECT_TRUE(OrvexEngine_Hash128_Equals(&h1, Box(hash, &h1), nullptr));
  EXPECT_FALSE(OrvexEngine_Hash128_Equals(&h1, Box(hash, &h2), nullptr));
  // The hash code is the exclusive or of the four words: 1 ^ 2 = 3, 3 ^ 3 = 0, 0 ^ 4 = 4.
  EXPECT_EQ(1 ^ 2 ^ 3 ^ 4, OrvexEngine_Hash128_GetHashCode(&h1, nullptr));
  OrvexEngine_Hash128_t one{1, 0, 0, 0};
  // The text runs byte by byte from the lowest byte of the first word. A word of 1 therefore
  // prints as 01000000, not 00000001, and the whole text has 32 digits.
  EXPECT_EQ("01" + std::string(30, '0'), ScriptingStringToStdString(OrvexEngine_Hash128_ToString(&one, nullptr)).c_str());

  // A 2D hit reads back what the query wrote.
  OrvexEngine_Object_o* collider = reinterpret_cast<OrvexEngine_Object_o*>(travik::vm::Object::New(Class("OrvexEngine", "Transform")));
  // Centroid and point get different values, so a getter that read the wrong one would return 1, 2
  // where 3, 4 is expected. The collider is compared by address alone, which is why an object of
  // another class can fill the field.
  OrvexEngine_RaycastHit2D_t hit{{1, 2}, {3, 4}, {0, 1}, 5.5f, 0.25f, reinterpret_cast<OrvexEngine_Collider2D_o*>(collider)};
  EXPECT_EQ(3.0f, OrvexEngine_RaycastHit2D_get_point(&hit, nullptr).x);
  EXPECT_EQ(4.0f, OrvexEngine_RaycastHit2D_get_point(&hit, nullptr).y);
  EXPECT_EQ(1.0f, OrvexEngine_RaycastHit2D_get_normal(&hit, nullptr).y);
  EXPECT_EQ(0.25f, OrvexEngine_RaycastHit2D_get_fraction(&hit, nullptr));
  EXPECT_EQ(reinterpret_cast<OrvexEngine_Collider2D_o*>(collider), OrvexEngine_RaycastHit2D_get_collider(&hit, nullptr));
}

// Returns the bit pattern of the float, not its converted value: 1.0f gives 0x3F800000, not 1.
// Copying the bytes avoids reading a float through an int pointer, which the language does not
// allow.
int32_t Bits(float f) {
  int32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

TEST_F(EngineValueTest, HashesCombineTheFloatBitsWithTheirShifts) {
  // Negative components make the right shifts copy the sign bit; large ones make the left shift drop bits.
  const float x = -3.5f, y = 1e38f, z = -0.0f, w = -1e-3f;
  OrvexEngine_Vector2_t v2{x, y};
  OrvexEngine_Vector3_t v3{x, y, z};
  OrvexEngine_Vector4_t v4{x, y, z, w};
  OrvexEngine_Quaternion_t q{x, y, z, w};
  OrvexEngine_Rect_t r{x, y, z, w};
  OrvexEngine_Color_t c{x, y, z, w};
  // The shift is done on an unsigned value because shifting a signed one left past its range is
  // undefined before C++20. Bits pushed off the top are simply lost, and the cast back keeps the
  // remaining 32.
  const auto shl = [](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) << 2); };
  EXPECT_EQ(Bits(x) ^ shl(Bits(y)), OrvexEngine_Vector2_GetHashCode(&v2, nullptr));
  // The right shift works on a signed int: -0.0f has the bits 0x80000000, and shifting by 2 gives
  // 0xE0000000. An unsigned shift would give 0x20000000 and a different hash.
  EXPECT_EQ(Bits(x) ^ shl(Bits(y)) ^ (Bits(z) >> 2), OrvexEngine_Vector3_GetHashCode(&v3, nullptr));
  // Vector4, Quaternion and Color share this formula, so one expected value serves all three:
  // first component as it is, second shifted left by 2, third right by 2, fourth right by 1.
  const int32_t h4 = Bits(x) ^ shl(Bits(y)) ^ (Bits(z) >> 2) ^ (Bits(w) >> 1);
  EXPECT_EQ(h4, OrvexEngine_Vector4_GetHashCode(&v4, nullptr));
  EXPECT_EQ(h4, OrvexEngine_Quaternion_GetHashCode(&q, nullptr));
  EXPECT_EQ(h4, OrvexEngine_Color_GetHashCode(&c, nullptr));
  // The rectangle hashes x, width, y, height in that order.
  EXPECT_EQ(Bits(x) ^ shl(Bits(z)) ^ (Bits(y) >> 2) ^ (Bits(w) >> 1), OrvexEngine_Rect_GetHashCode(&r, nullptr));
  OrvexEngine_Matrix4x4_t m;
  // Walks the sixteen floats in storage order from m00, which relies on the matrix being exactly
  // sixteen packed floats. The values run from -50.5 to 174.5 and are negative up to i = 7, so
  // both signs reach the shifts.
  for (int i = 0; i < 16; ++i) (&m.m00)[i] = static_cast<float>(i * i) - 50.5f;
  int32_t columns[4];
  for (int i = 0; i < 4; ++i) {
    OrvexEngine_Vector4_t column = OrvexEngine_Matrix4x4_GetColumn(&m, i, nullptr);
    columns[i] = OrvexEngine_Vector4_GetHashCode(&column, nullptr);
  }
  // The matrix applies the four-component formula a second time, with the hashes of its columns in
  // place of the float bits. Hashing rows instead would give another result for this matrix, which
  // is not symmetric.
  EXPECT_EQ(columns[0] ^ shl(columns[1]) ^ (columns[2] >> 2) ^ (columns[3] >> 1), OrvexEngine_Matrix4x4_GetHashCode(&m, nullptr));
}

// Expected values here are written out as numbers, not computed by a second copy of the formula,
// so they pin down rounding, clamping and the treatment of NaN and signed zero.
TEST_F(EngineValueTest, NamedResultsOfTheDefinitions) {
  // Conversions and constants.
  const OrvexEngine_Vector2_t dropped = OrvexEngine_Vector2_op_Implicit(nullptr, {1, 2, 3}, nullptr);
  // The trip through two components loses z for good: 3 is dropped on the way out and 0 is filled
  // in on the way back.
  const OrvexEngine_Vector3_t back = OrvexEngine_Vector2_op_Implicit_ToVector3(nullptr, dropped, nullptr);
  EXPECT_EQ(0, std::memcmp(&back, Floats({1, 2, 0}).data(), sizeof(back)));
  const OrvexEngine_Color32_t c32 = OrvexEngine_Color32_op_Implicit(nullptr, {0.5f, 0.25f, 1.5f, -1}, nullptr);
  // Channels are clamped to 0..1, scaled by 255 and cut off, not rounded: 0.5 gives 127.5 and then
  // 127, 0.25 gives 63.75 and then 63. The inputs 1.5 and -1 end at 255 and 0.
  EXPECT_EQ((std::array<int, 4>{127, 63, 255, 0}), (std::array<int, 4>{c32.r, c32.g, c32.b, c32.a}));
  EXPECT_EQ(0, OrvexEngine_Color32_op_Implicit(nullptr, {kNaN, 0, 0, 0}, nullptr).r);
  const OrvexEngine_Color_t fromBytes = OrvexEngine_Color32_op_Implicit_ToColor(nullptr, {255, 128, 0, 255}, nullptr);
  // The way back divides by 255, not 256: 128 / 255 = 0.5019608.
  EXPECT_EQ(0.5019608f, fromBytes.g);

  // Scalar math.
  EXPECT_EQ(2147483647, OrvexEngine_Mathf_CeilToInt(nullptr, 1e10f, nullptr));
  // Values outside the int range stop at its nearest end, here and in the ceiling above, and do
  // not wrap.
  EXPECT_EQ(INT32_MIN, OrvexEngine_Mathf_FloorToInt(nullptr, -1e10f, nullptr));
  EXPECT_EQ(0, OrvexEngine_Mathf_RoundToInt(nullptr, kNaN, nullptr));
  // Ties go to the even neighbour: 2.5 rounds down to 2, while 3.5 rounds up to 4.
  EXPECT_EQ(2, OrvexEngine_Mathf_RoundToInt(nullptr, 2.5f, nullptr));
  EXPECT_EQ(4, OrvexEngine_Mathf_RoundToInt(nullptr, 3.5f, nullptr));
  // Negative zero is not below zero, so it passes through the clamp with its sign. The sign bit is
  // tested because -0.0f == 0.0f would hide a change.
  EXPECT_TRUE(std::signbit(OrvexEngine_Mathf_Clamp01(nullptr, -0.0f, nullptr)));
  EXPECT_EQ(1.0f, OrvexEngine_Mathf_Sign(nullptr, -0.0f, nullptr));
  // These two results fit a test of "at least zero": negative zero passes it and gives 1, NaN
  // fails it and gives -1.
  EXPECT_EQ(-1.0f, OrvexEngine_Mathf_Sign(nullptr, kNaN, nullptr));
  // The shortest turn is returned with its sign: from 10 to 350 is 340 forwards, or 20 backwards.
  // In the next case 540 wraps to 180, and exactly half a turn stays positive.
  EXPECT_EQ(-20.0f, OrvexEngine_Mathf_DeltaAngle(nullptr, 10, 350, nullptr));
  EXPECT_EQ(180.0f, OrvexEngine_Mathf_DeltaAngle(nullptr, 0, 540, nullptr));
  // The result stays within 0..360 for negative input too, where the C remainder would give -1.
  EXPECT_EQ(359.0f, OrvexEngine_Mathf_Repeat(nullptr, -1, 360, nullptr));
  EXPECT_TRUE(OrvexEngine_Mathf_Approximately(nullptr, 0, 5e-38f, nullptr));
  // Beside zero a tolerance relative to the values shrinks to almost nothing, so a tiny absolute
  // one decides. These two cases place its limit between 5e-38 and 1e-37.
  EXPECT_FALSE(OrvexEngine_Mathf_Approximately(nullptr, 0, 1e-37f, nullptr));
  // The positive counterpart, 2147483648, does not fit in 32 bits, so the smallest int comes back
  // unchanged.
  EXPECT_EQ(INT32_MIN, OrvexEngine_Mathf_Abs_Int32(nullptr, INT32_MIN, nullptr));
  float velocity = 0;
  // The velocity is passed by address and updated, so a caller must keep it from one step to the
  // next. The step is checked by bounds alone: it moves towards 10 without leaping there.
  const float damped = OrvexEngine_Mathf_SmoothDamp(nullptr, 0, 10, &velocity, 0.3f, INFINITY, 0.02f, nullptr);
  EXPECT_GT(damped, 0.0f);
  EXPECT_LT(damped, 1.0f);
  EXPECT_GT(velocity, 0.0f);

  TravikArray* empty = travik::vm::Array::New(Class("System", "Single"), 0);
  EXPECT_EQ(0.0f, OrvexEngine_Mathf_Min_Array(nullptr, empty, nullptr));
  TravikArray* values = travik::vm::Array::New(Class("System", "Single"), 4);
  float* v = static_cast<float*>(TravikArrayElements(values));
  // A NaN after the first element loses each comparison and is passed over, leaving 1 as the
  // minimum and 3 as the maximum. Once it is the first element, nothing compares below it and it
  // remains the result.
  v[0] = 3, v[1] = kNaN, v[2] = 1, v[3] = 2;
  EXPECT_EQ(1.0f, OrvexEngine_Mathf_Min_Array(nullptr, values, nullptr));
  EXPECT_EQ(3.0f, OrvexEngine_Mathf_Max_Array(nullptr, values, nullptr));
  v[0] = kNaN;
  EXPECT_TRUE(std::isnan(OrvexEngine_Mathf_Min_Array(nullptr, values, nullptr)));
  // An empty array gives 0, but a null one raises.
  EXPECT_EQ("System.NullReferenceException", Raised([] { OrvexEngine_Mathf_Max_Array(nullptr, nullptr, nullptr); }));

  // Rectangle edges: setting xMin keeps the right edge, xMax keeps the left one.
  OrvexEngine_Rect_t r{0, 0, 10, 10};
  OrvexEngine_Rect_set_xMin(&r, 4, nullptr);
  // The right edge stays at 10, so the width becomes 10 - 4 = 6.
  EXPECT_EQ(0, std::memcmp(&r, Floats({4, 0, 6, 10}).data(), sizeof(r)));
  r = {0, 0, 10, 10};
  OrvexEngine_Rect_set_xMax(&r, 4, nullptr);
  EXPECT_EQ(0, std::memcmp(&r, Floats({0, 0, 4, 10}).data(), sizeof(r)));
  r = {0, 0, 10, 10};
  OrvexEngine_Rect_set_center(&r, {1, 2}, nullptr);
  // Setting the centre moves the rectangle and keeps its size: 1 - 10 / 2 = -4 and 2 - 10 / 2 =
  // -3.
  EXPECT_EQ(0, std::memcmp(&r, Floats({-4, -3, 10, 10}).data(), sizeof(r)));

  OrvexEngine_Plane_t plane;
  OrvexEngine_Plane_ctor(&plane, {0, 2, 0}, {0, 1, 0}, nullptr);
  // The stored normal has unit length, and the expected distance is minus the dot product of the
  // two vectors passed in: -(2 * 1) = -2. The byte comparison also demands that the zeros carry no
  // minus sign.
  EXPECT_EQ(0, std::memcmp(&plane, Floats({0, 1, 0, -2}).data(), sizeof(plane)));
  OrvexEngine_Ray_t ray;
  OrvexEngine_Ray_ctor(&ray, {0, 0, 0}, {0, 0, 5}, nullptr);
  const OrvexEngine_Vector3_t point = OrvexEngine_Ray_GetPoint(&ray, 2, nullptr);
  // The constructor scales the direction to unit length, so distance 2 lands at z = 2 and not at 2
  // * 5 = 10.
  EXPECT_EQ(0, std::memcmp(&point, Floats({0, 0, 2}).data(), sizeof(point)));

  // The yield instruction keeps its delay for the scheduler.
  OrvexEngine_WaitForSeconds_o* wait =
      reinterpret_cast<OrvexEngine_WaitForSeconds_o*>(travik::vm::Object::New(Class("OrvexEngine", "WaitForSeconds")));
  OrvexEngine_WaitForSeconds_ctor(wait, 1.25f, nullptr);
  EXPECT_EQ(1.25f, wait->m_Seconds);
}

// Equality looks at the native address held by the object, not at the identity of the managed
// object. An object whose address is zero therefore equals null.
TEST_F(EngineValueTest, TrackedReferencesWithoutANativeRecordEqualNull) {
  TravikClass* klass = Class("OrvexEngine", "TrackedReference");
  auto* gone = reinterpret_cast<OrvexEngine_TrackedReference_o*>(travik::vm::Object::New(klass));
  auto* live = reinterpret_cast<OrvexEngine_TrackedReference_o*>(travik::vm::Object::New(klass));
  auto* same = reinterpret_cast<OrvexEngine_TrackedReference_o*>(travik::vm::Object::New(klass));
  // The address is made up and must not be followed; the calls below just compare it or return it.
  // The object named gone keeps the zero it was created with.
  live->m_Ptr = same->m_Ptr = 0x1234;
  EXPECT_TRUE(OrvexEngine_TrackedReference_op_Equality(nullptr, gone, nullptr, nullptr));
  EXPECT_FALSE(OrvexEngine_TrackedReference_op_Equality(nullptr, nullptr, live, nullptr));
  // Two separate managed objects with one native address are equal.
  EXPECT_TRUE(OrvexEngine_TrackedReference_op_Equality(nullptr, live, same, nullptr));
  EXPECT_TRUE(OrvexEngine_TrackedReference_Equals(live, reinterpret_cast<TravikObject*>(same), nullptr));
  // Something that is no tracked reference counts as null.
  EXPECT_TRUE(OrvexEngine_TrackedReference_Equals(gone, reinterpret_cast<TravikObject*>(travik::vm::String::New("x")), nullptr));
  EXPECT_FALSE(OrvexEngine_TrackedReference_Equals(live, reinterpret_cast<TravikObject*>(travik::vm::String::New("x")), nullptr));
  // The hash code is the address itself, so objects that are equal by address also hash alike.
  EXPECT_EQ(0x1234, OrvexEngine_TrackedReference_GetHashCode(live, nullptr));
}

}  // namespace
