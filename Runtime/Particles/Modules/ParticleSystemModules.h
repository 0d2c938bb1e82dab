#pragma once
// The seventeen modules of a particle system: plain data classes derived from ParticleSystemModule, each
// with an enabled flag, its settings, its stored layout (a node that opens with "enabled" and an alignment)
// and, for some, a consistency step that runs after every transfer. The initial, shape and emission modules
// act here (InitialModule.cpp, ShapeModule.cpp, EmissionModule.cpp), the colour, size and texture-sheet
// modules on the geometry job's render data (RenderDataModules.cpp); the others carry their settings and
// layouts, and act once their own code exists.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/NamedPPtr.h"
#include "Runtime/Foundation/Geometry/Plane.h"
#include "Runtime/Particles/CollisionCellCache.h"
#include "Runtime/Particles/Modules/MinMaxCurve.h"
#include "Runtime/Particles/ParticleRandom.h"

class Matrix4x4f;
struct MinMaxAABB;
class ParticleArrays;
class ParticleSystem;
struct ParticleEmissionBatch;
struct ShapeMeshState;
struct ParticleMainSettings;
struct ParticleSystemRunState;

class ParticleSystemModule {
 public:
  explicit ParticleSystemModule(bool on) : enabled(on) {}
  virtual ~ParticleSystemModule() = default;

  template <class TransferFunction>
  void TransferHeader(TransferFunction& transfer) {
    transfer.Transfer(enabled, "enabled");
    transfer.Align();
  }

  bool enabled;
};

using TransformRef = NamedPPtr<"PPtr<Transform>">;
using MeshRef = NamedPPtr<"PPtr<Mesh>">;
using MeshRendererRef = NamedPPtr<"PPtr<MeshRenderer>">;
using SkinnedMeshRendererRef = NamedPPtr<"PPtr<SkinnedMeshRenderer>">;
using ParticleSystemRef = NamedPPtr<"PPtr<ParticleSystem>">;

// ---------------------------------------------------------------------------------------------------
// Initial module: the start values of new particles, gravity, the particle limit, and the generator
// the start values and the particles' own seeds come from.
class InitialModule : public ParticleSystemModule {
 public:
  InitialModule();
  static const char* GetTypeString() { return "InitialModule"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);
  void CheckConsistency();
  void ResetSeed(const ParticleMainSettings& settings);

  Vector3f GetGravity(const ParticleMainSettings& settings, const ParticleSystemRunState& state) const;
  void BeginStep(const ParticleMainSettings& settings, const ParticleSystemRunState& state, ParticleArrays& particles,
                 size_t first, size_t end, bool clearRotationalSpeed, float dt) const;
  // Fills the particles first .. Count − 1 that emission has just appended.
  void Start(const ParticleMainSettings& settings, const ParticleSystemRunState& state, ParticleArrays& particles,
             const Matrix4x4f& emission, size_t first, float systemTime);
  // Appends the particles of a closed-form batch that are still alive, with their ages.
  void StartBatch(const ParticleMainSettings& settings, const ParticleSystemRunState& state, ParticleArrays& particles,
                  const ParticleEmissionBatch& batch, dynamic_array<float>& ages);

  MinMaxCurve startLifetime;
  MinMaxCurve startSpeed;
  MinMaxGradient startColor;
  MinMaxCurve startSize;
  MinMaxCurve startRotationX;
  MinMaxCurve startRotationY;
  MinMaxCurve startRotation;
  float randomizeRotationDirection = 0.0f;
  float gravityModifier = 0.0f;
  float inheritVelocity = 0.0f;  // only read from version-1 data, until the system converts it
  int32_t maxNumParticles = 1000;
  bool rotation3D = false;
  ParticleRandom random;
};

// ---------------------------------------------------------------------------------------------------
enum ParticleShapeType : int32_t {
  kShapeSphere = 0,
  kShapeSphereShell = 1,
  kShapeHemisphere = 2,
  kShapeHemisphereShell = 3,
  kShapeCone = 4,
  kShapeBox = 5,
  kShapeMesh = 6,
  kShapeConeShell = 7,
  kShapeConeVolume = 8,
  kShapeConeVolumeShell = 9,
  kShapeCircle = 10,
  kShapeCircleEdge = 11,
  kShapeSingleSidedEdge = 12,
  kShapeMeshRenderer = 13,
  kShapeSkinnedMeshRenderer = 14,
};

