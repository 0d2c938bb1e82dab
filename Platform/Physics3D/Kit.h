#pragma once
// The 3D physics kit the engine calls: a foundation holding the host's allocator and error callback, the
// physics object that makes scenes, materials, shapes and rigid actors, and scenes stepped through the
// host's CPU dispatcher. Underneath, every scene is one Bullet world, stepped as one task so that the
// result does not depend on the number of workers, on addresses or on timing; the solver's order
// randomisation stays off.
//
// The kit includes nothing of the engine. Every allocation of the kit and of Bullet goes through the
// host's allocator from the moment the foundation exists (Bullet's aligned allocator is pointed at it),
// so a scene, its actors and its shapes must be released before the foundation.
//
// Threads: a scene and its actors are used from one thread at a time, never while a step runs (between
// simulate and fetchResults); the allocator, the error callback and the dispatcher are called from the
// task's worker as well.
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kit3d {

constexpr uint32_t kKitVersion = 0x03030100u;

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
};
struct Quat {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};
struct Pose {
  Quat q;
  Vec3 p;
};

// The codes of reportError, one bit each, so that the error level is a mask of them.
enum ErrorCode : int32_t {
  kNoError = 0,
  kDebugInfo = 1,
  kDebugWarning = 2,
  kInvalidParameter = 4,
  kInvalidOperation = 8,
  kOutOfMemory = 16,
  kInternalError = 32,
  kAbort = 64,
  kPerfWarning = 128,
};

class AllocatorCallback {
 public:
  virtual ~AllocatorCallback() = default;
  // Memory aligned to 16 bytes, or null.
  virtual void* allocate(size_t size, const char* typeName, const char* fileName, int line) = 0;
  virtual void deallocate(void* memory) = 0;
};

class ErrorCallback {
 public:
  virtual ~ErrorCallback() = default;
  virtual void reportError(int32_t code, const char* message, const char* file, int line) = 0;
};

class TaskManager;

class BaseTask {
 public:
  virtual ~BaseTask() = default;
  virtual void run() = 0;
  virtual const char* getName() const = 0;
  // Called by whoever ran the task, once run has returned.
  virtual void release() = 0;
  TaskManager* getTaskManager() const { return mTm; }

 protected:
  TaskManager* mTm = nullptr;
};

// A task that runs once its reference count drops to 0 and then hands its continuation on (drops one
// reference of it). The counts are atomic: references are dropped from whichever thread finishes.
class LightCpuTask : public BaseTask {
 public:
  // Takes one reference of the continuation, which then waits for this task.
  void setContinuation(TaskManager& tm, LightCpuTask* continuation);
  LightCpuTask* getContinuation() const { return mCont; }
  void addReference() { mRefCount.fetch_add(1, std::memory_order_relaxed); }
  // The last reference submits the task through its manager's dispatcher.
  void removeReference();
  int32_t getReference() const { return mRefCount.load(std::memory_order_relaxed); }
  void release() override;

 protected:
  // For the host's own tasks: the manager, the continuation and the count set directly.
  void reset(TaskManager* tm, LightCpuTask* continuation, int32_t references) {
    mTm = tm;
    mCont = continuation;
    mRefCount.store(references, std::memory_order_relaxed);
  }

  LightCpuTask* mCont = nullptr;
  std::atomic<int32_t> mRefCount{0};
};

class CpuDispatcher {
 public:
  virtual ~CpuDispatcher() = default;
  // Runs the task (run, then release) some time later, on any thread.
  virtual void submitTask(BaseTask& task) = 0;
  virtual uint32_t getWorkerCount() const = 0;
};

// A scene's task manager: the dispatcher its tasks are submitted to.
class TaskManager {
 public:
  explicit TaskManager(CpuDispatcher* dispatcher) : m_Dispatcher(dispatcher) {}
  void submit(BaseTask& task) { m_Dispatcher->submitTask(task); }
  CpuDispatcher* getCpuDispatcher() const { return m_Dispatcher; }

 private:
  CpuDispatcher* m_Dispatcher;
};

class Foundation {
 public:
  // Codes outside the mask are dropped before the error callback. Initially every code.
  void setErrorLevel(uint32_t mask) { m_ErrorLevel.store(mask, std::memory_order_relaxed); }
  uint32_t getErrorLevel() const { return m_ErrorLevel.load(std::memory_order_relaxed); }
  void error(int32_t code, const char* file, int line, const char* message);
  AllocatorCallback& getAllocator() const { return *m_Allocator; }
  void release();

