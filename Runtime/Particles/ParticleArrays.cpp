/*
 * Keeps a particle set's parallel arrays at one length while optional attributes are switched on.
 * Resizing, copying and swapping go through one visitor that skips attributes whose flag is off,
 * so a per-particle array left out of it would fall out of step. The enabling functions raise a
 * flag and then fill the new arrays up to Count(), which is the length of position. Append lists
 * its arrays by hand because its caller decides about two of the groups. The collision event lists
 * are not per particle and stay outside the visitor.
 */
#include "Runtime/Particles/ParticleArrays.h"

#include <utility>

namespace {

// Overwrites existing elements as well as new ones; the resize itself leaves added elements
// without a value.
template <class T>
void FillTo(dynamic_array<T>& array, size_t n, const T& value) {
  array.resize_uninitialized(n);
  for (size_t i = 0; i < n; ++i) array[i] = value;
}

template <class T>
void SwapElements(dynamic_array<T>& array, size_t i, size_t j) {
  std::swap(array[i], array[j]);
}

// The length comes from source. The target must already hold first + source.size() elements, since
// nothing here grows it, and an empty source copies nothing.
template <class T>
void CopyRange(dynamic_array<T>& target, const dynamic_array<T>& source, size_t first) {
  for (size_t i = 0; i < source.size(); ++i) target[first + i] = source[i];
}

}  // namespace

ParticleArrays::ParticleArrays()
    : position(kMemDynamicArray),
      velocity(kMemDynamicArray),
      animatedVelocity(kMemDynamicArray),
      emitterVelocity(kMemDynamicArray),
      axisOfRotation(kMemDynamicArray),
      rotationX(kMemDynamicArray),
      rotationY(kMemDynamicArray),
      rotationZ(kMemDynamicArray),
      rotationalSpeedX(kMemDynamicArray),
      rotationalSpeedY(kMemDynamicArray),
      rotationalSpeedZ(kMemDynamicArray),
      size(kMemDynamicArray),
      color(kMemDynamicArray),
      randomSeed(kMemDynamicArray),
      lifetime(kMemDynamicArray),
      invStartLifetime(kMemDynamicArray),
      emitAccumulator{dynamic_array<float>(kMemDynamicArray), dynamic_array<float>(kMemDynamicArray)},
      collisionEvents{dynamic_array<ParticleContactEvent>(kMemDynamicArray),
                      dynamic_array<ParticleContactEvent>(kMemDynamicArray)} {}

template <class Visit>
void ParticleArrays::ForEachPresentArray(Visit&& visit) {
  visit(position);
  visit(velocity);
  visit(animatedVelocity);
  if (usesEmitterVelocity) visit(emitterVelocity);
  if (usesAxisOfRotation) visit(axisOfRotation);
  if (uses3DRotation) {
    visit(rotationX);
    visit(rotationY);
  }
  visit(rotationZ);
  if (usesRotationalSpeed) {
    // Speeds about x and y need both flags; with rotational speed alone, only the z array takes
    // part.
    if (uses3DRotation) {
      visit(rotationalSpeedX);
      visit(rotationalSpeedY);
    }
    visit(rotationalSpeedZ);
  }
  visit(size);
  visit(color);
  visit(randomSeed);
  visit(lifetime);
  visit(invStartLifetime);
  for (int i = 0; i < subEmitterBirthCount; ++i) visit(emitAccumulator[i]);
}

void ParticleArrays::Reserve(size_t n) {
  ForEachPresentArray([n](auto& array) { array.reserve(n); });
}

// Added slots hold no defined values until the caller writes them.
void ParticleArrays::Resize(size_t n) {
  ForEachPresentArray([n](auto& array) { array.resize_uninitialized(n); });
}

// The source stays where it is, so filling hole 1 of five particles takes CopyParticle(1, 4) and
// then Resize(4).
void ParticleArrays::CopyParticle(size_t target, size_t source) {
  ForEachPresentArray([target, source](auto& array) { array[target] = array[source]; });
}

void ParticleArrays::Swap(size_t i, size_t j) {
  ForEachPresentArray([i, j](auto& array) { SwapElements(array, i, j); });
}

// This set's flags choose most of the arrays, so other needs the same groups filled. With
// copyAxis, this set's axis array must already be sized too.
void ParticleArrays::Append(const ParticleArrays& other, size_t first, bool copyAxis, bool copyAccumulators) {
  CopyRange(position, other.position, first);
  CopyRange(velocity, other.velocity, first);
  CopyRange(animatedVelocity, other.animatedVelocity, first);
  CopyRange(rotationZ, other.rotationZ, first);
  CopyRange(size, other.size, first);
  CopyRange(color, other.color, first);
  CopyRange(randomSeed, other.randomSeed, first);
  CopyRange(lifetime, other.lifetime, first);
  CopyRange(invStartLifetime, other.invStartLifetime, first);
  if (uses3DRotation) {
    CopyRange(rotationX, other.rotationX, first);
    CopyRange(rotationY, other.rotationY, first);
  }
  if (usesRotationalSpeed) {
    CopyRange(rotationalSpeedZ, other.rotationalSpeedZ, first);
    if (uses3DRotation) {
      CopyRange(rotationalSpeedX, other.rotationalSpeedX, first);
      CopyRange(rotationalSpeedY, other.rotationalSpeedY, first);
    }
  }
  if (usesEmitterVelocity) CopyRange(emitterVelocity, other.emitterVelocity, first);
  if (copyAxis) CopyRange(axisOfRotation, other.axisOfRotation, first);
  if (copyAccumulators)
    for (int i = 0; i < subEmitterBirthCount; ++i) CopyRange(emitAccumulator[i], other.emitAccumulator[i], first);
}

void ParticleArrays::EnableAxisOfRotation() {
  usesAxisOfRotation = true;
  FillTo(axisOfRotation, Count(), Vector3f(0.0f, 1.0f, 0.0f));
}

void ParticleArrays::EnableRotationalSpeed() {
  usesRotationalSpeed = true;
  FillTo(rotationalSpeedZ, Count(), 0.0f);
  if (uses3DRotation) {
    FillTo(rotationalSpeedX, Count(), 0.0f);
    FillTo(rotationalSpeedY, Count(), 0.0f);
  }
}

void ParticleArrays::Enable3DRotation() {
  uses3DRotation = true;
  FillTo(rotationX, Count(), 0.0f);
  FillTo(rotationY, Count(), 0.0f);
  // Speeds enabled before 3D rotation got no x and y arrays at that time, so they are created
  // here.
  if (usesRotationalSpeed) EnableRotationalSpeed();
}

void ParticleArrays::EnableEmitterVelocity() {
  usesEmitterVelocity = true;
  FillTo(emitterVelocity, Count(), Vector3f(0.0f, 0.0f, 0.0f));
}

void ParticleArrays::SetSubEmitterBirthCount(int n) {
  if (n > kMaxBirthSubEmitters) n = kMaxBirthSubEmitters;
  if (n < 0) n = 0;
  // Starting at the old count lets running accumulators keep their sums. Going from 2 to 1 and
  // back to 2 zeroes the second one again.
  for (int i = subEmitterBirthCount; i < n; ++i) FillTo(emitAccumulator[i], Count(), 0.0f);
  subEmitterBirthCount = n;
}

void ParticleArrays::SetRecordCollisionEvents(bool on) {
  // Turning recording off replaces both lists with empty ones, so a later restart begins without
  // old events.
  if (!on && recordsCollisionEvents) {
    for (auto& list : collisionEvents) list = dynamic_array<ParticleContactEvent>(kMemDynamicArray);
  }
  recordsCollisionEvents = on;
}
