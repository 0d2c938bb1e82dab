/*
 * Turns one directional light and one camera into a set of orthographic shadow views.
 * FitShadowCascades picks the tile layout and fits each cascade: a slice of the camera frustum
 * gives the width and height, the caster and receiver bounds give the depth. GetCascadeCullShapes
 * copies out what caster culling needs, and TileShadowCascades moves each usable matrix into its
 * atlas tile and fills the other slots. All three work on one ShadowCascadeResult, so the fitting
 * has to run first. A cascade that cannot be fitted is marked invalid and does not stop the rest.
 */
#include "Runtime/RenderPipeline/ShadowCascades.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/FrustumFunctions.h"

namespace {

// Replaces the zeros that FitShadowCascades wrote with an invertible projection, so code that
// reads the matrix without looking at valid does not meet a singular one.
void SetInvalidProjection(ShadowCascade& cascade) {
  cascade.projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
  cascade.valid = false;
}

// The inverse in double precision by cofactors; false for a singular matrix. A float inverse of a
// projection loses the far corners: their w is the small difference of two entries near 1 / near, so a
// far-to-near ratio of a thousand already costs four digits of the slice corners.
bool InvertInDouble(const Matrix4x4f& m, double out[16]) {
  double a[16];
  for (int i = 0; i < 16; ++i) a[i] = m[i];
  double inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
           a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
            a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
           a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // The determinant reuses four cofactors already computed. out is written after the test, so a
  // false return leaves it untouched and the caller must have another source for the matrix.
  const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  if (det == 0.0) return false;
  for (int i = 0; i < 16; ++i) out[i] = inv[i] / det;
  return true;
}

// The slice of the frustum between fractions a and b of each near-to-far edge, from a column-major
// clip-to-space matrix in double. Corners whose w is within 1e-7 of 0 sit at the origin.
void SliceCornersInDouble(const double m[16], float a, float b, Vector3f out[8]) {
  // Near corners first, far corners in the same winding, so corner i and corner i + 4 are the two
  // ends of one frustum edge. The interpolation below depends on that pairing.
  static const double kClip[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                     {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  double corners[8][3];
  for (int i = 0; i < 8; ++i) {
    double p[4];
    for (int r = 0; r < 4; ++r)
      p[r] = m[r] * kClip[i][0] + m[4 + r] * kClip[i][1] + m[8 + r] * kClip[i][2] + m[12 + r];
    for (int r = 0; r < 3; ++r) corners[i][r] = std::fabs(p[3]) <= 1e-7 ? 0.0 : p[r] / p[3];
  }
  for (int i = 0; i < 4; ++i)
    for (int r = 0; r < 3; ++r) {
      const double n = corners[i][r];
      const double f = corners[i + 4][r];
      // Linear along the edge, so one fraction gives the same depth on all four edges: from 1 to
      // 101, a fraction of 0.1 lands on 11. Narrowing to float waits until here to keep the
      // precision of the inverse.
      out[i][r] = static_cast<float>(n + (f - n) * a);
      out[i + 4][r] = static_cast<float>(n + (f - n) * b);
    }
}

bool IsEmpty(const MinMaxAABB& box) { return !box.IsValid(); }

// Each bit of the index picks max over min on one axis: corner 5, binary 101, is max x, min y, max
// z.
void BoxCorners(const MinMaxAABB& box, Vector3f out[8]) {
  for (int i = 0; i < 8; ++i)
    out[i] = Vector3f((i & 1) ? box.m_Max.x : box.m_Min.x, (i & 2) ? box.m_Max.y : box.m_Min.y,
                      (i & 4) ? box.m_Max.z : box.m_Min.z);
}

// An invalid b adds nothing. a is taken as it is, so it has to be checked beforehand, as
// FitCascade does with the caster bounds.
MinMaxAABB Union(const MinMaxAABB& a, const MinMaxAABB& b) {
  MinMaxAABB out = a;
  if (b.IsValid()) {
    out.Encapsulate(b.m_Min);
    out.Encapsulate(b.m_Max);
  }
  return out;
}

// Fits cascade k; false leaves it invalid.
bool FitCascade(const ShadowCascadeInput& input, const ShadowCascadeResult& layout, int k, ShadowCascade& cascade) {
  const ShadowCullInput& cull = *input.cullInput;
  cascade.viewMatrix.SetIdentity();
  // Close fit does not write these two again, so even its valid cascades keep the negative radius.
  cascade.cullSphereCenter = Vector3f(0, 0, 0);
  cascade.cullSphereRadius = -1e9f;
  if (IsEmpty(input.casterBounds)) return false;

  const bool stableFit = input.shadowProjection == 1;
  float zoom = 1.0f;
  bool cameraSpaceCorners = false;
  double clipToCamera[16];
  // clipToCamera is filled for stable fit alone, and cameraSpaceCorners records that it may be
  // read. If the inverse fails or the far corner's w is near 0, the slice is taken in world space
  // instead and zoom stays 1.
  if (stableFit && InvertInDouble(input.cameraProjection, clipToCamera)) {
    const double w = clipToCamera[3] + clipToCamera[7] + clipToCamera[11] + clipToCamera[15];
    if (std::fabs(w) > 1e-7) {
      cameraSpaceCorners = true;
      double c[3];
      for (int r = 0; r < 3; ++r)
        c[r] = (clipToCamera[r] + clipToCamera[4 + r] + clipToCamera[8 + r] + clipToCamera[12 + r]) / w;
      // The far corner's distance from the camera over the far plane's depth: how much longer the
      // corner ray is than the view axis.
      const float t = static_cast<float>(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2])) / cull.projectionFar;
      const float g = GetCascadeZoomFactor(cull.orthographic, input.fieldOfView);
      const float t2 = t * t;
      // In units of the shadow distance, this is the depth at which the corner ray leaves a sphere
      // centred at depth g on the view axis with radius 1 - g. With g = 0 it reduces to 1 / t: for
      // t = 1.25 the slices end at 0.8 of the shadow distance, where their corners are exactly one
      // shadow distance away.
      zoom = (g + std::sqrt(g * g + (1.0f - g) * t2 * (1.0f - g) - g * t2 * g)) / t2;
    }
  }

  const float nearDistance = cull.projectionNear;
  const float farDistance = cull.projectionFar;
  // Shadow range as a fraction of near to far, which the split fractions then divide. With near 1,
  // far 1001, shadow distance 101 and zoom 1 it is 0.1, and a split fraction of 0.5 falls at depth
  // 51. A range that ends at or before the near plane has nothing to fit.
  const float frac = (cull.shadowDistance * zoom - nearDistance) / (farDistance - nearDistance);
  if (frac <= 1e-5f) return false;
  const float fractionNear = frac * input.splitFractions[k];
  const float fractionFar = frac * input.splitFractions[k + 1];
  cascade.splitNear = nearDistance + (farDistance - nearDistance) * fractionNear;
  cascade.splitFar = nearDistance + (farDistance - nearDistance) * fractionFar;
  Vector3f corners[8];
  double clipToWorld[16];
  // The matrix stored with the cull input stands in when the double inverse fails.
  if (!cameraSpaceCorners && !InvertInDouble(cull.cullingWorldToClip, clipToWorld))
    for (int i = 0; i < 16; ++i) clipToWorld[i] = cull.clipToWorld[i];
  SliceCornersInDouble(cameraSpaceCorners ? clipToCamera : clipToWorld, fractionNear, fractionFar, corners);

  const Vector3f& right = input.lightRight;
  const Vector3f& up = input.lightUp;
  const Vector3f& forward = input.lightForward;
  dynamic_array<Vector3f> fitPoints(kMemTempAlloc);
  if (!stableFit) {
    ExtrudeClippedFrustumPoints(corners, forward, input.receiverBounds, fitPoints);
    // The extents below start from fitPoints[0], so an empty set has to leave here.
    if (fitPoints.empty()) return false;
  }

  const float casterRadius = Magnitude(input.casterBounds.m_Max - input.casterBounds.m_Min) * 0.5f;
  // An origin near the scene for the measurements along the light's axes, which keeps the dot
  // products small. The final centre replaces its offset on all three axes, so the factor 1.2 does
  // not show in the result.
  const Vector3f provisional = input.casterBounds.GetCenter() - forward * (casterRadius * 1.2f);
  Vector3f unionCorners[8];
  // Depth comes from the whole bounds and not from the slice, so a caster outside the slice but
  // between it and the light stays within the depth range, and every cascade has the same range.
  BoxCorners(Union(input.casterBounds, input.receiverBounds), unionCorners);
  float depthMin = Dot(unionCorners[0] - provisional, forward);
  float depthMax = depthMin;
  for (const Vector3f& corner : unionCorners) {
    const float d = Dot(corner - provisional, forward);
    depthMin = std::min(depthMin, d);
    depthMax = std::max(depthMax, d);
  }
  const float depthRadius = (depthMax - depthMin) * 0.5f;
  const float depthCenter = (depthMin + depthMax) * 0.5f;

  float width = 0.0f;
  float height = 0.0f;
  float centerX = 0.0f;
  float centerY = 0.0f;
  if (!stableFit) {
    float minX = Dot(fitPoints[0] - provisional, right);
    float maxX = minX;
    float minY = Dot(fitPoints[0] - provisional, up);
    float maxY = minY;
    for (const Vector3f& p : fitPoints) {
      const float x = Dot(p - provisional, right);
      const float y = Dot(p - provisional, up);
      minX = std::min(minX, x);
      maxX = std::max(maxX, x);
      minY = std::min(minY, y);
      maxY = std::max(maxY, y);
    }
    width = maxX - minX;
    height = maxY - minY;
    centerX = (minX + maxX) * 0.5f;
    centerY = (minY + maxY) * 0.5f;
  } else {
    Vector3f center;
    float radius = 0.0f;
    // A sphere keeps its size however the camera turns. With camera-space corners the radius does
    // not depend on the camera's pose at all, so the texel size stays constant, which the snapping
    // below needs.
    CalculateFrustumBoundingSphere(corners, center, radius);
    // Replaces the linear split: the sphere reaches past the slice's far plane. In camera space z
    // is negative ahead, hence the absolute value. Centre z -30 and radius 25 give 55, cut to 50
    // by a shadow distance of 50.
    cascade.splitFar = std::min(cull.shadowDistance, std::fabs(center.z) + radius);
    const Vector3f worldCenter = cameraSpaceCorners ? input.cameraToWorld.MultiplyPoint3(center) : center;
    cascade.cullSphereCenter = worldCenter;
    cascade.cullSphereRadius = radius;
    centerX = Dot(worldCenter - provisional, right);
    centerY = Dot(worldCenter - provisional, up);
    width = height = 2.0f * radius;
  }

  // Ten texels of margin, five on each side, when tiles share the atlas. The texel sizes are taken
  // after this, since they must describe the widened view.
  if (input.cascadeCount > 1) {
    width += width / static_cast<float>(layout.tileWidth) * 10.0f;
    height += height / static_cast<float>(layout.tileHeight) * 10.0f;
  }
  cascade.texelSizeX = width / static_cast<float>(layout.tileWidth);
  cascade.texelSizeY = height / static_cast<float>(layout.tileHeight);

  Vector3f center = provisional + right * centerX + up * centerY + forward * depthCenter;
  // Whole texels along the light's right and up axes, so the map's texel grid stays put in the world.
  const double alongRight = static_cast<double>(Dot(center, right));
  // The remainder is taken in double and subtracted: a centre at 10.3 with texels of 0.25 loses
  // 0.05 and sits at 10.25. The shift is less than one texel on each axis.
  const double alongUp = static_cast<double>(Dot(center, up));
  center = center - right * static_cast<float>(std::fmod(alongRight, static_cast<double>(cascade.texelSizeX))) -
           up * static_cast<float>(std::fmod(alongUp, static_cast<double>(cascade.texelSizeY)));
  const Vector3f position = center - forward * (depthRadius * 1.1f);

  // The view sits 1.1 radii before the depth centre, so a near plane at 0.1 radii meets the front
  // of the bounds. With a radius of 50 the view is 55 back, near is 5 and far is 110, which ends 5
  // beyond the bounds. A positive offset pulls the near plane towards the light; a negative one is
  // ignored.
  cascade.projectionNear = depthRadius * 0.1f - std::max(input.shadowNearPlaneOffset, 0.0f);
  cascade.projectionFar = depthRadius * 2.2f;
  cascade.projection.SetOrtho(-width * 0.5f, width * 0.5f, -height * 0.5f, height * 0.5f, cascade.projectionNear,
                              cascade.projectionFar);
  // Holds the light's pose only until the inverse is taken; below it is overwritten with the
  // world-to-view matrix.
  cascade.viewMatrix.SetPositionAndAxes(position, right, up, forward);
  Matrix4x4f inverse;
  InvertMatrix4x4Full(cascade.viewMatrix, inverse);
  // View space looks down -z.
  for (int c = 0; c < 4; ++c) inverse.Get(2, c) = -inverse.Get(2, c);
  cascade.worldToView = inverse;
  cascade.viewMatrix = inverse;
  cascade.worldToShadow = MakeWorldToShadowMatrix(cascade.projection, cascade.worldToView);
  return true;
}

}  // namespace

