#pragma once
// Cubic Hermite keyframe curves with wrap modes before the first and after the last key. Evaluation
// keeps the cubic of the segment it last used, so consecutive evaluations inside one segment are a
// single polynomial and need no key search. One template serves float, vector and quaternion curves;
// evaluation is built for float curves.
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"

template <class T>
constexpr T AnimationCurveZero();
template <>
constexpr float AnimationCurveZero<float>() { return 0.0f; }
template <>
constexpr Vector3f AnimationCurveZero<Vector3f>() { return Vector3f(0.0f, 0.0f, 0.0f); }
template <>
constexpr Quaternionf AnimationCurveZero<Quaternionf>() { return Quaternionf(0.0f, 0.0f, 0.0f, 0.0f); }

// A slope of +infinity marks a stepped key: the segment it bounds holds the left key's value.
template <class T>
struct KeyframeTpl {
  float time;
  T value;
  T inSlope;
  T outSlope;

  KeyframeTpl() : KeyframeTpl(0.0f, AnimationCurveZero<T>()) {}
  KeyframeTpl(float inTime, const T& inValue)
      : time(inTime), value(inValue), inSlope(AnimationCurveZero<T>()), outSlope(AnimationCurveZero<T>()) {}

  // Float, vector and quaternion keys are all stored as "Keyframe".
  static const char* GetTypeString() { return "Keyframe"; }

  // Vector and quaternion values are math types, whose type-tree nodes carry this flag.
  static constexpr uint32_t kValueMetaFlags = std::is_same_v<T, float> ? 0 : 0x200000;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(time, "time");
    transfer.Transfer(value, "value", kValueMetaFlags);
    transfer.Transfer(inSlope, "inSlope", kValueMetaFlags);
    transfer.Transfer(outSlope, "outSlope", kValueMetaFlags);
  }
};

using Keyframe = KeyframeTpl<float>;
static_assert(sizeof(Keyframe) == 16, "a float key is four packed floats in memory and in files");

// One segment's cubic c3 + x·(c2 + x·(c1 + x·c0)), x = time - start, valid for start <= time < end.
template <class T>
struct AnimationCurveCache {
  int32_t index;  // left key of the segment; where the next key search starts
  float time;     // segment start
  float timeEnd;  // segment end (exclusive)
  T coeff[4];     // c0, c1, c2, c3

  AnimationCurveCache() { Invalidate(); }

  // An empty cache starts at +infinity, so no time falls inside it.
  void Invalidate() {
    index = 0;
    time = std::numeric_limits<float>::infinity();
    timeEnd = -std::numeric_limits<float>::infinity();
    for (T& c : coeff) c = AnimationCurveZero<T>();
  }
};

// Wrap modes before the first key (pre-infinity) and after the last (post-infinity). Any other stored
// value behaves as repeat.
enum : int32_t {
  kCurveWrapPingPong = 0,
  kCurveWrapRepeat = 1,
  kCurveWrapClamp = 2,
};

// Inserts the keys [first, last) before position, growing the storage to the larger of twice its
// capacity and the new size when it is too small. Returns the first inserted key. The source range
// must not lie inside keys.
template <class T>
KeyframeTpl<T>* InsertKeyframes(dynamic_array<KeyframeTpl<T>>& keys, KeyframeTpl<T>* position,
                                const KeyframeTpl<T>* first, const KeyframeTpl<T>* last);

template <class T>
class AnimationCurveTpl {
 public:
  using Key = KeyframeTpl<T>;
  using Keys = dynamic_array<Key>;
  using Cache = AnimationCurveCache<T>;
  using iterator = Key*;

  explicit AnimationCurveTpl(MemLabel label = kMemDefault) : m_Curve(label) {}

  // Whatever its key type, a curve is stored as "AnimationCurve".
  static const char* GetTypeString() { return "AnimationCurve"; }

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // May fill the segment cache: evaluation mutates the curve.
  T Evaluate(float time)
    requires std::is_same_v<T, float>;
  // The same value without consulting or filling the cache.
  T EvaluateWithoutCache(float time) const
    requires std::is_same_v<T, float>;

