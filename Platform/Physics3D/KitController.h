#pragma once
// The kit's character controllers: capsules standing on +Y that are not simulated but swept. A move is the
// kit's own sweep-and-slide over Bullet's convex sweeps, in three passes: up by the step offset (and the
// motion's rise), across with sliding along what it meets, then down by the step offset (and the motion's
// fall). A step landing on ground steeper than the slope limit is taken back and the move made again
// without the step, so that steep slopes are walls that the capsule slides down. The capsule keeps its
// contact offset from everything it touches; moves shorter than the minimum distance do nothing.
//
// Each controller owns a kinematic actor of the scene with one capsule shape, so that bodies meet it and
// queries find it. Sweeps ignore trigger shapes, the controller's own actor, and whatever the filters turn
// away. Threads: as the scene; a move runs on the calling thread and calls the callbacks there.
#include <cstdint>

#include "Platform/Physics3D/Kit.h"
#include "Platform/Physics3D/KitQueries.h"

namespace kit3d {

struct ExtendedVec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

class Controller;
class ControllerManager;

enum ControllerCollisionFlag : uint8_t { kCollisionSides = 1, kCollisionUp = 2, kCollisionDown = 4 };
enum class CapsuleClimbingMode : int32_t { kEasy = 0, kConstrained = 1 };

// What a move touched, in the order the passes met it.
struct ControllerHit {
  Controller* controller = nullptr;
  ExtendedVec3 worldPos;
  Vec3 worldNormal;
  Vec3 dir;
  float length = 0.0f;
};
struct ControllerShapeHit : ControllerHit {
  Shape* shape = nullptr;
  RigidActor* actor = nullptr;
  uint32_t triangleIndex = 0xFFFFFFFFu;
};
struct ControllersHit : ControllerHit {
  Controller* other = nullptr;
};

class UserControllerHitReport {
 public:
  virtual ~UserControllerHitReport() = default;
  virtual void onShapeHit(const ControllerShapeHit& hit) = 0;
  virtual void onControllerHit(const ControllersHit& hit) = 0;
  // No obstacles exist in this kit; the entry is for reports that ask for every kind.
  virtual void onObstacleHit(const ControllerHit& hit) { (void)hit; }
};

// Whether two controllers meet; false lets them pass through each other.
class ControllerFilterCallback {
 public:
  virtual ~ControllerFilterCallback() = default;
  virtual bool filter(const Controller& a, const Controller& b) = 0;
};

// The query filter (KitQueries.h) is asked, before a shape is swept against, whether it blocks the move
// (pre-filter), and of each contact found whether it holds (post-filter), as the flags ask; only kBlock
// blocks.
struct ControllerFilters {
  const FilterData* filterData = nullptr;
  QueryFilterCallback* filterCallback = nullptr;
  uint16_t filterFlags = kQueryStatic | kQueryDynamic | kQueryPrefilter;
  ControllerFilterCallback* cctFilterCallback = nullptr;
};

struct CapsuleControllerDesc {
  ExtendedVec3 position;
  Vec3 upDirection{0.0f, 1.0f, 0.0f};
  // The cosine of the steepest walkable slope.
  float slopeLimit = 0.707f;
  float invisibleWallHeight = 0.0f;
  float maxJumpHeight = 0.0f;
  float contactOffset = 0.1f;
  float stepOffset = 0.5f;
  float density = 10.0f;
  float scaleCoeff = 0.8f;
  float volumeGrowth = 1.5f;
  UserControllerHitReport* reportCallback = nullptr;
  void* behaviorCallback = nullptr;
  const Material* material = nullptr;
  void* userData = nullptr;
  float radius = 0.0f;
  // Of the cylinder between the caps.
  float height = 0.0f;
  CapsuleClimbingMode climbingMode = CapsuleClimbingMode::kEasy;

  bool isValid() const;
};

class Controller {
 public:
  // Sweeps the capsule through displacement; answers the ControllerCollisionFlag bits of what it met.
  uint8_t move(const Vec3& displacement, float minDistance, float elapsedTime, const ControllerFilters& filters,
               const void* obstacles = nullptr);
  // Places the capsule's centre without sweeping.
  bool setPosition(const ExtendedVec3& position);
  ExtendedVec3 getPosition() const;
  RigidDynamic* getActor() const;
  void setRadius(float radius);
  float getRadius() const;
  void setHeight(float height);
  float getHeight() const;
  float getContactOffset() const;
  float getStepOffset() const;
  float getSlopeLimit() const;
  // Forgets what the last move cached of the scene; nothing is cached between moves in this kit.
  void invalidateCache() {}
  void release();
  void* userData = nullptr;

 private:
  friend class ControllerManager;
  friend struct ControllerMove;
  ControllerManager* m_Manager = nullptr;
  RigidDynamic* m_Actor = nullptr;
  Shape* m_Shape = nullptr;
  ExtendedVec3 m_Position;
  CapsuleControllerDesc m_Desc;
  void ApplyGeometry();
};

class ControllerManager {
 public:
  // Null (reported) for a description that is not valid.
  Controller* createController(const CapsuleControllerDesc& desc);
  uint32_t getNbControllers() const { return m_Count; }
  Controller* getController(uint32_t index) const { return index < m_Count ? m_Controllers[index] : nullptr; }
  Scene& getScene() const { return *m_Scene; }
  // Releases every controller left, then the manager.
  void release();

  explicit ControllerManager(Scene& scene) : m_Scene(&scene) {}

 private:
  friend class Controller;
  friend struct ControllerMove;
  // The controller whose actor this is, or null.
  Controller* ControllerOf(const RigidActor* actor) const;
  void Remove(Controller* controller);
  Scene* m_Scene;
  Controller** m_Controllers = nullptr;
  uint32_t m_Count = 0;
  uint32_t m_Capacity = 0;
};

ControllerManager* CreateControllerManager(Scene& scene);

}  // namespace kit3d