  Foundation(AllocatorCallback& allocator, ErrorCallback& errors) : m_Allocator(&allocator), m_Errors(&errors) {}

 private:
  AllocatorCallback* m_Allocator;
  ErrorCallback* m_Errors;
  std::atomic<uint32_t> m_ErrorLevel{0xFFFFFFFFu};
};

// The one foundation: null when version is not kKitVersion or a foundation exists already (both
// reported to errors as an invalid operation).
Foundation* CreateFoundation(uint32_t version, AllocatorCallback& allocator, ErrorCallback& errors);
Foundation* GetFoundation();

struct TolerancesScale {
  float length = 1.0f;
  float mass = 1000.0f;
  float speed = 10.0f;
};

// Bits of a shape's simulation filter word set and of the object attributes the filter shader sees.
struct FilterData {
  uint32_t word0 = 0, word1 = 0, word2 = 0, word3 = 0;
};
using FilterObjectAttributes = uint32_t;
constexpr uint32_t kFilterObjectTrigger = 0x20;
// What a filter shader returns for a pair; pair flags say what is computed and reported for it.
enum FilterFlag : uint16_t { kFilterDefault = 0, kFilterKill = 1, kFilterSuppress = 2 };
enum PairFlag : uint16_t {
  kPairSolveContact = 0x1,
  kPairNotifyTouchFound = 0x4,
  kPairNotifyTouchPersists = 0x8,
  kPairNotifyTouchLost = 0x10,
  kPairNotifyContactPoints = 0x200,
  kPairDetectDiscreteContact = 0x400,
  kPairDetectCcdContact = 0x800,
};
using FilterShader = uint16_t (*)(FilterObjectAttributes attributes0, FilterData data0,
                                  FilterObjectAttributes attributes1, FilterData data1, uint16_t& pairFlags,
                                  const void* constantBlock, uint32_t constantBlockSize);

enum SceneFlag : uint32_t { kSceneEnableCcd = 4, kSceneAdaptiveForce = 16 };

struct SceneDesc {
  explicit SceneDesc(const TolerancesScale& scale) : bounceThresholdVelocity(0.2f * scale.speed) {}
  Vec3 gravity;
  FilterShader filterShader = nullptr;
  CpuDispatcher* cpuDispatcher = nullptr;
  uint32_t flags = 0;
  float bounceThresholdVelocity;
};

// The byte streams the cooker writes to and the physics object reads cooked meshes from.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  // Answers how many bytes were taken.
  virtual uint32_t write(const void* source, uint32_t count) = 0;
};
class InputStream {
 public:
  virtual ~InputStream() = default;
  // Answers how many bytes were copied: fewer than count at the end of the stream.
  virtual uint32_t read(void* destination, uint32_t count) = 0;
};

// How the values of the two shapes of a contact make the contact's value. When the two shapes ask for
// different modes, the larger mode wins.
enum class CombineMode : int32_t { kAverage = 0, kMin = 1, kMultiply = 2, kMax = 3 };
float CombineValues(float a, float b, CombineMode mode);

// The contact solve uses the dynamic friction and the restitution of the two shapes, each pair combined
// by its mode, anew for every contact point of every step: a changed material acts at once. Shapes hold
// their material: one released by its owner lives on until no shape uses it.
class Material {
 public:
  void setStaticFriction(float value) { m_StaticFriction = value; }
  void setDynamicFriction(float value) { m_DynamicFriction = value; }
  void setRestitution(float value) { m_Restitution = value; }
  void setFrictionCombineMode(CombineMode mode) { m_FrictionCombine = mode; }
  void setRestitutionCombineMode(CombineMode mode) { m_RestitutionCombine = mode; }
  float getStaticFriction() const { return m_StaticFriction; }
  float getDynamicFriction() const { return m_DynamicFriction; }
  float getRestitution() const { return m_Restitution; }
  CombineMode getFrictionCombineMode() const { return m_FrictionCombine; }
  CombineMode getRestitutionCombineMode() const { return m_RestitutionCombine; }

  Material(float staticFriction, float dynamicFriction, float restitution)
      : m_StaticFriction(staticFriction), m_DynamicFriction(dynamicFriction), m_Restitution(restitution) {}

 private:
  float m_StaticFriction;
  float m_DynamicFriction;
  float m_Restitution;
  CombineMode m_FrictionCombine = CombineMode::kAverage;
  CombineMode m_RestitutionCombine = CombineMode::kAverage;
  // The owner's and one per shape using it.
  mutable uint32_t m_References = 1;
  friend struct MaterialReferences;
};

