#pragma once
// The two box records. AABB is centre then extents (half sizes, non-negative), serialized as "AABB" with
// "m_Center" and "m_Extent" and passed to managed code as its bounds record. MinMaxAABB is min then max and
// serves accumulation: an empty one has min = +infinity and max = -infinity, so the first point sets both.
#include <limits>

#include "Runtime/Foundation/Math/Vector3.h"

struct AABB {
  Vector3f m_Center;
  Vector3f m_Extent;

  AABB() = default;
  constexpr AABB(const Vector3f& center, const Vector3f& extent) : m_Center(center), m_Extent(extent) {}

  Vector3f GetMin() const { return m_Center - m_Extent; }
  Vector3f GetMax() const { return m_Center + m_Extent; }
  constexpr bool operator==(const AABB& o) const { return m_Center == o.m_Center && m_Extent == o.m_Extent; }
  constexpr bool operator!=(const AABB& o) const { return !(*this == o); }

  // Centre and extents all 0. Constant-initialised, so it holds its value before any static initialiser runs.
  static const AABB zero;
};

static_assert(sizeof(AABB) == 24, "AABB is centre then extents, six packed floats");

inline constexpr AABB AABB::zero{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};

struct MinMaxAABB {
  Vector3f m_Min;
  Vector3f m_Max;

  // Empty: ready for accumulation.
  MinMaxAABB()
      : m_Min(std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
              std::numeric_limits<float>::infinity()),
        m_Max(-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
              -std::numeric_limits<float>::infinity()) {}
  constexpr MinMaxAABB(const Vector3f& min, const Vector3f& max) : m_Min(min), m_Max(max) {}
  explicit MinMaxAABB(const AABB& box) : m_Min(box.GetMin()), m_Max(box.GetMax()) {}

  void Init() { *this = MinMaxAABB(); }
  void Encapsulate(const Vector3f& p) {
    m_Min = Min(m_Min, p);
    m_Max = Max(m_Max, p);
  }
  // False for an empty box (min above max on some axis).
  bool IsValid() const { return !(m_Min.x > m_Max.x || m_Min.y > m_Max.y || m_Min.z > m_Max.z); }
  Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
  Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }
};

static_assert(sizeof(MinMaxAABB) == 24, "MinMaxAABB is min then max, six packed floats");

inline AABB ToAABB(const MinMaxAABB& box) { return AABB(box.GetCenter(), box.GetExtent()); }