// Where a new particle starts and in which direction it leaves.
class ShapeModule : public ParticleSystemModule {
 public:
  ShapeModule() : ParticleSystemModule(true) {}
  static const char* GetTypeString() { return "ShapeModule"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);
  void CheckConsistency();
  void ResetSeed(const ParticleMainSettings& settings);

  // Places the particles first .. Count − 1 (already filled by the initial module). emitter is
  // localToWorld in world-space simulation, the identity in local space.
  void InitializeParticles(const ParticleSystemRunState& state, ParticleArrays& particles, const Matrix4x4f& emitter,
                           size_t first, bool setRotationAxis);
  // Widens a min/max box (six floats) for the emission volume and the directions over (near, far).
  void GetShapeBounds(float bounds[6], const Vector3f& shapeScale, const float distances[2]) const;

  // The mesh shapes (MeshShape.cpp), main thread only: find the mesh of the current type and link to it,
  // clamp the material index and build the triangle list; rebuild the list; hold the mesh data (and a
  // skinned mesh's pose relative to the emitter) for one update, and let go after it; forget a deleted mesh.
  void ResolveMesh();
  void BuildTriangleList();
  void AcquireMeshData(const Matrix4x4f& worldToEmitter);
  void ReleaseMeshData();
  void OnMeshDeleted();
  bool IsMeshType() const { return type == kShapeMesh || type == kShapeMeshRenderer || type == kShapeSkinnedMeshRenderer; }

  int32_t type = kShapeCone;
  float radius = 1.0f;
  float angle = 25.0f;
  float length = 5.0f;
  float boxX = 1.0f, boxY = 1.0f, boxZ = 1.0f;
  float arc = 360.0f;
  int32_t placementMode = 0;
  MeshRef m_Mesh;
  MeshRendererRef m_MeshRenderer;
  SkinnedMeshRendererRef m_SkinnedMeshRenderer;
  int32_t m_MeshMaterialIndex = 0;
  float m_MeshNormalOffset = 0.0f;
  bool m_UseMeshMaterialIndex = false;
  bool m_UseMeshColors = true;
  bool randomDirection = false;
  ParticleRandom random;
  // The mesh shapes' runtime state, owned by the system (not settings: a reset keeps it).
  ShapeMeshState* meshState = nullptr;

 private:
  // A point, normal and colour on the mesh by the placement mode; false when nothing can be sampled.
  bool SampleMesh(Vector3f& position, Vector3f& normal, ColorRGBA32& color);
  void ApplyShapeSample(const Matrix4x4f& emitter, const Vector3f& shapeScale, ParticleArrays& particles, size_t i,
                        Vector3f p, Vector3f d, bool allowRandomDirection, bool setRotationAxis);
};

// ---------------------------------------------------------------------------------------------------
// The emission step's carried state, kept in the run state (or in a sub-emission request).
struct ParticleEmissionState {
  float spacing = 0.0f;
  float accumulator = 0.0f;
};

// How many particles a system emits in each sub-step: a rate over cycle time or over distance, plus up to
// four bursts at fixed cycle times.
class EmissionModule : public ParticleSystemModule {
 public:
  static constexpr int kMaxBursts = 4;
  EmissionModule();
  static const char* GetTypeString() { return "EmissionModule"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);
  void CheckConsistency();
  void ResetSeed(const ParticleMainSettings& settings);

  // The count over cycle times [t0, t1] with sub-step dt; timeCount receives those emitted by rate.
  int32_t EmissionCount(ParticleEmissionState& emission, int32_t& timeCount, ParticleRandom& generator,
                        const Vector3f& emitterVelocity, float t0, float t1, float dt, float duration) const;
  int32_t EmissionCount(ParticleEmissionState& emission, int32_t& timeCount, const Vector3f& emitterVelocity, float t0,
                        float t1, float dt, float duration) {
    return EmissionCount(emission, timeCount, random, emitterVelocity, t0, t1, dt, duration);
  }
  int32_t BurstCount() const { return m_BurstCount < kMaxBursts ? m_BurstCount : kMaxBursts; }