// The collision meshes of KitMeshes.h.
class ConvexMesh;
class TriangleMesh;
class HeightField;

enum class GeometryType : uint8_t { kSphere, kBox, kCapsule, kConvexMesh, kTriangleMesh, kHeightField };
struct Geometry {
  GeometryType type = GeometryType::kSphere;
  // A sphere's radius in x; a box's half extents; a capsule's radius in x and the half length of its
  // cylinder, which lies along the local X axis, in y. A mesh's scale along each axis; a height field's
  // row, height and column scales.
  Vec3 size;
  // The ConvexMesh, TriangleMesh or HeightField of a mesh geometry; each of its shapes holds it.
  const void* mesh = nullptr;
  static Geometry Sphere(float radius) { return {GeometryType::kSphere, {radius, radius, radius}}; }
  static Geometry Box(Vec3 halfExtents) { return {GeometryType::kBox, halfExtents}; }
  static Geometry Capsule(float radius, float halfHeight) { return {GeometryType::kCapsule, {radius, halfHeight, 0.0f}}; }
  static Geometry Convex(const ConvexMesh* mesh, Vec3 scale) { return {GeometryType::kConvexMesh, scale, mesh}; }
  static Geometry Triangles(const TriangleMesh* mesh, Vec3 scale) { return {GeometryType::kTriangleMesh, scale, mesh}; }
  static Geometry Heights(const HeightField* field, float rowScale, float heightScale, float columnScale) {
    return {GeometryType::kHeightField, {rowScale, heightScale, columnScale}, field};
  }
};

enum ShapeFlag : uint8_t { kShapeSimulation = 1, kShapeSceneQuery = 2, kShapeVisualization = 8, kShapeTrigger = 4 };

class RigidActor;
struct ShapeData;

// A shape of one actor. A trigger shape (kShapeTrigger) only reports overlaps: it takes no part in the
// contact solve nor in the actor's mass.
class Shape {
 public:
  uint8_t getFlags() const;
  void setFlags(uint8_t flags);
  FilterData getSimulationFilterData() const;
  void setSimulationFilterData(const FilterData& data);
  FilterData getQueryFilterData() const;
  void setQueryFilterData(const FilterData& data);
  Pose getLocalPose() const;
  void setLocalPose(const Pose& pose);
  const Geometry& getGeometry() const;
  GeometryType getGeometryType() const;
  // False (nothing changed) for a geometry of another type or not valid.
  bool setGeometry(const Geometry& geometry);
  // Contacts are reported while two shapes are closer than the sum of their contact offsets.
  void setContactOffset(float offset);
  float getContactOffset() const;
  void setRestOffset(float offset);
  float getRestOffset() const;
  void setMaterial(const Material& material);
  const Material* getMaterial() const;
  RigidActor* getActor() const;
  // The creation serial: unique for the physics object's life, the order of the reports.
  uint32_t getSerial() const;
  void* userData = nullptr;
  // Detaches the shape from its actor and frees it; its touching pairs are reported lost with the shape
  // flagged removed.
  void release();

 private:
  friend class Physics;
  friend class RigidActor;
  friend struct BodyData;
  friend struct SceneData;
  friend struct ShaderFilter;
  friend struct QueryAccess;
  ShapeData* m_Data = nullptr;
};

enum ActorFlag : uint8_t { kActorDisableGravity = 2 };
enum RigidBodyFlag : uint8_t { kRigidBodyKinematic = 1, kRigidBodyCcd = 4 };
enum class ForceMode : int32_t { kForce = 0, kImpulse = 1, kVelocityChange = 2, kAcceleration = 3 };
enum ActorTypeMask : uint32_t { kActorRigidStatic = 1, kActorRigidDynamic = 2 };

class Scene;
struct BodyData;

// What static and dynamic actors share: their shapes, their pose and their scene.
class RigidActor {
 public:
  // Removes the actor from its scene and frees it with its shapes.
  void release();
  Scene* getScene() const;
  bool isDynamic() const;
  void* userData = nullptr;

  Pose getGlobalPose() const;
  void setGlobalPose(const Pose& pose, bool autowake = true);
  // Ask ahead for what getGlobalPose (and a dynamic actor's isSleeping) will read, so that a loop over
  // many actors has it arrive while it works on earlier ones: first the actor's record (the actor itself
  // in the cache), then, once the record is, the simulated body's state. Only hints: nothing changes.
  void prefetchRecord() const;
  void prefetchBody() const;

