#include "Classes/UI/OrientationSupport.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

int OrvexClampOrientation(int orientation) { return orientation > 4 ? 1 : orientation; }

int OrvexViewControllerOrientation(const KitViewController& controller) {
  return OrvexClampOrientation(controller.InterfaceOrientation());
}

KitAffineTransform OrvexTransformForOrientation(int orientation) {
  switch (orientation) {
    case 2: return KitAffineTransform::Rotation(M_PI);
    case 3: return KitAffineTransform::Rotation(M_PI_2);
    case 4: return KitAffineTransform::Rotation(-M_PI_2);
    default: return KitAffineTransform::Identity();
  }
}

KitAffineTransform OrvexTransformBetweenOrientations(int from, int to) {
  return KitAffineTransform::Concat(OrvexTransformForOrientation(from).Inverted(), OrvexTransformForOrientation(to));
}

int OrientationAfterTransform(int orientation, const KitAffineTransform& transform) {
  // The angle in single precision, as the transform's rotation is read on the device; rounding takes the
  // few ulps off a quarter turn built from sines and cosines.
  float radians = std::atan2(static_cast<float>(transform.b), static_cast<float>(transform.a));
  int degrees = static_cast<int>(std::lround(radians * 57.29577951308232));
  if (degrees == 0) return orientation;
  if (degrees != 90 && degrees != -90 && degrees != 180 && degrees != -180) {
    std::fprintf(stderr,
                 "Assertion failed: (rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180), "
                 "function OrientationAfterTransform, file Classes/UI/OrientationSupport\n");
    std::abort();
  }
  if (orientation < 1 || orientation > 4) {
    std::printf("rotation unhandled: %d\n", degrees);
    std::fflush(stdout);
    return orientation;
  }
  // Rows: +90, -90, a half turn; columns: from 1..4.
  static const int kAfter[3][4] = {{3, 4, 2, 1}, {4, 3, 1, 2}, {2, 1, 4, 3}};
  int row = degrees == 90 ? 0 : degrees == -90 ? 1 : 2;
  return kAfter[row][orientation - 1];
}

void OrvexOrientView(const KitViewController& controller, KitView& view, int orientation) {
  KitAffineTransform t = OrvexTransformBetweenOrientations(OrvexViewControllerOrientation(controller), orientation);
  KitAffineTransform r = KitAffineTransform::Concat(view.Transform().Inverted(), t);
  KitRect old = view.Bounds();
  view.SetTransform(t);
  view.SetBounds({0, 0, std::fabs(old.width * r.a + old.height * r.c), std::fabs(old.width * r.b + old.height * r.d)});
}
