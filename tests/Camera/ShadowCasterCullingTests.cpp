// The planes that bound a light's shadow casters, the shadow-distance sphere and fade values, and the
// per-cascade caster masks, on hand-made cameras whose answers follow from the geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Foundation/Geometry/PlaneFunctions.h"

namespace {

// A camera at the origin looking down -z, 60 degrees, aspect 1, near 1, far 50.
struct TestFrustum {
  // The camera has no view matrix, so world space and view space are the same and expected points
  // can be worked out by hand: at depth 20 the perspective view is 20 * tan(30) = 11.5 high on
  // either side of the axis.
  Matrix4x4f worldToClip;
  Matrix4x4f clipToWorld;
  Plane planes[6];
  bool orthographic = false;

  // The orthographic form is a box from -10 to 10 in x and y. Its side edges run parallel to z,
  // which lets the edge tests below put a light exactly along or on an edge.
  explicit TestFrustum(bool ortho = false) : orthographic(ortho) {
    if (ortho)
      worldToClip.SetOrtho(-10, 10, -10, 10, 1, 50);
    else
      worldToClip.SetPerspective(60, 1, 1, 50);
    // Both results derive from worldToClip, so it has to be set first. The cull functions take the
    // inverse and the planes as separate arguments and the two must describe the same camera.
    InvertMatrix4x4Full(worldToClip, clipToWorld);
    ExtractProjectionPlanes(worldToClip, planes);
  }

  // Type 1 takes light as the direction the light travels, type 2 as its position. The out array
  // needs room for kMaxShadowCasterPlanes, and a null skip leaves no plane out. The return value
  // is the number of planes written.
  int Planes(int32_t type, const Vector3f& light, Plane* out, const bool* skip = nullptr) const {
    return CalculateShadowCasterCullPlanes(orthographic, planes, clipToWorld, Vector3f(0, 0, 0), type, light, out,
                                           skip, 1.0f, 1.0f);
  }
};

// Normalising a zero-length normal gives NaN or infinity, and this is how the tests notice a
// degenerate edge that was turned into a plane anyway.
bool Finite(const Plane& p) {
  return std::isfinite(p.normal.x) && std::isfinite(p.normal.y) && std::isfinite(p.normal.z) &&
         std::isfinite(p.distance);
}

// The point is tested as a box of half size 0.1, so one up to about 0.1 to 0.17 outside a plane
// still counts as inside. Points used with it should lie well away from the planes.
bool Inside(const Plane* planes, int count, const Vector3f& point) {
  const AABB box(point, Vector3f(0.1f, 0.1f, 0.1f));
  return IntersectAABBPlaneBounds(box, planes, count);
}

}  // namespace

// At depth 10 the view reaches 5.77 to each side, so (0.5, -0.3) is well inside. No plane has the
// light behind it, hence there is no silhouette to add and the six come out unchanged, compared
// exactly and in order.
TEST(ShadowCasterPlanes, APointLightInsideTheFrustumKeepsTheSixPlanesOnly) {
  const TestFrustum frustum;
  Plane out[kMaxShadowCasterPlanes];
  const int count = frustum.Planes(2, Vector3f(0.5f, -0.3f, -10.0f), out);
  ASSERT_EQ(count, 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(out[i].normal, frustum.planes[i].normal) << i;
    EXPECT_EQ(out[i].distance, frustum.planes[i].distance) << i;
  }
}

TEST(ShadowCasterPlanes, APlaneTheLightAlmostTouchesMovesThroughItAndMakesNoSilhouette) {
  const TestFrustum frustum;
  // 0.005 outside the left plane, inside the others.
  const Plane& left = frustum.planes[0];
  // Subtracting the signed distance along the normal projects the axis point onto the plane. The
  // left normal is about (0.866, 0, -0.5), so the distance is 5 and the result is (-4.33, 0,
  // -7.5), still between near and far.
  const Vector3f onLeft = Vector3f(0, 0, -10) - left.normal * left.GetDistanceToPoint(Vector3f(0, 0, -10));
  const Vector3f light = onLeft - left.normal * 0.005f;
  Plane out[kMaxShadowCasterPlanes];
  const int count = frustum.Planes(2, light, out);
  ASSERT_EQ(count, 6);
  // An unmoved plane would give -0.005 here, far outside the tolerance, so this line tells a
  // shifted plane from a kept one.
  EXPECT_NEAR(out[0].GetDistanceToPoint(light), 0.0f, 1e-5f) << "the left plane passes through the light";
  for (int i = 1; i < 6; ++i) EXPECT_EQ(out[i].distance, frustum.planes[i].distance) << i;
}

