#pragma once
// The kit's cloth: particles moved by a position-based solver of its own, held together by the distance
// constraints of a fabric (the edges of its triangles) and by tethers to the fixed particles, kept within
// motion constraints around a target pose, out of separation spheres, and out of collision spheres and
// capsules. Cloths live in a cloth scene, which steps every cloth as one task of the host's dispatcher:
// a cloth's result depends only on its own inputs, never on the number of workers or on timing.
//
// Particles, constraints and collision shapes are in the cloth's frame (its global pose); the scene's
// gravity and the cloth's external acceleration are in the world and are turned into that frame.
//
// Threads: a scene and its cloths are used from one thread at a time, never between simulate and
// fetchResults; the dispatcher runs the cloths' tasks on any thread.
#include <atomic>
#include <cstdint>

#include "Platform/Physics3D/Kit.h"

namespace kit3d {

struct ClothParticle {
  Vec3 pos;
  // 0 fixed, otherwise free (the solver takes every free particle as of one weight).
  float invWeight = 1.0f;
};

// A sphere around a target position: a motion constraint keeps its particle inside (radius 0 or less
// holds it on the position), a separation constraint keeps it outside.
struct ClothParticleMotionConstraint {
  Vec3 pos;
  float radius = 0.0f;
};
using ClothParticleSeparationConstraint = ClothParticleMotionConstraint;

struct ClothSphere {
  Vec3 pos;
  float radius = 0.0f;
};

struct ClothMeshDesc {
  const ClothParticle* points = nullptr;
  uint32_t pointCount = 0;
  // Three indices a triangle.
  const uint16_t* triangles = nullptr;
  uint32_t triangleCount = 0;
};

struct FabricData;
class ClothFabric;
class Cloth;
class ClothScene;
struct ClothMeshDesc;
ClothFabric* ClothFabricCreate(Physics& physics, const ClothMeshDesc& desc, const Vec3& gravityDirection,
                               bool useGeodesicTether);
Cloth* CreateCloth(Physics& physics, const Pose& pose, ClothFabric& fabric, const ClothParticle* particles);
ClothScene* CreateClothScene(Physics& physics, CpuDispatcher& dispatcher, const Vec3& gravity);

// The constraints of a mesh: one distance constraint per distinct triangle edge at its rest length, and
// for each free particle a tether to the fixed particle nearest to it along the edges.
class ClothFabric {
 public:
  void release();
  uint32_t getNbParticles() const;
  uint32_t getNbEdges() const;
  uint32_t getNbTethers() const;

 private:
  friend ClothFabric* ClothFabricCreate(Physics&, const ClothMeshDesc&, const Vec3&, bool);
  friend Cloth* CreateCloth(Physics&, const Pose&, ClothFabric&, const ClothParticle*);
  FabricData* m_Data = nullptr;
};

// Null (reported) for a description with an index past its points or no points.
ClothFabric* ClothFabricCreate(Physics& physics, const ClothMeshDesc& desc, const Vec3& gravityDirection,
                               bool useGeodesicTether);

struct ClothData;
class ClothScene;

class Cloth {
 public:
  void release();
  ClothScene* getScene() const;
  uint32_t getNbParticles() const;
  // The particles as of the last step, until unlockParticleData; null while the scene simulates.
  ClothParticle* lockParticleData();
  void unlockParticleData();
  // Both arrays of getNbParticles records; previous is the pose before current (their difference is the
  // particles' motion).
  void setParticles(const ClothParticle* current, const ClothParticle* previous);
  // One record a particle, or null for none.
  void setMotionConstraints(const ClothParticleMotionConstraint* constraints);
  uint32_t getNbMotionConstraints() const;
  bool getMotionConstraints(ClothParticleMotionConstraint* out) const;
  void setSeparationConstraints(const ClothParticleSeparationConstraint* constraints);
  uint32_t getNbSeparationConstraints() const;
  void setCollisionSpheres(const ClothSphere* spheres, uint32_t count);
  uint32_t getNbCollisionSpheres() const;
  // A capsule between two collision spheres, each end with its sphere's radius.
  void addCollisionCapsule(uint32_t first, uint32_t second);
  uint32_t getNbCollisionCapsules() const;
  void setExternalAcceleration(const Vec3& acceleration);
  void setGlobalPose(const Pose& pose);
  Pose getGlobalPose() const;
  // The pose the next step moves the cloth's frame to.
  void setTargetPose(const Pose& pose);
  void clearInterpolation();
  // Iterations per second of simulated time (at least one a step).
  void setSolverFrequency(float frequency);
  // The share of the particles' velocity lost per iteration, 0..1.
  void setDampingCoefficient(float damping);
  void setStretchStiffness(float stiffness);
  // Tethers stretch to this times their rest length; 0 turns them off.
  void setTetherConfig(float scale);
  // The particles' bounds in the world, grown by inflation times nothing (the particles have no size).
  void getWorldBounds(float inflation, Vec3& min, Vec3& max) const;
  // A sleeping cloth is not stepped: its particles stay where they are until it is woken.
  void wakeUp();
  void putToSleep();
  bool isSleeping() const;
  // Whether the scene's gravity acts on the cloth (it does at creation).
  void setGravityEnabled(bool enabled);
  void* userData = nullptr;

 private:
  friend Cloth* CreateCloth(Physics&, const Pose&, ClothFabric&, const ClothParticle*);
  friend class ClothScene;
  ClothData* m_Data = nullptr;
};

// A cloth of the fabric with these particles (fabric.getNbParticles of them); null (reported) for a pose
// that is not valid.
Cloth* CreateCloth(Physics& physics, const Pose& pose, ClothFabric& fabric, const ClothParticle* particles);

struct ClothSceneData;

class ClothScene {
 public:
  void release();
  void setGravity(const Vec3& gravity);
  Vec3 getGravity() const;
  void addCloth(Cloth& cloth);
  void removeCloth(Cloth& cloth);
  uint32_t getNbCloths() const;
  Cloth* getCloth(uint32_t index) const;
  // Starts a step: one task a cloth through the dispatcher; completion (when given) gets a reference that
  // the last task drops.
  void simulate(float elapsedTime, LightCpuTask* completion = nullptr);
  bool fetchResults(bool block = true);
  bool isSimulating() const;
  TaskManager* getTaskManager() const;

 private:
  friend ClothScene* CreateClothScene(Physics&, CpuDispatcher&, const Vec3&);
  ClothSceneData* m_Data = nullptr;
};

ClothScene* CreateClothScene(Physics& physics, CpuDispatcher& dispatcher, const Vec3& gravity);

}  // namespace kit3d
