#pragma once
// Fitting a directional light's orthographic views to the slices of the camera frustum between its split
// distances, laying the cascades out as tiles of one atlas and forming the world-to-shadow matrices and
// split spheres that lighting samples with. Close fit (shadowProjection 0) hugs each slice's overlap with
// the receivers; stable fit (1) covers a sphere around the slice and moves only in whole texels, so that
// the map does not swim as the camera turns. Pure: runs inside the shadow-map set-up job.
#include <cstdint>

#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"

inline constexpr int kShadowSplitCount = 5;

struct ShadowCascade {
  bool valid = false;
  Matrix4x4f viewMatrix;
  Matrix4x4f worldToView;
  Matrix4x4f projection;
  Matrix4x4f worldToShadow;
  Vector3f cullSphereCenter = Vector3f(0, 0, 0);
  float cullSphereRadius = -1e9f;
  float texelSizeX = 0.0f;
  float texelSizeY = 0.0f;
  float splitNear = 0.0f;
  float splitFar = 0.0f;
  float projectionNear = 0.0f;
  float projectionFar = 0.0f;
};

struct ShadowCascadeInput {
  int32_t mapWidth = 0;
  int32_t mapHeight = 0;
  int32_t cascadeCount = 1;
  float splitFractions[kShadowSplitCount] = {};
  MinMaxAABB receiverBounds;
  MinMaxAABB casterBounds;
  // The light transform's x, y and z axes; z is the direction the light shines.
  Vector3f lightRight = Vector3f(1, 0, 0);
  Vector3f lightUp = Vector3f(0, 1, 0);
  Vector3f lightForward = Vector3f(0, 0, 1);
  int32_t shadowProjection = 1;
  float shadowNearPlaneOffset = 0.0f;
  float fieldOfView = 60.0f;
  float aspect = 1.0f;
  // The camera's projection from the shadow record's projection near and far, and its camera-to-world
  // matrix (camera space looks down -z).
  Matrix4x4f cameraProjection;
  Matrix4x4f cameraToWorld;
  const ShadowCullInput* cullInput = nullptr;
};

struct ShadowCascadeResult {
  int32_t columns = 1;
  int32_t rows = 1;
  int32_t tileWidth = 0;
  int32_t tileHeight = 0;
  int32_t cascadeCounter = 0;
  ShadowCascade cascades[kMaxShadowCascades];
  // The header's matrices: slots beyond the count are expected zero on entry.
  Matrix4x4f worldToShadow[kMaxShadowCascades];
  Vector4f splitSpheres[kMaxShadowCascades];
};

// The cascades' views and matrices, then each slot of result.worldToShadow as lighting reads it (the tile's
// matrix, or the lowest usable slot's when the cascade is not usable). Caster masks are left to the caller
// (CullCascadeCasters between the fitting and the tiling: FitShadowCascades then TileShadowCascades).
void FitShadowCascades(const ShadowCascadeInput& input, ShadowCascadeResult& result);
void TileShadowCascades(const ShadowCascadeInput& input, ShadowCascadeResult& result);

// The cascades as the caster masks need them.
void GetCascadeCullShapes(const ShadowCascadeResult& result, int cascadeCount, CascadeCullShape* out);

// T x projection x worldToView, T mapping clip space [-1, 1] to [0, 1].
Matrix4x4f MakeWorldToShadowMatrix(const Matrix4x4f& projection, const Matrix4x4f& worldToView);