TEST(ShadowCasterPlanes, ADirectionalLightKeepsCastersThatCanShadowTheView) {
  const TestFrustum frustum;
  Plane out[kMaxShadowCasterPlanes];
  const Vector3f down(0, -1, 0);
  // The light moves along y only, so a caster shadows points with its own x and z. Height above
  // the view therefore does not rule a caster out, while x = 300 or z = 30 does, since the view is
  // at most 28.9 wide to each side and lies at negative z.
  const int count = frustum.Planes(1, down, out);
  // Facing: bottom (its inward normal points up, against the light); silhouettes bound the sides.
  ASSERT_GE(count, 1);
  for (int i = 0; i < count; ++i) ASSERT_TRUE(Finite(out[i])) << i;
  EXPECT_TRUE(Inside(out, count, Vector3f(0, 200, -20))) << "high above the view, shadowing into it";
  EXPECT_TRUE(Inside(out, count, Vector3f(0, 0, -20))) << "inside the view";
  EXPECT_FALSE(Inside(out, count, Vector3f(0, -200, -20))) << "below the view";
  EXPECT_FALSE(Inside(out, count, Vector3f(300, 50, -20))) << "off to the side";
  EXPECT_FALSE(Inside(out, count, Vector3f(0, 50, 30))) << "behind the camera";
}

TEST(ShadowCasterPlanes, AnEdgeAlongADirectionalLightGivesNoPlane) {
  const TestFrustum frustum(true);
  // In the orthographic frustum the left-bottom edge runs along -z; a light along it spans no plane.
  Plane plane;
  // Indices 0 and 2 are the left and bottom planes, whose shared edge is parallel to this light.
  // The plane through an edge and a light direction needs the cross product of the two, which is
  // zero here.
  EXPECT_FALSE(CalculateSilhouettePlane(true, frustum.planes, frustum.clipToWorld, Vector3f(0, 0, 0), 0, 2, 5, 1,
                                        Vector3f(0, 0, -1), 1.0f, 1.0f, plane));
  // About 0.0004 radians off the edge is still refused, so the check is a threshold and not a
  // comparison with exact zero. The 0.3 slant below, with a sine of about 0.29, is accepted.
  EXPECT_FALSE(CalculateSilhouettePlane(true, frustum.planes, frustum.clipToWorld, Vector3f(0, 0, 0), 0, 2, 5, 1,
                                        Normalize(Vector3f(0.0004f, 0, -1)), 1.0f, 1.0f, plane));
  EXPECT_TRUE(CalculateSilhouettePlane(true, frustum.planes, frustum.clipToWorld, Vector3f(0, 0, 0), 0, 2, 5, 1,
                                       Normalize(Vector3f(0.3f, 0, -1)), 1.0f, 1.0f, plane));
  EXPECT_TRUE(Finite(plane));
}