  // A shape made for this actor, at localPose in the actor's frame; null (reported) for a geometry or a
  // pose that is not valid.
  Shape* createShape(const Geometry& geometry, const Material& material, const Pose& localPose,
                     uint8_t flags = kShapeSimulation | kShapeSceneQuery | kShapeVisualization);
  // Frees the shape, as Shape::release; a dynamic actor left touching nothing is woken when asked.
  void detachShape(Shape& shape, bool wakeOnLostTouch = true);
  uint32_t getNbShapes() const;
  uint32_t getShapes(Shape** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const;

 protected:
  friend class Physics;
  friend class Scene;
  friend class Shape;
  friend struct BodyData;
  friend struct SceneData;
  friend struct ShapeData;
  friend struct QueryAccess;
  friend struct JointAccess;
  BodyData* m_Data = nullptr;
};

// An actor that never moves by itself.
class RigidStatic : public RigidActor {};

// A simulated body. Its pose is the actor's frame; the centre of mass and the principal axes of its
// inertia are a pose local to it.
class RigidDynamic : public RigidActor {
 public:
  void setKinematicTarget(const Pose& target);
  bool getKinematicTarget(Pose& target) const;

  void setMass(float mass);
  float getMass() const;
  void setCMassLocalPose(const Pose& pose);
  Pose getCMassLocalPose() const;
  void setMassSpaceInertiaTensor(const Vec3& tensor);
  Vec3 getMassSpaceInertiaTensor() const;

  void setLinearDamping(float damping);
  float getLinearDamping() const;
  void setAngularDamping(float damping);
  float getAngularDamping() const;
  void setMaxAngularVelocity(float value);
  float getMaxAngularVelocity() const;

  void setLinearVelocity(const Vec3& velocity, bool autowake = true);
  Vec3 getLinearVelocity() const;
  void setAngularVelocity(const Vec3& velocity, bool autowake = true);
  Vec3 getAngularVelocity() const;
  void addForce(const Vec3& force, ForceMode mode, bool autowake = true);
  void addTorque(const Vec3& torque, ForceMode mode, bool autowake = true);

  void setActorFlag(ActorFlag flag, bool value);
  uint8_t getActorFlags() const;
  void setRigidBodyFlag(RigidBodyFlag flag, bool value);
  uint8_t getRigidBodyFlags() const;

  void setSolverIterationCounts(uint32_t positionIterations, uint32_t velocityIterations = 1);
  void getSolverIterationCounts(uint32_t& positionIterations, uint32_t& velocityIterations) const;
  void setSleepThreshold(float threshold);
  float getSleepThreshold() const;
  bool isSleeping() const;
  void wakeUp();
  void putToSleep();
};

// Reports of a step. Pairs are found, persist and are lost by comparing the touching shape pairs of one
// step with those of the step before; they come in a stable order (by the creation serials of the actors,
// then of the shapes), never by address or by timing.
enum ContactPairFlag : uint16_t {
  kContactPairRemovedShape0 = 1,
  kContactPairRemovedShape1 = 2,
  kContactPairHasImpulses = 16,
};
enum ContactPairHeaderFlag : uint16_t { kContactPairHeaderRemovedActor0 = 1, kContactPairHeaderRemovedActor1 = 2 };
enum TriggerPairFlag : uint8_t { kTriggerPairRemovedTrigger = 1, kTriggerPairRemovedOther = 2 };

struct ContactPairPoint {
  // On the surface of the pair's first shape.
  Vec3 position;
  float separation = 0.0f;
  // From the pair's second shape towards its first.
  Vec3 normal;
  uint32_t internalFaceIndex0 = 0, internalFaceIndex1 = 0;
  Vec3 impulse;
};

struct ContactPair {
  // A removed shape's pointer is only a key: the shape is gone.
  Shape* shapes[2] = {nullptr, nullptr};
  uint16_t flags = 0;
  // kPairNotifyTouchFound, kPairNotifyTouchPersists, kPairNotifyTouchLost.
  uint16_t events = 0;
  uint32_t contactCount = 0;
  const ContactPairPoint* points = nullptr;
  // Copies at most bufferSize points in the kit's order; answers how many.
  uint32_t extractContacts(ContactPairPoint* buffer, uint32_t bufferSize) const;
};

struct ContactPairHeader {
  RigidActor* actors[2] = {nullptr, nullptr};
  uint16_t flags = 0;
};

struct TriggerPair {
  Shape* triggerShape = nullptr;
  RigidActor* triggerActor = nullptr;
  Shape* otherShape = nullptr;
  RigidActor* otherActor = nullptr;
  // kPairNotifyTouchFound or kPairNotifyTouchLost.
  uint32_t status = 0;
  uint8_t flags = 0;
  // The shapes' creation serials, which stay keys after a shape is gone.
  uint32_t triggerSerial = 0, otherSerial = 0;
};

class D6Joint;

// Called from Scene::fetchResults on the fetching thread, once per actor pair with reported contacts,
// once with every trigger pair of the step and once with the joints that broke in it (KitJoints.h).
class SimulationEventCallback {
 public:
  virtual ~SimulationEventCallback() = default;
  virtual void onContact(const ContactPairHeader& header, const ContactPair* pairs, uint32_t count) {
    (void)header, (void)pairs, (void)count;
  }
  virtual void onTrigger(TriggerPair* pairs, uint32_t count) { (void)pairs, (void)count; }
  virtual void onConstraintBreak(D6Joint* const* joints, uint32_t count) { (void)joints, (void)count; }
};

struct SceneData;

class Scene {
 public:
  void release();
  void setGravity(const Vec3& gravity);
  Vec3 getGravity() const;
  void setBounceThresholdVelocity(float value);
  float getBounceThresholdVelocity() const;
  void setSimulationEventCallback(SimulationEventCallback* callback);
  SimulationEventCallback* getSimulationEventCallback() const;
  const SceneDesc& getDesc() const;
  TaskManager* getTaskManager() const;

