#pragma once
// Bounds of a game object, read from its first renderer. Main thread only: both forms may refresh the
// renderer's transform information (its local box and local-to-world matrix, clearing both dirty marks).
#include "Runtime/Foundation/Geometry/AABB.h"

class GameObject;

// True when the first renderer's world box has a nonzero extent on some axis; otherwise out is
// AABB::zero and the result false.
bool CalculateWorldAABB(GameObject& gameObject, AABB& out);
// The first renderer's local box in the space of the game object's transform; false and AABB::zero when
// there is no renderer or its box is empty.
bool CalculateLocalAABB(GameObject& gameObject, AABB& out);
