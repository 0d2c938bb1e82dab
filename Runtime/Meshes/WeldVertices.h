#pragma once
// Merges vertices with exactly the same position, so that a collision mesh uses each distinct point
// once.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"

// Kept vertices stay in input order; remap is resized to the input vertex count and receives every
// input vertex's new index. True when at least one vertex merged; otherwise vertices and indices are
// left as they were and remap holds the identity.
//
// Equality is float equality, found through a hash of the bit patterns: a NaN coordinate never merges.
bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                  dynamic_array<uint16_t>& remap);