  void addActor(RigidActor& actor);
  // The actor's touching pairs are reported lost at the next fetch, its actor and shapes flagged removed.
  void removeActor(RigidActor& actor, bool wakeOnLostTouch = true);
  uint32_t getNbActors(uint32_t types) const;

  // Starts a step of elapsedTime seconds: its one task is submitted through the scene's dispatcher, and
  // completion (when given) gets a reference that the task drops once the step is over.
  void simulate(float elapsedTime, LightCpuTask* completion = nullptr);
  // Ends the step: false when none ran or (without block) it has not finished yet.
  bool fetchResults(bool block = true);
  bool isSimulating() const;

 private:
  friend struct QueryAccess;
  friend class Physics;
  friend class RigidDynamic;
  SceneData* m_Data = nullptr;
};

class Physics {
 public:
  void release();
  const TolerancesScale& getTolerancesScale() const { return m_Scale; }
  Foundation& getFoundation() const { return *m_Foundation; }

  Scene* createScene(const SceneDesc& desc);
  Material* createMaterial(float staticFriction, float dynamicFriction, float restitution);
  void releaseMaterial(Material* material);
  uint32_t getNbMaterials() const;
  uint32_t getMaterials(Material** buffer, uint32_t bufferSize, uint32_t startIndex = 0) const;
  RigidDynamic* createRigidDynamic(const Pose& pose);
  RigidStatic* createRigidStatic(const Pose& pose);
  // Creation serials of actors and shapes: the order of a step's reports.
  uint32_t nextSerial() { return ++m_Serial; }

  Physics(Foundation& foundation, const TolerancesScale& scale) : m_Foundation(&foundation), m_Scale(scale) {}

 private:
  // The most materials that exist at once, as the material error tells its users.
  static constexpr uint32_t kMaxMaterials = 65535;
  Foundation* m_Foundation;
  TolerancesScale m_Scale;
  // Grown as needed, in creation order.
  Material** m_Materials = nullptr;
  uint32_t m_MaterialCapacity = 0;
  uint32_t m_MaterialCount = 0;
  uint32_t m_Serial = 0;
};

// The one physics object over the foundation: null when version is not kKitVersion, when one exists
// already or when foundation is not the kit's.
Physics* CreatePhysics(uint32_t version, Foundation& foundation, const TolerancesScale& scale);
// The kit's extension services over physics; nothing of them needs state of its own yet.
bool InitExtensions(Physics& physics);
void CloseExtensions();

// The world bounds of a geometry at a pose, grown by inflation times its margin of contact. False for a
// geometry or a pose that is not valid.
bool GetWorldBounds(const Geometry& geometry, const Pose& pose, float inflation, Vec3& min, Vec3& max);

// Mass, centre of mass and inertia of the actor from its simulation shapes that are not triggers, each
// of uniform density, with the given total mass; massLocalPose, when given, fixes the centre. False
// (nothing changed) without such a shape.
bool SetMassAndUpdateInertia(RigidDynamic& body, float mass, const Vec3* massLocalPose);

}  // namespace kit3d