Matrix4x4f MakeWorldToShadowMatrix(const Matrix4x4f& projection, const Matrix4x4f& worldToView) {
  Matrix4x4f texture;
  texture.SetIdentity();
  // Scale by a half, then add a half, on x, y and depth alike: -1 becomes 0 and 1 becomes 1.
  texture.Get(0, 0) = texture.Get(1, 1) = texture.Get(2, 2) = 0.5f;
  texture.Get(0, 3) = texture.Get(1, 3) = texture.Get(2, 3) = 0.5f;
  Matrix4x4f clip;
  MatrixProduct4x4(projection, worldToView, clip);
  Matrix4x4f out;
  MatrixProduct4x4(texture, clip, out);
  return out;
}

void FitShadowCascades(const ShadowCascadeInput& input, ShadowCascadeResult& result) {
  const int count = std::clamp(input.cascadeCount, 1, kMaxShadowCascades);
  // Four cascades make a 2 by 2 grid and two lie side by side. TileShadowCascades and the
  // viewports of the drawing both derive a cascade's place from these columns, so the layout has
  // to stay the same between them.
  result.columns = count == 4 || count == 2 ? 2 : 1;
  result.rows = count == 4 ? 2 : 1;
  result.tileWidth = input.mapWidth / result.columns;
  result.tileHeight = input.mapHeight / result.rows;
  result.cascadeCounter = 0;
  for (int k = 0; k < count; ++k) {
    ShadowCascade& cascade = result.cascades[k];
    // Results may be reused, so nothing of an earlier fit may survive a cascade that fails early.
    // The matrices are zeroed by hand as the last part of that reset.
    cascade = ShadowCascade();
    for (float* m : {cascade.viewMatrix.GetPtr(), cascade.worldToView.GetPtr(), cascade.projection.GetPtr(),
                     cascade.worldToShadow.GetPtr()})
      std::fill(m, m + 16, 0.0f);
    if (FitCascade(input, result, k, cascade))
      cascade.valid = true;
    else
      SetInvalidProjection(cascade);
    result.worldToShadow[k] = cascade.worldToShadow;
    // w holds the squared radius. The squaring drops the sign, so the default of -1e9 appears here
    // as about 1e18 and validity has to be read from the cascade.
    result.splitSpheres[k] = Vector4f(cascade.cullSphereCenter.x, cascade.cullSphereCenter.y,
                                      cascade.cullSphereCenter.z, cascade.cullSphereRadius * cascade.cullSphereRadius);
    ++result.cascadeCounter;
  }
}

