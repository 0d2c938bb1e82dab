#pragma once
// The process-wide table of module interfaces. A module stores its implementation at start-up and null
// again at shut-down; every reader fetches the slot and skips the call when it is null, so the core
// runs with any module missing. Written on the main thread only, before the first reader and after the
// last, hence plain loads and stores.
#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"

IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* module);
IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* module);
IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* module);
IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* module);
IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* module);
TextRendering::ITextRendering* GetITextRendering();
void SetITextRendering(TextRendering::ITextRendering* module);
IRaycast* GetIRaycast();
void SetIRaycast(IRaycast* module);
IAudio* GetIAudio();
void SetIAudio(IAudio* module);
IParticleSystem* GetIParticleSystem();
void SetIParticleSystem(IParticleSystem* module);

// The skin-matrix hook: the animation module's skin-matrix computation while it is installed, null
// otherwise. The skinned mesh renderer hands it to job threads as a job function.
using SkinMatrixFunction = void (*)(void* jobData);
SkinMatrixFunction GetSkinMatrixHook();
void SetSkinMatrixHook(SkinMatrixFunction function);

// No module of this engine fills these; the getters exist for their readers and return null.
IAnimationStateSync* GetIAnimationStateSync();
IHostHooks* GetIHostHooks();
IClass218Module* GetIClass218Module();
IRenderExtension* GetIRenderExtension();
IFrameTimingOverride* GetIFrameTimingOverride();
IVRDevice* GetIVRDevice();

// A rigid body's pose and velocities, as the 3D physics module sets and reads them in one call.
struct RigidbodyState {
  Vector3f position;
  Quaternionf rotation;
  Vector3f velocity;
  Vector3f angularVelocity;
};

// One ray of a batched ray query.
struct RaycastBatchRecord {
  uint32_t userField;  // the query's own; not read here
  Vector3f start;
  Vector3f end;
  uint32_t reserved;
};
static_assert(sizeof(RaycastBatchRecord) == 32, "batched rays are 32-byte records");

// What a batched ray query found for one ray.
struct RaycastBatchResult {
  int32_t segmentIndex;
  Vector3f point;
  Vector3f normal;
  int32_t colliderInstanceID;
  // The collider's rigid body, or the collider itself without one.
  int32_t bodyInstanceID;
};
static_assert(sizeof(RaycastBatchResult) == 36, "batched results are 36-byte records");

// The box enclosing both ends of every ray, so candidate colliders are gathered once per batch. An
// empty batch yields the empty box (min +inf, max -inf).
MinMaxAABB ComputeRaySegmentsBounds(const RaycastBatchRecord* records, int32_t count);
// Whether the box around one ray's segment overlaps any of the boxes; touching counts as overlap.
bool SegmentBoxOverlapsAny(const RaycastBatchRecord& record, const AABB* boxes, int32_t count);

// The pause state to apply for a requested one. With no VR device installed, the request itself.
int32_t ApplyVRPauseOverride(int32_t requested);

// The active colour space as last computed (0 gamma, 1 linear), -1 until the first computation.
// Reading never computes it.
int32_t GetCachedActiveColorSpace();
// Written by the colour-space computation of the player settings each time it finds an answer.
void SetCachedActiveColorSpace(int32_t colorSpace);
