/*
 * Edits keyframe lists and turns a time into a curve value by finding the two keys around it and
 * blending them with a cubic. The searches rely on keys sorted by time. Evaluate first tries the
 * cached segment; on a miss it usually wraps the time, lets FindIndex pick the keys and has
 * CalculateCacheData store their cubic for the next call. EvaluateWithoutCache computes the blend
 * directly and stores nothing. Code that changes keys must clear the cache, or a later hit returns
 * values of the old keys.
 */
#include "Runtime/Foundation/Math/AnimationCurve.h"

#include <algorithm>
#include <cassert>
#include <functional>

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

bool IsFiniteCurveValue(float v) { return std::isfinite(v); }
bool IsFiniteCurveValue(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool IsFiniteCurveValue(const Quaternionf& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// first + (t - first) mod length. With every key at one time there is nothing to repeat: all times map
// onto that time instead of the 0/0 the plain formula would give.
float RepeatTime(float t, float first, float length) {
  if (length == 0.0f) return first;
  return first + ((t - first) - length * std::floor((t - first) / length));
}

// Sweeps back and forth with a period of twice the length; the absolute value of r is the distance
// from the last key. With first 0 and length 2, t = 3 gives r = 1 and t = 5 gives r = -1, so both
// map to time 1.
float PingPongTime(float t, float first, float length) {
  if (length == 0.0f) return first;
  const float doubled = 2.0f * length;
  const float r = (t - first) - doubled * std::floor((t - first) / doubled) - length;
  return first + (length - std::fabs(r));
}

float EvaluateCache(const AnimationCurveCache<float>& cache, float t) {
  const float x = t - cache.time;
  return cache.coeff[3] + x * (cache.coeff[2] + x * (cache.coeff[1] + x * cache.coeff[0]));
}

void SetConstantCache(AnimationCurveCache<float>& cache, int index, float start, float end, float value) {
  cache.index = index;
  cache.time = start;
  cache.timeEnd = end;
  cache.coeff[0] = 0.0f;
  cache.coeff[1] = 0.0f;
  cache.coeff[2] = 0.0f;
  cache.coeff[3] = value;
}

}  // namespace

template <class T>
KeyframeTpl<T>* InsertKeyframes(dynamic_array<KeyframeTpl<T>>& keys, KeyframeTpl<T>* position,
                                const KeyframeTpl<T>* first, const KeyframeTpl<T>* last) {
  static_assert(std::is_trivially_copyable_v<KeyframeTpl<T>>, "keys are moved as plain bytes");
  assert(position >= keys.begin() && position <= keys.end());
  assert(first <= last);
  // std::less orders unrelated pointers, which the built-in operators do not promise. A source
  // inside keys could dangle once the storage grows.
  assert(first == last || std::less<const KeyframeTpl<T>*>()(first, keys.begin()) ||
         !std::less<const KeyframeTpl<T>*>()(first, keys.end()));
  // Kept as an index because reserve may move the storage and leave position dangling.
  const size_t at = static_cast<size_t>(position - keys.begin());
  const size_t count = static_cast<size_t>(last - first);
  const size_t oldSize = keys.size();
  const size_t newSize = oldSize + count;
  if (newSize > keys.capacity()) keys.reserve(std::max(keys.capacity() * 2, newSize));
  keys.resize_uninitialized(newSize);
  KeyframeTpl<T>* data = keys.data();
  // The tail may overlap its destination, so it is copied from the back. Inserting 2 keys at index
  // 1 of 3 moves old keys 1 and 2 to slots 3 and 4.
  std::copy_backward(data + at, data + oldSize, data + newSize);
  std::copy(first, last, data + at);
  return data + at;
}

template <class T>
int AnimationCurveTpl<T>::AddKey(const Key& key) {
  ClearCache();
  const Key copy = key;  // key may live in the storage that the insertion moves
  Key* it = std::lower_bound(m_Curve.begin(), m_Curve.end(), copy.time,
                             [](const Key& k, float t) { return k.time < t; });
  // lower_bound stops at the first key not earlier than the new one, so an equal time can only be
  // here. The comparison is exact: keys one rounding step apart are both kept.
  if (it != m_Curve.end() && it->time == copy.time) return -1;
  Key* inserted = InsertKeyframes(m_Curve, it, &copy, &copy + 1);
  return static_cast<int>(inserted - m_Curve.begin());
}

template <class T>
void AnimationCurveTpl<T>::RemoveKeys(iterator first, iterator last) {
  ClearCache();
  m_Curve.erase(first, last);
}

template <class T>
void AnimationCurveTpl<T>::RemoveInvalidKeys() {
  // Slopes are not tested, since an infinite one legitimately marks a step. The surviving keys
  // keep their order.
  Key* kept = std::remove_if(m_Curve.begin(), m_Curve.end(), [](const Key& k) {
    return !std::isfinite(k.time) || !IsFiniteCurveValue(k.value);
  });
  m_Curve.erase(kept, m_Curve.end());
}

template <class T>
void AnimationCurveTpl<T>::ScaleTime(float factor) {
  for (Key& k : m_Curve) {
    // The factor must be positive to keep the keys in order. Slopes are value per time, so they
    // shrink as time stretches: factor 2 turns slope 3 into 1.5 and the curve keeps its shape.
    k.time *= factor;
    k.inSlope = k.inSlope / factor;
    k.outSlope = k.outSlope / factor;
  }
  ClearCache();
}

template <class T>
float AnimationCurveTpl<T>::WrapTime(float t) const {
  if (m_Curve.empty()) return t;
  const float first = m_Curve.front().time;
  const float last = m_Curve.back().time;
  const float length = last - first;
  int32_t mode;
  // Both end times count as inside and come back unchanged. For keys from 1 to 3, t = 3.5 repeats
  // to 1.5 and ping-pongs to 2.5.
  if (t < first)
    mode = m_PreInfinity;
  else if (t > last)
    mode = m_PostInfinity;
  else
    return t;
  if (mode == kCurveWrapClamp) return t < first ? first : last;
  if (mode == kCurveWrapPingPong) return PingPongTime(t, first, length);
  return RepeatTime(t, first, length);
}

template <class T>
void AnimationCurveTpl<T>::FindIndex(float t, int& lhs, int& rhs) const {
  const int n = GetKeyCount();
  assert(n > 0);
  const Key* keys = m_Curve.data();
  // The hint comes from the cache; a stale one (keys edited without clearing it) is not trusted.
  const int i = m_Cache.index;
  // Tries up to three segments from the hint in either direction before the binary search, which
  // suits times that advance in small steps.
  if (i >= 0 && i < n) {
    if (keys[i].time < t) {
      for (int s = 0; s < 3; ++s) {
        if (i + s + 1 < n && keys[i + s + 1].time > t) {
          lhs = i + s;
          rhs = std::min(i + s + 1, n - 1);
          return;
        }
      }
    } else {
      for (int s = 0; s < 3; ++s) {
        if (i - s >= 0 && keys[i - s].time <= t) {
          lhs = i - s;
          rhs = std::min(i - s + 1, n - 1);
          return;
        }
      }
    }
  }
  const Key* upper =
      std::upper_bound(keys, keys + n, t, [](float time, const Key& k) { return time < k.time; });
  const int u = static_cast<int>(upper - keys);
  // u is 0 for a time before the first key: a wrapped time that rounding left a hair below it, or a
  // caller's own. There is no key to its left, so the first key stands in.
  lhs = std::max(u - 1, 0);
  // At or after the last key both indices are n - 1, giving a segment of zero length.
  rhs = std::min(u, n - 1);
}

template <class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
  requires std::is_same_v<T, float>
{
  const Key& p = m_Curve[static_cast<size_t>(lhs)];
  const Key& q = m_Curve[static_cast<size_t>(rhs)];
  cache.index = lhs;
  cache.time = p.time + timeOffset;
  cache.timeEnd = q.time + timeOffset;
  // The floor avoids dividing by zero when both indices name the same key; the value difference is
  // then 0 as well.
  const float d = std::max(q.time - p.time, 0.0001f);
  const float m1 = p.outSlope;
  const float m2 = q.inSlope;
  const float dy = q.value - p.value;
  const float d2 = d * d;
  if (m1 == kInfinity || m2 == kInfinity) {
    cache.coeff[0] = 0.0f;
    cache.coeff[1] = 0.0f;
    cache.coeff[2] = 0.0f;
  } else {
    // Hermite form rewritten as powers of x. Keys (0, 0) and (2, 4) with flat slopes give c0 = -1
    // and c1 = 3, so x = 1 yields 2, halfway.
    cache.coeff[0] = ((d * m1 + d * m2 - dy - dy) / d2) / d;
    cache.coeff[1] = (3.0f * dy - 2.0f * d * m1 - d * m2) / d2;
    cache.coeff[2] = m1;
  }
  cache.coeff[3] = p.value;
}

template <class T>
T AnimationCurveTpl<T>::Evaluate(float t)
  requires std::is_same_v<T, float>
{
  const int n = GetKeyCount();
  if (n == 1) return m_Curve[0].value;
  if (m_Cache.time <= t && t < m_Cache.timeEnd) return EvaluateCache(m_Cache, t);
  if (n == 0) return 0.0f;

  const float first = m_Curve.front().time;
  const float last = m_Curve.back().time;
  int lhs, rhs;
  if (t >= last) {
    if (m_PostInfinity == kCurveWrapClamp) {
      // The open end lets every later finite time hit this constant segment.
      SetConstantCache(m_Cache, n - 1, last, kInfinity, m_Curve[static_cast<size_t>(n - 1)].value);
      return EvaluateCache(m_Cache, t);
    }
    // Alternate passes run backwards, which a cubic shifted only by a time offset cannot express,
    // so ping-pong is not cached.
    if (m_PostInfinity == kCurveWrapPingPong) return EvaluateWithoutCache(t);
    // The clamp removes rounding past either end. The offset t - w places the segment at the
    // unwrapped time: with keys at 0 and 2, t = 5 gives w = 1 and a cached range of 4 to 6.
    const float w = std::clamp(RepeatTime(t, first, last - first), first, last);
    FindIndex(w, lhs, rhs);
    CalculateCacheData(m_Cache, lhs, rhs, t - w);
    return EvaluateCache(m_Cache, t);
  }
  if (t < first) {
    if (m_PreInfinity == kCurveWrapClamp) {
      // The start must be finite: from minus infinity, x would be infinite, and infinity times a
      // zero coefficient is NaN. Times below this window simply refill it.
      SetConstantCache(m_Cache, 0, t - 1000.0f, first, m_Curve[0].value);
      return EvaluateCache(m_Cache, t);
    }
    if (m_PreInfinity == kCurveWrapPingPong) return EvaluateWithoutCache(t);
    const float w = RepeatTime(t, first, last - first);
    FindIndex(w, lhs, rhs);
    CalculateCacheData(m_Cache, lhs, rhs, t - w);
    return EvaluateCache(m_Cache, t);
  }
  FindIndex(t, lhs, rhs);
  CalculateCacheData(m_Cache, lhs, rhs, 0.0f);
  return EvaluateCache(m_Cache, t);
}

template <class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
  requires std::is_same_v<T, float>
{
  const int n = GetKeyCount();
  if (n == 0) return 0.0f;
  if (n == 1) return m_Curve[0].value;
  const float w = WrapTime(t);
  int lhs, rhs;
  // The cached index still serves as the search hint here, but is not changed.
  FindIndex(w, lhs, rhs);
  const Key& p = m_Curve[static_cast<size_t>(lhs)];
  const Key& q = m_Curve[static_cast<size_t>(rhs)];
  // Tested before the arithmetic, where an infinite slope times a zero weight would give NaN.
  if (p.outSlope == kInfinity || q.inSlope == kInfinity) return p.value;
  const float d = q.time - p.time;
  float u, m1, m2;
  if (d == 0.0f) {
    u = 0.0f;
    m1 = 0.0f;
    m2 = 0.0f;
  } else {
    // Position becomes a fraction of the segment, so slopes are scaled by its length to match.
    u = (w - p.time) / d;
    m1 = p.outSlope * d;
    m2 = q.inSlope * d;
  }
  const float u2 = u * u;
  const float u3 = u2 * u;
  return p.value * (2.0f * u3 - 3.0f * u2 + 1.0f) + m1 * (u3 - 2.0f * u2 + u) + m2 * (u3 - u2) +
         q.value * (3.0f * u2 - 2.0f * u3);
}

template class AnimationCurveTpl<float>;
// The empty prefix makes these definitions of what the header declares extern. A new member
// defined here must join the macro before other units can use it on these curves.
ORVEX_ANIMATION_CURVE_MEMBERS(, Vector3f)
ORVEX_ANIMATION_CURVE_MEMBERS(, Quaternionf)

template KeyframeTpl<float>* InsertKeyframes(dynamic_array<KeyframeTpl<float>>&, KeyframeTpl<float>*,
                                             const KeyframeTpl<float>*, const KeyframeTpl<float>*);
// The template body is visible only here, so each key type other units insert needs its own
// instantiation.
template KeyframeTpl<Vector3f>* InsertKeyframes(dynamic_array<KeyframeTpl<Vector3f>>&, KeyframeTpl<Vector3f>*,
                                                const KeyframeTpl<Vector3f>*, const KeyframeTpl<Vector3f>*);
template KeyframeTpl<Quaternionf>* InsertKeyframes(dynamic_array<KeyframeTpl<Quaternionf>>&,
                                                   KeyframeTpl<Quaternionf>*, const KeyframeTpl<Quaternionf>*,
                                                   const KeyframeTpl<Quaternionf>*);
