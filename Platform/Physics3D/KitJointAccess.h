#pragma once
// What the joints (KitJoints.cpp) and the rest of the kit (Kit.cpp) reach of each other. Private to the
// kit.
#include <cstddef>
#include <cstdint>

#include "Platform/Physics3D/Kit.h"

class btConstraintSolver;
class btDiscreteDynamicsWorld;
class btRigidBody;
class btTransform;

namespace kit3d {

struct BodyData;
struct SceneData;
struct JointData;

struct JointAccess {
  // Of Kit.cpp.
  static void* Allocate(size_t size);
  static void Free(void* memory);
  static void Error(int32_t code, const char* message);
  static BodyData* Body(RigidActor& actor) { return actor.m_Data; }
  static btRigidBody& Rigid(BodyData& body);
  // The frame of an actor's Bullet body (its centre of mass) in the actor's frame.
  static btTransform CMass(const BodyData& body);
  static SceneData* SceneOf(const BodyData& body);
  static btDiscreteDynamicsWorld& World(SceneData& scene);
  static float StepTime(const SceneData& scene);
  static SimulationEventCallback* Events(const SceneData& scene);
  // The joints naming an actor, and those in a scene's world.
  static void AddBodyJoint(BodyData& body, JointData* joint);
  static void RemoveBodyJoint(BodyData& body, JointData* joint);
  static int BodyJointCount(const BodyData& body);
  static JointData* BodyJoint(const BodyData& body, int index);
  static void AddSceneJoint(SceneData& scene, JointData* joint);
  static void RemoveSceneJoint(SceneData& scene, JointData* joint);
  static int SceneJointCount(const SceneData& scene);
  static JointData* SceneJoint(const SceneData& scene, int index);
  // The joints that broke in the scene's last step, in the order they broke, until its fetch.
  static void AddBroken(SceneData& scene, D6Joint* joint);
  static void RemoveBroken(SceneData& scene, D6Joint* joint);
  static int BrokenCount(const SceneData& scene);
  static D6Joint* const* Broken(const SceneData& scene);
  static void ClearBroken(SceneData& scene);
  static bool Simulating(const SceneData& scene);

  // Of KitJoints.cpp: an actor entered a scene's world, is about to leave it, or is being released; a
  // step is about to run or has run (on the step's thread); a fetch reports the breaks.
  static void ActorEntered(BodyData& body);
  // The solver of a scene's world: Bullet's sequential impulses, re-aiming the joints' limit rows at
  // where the solve's velocities turn the bodies by the end of the step.
  static btConstraintSolver* MakeSolver();
  static void ActorLeaving(BodyData& body);
  static void ActorReleased(BodyData& body);
  static void BeforeStep(SceneData& scene);
  static void AfterStep(SceneData& scene);
  static void ReportBreaks(SceneData& scene);
};

}  // namespace kit3d
