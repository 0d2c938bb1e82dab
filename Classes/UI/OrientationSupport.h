#pragma once
// Interface orientations and the rotations between them, shared by the engine view, the view controllers
// and the splash screen. Orientations are the kit's (1 portrait, 2 upside down, 3 landscape right,
// 4 landscape left; 0 none yet).
//
// Main thread only.
#include "Platform/Kit/View.h"

// Values above 4 read as portrait; 0..4 unchanged.
int OrvexClampOrientation(int orientation);
// The controller's interface orientation, 5 and above read as portrait.
int OrvexViewControllerOrientation(const KitViewController& controller);
// 1 identity, 2 a half turn, 3 a quarter turn (+pi/2), 4 a quarter turn back; anything else identity.
KitAffineTransform OrvexTransformForOrientation(int orientation);
// Undoes the turn of `from`, then turns to `to`.
KitAffineTransform OrvexTransformBetweenOrientations(int from, int to);
// The orientation a rotation by the transform leads to. Angles of 0, +-90 and +-180 degrees are the only
// ones a rotation can have: another angle stops the process. For an orientation outside 1..4 a rotation
// prints "rotation unhandled: <degrees>" and leaves it as it was.
int OrientationAfterTransform(int orientation, const KitAffineTransform& transform);
// Turns the view to show the orientation under the controller, its bounds resized to match.
void OrvexOrientView(const KitViewController& controller, KitView& view, int orientation);
