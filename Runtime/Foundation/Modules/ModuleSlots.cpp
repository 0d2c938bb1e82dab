/*
 * Keeps one global pointer per optional module, which the setters fill and the core reads through
 * the getters, with null meaning no module is installed. The slots neither own nor lock anything.
 * Beside them sit a skin matrix hook, a cached colour space and small geometry helpers for batches
 * of ray segments.
 */
#include "Runtime/Foundation/Modules/ModuleSlots.h"

#include <cassert>

#include "Runtime/Foundation/Geometry/BoundsFunctions.h"

namespace {

// Constant initialisation puts the null in place before any dynamic initialiser runs, so a module
// stored by such an initialiser is not overwritten afterwards.
constinit IAnimation* gAnimation = nullptr;
constinit IEnlighten* gEnlighten = nullptr;
constinit IIMGUI* gIMGUI = nullptr;
constinit IPhysics2D* gPhysics2D = nullptr;
constinit IPhysics* gPhysics = nullptr;
constinit TextRendering::ITextRendering* gTextRendering = nullptr;
constinit IRaycast* gRaycast = nullptr;
constinit IAudio* gAudio = nullptr;
constinit IParticleSystem* gParticleSystem = nullptr;

// These six have no setter and stay null, so callers of their getters must handle null.
constinit IAnimationStateSync* gAnimationStateSync = nullptr;
constinit IHostHooks* gHostHooks = nullptr;
constinit IClass218Module* gClass218Module = nullptr;
constinit IRenderExtension* gRenderExtension = nullptr;
constinit IFrameTimingOverride* gFrameTimingOverride = nullptr;
constinit IVRDevice* gVRDevice = nullptr;

// -1 is what readers get until the first SetCachedActiveColorSpace.
constinit int32_t gCachedActiveColorSpace = -1;

}  // namespace

IAnimation* GetIAnimation() { return gAnimation; }
// Like the other setters, a plain store: the previous module is not destroyed, and passing null
// empties the slot.
void SetIAnimation(IAnimation* module) { gAnimation = module; }
IEnlighten* GetIEnlighten() { return gEnlighten; }
void SetIEnlighten(IEnlighten* module) { gEnlighten = module; }
IIMGUI* GetIIMGUI() { return gIMGUI; }
void SetIIMGUI(IIMGUI* module) { gIMGUI = module; }
IPhysics2D* GetIPhysics2D() { return gPhysics2D; }
void SetIPhysics2D(IPhysics2D* module) { gPhysics2D = module; }
IPhysics* GetIPhysics() { return gPhysics; }
void SetIPhysics(IPhysics* module) { gPhysics = module; }
TextRendering::ITextRendering* GetITextRendering() { return gTextRendering; }
void SetITextRendering(TextRendering::ITextRendering* module) { gTextRendering = module; }
IRaycast* GetIRaycast() { return gRaycast; }
void SetIRaycast(IRaycast* module) { gRaycast = module; }
static constinit SkinMatrixFunction gSkinMatrixHook = nullptr;
SkinMatrixFunction GetSkinMatrixHook() { return gSkinMatrixHook; }
void SetSkinMatrixHook(SkinMatrixFunction function) { gSkinMatrixHook = function; }

IAudio* GetIAudio() { return gAudio; }
void SetIAudio(IAudio* module) { gAudio = module; }
IParticleSystem* GetIParticleSystem() { return gParticleSystem; }
void SetIParticleSystem(IParticleSystem* module) { gParticleSystem = module; }

IAnimationStateSync* GetIAnimationStateSync() { return gAnimationStateSync; }
IHostHooks* GetIHostHooks() { return gHostHooks; }
IClass218Module* GetIClass218Module() { return gClass218Module; }
IRenderExtension* GetIRenderExtension() { return gRenderExtension; }
IFrameTimingOverride* GetIFrameTimingOverride() { return gFrameTimingOverride; }
IVRDevice* GetIVRDevice() { return gVRDevice; }

// Grows one box over both ends of each segment. With a count of 0 the default-constructed box
// comes back untouched, and records may be null.
MinMaxAABB ComputeRaySegmentsBounds(const RaycastBatchRecord* records, int32_t count) {
  assert(count == 0 || records != nullptr);
  MinMaxAABB bounds;
  for (int32_t i = 0; i < count; ++i) {
    bounds.Encapsulate(records[i].start);
    bounds.Encapsulate(records[i].end);
  }
  return bounds;
}

// Tests the segment's bounding box, not the segment itself, so true means only a possible hit.
// From (0,0,0) to (4,4,0) the centre and half size are both (2,2,0), which also overlaps a small
// box at (4,0,0) that the diagonal misses. No boxes gives false.
bool SegmentBoxOverlapsAny(const RaycastBatchRecord& record, const AABB* boxes, int32_t count) {
  assert(count == 0 || boxes != nullptr);
  const Vector3f half = (record.end - record.start) * 0.5f;
  // A segment running towards lower coordinates has negative halves: x from 4 to 0 gives -2. The
  // centre needs that sign, while the extent must be its absolute value, 2.
  const AABB segment(record.start + half, Vector3f(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)));
  for (int32_t i = 0; i < count; ++i)
    if (IntersectAABBAABBInclusive(segment, boxes[i])) return true;
  return false;
}

int32_t ApplyVRPauseOverride(int32_t requested) {
  // Only an installed VR device could change the request, and this engine installs none.
  return requested;
}

int32_t GetCachedActiveColorSpace() { return gCachedActiveColorSpace; }
void SetCachedActiveColorSpace(int32_t colorSpace) { gCachedActiveColorSpace = colorSpace; }