  void ClearCache() {
    m_Cache.Invalidate();
    m_SecondCache.Invalidate();
  }

  // Inserts the key in time order and returns its index; -1 when a key already has that time.
  int AddKey(const Key& key);
  void RemoveKeys(iterator first, iterator last);
  // Drops keys whose time or value is infinite or NaN. Leaves the caches to the caller.
  void RemoveInvalidKeys();
  void ScaleTime(float factor);

  // The time folded into [first key, last key] by the wrap modes.
  float WrapTime(float time) const;
  // The segment around time, starting the search at the cached segment.
  void FindIndex(float time, int& lhs, int& rhs) const;
  // The cubic of keys[lhs] to keys[rhs], its time range shifted by timeOffset.
  void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
    requires std::is_same_v<T, float>;

  int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
  const Key& GetKey(int index) const { return m_Curve[static_cast<size_t>(index)]; }
  // Editing keys directly leaves the caches stale; clear them afterwards.
  Keys& GetKeys() { return m_Curve; }
  const Keys& GetKeys() const { return m_Curve; }

  int32_t GetPreInfinity() const { return m_PreInfinity; }
  int32_t GetPostInfinity() const { return m_PostInfinity; }
  int32_t GetRotationOrder() const { return m_RotationOrder; }
  void SetPreInfinity(int32_t mode) { m_PreInfinity = mode; }
  void SetPostInfinity(int32_t mode) { m_PostInfinity = mode; }
  void SetRotationOrder(int32_t order) { m_RotationOrder = order; }

  Cache& GetCache() { return m_Cache; }
  const Cache& GetCache() const { return m_Cache; }
  Cache& GetSecondCache() { return m_SecondCache; }
  const Cache& GetSecondCache() const { return m_SecondCache; }

 private:
  Cache m_Cache;
  Cache m_SecondCache;
  Keys m_Curve;
  int32_t m_PreInfinity = kCurveWrapClamp;
  int32_t m_PostInfinity = kCurveWrapClamp;
  int32_t m_RotationOrder = 4;
};

template <class T>
template <class TransferFunction>
void AnimationCurveTpl<T>::Transfer(TransferFunction& transfer) {
  transfer.SetVersion(2);
  transfer.Transfer(m_Curve, "m_Curve");
  transfer.Transfer(m_PreInfinity, "m_PreInfinity");
  transfer.Transfer(m_PostInfinity, "m_PostInfinity");
  transfer.Transfer(m_RotationOrder, "m_RotationOrder");
  // Cached segments describe the keys that were there before the read.
  if constexpr (TransferFunction::IsReading()) ClearCache();
}

using AnimationCurve = AnimationCurveTpl<float>;
using AnimationCurveVec3 = AnimationCurveTpl<Vector3f>;
using AnimationCurveQuat = AnimationCurveTpl<Quaternionf>;

// Vector and quaternion curves are instantiated member by member: instantiating the whole class would
// also instantiate the float-only evaluation, which some compilers do despite its constraint. Only
// those members are declared instantiated elsewhere; a class-wide declaration would also promise the
// inline members, which nobody emits, so unoptimised builds would not link.
#define ORVEX_ANIMATION_CURVE_MEMBERS(PREFIX, T)                                            \
  PREFIX template int AnimationCurveTpl<T>::AddKey(const Key&);                             \
  PREFIX template void AnimationCurveTpl<T>::RemoveKeys(iterator, iterator);                \
  PREFIX template void AnimationCurveTpl<T>::RemoveInvalidKeys();                           \
  PREFIX template void AnimationCurveTpl<T>::ScaleTime(float);                              \
  PREFIX template float AnimationCurveTpl<T>::WrapTime(float) const;                        \
  PREFIX template void AnimationCurveTpl<T>::FindIndex(float, int&, int&) const;

extern template class AnimationCurveTpl<float>;
ORVEX_ANIMATION_CURVE_MEMBERS(extern, Vector3f)
ORVEX_ANIMATION_CURVE_MEMBERS(extern, Quaternionf)