TEST(ShadowCasterPlanes, ALocalLightOnAnEdgeLineGivesNoPlane) {
  const TestFrustum frustum(true);
  // The left-bottom edge runs from (-10, -10, -1) to (-10, -10, -50); lights on its line, at an end and
  // beyond it, span no plane with it.
  for (const Vector3f& light : {Vector3f(-10, -10, -1), Vector3f(-10, -10, -50), Vector3f(-10, -10, 20)}) {
    // The plane starts with finite values, so the check after the refused call fails only if that
    // call wrote a NaN or an infinity into it.
    Plane plane(1, 2, 3, 4);
    EXPECT_FALSE(CalculateSilhouettePlane(true, frustum.planes, frustum.clipToWorld, Vector3f(0, 0, 0), 0, 2, 5, 2,
                                          light, 1.0f, 1.0f, plane))
        << light.x << " " << light.y << " " << light.z;
    EXPECT_TRUE(Finite(plane));
  }
  Plane plane;
  // This light is 10 away from the edge line in x and 5 in y, so the plane is well defined. The
  // two distances below check it at the light and at a point between the edge's ends, without
  // fixing which way the normal faces.
  ASSERT_TRUE(CalculateSilhouettePlane(true, frustum.planes, frustum.clipToWorld, Vector3f(0, 0, 0), 0, 2, 5, 2,
                                       Vector3f(-20, -15, -10), 1.0f, 1.0f, plane));
  EXPECT_TRUE(Finite(plane));
  EXPECT_NEAR(plane.GetDistanceToPoint(Vector3f(-20, -15, -10)), 0.0f, 1e-4f) << "the plane holds the light";
  EXPECT_NEAR(plane.GetDistanceToPoint(Vector3f(-10, -10, -30)), 0.0f, 1e-4f) << "and the edge";
}

TEST(ShadowCasterPlanes, OutputStopsAtTenPlanes) {
  const TestFrustum frustum;
  int seen = 0;
  // Point lights all around the frustum: wherever ten or more planes would come out, exactly ten are
  // written and nothing past them.
  for (int x = -4; x <= 4; ++x)
    for (int y = -4; y <= 4; ++y)
      for (int z = -3; z <= 4; ++z) {
        // Two extra elements act as guards behind the permitted range. They are filled with 7 so
        // that a write past the limit shows up as a changed distance.
        Plane out[kMaxShadowCasterPlanes + 2];
        for (Plane& p : out) p = Plane(7, 7, 7, 7);
        // The grid covers -60 to 60 in x and y and -80 to 60 in z. It includes the origin (x = y =
        // 0, z = 1), the apex on which the lines of the four side edges meet, so degenerate edges
        // are covered by the finite check as well.
        const int count = frustum.Planes(2, Vector3f(x * 15.0f, y * 15.0f, z * 20.0f - 20.0f), out);
        ASSERT_LE(count, kMaxShadowCasterPlanes);
        if (count == kMaxShadowCasterPlanes) ++seen;
        for (int i = 0; i < count; ++i) ASSERT_TRUE(Finite(out[i]));
        EXPECT_EQ(out[kMaxShadowCasterPlanes].distance, 7.0f);
        EXPECT_EQ(out[kMaxShadowCasterPlanes + 1].distance, 7.0f);
      }
  // Without this the guard checks could pass on a grid where the limit was not reached once.
  EXPECT_GT(seen, 0) << "some light reaches the limit";
}

TEST(ShadowCasterPlanes, SkippedPlanesAreLeftOut) {
  const TestFrustum frustum;
  Plane all[kMaxShadowCasterPlanes];
  Plane some[kMaxShadowCasterPlanes];
  const Vector3f light(0.5f, -0.3f, -10.0f);
  // Planes 0, 2 and 5 are dropped and the rest close up in their old order, so outputs 0, 1 and 2
  // are planes 1, 3 and 4.
  const bool skip[6] = {true, false, true, false, false, true};
  ASSERT_EQ(frustum.Planes(2, light, all), 6);
  ASSERT_EQ(frustum.Planes(2, light, some, skip), 3);
  EXPECT_EQ(some[0].distance, all[1].distance);
  EXPECT_EQ(some[1].distance, all[3].distance);
  EXPECT_EQ(some[2].distance, all[4].distance);
}