// Needs a finished fitting. cascadeCount is used unclamped, so it must not exceed the cascades
// array or the room in out.
void GetCascadeCullShapes(const ShadowCascadeResult& result, int cascadeCount, CascadeCullShape* out) {
  for (int c = 0; c < cascadeCount; ++c) {
    const ShadowCascade& cascade = result.cascades[c];
    out[c].valid = cascade.valid;
    out[c].sphereCenter = cascade.cullSphereCenter;
    out[c].sphereRadius = cascade.cullSphereRadius;
    out[c].splitNear = cascade.splitNear;
    out[c].splitFar = cascade.splitFar;
  }
}

void TileShadowCascades(const ShadowCascadeInput& input, ShadowCascadeResult& result) {
  const int count = std::clamp(input.cascadeCount, 1, kMaxShadowCascades);
  bool filled[kMaxShadowCascades] = {};
  for (int k = 0; k < count; ++k) {
    const int column = k % result.columns;
    const int row = k / result.columns;
    if (!result.cascades[k].valid) {
      std::fill(result.worldToShadow[k].GetPtr(), result.worldToShadow[k].GetPtr() + 16, 0.0f);
      continue;
    }
    Matrix4x4f tile;
    tile.SetIdentity();
    tile.Get(0, 0) = 1.0f / static_cast<float>(result.columns);
    tile.Get(1, 1) = 1.0f / static_cast<float>(result.rows);
    tile.Get(0, 3) = static_cast<float>(column) / static_cast<float>(result.columns);
    tile.Get(1, 3) = static_cast<float>(row) / static_cast<float>(result.rows);
    // Starts from the cascade's own matrix and not from the slot being written, so tiling twice
    // does not shrink the tile twice. For k = 3 in a 2 by 2 grid, x = 0.5 becomes 0.5 * 0.5 + 0.5
    // = 0.75.
    MatrixProduct4x4(tile, result.cascades[k].worldToShadow, result.worldToShadow[k]);
    filled[k] = true;
  }
  // With no usable cascade the last slot is the source. It is zero, either cleared above or zero
  // on entry as the header requires, so all the slots end up zero.
  int source = kMaxShadowCascades - 1;
  for (int k = 0; k < kMaxShadowCascades; ++k)
    if (filled[k]) {
      source = k;
      break;
    }
  for (int k = 0; k < kMaxShadowCascades; ++k)
    if (!filled[k]) result.worldToShadow[k] = result.worldToShadow[source];
}
