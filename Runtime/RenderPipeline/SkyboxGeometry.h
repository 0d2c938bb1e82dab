#pragma once
// The skybox's two shapes: the cube of six faces (one shader pass each) and the finely cut unit sphere
// drawn by cube-map and procedural skyboxes, laid out as the device buffers hold them. The sphere starts
// from an octahedron, is subdivided three times and refined twice near the horizon, where the sky
// changes fastest. These are the vertex tables
// SkyboxRendering draws.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"

// 24 bytes: position, opaque white colour, texture coordinate.
struct SkyboxCubeVertex {
  float position[3];
  uint8_t color[4];
  float uv[2];
};
static_assert(sizeof(SkyboxCubeVertex) == 24, "the cube buffer's vertex");

// 28 bytes: unit position, opaque white colour, the same direction as a 3-component texture coordinate.
struct SkyboxSphereVertex {
  float position[3];
  uint8_t color[4];
  float uvw[3];
};
static_assert(sizeof(SkyboxSphereVertex) == 28, "the sphere buffer's vertex");

inline constexpr int kSkyboxCubeVertexCount = 36;

// Face f (0 +z, 1 -z, 2 +x, 3 -x, 4 +y, 5 -y) is vertices 6f..6f+5.
void BuildSkyboxCube(SkyboxCubeVertex (&vertices)[kSkyboxCubeVertexCount]);
// A plain triangle list.
void BuildSkyboxSphere(dynamic_array<SkyboxSphereVertex>& vertices);