TEST(ShadowCullGeometry, ZoomSphereAndFade) {
  struct Zoom {
    bool ortho;
    float fov, expected;
  } zooms[] = {{true, 60, 0.4f}, {true, 200, 0.4f}, {false, 90, 0.2f}, {false, 180, 0.0f},
               {false, 200, 0.0f}, {false, 0, 0.4f}, {false, -30, 0.4f}};
  // The perspective rows fit 0.4 * (1 - fov / 180) with the angle held to 0..180, so 90 gives 0.2
  // and 200 gives 0. Orthographic cameras ignore the angle.
  for (const Zoom& z : zooms) EXPECT_FLOAT_EQ(GetCascadeZoomFactor(z.ortho, z.fov), z.expected) << z.fov;

  // These starting values are markers: a call that returns false must leave both outputs as they
  // were.
  Vector3f center(9, 9, 9);
  float radius = 3;
  EXPECT_FALSE(CalculateShadowReceiverSphere(0, false, 90, Vector3f(1, 2, 3), Vector3f(0, 0, -1), 50, center, radius));
  EXPECT_EQ(center, Vector3f(9, 9, 9));
  EXPECT_EQ(radius, 3);
  EXPECT_TRUE(CalculateShadowReceiverSphere(1, false, 90, Vector3f(1, 2, 3), Vector3f(0, 0, -1), 50, center, radius));
  // The zoom factor at 90 degrees is 0.2, so the centre moves 10 along the view to z = -7 and the
  // radius is 40. The sphere's far side is then at z = -47, exactly the shadow distance of 50 from
  // the camera.
  EXPECT_FLOAT_EQ(center.z, 3 - 0.2f * 50);
  EXPECT_FLOAT_EQ(radius, 0.8f * 50);

  const Vector4f none = CalculateShadowFadeParams(100, 0.75f, 50, 0);
  EXPECT_EQ(none.x, 0.25f);
  EXPECT_EQ(none.y, std::numeric_limits<float>::infinity());
  // With radius 0, distance * z + w is 1 at any finite distance.
  EXPECT_EQ(none.z, 0.0f);
  EXPECT_EQ(none.w, 1.0f);
  // r = 40, d = 50: t = 30, so z = 1 / 10 and w = -3.
  const Vector4f fade = CalculateShadowFadeParams(100, 1.0f, 50, 40);
  EXPECT_EQ(fade.x, 0.0f);
  EXPECT_FLOAT_EQ(fade.y, 2.0f);
  EXPECT_FLOAT_EQ(fade.z, 0.1f);
  // With these values distance * z + w is 0 at 30 and 1 at 40, so the ramp ends at the sphere's
  // radius.
  EXPECT_FLOAT_EQ(fade.w, -3.0f);
}

TEST(ShadowCullGeometry, AnObliqueNearPlaneIsToldApart) {
  Matrix4x4f view;
  // A view translation is the negated camera position, so the camera stands at (3, 1, -5). The
  // calls below pass that position and the projection's own near and far, which a plain projection
  // has to agree with.
  view.SetTranslate(Vector3f(-3, -1, 5));
  Matrix4x4f projection;
  projection.SetPerspective(60, 1.5f, 0.5f, 80);
  Matrix4x4f clip;
  MatrixProduct4x4(projection, view, clip);
  Matrix4x4f inverse;
  InvertMatrix4x4Full(clip, inverse);
  EXPECT_FALSE(IsProjectionOblique(inverse, Vector3f(3, 1, -5), 0.5f, 80));
  // A near plane tilted by a clip plane: the third row is replaced so that near slants.
  Matrix4x4f oblique = projection;
  // These two entries are zero in a plain perspective matrix. Once they are set, clip-space z
  // depends on x and y, so the near plane is no longer perpendicular to the view.
  oblique.Get(2, 0) = 0.6f;
  oblique.Get(2, 1) = 0.3f;
  MatrixProduct4x4(oblique, view, clip);
  InvertMatrix4x4Full(clip, inverse);
  EXPECT_TRUE(IsProjectionOblique(inverse, Vector3f(3, 1, -5), 0.5f, 80));
}