  int32_t m_Type = 0;
  MinMaxCurve rate;
  float times[kMaxBursts] = {0.0f, 0.0f, 0.0f, 0.0f};
  uint16_t counts[kMaxBursts] = {30, 30, 30, 30};
  uint16_t maxCounts[kMaxBursts] = {30, 30, 30, 30};
  uint8_t m_BurstCount = 0;
  mutable ParticleRandom random;
};

// ---------------------------------------------------------------------------------------------------
// The modules whose behaviour lives with the renderer and the lifetime modules; their settings and
// layouts are here.
class SizeModule : public ParticleSystemModule {
 public:
  SizeModule() : ParticleSystemModule(false) {}
  static const char* GetTypeString() { return "SizeModule"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferHeader(transfer);
    transfer.Transfer(curve, "curve");
  }
  // Multiplies the render sizes of particles first .. end - 1 by the curve over their age (never below 0).
  void Update(const ParticleArrays& particles, float* sizes, size_t first, size_t end) const;
  MinMaxCurve curve;
};

class RotationModule : public ParticleSystemModule {
 public:
  RotationModule() : ParticleSystemModule(false) {}
  static const char* GetTypeString() { return "RotationModule"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferHeader(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(curve, "curve");
    transfer.Transfer(separateAxes, "separateAxes");
    transfer.Align();
  }
  // Adds the spin at each particle's age, times its turning sign, to rotationalSpeed of first .. end − 1
  // (Z alone without 3D rotation; every driven axis reads `curve` without separate axes).
  void Update(ParticleArrays& particles, size_t first, size_t end, float randomizeRotationDirection) const;
  // The closed form: the integrated spin added to the angles (Z alone without separate axes).
  void UpdateClosedForm(ParticleArrays& particles, float randomizeRotationDirection) const;
  MinMaxCurve x, y, curve;
  bool separateAxes = false;
};

class ColorModule : public ParticleSystemModule {
 public:
  ColorModule() : ParticleSystemModule(false) {}
  static const char* GetTypeString() { return "ColorModule"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferHeader(transfer);
    transfer.Transfer(gradient, "gradient");
  }
  // Tints the render colours of particles first .. end - 1 by the gradient over their age.
  void Update(const ParticleArrays& particles, ColorRGBA32* colors, size_t first, size_t end) const;
  MinMaxGradient gradient;
};

class UVModule : public ParticleSystemModule {
 public:
  UVModule() : ParticleSystemModule(false) {}
  static const char* GetTypeString() { return "UVModule"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferHeader(transfer);
    transfer.Transfer(frameOverTime, "frameOverTime");
    transfer.Transfer(tilesX, "tilesX");
    transfer.Transfer(tilesY, "tilesY");
    transfer.Transfer(animationType, "animationType");
    transfer.Transfer(rowIndex, "rowIndex");
    transfer.Transfer(cycles, "cycles");
    transfer.Transfer(randomRow, "randomRow");
    transfer.Align();
  }
  void CheckConsistency();
  // The sheet frame, in [0, 1), of particles first .. end - 1 from their age.
  void UpdateFrames(const ParticleArrays& particles, float* frames, size_t first, size_t end) const;
  MinMaxCurve frameOverTime;
  int32_t tilesX = 1, tilesY = 1, animationType = 0, rowIndex = 0;
  float cycles = 1.0f;
  bool randomRow = true;
};

// A module's vector in the simulation's axes: none needed when the module's space is the simulation's,
// else the rotation-and-scale part of localToWorld (local values, world simulation) or of worldToLocal.
struct ParticleModuleSpace {
  bool convert = false;
  Vector3f c0{1, 0, 0}, c1{0, 1, 0}, c2{0, 0, 1};
  ParticleModuleSpace(bool inWorldSpace, const ParticleMainSettings& settings, const ParticleSystemRunState& state);
  Vector3f Apply(const Vector3f& v) const { return convert ? c0 * v.x + c1 * v.y + c2 * v.z : v; }
};

// A particle's three per-axis fractions for the velocity, limit and force modules: the first three outputs
// of a generator seeded with its seed plus this salt.
constexpr uint32_t kParticleAxisFractionSalt = 0xE0FBD834u;

class VelocityModule : public ParticleSystemModule {
 public:
  VelocityModule() : ParticleSystemModule(false) {}
  static const char* GetTypeString() { return "VelocityModule"; }
  // Adds the curves' values over each particle's normalised age to animatedVelocity of first .. end − 1.
  void Update(const ParticleMainSettings& settings, const ParticleSystemRunState& state, ParticleArrays& particles,
              size_t first, size_t end) const;
  // The closed form for the whole set: the curves' integral since birth added to the positions, their
  // current value to animatedVelocity.
  void UpdateClosedForm(const ParticleMainSettings& settings, const ParticleSystemRunState& state,
                        ParticleArrays& particles) const;
  // The box of every displacement the module can cause over a life of at most maxLifetime.
  void GetClosedFormBounds(MinMaxAABB& box, const Matrix4x4f& worldToLocal, float maxLifetime) const;
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferHeader(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.Align();
  }
  MinMaxCurve x, y, z;
  bool inWorldSpace = false;
};

class InheritVelocityModule : public ParticleSystemModule {
 public:
  InheritVelocityModule() : ParticleSystemModule(false) {}
  static const char* GetTypeString() { return "InheritVelocityModule"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferHeader(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Curve, "m_Curve");
  }
  // World-space simulation only: adds the factor at each particle's age times the emitter's current
  // velocity, or its velocity at the particle's birth (for a curve; a constant birth factor acted once at
  // emission), to animatedVelocity of first .. end − 1.
  void Update(const ParticleMainSettings& settings, const ParticleSystemRunState& state, ParticleArrays& particles,
              size_t first, size_t end) const;
  int32_t m_Mode = 0;
  MinMaxCurve m_Curve;
};

class ForceModule : public ParticleSystemModule {
 public:
  ForceModule() : ParticleSystemModule(false) {}
  static const char* GetTypeString() { return "ForceModule"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferHeader(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.Transfer(randomizePerFrame, "randomizePerFrame");
    transfer.Align();
  }
  // Adds the force at each particle's age times the step to velocity of first .. end − 1; with
  // randomizePerFrame its fractions come fresh from the module's own generator, which this advances.
  void Update(const ParticleMainSettings& settings, const ParticleSystemRunState& state, ParticleArrays& particles,
              size_t first, size_t end, float step);
  // The closed form: the force integrated once into velocity and twice into position.
  void UpdateClosedForm(const ParticleMainSettings& settings, const ParticleSystemRunState& state,
                        ParticleArrays& particles) const;
  void GetClosedFormBounds(MinMaxAABB& box, const Matrix4x4f& worldToLocal, float maxLifetime) const;
  MinMaxCurve x, y, z;
  bool inWorldSpace = false;
  bool randomizePerFrame = false;
  ParticleRandom random;
};

// One wind zone as a system's update sees it this frame: copied on the main thread before the job runs,
// so the job never reads a zone's transform.
struct WindZoneRecord {
  Vector3f position;
  Vector3f axis;  // the zone's local Z axis in world space, scale included
  int32_t mode;
  float radius;
  float strength;  // with this frame's pulse
  uint32_t unused;
};
static_assert(sizeof(WindZoneRecord) == 40);

class ExternalForcesModule : public ParticleSystemModule {
 public:
  ExternalForcesModule() : ParticleSystemModule(false) {}
  static const char* GetTypeString() { return "ExternalForcesModule"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferHeader(transfer);
    transfer.Transfer(multiplier, "multiplier");
  }
  // Sizes the state's records for the zones of the global list (an empty array when there are none).
  static void AllocateWindZones(ParticleSystemRunState& state);
  // One record per zone in list order; time is the time since the level was loaded, which pulses the
  // strengths. Main thread: it reads the zones' transforms.
  static void FillWindZones(ParticleSystemRunState& state, double time);
  static void FreeWindZones(ParticleSystemRunState& state);
  // The zone's strength at a time: the main strength pulsing by three cosines of the pulse frequency.
  static float PulsedStrength(float main, float pulseMagnitude, float pulseFrequency, double time);
  // Adds every record's acceleration times multiplier and step to the velocity of first .. end − 1.
  void Update(const ParticleMainSettings& settings, const ParticleSystemRunState& state, ParticleArrays& particles,
              size_t first, size_t end, float step) const;
  float multiplier = 1.0f;
};

class ClampVelocityModule : public ParticleSystemModule {
 public:
  ClampVelocityModule() : ParticleSystemModule(false) {}
  static const char* GetTypeString() { return "ClampVelocityModule"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferHeader(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(magnitude, "magnitude");
    transfer.Transfer(separateAxis, "separateAxis");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    transfer.Align();
    transfer.Transfer(dampen, "dampen");
  }
  void CheckConsistency();
  // Slows particles first .. end − 1 whose total velocity exceeds the limit at their age: the excess
  // shrinks by 1 − (1 − dampen)^(30·step) of itself; only velocity is rewritten.
  void Update(const ParticleMainSettings& settings, const ParticleSystemRunState& state, ParticleArrays& particles,
              size_t first, size_t end, float step) const;
  MinMaxCurve x, y, z, magnitude;
  bool inWorldSpace = false;
  bool separateAxis = false;
  float dampen = 1.0f;
};

class SizeBySpeedModule : public ParticleSystemModule {
 public:
  SizeBySpeedModule() : ParticleSystemModule(false) {}
  static const char* GetTypeString() { return "SizeBySpeedModule"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferHeader(transfer);
    transfer.Transfer(curve, "curve");
    transfer.Transfer(range, "range");
  }
  void CheckConsistency();
  // Multiplies the render sizes by the curve over the particles' speed within range.
  void Update(const ParticleArrays& particles, float* sizes, size_t first, size_t end) const;
  MinMaxCurve curve;
  Vector2f range{0.0f, 1.0f};
};

class RotationBySpeedModule : public ParticleSystemModule {
 public:
  RotationBySpeedModule() : ParticleSystemModule(false) {}
  static const char* GetTypeString() { return "RotationBySpeedModule"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferHeader(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(curve, "curve");
    transfer.Transfer(separateAxes, "separateAxes");
    transfer.Align();
    transfer.Transfer(range, "range");
  }
  void CheckConsistency();
  // Adds the spin at each particle's speed mapped from range onto 0..1, times its turning sign.
  void Update(ParticleArrays& particles, size_t first, size_t end, float randomizeRotationDirection) const;
  MinMaxCurve x, y, curve;
  bool separateAxes = false;
  Vector2f range{0.0f, 1.0f};
};

class ColorBySpeedModule : public ParticleSystemModule {
 public:
  ColorBySpeedModule() : ParticleSystemModule(false) {}
  static const char* GetTypeString() { return "ColorBySpeedModule"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    TransferHeader(transfer);
    transfer.Transfer(gradient, "gradient");
    transfer.Transfer(range, "range");
  }
  void CheckConsistency();
  // Tints the render colours by the gradient over the particles' speed within range.
  void Update(const ParticleArrays& particles, ColorRGBA32* colors, size_t first, size_t end) const;
  MinMaxGradient gradient;
  Vector2f range{0.0f, 1.0f};
};

// A layer mask as the collision module stores it.
struct ParticleLayerMask {
  uint32_t m_Bits = 0xFFFFFFFFu;
  static const char* GetTypeString() { return "BitField"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.SetVersion(2);
    transfer.Transfer(m_Bits, "m_Bits");
  }
};

// The plane one particle may hit in this step: in planes mode the first plane it touches, in world mode
// the surface a physics query (or the cell cache) found on its path.
struct ParticleCollisionRecord {
  Vector3f normal;
  float distance;  // the largest finite float: no collision
  // Bit 0: the plane came from a sweep of this step's own motion; bits 1-31: the collider's instance ID.
  uint32_t word;
  int32_t bodyInstanceID;
};

class CollisionModule : public ParticleSystemModule {
 public:
  CollisionModule();
  static const char* GetTypeString() { return "CollisionModule"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);
  void CheckConsistency();
  void ResetSeed(const ParticleMainSettings& settings);

