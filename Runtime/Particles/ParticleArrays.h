#pragma once
// The live particles of one system as a structure of arrays: one array per attribute, all of one length,
// so the per-step loops run over contiguous floats and vectors. Optional groups (axis of rotation,
// rotational speed, 3D rotation, emitter velocity, birth sub-emitter accumulators) cost nothing until a
// module switches them on, and then stay on. Removal moves the last particle into the hole: order carries
// no meaning. The main set of a system is reference-counted, since a geometry job may still read it after
// the system is gone.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"

// One recorded collision for the collision messages; filled by the collision module.
struct ParticleContactEvent {
  Vector3f intersection;
  Vector3f normal;
  Vector3f velocity;
  int32_t colliderInstanceID;
  int32_t bodyInstanceID;
};

class ParticleArrays {
 public:
  static constexpr int kMaxBirthSubEmitters = 2;

  ParticleArrays();
  ParticleArrays(const ParticleArrays&) = delete;
  ParticleArrays& operator=(const ParticleArrays&) = delete;

  size_t Count() const { return position.size(); }
  void Reserve(size_t n);
  void Resize(size_t n);
  void CopyParticle(size_t target, size_t source);
  void Swap(size_t i, size_t j);
  // Copies every particle of other into first, first + 1, ... of this set, already resized by the caller.
  void Append(const ParticleArrays& other, size_t first, bool copyAxis, bool copyAccumulators);

  void EnableAxisOfRotation();
  void EnableRotationalSpeed();
  void Enable3DRotation();
  void EnableEmitterVelocity();
  void SetSubEmitterBirthCount(int n);
  void SetRecordCollisionEvents(bool on);

  bool UsesAxisOfRotation() const { return usesAxisOfRotation; }
  bool UsesRotationalSpeed() const { return usesRotationalSpeed; }
  bool Uses3DRotation() const { return uses3DRotation; }
  bool UsesEmitterVelocity() const { return usesEmitterVelocity; }
  bool RecordsCollisionEvents() const { return recordsCollisionEvents; }
  int SubEmitterBirthCount() const { return subEmitterBirthCount; }

  void Retain() { referenceCount.fetch_add(1, std::memory_order_acq_rel); }
  // True when this call dropped the last reference: the caller frees the set.
  bool Release() { return referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  int32_t ReferenceCount() const { return referenceCount.load(std::memory_order_acquire); }

  dynamic_array<Vector3f> position;
  dynamic_array<Vector3f> velocity;
  dynamic_array<Vector3f> animatedVelocity;
  dynamic_array<Vector3f> emitterVelocity;
  dynamic_array<Vector3f> axisOfRotation;
  dynamic_array<float> rotationX;
  dynamic_array<float> rotationY;
  dynamic_array<float> rotationZ;
  dynamic_array<float> rotationalSpeedX;
  dynamic_array<float> rotationalSpeedY;
  dynamic_array<float> rotationalSpeedZ;
  dynamic_array<float> size;
  dynamic_array<ColorRGBA32> color;
  dynamic_array<uint32_t> randomSeed;
  dynamic_array<float> lifetime;
  dynamic_array<float> invStartLifetime;
  dynamic_array<float> emitAccumulator[kMaxBirthSubEmitters];
  dynamic_array<ParticleContactEvent> collisionEvents[2];
  int32_t currentCollisionEvents = 0;

 private:
  template <class Visit>
  void ForEachPresentArray(Visit&& visit);

  bool usesAxisOfRotation = false;
  bool usesRotationalSpeed = false;
  bool uses3DRotation = false;
  bool usesEmitterVelocity = false;
  bool recordsCollisionEvents = false;
  int32_t subEmitterBirthCount = 0;
  std::atomic<int32_t> referenceCount{1};
};