namespace {

// Camera, culling and shadow frustum are one and the same here, and the shadow distance equals the
// far plane at 50, so a caster's result depends only on the cascade shapes a test sets.
ShadowCullInput CascadeCullInput(const TestFrustum& frustum) {
  ShadowCullInput input;
  input.clipToWorld = frustum.clipToWorld;
  input.cullingWorldToClip = input.cameraWorldToClip = frustum.worldToClip;
  for (int i = 0; i < 6; ++i) input.shadowFrustumPlanes[i] = frustum.planes[i];
  input.cameraNear = input.projectionNear = 1;
  input.projectionFar = input.shadowDistance = 50;
  return input;
}

}  // namespace

TEST(CascadeCasterMasks, OneCloseFitCascadeLeavesTheMasksAlone) {
  const TestFrustum frustum;
  const ShadowCullInput input = CascadeCullInput(frustum);
  // This box is 500 away from a sphere of radius 5, so a sphere test that ran would clear its bit.
  // The surviving 1 after the first call shows that none did.
  const AABB far(Vector3f(500, 0, 0), Vector3f(1, 1, 1));
  const AABB* bounds[] = {&far};
  uint32_t masks[] = {1};
  CascadeCullShape cascade;
  cascade.valid = true;
  cascade.sphereCenter = Vector3f(0, 0, -20);
  cascade.sphereRadius = 5;
  CullCascadeCasters(bounds, masks, 1, &cascade, 1, 0, Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0),
                     input);
  EXPECT_EQ(masks[0], 1u);
  // Stable fit tests the sphere even with one cascade.
  CullCascadeCasters(bounds, masks, 1, &cascade, 1, 1, Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0),
                     input);
  EXPECT_EQ(masks[0], 0u);
}

TEST(CascadeCasterMasks, CastersGetTheBitsOfTheCascadesTheyReach) {
  const TestFrustum frustum;
  const ShadowCullInput input = CascadeCullInput(frustum);
  // Light straight down; right = x, up = z on the ground.
  CascadeCullShape cascades[2];
  cascades[0].valid = cascades[1].valid = true;
  // Both the split depths and the spheres are filled in because the loop below runs the same
  // cascades with fit 0 and fit 1 and expects the same masks.
  cascades[0].splitNear = 1;
  cascades[0].splitFar = 10;
  cascades[1].splitNear = 10;
  cascades[1].splitFar = 50;
  cascades[0].sphereCenter = Vector3f(0, 0, -5.5f);
  cascades[0].sphereRadius = 7;
  cascades[1].sphereCenter = Vector3f(0, 0, -30);
  cascades[1].sphereRadius = 30;
  const AABB nearBox(Vector3f(0, 0, -4), Vector3f(0.5f, 0.5f, 0.5f));
  const AABB farBox(Vector3f(0, 0, -40), Vector3f(0.5f, 0.5f, 0.5f));
  const AABB acrossBox(Vector3f(0, 0, -10), Vector3f(1, 1, 1));
  const AABB* bounds[] = {&nearBox, &farBox, &acrossBox};
  for (int32_t fit : {0, 1}) {
    // The masks start at zero, so the call has to set the bits itself and not merely clear some.
    uint32_t masks[3] = {};
    CullCascadeCasters(bounds, masks, 3, cascades, 2, fit, Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0),
                       input);
    // Under fit 1 the second sphere spans z from 0 to -60 and so holds nearBox too. The missing
    // second bit shows that the sphere is not the only test.
    EXPECT_EQ(masks[0], 1u) << fit;
    EXPECT_EQ(masks[1], 2u) << fit;
    // The box covers depths 9 to 11, across the split at 10, and gets both bits: 1 | 2 = 3.
    EXPECT_EQ(masks[2], 3u) << fit;
  }
  // An unusable cascade keeps its bit: nothing is drawn into it anyway.
  cascades[1].valid = false;
  uint32_t masks[3] = {};
  CullCascadeCasters(bounds, masks, 3, cascades, 2, 1, Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0), input);
  // nearBox gains the invalid cascade's bit, 1 | 2 = 3, while farBox is still tested against the
  // valid first cascade and stays at 2.
  EXPECT_EQ(masks[0], 3u);
  EXPECT_EQ(masks[1], 2u);
}