  // Planes mode, main thread, before the update job: one plane per resolving transform, in field order.
  void PreparePlanes();
  // At the start of the job: the planes into the emitter's space when the system simulates locally.
  void TransformPlanesToLocal(const ParticleMainSettings& settings, const ParticleSystemRunState& state);
  void FreePlanes();
  // After a step's integration: finds each particle's plane, bounces the ones that hit it, ages them by
  // the energy loss and kills those left too slow or too old (through the system, so that its death
  // sub-emitters see them), recording events for the collision messages.
  void Update(ParticleSystem& system, ParticleArrays& particles, size_t first, float dt);
  // Main thread, after the frame's updates: one "OnParticleCollision" pair per body hit since the last call.
  static void SendCollisionMessages(ParticleSystem& system);

  int32_t type = 0;
  int32_t collisionMode = 0;
  TransformRef planes[6];
  MinMaxCurve m_Dampen;
  MinMaxCurve m_Bounce;
  MinMaxCurve m_EnergyLossOnCollision;
  float minKillSpeed = 0.0f;
  float radiusScale = 1.0f;
  ParticleLayerMask collidesWith;
  int32_t maxCollisionShapes = 256;
  int32_t quality = 0;
  float voxelSize = 0.5f;
  bool collisionMessages = false;
  bool collidesWithDynamic = true;
  bool interiorCollisions = true;
  ParticleRandom random;
  CollisionCellCache cache;

