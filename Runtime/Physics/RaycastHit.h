#pragma once
// A hit of a 3D scene query: the raycast module interface's own type, defined beside it.
#include "Runtime/Foundation/Modules/RaycastHit.h"