 private:
  bool CollidePlanes(const ParticleArrays& particles, size_t first);
  bool CollideWorld(const ParticleMainSettings& settings, ParticleSystemRunState& state, const ParticleArrays& particles,
                    size_t first, float dt);
  void ApplyCollisions(ParticleSystem& system, ParticleArrays& particles, size_t first, float dt);
  void Respond(ParticleSystem& system, ParticleArrays& particles, size_t i, const Vector3f& contact,
               const Vector3f& normal, const Vector3f& velocity, int32_t collider, int32_t body);

  dynamic_array<Plane> m_Planes;
  dynamic_array<ParticleCollisionRecord> m_Records;
};

class SubModule : public ParticleSystemModule {
 public:
  SubModule() : ParticleSystemModule(false) {}
  static const char* GetTypeString() { return "SubModule"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.SetVersion(1);
    TransferHeader(transfer);
    transfer.Transfer(subEmitterBirth, "subEmitterBirth");
    transfer.Transfer(subEmitterBirth1, "subEmitterBirth1");
    transfer.Transfer(subEmitterCollision, "subEmitterCollision");
    transfer.Transfer(subEmitterCollision1, "subEmitterCollision1");
    transfer.Transfer(subEmitterDeath, "subEmitterDeath");
    transfer.Transfer(subEmitterDeath1, "subEmitterDeath1");
  }
  // The resolving children of a kind (SubEmitterType) in slot order; their number (0 for another kind).
  int GetSubEmitters(int32_t kind, ParticleSystem* out[2]) const;
  int GetSubEmitterCount(int32_t kind) const;
  // All resolving children: birth, collision, death, each in slot order.
  int GetSubEmitters(ParticleSystem* out[6]) const;
  ParticleSystemRef subEmitterBirth, subEmitterBirth1, subEmitterCollision, subEmitterCollision1, subEmitterDeath,
      subEmitterDeath1;
};

enum SubEmitterType : int32_t {
  kSubEmitterBirth = 0,
  kSubEmitterCollision = 1,
  kSubEmitterDeath = 2,
};

// ---------------------------------------------------------------------------------------------------
template <class TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer) {
  transfer.SetVersion(2);
  // Writers always store true; readers then take the stored flag.
  enabled = true;
  TransferHeader(transfer);
  transfer.Transfer(startLifetime, "startLifetime");
  transfer.Transfer(startSpeed, "startSpeed");
  transfer.Transfer(startColor, "startColor");
  transfer.Transfer(startSize, "startSize");
  transfer.Transfer(startRotationX, "startRotationX");
  transfer.Transfer(startRotationY, "startRotationY");
  transfer.Transfer(startRotation, "startRotation");
  transfer.Transfer(randomizeRotationDirection, "randomizeRotationDirection");
  transfer.Transfer(gravityModifier, "gravityModifier");
  transfer.Transfer(maxNumParticles, "maxNumParticles");
  transfer.Transfer(rotation3D, "rotation3D");
  transfer.Align();
  if constexpr (TransferFunction::IsReading()) {
    if (transfer.IsStoredVersionAtMost(1)) transfer.Transfer(inheritVelocity, "inheritVelocity");
  }
}

template <class TransferFunction>
void ShapeModule::Transfer(TransferFunction& transfer) {
  transfer.SetVersion(2);
  TransferHeader(transfer);
  transfer.Transfer(type, "type");
  transfer.Transfer(radius, "radius");
  transfer.Transfer(angle, "angle");
  transfer.Transfer(length, "length");
  transfer.Transfer(boxX, "boxX");
  transfer.Transfer(boxY, "boxY");
  transfer.Transfer(boxZ, "boxZ");
  transfer.Transfer(arc, "arc");
  transfer.Transfer(placementMode, "placementMode");
  transfer.Transfer(m_Mesh, "m_Mesh");
  transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
  transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
  transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
  transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
  transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
  transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
  transfer.Transfer(randomDirection, "randomDirection");
  transfer.Align();
  if constexpr (TransferFunction::IsReading()) {
    if (transfer.IsOldVersion(1) && type == kShapeCone) randomDirection = true;
  }
}

template <class TransferFunction>
void EmissionModule::Transfer(TransferFunction& transfer) {
  static const char* const kCounts[kMaxBursts] = {"cnt0", "cnt1", "cnt2", "cnt3"};
  static const char* const kMaxCounts[kMaxBursts] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
  static const char* const kTimes[kMaxBursts] = {"time0", "time1", "time2", "time3"};
  transfer.SetVersion(2);
  TransferHeader(transfer);
  transfer.Transfer(m_Type, "m_Type");
  transfer.Transfer(rate, "rate");
  for (int i = 0; i < kMaxBursts; ++i) transfer.Transfer(counts[i], kCounts[i]);
  for (int i = 0; i < kMaxBursts; ++i) transfer.Transfer(maxCounts[i], kMaxCounts[i]);
  for (int i = 0; i < kMaxBursts; ++i) transfer.Transfer(times[i], kTimes[i]);
  transfer.Transfer(m_BurstCount, "m_BurstCount");
  transfer.Align();
  if constexpr (TransferFunction::IsReading()) {
    if (transfer.IsOldVersion(1))
      for (int i = 0; i < kMaxBursts; ++i) maxCounts[i] = counts[i];
  }
}

template <class TransferFunction>
void CollisionModule::Transfer(TransferFunction& transfer) {
  static const char* const kPlanes[6] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
  transfer.SetVersion(2);
  TransferHeader(transfer);
  transfer.Transfer(type, "type");
  transfer.Transfer(collisionMode, "collisionMode");
  for (int i = 0; i < 6; ++i) transfer.Transfer(planes[i], kPlanes[i]);
  transfer.Transfer(m_Dampen, "m_Dampen");
  transfer.Transfer(m_Bounce, "m_Bounce");
  transfer.Transfer(m_EnergyLossOnCollision, "m_EnergyLossOnCollision");
  transfer.Transfer(minKillSpeed, "minKillSpeed");
  transfer.Transfer(radiusScale, "radiusScale");
  transfer.Transfer(collidesWith, "collidesWith");
  transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
  transfer.Transfer(quality, "quality");
  transfer.Transfer(voxelSize, "voxelSize");
  transfer.Transfer(collisionMessages, "collisionMessages");
  transfer.Transfer(collidesWithDynamic, "collidesWithDynamic");
  transfer.Transfer(interiorCollisions, "interiorCollisions");
  transfer.Align();
  if constexpr (TransferFunction::IsReading()) {
    if (transfer.IsStoredVersionAtMost(1)) {
      // The old plain floats become the constants of the curves that replaced them.
      float dampen = m_Dampen.scalar, bounce = m_Bounce.scalar, energyLoss = m_EnergyLossOnCollision.scalar;
      transfer.Transfer(dampen, "dampen");
      transfer.Transfer(bounce, "bounce");
      transfer.Transfer(energyLoss, "energyLossOnCollision");
      m_Dampen.scalar = dampen;
      m_Bounce.scalar = bounce;
      m_EnergyLossOnCollision.scalar = energyLoss;
      m_Dampen.minMaxState = m_Bounce.minMaxState = m_EnergyLossOnCollision.minMaxState = kMinMaxCurveScalar;
    }
  }
}
